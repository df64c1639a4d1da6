#pragma once

#include <QSize>

class QWidget;

namespace kes {

class Grid;

// A child window that knows the least size at which it shows what it is for: a plot, a few rows
// of its grid, a few lines of its report. The main window's arrangements give every window at
// least that much where the area has room for it, and else arrange them another way (fewer per
// line, or overlapping with every title bar in sight).
class WorkingArea {
public:
    virtual ~WorkingArea() = default;
    // The least size of the window itself (its frame in the window area aside).
    virtual QSize working_size() const = 0;

protected:
    WorkingArea() = default;
    WorkingArea(const WorkingArea&) = default;
    WorkingArea& operator=(const WorkingArea&) = default;
};

// The rows of a grid a window shows at the least, and its columns after the fixed ones.
constexpr int kWorkingGridRows = 3;
constexpr int kWorkingGridCols = 2;

// The size `window` needs to show its work area `area` (a widget inside it that takes the room
// its layout leaves) at least `least` large: what lies above and to the left of the area, the
// least, and `below` pixels of the window under it; never less than the window's own least size.
QSize working_size_around(const QWidget& window, const QWidget& area, QSize least, int below);

// The size `window` needs to show kWorkingGridRows rows of `grid`, its work area, and `cols`
// columns after the fixed ones (0 where a column takes what the window leaves), with the status
// bar it has below.
QSize grid_working_size(const QWidget& window, const Grid& grid, int cols);

// The least size of a window, by the rule above when it has one (the frame of an area's child
// adds its border and title bar), else the size its layout needs.
QSize working_size_of(const QWidget& window);

}  // namespace kes
