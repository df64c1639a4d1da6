// The regression tab: filling it from the table, the page options, the input checks and the
// dispatch of Solve, the linear and polynomial runs and the multiple linear runs with their
// reports, graphs and model columns.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "app/basGeneral_Lib.h"
#include "app/basReport.h"
#include "expr/clsParse.h"
#include "numerics/NR_Public.h"
#include "platform/Twips.h"
#include "tests/numerics/NumericsTestSupport.h"
#include "tests/regression/regression_ui_support.h"

namespace {

using RegressionTab = RegressionWindowTest;

// The value of a model column's formula at the given column values.
double formula_value(const QString& formula, const std::vector<std::pair<std::string, double>>& values)
{
    kes::clsParse parser;
    for (const auto& [name, value] : values) parser.modify_add_var_value(name, value);
    bool ok = false;
    std::string message;
    double result = 0;
    parser.Solve_expression(formula.toStdString(), ok, message, result);
    EXPECT_TRUE(ok) << message << " in " << formula.toStdString();
    return result;
}

TEST_F(RegressionTab, ListsHoldTheColumnsWhoseFirstTwoRowsAreNumbers)
{
    // Numbers only in columns 4 and 9; column 2 has a number in row 1 alone; column 6 holds text.
    window->grdMain->setTextMatrix(0, 4, QStringLiteral("a"));
    window->grdMain->setTextMatrix(0, 9, QStringLiteral("b"));
    for (int r = 1; r <= 5; ++r) {
        window->grdMain->setTextMatrix(r, 4, QString::number(r));
        window->grdMain->setTextMatrix(r, 9, QString::number(r * r));
    }
    window->grdMain->setTextMatrix(1, 2, QStringLiteral("7"));
    window->grdMain->setTextMatrix(1, 6, QStringLiteral("text"));
    window->grdMain->setTextMatrix(2, 6, QStringLiteral("more"));
    show_tab(1);

    EXPECT_TRUE(window->regre_was_initialized());
    EXPECT_EQ(part->analysis_columns, (QStringList{"a", "b"}));
    EXPECT_EQ(part->cmbPolIndepVar->currentText(), QStringLiteral("a"));
    EXPECT_EQ(part->cmbPolDepVar->currentText(), QStringLiteral("b"));
    EXPECT_EQ(part->cmbMLDepVar->currentText(), QStringLiteral("b"));
    EXPECT_EQ(items(part->lstMLIndepVars), QStringList{"a"});
    EXPECT_TRUE(part->lstMLIndepVars->item(0)->isSelected());
    // Model columns are the columns with neither of the first two rows numeric.
    const QStringList candidates = items(part->cmbModelCol);
    EXPECT_FALSE(candidates.contains(QStringLiteral("C02")));
    EXPECT_TRUE(candidates.contains(QStringLiteral("C06")));
    EXPECT_EQ(candidates.first(), QStringLiteral("C01"));
    // The integration bounds read as bounds of a, not as columns a1 and a2.
    EXPECT_EQ(part->lblPolyIntegx1->text(), QStringLiteral("from a = "));
    EXPECT_EQ(part->lblPolyIntegx2->text(), QStringLiteral("to a = "));
    EXPECT_EQ(part->lblPolyDerivx->text(), QStringLiteral("a = "));
    EXPECT_EQ(items(part->cmbNLRMethod), (QStringList{"mrqmin", "L-M"}));
    EXPECT_EQ(part->cmbNLRMethod->currentIndex(), 1);
    EXPECT_EQ(window->grdNlrGuess->TextMatrix(0, 0), QStringLiteral("Model parm"));
    EXPECT_EQ(window->grdNlrGuess->TextMatrix(0, 1), QStringLiteral("Initial guess"));

    // Shown again without a change of the table: the user's choices stay.
    part->cmbPolDepVar->setCurrentIndex(0);
    show_tab(0);
    show_tab(1);
    EXPECT_EQ(part->cmbPolDepVar->currentIndex(), 0);

    // A table with one numeric column fills nothing for good: shown again, it fills again.
    kes::test::delete_top_level_windows();
    window = new kes::frmRGT;
    part = dynamic_cast<kes::RegressionPart*>(window->regression_tabs());
    table({"x"}, {{"1", "2"}});
    show_tab(1);
    EXPECT_FALSE(window->regre_was_initialized());
}

TEST_F(RegressionTab, ColumnListsHaveNoLimitAndARepeatedNameCountsOnce)
{
    window->init_grid(210, 4);
    for (int c = 1; c <= 210; ++c)
        for (int r = 1; r <= 2; ++r) window->grdMain->setTextMatrix(r, c, QString::number(r * c));
    window->grdMain->setTextMatrix(0, 7, QStringLiteral("C03"));  // the table refuses this; a file may not
    show_tab(1);
    EXPECT_EQ(part->analysis_columns.size(), 210);
    EXPECT_EQ(part->cmbPolDepVar->count(), 210);
    EXPECT_EQ(part->column_names.size(), 209);
    EXPECT_EQ(part->column_names.count(QStringLiteral("C03")), 1);
    show_tab(2);
    EXPECT_EQ(part->cmbIndepVar->count(), 210);
}

TEST_F(RegressionTab, DegreeListFollowsTheFilledRowsAndTheOrigin)
{
    table({"x", "y", "z"}, {{"1", "2", "3", "4", "5", "6"}, {"1", "4", "9", "16", "25"}, {"1", "2"}});
    show_tab(1);
    EXPECT_EQ(items(part->lstPolDegree), (QStringList{" 1 Linear", " 2", " 3", " 4"}));
    EXPECT_TRUE(part->lstPolDegree->isSelected(0));
    part->chkPolOrigin->click();
    EXPECT_EQ(items(part->lstPolDegree), (QStringList{" 1 Linear", " 2", " 3", " 4", " 5"}));

    // A gap in row 3 of the independent column ends the data after row 2: one row through
    // the origin allows degree 2 at most, and without the origin only the line.
    window->grdMain->setTextMatrix(2, 1, QString());
    part->cmbPolIndepVar_Click();
    EXPECT_EQ(items(part->lstPolDegree), (QStringList{" 1 Linear"}));

    // Data down to the table's last row count that row.
    kes::Grid* grid = window->grdMain;
    for (int r = 1; r < grid->Rows(); ++r) {
        grid->setTextMatrix(r, 1, QString::number(r));
        grid->setTextMatrix(r, 2, QString::number(2 * r));
    }
    part->chkPolOrigin->click();  // off again
    QStringList degrees{" 1 Linear"};
    for (int k = 2; k <= grid->Rows() - 2; ++k) degrees << " " + QString::number(k);
    EXPECT_EQ(items(part->lstPolDegree), degrees);
    EXPECT_EQ(part->lstPolDegree->selected_rows(), std::vector<int>{0});
    EXPECT_EQ(part->lstPolDegree->currentRow(), 0);
}

TEST_F(RegressionTab, OneOutputAlwaysStaysChosenAndTheModelColumnListFollowsItsBox)
{
    show_tab(1);
    EXPECT_TRUE(part->chkReport->isChecked());
    part->chkReport->click();  // the only output: stays
    EXPECT_TRUE(part->chkReport->isChecked());
    part->chkGraph->click();
    part->chkReport->click();
    EXPECT_FALSE(part->chkReport->isChecked());
    part->chkGraph->click();  // now the only one again
    EXPECT_TRUE(part->chkGraph->isChecked());

    EXPECT_FALSE(part->cmbModelCol->isVisibleTo(window));
    part->chkAddModelCol->click();
    EXPECT_TRUE(part->cmbModelCol->isVisibleTo(window));
    part->chkPolyInteg->click();
    EXPECT_TRUE(part->txtPolyIntegx1->isEnabled());
    part->chkPolyDeriv->click();
    EXPECT_TRUE(part->txtPolyIntegx->isEnabled());
}

// Whether the user can bring control wholly into sight within window: scrolled to, when it lies
// in a scroll area, the part of it that shows lies inside the window.
bool can_be_brought_into_sight(QWidget* control, QWidget* window)
{
    QScrollArea* area = nullptr;
    for (QWidget* w = control->parentWidget(); w != nullptr && area == nullptr; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    if (area != nullptr) area->ensureWidgetVisible(control, 0, 0);
    QCoreApplication::processEvents();
    QWidget* clip = area != nullptr ? area->viewport() : window;
    const QRect in_clip(control->mapTo(clip, QPoint()), control->size());
    const QRect clip_in_window(clip->mapTo(window, QPoint()), clip->size());
    return clip->rect().contains(in_clip) && window->rect().contains(clip_in_window);
}

TEST_F(RegressionTab, EveryOutputAndGraphOptionCanBeReachedInAWindowTooSmallToShowThemAll)
{
    table({"x", "y"}, {{"1", "2", "3"}, {"2", "4", "6"}});
    const struct Case {
        int tab;
        QWidget* control;
    } cases[] = {
        {1, part->chkReport->parentWidget()},  // the Output frame
        {1, part->chkAddModelCol},
        {3, part->chkConnected},
        {3, part->chkDraw_points},
    };
    for (const Case& c : cases) {
        show_tab(c.tab);
        window->resize(300, 250);  // the regression tab keeps the least size it allows
        QCoreApplication::processEvents();
        EXPECT_LT(window->width(), kes::twips_to_pixels(10700));
        EXPECT_TRUE(can_be_brought_into_sight(c.control, window)) << c.control->metaObject()->className();
    }
}

TEST_F(RegressionTab, TheGuessGridsHeadingsFitTheirColumns)
{
    show_tab(1);
    const kes::Grid* guesses = window->grdNlrGuess;
    const QString headings[] = {"Model parm", "Initial guess"};
    int columns_width = 0;
    for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(guesses->TextMatrix(0, col), headings[col]);
        EXPECT_GT(kes::twips_to_pixels(guesses->ColWidth(col)), guesses->fontMetrics().horizontalAdvance(headings[col]))
            << headings[col].toStdString();
        columns_width += kes::twips_to_pixels(guesses->ColWidth(col));
    }
    EXPECT_LT(columns_width, guesses->width());  // no sideways scrolling for two columns
}

// Solve needs two columns with numbers in rows 1 and 2, on every tab; the refusal names each
// column that holds readings but fails the rule, and why, so that a line of names pasted into
// row 1 or a decimal comma is seen at once.
TEST_F(RegressionTab, SolveNeedsTwoNumericColumnsAndNamesThoseLeftOut)
{
    const QString refusal = "Data has not been entered properly to the table.\rYou must fill in at least two columns "
                            "starting the first row, without leaving blank cells between rows.";
    const QString names_hint = "\rColumn names belong in the header row, not in row 1: Column > Column Name... names a "
                               "column, and a paste whose first line holds names offers to take them.";
    const struct {
        const char* what;
        QStringList names;
        std::vector<QStringList> columns;
        QString told;  // after the refusal
    } cases[] = {
        {"a gap in row 2", {"x", "y"}, {{"1", "5"}, {"2"}}, "\ry is left out: row 2 is empty."},
        {"a line of names in row 1",
         {"C01", "C02"},
         {{"L (m)", "0.2", "0.4"}, {"T (s)", "0.9", "1.27"}},
         "\rC01 is left out: row 1 holds \"L (m)\".\rC02 is left out: row 1 holds \"T (s)\"." + names_hint},
        {"decimal commas",
         {"L", "T"},
         {{"0,20", "0,40"}, {"0.9", "1,27"}},
         "\rL is left out: row 1 holds \"0,20\", which has a decimal comma; numbers are written with a point: 0.20."
         "\rT is left out: row 2 holds \"1,27\", which has a decimal comma; numbers are written with a point: 1.27."},
        {"readings from row 2", {"x", "y"}, {{"", "1", "2"}, {"", "3", "4"}},
         "\rx is left out: row 1 is empty.\ry is left out: row 1 is empty."},
        {"an empty table", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_new_window();
        table(c.names, c.columns);
        for (const int tab : {1, 2, 3}) {
            dialogs.messages.clear();
            show_tab(tab);
            window->cmdSolve_Click();
            ASSERT_EQ(dialogs.messages.size(), 1u) << tab;
            EXPECT_EQ(dialogs.messages[0].text, refusal + c.told) << tab;
            EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
        }
        EXPECT_TRUE(reports().isEmpty());
    }
}

// Columns that hold readings but that a tab's lists leave out are named beside the lists, with
// why, also when the lists are not empty (a block pasted with its line of names beside two
// numeric columns); the note goes when the table is mended.
TEST_F(RegressionTab, ColumnsLeftOutOfTheListsAreNamedBesideThem)
{
    table({"x", "y", "C03", "C04", "C05"},
          {{"1", "2", "3"}, {"2", "4", "6"}, {"L (m)", "0.2", "0.4"}, {"T (s)", "0.9", "1.27"}, {"", "7", "8"}});
    show_tab(1);
    EXPECT_EQ(part->cmbPolDepVar->count(), 2);
    EXPECT_TRUE(part->lblRegNotListed->isVisible());
    EXPECT_EQ(part->lblRegNotListed->text(), "Not in the lists: C03 (row 1 holds \"L (m)\"), C04 (row 1 holds "
                                             "\"T (s)\") and C05 (row 1 is empty).");
    // The analysis and graph lists take every column whose first row is filled.
    for (const int tab : {2, 3}) {
        show_tab(tab);
        QLabel* note = tab == 2 ? part->lblAnalysisNotListed : part->lblGraphNotListed;
        EXPECT_TRUE(note->isVisible()) << tab;
        EXPECT_EQ(note->text(), "Not in the lists: C05 (row 1 is empty).") << tab;
        EXPECT_EQ(part->cmbIndepVar->count(), 4);
    }

    // Names in the header row and numbers in row 1: every column listed, no note.
    for (const int c : {3, 4}) window->grdMain->setTextMatrix(1, c, "0.1");
    window->grdMain->setTextMatrix(1, 5, "6");
    window->invalidate_tab_setup(true);
    show_tab(0);
    for (const int tab : {1, 2, 3}) show_tab(tab);
    for (QLabel* note : {part->lblRegNotListed, part->lblAnalysisNotListed, part->lblGraphNotListed})
        EXPECT_TRUE(note->isHidden()) << note->text().toStdString();
    EXPECT_EQ(part->cmbPolDepVar->count(), 5);
}

TEST_F(RegressionTab, InputChecksReportTheLastFailingOneAndCountNothing)
{
    table({"x", "y", "z"}, {{"1", "2", "3"}, {"2", "4", "6"}, {"5", "1", "0"}});
    show_tab(1);
    window->activateWindow();
    const int count = kes::reg_solution_count;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
        QWidget* correct_in = nullptr;  // a refused number takes the focus where it is corrected
    };
    const Case cases[] = {
        {"same columns and no degree: the later check names the degree",
         [this] {
             part->sstReg->setCurrentIndex(0);
             part->cmbPolDepVar->setCurrentIndex(0);
             part->cmbPolIndepVar->setCurrentIndex(0);
             part->lstPolDegree->clearSelection();
         },
         QStringLiteral("User must select at least one polynomial degree.")},
        {"same columns",
         [this] {
             part->sstReg->setCurrentIndex(0);
             part->cmbPolDepVar->setCurrentIndex(0);
             part->cmbPolIndepVar->setCurrentIndex(0);
             select_only(part->lstPolDegree, {0});
         },
         QStringLiteral("Dependent variable must not be the same as the independent variable.")},
        {"integration limits",
         [this] {
             part->cmbPolDepVar->setCurrentIndex(1);
             part->chkPolyInteg->click();  // ticked, which opens its boxes
             part->txtPolyIntegx1->setText(QStringLiteral("1"));
             part->txtPolyIntegx2->setText(QStringLiteral("2x"));
         },
         QStringLiteral("Upper and Lower integration boundaries are not numeric values.\r<2x> is not a valid number."),
         part->txtPolyIntegx2},
        {"integration limit with a decimal comma",
         [this] {
             part->txtPolyIntegx1->setText(QStringLiteral("1,5"));
             part->txtPolyIntegx2->setText(QStringLiteral("2"));
         },
         QStringLiteral("Upper and Lower integration boundaries are not numeric values.\r<1,5> is not a valid number. "
                        "\"1,5\" has a decimal comma; numbers are written with a point: 1.5."),
         part->txtPolyIntegx1},
        {"empty integration limit",
         [this] {
             part->txtPolyIntegx1->setText(QStringLiteral("1"));
             part->txtPolyIntegx2->setText(QStringLiteral(" "));
         },
         QStringLiteral("Upper integration bound is empty."), part->txtPolyIntegx2},
        {"derivative point",
         [this] {
             part->chkPolyInteg->click();
             part->chkPolyDeriv->click();
             part->txtPolyIntegx->setText(QString());
         },
         QStringLiteral("Derivative data point is empty."), part->txtPolyIntegx},
        {"derivative point with a decimal comma", [this] { part->txtPolyIntegx->setText(QStringLiteral("0,5")); },
         QStringLiteral("Derivative data point is not a numeric value.\r<0,5> is not a valid number. \"0,5\" has a "
                        "decimal comma; numbers are written with a point: 0.5."),
         part->txtPolyIntegx},
        {"dependent among the independents",
         [this] {
             part->sstReg->setCurrentIndex(1);
             part->cmbMLDepVar->setCurrentIndex(0);
             part->lstMLIndepVars->clear();
             part->lstMLIndepVars->addItems({"x", "z"});
             select_only(part->lstMLIndepVars, {0, 1});
         },
         QStringLiteral("Dependent variable must not be the same as any one of the independent variables.")},
        {"no independent",
         [this] { part->lstMLIndepVars->clearSelection(); },
         QStringLiteral("User must select at least one independent variable.")},
        {"initial guess",
         [this] {
             part->sstReg->setCurrentIndex(2);
             window->grdNlrGuess->setRows(3);
             window->grdNlrGuess->setTextMatrix(1, 0, QStringLiteral("a"));
             window->grdNlrGuess->setTextMatrix(1, 1, QStringLiteral("1"));
             window->grdNlrGuess->setTextMatrix(2, 0, QStringLiteral("k"));
             window->grdNlrGuess->setTextMatrix(2, 1, QStringLiteral("1e"));
         },
         QStringLiteral("Invalid numeric format for 'k' initial guess\r<1e> is not a valid number."),
         window->grdNlrGuess},
        {"initial guess with a decimal comma",
         [this] { window->grdNlrGuess->setTextMatrix(2, 1, QStringLiteral("2,5")); },
         QStringLiteral("Invalid numeric format for 'k' initial guess\r<2,5> is not a valid number. \"2,5\" has a "
                        "decimal comma; numbers are written with a point: 2.5."),
         window->grdNlrGuess},
        {"empty initial guess", [this] { window->grdNlrGuess->setTextMatrix(2, 1, QString()); },
         QStringLiteral("The initial guess for 'k' is empty."), window->grdNlrGuess},
        {"model column renamed since the tab was filled",
         [this] {
             window->grdNlrGuess->setRows(1);
             part->chkAddModelCol->setChecked(true);
             part->cmbModelCol->setCurrentText(QStringLiteral("C04"));
             window->grdMain->setTextMatrix(0, 4, QStringLiteral("renamed"));
         },
         QStringLiteral("The column to store the model in is not a column of the table.")},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        c.arrange();
        part->sstReg->setFocus();  // as after a click on Solve
        window->cmdSolve_Click();
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Invalid data entry : \r") + c.message) << c.what;
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation) << c.what;
        EXPECT_EQ(kes::reg_solution_count, count) << c.what;
        if (!c.correct_in) continue;
        EXPECT_TRUE(c.correct_in->hasFocus()) << c.what;
        if (auto* box = qobject_cast<QLineEdit*>(c.correct_in)) {
            EXPECT_EQ(box->selectedText(), box->text()) << c.what;
        } else {
            // The refused guess is the grid's current cell, where typing replaces it.
            EXPECT_EQ(window->grdNlrGuess->Row(), 2) << c.what;
            EXPECT_EQ(window->grdNlrGuess->Col(), 1) << c.what;
        }
    }
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(RegressionTab, PolynomialRunOfTwoDegreesWithEveryOutput)
{
    // y = 2 x^2 + 1 on x = -2 .. 2; the model goes to the empty column m.
    table({"x", "y", "m"}, {{"-2", "-1", "0", "1", "2"}, {"9", "3", "1", "3", "9"}, {}});
    show_tab(1);
    select_only(part->lstPolDegree, {0, 1});
    ask_every_output(QStringLiteral("m"));
    const int run = kes::reg_solution_count + 1;
    window->cmdSolve_Click();
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(kes::reg_solution_count, run);

    const QString n = QString::number(run);
    EXPECT_EQ(graph_captions(), (QStringList{"Polynomial Regression Graph, Solution #" + n + ".1",
                                             "Polynomial Regression Graph, Solution #" + n + ".2",
                                             "Polynomial Regression Residuals, Solution #" + n + ".1",
                                             "Polynomial Regression Residuals, Solution #" + n + ".2"}));
    const kes::frmGraph* data = graph("Polynomial Regression Graph, Solution #" + n + ".2");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->state().curve_names[1], QStringLiteral("x"));
    EXPECT_EQ(data->state().curve_names[2], QStringLiteral("y"));  // after a residual graph too
    EXPECT_EQ(data->state().n_functions, 1);
    EXPECT_TRUE(data->state().func_curves[2].contains(QStringLiteral("*x^2")) ||
                data->state().func_curves[1].contains(QStringLiteral("*x^2")));
    const kes::frmGraph* residuals = graph("Polynomial Regression Residuals, Solution #" + n + ".2");
    ASSERT_NE(residuals, nullptr);
    EXPECT_EQ(residuals->state().curve_names[1], QStringLiteral("y exp"));
    EXPECT_EQ(residuals->state().curve_names[2], QStringLiteral("yexp -ycalc"));

