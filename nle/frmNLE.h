#pragma once

#include "app/MenuItems.h"
#include "app/ProblemWindow.h"
#include "app/RecentFilesMenu.h"
#include "nle/NleProblem.h"

#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;

namespace kes {

class Grid;
class clsParse;
struct NleSolveInput;
struct NleSolveOutcome;

// The nonlinear equations window: one problem of implicit equations f(x) = expression and
// explicit equations x = expression with their guesses and comments, in the problem grid
// grdRoots. Rows change only through the two equation editors, the file, the examples and the
// method list; after every change the variable analysis shows counts, undefined and duplicate
// names and the traffic light, and offers Solve only for a complete problem. Any number of
// these windows may be open inside the main window, each with its own problem.
//
// The window's source is split by concern: frmNLE.cpp (controls, layout, menus, closing,
// title, recent files), frmNLE_Analysis.cpp, frmNLE_Editing.cpp (the editing commands),
// frmNLE_File.cpp (problem file, copy, examples) and frmNLE_Solve.cpp (the Solve command).
class frmNLE : public ProblemWindow {
    Q_OBJECT

public:
    static constexpr int kMaxEquations = 200;
    static constexpr int kMinGridRows = 11;  // header row included
    static constexpr int kConstrainedMethod = 3;

    // Loaded (Form_Load has run) but not shown.
    explicit frmNLE(QWidget* parent = nullptr);
    ~frmNLE() override;

    // Room for the top strip and a grid of ten rows when first shown.
    QSize sizeHint() const override;

    // ---- Fields of the problem
    QString problem_title;  // "" for none; the status bar then shows "No Title "
    QString problem_path;   // "" for a problem never saved or loaded
    double nle_min_ini_guess = 0;  // the search bounds' values for a single implicit equation
    double nle_max_ini_guess = 0;
    std::unique_ptr<clsParse> window_parser;  // the solver paths' expression object, made when first used

    // ---- Controls
    QLabel* const lblAll;
    QComboBox* const cmbMethod;
    QLabel* const lblLower;
    QLineEdit* const txtnle_min_ini_guess;
    QLabel* const lblUpper;
    QLineEdit* const txtnle_max_ini_guess;
    QCheckBox* const chkComments;
    QLabel* const lblComments;
    QCheckBox* const chkGraph;
    QLabel* const lblGraph;
    QPushButton* const cmdNewRoot;
    QPushButton* const cmdNewEquation;
    QPushButton* const cmdRemove;
    QPushButton* const cmdEdit;
    QPushButton* const cmdShowallvars;
    QPushButton* const cmdUpDwn[2];  // 0 move down, 1 move up
    QLabel* const imgTraffic;
    QPushButton* const cmdRun;
    Grid* const grdRoots;
    QStatusBar* const stbNLE;
    QLabel* const Image1;  // background picture behind the top strip

    QMenu* const mnuFile;
    QMenu* const mnuEdit;
    QMenu* const mnuSolution;  // "&Program"
    QMenu* const mnuWindow;
    QMenu* const mnuSample;    // "E&xamples"
    QMenu* const mnuHelp;
    QMenu* const mnuPopup;     // never on the menu bar
    QAction* mnuSample1 = nullptr;
    QAction* mnuSample2 = nullptr;
    QAction* mnuSample3 = nullptr;
    QAction* mnuSample4 = nullptr;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuFileItem(int index) const;
    QAction* mnuEditItem(int index) const;
    QAction* mnuSolutionItem(int index) const;
    QAction* mnuWindowItem(int index) const;
    QAction* mnuHelpItem(int index) const;
    QAction* mnuPopupItem(int index) const;

    // The text of status panel 1 to 3 of stbNLE.
    QString stbNLE_panel(int panel) const;
    // The picture imgTraffic shows: "traffic_green" or "traffic_red".
    const QString& traffic_light() const { return traffic_light_; }

    // ---- The grid and the problem
    void setup_Roots_grid();
    // Empties the problem: 11 numbered rows without texts, both bounds 0 and their boxes empty.
    void clear_roots_grid();
    // The equation rows: rows 1, 2, ... up to the first whose equation cell is exactly empty.
    int count_equations() const;
    // Grid rows 1 to Rows - 1.
    std::vector<NleRow> grid_rows() const;
    // Asks about an unsaved problem (Yes saves first), then empties the grid; title and file
    // stay. False when the user cancelled or the save did not happen: nothing was cleared.
    bool clear_problem();
    // The main window's panels 1 and 2: the file's name and the title.
    void update_status_panels();
    // Edit and Remove are enabled exactly while the current cell holds text other than blanks.
    void enable_edit_buttons();

