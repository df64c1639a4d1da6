#pragma once

// Tabs 1 to 3 of the data table window: the regression tab (linear and polynomial, multiple linear
// and nonlinear regression, each with report, graphs and a model column written back into the
// table), the analysis tab (interpolation, differentiation, integration by three methods each) and
// the scatter-graph tab. The table window asks for one part per window through the factory that
// install_regression_part() installs; the part builds its controls into the window's pages and
// works on the window's table.

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/NumberCellKeys.h"
#include "expr/RuntimeError.h"
#include "expr/clsParse.h"
#include "numerics/NR_REG.h"
#include "numerics/NR_Types.h"
#include "regression/AnalysisRoutines.h"
#include "regression/DegreeList.h"
#include "regression/RegressionStatistics.h"
#include "table/CellNumbers.h"
#include "table/frmRGT.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace kes {

class Grid;

// Makes every data table window created from now on carry the regression and analysis tabs.
void install_regression_part();

class RegressionPart : public QObject, public RegressionTabs {
    Q_OBJECT

public:
    explicit RegressionPart(frmRGT& window);

    // ---- What the table part calls
    void initialize_regression() override;
    void initialize_analysis() override;
    void cmdSolve_Click() override;
    void build_grdNlrGuess(const QString& model, const QString& dep_var) override;
    QRect tab_set_rect(int tab) const override;
    void Form_Load() override;

    frmRGT& window() const { return w_; }

    // ---- Regression tab (tab 1)
    QTabWidget* const sstReg;  // 0 "Linear && Polynomial", 1 "Multiple linear", 2 "Nonlinear"
    QComboBox* const cmbPolDepVar;
    QComboBox* const cmbPolIndepVar;
    DegreeList* const lstPolDegree;
    QCheckBox* const chkPolOrigin;
    QCheckBox* const chkPolyInteg;
    QGroupBox* const fraPolyInteg;
    QLabel* const lblPolyIntegx1;
    QLineEdit* const txtPolyIntegx1;
    QLabel* const lblPolyIntegx2;
    QLineEdit* const txtPolyIntegx2;
    QCheckBox* const chkPolyDeriv;
    QGroupBox* const fraPolyDeriv;
    QLabel* const lblPolyDerivx;
    QLineEdit* const txtPolyIntegx;
    QComboBox* const cmbMLDepVar;
    QListWidget* const lstMLIndepVars;
    QCheckBox* const chkMultiLinOrigin;
    QPushButton* const cmdEnterNLR;
    QLabel* const lblModelVars;
    QLabel* const lblnDependentVars;
    QLabel* const lblDependentVar;
    QComboBox* const cmbNLRMethod;  // 0 "mrqmin", 1 "L-M"
    QCheckBox* const chkReport;
    QCheckBox* const chkGraph;
    QCheckBox* const chkResiduals;
    QCheckBox* const chkAddModelCol;
    QComboBox* const cmbModelCol;
    QLabel* const lblRegNotListed;  // the columns holding data that the lists leave out, and why

    // ---- Analysis tab (tab 2)
    QComboBox* const cmbIndepVar;
    QComboBox* const cmbDepVar;
    QLabel* const lblN;
    QLabel* const lblWarning;
    QLabel* const lblErr;
    QLabel* const lblDev;
    QLabel* const lblLeftOut;  // the methods a comparison left out, and why
    QTabWidget* const sstAnalysis;  // 0 "Interpolation", 1 "Differentiation", 2 "Integration"
    QLineEdit* const txtIndepVal;
    QLineEdit* const txtDepVal;
    QComboBox* const cmbInterpolationMethod;
    QLineEdit* const txtIndepVarValue;
    QLabel* const lblDFDX;
    QLineEdit* const txtDiffResult;
    QComboBox* const cmbDifferentiationMethod;
    QLineEdit* const txtLowInteg;
    QLineEdit* const txtHighInteg;
    QLabel* const lblFDX;
    QLineEdit* const txtIntegResult;
    QComboBox* const cmbIntegrationMethod;

    // ---- Scatter graph tab (tab 3)
    QComboBox* const cmbGraphXVar;
    QListWidget* const lstGraphYVars;
    QCheckBox* const chkConnected;
    QCheckBox* const chkDraw_points;
    // The columns holding data that the lists of the analysis and the graph tab leave out, and why.
    QLabel* const lblAnalysisNotListed;
    QLabel* const lblGraphNotListed;

