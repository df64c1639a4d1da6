#pragma once

#include "app/MenuItems.h"
#include "app/ProblemWindow.h"
#include "app/RecentFilesMenu.h"
#include "expr/clsParse.h"
#include "opt/OptAnalysis.h"

#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace kes {

class Grid;
class RuntimeError;

// The optimization window: one minimisation problem, the target function in its box and, in
// the grid, one row per decision variable with its initial guess (x(0) = 2) or per explicit
// equation defining an auxiliary variable (h = 3012.5), each with an optional comment. A child
// window of the main window, one instance per open problem. After every change the problem is
// analysed again: the status bar counts the variables and names the undefined ones, and the
// traffic light and the Solve command show whether it can be minimised.
//
// The grid has 200 rows (never more, never fewer) and 3 columns: the row number, the row text
// and the comment. Cells are edited in place; the problem is every row whose text is not empty.
// Rows are filled from the top, but a row emptied in the middle ends nothing: the rows below it
// are analysed, solved and saved as the window shows them.
class frmOPT : public ProblemWindow {
    Q_OBJECT

public:
    static constexpr int kGridRows = 200;
    static constexpr int kCommentsWidth = 2000;  // twips
    static constexpr int kClientWidth = 7920;    // twips, when first shown
    static constexpr int kClientHeight = 5400;
    static constexpr int kGridTop = 2040;

    // Loaded, not shown: Form_Load runs here.
    explicit frmOPT(QWidget* parent = nullptr);
    ~frmOPT() override;

    QSize sizeHint() const override;

    // ---- State
    const QString& problem_title() const { return problem_title_; }
    const QString& problem_path() const { return problem_path_; }
    const RecentFiles& recent_files() const { return recent_.files(); }
    // The text of the last analysis that ran to its end; empty before the first.
    const QString& variables_summary() const { return variables_summary_; }
    // The key of the traffic light's picture: "traffic_green" or "traffic_red".
    const QString& traffic_light() const { return traffic_light_; }
    // The target function as typed.
    QString target_text() const;
    // True while the in-cell editor is open.
    bool editing() const { return editing_; }

    // ---- Controls
    QLabel* const lblAll;
    QPlainTextEdit* const txtTarget;
    QLabel* const imgTraffic;
    QComboBox* const cmbMethod;
    QPushButton* const cmdRemove;
    std::array<QPushButton*, 2> cmdUpDwn{};  // 0 move down, 1 move up
    QPushButton* const cmdRun;
    QPushButton* const cmdShowallvars;
    QCheckBox* const chkComments;
    QLabel* const lblComments;
    Grid* const grdOPT;
    QLineEdit* const txtGridCell;  // the in-cell editor, hidden when no cell is edited
    QStatusBar* const stbOPT;
    QWidget* const Image1;  // background of the upper panel

    QMenu* const mnuFile;
    QMenu* const mnuEdit;
    QMenu* const mnuSolution;  // "&Program"
    QMenu* const mnuWindow;
    QMenu* const mnuHelp;
    QMenu* const mnuSample;    // Help > "&Sample Problem"
    QMenu* const mnuPopup;     // the grid's pop-up menu, never in the menu bar
    QAction* mnuSample1 = nullptr;
    QAction* mnuSample2 = nullptr;  // hidden, as the third
    QAction* mnuSample3 = nullptr;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuFileItem(int index) const;
    QAction* mnuEditItem(int index) const;
    QAction* mnuPopupItem(int index) const;
    QAction* mnuSolutionItem(int index) const;
    QAction* mnuWindowItem(int index) const;
    QAction* mnuHelpItem(int index) const;

    // Panels 1 to 3 of the window's status bar.
    QString stbOPT_panel(int panel) const;

    // ---- Operations
    void setup_grid();
    // Opens the in-cell editor on the current cell with text. Not on the header row, not in the
    // row-number column, and not below the row after the last row that holds a text.
    void start_cell_edit(const QString& text);
    // Checks and writes the editor's text (runs of blanks made single) into the cell under edit
    // and closes the editor; ok when a text that is not empty was written. A refused text keeps
    // the editor open with its text.
    void end_cell_edit(bool& ok);
    // Program > Clear: asks to save unsaved work, then empties the problem.
    void clear_problem();
    // Empties every row (numbers included) and the target box without asking; the status bar,
    // light and summary return to those of a new window.
    void clean_grid();
    // Edit menu: 0 cut, 1 copy, 2 paste, 3 clear, on the grid's selection.
    void grid_clipboard_op(int mode);
    // Analyses the problem again and shows the result (status bar, light, Solve, summary).
    // False when a syntax check failed: the light turns red and Solve is withdrawn, the status bar
    // and summary stay as they were, and with show_errors the failure is told in a box.
    bool update_num_vars(bool show_errors);
    void show_all_vars();
    // The check of a cell's new text before the editor writes it; refusals are told in a box.
    bool check_equation(const QString& text);

