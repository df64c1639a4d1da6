#pragma once

#include "app/MenuItems.h"
#include "app/NumberCellKeys.h"
#include "app/ProblemWindow.h"
#include "app/RecentFilesMenu.h"
#include "leq/LeqProblemFile.h"
#include "leq/LeqReport.h"

#include <QString>
#include <QStringList>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace kes {

class Grid;

// The linear equations window: a system of n linear equations in n unknowns, A·x = β, 2 <= n <= 64,
// entered in one grid (a row per equation, a column per unknown headed by its name, the constants
// in the last column headed "beta"), solved into a report, kept in problem files, printed, or
// filled with a random sample. Cells hold plain text; it is read as numbers only when the system
// is solved, printed or saved. Several such windows may be open, each with its own problem.
class frmLEQ : public ProblemWindow {
    Q_OBJECT

public:
    static constexpr int kMinEquations = LeqProblemFile::kMinEquations;
    static constexpr int kMaxEquations = LeqProblemFile::kMaxEquations;

    // Loaded (Form_Load), not shown: a 5 x 5 system without title, file or change.
    explicit frmLEQ(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // ---- State
    const QString& problem_title() const { return problem_title_; }
    const QString& problem_path() const { return problem_path_; }
    // Entry j - 1 names unknown j (its column's header); one more, empty entry follows the n names.
    const QStringList& var_names() const { return var_names_; }
    const RecentFilesMenu& recent_files() const { return recent_files_; }
    // The number of equations the grid is laid out for.
    int equation_count() const;

    // ---- Controls
    QComboBox* const cmbNumEq;
    std::array<QLabel*, 2> Label1;
    QToolButton* const cmdRun;  // "Solve it ..."
    Grid* const grdMatrix;
    QLabel* const Image1;       // the background picture over the grid
    QMenu* const mnuFile;
    QMenu* const mnuEdit;
    QMenu* const mnuSolution;   // "&Program"
    QMenu* const mnuWindow;
    QMenu* const mnuHelp;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuFileItem(int index) const;
    QAction* mnuEditCoeffMatrixItem(int index) const;
    QAction* mnuEditItem(int index) const;
    QAction* mnuSolutionItem(int index) const;
    QAction* mnuWindowItem(int index) const;
    QAction* mnuHelpItem(int index) const;

    // ---- Grid and names
    // Lays the grid out for n equations, keeping the text of every cell that remains: a former
    // constants column becomes an unknown's column and the last column the constants. Headers
    // that are empty or "beta" become "x" and the column number. The saved state stays.
    void init_grids(int n);
    // Empties every coefficient and constant and names the unknowns x1..xn again.
    void clean_grid();
    // Rebuilds var_names from the headers.
    void redim_var_names();
    // The main window's title and file panels from this window's problem.
    void update_status_panels();

    // ---- Solving
    // False, with the message, at the first exactly empty cell, column by column (each column
    // from the top): "... empty cells (" column "," row ")".
    bool check_empty_cells(QString& message, int* empty_row = nullptr, int* empty_col = nullptr) const;
    // After a refusal of the cell (row, col): it becomes the current cell, the grid has the focus.
    void focus_refused_cell(int row, int col);
    // Solves the grid's system into a new report window; the singular-matrix message instead
    // when the matrix is singular. Run-time failures (a number beyond range) reach the caller.
    void solve_and_report();

    // ---- Files
    // Loads a problem file, chosen in the Open dialog unless use_given_name. A file whose second
    // line is not a number is handed to open_file for the window of its kind. The whole file is
    // checked before anything of the window changes: a file that does not load is told, and the
    // window keeps its problem, title, path and saved state. True when the window took the file.
    bool leq_open(bool use_given_name, const QString& path);
    // Write the problem to path (current or 4.x layout), then make it the saved problem and its
    // file the most recent one. False, with the problem unchanged, when nothing was written.
    bool write_problem_file(const QString& path);
    bool write_problem_file_4x(const QString& path);
    // True when the problem is saved afterwards (also when there was nothing to save).
    bool save_problem() override;
    // True when a file was written.
    bool save_problem_as();

    void add_recent_file(const QString& path);
    void refresh_recent_files_menu();
    void open_recent_file(int index);

    // ---- Printing and the sample
    void print_problem();
    // Fills every coefficient and constant with a new random number in [-500, 500).
    void make_random_problem();

    // The system as the grid holds it, for the report, the printout and the file.
    LeqSystemText system_text() const;

    // ---- Event handlers
    void Form_Activate();
    void cmbNumEq_Click();
    void grdMatrix_KeyPress(int& key_ascii);
    void grdMatrix_KeyDown(int& key_code, int shift);
    void grdMatrix_MouseUp(int button, int shift, int x, int y);
    void cmdRun_Click();
    void mnuFile_Click();
    void mnuFileItem_Click(int index);
    void mnuEdit_Click();
    void mnuEditCoeffMatrixItem_Click(int index);
    void mnuEditItem_Click(int index);
    void mnuSolutionItem_Click(int index);
    void mnuWindowItem_Click(int index);
    void mnuHelpItem_Click(int index);

protected:
    QString document_title() const override { return problem_title_; }
    QString document_path() const override { return problem_path_; }
    bool eventFilter(QObject* watched, QEvent* event) override;  // the client area's resizing

private:
    void build_controls();
    void build_menus();
    void Form_Load();
    bool Form_QueryUnload() override;  // false keeps the window open
    void Form_Unload() override;
    void Form_Resize();
    int working_grid_columns() const override { return kWorkingGridCols; }

    bool write_problem(const QString& path, LeqLayout layout);
    void apply_problem_file(const LeqProblemFile& problem);
    // Every column at least as wide as its widest text (the layout's width at the least), so that
    // no cell cuts its number.
    void fit_columns_to_texts();
    void solve();
    void clear_problem();
    void sample_problem();
    void rename_variable();
    void fill_empty_cells_with_zeros();
    void enter_problem_title();
    // The title as the file and the status bar show it: "No Title " when there is none.
    QString shown_title() const;

    QString problem_title_;
    QString problem_path_;
    QStringList var_names_;
    QString last_file_name_;  // proposed by the next Open or Save As dialog

    MenuItems file_items_;
    MenuItems edit_matrix_items_;
    MenuItems edit_items_;
    MenuItems solution_items_;
    MenuItems window_items_;
    MenuItems help_items_;
    RecentFilesMenu recent_files_;
    NumberCellTyping matrix_typing_{*grdMatrix};
};

// Registers the window with the window-kind registry: File > New and the toolbar make it, and
// open_file loads linear equations problems into it.
void register_leq_window_kind();

}  // namespace kes
