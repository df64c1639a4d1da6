#include "platform/PagePicture.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace kes {

double page_picture_proportions(const QSizeF& shape)
{
    if (!(shape.height() > 0) || !(shape.width() > 0)) return kWidestPagePicture;
    return std::clamp(shape.width() / shape.height(), kNarrowestPagePicture, kWidestPagePicture);
}

QSizeF picture_size_on_page(const QSizeF& shape, const QSizeF& area)
{
    if (area.isEmpty()) return {};
    const double proportions = page_picture_proportions(shape);
    if (area.width() / area.height() > proportions) return {area.height() * proportions, area.height()};
    return {area.width(), area.width() / proportions};
}

QPageLayout::Orientation page_orientation_for(const QSizeF& shape)
{
    return page_picture_proportions(shape) > 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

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
