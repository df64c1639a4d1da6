#pragma once

#include <QString>

namespace kes {

class Grid;

// Exchanges the texts of cell (row1, col1) and cell (row2, col2). An index outside the grid
// raises kes::RuntimeError and changes nothing.
void swap_grid_cells(Grid& grid, int col1, int row1, int col2, int row2);

// The cells from (top, left) to (bottom, right) as clipboard text: TAB between the cells of a
// row, CR LF between rows, no line end after the last row.
QString grid_block_text(const Grid& grid, int top, int left, int bottom, int right);

// The refusal of a Cut, Copy, Paste or Clear of the data table and optimization grids: a beep,
// then "Error : illegal Edit command." in a critical box titled "Kestrane GUIDE".
void tell_illegal_edit_command();

// Clipboard transfer for the grid's selection; mode 0 cut, 1 copy, 2 paste, 3 clear, any other
// value does nothing.
// Cut and copy put the selected block on the clipboard, cells TAB-separated and rows CR LF-
// separated with no line end after the last row; cut then blanks the block. Paste writes the
// clipboard text from the current cell on: a TAB moves one column right, a line end (CR LF,
// CR or LF) to the next row at the selection's left column; one line end at the very end of
// the text adds no row. Clear blanks the block.
// A failure (a paste running past the last row or column) beeps and shows "Error: illegal Edit
// command."; cells written before it keep their text.
void grid_clipboard(Grid& grid, int mode);

}  // namespace kes