    // The column holds the higher degree: its values (whole numbers keep their point, as the
    // table writes computed values) and a formula that gives them.
    EXPECT_EQ(column(3, 5), (QStringList{"9.", "3.", "1.", "3.", "9."}));
    const QString formula = window->get_col_transpose_functions(3);
    EXPECT_TRUE(formula.contains(QStringLiteral("*x^2"))) << formula.toStdString();
    EXPECT_NEAR(formula_value(formula, {{"x", 3}}), 19, 1e-9);
    EXPECT_FALSE(window->table_saved());
    EXPECT_EQ(part->lstPolDegree->currentRow(), 0);

    ASSERT_EQ(report_captions(), QStringList{"Polynomial Regression Report, Solution #" + n});
    const QString rtf = reports().first()->txtSolution->rtf_text();
    EXPECT_EQ(rtf.count(QStringLiteral("{\\b  Model: }")), 2);
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b\\cf1\\f5\\fs20\\ul Polynomial Regression Report} ")));
    EXPECT_TRUE(rtf.contains(QStringLiteral(" Order of polynomial = 2\\par ")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("03-07-2024")));
}

TEST_F(RegressionTab, LinearWordingAndTheLineThroughTheOrigin)
{
    table({"x", "y", "m"}, {{"1", "2", "3"}, {"2", "4", "6.5"}, {}});
    show_tab(1);
    part->chkPolOrigin->click();
    part->chkAddModelCol->setChecked(true);
    part->cmbModelCol->setCurrentText(QStringLiteral("m"));
    window->cmdSolve_Click();
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(reports().size(), 1);
    EXPECT_TRUE(reports().first()->windowTitle().startsWith(QStringLiteral("Linear Regression Report, Solution #")));
    const QString formula = window->get_col_transpose_functions(3);
    EXPECT_FALSE(formula.contains(u'+')) << formula.toStdString();  // a1*x alone
    // Least squares through the origin: a1 = sum x y / sum x^2 = 29.5 / 14.
    EXPECT_NEAR(formula_value(formula, {{"x", 1}}), 29.5 / 14, 1e-6);
}

