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
// One of the style's standard pictures.
QIcon standard_picture(QStyle::StandardPixmap picture);
// A button showing a standard picture, with its tip.
QPushButton* picture_button(QStyle::StandardPixmap picture, const QString& tip);

}  // namespace kes
