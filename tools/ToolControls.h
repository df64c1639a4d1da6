#pragma once

#include <QFont>

class QEvent;
class QWidget;

namespace kes {

// What the tool windows' controls share.

// The character a key press in a tool window types (13 Enter, 3 Ctrl+C, ...); 0 for any other
// event and for keys that type none.
int typed_char_of(const QEvent* event);

// True for a key press of Ctrl+C, which the tools' boxes answer by copying their selection to
// the program's clipboard.
bool is_copy_key(const QEvent* event);

// Gives the window a height of twips once its layout has taken in the panels just shown or
// hidden: a window made shorter before that keeps the room of a panel hidden just now.
void set_window_height(QWidget& window, int twips);

// Courier New, or the desktop's fixed-pitch font in its place: numbers and values in it line up.
QFont courier_new();

}  // namespace kes