// A line through pressures near 101325 Pa: its intercept keeps the digits a number below 10000
// has, so it is not shown coarser than its half-width beside it. The reference is the exact least
// squares (in fractions) with Student's t of 8 degrees of freedom, 2.3060041.
TEST_F(RegressionTab, AnInterceptAboveTenThousandIsShownToItsHalfWidth)
{
    table({"h", "p"}, {{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
                       {"101325.3", "101313.01", "101301.21", "101289.33", "101277.08", "101265.04", "101253.35",
                        "101241.14", "101229.25", "101217.1"}});
    show_tab(1);
    part->lstPolDegree->setFocus();
    kes::test::press_key(part->lstPolDegree, Qt::Key_F5);
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(reports().size(), 1);
    const QString rtf = reports().first()->txtSolution->rtf_text();
    // a0 = 101325.1932727 +- 0.17767428, a1 = -12.00272727 +- 0.033281442: the half-widths'
    // column as wide as its widest number.
    EXPECT_TRUE(rtf.contains(QStringLiteral(R"({\f6  a0          101325.19       0.17767428 \par )"
                                            R"( a1         -12.002727       0.033281442\par })")))
        << rtf.toStdString();
}

TEST_F(RegressionTab, AStoredModelColumnIsOfferedAsDataAndTheNextStoreGoesElsewhereOrAsks)
{
    table({"x", "y", "m", "n", "note"}, {{"1", "2", "3", "4"}, {"3", "5", "7", "9"}, {}, {}, {"a", "b"}});
    show_tab(1);
    part->chkAddModelCol->setChecked(true);
    part->cmbModelCol->setCurrentText(QStringLiteral("m"));
    window->cmdSolve_Click();
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(column(3, 4), (QStringList{"3.", "5.", "7.", "9."}));

    // The column just written is data now and no longer a place for a model; the choices stand.
    EXPECT_EQ(items(part->cmbPolDepVar), (QStringList{"x", "y", "m"}));
    EXPECT_TRUE(part->column_names.contains(QStringLiteral("m")));
    EXPECT_FALSE(items(part->cmbModelCol).contains(QStringLiteral("m")));
    EXPECT_EQ(part->cmbModelCol->currentText(), QStringLiteral("n"));
    EXPECT_EQ(part->cmbPolDepVar->currentText(), QStringLiteral("y"));
    EXPECT_EQ(part->cmbPolIndepVar->currentText(), QStringLiteral("x"));
    EXPECT_TRUE(window->regre_was_initialized());

    // A column that holds anything is written over only when the user says so.
    const int count = kes::reg_solution_count;
    part->cmbModelCol->setCurrentText(QStringLiteral("note"));
    dialogs.message_answers = {kes::MsgResult::No};
    window->cmdSolve_Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Column 'note' holds data. Write the model over it?"));
    EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNo);
    EXPECT_EQ(dialogs.messages[0].default_button, 2);
    EXPECT_EQ(column(5, 2), (QStringList{"a", "b"}));
    EXPECT_EQ(kes::reg_solution_count, count);

    part->cmbModelCol->setCurrentText(QStringLiteral("note"));
    dialogs.message_answers = {kes::MsgResult::Yes};
    window->cmdSolve_Click();
    EXPECT_EQ(column(5, 4), (QStringList{"3.", "5.", "7.", "9."}));
    EXPECT_EQ(kes::reg_solution_count, count + 1);
}