    // ---- Data of the tabs
    // The names the column lists are filled from: the numeric columns (regression) or the columns
    // whose first row is filled (analysis); as many as the table has.
    QStringList analysis_columns;
    // The numeric columns (rows 1 and 2 numbers), the first of equal names kept.
    QStringList column_names;
    // The analysis points of the chosen columns (1..analysis_n), sorted at every run.
    Vec analysis_x;
    Vec analysis_y;
    int analysis_n = 0;

    // ---- Event handlers
    void chkAddModelCol_Click();
    void chkReport_Click();
    void chkResiduals_Click();
    void chkGraph_Click();
    void chkPolOrigin_Click();
    void chkPolyInteg_Click();
    void chkPolyDeriv_Click();
    void cmbPolDepVar_Click();
    void cmbPolIndepVar_Click();
    void cmbMLDepVar_Click();
    void cmdEnterNLR_Click();
    void grdNlrGuess_KeyPress(int& key_ascii);
    void grdNlrGuess_KeyDown(int& key_code, int shift);
    void cmbIndepVar_Click();
    void cmbDepVar_Click();
    void cmbInterpolationMethod_Click();
    void cmbDifferentiationMethod_Click();
    void cmbIntegrationMethod_Click();
    void cmbGraphXVar_Click();
    void chkConnected_Click();
    void chkDraw_points_Click();

private:
    void build_regression_tab();
    void build_analysis_tab();
    void build_graph_tab();

    // ---- Regression (tab 1)
    void fill_polynomial_degree_list();
    void run_regression();
    // Where a refused input is corrected: a number box of the polynomial page, or a row of the
    // guess grid; neither for a refusal of a choice in a list.
    struct RefusedInput {
        QLineEdit* box = nullptr;
        int guess_row = 0;
    };
    void validate_regression_input(QString& message, bool& ok, RefusedInput& refused) const;
    // Tells the refusal; the focus goes where it is corrected, its text selected.
    void refuse_input(const QString& message, const RefusedInput& refused);
    void run_polynomial_regression();
    void run_multiple_linear_regression();
    void run_nonlinear_regression();
    // The refusal of a list entry that names no column of the table.
    static QString not_a_column(const QString& name);
    // The first column whose header is name, or 0.
    int first_column_named(const QString& name) const;
    // The last column whose header is name, or 0.
    int last_column_named(const QString& name) const;
    // The cell's text; "" beyond the table.
    QString cell(int row, int col) const;
    // A cell among the rows a run reads whose text is no number ("$Err!" of a formula column).
    using CellNotNumber = kes::CellNotNumber;
    // The number in the cell; CellNotNumber when its text is not one.
    double number_in_cell(int row, int col) const;
    // The number a value box holds, its whole text one number; none, after the box that says why
    // with what it holds (the sentence first; box_name and " is empty." for an empty box), for
    // any other text, with the focus left in the value box, its text selected.
    static std::optional<double> number_in_box(QLineEdit* box, const QString& box_name, const QString& sentence);
    // The rule of the columns the regression lists offer and Solve counts: rows 1 and 2 hold
    // numbers.
    bool is_numeric_column(int col) const;
    // Why the column is no numeric column, for a message ("row 1 holds "L (m)"", "row 2 is
    // empty"); empty for a numeric column.
    QString why_not_numeric_column(int col) const;
    // The rule of the columns the analysis and graph lists offer: row 1 holds something.
    bool is_analysis_column(int col) const;
    // The columns that hold data (a formula, or a cell below the header) but that a rule leaves
    // out, each with why (the rule's own reason): at most a few of them, the rest counted.
    struct LeftOutColumns {
        std::vector<std::pair<QString, QString>> named;  // the column's name and the rule's reason
        int more = 0;       // columns left out and not named
        bool header_in_row_1 = false;  // a left-out column holds a text in row 1 over a number
    };
    LeftOutColumns columns_left_out(bool (RegressionPart::*listed)(int) const,
                                    QString (RegressionPart::*why)(int) const) const;
    QString why_not_analysis_column(int col) const;
    // "Not in the lists: " and the columns left out with why; empty when none is.
    static QString not_listed_note(const LeftOutColumns& left_out);
    // Rows 1, 2, ... while every given column's cell is filled, up to the table's last row.
    int filled_rows(const std::vector<int>& columns) const;
    // Writes the model's formula into the chosen model column, and its values at rows 1..n into
    // the column's cells, and marks the table changed.
    void write_model_column(int n, const QString& formula);
    // The column lists of the regression tab, the model column's places and column_names, from
    // the table; no entry chosen.
    void fill_regression_column_lists();
    // True when the chosen model column may be written: it holds nothing, or the user says yes.
    // When the user says no, the choice of column is offered again.
    bool may_write_model_column();
    // True when a cell of the column below its header, or its formula, holds anything.
    bool column_holds_data(int col) const;
    // Chooses in the list of places for a model the first column that holds nothing.
    void propose_model_column();
    // After a run wrote a model column: the lists again, the choices kept, and the next place
    // for a model proposed.
    void refresh_after_model_column();
    // A new graph window with the data; ticks 0 keeps the window's own count, an empty label
    // format its own pattern.
    void show_graph(const Mat& y_values, const Vec& x_values, int n_points, int n_curves, const QString& caption,
                    const QString& x_name, const std::vector<QString>& y_names, const QString& function,
                    bool connected, bool draw_points, int ticks = 0, const QString& x_label_format = QString());
    // Two curves (1..n) against the data point number, joined and marked, with one tick per point
    // while the points are few: the data graphs of the multiple linear and nonlinear runs.
    void show_point_graph(const Vec& first, const Vec& second, int n, const QString& caption,
                          const QString& first_name, const QString& second_name);
    // A new report window with the document, shown beside the table (show_report).
    void show_result_report(const QString& caption, const QString& document);
    // The number and description of a run's failure (0 and its text for a failure that is no
    // run-time error).
    static int failure_number(const std::exception& failure, QString& description);
    // The box of a failure that ended a regression run: a method that stopped says so, with its
    // message and what to try; any other failure is "Internal Error trapped (" with its number and
    // description, and the last numerical message.
    void show_regression_failure(const std::exception& failure) const;

