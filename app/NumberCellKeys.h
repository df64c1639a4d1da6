#pragma once

#include <QMetaObject>
#include <QString>

namespace kes {

class Grid;

// How typing on a grid cell goes, in every grid that takes typing on its cells (the linear
// system, the regression guesses, the data table, the optimization rows):
// - The first key typed on a cell the user has just come to (a click, an arrow key, Enter, an
//   edit accepted or cancelled) begins a new value: it replaces the cell's text, so that 5 typed
//   over 4 gives 5, not 45. The keys after it edit that value. F4, a double click or the editor
//   box above a table edit the text as it stands.
// - A key the cell cannot take is never dropped without a word: it stands as typed where the
//   typing goes on (the cell, or the editor box of a grid that has one) and is told beside the
//   cell, so that "3,14" can never pass for 314.

// The text a key gives that the cell takes as it is: in place of the text as the first key of
// the cell, else after it.
QString typed_over(const QString& text, int key_ascii, bool first_key);

// Which key typed on a grid is the first of its cell: every cell that becomes current starts
// afresh, and so does the one whose value ended (Enter, or an editor accepted or cancelled).
class CellFirstKey {
public:
    explicit CellFirstKey(Grid& grid);
    ~CellFirstKey();
    CellFirstKey(const CellFirstKey&) = delete;
    CellFirstKey& operator=(const CellFirstKey&) = delete;

    bool first() const { return !typing_; }
    // A key was typed on the current cell: Enter ends its value, any other key the cell took
    // goes on with it.
    void typed(int key_ascii, bool taken);
    // The value ended another way: the next key begins a new one.
    void restart() { typing_ = false; }

private:
    bool typing_ = false;
    QMetaObject::Connection entered_;
};

// The rule of a cell that holds one number (a coefficient, an initial guess, a data value).
// Such cells take each typed character straight into their text, only those that can continue a
// number:
//   "0".."9"      appended
//   "."           appended when the text holds no ".", "E" or "e"
//   Backspace (8) removes the last character, when there is one
//   "-"           appended when the text is empty or ends in "E" or "e"
//   "+"           appended when the text ends in "E" or "e"
//   "E", "e"      appended as typed when the text holds neither, and a digit to stand on
//   Enter (13)    removes a trailing "E" or "e", then asks to go one row down
// As the first key of the cell, a key that can begin a number (a digit, ".", "-") replaces the
// text; one that can only continue a number ("E", "+") and Backspace edit the text there. Any
// other character is no part of a number: the rule refuses it, and the grid keeps it as typed
// (typed_over) and tells it. Nothing more is checked while typing: "-." or "1e" may stand until
// Enter.

struct NumberCellKey {
    QString text;            // the cell's text after the key
    bool taken = false;      // the rule took the key (the text may still be unchanged)
    bool next_row = false;   // Enter: the current cell should go one row down
};

// The effect of the character key_ascii typed into a cell holding text; first_key: the first
// key typed into the cell since it became current.
NumberCellKey number_cell_key(const QString& text, int key_ascii, bool first_key = false);

// The note beside a number cell that holds a refused character, in a grid whose cells the typing
// goes on in: Solve refuses the cell until it holds one number.
QString key_not_in_number_note(int key_ascii);
// The note beside a number cell whose typing goes on in the editor box above the grid, which
// takes any text and asks about it when accepted.
QString key_goes_on_in_box_note(int key_ascii);

// A window's KeyPress handler: types key_ascii into the grid's current cell by the rule above; on
// Enter the current cell then moves one row down in its column (the selection shrinking to it)
// unless it is in the last row. The rule's characters (printable ones, Backspace and Enter) are
// used up: key_ascii becomes 0 for them, and a printable one the rule refuses is typed as it is and
// told beside the cell; the control character of any other key (Ctrl with a letter, Esc) travels on. True when
// the cell's text changed, the only case in which the window's problem has an unsaved change.
bool type_into_number_cell(Grid& grid, int& key_ascii, bool first_key = false);

// The typing of one grid's number cells, knowing which key is the first of its cell
// (CellFirstKey).
class NumberCellTyping {
public:
    explicit NumberCellTyping(Grid& grid) : grid_(grid), first_key_(grid) {}

    // type_into_number_cell on the grid's current cell, knowing whether the key is its first.
    bool type(int& key_ascii);

private:
    Grid& grid_;
    CellFirstKey first_key_;
};

}  // namespace kes
