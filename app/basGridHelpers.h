#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace kes {

class Grid;

// Exchanges the texts of cell (row1, col1) and cell (row2, col2). An index outside the grid
// raises kes::RuntimeError and changes nothing.
void swap_grid_cells(Grid& grid, int col1, int row1, int col2, int row2);

// The cells from (top, left) to (bottom, right) as clipboard text: TAB between the cells of a
// row, CR LF between rows, no line end after the last row.
QString grid_block_text(const Grid& grid, int top, int left, int bottom, int right);

// Runs the command and tells whether it changed any text of the grid: a problem changes only
// when its rows do, not when the user opens an editor and cancels it or answers No.
bool changes_grid(const Grid& grid, const std::function<void()>& command);

// The refusal of a Cut, Copy, Paste or Clear of the data table and optimization grids: a beep,
// then "Error : illegal Edit command." in a critical box titled "Kestrane GUIDE".
void tell_illegal_edit_command();

// A key the grid's current cell cannot take, told where the user looks: a beep, and the note
// beside the cell.
void tell_at_cell(Grid& grid, const QString& note);

// The answer to a character typed into an equation grid whose rows change only through their
// dialogs: a beep, and beside the current cell a note naming the commands that do it (add_commands
// such as "Add DE or Add EE"), so that the typing is not lost without a word.
void tell_rows_are_not_typed(Grid& grid, const QString& add_commands);

// The note tell_rows_are_not_typed shows.
QString rows_are_not_typed_note(const QString& add_commands);

// The Delete key (key code 46) on a row of an equation grid (the nonlinear, differential and
// optimization problems): when the current cell holds text other than blanks, remove runs (the
// window's Remove, which asks first), then the grid takes the focus back. True when it ran.
bool delete_key_removes_row(Grid& grid, int key_code, const std::function<void()>& remove);

// A clipboard text laid out as a block of fields, before any of it is written: a TAB ends a
// field, a line end (CR LF, a lone CR or a lone LF) ends a field and a row. One line end at the
// very end adds no row, and an empty text is one empty field. The fields are views into the
// block's own copy of the text.
class PastedBlock {
public:
    explicit PastedBlock(const QString& text);

    int rows() const { return static_cast<int>(row_start_.size()) - 1; }
    // The fields of row i (from 0), at least one.
    int width(int i) const { return static_cast<int>(row_start_[index(i) + 1] - row_start_[index(i)]); }
    int widest() const { return widest_; }
    // Field j (from 0) of row i (from 0).
    QStringView field(int i, int j) const { return fields_[row_start_[index(i)] + index(j)]; }
    // True for the very last field when the end of the text, not a TAB or a line end, ended it.
    bool is_open_field(int i, int j) const { return ends_open_ && i == rows() - 1 && j == width(i) - 1; }
    bool ends_open() const { return ends_open_; }
    // The last column the block reaches with its first row written from column col and the
    // others from column left.
    int last_col(int col, int left) const;

private:
    static std::size_t index(int i) { return static_cast<std::size_t>(i); }

    QString text_;
    std::vector<QStringView> fields_;
    std::vector<std::size_t> row_start_{0};
    int widest_ = 0;
    bool ends_open_ = false;
};

// Whether pasted fits into grid with its first row written from (row, col) and the others from
// column left. When it does not, the user is told the block's size and the room the grid has,
// and that nothing was pasted.
bool paste_fits(const PastedBlock& pasted, const Grid& grid, int row, int col, int left);

// What a paste of one column is told besides, when its fields that are no numbers hold values
// separated by commas or semicolons (a file copied from a text editor, whose lines went whole into
// single cells): that columns are separated by tabs. Empty when there is nothing to tell. One
// comma in a one-line paste may be a decimal comma ("3,26" copied from a browser) and is no sign.
QString tabs_separate_columns_note(const PastedBlock& pasted);

// "1 row", "2 rows": a count with its noun.
QString count_of(qsizetype count, const QString& noun);

// Clipboard transfer for the grid's selection; mode 0 cut, 1 copy, 2 paste, 3 clear, any other
// value does nothing.
// Cut and copy put the selected block on the clipboard, cells TAB-separated and rows CR LF-
// separated with no line end after the last row; cut then blanks the block. Paste writes the
// clipboard text from the current cell on: a TAB moves one column right, a line end (CR LF,
// CR or LF) to the next row at the selection's left column; one line end at the very end of
// the text adds no row. A block that would run past the last row or column is refused whole
// with both sizes. Clear blanks the block.
// Any other failure beeps and shows "Error: illegal Edit command."
void grid_clipboard(Grid& grid, int mode);

}  // namespace kes