// The place proposed for a model is the first column that holds nothing, at the start and after a
// model was written; a No to writing over data goes back to that choice, and writes nothing.
TEST_F(RegressionTab, StoreModelProposesTheFirstEmptyColumnAndNoGoesBackToTheChoice)
{
    table({"x", "y", "note", "m", "last"}, {{"1", "2", "3", "4"}, {"3", "5", "7", "9"}, {"a", "b"}, {}, {}});
    show_tab(1);
    part->chkAddModelCol->click();
    EXPECT_EQ(part->cmbModelCol->currentText(), QStringLiteral("m"));

    part->cmbModelCol->setCurrentText(QStringLiteral("last"));
    window->cmdSolve_Click();
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(column(5, 4), (QStringList{"3.", "5.", "7.", "9."}));
    EXPECT_EQ(part->cmbModelCol->currentText(), QStringLiteral("m"));

    const int count = kes::reg_solution_count;
    part->cmbModelCol->setCurrentText(QStringLiteral("note"));
    dialogs.message_answers = {kes::MsgResult::No};
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(), QStringList{"Column 'note' holds data. Write the model over it?"});
    EXPECT_EQ(column(3, 3), (QStringList{"a", "b", ""}));
    EXPECT_EQ(column(4, 1), QStringList{QString()});
    EXPECT_EQ(kes::reg_solution_count, count);
    EXPECT_EQ(part->cmbModelCol->currentText(), QStringLiteral("m"));
    EXPECT_TRUE(part->cmbModelCol->isVisibleTo(window));
    EXPECT_EQ(QApplication::focusWidget(), part->cmbModelCol);
}

