#pragma once

#include "app/ClosingQuestion.h"
#include "app/WorkingArea.h"

#include <QMainWindow>
#include <QSize>
#include <QString>

#include <optional>

class QComboBox;
class QStatusBar;
class QWidget;

namespace kes {

class Grid;

// What the four problem windows (nonlinear, differential and linear equations, optimization) do
// alike as windows: the saved flag and the unsaved-changes question, the closing, and the File
// menu's Close, Close All and Exit, which have the same places in each File menu. Each window
// asks its own questions and unloads its own state.
class ProblemWindow : public QMainWindow, public WorkingArea, public ClosingQuestion {
    Q_OBJECT

public:
    // A few rows of the window's grid, with what lies above it and the status bar below.
    QSize working_size() const override;

    static constexpr int kCloseItem = 6;
    static constexpr int kCloseAllItem = 7;
    static constexpr int kExitItem = 14;

    // No unsaved changes.
    bool problem_saved() const { return problem_saved_; }
    void set_problem_saved(bool saved) { problem_saved_ = saved; }

    // File > Save: the problem to its file, or Save As without one. True when the problem is saved
    // afterwards (also when there was nothing to save).
    virtual bool save_problem() = 0;

    // Refused while this window's computation runs (its handler still works on the window);
    // otherwise the window's own unsaved-changes question, Form_QueryUnload.
    bool ask_before_closing() final;

protected:
    explicit ProblemWindow(QWidget* parent);

    // The closing steps: true when the window may close (the window's own unsaved-changes
    // question), then what it leaves behind as it goes.
    virtual bool Form_QueryUnload() = 0;
    virtual void Form_Unload() = 0;

    // Before the problem is dropped (replaced, cleared, or the window closed): when it has unsaved
    // changes, brings the window to the front and asks question, naming the problem by its title
    // and file (may_drop_unsaved_work), Yes saving first. True to go on: after No, or after Yes
    // once the problem was saved; Cancel, a cancelled Save As or a failed write keep it.
    bool may_drop_unsaved(const QString& question);

    // The problem's title and file's path ("" for none), as the questions about it name it.
    virtual QString document_title() const = 0;
    virtual QString document_path() const = 0;

    // File > Close (this window), Close All (every child window of the main window, each asked
    // first) and Exit (the main window, as its close box: every child window is asked first and
    // any of them may stop it).
    void closing_item_Click(int index);

    // Refused unless the window may close (ask_before_closing, unless it agreed already while
    // every window was asked before closing together); otherwise Form_Unload.
    void closeEvent(QCloseEvent* event) final;

    // The columns of the grid after the fixed ones its working size shows; 0 where one column
    // takes the width the window leaves (an equation column).
    virtual int working_grid_columns() const { return 0; }

    bool problem_saved_ = true;
};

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
// The same for every text the column holds, its header's included.
int col_width_for_texts(const Grid& grid, int col, int layout_width);

// The room (pixels) a problem grid laid out by lay_out_problem_grid needs to show its header row
// and its first rows, all of them up to ten, with text_col wide enough for its header and the
// scroll bar beside the columns: the least a problem window opens with below its controls.
QSize problem_grid_room(const Grid& grid, int text_col);

// A drop-down list's width (pixels) as the layout gives it, or wider when its longest entry needs
// more room.
int width_for_entries(const QComboBox& list, int layout_width);

}  // namespace kes
