/*
 * Lays out and runs the regression, analysis and graph pages of a table window, reading the main
 * grid's columns as readings. RegressionPart creates its controls in the constructor, places them
 * in twips on the window's tab pages, and connects user-only signals (clicked, activated) to
 * handlers; code that sets a control itself calls the handler through choose. The column lists are
 * filled from columns whose rows 1 and 2 hold numbers, and columns that hold data but fail that
 * rule are named beside the lists with the reason. A regression run validates the input, asks
 * before writing over a model column, dispatches on the inner page, tells any failure, and then
 * rebuilds the lists if write_model_column set model_column_written_ during the run.
 * initialize_regression must fill the lists before it chooses their entries, since the handlers
 * read the chosen texts.
 */
#include "regression/RegressionPart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/BoxRefusal.h"
#include "app/ComputationGuard.h"
#include "app/EquationRows.h"
#include "app/ProblemWindow.h"
#include "app/SolutionCounters.h"
#include "app/ToldFailure.h"
#include "app/basGridHelpers.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "expr/RuntimeError.h"
#include "graph/frmGraph.h"
#include "numerics/NR_Public.h"
#include "platform/ElidedLabel.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"
#include "regression/NlrModel.h"
#include "table/TableFormulas.h"

namespace kes {

namespace {

// Gives the control its page as parent and a rectangle given in twips, which twips_rect turns into
// the pixels setGeometry takes; the controls of all three tabs are placed this way.
void place(QWidget* control, QWidget* parent, int left, int top, int width, int height)
{
    control->setParent(parent);
    control->setGeometry(twips_rect(left, top, width, height));
}

// The caption is not kept as a member: it is owned by its page and never changed after. The
// default height of 255 twips fits one line of text.
QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height = 255)
{
    auto* caption = new QLabel(text);
    place(caption, parent, left, top, width, height);
    return caption;
}

QCheckBox* check_box(const QString& text, bool checked)
{
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    return box;
}

// MultiSelection lets each click toggle an item without a modifier key, so several independent or
// y variables can be picked with the mouse alone.
QListWidget* multi_select_list()
{
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setUniformItemSizes(true);  // lists as long as a table's rows lay out at once
    return list;
}

// The parameter grid's headings with the widths of their columns (twips); a column is never
// narrower than its heading.
struct GuessColumn {
    // Heading text shown in row 0 of the guess grid.
    const char* heading;
    // Default width in twips, used when the heading fits within it.
    int width;
};
// Column 0 names the parameter, column 1 takes its guess; the order must match the column indices
// used in initialize_regression and validate_regression_input.
constexpr GuessColumn kGuessColumns[] = {{"Model parm", 1000}, {"Initial guess", 1650}};
constexpr int kGuessGridWidth = 2900;  // the two columns and a vertical scroll bar

// col indexes kGuessColumns, so only 0 and 1 are valid; the width is the larger of the default and
// what col_width_for_header finds the heading needs.
int guess_col_width(const Grid& grid, int col)
{
    const GuessColumn& column = kGuessColumns[col];
    return col_width_for_header(grid, QLatin1String(column.heading), column.width);
}

// The combo's entry index chosen by code, then its click handler, as a choice by the user runs it.
void choose(QComboBox* combo, int index, void (RegressionPart::*handler)(), RegressionPart* part)
{
    // setCurrentIndex does not emit QComboBox::activated, which Qt sends only for a user's choice,
    // so the handler is run here by hand to refill whatever depends on the entry.
    combo->setCurrentIndex(index);
    (part->*handler)();
}

}  // namespace

void install_regression_part()
{
    // Each frmRGT window gets a RegressionPart made by this factory; the part is also a QObject
    // child of that window.
    install_regression_tabs([](frmRGT& window) { return std::make_unique<RegressionPart>(window); });
}

// Every control is created here without a parent; place later hands each to its page. w_ is the
// window whose grids and tab pages the part reads and writes for its whole life.
RegressionPart::RegressionPart(frmRGT& window)
    : QObject(&window),
      sstReg(new QTabWidget),
      cmbPolDepVar(new QComboBox),
      cmbPolIndepVar(new QComboBox),
      lstPolDegree(new DegreeList),
      chkPolOrigin(check_box(QStringLiteral("Through origin "), false)),
      chkPolyInteg(check_box(QStringLiteral("Polynomial Integration"), false)),
      fraPolyInteg(new QGroupBox(QStringLiteral("Integration Boundaries"))),
      lblPolyIntegx1(new ElidedLabel(QStringLiteral("from x = "))),
      txtPolyIntegx1(new QLineEdit),
      lblPolyIntegx2(new ElidedLabel(QStringLiteral("to x = "))),
      txtPolyIntegx2(new QLineEdit),
      chkPolyDeriv(check_box(QStringLiteral("Polynomial Derivative"), false)),
      fraPolyDeriv(new QGroupBox(QStringLiteral("Derivative Point"))),
      lblPolyDerivx(new ElidedLabel(QStringLiteral("x = "))),
      txtPolyIntegx(new QLineEdit),
      cmbMLDepVar(new QComboBox),
      lstMLIndepVars(multi_select_list()),
      chkMultiLinOrigin(check_box(QStringLiteral("Through origin "), false)),
      cmdEnterNLR(new QPushButton(QStringLiteral("Enter Model"))),
      lblModelVars(new QLabel(QStringLiteral("unknown"))),
      lblnDependentVars(new QLabel(QStringLiteral("unknown"))),
      lblDependentVar(new QLabel(QStringLiteral("unknown"))),
      cmbNLRMethod(new QComboBox),
      chkReport(check_box(QStringLiteral("&Report"), true)),
      chkGraph(check_box(QStringLiteral("&Graph"), false)),
      chkResiduals(check_box(QStringLiteral("Residu&als"), false)),
      chkAddModelCol(check_box(QStringLiteral("Store Mo&del in column"), false)),
      cmbModelCol(new QComboBox),
      lblRegNotListed(new QLabel),
      cmbIndepVar(new QComboBox),
      cmbDepVar(new QComboBox),
      lblN(new QLabel),
      lblWarning(new QLabel),
      lblErr(new QLabel),
      lblDev(new QLabel),
      lblLeftOut(new QLabel),
      sstAnalysis(new QTabWidget),
      txtIndepVal(new QLineEdit),
      txtDepVal(new QLineEdit),
      cmbInterpolationMethod(new QComboBox),
      txtIndepVarValue(new QLineEdit),
      lblDFDX(new QLabel),
      txtDiffResult(new QLineEdit),
      cmbDifferentiationMethod(new QComboBox),
      txtLowInteg(new QLineEdit),
      txtHighInteg(new QLineEdit),
      lblFDX(new QLabel),
      txtIntegResult(new QLineEdit),
      cmbIntegrationMethod(new QComboBox),
      cmbGraphXVar(new QComboBox),
      lstGraphYVars(multi_select_list()),
      chkConnected(check_box(QStringLiteral("Connected"), false)),
      chkDraw_points(check_box(QStringLiteral("Draw Mar&kers"), true)),
      lblAnalysisNotListed(new QLabel),
      lblGraphNotListed(new QLabel),
      w_(window)
{
    // The builders need all controls already created by the initializer list, and each connects
    // the signals of its own page.
    build_regression_tab();
    build_analysis_tab();
    build_graph_tab();
}