    // ---- Analysis (tabs 2 and 3)
    void load_analysis_data();
    void refresh_analysis_labels();
    // The value an x box proposes for the reading of the row: the number in full, or the cell's
    // own text where it is no number, which Solve then names rather than taking it as 0.
    QString proposed_x(int row) const;
    void run_analysis();
    void run_interpolation();
    void run_differentiation();
    void run_integration();
    // What stopped a method: its own message, an overflow in words, or the failure's description
    // and number.
    static QString why_method_stopped(const std::exception_ptr& failure);
    // What to try when RATINT stopped at the interpolation's x with message.
    QString ratint_advice(const QString& message) const;
    // Shows the warning label with sentence, after what it already shows.
    void add_warning(const QString& sentence);
    // The warning for the chosen method's value far outside the readings on either side of x,
    // naming the methods whose values stay near them.
    QString far_from_readings_warning(const PageAnswers<Interpolation>& answers, int chosen, double x) const;
    // The chosen method's answer (the entry of list) in result, the spread of the methods that
    // answered with the warning when it passes threshold, and which methods were left out and why;
    // or, when the chosen method stopped, the box that says why (what names the page's work, "The
    // interpolation"). True when an answer is shown.
    template <typename Method>
    bool show_answers(const PageAnswers<Method>& answers, const QComboBox* list, QLineEdit* result, const QString& what,
                      double threshold);
    // The box of a failure that ended the analysis `what` names ("The interpolation") outside its
    // methods: a routine that stopped says so, with its message; any other failure is "Internal
    // Error trapped. " with the failure, its number and the last numerical message.
    void show_analysis_failure(const std::exception& failure, const QString& what) const;
    void plot_scatter_graph();

    frmRGT& w_;
    NumberCellTyping guess_typing_{*w_.grdNlrGuess};
    clsParse model_parser_;  // checks the model's syntax, evaluates it for graphs and model column
    NlrWorkspace nlr_work_;  // the nonlinear fits' passes over the data, kept from fit to fit
    int model_column_written_ = 0;  // the column a run has written its model into, or 0
    int analysis_x_col_ = 0;  // kept between loads when a chosen name matches no column
    int analysis_y_col_ = 0;
};

}  // namespace kes
