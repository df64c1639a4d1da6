#pragma once

class QEvent;
class QObject;

namespace kes {

// The character a key press in a tool window types (13 Enter, 3 Ctrl+C, ...); 0 for any other
// event and for keys that type none.
int typed_char_of(const QEvent* event);

// True for a key press of Ctrl+C, which the tools' boxes answer by copying their selection to
// the program's clipboard.
bool is_copy_key(const QEvent* event);

}  // namespace kes
