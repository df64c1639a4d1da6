// The analysis tab (set-up, defaults, the three pages, refusals and failures) and the scatter
// graph tab.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "app/basGeneral_Lib.h"
#include "numerics/NR_Public.h"
#include "tests/regression/regression_ui_support.h"

namespace {

class AnalysisTab : public RegressionWindowTest {
protected:
    // Columns x and y (and text in z) as given; the analysis tab shown.
    void analysis_table(const QStringList& x, const QStringList& y)
    {
        table({"x", "y"}, {x, y});
        show_tab(2);
    }

    void solve_page(int page)
    {
        part->sstAnalysis->setCurrentIndex(page);
        dialogs.messages.clear();
        window->cmdSolve_Click();
    }
};

TEST_F(AnalysisTab, SetUpListsFilledColumnsAndDefaultsFromTheUnsortedRows)
{
    table({"x", "y", "name"}, {{"4", "1", "3", "2", "5"}, {"16", "1", "9", "4", "25"}, {"a", "b"}});
    show_tab(2);
    EXPECT_TRUE(window->analy_was_initialized());
    EXPECT_EQ(part->analysis_columns, (QStringList{"x", "y", "name"}));
    EXPECT_EQ(part->cmbIndepVar->currentText(), QStringLiteral("x"));
    EXPECT_EQ(part->cmbDepVar->currentText(), QStringLiteral("y"));
    EXPECT_EQ(part->lblN->text(), QStringLiteral("N = 5"));
    EXPECT_EQ(part->lblDFDX->text(), QStringLiteral("d (y) / d x"));
    EXPECT_EQ(part->lblFDX->text(), QStringLiteral("y d x"));
    QStringList labels;
    for (const QLabel* label : part->sstAnalysis->widget(0)->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Calculated value"))) << labels.join(u'|').toStdString();
    EXPECT_EQ(part->txtIndepVal->text(), QStringLiteral("1"));  // row Int(5 / 2) = 2, before sorting
    EXPECT_EQ(part->txtLowInteg->text(), QStringLiteral("4"));
    EXPECT_EQ(part->txtHighInteg->text(), QStringLiteral("5"));
    EXPECT_EQ(items(part->cmbInterpolationMethod), (QStringList{"RATINT", "SPLINT", "LINEAR"}));
    EXPECT_EQ(items(part->cmbDifferentiationMethod), (QStringList{"STANDA", "LAGRANGE", "SPLINE"}));
    EXPECT_EQ(items(part->cmbIntegrationMethod), (QStringList{"GAULEG", "SPLINE", "SIMPSON"}));
    // The graph tab: x is the first column, the others are y choices, the first selected.
    EXPECT_EQ(part->cmbGraphXVar->currentText(), QStringLiteral("x"));
    EXPECT_EQ(items(part->lstGraphYVars), (QStringList{"y", "name"}));
    EXPECT_TRUE(part->lstGraphYVars->item(0)->isSelected());

    // Another independent column: its rows give the defaults.
    part->cmbIndepVar->setCurrentIndex(1);
    part->cmbIndepVar_Click();
    EXPECT_EQ(part->txtIndepVal->text(), QStringLiteral("1"));
    EXPECT_EQ(part->txtHighInteg->text(), QStringLiteral("25"));
}

TEST_F(AnalysisTab, OneCompleteRowTakesItsDefaultFromThatRow)
{
    analysis_table({"7", "8"}, {"3"});
    EXPECT_EQ(part->lblN->text(), QStringLiteral("N = 1"));
    EXPECT_EQ(part->txtIndepVal->text(), QStringLiteral("7"));
    EXPECT_EQ(part->txtIndepVarValue->text(), QStringLiteral("7"));
}

TEST_F(AnalysisTab, RepeatedAbscissasAreRefusedByTheLastEqualPair)
{
    analysis_table({"1", "2", "1", "2"}, {"1", "2", "3", "4"});
    for (const int page : {0, 1, 2}) {
        solve_page(page);
        EXPECT_EQ(message_texts(), QStringList{"Duplicate values not allowed in x vector (2)."});
        EXPECT_EQ(dialogs.messages.at(0).icon, kes::MsgIcon::Critical);
    }
}

TEST_F(AnalysisTab, InterpolationAtADataPointAndOutsideTheRange)
{
    analysis_table({"-10", "-7", "-5", "-2", "-1"}, {"3", "1", "4", "1", "5"});
    part->txtIndepVal->setText(QStringLiteral("-5"));
    solve_page(0);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(part->txtDepVal->text(), QStringLiteral(" 4        "));
    EXPECT_EQ(part->lblErr->text(), QStringLiteral("Err = 0.000E00"));
    EXPECT_TRUE(part->lblErr->isVisibleTo(window));
    EXPECT_EQ(part->lblDev->text(), QStringLiteral("Dev = 0.00%"));
    EXPECT_FALSE(part->lblWarning->isVisibleTo(window));

    // The linear method between -5 and -2; the spread of three disagreeing methods is shown.
    part->cmbInterpolationMethod->setCurrentIndex(2);
    part->cmbInterpolationMethod_Click();
    EXPECT_EQ(part->txtDepVal->text(), QString());
    part->txtIndepVal->setText(QStringLiteral("-3"));
    solve_page(0);
    EXPECT_EQ(part->txtDepVal->text(), QStringLiteral(" 2        "));
    EXPECT_FALSE(part->lblErr->isVisibleTo(window));
    EXPECT_TRUE(part->lblDev->text().startsWith(QStringLiteral("Dev = ")));

    part->txtIndepVal->setText(QStringLiteral("-0.5"));  // beyond the largest x, -1
    solve_page(0);
    EXPECT_EQ(message_texts(), QStringList{"Independent variable value must be inside the range where x data is available."});
}

TEST_F(AnalysisTab, DifferentiationNeedsFourPoints)
{
    analysis_table({"0", "1", "2"}, {"0", "1", "8"});
    part->txtIndepVarValue->setText(QStringLiteral("1"));
    solve_page(1);
    EXPECT_EQ(message_texts(), QStringList{"At least four data points are required for this evaluation."});

    // A cubic on four points: LAGRANGE uses three of them near the end and still answers.
    window->grdMain->setTextMatrix(4, 1, QStringLiteral("3"));
    window->grdMain->setTextMatrix(4, 2, QStringLiteral("27"));
    window->sstMainTable->setCurrentIndex(0);
    window->invalidate_tab_setup(true);
    show_tab(2);
    part->cmbDifferentiationMethod->setCurrentIndex(1);
    part->txtIndepVarValue->setText(QStringLiteral("2.5"));
    solve_page(1);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_FALSE(part->txtDiffResult->text().isEmpty());
}

TEST_F(AnalysisTab, IntegrationInEitherDirectionAndWithinTheData)
{
    analysis_table({"0", "1", "2", "3", "4"}, {"0", "1", "4", "9", "16"});
    part->cmbIntegrationMethod->setCurrentIndex(2);  // SIMPSON: exact for x^2
    part->txtLowInteg->setText(QStringLiteral("0.5"));
    part->txtHighInteg->setText(QStringLiteral("3.5"));
    solve_page(2);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(part->txtIntegResult->text(), QStringLiteral(" 14.25    "));
    part->txtLowInteg->setText(QStringLiteral("3.5"));
    part->txtHighInteg->setText(QStringLiteral("0.5"));
    solve_page(2);
    EXPECT_EQ(part->txtIntegResult->text(), QStringLiteral("-14.25    "));
    part->txtHighInteg->setText(QStringLiteral("4.5"));
    solve_page(2);
    EXPECT_EQ(message_texts(), QStringList{"Integration range must be inside the range where x data is available."});
}

TEST_F(AnalysisTab, ProposedValuesCarryTheWholeNumber)
{
    // Abscissas near 1e6: the report format would write every one of them as 1.0E+06.
    analysis_table({"1000000", "1000001.5", "1000002", "1000003", "1000004.25"}, {"0", "1.5", "2", "3", "4.25"});
    EXPECT_EQ(part->txtIndepVal->text(), QStringLiteral("1000001.5"));
    EXPECT_EQ(part->txtIndepVarValue->text(), QStringLiteral("1000001.5"));
    EXPECT_EQ(part->txtLowInteg->text(), QStringLiteral("1000000"));
    EXPECT_EQ(part->txtHighInteg->text(), QStringLiteral("1000004.25"));
    part->cmbIntegrationMethod->setCurrentIndex(1);  // SPLINE through points on a line: exact
    solve_page(2);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_NEAR(kes::leading_number(part->txtIntegResult->text()), 4.25 * 4.25 / 2, 1e-6);

    // A value that needs all of its seventeen digits to read back as itself.
    table({"x", "y"}, {{"0.30000000000000004", "0.1", "0.7", "", ""}, {"1", "2", "3", "", ""}});
    window->invalidate_tab_setup(true);
    show_tab(0);
    show_tab(2);
    EXPECT_EQ(part->txtIndepVal->text(), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(part->txtLowInteg->text(), QStringLiteral("0.30000000000000004"));
}

// A result above 10000 keeps the digits one below it has: pressures on a line, p = 101325 + 1.25 x,
// interpolated and integrated exactly.
TEST_F(AnalysisTab, AResultAboveTenThousandKeepsItsDigits)
{
    analysis_table({"0", "1", "2", "3", "4"}, {"101325", "101326.25", "101327.5", "101328.75", "101330"});
    part->cmbInterpolationMethod->setCurrentIndex(2);  // LINEAR
    part->txtIndepVal->setText(QStringLiteral("1.5"));
    solve_page(0);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    EXPECT_EQ(part->txtDepVal->text(), QStringLiteral(" 101326.88"));  // 101326.875, a tie away from zero
    part->cmbIntegrationMethod->setCurrentIndex(1);  // SPLINE through points on a line: exact
    part->txtLowInteg->setText(QStringLiteral("0"));
    part->txtHighInteg->setText(QStringLiteral("3"));
    solve_page(2);
    EXPECT_EQ(part->txtIntegResult->text(), QStringLiteral(" 303980.63"));  // 3 * 101325 + 1.25 * 4.5
}

TEST_F(AnalysisTab, ARoutineThatStopsIsToldWithItsOwnMessageAndWhatToTry)
{
    // y = 1 / x sampled symmetrically: the rational interpolation has a pole at 0, which the
    // integration meets too when a bound lies there.
    analysis_table({"-2", "-1", "1", "2"}, {"-0.5", "-1", "1", "0.5"});
    kes::nr_error_message = "stale";
    part->txtIndepVal->setText(QStringLiteral("0"));
    solve_page(0);
    EXPECT_EQ(message_texts(), QStringList{"The interpolation stopped: Error in routine ratint\rThe rational function "
                                           "through the points has a pole at x = 0: try another value of x."});
    part->txtLowInteg->setText(QStringLiteral("0"));
    part->txtHighInteg->setText(QStringLiteral("2"));
    part->cmbIntegrationMethod->setCurrentIndex(1);  // SPLINE, whose end values come from ratint
    solve_page(2);
    EXPECT_EQ(message_texts(), QStringList{"The integration stopped: Error in routine ratint\rThe rational function "
                                           "through the points has a pole at a bound or beside the upper one: try "
                                           "other bounds."});
}

// A level stretch with a step (y = 1, 1, 1, 2 at x = 0..3): the rational interpolation, which
// gives RATINT's value and the SPLINE and SIMPSON integrals' end values, breaks down at every x
// that is no data point. The chosen method that answers is shown, and the comparison is made
// without the methods that stopped, saying why. Equal bounds integrate to 0 by every method.
// References: the natural spline through the points has second derivatives 0, -0.4, 1.6, 0
// (its two equations 4 M2 + M3 = 0 and M2 + 4 M3 = 6), so at 2.5 it is 1.5 - 1.6 / 16 = 1.4, and
// its integral from 0.5 to 2.5 is 0.509375 + 0.95 + 0.5875 = 2.046875, which the Gauss rule with 4
// nodes meets within 1e-3 (the spline is cubic only piecewise).
TEST_F(AnalysisTab, AMethodThatStopsOnALevelStretchIsLeftOutOfTheComparisonAndTheChosenOneAnswers)
{
    analysis_table({"0", "1", "2", "3"}, {"1", "1", "1", "2"});
    const QString ratint_stopped = QStringLiteral("RATINT stopped (Error in routine ratint)");
    const QString spline_stopped = QStringLiteral("SPLINE stopped (Error in routine ratint)");
    const QString simpson_stopped = QStringLiteral("SIMPSON stopped (Error in routine ratint)");
    const struct {
        int page;
        int method;
        const char* from;  // the point, or the lower bound
        const char* to;    // the upper bound
        double expected;
        double tolerance;
        const char* dev;  // nullptr: one answer alone, no spread shown
        QString left_out;
    } cases[] = {
        {0, 2, "2.5", "", 1.5, 0, "Dev = 3.45%", ratint_stopped},  // LINEAR, compared with SPLINT's 1.4
        {0, 1, "2.5", "", 1.4, 1e-12, "Dev = 3.45%", ratint_stopped},
        {2, 0, "0.5", "2.5", 2.046875, 1e-3, nullptr, spline_stopped + QStringLiteral("; ") + simpson_stopped},
        {2, 0, "1.5", "1.5", 0, 0, "Dev = 0.00%", QString()},
        {2, 1, "1.5", "1.5", 0, 0, "Dev = 0.00%", QString()},
        {2, 2, "0.5", "0.5", 0, 0, "Dev = 0.00%", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1, method %2, from %3 to %4").arg(c.page).arg(c.method).arg(c.from, c.to).toStdString());
        QLineEdit* result = c.page == 0 ? part->txtDepVal : part->txtIntegResult;
        (c.page == 0 ? part->cmbInterpolationMethod : part->cmbIntegrationMethod)->setCurrentIndex(c.method);
        if (c.page == 0) {
            part->txtIndepVal->setText(QString::fromLatin1(c.from));
        } else {
            part->txtLowInteg->setText(QString::fromLatin1(c.from));
            part->txtHighInteg->setText(QString::fromLatin1(c.to));
        }
        solve_page(c.page);
        EXPECT_EQ(message_texts(), QStringList{});
        ASSERT_FALSE(result->text().isEmpty());
        EXPECT_NEAR(kes::leading_number(result->text()), c.expected, c.tolerance) << result->text().toStdString();
        EXPECT_EQ(part->lblDev->isVisibleTo(window), c.dev != nullptr);
        if (c.dev) {
            EXPECT_EQ(part->lblDev->text(), QString::fromLatin1(c.dev));
        }
        EXPECT_EQ(part->lblLeftOut->isVisibleTo(window), !c.left_out.isEmpty());
        if (!c.left_out.isEmpty()) {
            EXPECT_EQ(part->lblLeftOut->text(), QStringLiteral("Left out of the comparison: ") + c.left_out + u'.');
        }
    }

    // The method that stopped, chosen: its own message, and advice that can help.
    part->cmbInterpolationMethod->setCurrentIndex(0);
    part->txtIndepVal->setText(QStringLiteral("0.5"));
    solve_page(0);
    EXPECT_EQ(message_texts(),
              QStringList{"The interpolation stopped: Error in routine ratint\rEqual y values side by side (a step or a "
                          "level stretch) leave the rational function through the points undetermined: choose SPLINT "
                          "or LINEAR."});
    part->cmbIntegrationMethod->setCurrentIndex(2);
    part->txtLowInteg->setText(QStringLiteral("0.5"));
    part->txtHighInteg->setText(QStringLiteral("2.5"));
    solve_page(2);
    EXPECT_EQ(message_texts(),
              QStringList{"The integration stopped: Error in routine ratint\rEqual y values side by side (a step or a "
                          "level stretch) leave the rational function through the points undetermined, and it gives "
                          "the ordinates at the bounds: choose GAULEG."});
}

// y values that do not vary: every method of every page gives the constant, its slope 0 or its
// area, and the methods agree, whatever rounding leaves of a derivative of 0. (Rational
// interpolation took the level tableau for a pole, and the spread divided rounding by rounding.)
TEST_F(AnalysisTab, LevelDataAreInterpolatedDifferentiatedAndIntegratedByEveryMethodInAgreement)
{
    for (const QString level : {QStringLiteral("0.1"), QStringLiteral("3E+10")}) {
        SCOPED_TRACE(level.toStdString());
        window->sstMainTable->setCurrentIndex(0);
        window->invalidate_tab_setup(true);
        analysis_table({"0.3", "1.1", "2", "2.7", "4.1", "5.3"}, QStringList(6, level));
        const double c = level.toDouble();
        const struct {
            int page;
            QLineEdit* value;  // where the page takes its point or lower bound
            QComboBox* method;
            QLineEdit* result;
            double expected;
        } pages[] = {
            {0, part->txtIndepVal, part->cmbInterpolationMethod, part->txtDepVal, c},
            {1, part->txtIndepVarValue, part->cmbDifferentiationMethod, part->txtDiffResult, 0.0},
            {2, part->txtLowInteg, part->cmbIntegrationMethod, part->txtIntegResult, c * (4.5 - 0.5)},
        };
        part->txtHighInteg->setText(QStringLiteral("4.5"));
        for (const auto& page : pages) {
            for (const QString at : {QStringLiteral("0.5"), QStringLiteral("2")}) {
                SCOPED_TRACE(QStringLiteral("page %1 at %2").arg(page.page).arg(at).toStdString());
                page.value->setText(at);
                double expected = page.expected;
                if (page.page == 2) expected = c * (4.5 - at.toDouble());
                for (int method = 0; method < 3; ++method) {
                    page.method->setCurrentIndex(method);
                    solve_page(page.page);
                    EXPECT_EQ(message_texts(), QStringList{});
                    EXPECT_EQ(page.result->text(), kes::format_number(expected)) << "method " << method;
                    EXPECT_EQ(part->lblDev->text(), QStringLiteral("Dev = 0.00%"));
                    EXPECT_FALSE(part->lblWarning->isVisible());
                }
            }
        }
    }
}

TEST_F(AnalysisTab, ScatterGraphOfTheChosenColumns)
{
    table({"x", "y", "z"}, {{"1", "2", "3", "4"}, {"1", "4", "9"}, {"2", "3", "4", "5"}});
    show_tab(3);
    // Another x column: it leaves the y list, the previous one comes back, nothing selected.
    part->cmbGraphXVar->setCurrentIndex(1);
    part->cmbGraphXVar_Click();
    EXPECT_EQ(items(part->lstGraphYVars), (QStringList{"x", "z"}));
    EXPECT_TRUE(part->lstGraphYVars->selectedItems().isEmpty());
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(), QStringList{"User must select at least one Y axis variable."});

    part->cmbGraphXVar->setCurrentIndex(0);
    part->cmbGraphXVar_Click();
    select_only(part->lstGraphYVars, {0, 1});
    part->chkConnected->click();
    part->chkDraw_points->click();  // the only one left set: stays
    EXPECT_TRUE(part->chkDraw_points->isChecked() || part->chkConnected->isChecked());
    dialogs.messages.clear();
    window->cmdSolve_Click();
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    const kes::frmGraph* g = graph(QStringLiteral("Scatter points graph"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state().n_curves, 2);
    EXPECT_EQ(g->state().n_points, 3);  // y stops after row 3
    EXPECT_EQ(g->state().curve_names[1], QStringLiteral("x"));
    EXPECT_EQ(g->state().curve_names[3], QStringLiteral("z"));

    // A cell that is not a number: the box says which one, and no graph is drawn.
    window->grdMain->setTextMatrix(2, 3, QStringLiteral("$Err!"));
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(),
              QStringList{"Row 2 of column 'z' holds \"$Err!\", which is not a number: the graph cannot be drawn."});
    EXPECT_EQ(dialogs.messages.at(0).icon, kes::MsgIcon::Exclamation);
    EXPECT_EQ(graph_captions().size(), 1);
}

}  // namespace