// ---- Layout (twips) -------------------------------------------------------------------------

void RegressionPart::build_regression_tab()
{
    // Page 1 of the window's main tab set; pages 1, 2 and 3 are also the indices cmdSolve_Click
    // dispatches on.
    QWidget* tab = w_.tab_page(1);
    place(sstReg, tab, 120, 120, 7300, 4900);
    auto* polynomial = new QWidget;
    auto* multiple = new QWidget;
    auto* nonlinear = new QWidget;
    // In a Qt tab label a single & marks a mnemonic, so && is needed to show one ampersand.
    sstReg->addTab(polynomial, QStringLiteral("Linear && Polynomial"));
    sstReg->addTab(multiple, QStringLiteral("Multiple linear"));
    sstReg->addTab(nonlinear, QStringLiteral("Nonlinear"));

    label(polynomial, QStringLiteral("Dependent Variable "), 120, 240, 2200);
    place(cmbPolDepVar, polynomial, 120, 500, 2300, 315);
    label(polynomial, QStringLiteral("Independent Variable "), 120, 960, 2200);
    place(cmbPolIndepVar, polynomial, 120, 1220, 2300, 315);
    place(chkPolOrigin, polynomial, 120, 1720, 2300, 285);
    label(polynomial, QStringLiteral("Polynomial Degree"), 2640, 240, 1700);
    place(lstPolDegree, polynomial, 2640, 500, 1500, 2500);
    place(chkPolyInteg, polynomial, 4440, 240, 2700, 285);
    place(fraPolyInteg, polynomial, 4440, 560, 2700, 1250);
    // The labels name the column ("from C01 = "); one too long for them ends in "..." and shows
    // whole as its tooltip.
    place(lblPolyIntegx1, fraPolyInteg, 120, 360, 1220, 255);
    place(txtPolyIntegx1, fraPolyInteg, 1360, 330, 1200, 315);
    place(lblPolyIntegx2, fraPolyInteg, 120, 800, 1220, 255);
    place(txtPolyIntegx2, fraPolyInteg, 1360, 770, 1200, 315);
    place(chkPolyDeriv, polynomial, 4440, 2000, 2700, 285);
    place(fraPolyDeriv, polynomial, 4440, 2320, 2700, 800);
    place(lblPolyDerivx, fraPolyDeriv, 120, 360, 1220, 255);
    place(txtPolyIntegx, fraPolyDeriv, 1360, 330, 1200, 315);
    // Both frames stay disabled until their check box is ticked; chkPolyInteg_Click and
    // chkPolyDeriv_Click switch them.
    fraPolyInteg->setEnabled(false);
    fraPolyDeriv->setEnabled(false);

    label(multiple, QStringLiteral("Dependent Variable"), 120, 240, 2400);
    place(cmbMLDepVar, multiple, 120, 500, 2400, 315);
    place(chkMultiLinOrigin, multiple, 120, 1000, 2400, 285);
    label(multiple, QStringLiteral("Independent Variables"), 2880, 240, 2400);
    place(lstMLIndepVars, multiple, 2880, 500, 2400, 3600);

    // The window owns the model line and the guess grid (its table file carries them).
    place(cmdEnterNLR, nonlinear, 120, 240, 1300, 375);
    place(w_.txtNoneLinearModel, nonlinear, 1560, 270, 5500, 315);
    w_.txtNoneLinearModel->setReadOnly(true);  // entered through the model dialog, which analyses it
    w_.txtNoneLinearModel->show();
    label(nonlinear, QStringLiteral("i.e.  y = 2*x^A+B*ln(x)/(C+x)"), 1560, 640, 5500);
    label(nonlinear, QStringLiteral("Model Variable/s"), 120, 1040, 2300);
    place(lblModelVars, nonlinear, 2500, 1040, 4600, 255);
    label(nonlinear, QStringLiteral("Independent Variable/s"), 120, 1340, 2300);
    place(lblnDependentVars, nonlinear, 2500, 1340, 4600, 255);
    label(nonlinear, QStringLiteral("Dependent Variable"), 120, 1640, 2300);
    place(lblDependentVar, nonlinear, 2500, 1640, 4600, 255);
    label(nonlinear, QStringLiteral("Enter initial guess for model parameters"), 120, 2040, 4000);
    // The extra width the headings need beyond the defaults, added to the grid so its scroll bar
    // stays in view. Example: a heading needing 1100 twips in column 0 and 1650 in column 1 gives
    // widened = 100 and a grid 3000 twips wide.
    const int widened = guess_col_width(*w_.grdNlrGuess, 0) + guess_col_width(*w_.grdNlrGuess, 1) -
                        kGuessColumns[0].width - kGuessColumns[1].width;
    // The grid's columns themselves are sized in initialize_regression with the same
    // guess_col_width, so grid and columns agree.
    place(w_.grdNlrGuess, nonlinear, 120, 2300, kGuessGridWidth + widened, 2000);
    w_.grdNlrGuess->setFixedCols(1);  // only the guesses are typed into
    w_.grdNlrGuess->show();
    label(nonlinear, QStringLiteral("Method"), 3300, 2300, 1500);
    place(cmbNLRMethod, nonlinear, 3300, 2560, 1500, 315);

    auto* outputs = new QGroupBox(QStringLiteral("Output"));
    // The output choices sit on the main page beside the inner tab set, which ends at 7420 twips.
    place(outputs, tab, 7600, 240, 3000, 2700);
    place(chkReport, outputs, 160, 340, 2600, 285);
    place(chkGraph, outputs, 160, 700, 2600, 285);
    place(chkResiduals, outputs, 160, 1060, 2600, 285);
    place(chkAddModelCol, outputs, 160, 1420, 2700, 285);
    chkAddModelCol->setToolTip(QStringLiteral("Store calculated model in column"));
    place(cmbModelCol, outputs, 160, 1800, 2300, 315);
    // Shown only while chkAddModelCol is ticked (chkAddModelCol_Click), or when
    // may_write_model_column sends the user back to choose another column.
    cmbModelCol->hide();
    // The note of left-out columns, filled and shown by fill_regression_column_lists only when
    // there is something to say.
    place(lblRegNotListed, tab, 7600, 3060, 3000, 1900);
    lblRegNotListed->setWordWrap(true);
    lblRegNotListed->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblRegNotListed->hide();

    // clicked and activated come only from the user; where code changes one of these controls, it
    // calls the handler itself.
    connect(chkAddModelCol, &QCheckBox::clicked, this, &RegressionPart::chkAddModelCol_Click);
    connect(chkReport, &QCheckBox::clicked, this, &RegressionPart::chkReport_Click);
    connect(chkResiduals, &QCheckBox::clicked, this, &RegressionPart::chkResiduals_Click);
    connect(chkGraph, &QCheckBox::clicked, this, &RegressionPart::chkGraph_Click);
    connect(chkPolOrigin, &QCheckBox::clicked, this, &RegressionPart::chkPolOrigin_Click);
    connect(chkPolyInteg, &QCheckBox::clicked, this, &RegressionPart::chkPolyInteg_Click);
    connect(chkPolyDeriv, &QCheckBox::clicked, this, &RegressionPart::chkPolyDeriv_Click);
    connect(cmbPolDepVar, &QComboBox::activated, this, &RegressionPart::cmbPolDepVar_Click);
    connect(cmbPolIndepVar, &QComboBox::activated, this, &RegressionPart::cmbPolIndepVar_Click);
    connect(cmbMLDepVar, &QComboBox::activated, this, &RegressionPart::cmbMLDepVar_Click);
    connect(cmdEnterNLR, &QPushButton::clicked, this, &RegressionPart::cmdEnterNLR_Click);
    connect(w_.grdNlrGuess, &Grid::KeyPress, this, &RegressionPart::grdNlrGuess_KeyPress);
    connect(w_.grdNlrGuess, &Grid::KeyDown, this, &RegressionPart::grdNlrGuess_KeyDown);
}

