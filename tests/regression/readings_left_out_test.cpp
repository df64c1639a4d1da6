// The runs of the regression, analysis and graph tabs read their columns down to the first row
// where one of them is empty: readings below it are named in a box and in the report, never left
// out without a word. Runs on complete readings say nothing more. F5 as the keyboard sends it.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

#include "app/basGeneral_Lib.h"
#include "tests/platform/test_support.h"
#include "tests/regression/regression_ui_support.h"

namespace {

class ReadingsLeftOut : public RegressionWindowTest {
protected:
    // Cooling readings t = 0 .. 9 in rows 1 to 10 with t = 4 not read: row 5 is blank.
    static QStringList times() { return {"0", "1", "2", "3", "", "5", "6", "7", "8", "9"}; }
    static QStringList temperatures() { return {"90", "78", "68", "60", "", "47", "42", "38", "35", "33"}; }

    // F5 pressed with the focus in the window, as the keyboard sends it: the messages it gave.
    QStringList press_solve()
    {
        window->activateWindow();
        window->grdMain->setFocus();
        QCoreApplication::processEvents();
        dialogs.messages.clear();
        kes::test::press_key(QApplication::focusWidget(), Qt::Key_F5);
        QCoreApplication::processEvents();
        return message_texts();
    }

    // The one report of the run.
    QString report_text() const
    {
        const QList<kes::frmSolution*> shown = reports();
        if (shown.size() != 1) {
            ADD_FAILURE() << shown.size() << " reports";
            return {};
        }
        return shown.first()->txtSolution->rtf_text();
    }

    // The regression tab at a page fitting T over t, the report asked for.
    void fit_page(int page)
    {
        show_tab(1);
        part->sstReg->setCurrentIndex(page);
        part->chkReport->setChecked(true);
        if (page == 0) {
            part->cmbPolDepVar->setCurrentText(QStringLiteral("T"));
            part->cmbPolDepVar_Click();
            part->cmbPolIndepVar->setCurrentText(QStringLiteral("t"));
            part->cmbPolIndepVar_Click();
            select_only(part->lstPolDegree, {0});
        } else if (page == 1) {
            part->cmbMLDepVar->setCurrentText(QStringLiteral("T"));
            part->cmbMLDepVar_Click();
            for (int i = 0; i < part->lstMLIndepVars->count(); ++i)
                part->lstMLIndepVars->item(i)->setSelected(part->lstMLIndepVars->item(i)->text() == "t");
        } else {
            enter_model(QStringLiteral("T"), QStringLiteral("a + b*t"));
            guesses({"80", "-5"});
        }
    }
};

const QString kCoolingLeftOut = QStringLiteral(
    "Only rows 1 to 4, where t and T are both filled, are fitted: the readings end at the first row where one of them "
    "is empty (row 5). Left out: T in rows 6 to 10 (t = 5 to 9).");

// Every regression page: the fit of the first four rows, as before, says which readings it left
// out, in a box after its report and in the report itself.
TEST_F(ReadingsLeftOut, EveryFitNamesTheReadingsBelowTheBlankRow)
{
    const struct {
        int page;
        const char* observations;  // the report's count of the rows fitted
    } pages[] = {{0, " Number of observations = 4\\par "},
                 {1, " Number of observations = 4\\par "},
                 {2, "Sample size  } = 4\\par "}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        open_new_window();
        table({"t", "T"}, {times(), temperatures()});
        fit_page(p.page);
        EXPECT_EQ(press_solve(), QStringList{kCoolingLeftOut});
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages.front().icon, kes::MsgIcon::Information);
        const QString rtf = report_text();
        EXPECT_TRUE(rtf.contains(QLatin1String(p.observations))) << rtf.toStdString();
        EXPECT_TRUE(rtf.contains(QStringLiteral("{\\cf7  NOTE: ") + kCoolingLeftOut + QStringLiteral("}\\par \\par ")))
            << rtf.toStdString();
    }
}

// Complete readings: the same runs say nothing more, and their reports carry no note.
TEST_F(ReadingsLeftOut, CompleteReadingsAreFittedWithoutANote)
{
    for (const int page : {0, 1, 2}) {
        SCOPED_TRACE(page);
        open_new_window();
        QStringList t = times();
        QStringList temperature = temperatures();
        t[4] = QStringLiteral("4");
        temperature[4] = QStringLiteral("53");
        table({"t", "T"}, {t, temperature});
        fit_page(page);
        EXPECT_EQ(press_solve(), QStringList{});
        EXPECT_FALSE(report_text().contains(QLatin1String("NOTE")));
    }
}