// The model column holds the fitted model itself: its formula carries every coefficient in full
// and its cells are that formula's values, so computing the column again changes nothing. Exact
// data from coefficients of many digits (y = a + b x and y = a exp(-b t)), shown with 15 digits:
// the cells give the model the data came from to the fit's accuracy.
TEST_F(RegressionTab, AStoredModelColumnIsTheFittedModelToEveryDigitShown)
{
    const double a = 1.2345678901234, b = 0.31415926535897;
    const struct {
        const char* what;
        int page;
        const char* model;  // the nonlinear model; the line on the polynomial page
        double (*y)(double a, double b, double x);
        double tolerance;  // relative, what the fit reaches on exact data
    } cases[] = {
        {"line", 0, nullptr, [](double a, double b, double x) { return a + b * x; }, 1e-11},
        {"exponential", 2, "a*exp(-b*x)", [](double a, double b, double x) { return a * std::exp(-b * x); }, 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::test::delete_top_level_windows();
        window = new kes::frmRGT;
        window->show();
        part = dynamic_cast<kes::RegressionPart*>(window->regression_tabs());
        window->set_calc_num_digits(15);
        QStringList x, y;
        for (int i = 0; i < 10; ++i) {
            x << kes::full_number_text(0.7 * i);
            y << kes::full_number_text(c.y(a, b, 0.7 * i));
        }
        table({"x", "y", "m"}, {x, y, {}});
        show_tab(1);
        part->sstReg->setCurrentIndex(c.page);
        if (c.model) {
            enter_model(QStringLiteral("y"), QString::fromLatin1(c.model));
            guesses({"1", "0.5"});
        }
        part->chkAddModelCol->setChecked(true);
        part->cmbModelCol->setCurrentText(QStringLiteral("m"));
        dialogs.messages.clear();
        window->cmdSolve_Click();
        ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();

        const QStringList stored = column(3, 10);
        for (int i = 0; i < 10; ++i) {
            const double expected = c.y(a, b, 0.7 * i);
            EXPECT_NEAR(kes::leading_number(stored[i]), expected, c.tolerance * std::fabs(expected)) << "row " << i + 1;
        }
        window->recalculate_formula_columns();
        EXPECT_EQ(column(3, 10), stored) << window->get_col_transpose_functions(3).toStdString();
    }
}

TEST_F(RegressionTab, AnIllConditionedPolynomialIsFittedAndAnUndeterminedOneRefused)
{
    // NIST's Filip typed into the table: degree 10, whose X'X the normal equations cannot invert
    // in double precision. The report shows the certified R^2, and the coefficients to 7 digits
    // or as many as it shows.
    const kes::testing::CertifiedData filip = kes::testing::load_certified_data("nist_filip.txt");
    QStringList x, y;
    for (std::size_t i = 0; i < filip.x.size(); ++i) {
        x << kes::number_text(filip.x[i]);
        y << kes::number_text(filip.y[i]);
    }
    table({"x", "y"}, {x, y});
    show_tab(1);
    select_only(part->lstPolDegree, {9});
    part->lstPolDegree->setFocus();
    kes::test::press_key(part->lstPolDegree, Qt::Key_F5);
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    ASSERT_EQ(reports().size(), 1);
    const QString rtf = reports().first()->txtSolution->rtf_text();
    EXPECT_TRUE(rtf.contains(QStringLiteral(" R^2 =       \\tab ") + kes::format_number(filip.certified.at("r_squared"))))
        << rtf.toStdString();
    for (int k = 0; k <= 10; ++k) {
        const QString name = QStringLiteral(" a%1").arg(k) + QString(10 - QString::number(k).size(), u' ');
        const qsizetype at = rtf.indexOf(name);
        ASSERT_GE(at, 0) << name.toStdString();
        // The sign character, then the number up to the next blank.
        const QString field = rtf.mid(at + name.size());
        const double shown = kes::leading_number(field.left(field.indexOf(u' ', 1)));
        const double certified = filip.certified.at("B" + std::to_string(k));
        const double display_rounding = std::fabs(kes::leading_number(kes::format_number(certified)) - certified);
        EXPECT_NEAR(shown, certified, display_rounding + 2e-7 * std::fabs(certified)) << name.toStdString();
    }

    // Three distinct x, each twice: a cubic is not determined by them, the parabola is. The
    // parabola is shown, and the cubic told after it; where no degree is determined, nothing is
    // shown.
    const auto fit_degrees_of_six_points = [&](std::initializer_list<int> entries) {
        kes::test::delete_top_level_windows();
        dialogs.messages.clear();
        window = new kes::frmRGT;
        window->show();
        part = dynamic_cast<kes::RegressionPart*>(window->regression_tabs());
        table({"x", "y"}, {{"1", "1", "2", "2", "3", "3"}, {"2", "3", "5", "4", "7", "8"}});
        show_tab(1);
        part->chkGraph->setChecked(true);
        select_only(part->lstPolDegree, entries);
        window->cmdSolve_Click();
    };
    fit_degrees_of_six_points({1, 2});
    EXPECT_EQ(message_texts(),
              QStringList{"The polynomial degree 3 is too high for the data: the fit is not determined."});
    ASSERT_EQ(reports().size(), 1);
    const QString parabola = reports().first()->txtSolution->rtf_text();
    EXPECT_TRUE(parabola.contains(" a2 ")) << parabola.toStdString();
    EXPECT_FALSE(parabola.contains(" a3 ")) << parabola.toStdString();
    EXPECT_EQ(graph_captions().size(), 1);

    fit_degrees_of_six_points({2, 3});
    EXPECT_EQ(message_texts(), QStringList{"The polynomial degrees 3 and 4 are too high for the data: their fits are "
                                           "not determined."});
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(graph_captions().isEmpty());
}

TEST_F(RegressionTab, MultipleLinearRunWithEveryOutput)
{
    // y = 1 + 2.5 u - 0.75 v on 12 points.
    QStringList u, v, y;
    for (int i = 1; i <= 12; ++i) {
        const double ui = i;
        const double vi = (i * 7) % 5;
        u << QString::number(ui);
        v << QString::number(vi);
        y << kes::number_text(1 + 2.5 * ui - 0.75 * vi);
    }
    table({"u", "v", "y", "m"}, {u, v, y, {}});
    show_tab(1);
    part->sstReg->setCurrentIndex(1);
    part->cmbMLDepVar->setCurrentIndex(2);
    part->cmbMLDepVar_Click();
    select_only(part->lstMLIndepVars, {0, 1});
    ask_every_output(QStringLiteral("m"));
    window->cmdSolve_Click();
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();

    const QString n = QString::number(kes::reg_solution_count);
    const kes::frmGraph* data = graph("Multiple Linear Graph, Solution #" + n);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->state().axis_ticks, 11);
    EXPECT_EQ(data->state().x_label_format, QStringLiteral("0"));
    EXPECT_EQ(data->state().curve_names[1], QStringLiteral("data point"));
    EXPECT_EQ(data->state().curve_names[2], QStringLiteral("y calc"));
    EXPECT_EQ(data->state().curve_names[3], QStringLiteral("y expr"));
    const kes::frmGraph* residuals = graph("Multiple Linear Residuals Graph, Solution #" + n);
    ASSERT_NE(residuals, nullptr);
    EXPECT_EQ(residuals->state().curve_names[1], QStringLiteral("y"));
    EXPECT_EQ(residuals->state().curve_names[2], QStringLiteral("yexp -ycalc"));

    EXPECT_EQ(column(4, 3), (QStringList{"2.", "3.", "7.75"}));
    EXPECT_NEAR(formula_value(window->get_col_transpose_functions(4), {{"u", 2}, {"v", 4}}), 3, 1e-9);
    ASSERT_EQ(report_captions(), QStringList{"Multiple Linear Report, Solution #" + n});
    const QString rtf = reports().first()->txtSolution->rtf_text();
    EXPECT_TRUE(rtf.contains(QStringLiteral("{\\cf6 y = a0 + a1*u + a2*v}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral(" Number of observations = 12\\par ")));
}

TEST_F(RegressionTab, MultipleLinearRefusesTooFewRowsAndLeavesTicksToTheGraphBeyondThirty)
{
    table({"a", "b", "c", "y"}, {{"1", "2", "3"}, {"0", "1", "5"}, {"4", "1", "1"}, {"1", "2", "4"}});
    show_tab(1);
    part->sstReg->setCurrentIndex(1);
    part->cmbMLDepVar->setCurrentIndex(3);
    part->cmbMLDepVar_Click();
    select_only(part->lstMLIndepVars, {0, 1, 2});
    const int before = kes::reg_solution_count;
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(), QStringList{"Insufficient data sets for regression. Either reduce the number of "
                                           "independent variables or add data sets.\rCalculation aborted."});
    EXPECT_EQ(kes::reg_solution_count, before + 1);  // the run was counted before the check
    EXPECT_TRUE(reports().isEmpty());

    // Through the origin three rows suffice for three coefficients.
    dialogs.messages.clear();
    part->chkMultiLinOrigin->setChecked(true);
    window->cmdSolve_Click();
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(reports().size(), 1);

    // 40 rows: the graph keeps its own tick count.
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 4; ++c) window->grdMain->setTextMatrix(r, c, QString::number((r * c * 7) % 11 + c * r));
    part->chkGraph->setChecked(true);
    window->cmdSolve_Click();
    const kes::frmGraph* data = graph("Multiple Linear Graph, Solution #" + QString::number(kes::reg_solution_count));
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->state().axis_ticks, 39);
}