void RegressionPart::build_analysis_tab()
{
    // The analysis page; its results and the four labels below are filled by the analysis run,
    // which cmdSolve_Click starts when page 2 is current.
    QWidget* tab = w_.tab_page(2);
    label(tab, QStringLiteral("Independent var"), 120, 240, 2200);
    place(cmbIndepVar, tab, 120, 500, 2300, 315);
    label(tab, QStringLiteral("Dependent var"), 120, 960, 2200);
    place(cmbDepVar, tab, 120, 1220, 2300, 315);
    place(lblN, tab, 120, 1700, 2300, 255);

    place(sstAnalysis, tab, 2640, 120, 6200, 3000);
    auto* interpolation = new QWidget;
    auto* differentiation = new QWidget;
    auto* integration = new QWidget;
    sstAnalysis->addTab(interpolation, QStringLiteral("Interpolation"));
    sstAnalysis->addTab(differentiation, QStringLiteral("Differentiation"));
    sstAnalysis->addTab(integration, QStringLiteral("Integration"));

    label(interpolation, QStringLiteral("Indep variable value"), 120, 330, 2000);
    place(txtIndepVal, interpolation, 2200, 300, 2000, 315);
    label(interpolation, QStringLiteral("Calculated value"), 120, 790, 2000);
    place(txtDepVal, interpolation, 2200, 760, 2000, 315);
    label(interpolation, QStringLiteral("Solve with"), 120, 1250, 2000);
    place(cmbInterpolationMethod, interpolation, 2200, 1220, 2000, 315);

    label(differentiation, QStringLiteral("Indep variable value"), 120, 330, 2000);
    place(txtIndepVarValue, differentiation, 2200, 300, 2000, 315);
    place(lblDFDX, differentiation, 120, 790, 2000, 255);
    place(txtDiffResult, differentiation, 2200, 760, 2000, 315);
    label(differentiation, QStringLiteral("Solve with"), 120, 1250, 2000);
    place(cmbDifferentiationMethod, differentiation, 2200, 1220, 2000, 315);

    // The bounds above and below an integral sign, the integrand beside it.
    place(txtHighInteg, integration, 120, 200, 1300, 315);
    // U+222B is the integral sign, drawn at three times the label's point size so it spans the
    // bound boxes above and below it.
    QLabel* sign = label(integration, QStringLiteral("\u222B"), 420, 520, 700, 800);
    QFont large = sign->font();
    large.setPointSizeF(large.pointSizeF() * 3);
    sign->setFont(large);
    place(txtLowInteg, integration, 120, 1380, 1300, 315);
    place(lblFDX, integration, 1200, 820, 1500, 255);
    label(integration, QStringLiteral(" = "), 2700, 820, 400);
    place(txtIntegResult, integration, 3100, 790, 2000, 315);
    label(integration, QStringLiteral("Solve with"), 120, 1950, 1300);
    place(cmbIntegrationMethod, integration, 1500, 1920, 2000, 315);

    // Below the pages: the warnings (both may show, four lines), the spread, RATINT's error
    // estimate with the readings it went through, and the methods left out of the comparison.
    place(lblWarning, tab, 2640, 3200, 6200, 1000);
    lblWarning->setWordWrap(true);
    lblWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Warnings are drawn in dark red through the label's own palette, leaving other labels as they
    // are.
    QPalette red = lblWarning->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    lblWarning->setPalette(red);
    place(lblDev, tab, 2640, 4250, 3000, 255);
    place(lblErr, tab, 2640, 4550, 6200, 500);
    lblErr->setWordWrap(true);
    lblErr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(lblLeftOut, tab, 2640, 5100, 6200, 500);
    lblLeftOut->setWordWrap(true);
    lblLeftOut->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // All four hide until an analysis has something to show in them.
    lblWarning->hide();
    lblErr->hide();
    lblDev->hide();
    lblLeftOut->hide();
    place(lblAnalysisNotListed, tab, 120, 2100, 2400, 3000);
    lblAnalysisNotListed->setWordWrap(true);
    lblAnalysisNotListed->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblAnalysisNotListed->hide();

    connect(cmbIndepVar, &QComboBox::activated, this, &RegressionPart::cmbIndepVar_Click);
    connect(cmbDepVar, &QComboBox::activated, this, &RegressionPart::cmbDepVar_Click);
    connect(cmbInterpolationMethod, &QComboBox::activated, this, &RegressionPart::cmbInterpolationMethod_Click);
    connect(cmbDifferentiationMethod, &QComboBox::activated, this, &RegressionPart::cmbDifferentiationMethod_Click);
    connect(cmbIntegrationMethod, &QComboBox::activated, this, &RegressionPart::cmbIntegrationMethod_Click);
    // A new value or bound makes the shown result stale.
    const auto clear_on_edit = [this](QLineEdit* box, QLineEdit* result) {
        // Only the warning and the result box that belongs to the edited box are cleared; result
        // is captured by value, as the outer lambda's argument ends with it.
        connect(box, &QLineEdit::textChanged, this, [this, result] {
            lblWarning->hide();
            result->clear();
        });
    };
    clear_on_edit(txtIndepVal, txtDepVal);
    clear_on_edit(txtIndepVarValue, txtDiffResult);
    clear_on_edit(txtLowInteg, txtIntegResult);
    clear_on_edit(txtHighInteg, txtIntegResult);
}

