#pragma once

#include "app/MenuItems.h"
#include "app/ProblemWindow.h"
#include "app/RecentFilesMenu.h"
#include "deq/DeqAnalysis.h"
#include "deq/DeqRun.h"

#include <QString>

#include <array>
#include <exception>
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
struct DeqSample;

// The differential equations window: one problem of ordinary differential equations with
// initial values, explicit auxiliary equations, the independent variable and its interval, the
// integration method and the outputs wanted. A child window of the main window, one instance
// per open problem. After every change the problem is analysed again: the status bar lists what
// is missing or defined twice, and the traffic light and the Solve command show whether it can
// be integrated.
//
// The grid holds the problem: column 1 the equation ("d(" y ")/d(" t ") = " expression, or
// name " = " expression), column 2 the initial value or "n.a.", column 3 a comment; the first
// row whose equation is empty ends the list; at most 200 equations; at least 11 rows.
class frmDEQ : public ProblemWindow {
    Q_OBJECT

public:
    static constexpr int kMaxEquations = 200;
    static constexpr int kMinGridRows = 11;  // the header row and ten numbered rows
    static constexpr int kClientWidth = 7920;  // twips, when first shown
    static constexpr int kClientHeight = 4065;
    static constexpr int kGridTop = 1800;

    // Loaded, not shown: Form_Load runs here.
    explicit frmDEQ(QWidget* parent = nullptr);
    ~frmDEQ() override;

    QSize sizeHint() const override;

    // ---- State
    const QString& problem_title() const { return problem_title_; }
    const QString& problem_path() const { return problem_path_; }
    const RecentFiles& recent_files() const { return recent_.files(); }

    // ---- Controls
    std::array<QLabel*, 4> lblAll{};
    QLineEdit* const txtIndVar;
    QLineEdit* const txtInitVal;
    QLineEdit* const txtFinalVal;
    QComboBox* const cmbMethod;
    QLabel* const imgTraffic;
    QLabel* const lblAbort;
    QPushButton* const chkTable;  // toggle buttons
    QPushButton* const chkGraph;
    QPushButton* const chkReport;
    QCheckBox* const chkComments;
    QLabel* const lblComments;
    QPushButton* const cmdNewDiffEq;
    QPushButton* const cmdNewEquation;
    QPushButton* const cmdRemove;
    QPushButton* const cmdEdit;
    QPushButton* const cmdShowallvars;
    std::array<QPushButton*, 2> cmdUpDwn{};  // 0 move down, 1 move up
    QPushButton* const cmdRun;
    Grid* const grdDiffEq;
    QStatusBar* const stbDEQ;
    QWidget* const Image1;  // background of the upper panel

    QMenu* const mnuFile;
    QMenu* const mnuEdit;
    QMenu* const mnuSolution;  // "&Program"
    QMenu* const mnuWindow;
    QMenu* const mnuSample;    // "E&xamples"
    QMenu* const mnuHelp;
    QMenu* const mnuPopup;     // the grid's pop-up menu, never in the menu bar
    QAction* mnuSample1 = nullptr;
    QAction* mnuSample2 = nullptr;
    QAction* mnuSample3 = nullptr;
    QAction* mnuSample4 = nullptr;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuFileItem(int index) const;
    QAction* mnuEditItem(int index) const;
    QAction* mnuPopupItem(int index) const;
    QAction* mnuSolutionItem(int index) const;
    QAction* mnuWindowItem(int index) const;
    QAction* mnuHelpItem(int index) const;

    // Panels 1 to 3 of the window's status bar: the counts of differential and auxiliary
    // equations and the analysis' one message.
    QString stbDEQ_panel(int panel) const;
    // The key of the traffic light's picture: "traffic_green" or "traffic_red".
    const QString& traffic_light() const { return traffic_light_; }

    // ---- Operations
    // Loads a problem file (a file of another kind goes to open_file); with use_given_name
    // false the user chooses it first. The whole file is checked before anything of the window
    // changes. True when the window took the file.
    bool open_deq(bool use_given_name, const QString& path);
    // Analyses the whole problem again and shows the result (status bar, light, Solve).
    void update_num_vars();
    // The analysis as a rich-text body for the message window.
    void show_all_vars(QString& text);
    void setup_diffEq_grid();
    // The main window's file and title panels show this window's problem.
    void update_status_panels();
    // Program > Clear: asks to save unsaved work, then empties the problem.
    void clear_problem();
    // Empties the grid and the three boxes without asking; title, path, method stay.
    void reset_problem_fields();
    void enable_edit_buttons();
    // The rows from row 1 whose equation is not empty, up to the first empty one.
    int count_equations() const;
    void duplicate_equation();

