#pragma once

#include <QString>

#include <functional>
#include <optional>

class QStatusBar;
class QWidget;

namespace kes {

class Grid;

// What the problem windows (nonlinear, differential, linear equations, optimization) do alike
// around their own problem.

// The file dialogs' filter for problem files.
inline const QString kProblemFileFilter =
    QStringLiteral("Kestrane (*.kes)|*.kes|Text (*.txt)|*.txt|All file (*.*)|*.*");

// Writes the problem's file name and title into the main window's status panels 1 and 2:
// "No File  " and "No Title " when it has none. Nothing without a main window.
void show_problem_in_status_panels(const QString& title, const QString& path);

// Before a command replaces or drops an unsaved problem: asks question (Yes, No, Cancel; the
// question icon; "Kestrane Guide"). True when the command may go on: the problem was saved, the
// answer was No, or it was Yes and save (the window's File > Save, returning whether the problem
// is saved now) saved it. A cancelled Save As or a failed write keeps the work.
bool may_drop_problem(bool saved, const QString& question, const std::function<bool()>& save);

// Edit > "Enter problem title...": asks for a title, proposing what the main window's title
// panel shows (the window's own title, or "No Title ", without a main window). A new title is
// shown in that panel at once; none when the answer is empty, so a title cannot be removed.
std::optional<QString> ask_problem_title(const QString& title);

// The problem file File > Open reads: path itself when use_given_name, else the file the user
// chooses in the open dialog with the problem files' filter, proposing current_path; empty when
// the dialog is cancelled.
QString problem_file_to_open(bool use_given_name, const QString& path, const QString& current_path);

// Lays out a problem window's grid: from grid_top (twips) to the status bar across the whole
// width of panel (the window's central widget), with the column text_col taking the width the
// other columns and the scroll bar leave. The background picture, when shown, fills the panel
// above the grid.
void lay_out_problem_grid(const QWidget& panel, const QStatusBar& status_bar, Grid& grid, int grid_top, int text_col,
                          QWidget& background);

}  // namespace kes