TEST_F(RegressionTab, RunFailuresShowTheirOwnCauseOnly)
{
    table({"u", "v", "y"}, {{"1", "2", "3", "4"}, {"1", "2", "3", "4"}, {"5", "7", "9", "11"}});
    show_tab(1);
    part->sstReg->setCurrentIndex(1);
    part->cmbMLDepVar->setCurrentIndex(2);
    part->cmbMLDepVar_Click();
    select_only(part->lstMLIndepVars, {0, 1});

    // Two equal independent columns do not determine the fit: refused with the reason.
    window->cmdSolve_Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("An independent variable is reproduced by the others or is "
                                                       "constant: the fit is not determined."));
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    EXPECT_TRUE(reports().isEmpty());

    // A used cell that is not a number.
    dialogs.messages.clear();
    table({"u", "v", "y"}, {{"1", "2", "3", "4"}, {"0", "3", "1", "5"}, {"5", "6", "8", "9"}});
    window->grdMain->setTextMatrix(2, 2, QStringLiteral("$Err!"));
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(), QStringList{"Row 2 of column 'v' holds \"$Err!\", which is not a number: the "
                                           "regression cannot be run."});
    EXPECT_EQ(dialogs.messages.at(0).icon, kes::MsgIcon::Exclamation);
    EXPECT_TRUE(reports().isEmpty());

    // A quadratic in x near 1e200: x^2 lies beyond the range of numbers, and the box says so.
    dialogs.messages.clear();
    table({"u", "v", "y"}, {{"1e200", "2e200", "3e200", "4e200"}, {"0", "3", "1", "5"}, {"5", "6", "8", "9"}});
    window->invalidate_tab_setup(true);
    show_tab(0);
    show_tab(1);
    part->sstReg->setCurrentIndex(0);
    part->cmbPolDepVar->setCurrentText(QStringLiteral("y"));
    part->cmbPolIndepVar->setCurrentText(QStringLiteral("u"));
    select_only(part->lstPolDegree, {1});
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(), QStringList{"The polynomial regression stopped: its values grew beyond the range of "
                                           "numbers (a power of x, or a fitted value).\rExpress the data in units "
                                           "that bring them nearer to 1."});
    EXPECT_TRUE(reports().isEmpty());
}

