#pragma once

#include <QPageLayout>
#include <QSizeF>

class QPaintDevice;
class QPainter;

namespace kes {

// The proportions (width to height) a picture may keep on paper: one drawn in a window made a
// strip or a column on the screen still prints as a picture that reads, and a wide one still
// takes most of a landscape page.
inline constexpr double kNarrowestPagePicture = 0.75;
inline constexpr double kWidestPagePicture = 1.6;

// The proportions a picture of the shape (its width and height on the screen, in any unit) takes
// on paper: its own, held within the bounds above.
double page_picture_proportions(const QSizeF& shape);

// The size such a picture takes on a page whose printable area is area (in the same unit as the
// result): the largest of its page proportions that the area holds, as wide as the area or as high.
QSizeF picture_size_on_page(const QSizeF& shape, const QSizeF& area);

// The orientation of the page that gives a picture of the shape the most room: landscape for a
// wide one.
QPageLayout::Orientation page_orientation_for(const QSizeF& shape);

// Sets the painter, active on a printer (or any page device), so that a picture drawn from its
// top left corner at its natural size (in the device's units) comes out scaled to the page's
// printable area, keeping its aspect ratio: as wide as the area when it is wider in proportion,
// else as high, centred across the area and at its top. A picture wider than the page would
// otherwise lose its right part; a small one would print as a stamp. Returns the scale applied.
double fit_picture_to_page(QPainter& painter, const QPaintDevice& page, const QSizeF& natural);

}  // namespace kes