    // Solve (frmOPT_Solve.cpp): minimises the problem by the chosen method and shows the report.
    void solve_opt();
    // The box of a failure that ended a solve: a method that stopped says so, with its message and
    // what to try; an overflow of its arithmetic is the target's evaluation failure; anything else
    // is "Internal Error trapped.".
    void show_solve_failure(const RuntimeError& failure);
    // The explicit variables at the optimum, into result_parser and opt_explicit_values.
    void eval_explicit_at_optimum();

    // Problem files (frmOPT_File.cpp). Each save leaves problem_saved true only when the file
    // was written.
    // Loads a problem file; with use_given_name false the user chooses it first.
    void opt_open(bool use_given_name, const QString& path);
    bool save_problem() override;
    void save_problem_as();
    void write_problem_file(const QString& path);
    // Prints the problem on a printer the user chooses.
    void print_problem();
    // The main window's file and title panels show this window's problem.
    void update_status_panels();
    void add_recent_file(const QString& path);
    void refresh_recent_files_menu();
    void open_recent_file(int index);
    // Puts a target into its box, unwrapped when it is too long to wrap in a blink.
    void set_target_text(const QString& text);

    // ---- Event handlers
    void Form_Resize();
    void grdOPT_KeyDown(int& key_code, int shift);
    void grdOPT_KeyPress(int& key_ascii);
    void grdOPT_DblClick();
    void grdOPT_MouseUp(int button, int shift, int x, int y);
    void txtGridCell_KeyPress(int& key_ascii);
    // Tab (Shift+Tab: backward) in the editor: writes the cell as Enter does and moves to the
    // next (previous) cell as Tab does in the grid.
    void txtGridCell_Tab(bool backward);
    void txtGridCell_LostFocus();
    void txtTarget_Change();
    void txtTarget_LostFocus();
    void cmdRemove_Click();
    void cmdUpDwn_Click(int index);
    void cmdRun_Click();
    void cmdShowallvars_Click();
    void chkComments_Click();
    void lblComments_Click();
    void mnuFile_Click();
    void mnuFileItem_Click(int index);
    void mnuEditItem_Click(int index);
    void mnuPopupItem_Click(int index);
    void mnuSolutionItem_Click(int index);
    void mnuWindowItem_Click(int index);
    void mnuHelpItem_Click(int index);
    void mnuSample1_Click();
    void mnuSample2_Click();
    void mnuSample3_Click();

protected:
    QString document_title() const override { return problem_title_; }
    QString document_path() const override { return problem_path_; }
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void build_menus();
    void Form_Load();
    // Form_QueryUnload: true when the window may close.
    bool Form_QueryUnload() override;
    void Form_Unload() override;

    // Rows 1 .. 199 of the grid.
    std::vector<OptGridRow> grid_rows() const;
    void place_editor();
    // Writes what is typed in an open cell editor into its cell before a command or the closing
    // looks at the problem.
    void finish_cell_edit();
    // True while the editor is open with a text other than its cell's.
    bool editor_changed() const;
    // Closes the editor without writing or checking its text.
    void close_cell_editor();
    // Before typing on the grid opens the editor: the cell the typed text is for.
    void move_to_typing_cell();
    // The row after the last row that holds a text (row 1 for an empty grid): the lowest a row
    // may be typed into.
    int row_after_problem() const;
    void paste_clipboard_text();
    // The light, the Solve button and the Solve menu item: green and offered, or red and not.
    void show_solvable(bool solvable);
    // The status bar, light and summary of a problem not analysed yet, as a new window shows them.
    void show_unanalysed_state();
    // What Solve says of a problem with no target and no row.
    static QString empty_problem_refusal();
    void run_sample(int number);
    // The problem as the printer receives it.
    QStringList problem_printout() const;

    QString problem_title_;
    QString problem_path_;
    clsParse result_parser;
    QString variables_summary_;
    int edit_row = 0;
    int edit_col = 0;
    bool editing_ = false;
    bool validating_ = false;  // the editor's check is showing its refusal
    QString traffic_light_;
    // Why the last analysed problem cannot be solved (the syntax error that ended the analysis,
    // or what it found missing), or empty; Solve then shows it, since the red light alone does
    // not say why.
    QString analysis_failure_;

    MenuItems file_items_;
    MenuItems edit_items_;
    MenuItems popup_items_;
    MenuItems solution_items_;
    MenuItems window_items_;
    MenuItems help_items_;
    RecentFilesMenu recent_;
    std::array<QLabel*, 3> panels_{};
};

// Registers the window with the window-kind registry: File > New and the toolbar reach it. Its
// files are opened from its own File menu only.
void register_optimization_window_kind();

}  // namespace kes