    // Problem files. Each save leaves problem_saved true only when the file was written.
    bool save_problem() override;
    void save_problem_as();
    void write_problem_file(const QString& path);
    void write_problem_file_4x(const QString& path);
    void add_recent_file(const QString& path);
    void refresh_recent_files_menu();
    void open_recent_file(int index);

    // Edit > Copy all: the problem as plain text on the clipboard.
    void copy_problem_text();

    // ---- Event handlers
    void Form_Activate();
    void Form_Resize();
    void chkTable_Click();
    void chkGraph_Click();
    void chkReport_Click();
    void chkComments_Click();
    void lblComments_Click();
    void cmbMethod_Click();
    void cmdEdit_Click();
    void cmdNewDiffEq_Click();
    void cmdNewEquation_Click();
    void cmdRemove_Click();
    void cmdUpDwn_Click(int index);
    void cmdShowallvars_Click();
    void txtIndVar_Change();
    void txtInitVal_Change();
    void txtFinalVal_Change();
    void grdDiffEq_EnterCell();
    void grdDiffEq_KeyDown(int& key_code, int shift);
    void grdDiffEq_KeyPress(int& key_ascii);
    void grdDiffEq_MouseUp(int button, int shift, int x, int y);
    void grdDiffEq_DblClick();
    void mnuFile_Click();
    void mnuFileItem_Click(int index);
    void mnuEdit_Click();
    void mnuEditItem_Click(int index);
    void mnuPopupItem_Click(int index);
    void mnuSolutionItem_Click(int index);
    void mnuWindowItem_Click(int index);
    void mnuHelpItem_Click(int index);
    void mnuSample1_Click();
    void mnuSample2_Click();
    void mnuSample3_Click();
    void mnuSample4_Click();

    // ---- Solve (frmDEQ_Solve.cpp)
    void cmdRun_Click();
    // While an integration runs, sees every character typed in any window of the program before
    // its controls do: Ctrl+C (3) asks the integration to stop.
    void Form_KeyPress(int& key_ascii);
    // The whole integration run: field checks, problem tables, the integration, and the results
    // (summary, table, graph, report) or the failure's message.
    void solve_deq();
    // Splits the differential row of the grid into its variable, its right-hand side and the
    // number in its initial-value cell (0 when there is none).
    void parse_diff_row(QString& name, QString& expression, double& initial_value, int row) const;
    // Rebuilds the per-variable summary from the integrators' output store.
    void compute_var_summary();
    // The summary of the last run that reached its results, 1-based: the independent variable,
    // the differential variables, the explicit ones.
    const std::vector<VarSummary>& var_summary() const { return var_summary_; }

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
    // A run from the problem tables on; failures reach the caller as exceptions.
    void run_deq(const DeqRunRecord& record);
    DeqRunRecord take_run_record() const;
    void show_results(const DeqRunRecord& record, const DeqRunFigures& figures);
    void show_result_table(const DeqRunRecord& record);
    // The failure's box, or for an abort the abort dialog with its offer to restart with STIFF.
    void show_run_failure(const DeqRunRecord& record, std::exception_ptr failure);

    // The equation texts of rows 1 .. Rows - 1 and the three boxes, for the analysis.
    DeqProblemText problem_text() const;
    // Rows becomes the larger of the number of equations + 1 and 11.
    void fit_grid_rows();
    void number_rows(int first, int last);
    void add_equation(bool differential);
    void edit_differential(int row);
    void edit_explicit(int row);
    void write_problem(const QString& path, bool older_layout);
    void run_sample(int number);
    void load_sample(const DeqSample& sample);
    void load_sample_heat_exchange();
    void load_sample_baseball();
    void load_sample_stirred_tank();
    void load_sample_diffusion();
    void set_traffic_light(const QString& key);
    // A name that a row defines cannot be the independent variable: true, with the old name
    // back in the box and the user told, when typed is one.
    bool refuse_defined_indep_name(const QString& typed);
    // Writes name into every header and for the old name into the expressions and other rows.
    void rename_indep_var(const QString& name);

    QString problem_title_;
    QString problem_path_;
    QString previous_indep_name_;
    QString traffic_light_;
    // Why a red light's problem cannot be solved; Solve (F5) then shows it. Empty on a green
    // light, for an empty problem, and for what the run checks itself (it says so).
    QString solve_refusal_;
    DeqField solve_refusal_field_ = DeqField::none;  // the box it is about, if any
    // The box of an interval field.
    QLineEdit* field_box(DeqField field) const;

    MenuItems file_items_;
    MenuItems edit_items_;
    MenuItems popup_items_;
    MenuItems solution_items_;
    MenuItems window_items_;
    MenuItems help_items_;
    RecentFilesMenu recent_;
    std::array<QLabel*, 3> panels_{};
    std::vector<VarSummary> var_summary_;
};

// Registers the window with the window-kind registry: File > New, the toolbar and open_file
// reach it.
void register_deq_window_kind();

}  // namespace kes
