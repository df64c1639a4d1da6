#pragma once

#include <QSizeF>

class QPaintDevice;
class QPainter;

namespace kes {

// Sets the painter, active on a printer (or any page device), so that a picture drawn from its
// top left corner at its natural size (in the device's units) comes out scaled to the page's
// printable area, keeping its aspect ratio: as wide as the area when it is wider in proportion,
// else as high, centred across the area and at its top. A picture wider than the page would
// otherwise lose its right part; a small one would print as a stamp. Returns the scale applied.
double fit_picture_to_page(QPainter& painter, const QPaintDevice& page, const QSizeF& natural);

}  // namespace kes
