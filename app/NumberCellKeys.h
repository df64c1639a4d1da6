#pragma once

#include <QString>

namespace kes {

class Grid;

// The typing rule of a grid cell that holds one number (a coefficient, an initial guess). Such
// grids have no in-cell editor: each typed character edits the current cell's text directly,
// and only characters that can continue a number are taken:
//   "0".."9"      appended
//   "."           appended when the text holds no ".", "E" or "e"
//   Backspace (8) removes the last character, when there is one
//   "-"           appended when the text is empty or ends in "E" or "e"
//   "+"           appended when the text ends in "E" or "e"
//   "E", "e"      appended as typed when the text holds neither
//   Enter (13)    removes a trailing "E" or "e", then asks to go one row down
//   anything else ignored
// Nothing more is checked while typing: "E", "-." or "1e" may stand until Enter.

struct NumberCellKey {
    QString text;            // the cell's text after the key
    bool next_row = false;   // Enter: the current cell should go one row down
};

// The effect of the character key_ascii typed into a cell holding text.
NumberCellKey number_cell_key(const QString& text, int key_ascii);

// A window's KeyPress handler: types key_ascii into the grid's current cell by the rule above; on
// Enter the current cell then moves one row down in its column (the selection shrinking to it)
// unless it is in the last row. The rule takes the characters it is written for (printable ones,
// Backspace and Enter): key_ascii becomes 0 for them; the control character of any other key
// (Ctrl with a letter, Esc) travels on. True when the cell's text changed, the only case in which
// the window's problem has an unsaved change.
bool type_into_number_cell(Grid& grid, int& key_ascii);

}  // namespace kes