// Other gaps: in one column only, two runs of readings after it, none before it; the readings of a
// column that is not read count for nothing.
TEST_F(ReadingsLeftOut, OtherGapsAreNamedByColumnAndRuns)
{
    const QString rule = QStringLiteral(", are fitted: the readings end at the first row where one of them is empty ");
    QStringList t_gap = times();
    t_gap[4] = QString();
    QStringList t_full = times();
    t_full[4] = QStringLiteral("4");
    QStringList temperature_full = temperatures();
    temperature_full[4] = QStringLiteral("53");
    QStringList two_runs = temperature_full;
    two_runs[7] = QString();
    const struct {
        const char* what;
        std::vector<QStringList> columns;  // t, T, other
        QString told;
    } cases[] = {
        {"a reading without its time", {t_gap, temperature_full, {}},
         "Only rows 1 to 4, where t and T are both filled" + rule + "(row 5). Left out: T in rows 5 to 10."},
        {"a time without its reading", {t_full, temperatures(), {}},
         "Only rows 1 to 4, where t and T are both filled" + rule + "(row 5). Left out: T in rows 6 to 10 (t = 5 to 9)."},
        {"two runs after the gap", {t_full, [&] { QStringList c = two_runs; c[4] = QString(); return c; }(), {}},
         "Only rows 1 to 4, where t and T are both filled" + rule +
             "(row 5). Left out: T in rows 6 and 7 (t = 5 and 6) and rows 9 and 10 (t = 8 and 9)."},
        {"the gap in another column", {t_full, temperature_full, {"1", "2", "", "4"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open_new_window();
        table({"t", "T", "z"}, c.columns);
        fit_page(0);
        EXPECT_EQ(press_solve(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
    }
}

// Too few rows before the gap: the refusal says why, with the readings it could not take.
TEST_F(ReadingsLeftOut, ARefusalForTooFewRowsNamesTheReadingsBelowTheGap)
{
    table({"t", "T"}, {{"0", "1", "", "3", "4"}, {"90", "78", "", "60", "53"}});
    fit_page(2);
    enter_model(QStringLiteral("T"), QStringLiteral("a + b*t + c*t^2"));
    guesses({"80", "-5", "0"});
    EXPECT_EQ(press_solve(),
              QStringList{"Insufficient data sets for regression. Either reduce the number of independent variables or "
                          "add data sets.\rCalculation aborted.\rOnly rows 1 and 2, where t and T are both filled, are "
                          "fitted: the readings end at the first row where one of them is empty (row 3). Left out: T in "
                          "rows 4 and 5 (t = 3 and 4)."});
    EXPECT_TRUE(reports().isEmpty());
}

// The analysis tab: the value shown is the one of the rows read, and the box names the others.
TEST_F(ReadingsLeftOut, TheAnalysisNamesTheReadingsItDoesNotUse)
{
    table({"t", "T"}, {times(), temperatures()});
    show_tab(2);
    part->sstAnalysis->setCurrentIndex(0);
    part->cmbInterpolationMethod->setCurrentIndex(2);  // LINEAR
    part->txtIndepVal->setText(QStringLiteral("2.5"));
    EXPECT_EQ(press_solve(),
              QStringList{"Only rows 1 to 4, where t and T are both filled, are used: the readings end at the first row "
                          "where one of them is empty (row 5). Left out: T in rows 6 to 10 (t = 5 to 9)."});
    EXPECT_EQ(part->txtDepVal->text(), kes::format_number(64));
}

// Prepare Graph says the same of the rows it cannot draw, a gap across every column included.
TEST_F(ReadingsLeftOut, TheScatterGraphNamesTheReadingsBelowTheBlankRow)
{
    table({"t", "T"}, {times(), temperatures()});
    show_tab(3);
    select_only(part->lstGraphYVars, {0});
    EXPECT_EQ(press_solve(), QStringList{"Only rows 1 to 4, where t and T are both filled, can be drawn: the curves of a "
                                         "graph share one x column, and its readings end at the first row where one "
                                         "of them is empty (row 5). Not drawn: T in rows 6 to 10 (t = 5 to 9)."});
    ASSERT_EQ(windows_of_kind<kes::frmGraph>().size(), 1);
    EXPECT_EQ(windows_of_kind<kes::frmGraph>().front()->state().n_points, 4);
}

}  // namespace
