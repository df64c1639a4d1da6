#pragma once

#include <Qt>

class QKeyEvent;

namespace kes {

// The codes the windows' key and mouse handlers work with, whatever widget received the event:
// the grid, an in-cell editor over it, a text box.

// Shift state: 1 Shift, 2 Ctrl, 4 Alt, added together.
int shift_state(Qt::KeyboardModifiers modifiers);

// Mouse button: 1 left, 2 right, 4 middle; 0 for any other.
int button_code(Qt::MouseButton button);

// The desktop's virtual key code of a key (46 Delete, 116 F5, 37-40 arrows Left, Up, Right,
// Down, 13 Enter, 65-90 letters, ...), 0 for keys without one.
int key_code(const QKeyEvent* event);

// The character code a key types (13 Enter, 8 Backspace, 27 Esc included), 0 when it types none
// (Delete types no character).
int typed_char(const QKeyEvent* event);

}  // namespace kes
