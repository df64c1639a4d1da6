#pragma once

#include <QString>

#include <optional>

class QStatusBar;
class QWidget;

namespace kes {

class Grid;

// What the problem windows do alike besides their files (app/ProblemFiles.h): the title prompt
// and the layout of the problem grid.

// Edit > "Enter problem title...": asks for a title, proposing what the main window's title
// panel shows (the window's own title, or "No Title ", without a main window). A new title is
// shown in that panel at once; none when the answer is empty, so a title cannot be removed.
std::optional<QString> ask_problem_title(const QString& title);

// Lays out a problem window's grid: from grid_top (twips) to the status bar across the whole
// width of panel (the window's central widget), with the column text_col taking the width the
// other columns and the scroll bar leave. The background picture, when shown, fills the panel
// above the grid.
void lay_out_problem_grid(const QWidget& panel, const QStatusBar& status_bar, Grid& grid, int grid_top, int text_col,
                          QWidget& background);

// The layouts' column widths (twips) were made for narrower fonts: a column grows to show its
// header text whole, cell padding included, and never shrinks below the layout's width.
int col_width_for_header(const Grid& grid, const QString& header, int layout_width);

}  // namespace kes