void RegressionPart::build_graph_tab()
{
    // The graph page: one x column from the combo and any number of y columns from the list.
    QWidget* tab = w_.tab_page(3);
    label(tab, QStringLiteral("X axis"), 120, 240, 2400);
    place(cmbGraphXVar, tab, 120, 500, 2400, 315);
    label(tab, QStringLiteral("Y axis"), 2880, 240, 2400);
    place(lstGraphYVars, tab, 2880, 500, 2400, 3600);
    place(chkConnected, tab, 5600, 500, 2400, 285);
    place(chkDraw_points, tab, 5600, 900, 2400, 285);
    place(lblGraphNotListed, tab, 5600, 1400, 3000, 2700);
    lblGraphNotListed->setWordWrap(true);
    lblGraphNotListed->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblGraphNotListed->hide();
    connect(cmbGraphXVar, &QComboBox::activated, this, &RegressionPart::cmbGraphXVar_Click);
    connect(chkConnected, &QCheckBox::clicked, this, &RegressionPart::chkConnected_Click);
    connect(chkDraw_points, &QCheckBox::clicked, this, &RegressionPart::chkDraw_points_Click);
}

// Each time the window loads, both inner tab sets open on their first page.
void RegressionPart::Form_Load()
{
    sstReg->setCurrentIndex(0);
    sstAnalysis->setCurrentIndex(0);
}

// Gives the rectangle, in twips, of the inner tab set on main page 1 or 2 within its page; any
// other page has none and yields an empty QRect.
QRect RegressionPart::tab_set_rect(int tab) const
{
    const QWidget* set = tab == 1 ? static_cast<const QWidget*>(sstReg)
                                  : tab == 2 ? static_cast<const QWidget*>(sstAnalysis) : nullptr;
    if (set == nullptr) return {};
    const QRect r = set->geometry();
    return {pixels_to_twips(r.left()), pixels_to_twips(r.top()), pixels_to_twips(r.width()), pixels_to_twips(r.height())};
}

// ---- Reading the table --------------------------------------------------------------------

QString RegressionPart::cell(int row, int col) const
{
    // Out of the grid an empty string comes back instead of a fault, so callers may ask for row 2
    // of a one-row table or any column index.
    const Grid* grid = w_.grdMain;
    if (row < 0 || row >= grid->Rows() || col < 0 || col >= grid->Cols()) return {};
    return grid->TextMatrix(row, col);
}

bool RegressionPart::is_numeric_column(int col) const
{
    // Only rows 1 and 2 are tested (row 0 holds the header); later rows are read when a fit runs,
    // where number_in_cell throws on a cell that is not a number.
    return is_numeric_text(cell(1, col)) && is_numeric_text(cell(2, col));
}

namespace {

// A cell's text in a message, shortened when long.
QString quoted_cell(const QString& text)
{
    // Example: a 40-character text shows as its first 27 characters plus "...", 30 in all, inside
    // double quotes.
    constexpr int kQuotedChars = 30;
    const QString shown = text.size() > kQuotedChars ? text.left(kQuotedChars - 3) + QStringLiteral("...") : text;
    return u'"' + shown + u'"';
}

constexpr int kColumnsNamed = 6;  // left-out columns named in a message; the rest are counted

}  // namespace

// Reports the first of rows 1 and 2 that fails; an empty string means both are numeric, matching
// is_numeric_column. A text that number_slip_note recognises gets that note appended after ",
// which".
QString RegressionPart::why_not_numeric_column(int col) const
{
    for (const int row : {1, 2}) {
        const QString text = trim_blanks(cell(row, col));
        if (text.isEmpty()) return QStringLiteral("row %1 is empty").arg(row);
        if (is_numeric_text(text)) continue;
        const QString slip = number_slip_note(text);
        return QStringLiteral("row %1 holds ").arg(row) + quoted_cell(text) +
               (slip.isEmpty() ? QString() : QStringLiteral(", which ") + slip);
    }
    return {};
}

// Looser than is_numeric_column: the analysis lists take any column whose row 1 is not empty.
bool RegressionPart::is_analysis_column(int col) const { return !cell(1, col).isEmpty(); }

QString RegressionPart::why_not_analysis_column(int col) const
{
    return is_analysis_column(col) ? QString() : QStringLiteral("row 1 is empty");
}

// The member pointers let one walk serve both kinds of list: listed decides membership and why
// gives the reason. A column that is listed, or holds no data at all, is never mentioned.
RegressionPart::LeftOutColumns RegressionPart::columns_left_out(bool (RegressionPart::*listed)(int) const,
                                                                QString (RegressionPart::*why)(int) const) const
{
    LeftOutColumns left_out;
    for (int c = 1; c < w_.grdMain->Cols(); ++c) {
        if ((this->*listed)(c) || !column_holds_data(c)) continue;
        // At most kColumnsNamed columns are named with their reason; each further one only raises
        // the count in more.
        if (left_out.named.size() < kColumnsNamed)
            left_out.named.emplace_back(cell(0, c), (this->*why)(c));
        else
            ++left_out.more;
        // A line of names pasted or typed into row 1, over readings.
        const QString first = trim_blanks(cell(1, c));
        // Row 1 holding a word that is neither a number nor a recognised slip, with a number below
        // it, reads as header names typed into the first data row.
        if (!first.isEmpty() && !is_numeric_text(first) && number_slip_note(first).isEmpty() &&
            is_numeric_text(cell(2, c)))
            left_out.header_in_row_1 = true;
    }
    return left_out;
}

// Example: named A and B with one more left out gives "Not in the lists: A (why), B (why) and 1
// more."; a single item is written alone without "and". Nothing named gives an empty string, which
// hides the label.
QString RegressionPart::not_listed_note(const LeftOutColumns& left_out)
{
    if (left_out.named.empty()) return {};
    QStringList items;
    for (const auto& [name, why] : left_out.named) items << name + QStringLiteral(" (") + why + u')';
    if (left_out.more > 0) items << QStringLiteral("%1 more").arg(left_out.more);
    const QString last = items.takeLast();
    return QStringLiteral("Not in the lists: ") +
           (items.isEmpty() ? last : items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last) + u'.';
}

// Column 0 is never searched, so 0 means no column has that header.
int RegressionPart::first_column_named(const QString& name) const
{
    for (int c = 1; c < w_.grdMain->Cols(); ++c)
        if (cell(0, c) == name) return c;
    return 0;
}

