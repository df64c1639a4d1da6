// The analysis tab (set-up, defaults, the three pages, refusals and failures) and the scatter
// graph tab.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "app/basGeneral_Lib.h"
#include "numerics/NR_Public.h"
#include "regression/AnalysisRoutines.h"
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

// A value box that does not hold one number is refused and named, with what it holds: "3,26" is
// not 3, "12abc" not 12, an empty box not 0 (it is called empty). Blanks around a number, a sign, ".5" and an exponent
// are numbers.
TEST_F(AnalysisTab, ValueBoxesThatHoldNoNumberAreRefusedWithWhatTheyHold)
{
    analysis_table({"0", "1", "2", "3", "4"}, {"0", "1", "4", "9", "16"});
    const QString x_value = QStringLiteral("Independent variable value must be a number.");
    const struct {
        int page;
        QLineEdit* const kes::RegressionPart::*box;
        const char* typed;
        QString message;  // empty: the value is taken
    } cases[] = {
        {0, &kes::RegressionPart::txtIndepVal, "3,26", x_value + "\r<3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26."},
        {0, &kes::RegressionPart::txtIndepVal, "12abc", x_value + "\r<12abc> is not a valid number."},
        {0, &kes::RegressionPart::txtIndepVal, "", "Independent variable value is empty."},
        {2, &kes::RegressionPart::txtLowInteg, " ", "Lower integration bound is empty."},
        {0, &kes::RegressionPart::txtIndepVal, "1e999", x_value + "\r<1e999> is beyond the range of numbers."},
        {0, &kes::RegressionPart::txtIndepVal, " +2.5e0 ", {}},
        {1, &kes::RegressionPart::txtIndepVarValue, "1.2.3", x_value + "\r<1.2.3> is not a valid number."},
        {1, &kes::RegressionPart::txtIndepVarValue, ".5", {}},
        {2, &kes::RegressionPart::txtLowInteg, "Pressure (Pa)",
         "Lower integration bound must be a number.\r<Pressure (Pa)> is not a valid number."},
        {2, &kes::RegressionPart::txtHighInteg, "3,5",
         "Upper integration bound must be a number.\r<3,5> is not a valid number. \"3,5\" has a decimal comma; numbers "
         "are written with a point: 3.5."},
        {2, &kes::RegressionPart::txtHighInteg, " 3.5 ", {}},
        // A number outside the readings: the box that holds it is named by the focus.
        {0, &kes::RegressionPart::txtIndepVal, "9",
         "Independent variable value must be inside the range where x data is available."},
        {2, &kes::RegressionPart::txtHighInteg, "9",
         "Integration range must be inside the range where x data is available."},
    };
    window->activateWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("page ") + std::to_string(c.page) + " \"" + c.typed + "\"");
        part->txtIndepVal->setText(QStringLiteral("2"));
        part->txtIndepVarValue->setText(QStringLiteral("2"));
        part->txtLowInteg->setText(QStringLiteral("0"));
        part->txtHighInteg->setText(QStringLiteral("4"));
        QLineEdit* box = part->*c.box;
        box->setText(QLatin1String(c.typed));
        part->sstAnalysis->setFocus();  // as after a click on Solve
        solve_page(c.page);
        QLineEdit* results[] = {part->txtDepVal, part->txtDiffResult, part->txtIntegResult};
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
            EXPECT_FALSE(results[c.page]->text().isEmpty());
        } else {
            EXPECT_EQ(message_texts(), QStringList{c.message});
            EXPECT_TRUE(results[c.page]->text().isEmpty()) << results[c.page]->text().toStdString();
            // The correction typed next goes into the box refused, replacing what it holds.
            EXPECT_EQ(QApplication::focusWidget(), box);
            EXPECT_EQ(box->selectedText(), box->text());
        }
    }
}