    // ---- Variable analysis
    void update_num_vars();
    // The rich-text body of the variable list.
    QString show_all_vars();
    void cmdShowallvars_Click();

    // ---- Problem file and copy
    // Opens a problem file: the path given, or (use_given_name false) one chosen in the open
    // dialog. A file that is not a nonlinear problem goes to open_file; one that cannot be
    // read leaves the window as it was. True when the window took the file.
    bool nles_open(bool use_given_name, const QString& file_name);
    // File > Save: the current layout to problem_path, or Save As without one. True when the
    // problem is saved afterwards (also when there was nothing to save).
    bool save_problem() override;
    // File > Save As; false when the user cancelled or the file was not written.
    bool save_problem_as();
    // Write the problem in the current or the older layout; false (and the user told) when the
    // file could not be written, which leaves title, path and saved flag as they were.
    bool write_problem_file(const QString& path);
    bool write_problem_file_4x(const QString& path);
    void copy_problem_text();

    // ---- Recent files
    void add_recent_file(const QString& path);
    void refresh_recent_files_menu();
    void open_recent_file(int index);
    const RecentFilesMenu& recent_files() const { return recent_files_; }

    // ---- Event handlers
    void Form_Activate();
    void Form_Resize();
    // True when the window may close.
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void grdRoots_EnterCell();
    void grdRoots_KeyDown(int& key_code, int shift);
    void grdRoots_KeyPress(int& key_ascii);
    void grdRoots_DblClick();
    void grdRoots_MouseUp(int button, int shift, int x, int y);
    void chkComments_Click();
    void lblComments_Click();
    void lblGraph_Click();
    void cmbMethod_Click();
    void txtnle_min_ini_guess_Change();
    void txtnle_max_ini_guess_Change();
    void mnuFile_Click();
    void mnuEdit_Click();
    void mnuFileItem_Click(int index);
    void mnuEditItem_Click(int index);
    void mnuPopupItem_Click(int index);
    void mnuWindowItem_Click(int index);
    void mnuHelpItem_Click(int index);
    void mnuSample1_Click();
    void mnuSample2_Click();
    void mnuSample3_Click();
    void mnuSample4_Click();

    // ---- Editing commands (frmNLE_Editing.cpp)
    void cmdNewRoot_Click();
    void cmdNewEquation_Click();
    void cmdEdit_Click();
    void cmdRemove_Click();
    void cmdUpDwn_Click(int index);
    void duplicate_equation();

    // ---- The Solve command (frmNLE_Solve.cpp)
    void cmdRun_Click();
    // Program menu: 1 Solve, 2 Clear; other indexes do nothing.
    void mnuSolutionItem_Click(int index);
    // What a solve reads from the window: rows, method, title, file, bounds and the Graph box.
    NleSolveInput solve_input() const;

protected:
    QString document_title() const override { return problem_title; }
    QString document_path() const override { return problem_path; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void build_controls();
    void build_menus();
    void title_prompt();
    void set_traffic_light(bool green);
    // Writes one layout; see write_problem_file.
    bool write_problem(const QString& path, NleFileLayout layout);
    void load_example(int number);
    void set_row_count(int rows);
    // Grid rows for max(equations + 1, 11) rows.
    void fit_rows_to_equations();
    // Opens the editor of an implicit or an explicit row on the current row.
    void open_implicit_editor(int row, bool fill_from_row);
    void open_explicit_editor(int row, bool fill_from_row);
    void add_equation(bool implicit);

    // The Solve command: its refusals, the solution's number, then the path the number of
    // implicit equations calls for.
    void solve();
    void solve_explicit_only();
    void solve_single_nle();
    void solve_nle_system();
    // Shows what a path left: its report, then its graph.
    void show_solution(const NleSolveOutcome& outcome);

    QString traffic_light_;
    // Why a red light's problem cannot be solved; Solve (F5) then shows it. Empty on a green
    // light, for an empty problem, and when only the search bounds are wrong (the range search
    // says so).
    QString solve_refusal_;
    QWidget* client_ = nullptr;  // the area below the menu bar, laid out in twips
    QLabel* panels_[3] = {};
    MenuItems file_items_;
    MenuItems edit_items_;
    MenuItems solution_items_;
    MenuItems window_items_;
    MenuItems help_items_;
    MenuItems popup_items_;
    RecentFilesMenu recent_files_;
};

// Registers the nonlinear equations window: File > New, the toolbar and open_file reach it.
void register_nle_window_kind();

}  // namespace kes
