#pragma once

#include <QIcon>
#include <QStyle>

class QPushButton;

namespace kes {

// The pictures the windows show, each made once and then shared. A picture made anew for every
// window leaves a copy of itself in Qt's pixmap cache each time it is drawn, and the copies stay
// after the window has gone: opening and closing windows would grow the program without end.

// Where one of the program's own pictures is found: ":/kestrane/<name>.<suffix>". A picture shown
// once (the splash) is read from there, and not kept.
QString program_picture_path(const QString& name, QLatin1StringView suffix = QLatin1StringView("png"));
// One of the program's own pictures.
QIcon program_picture(const QString& name);
// A picture shown once, read from the program's own pictures and not kept. The pixels of a binary
// PPM stored uncompressed are taken from where they lie (the decoder would read them one by one);
// any other picture is decoded.
QPixmap program_pixmap(const QString& name, QLatin1StringView suffix);
// The pixels of a binary PPM (8 bits a channel, no comment in its header) that bytes hold, in an
// image that refers to bytes, which must outlive it; a null image for anything else.
QImage binary_ppm_view(QByteArrayView bytes);
// One of the style's standard pictures.
QIcon standard_picture(QStyle::StandardPixmap picture);
// A button showing a standard picture, with its tip.
QPushButton* picture_button(QStyle::StandardPixmap picture, const QString& tip);

}  // namespace kes