// Searches from the right, so with a repeated header it finds a different column from
// first_column_named; 0 again means none.
int RegressionPart::last_column_named(const QString& name) const
{
    for (int c = w_.grdMain->Cols() - 1; c >= 1; --c)
        if (cell(0, c) == name) return c;
    return 0;
}

// Counts the leading rows in which every given column has text, stopping at the first row where
// any of them is empty. Example: both columns filled in rows 1 to 5 and one empty in row 6 gives
// 5; a column index out of the grid gives 0.
int RegressionPart::filled_rows(const std::vector<int>& columns) const
{
    const Grid* grid = w_.grdMain;
    // Outside the grid a column has no cells, as cell() gives them.
    for (const int col : columns)
        if (col < 0 || col >= grid->Cols()) return 0;
    int n = 0;
    for (int row = 1; row < grid->Rows(); ++row) {
        for (const int col : columns)
            if (grid->textView(row, col).isEmpty()) return n;
        n = row;
    }
    return n;
}

// ---- Filling the regression tab -------------------------------------------------------------

void RegressionPart::fill_regression_column_lists()
{
    // analysis_columns keeps every numeric column's header in table order, repeats included.
    const int cols = w_.grdMain->Cols();
    analysis_columns.clear();
    for (int c = 1; c < cols; ++c)
        if (is_numeric_column(c)) analysis_columns << cell(0, c);

    for (QComboBox* combo : {cmbMLDepVar, cmbPolDepVar, cmbPolIndepVar, cmbModelCol}) combo->clear();
    lstMLIndepVars->clear();
    for (int c = 1; c < cols; ++c)
        if (!is_numeric_text(cell(1, c)) && !is_numeric_text(cell(2, c))) cmbModelCol->addItem(cell(0, c));

    // A repeated header (the table refuses them) would name one column twice: the first stays.
    column_names.clear();
    for (const QString& name : std::as_const(analysis_columns))
        if (!column_names.contains(name)) column_names << name;

    // The independent list starts with all numeric columns; cmbMLDepVar_Click later removes the
    // chosen dependent one.
    cmbMLDepVar->addItems(analysis_columns);
    lstMLIndepVars->addItems(analysis_columns);
    cmbPolDepVar->addItems(analysis_columns);
    cmbPolIndepVar->addItems(analysis_columns);

    // Readings the lists leave out are named beside them, never missing without a word.
    const QString note =
        not_listed_note(columns_left_out(&RegressionPart::is_numeric_column, &RegressionPart::why_not_numeric_column));
    lblRegNotListed->setText(note);
    lblRegNotListed->setVisible(!note.isEmpty());
}

void RegressionPart::initialize_regression()
{
    // Lists first: the entries chosen below read their texts, and the handlers they run read the
    // lists.
    fill_regression_column_lists();

    // The second numeric column is y and the first x; setting an entry runs its click handler.
    if (cmbMLDepVar->count() >= 2) choose(cmbMLDepVar, 1, &RegressionPart::cmbMLDepVar_Click, this);
    if (lstMLIndepVars->count() >= 2) {
        // NoUpdate moves the current row without changing the selection, and the first remaining
        // column is then selected explicitly.
        lstMLIndepVars->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        lstMLIndepVars->item(0)->setSelected(true);
    }
    if (cmbPolDepVar->count() > 1) choose(cmbPolDepVar, 1, &RegressionPart::cmbPolDepVar_Click, this);
    // The independent entry's handler both refills the degree list and names the integration and
    // derivative labels after the column.
    if (cmbPolIndepVar->count() >= 1) choose(cmbPolIndepVar, 0, &RegressionPart::cmbPolIndepVar_Click, this);
    propose_model_column();

    Grid* guesses = w_.grdNlrGuess;
    for (int col = 0; col < 2; ++col) {
        guesses->setColWidth(col, guess_col_width(*guesses, col));
        guesses->setColAlignment(col, GridAlign::LeftCenter);
        guesses->setTextMatrix(0, col, QLatin1String(kGuessColumns[col].heading));
    }

    cmbNLRMethod->clear();
    // Index 1 makes L-M the method chosen by default.
    cmbNLRMethod->addItems({QStringLiteral("mrqmin"), QStringLiteral("L-M")});
    cmbNLRMethod->setCurrentIndex(1);

    // The summaries follow the window's model, which opening a table may have emptied.
    const QString model = w_.txtNoneLinearModel->text();
    // The dependent variable is the text left of the first '=', trimmed: "y = a*x^b" gives "y". No
    // '=' or nothing before it shows "unknown".
    const qsizetype equals = model.indexOf(u'=');
    lblModelVars->setText(names_caption(w_.model_params));
    lblnDependentVars->setText(names_caption(w_.model_indep_vars));
    const QString dependent = equals < 0 ? QString() : trim_blanks(model.left(equals));
    lblDependentVar->setText(dependent.isEmpty() ? QStringLiteral("unknown") : dependent);

    // The window counts the tab as initialised only when there are at least two numeric columns,
    // enough for a dependent and an independent choice.
    if (cmbPolDepVar->count() > 1) w_.set_regre_was_initialized(true);
}

void RegressionPart::fill_polynomial_degree_list()
{
    // Both columns are taken by their last matching header, and n is the count of leading rows
    // where both are filled.
    const int dep = last_column_named(cmbPolDepVar->currentText());
    const int indep = last_column_named(cmbPolIndepVar->currentText());
    const int n = filled_rows({dep, indep});
    // n readings fix a polynomial of degree n - 1, and one through the origin, having no constant,
    // one of degree n: with 5 rows the count passed is 4, or 5 with the origin box ticked.
    lstPolDegree->fill(n - 1 + (chkPolOrigin->isChecked() ? 1 : 0));
    // The first degree is made current and selected so that a degree is chosen without further
    // clicks.
    lstPolDegree->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    lstPolDegree->setSelected(0, true);
}

// ---- Option handlers ------------------------------------------------------------------------

void RegressionPart::chkAddModelCol_Click()
{
    // The choice of column matters only while the model is to be stored.
    cmbModelCol->setVisible(chkAddModelCol->isChecked());
}

namespace {

// At least one of report, residuals and graph stays chosen: the box just cleared is set again.
void keep_one_output(QCheckBox* clicked, std::initializer_list<QCheckBox*> outputs)
{
    // Runs after the click has already toggled the box; if that left none of the outputs ticked,
    // the box just cleared is ticked again, so unticking the last chosen output does nothing.
    if (std::none_of(outputs.begin(), outputs.end(), [](QCheckBox* box) { return box->isChecked(); }))
        clicked->setChecked(true);
}

}  // namespace

