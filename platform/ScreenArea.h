#pragma once

#include <QRect>

#include <algorithm>

namespace kes {

// A window's rectangle moved, not resized, so that it lies within area (a screen's available
// part, the main window's window area) as far as it fits; one larger than the area keeps its
// top-left corner in it.
inline QRect moved_into_area(const QRect& rectangle, const QRect& area)
{
    QRect moved = rectangle;
    moved.moveLeft(std::clamp(rectangle.left(), area.left(), std::max(area.left(), area.right() - rectangle.width() + 1)));
    moved.moveTop(std::clamp(rectangle.top(), area.top(), std::max(area.top(), area.bottom() - rectangle.height() + 1)));
    return moved;
}

}  // namespace kes