// All y values equal: every kind of regression fits them exactly (the constant, no slope) and
// reports it; R^2 and R^2adj, the share of the y values' variation that the model explains, say
// that they are undefined instead of dividing by the zero variation.
TEST_F(RegressionTab, EqualYValuesAreFitExactlyByEveryKindAndTheUndefinedFiguresSaySo)
{
    const QString undefined = QStringLiteral("undefined: the y values do not vary");
    const struct Kind {
        const char* what;
        int page;
        std::function<void()> choose;
        QStringList zero_coefficients;  // the rows of the report's coefficient table that must read 0
        bool degrees_of_freedom = true;
    } kinds[] = {
        {"linear", 0, [this] { select_only(part->lstPolDegree, {0}); }, {"a1"}},
        {"polynomial", 0, [this] { select_only(part->lstPolDegree, {1}); }, {"a1", "a2"}},
        {"multiple", 1,
         [this] {
             part->cmbMLDepVar->setCurrentText(QStringLiteral("y"));
             part->cmbMLDepVar_Click();
             for (int i = 0; i < part->lstMLIndepVars->count(); ++i)
                 part->lstMLIndepVars->item(i)->setSelected(part->lstMLIndepVars->item(i)->text() != "m");
         },
         {"a1", "a2"}},
        {"nonlinear", 2,
         [this] {
             enter_model(QStringLiteral("y"), QStringLiteral("a + b*x"));
             guesses({"1", "1"});
         },
         {}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        open_new_window();
        // 0.1 throughout: its mean, summed in parts, is not exactly 0.1, so the sum of squares
        // about it need not be exactly 0 either.
        table({"x", "v", "y", "m"},
              {{"1", "2", "3", "4", "5"}, {"0", "3", "1", "5", "2"}, {"0.1", "0.1", "0.1", "0.1", "0.1"}, {}});
        show_regression_page(kind.page);
        kind.choose();
        // Every output but the residual graph: its x values are the observed y values, all the
        // same, which no graph can span.
        ask_every_output(QStringLiteral("m"));
        part->chkResiduals->setChecked(false);
        const QString rtf = solve_for_its_report();
        if (rtf.isEmpty()) continue;
        EXPECT_EQ(rtf.count(undefined), 2) << rtf.toStdString();  // R^2 and R^2adj
        EXPECT_FALSE(rtf.contains(QStringLiteral("NOTE")));         // a nonlinear fit converged
        for (const QString& row : kind.zero_coefficients)
            EXPECT_TRUE(rtf.contains(u' ' + row + QString(11 - row.size(), u' ') + kes::format_number(0)))
                << row.toStdString();
        // The model column gives the y values back.
        EXPECT_EQ(column(4, 5), QStringList(5, QStringLiteral("0.1")));
    }
}

// Data near either end of the range of numbers, on every page: the report gives the figures of the
// same data at everyday size, scaled, and says of a Variance (a square of the data's size) that it
// lies beyond the range of numbers, never "Inf", "NaN", 0 or that the y values do not vary.
// Reference: y = s (3 + 2 x + r) at x = 0..4 with r = 1, -2, 0, 2, -1, orthogonal to 1 and x, is
// fitted by 3 s + 2 s x with R^2 = 1 - 10 / 50 and Rmsd = s sqrt(10 / 5), and the half-width of
// the slope is Td(3) s sqrt(10 / 3) sqrt(0.1); y = s (3 + 2 x + x^2 + q) with q = -1, 2, 0, -2, 1,
// orthogonal to 1, x and x^2, by 3 s + 2 s x + s x^2 with R^2 = 1 - 10 / 384.
TEST_F(RegressionTab, FiguresOfDataNearEitherEndOfTheRangeOfNumbers)
{
    const QString beyond = QStringLiteral("beyond the range of numbers");
    const struct Kind {
        const char* what;
        int page;
        std::function<void()> choose;
        bool quadratic;
        const char* variance_label;
    } kinds[] = {
        {"linear", 0, [this] { select_only(part->lstPolDegree, {0}); }, false, " Variance = \\tab "},
        {"polynomial", 0, [this] { select_only(part->lstPolDegree, {1}); }, true, " Variance = \\tab "},
        {"multiple", 1,
         [this] {
             part->cmbMLDepVar->setCurrentText(QStringLiteral("y"));
             part->cmbMLDepVar_Click();
             for (int i = 0; i < part->lstMLIndepVars->count(); ++i)
                 part->lstMLIndepVars->item(i)->setSelected(part->lstMLIndepVars->item(i)->text() == "x");
         },
         false, " Variance = \\tab "},
        {"nonlinear by mrqmin", 2,
         [this] {
             enter_model(QStringLiteral("y"), QStringLiteral("a + b*x"));
             part->cmbNLRMethod->setCurrentIndex(0);
         },
         false, "Variance } = "},
        {"nonlinear by L-M", 2,
         [this] {
             enter_model(QStringLiteral("y"), QStringLiteral("a + b*x"));
             part->cmbNLRMethod->setCurrentIndex(1);
         },
         false, "Variance } = "},
    };
    const double r[] = {1, -2, 0, 2, -1};
    const double q[] = {-1, 2, 0, -2, 1};
    for (const double s : {1e200, 1e-200}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind.what << " at " << s);
            open_new_window();
            QStringList xs;
            QStringList ys;
            for (int i = 0; i < 5; ++i) {
                xs << QString::number(i);
                const double y = kind.quadratic ? s * (3 + 2 * i + i * i + q[i]) : s * (3 + 2 * i + r[i]);
                ys << QString::number(y, 'g', 17);
            }
            table({"x", "y"}, {xs, ys});
            show_regression_page(kind.page);
            kind.choose();
            if (kind.page == 2) guesses({QString::number(s), QString::number(s)});
            part->chkReport->setChecked(true);
            const QString rtf = solve_for_its_report();
            if (rtf.isEmpty()) continue;
            for (const char* never : {"Inf", "NaN", "do not vary", "NOTE"})
                EXPECT_FALSE(rtf.contains(QLatin1String(never))) << never << "\n" << rtf.toStdString();
            EXPECT_TRUE(rtf.contains(QLatin1String(kind.variance_label) + beyond)) << rtf.toStdString();
            // mrqmin's chi-square, 100 SSE with the weights of sig 0.1, is such a square too.
            if (kind.page == 2 && part->cmbNLRMethod->currentIndex() == 0) {
                EXPECT_TRUE(rtf.contains(QStringLiteral("Chi-Sq   } = ") + beyond)) << rtf.toStdString();
            }
            EXPECT_TRUE(rtf.contains(kes::format_number(kind.quadratic ? 1 - 10.0 / 384 : 0.8))) << rtf.toStdString();
            EXPECT_TRUE(rtf.contains(kes::format_number(s * std::sqrt(10.0 / 5)))) << rtf.toStdString();
            if (!kind.quadratic) {
                const QString slope_half_width = kes::format_number(kes::Td(3) * s * std::sqrt(10.0 / 3) * std::sqrt(0.1));
                EXPECT_TRUE(rtf.contains(slope_half_width)) << slope_half_width.toStdString() << "\n" << rtf.toStdString();
            }
        }
    }
}

}  // namespace