void RegressionPart::chkReport_Click() { keep_one_output(chkReport, {chkReport, chkResiduals, chkGraph}); }
void RegressionPart::chkResiduals_Click() { keep_one_output(chkResiduals, {chkReport, chkResiduals, chkGraph}); }
void RegressionPart::chkGraph_Click() { keep_one_output(chkGraph, {chkReport, chkResiduals, chkGraph}); }
// Forcing the origin changes the highest degree allowed, so the degree list is rebuilt.
void RegressionPart::chkPolOrigin_Click() { fill_polynomial_degree_list(); }
void RegressionPart::chkPolyInteg_Click() { fraPolyInteg->setEnabled(chkPolyInteg->isChecked()); }
void RegressionPart::chkPolyDeriv_Click() { fraPolyDeriv->setEnabled(chkPolyDeriv->isChecked()); }
// A new dependent column can change how many rows both columns fill, and so the degrees offered.
void RegressionPart::cmbPolDepVar_Click() { fill_polynomial_degree_list(); }

void RegressionPart::cmbPolIndepVar_Click()
{
    fill_polynomial_degree_list();
    // The bounds read as bounds of x: "x1 = " would read as a column of that name (C011 for C01).
    const QString x = cmbPolIndepVar->currentText();
    lblPolyIntegx1->setText(QStringLiteral("from ") + x + QStringLiteral(" = "));
    lblPolyIntegx2->setText(QStringLiteral("to ") + x + QStringLiteral(" = "));
    lblPolyDerivx->setText(x + QStringLiteral(" = "));
}

void RegressionPart::cmbMLDepVar_Click()
{
    // Rebuilt from the combo's own entries minus the dependent one; any earlier selection is
    // dropped and the first column selected instead.
    lstMLIndepVars->clear();
    const QString dependent = cmbMLDepVar->currentText();
    for (int i = 0; i < cmbMLDepVar->count(); ++i)
        if (cmbMLDepVar->itemText(i) != dependent) lstMLIndepVars->addItem(cmbMLDepVar->itemText(i));
    if (lstMLIndepVars->count() > 0) lstMLIndepVars->item(0)->setSelected(true);
}

// ---- Solve ----------------------------------------------------------------------------------

void RegressionPart::cmdSolve_Click()
{
    // Nothing starts while refuse_while_computing reports a computation under way.
    if (refuse_while_computing()) return;
    // Every page needs two numeric columns at least, so the count covers the whole table before
    // any page is looked at.
    int numeric = 0;
    for (int c = 1; c < w_.grdMain->Cols(); ++c)
        if (is_numeric_column(c)) ++numeric;
    if (numeric < 2) {
        // Lines of the refusal are separated by carriage returns, as in the window's other
        // messages.
        QString refusal = QStringLiteral("Data has not been entered properly to the table.") + u'\r' +
                          QStringLiteral("You must fill in at least two columns starting the first row, without "
                                         "leaving blank cells between rows.");
        // The columns that hold readings but fail the rule are named, each with why.
        const LeftOutColumns left_out =
            columns_left_out(&RegressionPart::is_numeric_column, &RegressionPart::why_not_numeric_column);
        for (const auto& [name, why] : left_out.named)
            refusal += u'\r' + name + QStringLiteral(" is left out: ") + why + u'.';
        if (left_out.more > 0)
            refusal += u'\r' + count_of(left_out.more, QStringLiteral("column")) + QStringLiteral(" more left out.");
        if (left_out.header_in_row_1)
            refusal += u'\r' + QStringLiteral("Column names belong in the header row, not in row 1: Column > Column "
                                               "Name... names a column, and a paste whose first line holds names "
                                               "offers to take them.");
        guide_message(refusal, MsgIcon::Exclamation);
        return;
    }
    // The main tab decides the work: 1 regression, 2 analysis, 3 scatter graph; page 0, the table
    // itself, does nothing.
    switch (w_.sstMainTable->currentIndex()) {
    case 1: run_regression(); break;
    case 2: run_analysis(); break;
    case 3: plot_scatter_graph(); break;
    default: break;
    }
}

// A RuntimeError gives its own number and description; any other exception gives number 0 and its
// what() text.
int RegressionPart::failure_number(const std::exception& failure, QString& description)
{
    if (const auto* error = dynamic_cast<const RuntimeError*>(&failure)) {
        description = QString::fromStdString(error->description());
        return error->number();
    }
    description = QString::fromUtf8(failure.what());
    return 0;
}

// The table returns to its normal size as a result window is shown, so that the result shows
// beside it; a refusal or a failure told in a box leaves a maximised table as it is.
void RegressionPart::show_result_report(const QString& caption, const QString& document)
{
    // Restores the table from maximised before show_report opens the result.
    show_normal_state(&w_);
    show_report(caption, document);
}

void RegressionPart::run_regression()
{
    nr_error_message.clear();  // a failure of this run must not show an older run's message
    try {
        QString message;
        bool ok = true;
        RefusedInput refused;
        // ok, message and refused are all set here; refused tells refuse_input which box or guess
        // row to point at.
        validate_regression_input(message, ok, refused);
        if (!ok) {
            refuse_input(QStringLiteral("Invalid data entry : ") + u'\r' + message, refused);
            return;
        }
        // Asked only after validation, so a run that would be refused anyway never asks; answering
        // No ends the run without counting it.
        if (chkAddModelCol->isChecked() && !may_write_model_column()) return;
        // Counts only runs that passed validation and consent.
        ++reg_solution_count;
        // Reset so that the check after the run sees only a column written by this run.
        model_column_written_ = 0;
        switch (sstReg->currentIndex()) {
        case 0: run_polynomial_regression(); break;
        case 1: run_multiple_linear_regression(); break;
        case 2: run_nonlinear_regression(); break;
        default: break;
        }
    } catch (const CellNotNumber& failure) {
        guide_message(failure.message(QStringLiteral("the regression cannot be run")), MsgIcon::Exclamation);
    } catch (const std::exception& failure) {
        show_regression_failure(failure);
    }
    // A model column written, also by a run that failed after it, is data from now on.
    if (model_column_written_ != 0) {
        // Cleared before refreshing, so a later run starts from 0 whatever happens in
        // refresh_after_model_column.
        model_column_written_ = 0;
        refresh_after_model_column();
    }
}

void RegressionPart::show_regression_failure(const std::exception& failure) const
{
    // The inner page names what failed; on the nonlinear page the chosen method's name is used.
    const int page = sstReg->currentIndex();
    const QString what = page == 0   ? QStringLiteral("The polynomial regression")
                         : page == 1 ? QStringLiteral("The multiple linear regression")
                                     : QStringLiteral("The ") + cmbNLRMethod->currentText() + QStringLiteral(" fit");
    // The linear fits and their figures work in the data's scale: what overflows there are the
    // data's own values (a power of x, a fitted value) beyond the range of numbers.
    if (is_overflow(failure) && page <= 1) {
        guide_message(told_failure_text(what,
                                        QStringLiteral("its values grew beyond the range of numbers (") +
                                            (page == 0 ? QStringLiteral("a power of x, or a fitted value")
                                                       : QStringLiteral("a fitted value")) +
                                            QStringLiteral(")."),
                                        QStringLiteral("Express the data in units that bring them nearer to 1.")));
        return;
    }
    // A failure with a known explanation is told in plain words, without an error number.
    if (const std::optional<QString> message = told_failure_message(failure)) {
        guide_message(told_failure_text(what, *message, QString()));
        return;
    }
    // Any other failure shows its number and description, followed by the numerics' last error
    // text, which run_regression cleared at the start so it belongs to this run.
    QString description;
    const int number = failure_number(failure, description);
    guide_message(QStringLiteral("Internal Error trapped (%1 ").arg(number) + description + u')' + u'\r' +
                  QString::fromStdString(nr_error_message));
}

