#include "platform/PagePicture.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace kes {

double fit_picture_to_page(QPainter& painter, const QPaintDevice& page, const QSizeF& natural)
{
    // A printer's painter starts at the printable area's corner; its width and height are the area's.
    const QSizeF area(page.width(), page.height());
    if (natural.width() <= 0 || natural.height() <= 0 || area.isEmpty()) return 1;
    const double scale = std::min(area.width() / natural.width(), area.height() / natural.height());
    painter.translate((area.width() - natural.width() * scale) / 2, 0);
    painter.scale(scale, scale);
    return scale;
}

}  // namespace kes