// A reading that is no number is never taken as the number it begins with, nor as 0: setting
// up the tab takes it without failing (one beyond the range of numbers included), and Solve
// names its cell on every page.
TEST_F(AnalysisTab, AReadingThatIsNoNumberIsNamedAtSolve)
{
    const struct {
        const char* x3;
        const char* y4;
        const char* message;
    } cases[] = {
        {"3,26", "9",
         "Row 3 of column 'x' holds \"3,26\", which is not a number (it has a decimal comma; numbers are written with "
         "a point: 3.26): the analysis cannot be run."},
        {"1e999", "9", "Row 3 of column 'x' holds \"1e999\", which is not a number: the analysis cannot be run."},
        {"2", "Pressure (Pa)",
         "Row 4 of column 'y' holds \"Pressure (Pa)\", which is not a number: the analysis cannot be run."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        analysis_table({"0", "1", c.x3, "3", "4"}, {"0", "1", "4", c.y4, "16"});
        EXPECT_EQ(part->lblN->text(), QStringLiteral("N = 5"));
        for (const int page : {0, 1, 2}) {
            part->txtIndepVal->setText(QStringLiteral("2"));
            part->txtIndepVarValue->setText(QStringLiteral("2"));
            solve_page(page);
            EXPECT_EQ(message_texts(), QStringList{c.message});
        }
        window->invalidate_tab_setup(true);
        show_tab(0);
    }
    // A bound proposed from such a reading is the cell's text, never 0.
    analysis_table({"0", "1", "2", "3", "4,5"}, {"0", "1", "4", "9", "16"});
    EXPECT_EQ(part->txtHighInteg->text(), QStringLiteral("4,5"));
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
    // y = 1 / x sampled symmetrically: the rational interpolation has a pole at 0. The integrals
    // take nothing from it: a bound there is no pole of theirs.
    analysis_table({"-2", "-1", "1", "2"}, {"-0.5", "-1", "1", "0.5"});
    kes::nr_error_message = "stale";
    part->txtIndepVal->setText(QStringLiteral("0"));
    solve_page(0);
    EXPECT_EQ(message_texts(), QStringList{"The interpolation stopped: Error in routine ratint\rThe rational function "
                                           "through the points has a pole at x = 0: try another value of x, or "
                                           "choose SPLINT or LINEAR."});
    part->txtLowInteg->setText(QStringLiteral("0"));
    part->txtHighInteg->setText(QStringLiteral("2"));
    for (const int method : {1, 2}) {  // SPLINE, SIMPSON
        part->cmbIntegrationMethod->setCurrentIndex(method);
        solve_page(2);
        EXPECT_EQ(message_texts(), QStringList{}) << method;
        EXPECT_FALSE(part->txtIntegResult->text().isEmpty()) << method;
        EXPECT_FALSE(part->lblLeftOut->isVisibleTo(window)) << method;
    }
}

// A Hall voltage read as the field is swept from -20 to +20 in steps of 2, 0.85 per unit: RATINT,
// preselected, gave 5.1E-24 at 3 with "Err = 0.000E00" and only the nonsmooth sentence; on the
// sweep from -19 to 19 it gave 7.4375 at 8 without a word and stopped at 0 and 4 as at a pole.
// Now it shows the line's value with an error estimate that is not 0, in agreement with SPLINT and
// LINEAR; where no rational function of its kind passes through the readings it says so, and
// speaks of a pole only at a pole.
TEST_F(AnalysisTab, RatintOnASymmetricSweepShowsTheLinesValue)
{
    const auto sweep = [this](int from) {
        QStringList xs;
        QStringList ys;
        for (int v = from; v <= -from; v += 2) {
            xs << QString::number(v);
            ys << QString::number(0.85 * v, 'g', 12);
        }
        open_new_window();
        analysis_table(xs, ys);
        EXPECT_EQ(part->cmbInterpolationMethod->currentIndex(), 0);  // RATINT, preselected
    };
    const struct {
        int from;
        const char* at;
        double expected;
    } cases[] = {{-20, "3", 2.55}, {-20, "-13", -11.05}, {-19, "8", 6.8}, {-19, "4", 3.4}, {-19, "0", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " at " << c.at);
        sweep(c.from);
        part->txtIndepVal->setText(QString::fromLatin1(c.at));
        solve_page(0);
        EXPECT_EQ(message_texts(), QStringList{});
        EXPECT_EQ(part->txtDepVal->text(), kes::format_number(c.expected));
        EXPECT_TRUE(part->lblErr->isVisibleTo(window));
        EXPECT_TRUE(part->lblErr->text().startsWith(QStringLiteral("Err = ")));
        EXPECT_NE(part->lblErr->text(), QStringLiteral("Err = 0.000E00"));
        EXPECT_EQ(part->lblDev->text(), QStringLiteral("Dev = 0.00%"));
        EXPECT_FALSE(part->lblWarning->isVisibleTo(window));
    }

    // Two readings, one of them 0: a constant over a line never passes through 0 at one reading
    // alone. Told as what it is, with the methods that answer; no pole.
    open_new_window();
    analysis_table({"0", "2"}, {"0", "1.7"});
    part->txtIndepVal->setText(QStringLiteral("1"));
    solve_page(0);
    EXPECT_EQ(message_texts(), QStringList{"The interpolation stopped: " + QString::fromLatin1(kes::kRatintMissesReading) +
                                           "\rChoose SPLINT or LINEAR."});
    part->cmbInterpolationMethod->setCurrentIndex(2);  // LINEAR
    solve_page(0);
    EXPECT_EQ(message_texts(), QStringList{});
    EXPECT_EQ(part->txtDepVal->text(), kes::format_number(0.85));
    EXPECT_EQ(part->lblLeftOut->text(), "Left out of the comparison: RATINT stopped (" +
                                            QString::fromLatin1(kes::kRatintMissesReading) + ").");
}

// Readings odd about their centre, an odd number of them (sin x every 0.5 from -3 to 3, x^3 - 2x at
// -2..2): the rational function through all but an end reading is the very function through them
// all, so the difference between the two, RATINT's error estimate, was rounding: "Err = 1.418E-14"
// beside 0.38165986 for sin 2.75 = 0.38166099, and beside -4 for 0.375 on the five readings of
// x^3 - 2x (whose rational function -2x / (3 - x^2) has a pole at sqrt 3, between 1 and 2). The
// estimate is of the size of the value's real error now. With an even number of odd readings (tanh x
// every 0.5 from -2.25 to 2.25) the rational function through them is odd with a pole at 0: RATINT showed
// rounding there (17151141, 2.19E+19 in teraunits) where it must tell the pole, as on 1/x.
TEST_F(AnalysisTab, RatintOnOddReadingsEstimatesItsRealErrorAndTellsItsPoleAtTheCentre)
{
    const struct {
        const char* what;
        double first, step;
        int count;
        double (*f)(double);
        double at;
        double rational;  // RATINT's value there, within `within` of it; NaN: the pole is told
        double within;
    } cases[] = {
        {"sin x, 13 readings", -3, 0.5, 13, [](double v) { return std::sin(v); }, 2.75, std::sin(2.75), 1e-5},
        {"sin x, 13 readings, near the centre", -3, 0.5, 13, [](double v) { return std::sin(v); }, 0.25,
         std::sin(0.25), 1e-7},
        {"x^3 - 2x, 5 readings", -2, 1, 5, [](double v) { return v * v * v - 2 * v; }, 1.5, -4.0, 1e-12},
        {"tanh x, 10 readings", -2.25, 0.5, 10, [](double v) { return std::tanh(v); }, 0, std::nan(""), 0},
    };
    for (const auto& c : cases) {
        for (const double x_scale : {1e-9, 1.0, 1e12}) {
            for (const double y_scale : {1e-9, 1.0, 1e12}) {
                SCOPED_TRACE(testing::Message() << c.what << ", x times " << x_scale << ", y times " << y_scale);
                QStringList xs;
                QStringList ys;
                for (int i = 0; i < c.count; ++i) {
                    const double v = c.first + c.step * i;
                    xs << QString::number(v * x_scale, 'g', 17);
                    ys << QString::number(c.f(v) * y_scale, 'g', 17);
                }
                open_new_window();
                analysis_table(xs, ys);
                part->txtIndepVal->setText(QString::number(c.at * x_scale, 'g', 17));
                solve_page(0);
                if (std::isnan(c.rational)) {
                    EXPECT_EQ(message_texts(),
                              QStringList{"The interpolation stopped: Error in routine ratint\rThe rational function "
                                          "through the points has a pole at x = 0: try another value of x, or choose "
                                          "SPLINT or LINEAR."});
                    EXPECT_TRUE(part->txtDepVal->text().isEmpty());
                    continue;
                }
                EXPECT_EQ(message_texts(), QStringList{});
                const double shown = kes::leading_number(part->txtDepVal->text());
                EXPECT_NEAR(shown, c.rational * y_scale, c.within * std::fabs(c.rational * y_scale));
                ASSERT_TRUE(part->lblErr->text().startsWith(QStringLiteral("Err = "))) << part->lblErr->text().toStdString();
                const double err = kes::leading_number(part->lblErr->text().mid(6));
                const double real_error = std::fabs(shown - c.f(c.at) * y_scale);
                EXPECT_GE(err, 0.25 * real_error) << part->lblErr->text().toStdString();
                EXPECT_LE(err, 1000 * real_error) << part->lblErr->text().toStdString();
                // A value far from the readings beside x is said to be.
                EXPECT_EQ(part->lblWarning->isVisibleTo(window), real_error > 0.1 * std::fabs(y_scale));
            }
        }
    }
}

// A level stretch with a step (y = 1, 1, 1, 2 at x = 0..3): between two equal readings the
// rational functions through them are undetermined, so RATINT, which gives RATINT's value, is told
// there; beside them it answers through the readings up to them. The chosen method that answers
// is shown, and the comparison is made without a method that stopped, saying why. The integrals
// need no rational interpolation: their ordinates at bounds between the points come from the
// natural spline (SPLINE) and from the parabola through the three nearest points (SIMPSON).
// References: the natural spline through the points has second derivatives 0, -0.4, 1.6, 0
// (its two equations 4 M2 + M3 = 0 and M2 + 4 M3 = 6), so at 2.5 it is 1.5 - 1.6 / 16 = 1.4 and
// at 0.5 it is 1 + 0.4 * 0.375 / 6 = 1.025; its integral from 0.5 to 2.5 is 0.509375 + 0.95 +
// 0.5875 = 2.046875, which the Gauss rule with 4 nodes meets within 1e-3 (the spline is cubic
// only piecewise). SPLINE integrates the natural spline through (0.5, 1.025), (1, 1), (2, 1),
// (2.5, 1.4): second derivatives -0.4875 and 1.7625 inside (3 M2 + M3 = 0.3, M2 + 3 M3 = 4.8), and
// the integral 0.5087890625 + 0.946875 + 0.5908203125 = 2.046484375. SIMPSON: 1 from 0.5 to 2, and
// from 2 to 2.5 the parabola 1 + (x - 1)(x - 2) / 2 through the last three points, 0.5 + 1 / 12.
// RATINT at 2.5 goes through (2, 1) and (3, 2) alone: a / (1 + b x) with b = -1/4, a = 1/2 gives
// 4/3, 1/3 above the nearer reading's 1, its last correction.
TEST_F(AnalysisTab, AMethodThatStopsOnALevelStretchIsLeftOutOfTheComparisonAndTheChosenOneAnswers)
{
    analysis_table({"0", "1", "2", "3"}, {"1", "1", "1", "2"});
    const QString ratint_stopped = QStringLiteral("RATINT stopped (Equal readings on either side of x leave the "
                                                  "rational function through the readings undetermined there)");
    const struct {
        int page;
        int method;
        const char* from;  // the point, or the lower bound
        const char* to;    // the upper bound
        double expected;
        double tolerance;
        const char* dev;
        QString left_out;
    } cases[] = {
        {0, 2, "0.5", "", 1.0, 0, "Dev = 1.23%", ratint_stopped},  // LINEAR, compared with SPLINT's 1.025
        {0, 1, "0.5", "", 1.025, 1e-12, "Dev = 1.23%", ratint_stopped},
        {0, 0, "2.5", "", 4.0 / 3.0, 1e-7, "Dev = 4.20%", QString()},  // with SPLINT's 1.4 and LINEAR's 1.5
        {2, 0, "0.5", "2.5", 2.046875, 1e-3, "Dev = 0.79%", QString()},
        {2, 1, "0.5", "2.5", 2.046484375, 1e-7, "Dev = 0.79%", QString()},
        {2, 2, "0.5", "2.5", 2.0 + 1.0 / 12.0, 1e-7, "Dev = 0.79%", QString()},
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
        EXPECT_TRUE(part->lblDev->isVisibleTo(window));
        EXPECT_EQ(part->lblDev->text(), QString::fromLatin1(c.dev));
        EXPECT_EQ(part->lblLeftOut->isVisibleTo(window), !c.left_out.isEmpty());
        if (!c.left_out.isEmpty()) {
            EXPECT_EQ(part->lblLeftOut->text(), QStringLiteral("Left out of the comparison: ") + c.left_out + u'.');
        }
    }

    // RATINT through some of the readings says which, beside its error estimate.
    part->cmbInterpolationMethod->setCurrentIndex(0);
    part->txtIndepVal->setText(QStringLiteral("2.5"));
    solve_page(0);
    EXPECT_EQ(part->lblErr->text(), QStringLiteral("Err = 3.333E-01, through the readings from x = 2 to 3 (the rational "
                                                   "function through more of them is undetermined here)"));
    EXPECT_TRUE(part->lblErr->isVisibleTo(window));

    // The method that stopped, chosen: its own message, and the methods that answer.
    part->txtIndepVal->setText(QStringLiteral("0.5"));
    solve_page(0);
    EXPECT_EQ(message_texts(),
              QStringList{"The interpolation stopped: Equal readings on either side of x leave the rational function "
                          "through the readings undetermined there\rChoose SPLINT or LINEAR."});
}

// Readings to 0.1, one repeated: 0, 1.2, 2.3, 3.1, 3.1, 4.0, 5.2, 6.1 at x = 0..7. Between the two
// equal readings the rational functions through them are undetermined, and RATINT says so; every
// other method gives its own answer, the integrals from bound to bound and between the points.
// References: SIMPSON 0..7 is Simpson's rule over 0..6, (y0 + 4 y1 + y2) / 3 + ..., plus the
// parabola through x = 5, 6, 7 over 6..7, (-y5 + 8 y6 + 5 y7) / 12: 49.2 / 3 + 68.1 / 12 = 22.075.
// LAGRANGE at 3.5 is the slope of the cubic through x = 3..6, 3.1 + 0.45 (x - 3)(x - 4) - 0.1 (x - 3)
// (x - 4)(x - 5): 0.025. The spline's values come from a second construction: the tridiagonal spline
// (the routine `spline`) integrated by a fine midpoint rule, differentiated by central differences.
TEST_F(AnalysisTab, RepeatedReadingsStopOnlyTheRationalInterpolation)
{
    const QStringList xs{"0", "1", "2", "3", "4", "5", "6", "7"};
    const QStringList ys{"0", "1.2", "2.3", "3.1", "3.1", "4.0", "5.2", "6.1"};
    analysis_table(xs, ys);
    kes::Vec x(8);
    kes::Vec y(8);
    for (int i = 1; i <= 8; ++i) {
        x(i) = xs[i - 1].toDouble();
        y(i) = ys[i - 1].toDouble();
    }
    // The natural spline through the points, by the other construction; and the natural spline
    // through (from, s(from)), the points between and (to, s(to)), which SPLINE integrates.
    const auto spline_through = [](const std::vector<double>& px, const std::vector<double>& py) {
        kes::Vec sx(static_cast<int>(px.size()));
        kes::Vec sy(sx.size());
        for (int i = 1; i <= sx.size(); ++i) {
            sx(i) = px[static_cast<std::size_t>(i - 1)];
            sy(i) = py[static_cast<std::size_t>(i - 1)];
        }
        kes::Vec y2;
        kes::spline(sx, sy, sx.size(), y2);
        return [sx, sy, y2](double v) { return kes::splint(sx, sy, y2, sx.size(), v); };
    };
    const auto data_spline = spline_through({0, 1, 2, 3, 4, 5, 6, 7}, {0, 1.2, 2.3, 3.1, 3.1, 4.0, 5.2, 6.1});
    const auto integral = [](const std::function<double(double)>& f, double from, double to) {
        const int steps = 200000;
        double sum = 0;
        for (int k = 0; k < steps; ++k) sum += f(from + (k + 0.5) * (to - from) / steps);
        return sum * (to - from) / steps;
    };
    const auto spline_between = spline_through({0.5, 1, 2, 3, 4, 5, 6, 6.5},
                                               {data_spline(0.5), 1.2, 2.3, 3.1, 3.1, 4.0, 5.2, data_spline(6.5)});
    const double spline_slope = (data_spline(3.5 + 1e-6) - data_spline(3.5 - 1e-6)) / 2e-6;
    const struct {
        int page;
        int method;
        const char* from;  // the point, or the lower bound
        const char* to;
        double expected;
        double tolerance;
    } cases[] = {
        {0, 1, "3.5", "", data_spline(3.5), 1e-7},  // SPLINT (the box shows 8 digits)
        {0, 2, "3.5", "", 3.1, 0},                   // LINEAR
        {1, 0, "3.5", "", spline_slope, 1e-4},       // STANDA
        {1, 1, "3.5", "", 0.025, 1e-12},             // LAGRANGE
        {1, 2, "3.5", "", spline_slope, 1e-6},       // SPLINE
        {2, 0, "0", "7", integral(data_spline, 0, 7), 1e-2},  // GAULEG, 8 nodes on a piecewise cubic
        {2, 1, "0", "7", integral(data_spline, 0, 7), 1e-6},
        {2, 2, "0", "7", 22.075, 1e-6},
        {2, 1, "0.5", "6.5", integral(spline_between, 0.5, 6.5), 1e-6},
        {2, 1, "6.5", "0.5", -integral(spline_between, 0.5, 6.5), 1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1, method %2, from %3 to %4").arg(c.page).arg(c.method).arg(c.from, c.to).toStdString());
        QLineEdit* const results[] = {part->txtDepVal, part->txtDiffResult, part->txtIntegResult};
        QComboBox* const methods[] = {part->cmbInterpolationMethod, part->cmbDifferentiationMethod,
                                      part->cmbIntegrationMethod};
        methods[c.page]->setCurrentIndex(c.method);
        part->txtIndepVal->setText(QString::fromLatin1(c.from));
        part->txtIndepVarValue->setText(QString::fromLatin1(c.from));
        part->txtLowInteg->setText(QString::fromLatin1(c.from));
        part->txtHighInteg->setText(QString::fromLatin1(c.to));
        solve_page(c.page);
        EXPECT_EQ(message_texts(), QStringList{});
        EXPECT_NEAR(kes::leading_number(results[c.page]->text()), c.expected, c.tolerance)
            << results[c.page]->text().toStdString();
        EXPECT_TRUE(part->lblDev->isVisibleTo(window));
        EXPECT_EQ(part->lblLeftOut->isVisibleTo(window), c.page == 0);
        if (c.page == 0) {
            EXPECT_EQ(part->lblLeftOut->text(),
                      QStringLiteral("Left out of the comparison: RATINT stopped (Equal readings on either side of x "
                                     "leave the rational function through the readings undetermined there)."));
        }
    }
}

// The derivative the page preselects, STANDA, the spline's difference quotient, on readings of
// everyday units: it shows the spline's exact slope (SPLINE) to every digit shown. A fixed step of
// 1e-10 made it 7.9 % off at 30000 Hz, 17 % at 70000, 1.6-4.9 % on temperatures against seconds.
TEST_F(AnalysisTab, StandaShowsTheSplinesSlopeForReadingsInHzSecondsAndPascals)
{
    const auto column = [](double first, double step, int count, const std::function<double(double)>& f) {
        QStringList xs;
        QStringList ys;
        for (int i = 0; i < count; ++i) {
            xs << QString::number(first + step * i, 'g', 12);
            ys << QString::number(f(first + step * i), 'g', 6);
        }
        return std::pair{xs, ys};
    };
    const QStringList day{"10.9", "10.4", "10.1", "9.8",  "9.6",  "9.9",  "10.8", "12.1", "13.6",
                          "15.2", "16.7", "18.0", "19.1", "19.9", "20.2", "20.1", "19.5", "18.4",
                          "16.9", "15.4", "14.1", "13.0", "12.2", "11.5", "11.0"};
    const struct {
        const char* what;
        std::pair<QStringList, QStringList> readings;
        const char* at;
    } cases[] = {
        {"amplitude against frequency in Hz", column(29000, 100, 21, [](double f) {
             const double r = f / 30000;
             return 1 / std::sqrt((1 - r * r) * (1 - r * r) + r * r / 400);
         }), "30050"},
        {"a sine against frequency in Hz", column(60000, 1000, 21, [](double f) { return 2 + std::sin(f / 5000); }),
         "70000"},
        {"a day's temperatures against seconds", {column(0, 3600, 25, [](double) { return 0.0; }).first, day}, "50000"},
        {"pressures in Pa against height", column(0, 100, 21, [](double h) { return 101325 * std::exp(-h / 8434); }),
         "1050"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_new_window();
        analysis_table(c.readings.first, c.readings.second);
        part->txtIndepVarValue->setText(QString::fromLatin1(c.at));
        QString shown[3];
        for (const int method : {0, 2}) {  // STANDA, SPLINE
            part->cmbDifferentiationMethod->setCurrentIndex(method);
            solve_page(1);
            EXPECT_EQ(message_texts(), QStringList{});
            shown[method] = part->txtDiffResult->text();
            EXPECT_FALSE(part->lblWarning->isVisibleTo(window));
        }
        EXPECT_FALSE(shown[0].isEmpty());
        EXPECT_EQ(shown[0], shown[2]);
    }
}

// Readings odd about the centre of the integration range (sin x read from -2 to 2 every 0.1, a Hall
// voltage swept from -19 to 19) and even readings differentiated at their centre (x^2 at 0): every
// method gave rounding, 8.5E-17 or -1.7E-13, and Dev 133 % or more with the nonsmooth warning, for
// methods that agree to rounding. Each method shows 0, with Dev = 0.00 % and no warning, in
// nanounits and teraunits alike. A kink at the centre (|x|) still warns: there LAGRANGE, from the
// readings at and above 0, gives the slope 1 and the spline 0.
TEST_F(AnalysisTab, ResultsWithinRoundingOfZeroAreShownAsZeroWithoutAWarning)
{
    const auto sweep = [this](double first, double step, int count, double scale,
                              const std::function<double(double)>& f) {
        QStringList xs;
        QStringList ys;
        for (int i = 0; i < count; ++i) {
            const double x = first + step * i;
            xs << QString::number(x * scale, 'g', 17);
            ys << QString::number(f(x) * scale, 'g', 17);
        }
        open_new_window();
        analysis_table(xs, ys);
    };
    const struct {
        const char* what;
        double first, step;
        int count;
        std::function<double(double)> f;
        int page;
        double low;  // or the x of the slope
        double high;
    } cases[] = {
        {"sin x from -2 to 2", -2, 0.1, 41, [](double x) { return std::sin(x); }, 2, -2, 2},
        {"a Hall voltage from -19 to 19", -19, 2, 20, [](double x) { return 0.85 * x; }, 2, -19, 19},
        {"the slope of x^2 at 0", -2, 0.1, 41, [](double x) { return x * x; }, 1, 0, 0},
    };
    for (const auto& c : cases) {
        for (const double scale : {1e-9, 1.0, 1e12}) {
            SCOPED_TRACE(testing::Message() << c.what << ", x and y times " << scale);
            sweep(c.first, c.step, c.count, scale, c.f);
            QComboBox* const method = c.page == 1 ? part->cmbDifferentiationMethod : part->cmbIntegrationMethod;
            QLineEdit* const result = c.page == 1 ? part->txtDiffResult : part->txtIntegResult;
            if (c.page == 1) {
                part->txtIndepVarValue->setText(QString::number(c.low * scale, 'g', 17));
            } else {
                part->txtLowInteg->setText(QString::number(c.low * scale, 'g', 17));
                part->txtHighInteg->setText(QString::number(c.high * scale, 'g', 17));
            }
            for (int chosen = 0; chosen < 3; ++chosen) {
                method->setCurrentIndex(chosen);
                solve_page(c.page);
                EXPECT_EQ(message_texts(), QStringList{});
                EXPECT_EQ(result->text(), kes::format_number(0.0)) << chosen;
                EXPECT_EQ(part->lblDev->text(), QStringLiteral("Dev = 0.00%"));
                EXPECT_FALSE(part->lblWarning->isVisibleTo(window));
            }
        }
    }

    sweep(-2, 0.1, 41, 1.0, [](double x) { return std::fabs(x); });
    part->txtIndepVarValue->setText(QStringLiteral("0"));
    solve_page(1);
    EXPECT_EQ(part->txtDiffResult->text(), kes::format_number(0.0));  // STANDA: the spline is even
    EXPECT_EQ(part->lblDev->text(), QStringLiteral("Dev = 133.33%"));
    EXPECT_TRUE(part->lblWarning->isVisibleTo(window));
}

// A cooling curve read every 2 minutes to 0.01 degree, with the readings' noise: the rational
// function through all 16 readings has a pole between 22 and 24 minutes and gives 49.81 at 23,
// between readings of 38.11 and 36.43. The methods spread by 13.45 %, under the page's 20 %, so the
// value was shown without a word. Doses a decade apart: the spline swings to 14.83 between
// readings of 5.85 and 5.15 at 65, where the methods disagree as well.
TEST_F(AnalysisTab, AValueFarOutsideTheReadingsIsShownWithAWarningNamingTheMethodsThatStayNear)
{
    QStringList minutes;
    for (int t = 0; t <= 30; t += 2) minutes << QString::number(t);
    analysis_table(minutes, {"82.19", "75.44", "69.54", "64.05", "59.18", "55.34", "51.25", "48", "45", "42.04",
                             "40.05", "38.11", "36.43", "34.58", "33.28", "31.88"});
    part->txtIndepVal->setText(QStringLiteral("23"));
    const QString nonsmooth =
        QStringLiteral("The function may contain nonsmooth regions. The calculated value may be inaccurate.");
    const struct {
        int method;
        double expected;
        QString warning;
    } cooling[] = {
        {0, 49.8130224, QStringLiteral("The RATINT value lies far outside the readings on either side of x (38.11 and "
                                       "36.43): SPLINT and LINEAR stay near them.")},
        {1, 37.2706148, QString()},
        {2, 37.27, QString()},
    };
    for (const auto& c : cooling) {
        SCOPED_TRACE(c.method);
        part->cmbInterpolationMethod->setCurrentIndex(c.method);
        solve_page(0);
        EXPECT_EQ(message_texts(), QStringList{});
        EXPECT_NEAR(kes::leading_number(part->txtDepVal->text()), c.expected, 1e-6);
        EXPECT_EQ(part->lblDev->text(), QStringLiteral("Dev = 13.45%"));
        EXPECT_EQ(part->lblWarning->isVisibleTo(window), !c.warning.isEmpty());
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(part->lblWarning->text(), c.warning);
        }
    }

    open_new_window();
    analysis_table({"0.01", "0.03", "0.1", "0.3", "1", "3", "10", "30", "100"},
                   {"97.39", "97.06", "94.59", "92.29", "70.10", "41.99", "17.02", "5.85", "5.15"});
    part->txtIndepVal->setText(QStringLiteral("65"));
    part->cmbInterpolationMethod->setCurrentIndex(1);  // SPLINT
    solve_page(0);
    EXPECT_EQ(message_texts(), QStringList{});
    EXPECT_NEAR(kes::leading_number(part->txtDepVal->text()), 14.8268204, 1e-6);
    EXPECT_TRUE(part->lblWarning->isVisibleTo(window));
    EXPECT_EQ(part->lblWarning->text(),
              nonsmooth + QStringLiteral(" The SPLINT value lies far outside the readings on either side of x (5.85 and "
                                         "5.15): RATINT and LINEAR stay near them."));
    // A new x or method takes the warning away with the result.
    part->txtIndepVal->setText(QStringLiteral("30"));
    EXPECT_FALSE(part->lblWarning->isVisibleTo(window));
}

// A run that stops, or is refused, leaves nothing of the run before it: no result, no error
// estimate, no spread, no list of methods left out, no warning.
TEST_F(AnalysisTab, ARunThatStopsClearsWhatTheRunBeforeItShowed)
{
    analysis_table({"0", "1", "2", "3", "4", "5", "6", "7"}, {"0", "1.2", "2.3", "3.1", "3.1", "4.0", "5.2", "6.1"});
    const auto nothing_shown = [this] {
        EXPECT_TRUE(part->txtDepVal->text().isEmpty());
        for (const QLabel* label : {part->lblErr, part->lblDev, part->lblLeftOut, part->lblWarning})
            EXPECT_FALSE(label->isVisibleTo(window)) << label->text().toStdString();
    };
    // RATINT at a data point answers with its error estimate; SPLINT between the points answers
    // and lists RATINT as left out. Then RATINT between the points stops.
    for (const auto& [method, at] : {std::pair{0, "4"}, std::pair{1, "3.5"}}) {
        part->cmbInterpolationMethod->setCurrentIndex(method);
        part->txtIndepVal->setText(QString::fromLatin1(at));
        solve_page(0);
        ASSERT_EQ(message_texts(), QStringList{});
        EXPECT_FALSE(part->txtDepVal->text().isEmpty());
        EXPECT_TRUE(part->lblDev->isVisibleTo(window));
        EXPECT_EQ(part->lblErr->isVisibleTo(window), method == 0);
        EXPECT_EQ(part->lblLeftOut->isVisibleTo(window), method == 1);

        part->cmbInterpolationMethod->setCurrentIndex(0);
        part->txtIndepVal->setText(QStringLiteral("3.5"));
        solve_page(0);
        EXPECT_EQ(message_texts().size(), 1);
        nothing_shown();
    }
    // A refusal too.
    part->cmbInterpolationMethod->setCurrentIndex(2);
    solve_page(0);
    ASSERT_TRUE(part->lblDev->isVisibleTo(window));
    part->txtIndepVal->setText(QStringLiteral("8"));
    solve_page(0);
    EXPECT_EQ(message_texts(), QStringList{"Independent variable value must be inside the range where x data is available."});
    nothing_shown();
}

// Ordinates whose differences go beyond the range of numbers: the spline's methods say so in
// words, and LAGRANGE, whose window of four points holds no such difference, answers.
TEST_F(AnalysisTab, AMethodWhoseValuesOverflowSaysSo)
{
    analysis_table({"1", "2", "3", "4", "5", "6", "7", "8"}, {"0", "1", "2", "3", "4", "1.7E+308", "-1.7E+308", "0"});
    part->txtIndepVarValue->setText(QStringLiteral("1.5"));
    part->cmbDifferentiationMethod->setCurrentIndex(2);  // SPLINE
    solve_page(1);
    EXPECT_EQ(message_texts(),
              QStringList{"The differentiation stopped: its values grew beyond the range of numbers"});
    part->cmbDifferentiationMethod->setCurrentIndex(1);  // LAGRANGE, through x = 1..4
    solve_page(1);
    EXPECT_EQ(message_texts(), QStringList{});
    EXPECT_NEAR(kes::leading_number(part->txtDiffResult->text()), 1.0, 1e-12);
    EXPECT_EQ(part->lblLeftOut->text(), QStringLiteral("Left out of the comparison: STANDA stopped (its values grew "
                                                       "beyond the range of numbers); SPLINE stopped (its values grew "
                                                       "beyond the range of numbers)."));
}

// y values that do not vary: every method of every page gives the constant, its slope 0 or its
// area, and the methods agree, whatever rounding leaves of a derivative of 0. (Rational
// interpolation took the level tableau for a pole, and the spread divided rounding by rounding.)
TEST_F(AnalysisTab, LevelDataAreInterpolatedDifferentiatedAndIntegratedByEveryMethodInAgreement)
{
    for (const QString& level : {QStringLiteral("0.1"), QStringLiteral("3E+10")}) {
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
            for (const QString& at : {QStringLiteral("0.5"), QStringLiteral("2")}) {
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
    const kes::frmGraph* g = graph(QStringLiteral("Scatter points graph"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state().n_curves, 2);
    EXPECT_EQ(g->state().n_points, 3);  // y stops after row 3
    EXPECT_EQ(message_texts(), QStringList{"Only rows 1 to 3, where x, y and z are all filled, can be drawn: the "
                                           "curves of a graph share one x column, and its readings end at the first "
                                           "row where one of them is empty (row 4). Not drawn: z in row 4 (x = 4)."});
    EXPECT_EQ(g->state().curve_names[1], QStringLiteral("x"));
    EXPECT_EQ(g->state().curve_names[3], QStringLiteral("z"));

    // A cell that is not a number: the box says which one, and no graph is drawn.
    window->grdMain->setTextMatrix(2, 3, QStringLiteral("$Err!"));
    dialogs.messages.clear();
    window->cmdSolve_Click();
    EXPECT_EQ(message_texts(),
              QStringList{"Row 2 of column 'z' holds \"$Err!\", which is not a number: the graph cannot be drawn."});
    EXPECT_EQ(dialogs.messages.at(0).icon, kes::MsgIcon::Exclamation);
    EXPECT_EQ(graph_captions().size(), 1);
}

// Y columns of unequal length: a graph's curves share their rows, so it draws the rows where every
// chosen column is filled, and names every reading it leaves out (by column and runs of rows, with
// the x values where there are any) instead of dropping it without a word. F5 as the keyboard
// sends it.
TEST_F(AnalysisTab, ScatterGraphNamesTheReadingsItCannotDraw)
{
    const auto rule = [](int gap) {
        return QStringLiteral(", can be drawn: the curves of a graph share one x column, and its readings end at the "
                              "first row where one of them is empty (row %1). Not drawn: ")
            .arg(gap);
    };
    QStringList hz, squares, even_rows;
    for (int r = 0; r < 11; ++r) hz << QString::number(1000 + 3000 * r);
    for (int r = 1; r <= 14; ++r) {
        squares << QString::number(r * r);
        even_rows << (r <= 2 || r % 2 == 0 ? squares.last() : QString());
    }
    const struct {
        const char* what;
        QStringList names;
        std::vector<QStringList> columns;
        int drawn;
        QString told;  // empty: nothing left out
    } cases[] = {
        {"a longer column's last reading", {"f", "A", "B"}, {hz, hz.mid(0, 10), hz},
         10, "Only rows 1 to 10, where f, A and B are all filled" + rule(11) + "B in row 11 (f = 31000)."},
        {"columns of one length", {"f", "A", "B"}, {hz, hz, hz}, 11, {}},
        {"readings without x", {"f", "A"}, {hz.mid(0, 3), hz.mid(0, 5)},
         3, "Only rows 1 to 3, where f and A are both filled" + rule(4) + "A in rows 4 and 5."},
        {"a gap, and a column shorter after it", {"f", "A", "B"},
         {hz.mid(0, 6), {"1", "2", "3", "", "5", "6"}, hz.mid(0, 5)}, 3,
         "Only rows 1 to 3, where f, A and B are all filled" + rule(4) +
             "A in rows 5 and 6 (f = 13000 and 16000); B in rows 4 and 5 (f = 10000 and 13000)."},
        {"many runs", {"n", "A"}, {squares, even_rows}, 2,
         "Only rows 1 and 2, where n and A are both filled" + rule(3) +
             "A in row 4 (n = 16), row 6 (n = 36), row 8 (n = 64), row 10 (n = 100) and 2 more rows."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_new_window();
        table(c.names, c.columns);
        show_tab(3);
        if (c.names.size() == 3)
            select_only(part->lstGraphYVars, {0, 1});
        else
            select_only(part->lstGraphYVars, {0});
        window->activateWindow();
        part->lstGraphYVars->setFocus();
        QCoreApplication::processEvents();
        dialogs.messages.clear();
        kes::test::press_key(QApplication::focusWidget(), Qt::Key_F5);
        const QList<kes::frmGraph*> graphs = windows_of_kind<kes::frmGraph>();
        ASSERT_EQ(graphs.size(), 1);
        EXPECT_EQ(graphs.at(0)->state().n_points, c.drawn);
        EXPECT_EQ(message_texts(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        if (!c.told.isEmpty()) {
            EXPECT_EQ(dialogs.messages.at(0).icon, kes::MsgIcon::Information);
        }
    }
}

}  // namespace