bool RegressionPart::column_holds_data(int col) const
{
    // A formula column holds data even while its cells are empty.
    if (!w_.get_col_transpose_functions(col).isEmpty()) return true;
    // Row 0 is the header and does not count.
    for (int row = 1; row < w_.grdMain->Rows(); ++row)
        if (!w_.grdMain->textView(row, col).isEmpty()) return true;
    return false;
}

void RegressionPart::propose_model_column()
{
    // The first place that holds nothing; where every place holds something, the first of them,
    // which is written only when the user says so.
    int proposed = cmbModelCol->count() > 0 ? 0 : -1;
    for (int i = 0; i < cmbModelCol->count(); ++i) {
        // Entries are header names, mapped back to the first column with that name; 0 means the
        // name no longer names a column and is passed over.
        const int col = first_column_named(cmbModelCol->itemText(i));
        if (col != 0 && !column_holds_data(col)) {
            proposed = i;
            break;
        }
    }
    cmbModelCol->setCurrentIndex(proposed);
}

bool RegressionPart::may_write_model_column()
{
    const int target = first_column_named(cmbModelCol->currentText());
    if (target == 0 || !column_holds_data(target)) return true;  // a name of no column: the input check refuses it
    // Only a column that holds data asks; Yes lets the run go on and overwrite it.
    if (msg_box(QStringLiteral("Column '") + cell(0, target) + QStringLiteral("' holds data. Write the model over it?"),
                MsgIcon::Question, QStringLiteral("Kestrane Guide"), MsgButtons::YesNo, 2) == MsgResult::Yes)
        return true;
    // Back to the choice of column, with a place that holds nothing proposed when there is one.
    propose_model_column();
    // Shown even if the box had been hidden, so the user can pick another column at once.
    cmbModelCol->setVisible(true);
    cmbModelCol->setFocus();
    return false;
}

void RegressionPart::refresh_after_model_column()
{
    // The choices on the pages stay; the column written joins the data columns and leaves the
    // places a model may go, and the next place proposed is the first that holds nothing.
    const QString pol_dep = cmbPolDepVar->currentText();
    const QString pol_indep = cmbPolIndepVar->currentText();
    const QString ml_dep = cmbMLDepVar->currentText();
    QStringList ml_selected;
    for (const QListWidgetItem* item : lstMLIndepVars->selectedItems()) ml_selected << item->text();
    fill_regression_column_lists();

    // findText gives -1 for a choice no longer listed, and max turns that into the first entry.
    cmbPolDepVar->setCurrentIndex(std::max(0, cmbPolDepVar->findText(pol_dep)));
    cmbPolIndepVar->setCurrentIndex(std::max(0, cmbPolIndepVar->findText(pol_indep)));
    cmbMLDepVar->setCurrentIndex(std::max(0, cmbMLDepVar->findText(ml_dep)));
    lstMLIndepVars->clear();
    // Same rebuild as cmbMLDepVar_Click, except that the saved selection is restored instead of
    // selecting the first column.
    for (int i = 0; i < cmbMLDepVar->count(); ++i)
        if (cmbMLDepVar->itemText(i) != cmbMLDepVar->currentText()) lstMLIndepVars->addItem(cmbMLDepVar->itemText(i));
    for (int i = 0; i < lstMLIndepVars->count(); ++i)
        lstMLIndepVars->item(i)->setSelected(ml_selected.contains(lstMLIndepVars->item(i)->text()));
    // The column just written now holds data, so the next proposal moves to a column that holds
    // nothing.
    propose_model_column();
}

void RegressionPart::validate_regression_input(QString& message, bool& ok, RefusedInput& refused) const
{
    ok = true;
    message.clear();
    refused = {};
    // Each failure replaces the message and refusal before it, so of several broken rules the last
    // one checked is the one told.
    const auto fail = [&](const QString& text, RefusedInput where = {}) {
        ok = false;
        message = text;
        refused = where;
    };
    // A list entry that no longer names a column would read nothing of the table.
    const auto require_column = [&](const QString& name) {
        // A list entry can outlive its column when the table changes after the lists were filled.
        if (last_column_named(name) == 0) fail(not_a_column(name));
    };
    switch (sstReg->currentIndex()) {
    case 0:
        require_column(cmbPolDepVar->currentText());
        require_column(cmbPolIndepVar->currentText());
        if (cmbPolDepVar->currentText() == cmbPolIndepVar->currentText())
            fail(QStringLiteral("Dependent variable must not be the same as the independent variable."));
        if (!lstPolDegree->selectionModel()->hasSelection())
            fail(QStringLiteral("User must select at least one polynomial degree."));
        // A refusal says what the box holds, or that it is empty: the box the user must mend.
        if (chkPolyInteg->isChecked()) {
            // The lower bound is tested before the upper; the loop stops at the first bad one so
            // the refusal points at that box.
            const std::pair<QLineEdit*, QString> bounds[] = {
                {txtPolyIntegx1, QStringLiteral("Lower integration bound")},
                {txtPolyIntegx2, QStringLiteral("Upper integration bound")}};
            for (const auto& [bound, name] : bounds) {
                if (is_numeric_text(bound->text())) continue;
                fail(box_number_refusal(
                         name, QStringLiteral("Upper and Lower integration boundaries are not numeric values."),
                         bound->text()),
                     {bound});
                break;
            }
        }
        // Tested after the bounds, so a bad derivative point is the one told when both are wrong.
        if (chkPolyDeriv->isChecked() && !is_numeric_text(txtPolyIntegx->text()))
            fail(box_number_refusal(QStringLiteral("Derivative data point"),
                                    QStringLiteral("Derivative data point is not a numeric value."),
                                    txtPolyIntegx->text()),
                 {txtPolyIntegx});
        break;
    case 1: {
        require_column(cmbMLDepVar->currentText());
        bool dependent_selected = false;
        for (const QListWidgetItem* item : lstMLIndepVars->selectedItems()) {
            // Each selected independent column must still exist, and none may be the dependent
            // one.
            require_column(item->text());
            if (item->text() == cmbMLDepVar->currentText()) dependent_selected = true;
        }
        if (dependent_selected)
            fail(QStringLiteral("Dependent variable must not be the same as any one of the independent variables."));
        if (lstMLIndepVars->selectedItems().isEmpty())
            fail(QStringLiteral("User must select at least one independent variable."));
        break;
    }
    case 2: {
        const Grid* guesses = w_.grdNlrGuess;
        // Row 0 holds the headings; rows from 1 hold one parameter each, and the first guess that
        // is not numeric is refused with its row.
        for (int row = 1; row < guesses->Rows(); ++row) {
            const QString parameter = guesses->TextMatrix(row, 0);
            const QString guess = guesses->TextMatrix(row, 1);
            if (!is_numeric_text(guess)) {
                fail(box_number_refusal(QStringLiteral("The initial guess for '") + parameter + u'\'',
                                        QStringLiteral("Invalid numeric format for '") + parameter +
                                            QStringLiteral("' initial guess"),
                                        guess),
                     {nullptr, row});
                break;
            }
        }
        break;
    }
    default: break;
    }
    // A model column that is no longer a column of the table would receive nothing.
    if (chkAddModelCol->isChecked() && first_column_named(cmbModelCol->currentText()) == 0)
        fail(QStringLiteral("The column to store the model in is not a column of the table."));
}