namespace {

// The least-squares line through the cells' numbers by its closed form, apart from the program.
struct ClosedFormLine {
    double slope = 0;
    double intercept = 0;
    double sse = 0;  // the sum of squared residuals
    double sxx = 0;  // the sum of squared deviations of x from its mean
};

ClosedFormLine closed_form_line(const QStringList& xs, const QStringList& ys)
{
    const auto n = static_cast<int>(xs.size());
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        sx += xs[i].toDouble();
        sy += ys[i].toDouble();
    }
    const double mean_x = sx / n, mean_y = sy / n;
    ClosedFormLine line;
    double sxy = 0;
    for (int i = 0; i < n; ++i) {
        line.sxx += (xs[i].toDouble() - mean_x) * (xs[i].toDouble() - mean_x);
        sxy += (xs[i].toDouble() - mean_x) * (ys[i].toDouble() - mean_y);
    }
    line.slope = sxy / line.sxx;
    line.intercept = mean_y - line.slope * mean_x;
    for (int i = 0; i < n; ++i) {
        const double residual = ys[i].toDouble() - (line.intercept + line.slope * xs[i].toDouble());
        line.sse += residual * residual;
    }
    return line;
}

// Rmsd, the root of the mean square residual, on every page that reports it: 5000 readings whose
// residuals are all 0.020 in size give 0.020, not sqrt(SSE) / n = 2.83E-04. Reference: the least-
// squares line worked out here from the cells by its closed form, and the root of the mean of its
// squared residuals. The residuals 0.02 (1, -1, -1, 1) repeated are orthogonal to 1 and x.
TEST_F(RegressionTab, RmsdIsTheRootOfTheMeanSquareResidualOnEveryPage)
{
    const int n = 5000;
    QStringList xs, ys;
    for (int i = 1; i <= n; ++i) {
        const double r = (i % 4 == 1 || i % 4 == 0) ? 0.02 : -0.02;
        xs << QString::number(i);
        ys << QString::number(3 + 2.0 * i + r, 'g', 17);
    }
    // The expected figure from the cells as the table holds them.
    const double rmsd = std::sqrt(closed_form_line(xs, ys).sse / n);
    ASSERT_NEAR(rmsd, 0.02, 1e-9);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kLineFitKinds[kind]);
        const QString rtf = line_fit_report(kind, xs, ys);
        const QLatin1String label(kind < 2 ? " Rmsd = \\tab " : "Rmsd     } = ");
        const qsizetype at = rtf.indexOf(label);
        ASSERT_GE(at, 0) << rtf.toStdString();
        const QString shown = rtf.mid(at + label.size(), kes::kReportNumberWidth);
        EXPECT_EQ(shown, kes::format_number(rmsd)) << rtf.toStdString();
    }
}

// The 0.975 quantile of Student's t with df degrees of freedom, found here by a method of its own:
// the density integrated by Simpson's rule from 0 (P(|T| <= t) = 2 times that integral), and the
// bound where it reaches 0.95 by bisection.
double student_t_975(int df)
{
    const double nu = df;
    const double norm = std::exp(std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2)) / std::sqrt(nu * M_PI);
    const auto density = [&](double t) { return norm * std::pow(1 + t * t / nu, -(nu + 1) / 2); };
    const auto two_sided = [&](double t) {
        const int intervals = 20000;
        const double h = t / intervals;
        double sum = density(0) + density(t);
        for (int i = 1; i < intervals; ++i) sum += (i % 2 == 1 ? 4 : 2) * density(i * h);
        return 2 * sum * h / 3;
    };
    double lo = 0, hi = 20;
    for (int i = 0; i < 60; ++i) (two_sided((lo + hi) / 2) < 0.95 ? lo : hi) = (lo + hi) / 2;
    return (lo + hi) / 2;
}

// The last number on the report line that begins with the given text (after a line end).
double last_number_on_line(const QString& rtf, const QString& begins)
{
    const QString line_end = QLatin1String(kes::rtf_line_end);
    const qsizetype at = rtf.indexOf(line_end + begins);
    if (at < 0) return std::nan("");
    const qsizetype from = at + line_end.size();
    const QString line = rtf.mid(from, rtf.indexOf(line_end, from) - from);
    return line.split(u' ', Qt::SkipEmptyParts).last().toDouble();
}

// The 95 % half-width of a fitted parameter is Student's t at the fit's degrees of freedom (n - p)
// times its standard error, on every page and at every df: 42 and 62 readings of a line give 40
// and 60 (where t is 2.021 and 2.000, not 2.001 and 1.96), 5 readings 3, 32 readings 30.
// Reference: the line fitted here by its closed form, the slope's standard error
// sqrt(SSE / (n - 2) / Sxx), and t found above by integrating the density.
TEST_F(RegressionTab, HalfWidthsAreStudentsTAtTheFitsDegreesOfFreedomTimesTheStandardError)
{
    for (const int n : {42, 62, 5, 32}) {
        QStringList xs, ys;
        for (int i = 1; i <= n; ++i) {
            xs << QString::number(i);
            ys << QString::number(3 + 2.0 * i + 0.4 * std::sin(1.7 * i), 'g', 17);
        }
        const ClosedFormLine line = closed_form_line(xs, ys);
        const double half_width = student_t_975(n - 2) * std::sqrt(line.sse / (n - 2) / line.sxx);
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::string(kLineFitKinds[kind]) + ", n = " + std::to_string(n));
            const QString rtf = line_fit_report(kind, xs, ys);
            // The report shows 8 significant digits.
            EXPECT_NEAR(last_number_on_line(rtf, QStringLiteral(" a1")), half_width, 1e-7 * half_width)
                << rtf.toStdString();
        }
    }
}

}  // namespace
