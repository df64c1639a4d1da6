#pragma once

#include <QMetaObject>
#include <QString>

namespace kes {

class Grid;

// The typing rule of a grid cell that holds one number (a coefficient, an initial guess, a data
// value). Such grids have no in-cell editor: each typed character edits the current cell's text
// directly, and only characters that can continue a number are taken:
//   "0".."9"      appended
//   "."           appended when the text holds no ".", "E" or "e"
//   Backspace (8) removes the last character, when there is one
//   "-"           appended when the text is empty or ends in "E" or "e"
//   "+"           appended when the text ends in "E" or "e"
//   "E", "e"      appended as typed when the text holds neither, and a digit to stand on
//   Enter (13)    removes a trailing "E" or "e", then asks to go one row down
// The first key typed into a cell the user has just come to begins a new value when it can begin
// a number (a digit, ".", "-"): it replaces the text, so that typing 5 over 4 gives 5. A key
// that can only continue a number ("E", "+") and Backspace edit the text there.
// Any other character is no part of a number (number_cell_key refuses it); typed into a grid cell
// it stands there as typed and is told beside the cell, so that Solve's check names the cell
// (never dropped without a word: "3,14" must not silently become 314). Nothing more is checked
// while typing: "-." or "1e" may stand until Enter.

struct NumberCellKey {
    QString text;            // the cell's text after the key
    bool taken = false;      // the rule took the key (the text may still be unchanged)
    bool next_row = false;   // Enter: the current cell should go one row down
};

// The effect of the character key_ascii typed into a cell holding text; first_key: the first
// key typed into the cell since it became current.
NumberCellKey number_cell_key(const QString& text, int key_ascii, bool first_key = false);

// The note beside a cell that refused the typed character.
QString key_not_in_number_note(int key_ascii);

// A window's KeyPress handler: types key_ascii into the grid's current cell by the rule above; on
// Enter the current cell then moves one row down in its column (the selection shrinking to it)
// unless it is in the last row. The rule's characters (printable ones, Backspace and Enter) are
// used up: key_ascii becomes 0 for them, and a printable one the rule refuses is typed as it is and
// told beside the cell; the control character of any other key (Ctrl with a letter, Esc) travels on. True when
// the cell's text changed, the only case in which the window's problem has an unsaved change.
bool type_into_number_cell(Grid& grid, int& key_ascii, bool first_key = false);

// The typing of one grid's number cells: which keys are the first typed into their cell. A cell
// that becomes current (a click, an arrow key, Enter) starts afresh, so its first key begins a
// new value; the keys after it edit that value.
class NumberCellTyping {
public:
    explicit NumberCellTyping(Grid& grid);
    ~NumberCellTyping();
    NumberCellTyping(const NumberCellTyping&) = delete;
    NumberCellTyping& operator=(const NumberCellTyping&) = delete;

    // type_into_number_cell on the grid's current cell, knowing whether the key is its first.
    bool type(int& key_ascii);

private:
    Grid& grid_;
    bool typing_ = false;  // a key was typed into the current cell since it became current
    QMetaObject::Connection entered_;
};

}  // namespace kes