void RegressionPart::refuse_input(const QString& message, const RefusedInput& refused)
{
    // A guess row takes precedence over a box; a refusal with neither is told as a plain message.
    if (refused.guess_row > 0) {
        // The guess to correct becomes the grid's current cell, where typing replaces it.
        Grid& guesses = *w_.grdNlrGuess;
        // Row, column and selection are all set to the one guess cell, in column 1 where the
        // guesses are typed.
        guesses.setRow(refused.guess_row);
        guesses.setCol(1);
        guesses.setRowSel(refused.guess_row);
        guesses.setColSel(1);
        refuse_box_text(&guesses, message, MsgIcon::Exclamation);
    } else if (refused.box != nullptr) {
        refuse_box_text(refused.box, message, MsgIcon::Exclamation);
    } else {
        guide_message(message, MsgIcon::Exclamation);
    }
}

// ---- What the regression kinds share --------------------------------------------------------

QString RegressionPart::not_a_column(const QString& name)
{
    return u'\'' + name + QStringLiteral("' is not a column of the table.");
}

void RegressionPart::write_model_column(int n, const QString& formula)
{
    // The target is found by name at write time; a name that no longer matches a column, or no
    // rows to fill, writes nothing.
    const int target = first_column_named(cmbModelCol->currentText());
    if (target == 0 || n < 1) return;
    // The cells are the formula's own values, computed as the table computes a formula column:
    // recalculating the column leaves them as they are.
    QStringList values;
    {
        // The batch is held only while the values are computed; the braces end it before the grid
        // is written.
        const FormulaCache::Batch batch(w_.formula_cache());
        SubstitutedFormula& model = w_.formula_cache().get(target, formula, *w_.grdMain);
        // Rows 1 to n are evaluated one by one, each reading the row's own cells through the
        // substituted formula.
        for (int row = 1; row <= n; ++row) {
            const SubstitutedFormula::Result result = model.evaluate(*w_.grdMain, row);
            // An empty reference leaves the cell empty, a value is written with the table's digit
            // setting, and any other outcome writes the formula error text.
            switch (result.outcome) {
            case SubstitutedFormula::Outcome::EmptyReference: values << QString(); break;
            case SubstitutedFormula::Outcome::Value: values << formula_cell_text(result.value, w_.calc_num_digits()); break;
            default: values << kFormulaErrorText; break;
            }
        }
    }
    // The n values go into rows 1..n of the target column in one block write; i counts from 0 into
    // values.
    w_.grdMain->setTextBlock(1, target, n, 1, [&values](int i, int) { return QStringView(values[i]); });
    // Recording the formula makes the column a formula column, which column_holds_data then counts
    // as data even where its cells are empty.
    w_.set_col_transpose_functions(target, formula);
    w_.put_underlines_for_formula_column_captions();
    w_.widen_columns_for_texts(target, target);
    w_.set_table_saved(false);
    // The analysis lists must be rebuilt before the next analysis, since this column's cells have
    // changed.
    w_.set_analy_was_initialized(false);  // its lists and points may hold the column's old cells
    // Read by run_regression after the run, also when the run fails after this point.
    model_column_written_ = target;
}

// Throws CellNotNumber with the row, the column's header and the text, so the message can point at
// the cell; otherwise the text's leading number is returned.
double RegressionPart::number_in_cell(int row, int col) const
{
    const QString text = cell(row, col);
    if (!is_numeric_text(text)) throw CellNotNumber(row, cell(0, col), text);
    return leading_number(text);
}

void RegressionPart::show_graph(const Mat& y_values, const Vec& x_values, int n_points, int n_curves,
                                const QString& caption, const QString& x_name, const std::vector<QString>& y_names,
                                const QString& function, bool connected, bool draw_points, int ticks,
                                const QString& x_label_format)
{
    show_normal_state(&w_);
    // A new graph window per call; the ticks and label format are applied before the data is
    // handed over.
    frmGraph* graph = show_new_graph_window();
    if (ticks > 0) graph->set_axis_ticks(ticks);
    if (!x_label_format.isEmpty()) graph->set_x_label_format(x_label_format);
    // Element 1 of the function list holds the one function curve handed over, if any.
    const std::vector<QString> graph_functions{QString(), function};
    // The function count is 1 only when a function was given, matching the one entry at index 1.
    graph->scatter_graph_form_startup(y_values, x_values, n_points, n_curves, caption, x_name, y_names,
                                      function.isEmpty() ? 0 : 1, graph_functions, connected, draw_points);
}

void RegressionPart::show_point_graph(const Vec& first, const Vec& second, int n, const QString& caption,
                                      const QString& first_name, const QString& second_name)
{
    // The x of each point is its index 1..n, so the two series are compared point by point.
    Vec points(n);
    Mat curves(2, n);
    for (int i = 1; i <= n; ++i) {
        // Vec and Mat are indexed from 1 here, and the first curve goes in row 1 and the second in
        // row 2.
        points(i) = i;
        curves(1, i) = first(i);
        curves(2, i) = second(i);
    }
    // A tick per point needs two points at least; beyond 30 the graph's own count reads better.
    const int ticks = n >= 2 && n <= 30 ? n - 1 : 0;
    // y_names starts with an empty entry so that the names line up with curve rows 1 and 2; the
    // points are joined and drawn with markers.
    show_graph(curves, points, n, 2, caption, QStringLiteral("data point"), {QString(), first_name, second_name},
               QString(), true, true, ticks, QStringLiteral("0"));
}

}  // namespace kes
