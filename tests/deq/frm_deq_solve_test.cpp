/*
 * Drives the DEQ window's Solve command from start to finish inside a main window. It covers the
 * field checks and their messages, the equation stores the run fills (deq_var_names, deq_rhs_texts
 * and the explicit lists), the integrator arguments each method gets, the stored output points
 * (ode_kount, ode_xp, ode_yp) and the report, table and graph outputs. Table and graph windows are
 * replaced by recorders through set_deq_result_windows. Ctrl+C is posted as a key event, so it
 * arrives while the run processes events. Failure tests expect one message box, no result window
 * and an idle screen. DeqReportBody fills the global stores by hand and compares the RTF body text
 * exactly.
 */
#include "tests/deq/deq_test_support.h"

#include "app/ComputationGuard.h"
#include "app/SolutionCounters.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/frmInitials.h"
#include "app/frmSolution.h"
#include "deq/DeqResultWindows.h"
#include "graph/frmGraph.h"
#include "table/frmRGT.h"
#include "expr/basParse.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_Public.h"
#include "platform/Clock.h"
#include "platform/RichTextView.h"

#include <QAction>
#include <QComboBox>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include <cmath>
#include <type_traits>

namespace {

using kes::MsgIcon;
using kes::MsgResult;

// A one-equation decay, y' = -y from y = 1, for tests that only need a quick run that succeeds.
const std::vector<Row> kDecay = {{"d(y)/d(t) = -y", "1", ""}};

// Solve commands in a window inside the main window, with the numerical library's boxes and
// progress reports connected as at start-up, a clock that stands still, and recorders in place
// of the data table and graph windows.
class DeqSolve : public DeqWindowTest {
protected:
    // The base SetUp runs first. Then the numerical library's hooks are installed, which TearDown
    // clears again. The solution counter is reset so that report titles start at "#1", and the
    // abort flag is cleared so that an earlier test's Ctrl+C cannot stop this test's run.
    void SetUp() override
    {
        DeqWindowTest::SetUp();
        kes::install_numerics_hooks();
        kes::deq_solution_count = 0;
        kes::calc_aborted = false;
        main_window = new kes::frmMDIKestrane;
        main_window->show();
        // The table opener returns a plain widget holding a Grid and records it in tables. Graphs
        // are only recorded, so no graph window is ever built.
        kes::set_deq_result_windows(
            {[this](const QString& caption, int rows, int cols) { return open_table(caption, rows, cols); },
             [this](const kes::DeqResultGraph& graph) { graphs.push_back(graph); }});
    }

    // Result windows and the message and progress hooks are global, and the lambdas capture this.
    // They are cleared before the base TearDown, so no later test calls into a fixture that no
    // longer exists.
    void TearDown() override
    {
        kes::set_deq_result_windows({});
        kes::set_message_hook({});
        kes::set_progress_hook({});
        DeqWindowTest::TearDown();
    }

    // A problem window in the main window's window area.
    kes::frmDEQ* solve_window(const std::vector<Row>& rows, const QString& initial = QStringLiteral("0"),
                              const QString& final = QStringLiteral("10"))
    {
        // Every problem built here uses t as its independent variable.
        kes::frmDEQ* w = window_with(rows, QStringLiteral("t"), initial, final);
        main_window->add_child(w);
        main_window->show_window(w);
        // Processing events lets the subwindow appear before the run starts, so the focus and
        // visibility checks see it on screen.
        QCoreApplication::processEvents();
        return w;
    }

    // Solution item 1 is Solve. It returns only when the run has ended, been refused or failed,
    // and timers queued beforehand fire during it.
    static void solve(kes::frmDEQ* w) { w->mnuSolutionItem_Click(1); }

    // The report windows open now, oldest first.
    static std::vector<kes::frmSolution*> reports()
    {
        // Searches every widget of the application rather than only the window area, so a report
        // is found wherever it was opened.
        std::vector<kes::frmSolution*> found;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* report = qobject_cast<kes::frmSolution*>(widget)) found.push_back(report);
        return found;
    }

    // The report holds RTF markup, so tests match escaped forms such as \par and \{.
    static QString report_text(const kes::frmSolution* report) { return report->txtSolution->rtf_text(); }

    // Nothing of the run is left on screen: pointer, progress bar, abort hint.
    void expect_idle(const kes::frmDEQ* w) const
    {
        // A null override cursor means the busy pointer was taken down again.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(main_window->prgMain->isVisible());
        EXPECT_FALSE(w->lblAbort->isVisible());
        EXPECT_FALSE(kes::computation_running());
    }

    static void post_ctrl_c(QWidget* target)
    {
        // Ctrl+C as some platforms deliver it: the key and the modifier, no character.
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier));
    }

    // The QPointer fields turn null when the window or grid is deleted, which lets a test see that
    // the user closed the table during the run.
    struct TableHandOff {
        QString caption;
        int rows = 0;
        int cols = 0;
        QPointer<QWidget> window;
        QPointer<kes::Grid> grid;
    };

    // Builds a grid of the requested size and shows its window, then hands both to the code under
    // test, which fills the grid.
    kes::DeqResultTable open_table(const QString& caption, int rows, int cols)
    {
        auto* window = new QWidget;
        auto* grid = new kes::Grid(window);
        grid->setRows(rows);
        grid->setCols(cols);
        window->show();
        tables.push_back({caption, rows, cols, window, grid});
        return {window, grid};
    }

    kes::FixedClock fixed_clock{QDateTime(QDate(2024, 3, 5), QTime(9, 30))};
    kes::frmMDIKestrane* main_window = nullptr;
    std::vector<TableHandOff> tables;
    std::vector<kes::DeqResultGraph> graphs;
};

TEST_F(DeqSolve, FieldChecksComeFirstThenARunNeedsADifferentialEquation)
{
    kes::frmDEQ* w = solve_window({{"k = 2", "n.a.", ""}});
    // The first failing check wins: the name, then the initial value, then the final value, and
    // only then whether there is a differential equation. In the first case the emptied name
    // returns to t, so the empty initial value is reported instead.
    const struct {
        const char* indep;
        const char* initial;
        const char* final;
        const char* message;
        MsgIcon icon;
        const char* title;
    } cases[] = {
        // An emptied name comes back (the window's name cannot be emptied): the interval is asked for.
        {"", "", "", "Initial integration data variable is empty.", MsgIcon::Critical, "Kestrane Guide"},
        {" t", "", "", "Independent variable field ' t' contains invalid variable name", MsgIcon::Critical,
         "Kestrane Guide"},
        {"2t", "0", "1", "Independent variable field '2t' contains invalid variable name", MsgIcon::Critical,
         "Kestrane Guide"},
        {"t", "", "1", "Initial integration data variable is empty.", MsgIcon::Critical, "Kestrane Guide"},
        {"t", "0", "  ", "Final integration data variable is empty.", MsgIcon::Critical, "Kestrane Guide"},
        {"t", "1a", "", "Initial integration data variable is empty or is not numeric\r<1a> is not a valid number.",
         MsgIcon::Critical, "Kestrane Guide"},
        {"t", "0", "ten", "Final integration data variable is empty or is not numeric\r<ten> is not a valid number.",
         MsgIcon::Critical, "Kestrane Guide"},
        {"t", " 0 ", "1e1", "No differential equations have been entered. Solution aborted.", MsgIcon::Exclamation,
         "Kestrane Guide"},
    };
    // deq_solution_count grows on every Solve, even a refused one, so after the n-th case it
    // equals n.
    int count = 0;
    for (const auto& c : cases) {
        dialogs.messages.clear();
        w->txtIndVar->setText(QString::fromLatin1(c.indep));
        w->txtInitVal->setText(QString::fromLatin1(c.initial));
        w->txtFinalVal->setText(QString::fromLatin1(c.final));
        // Focus is moved away first, so the check below proves that the refusal put it back into
        // the box to be fixed.
        w->cmbMethod->setFocus();
        solve(w);
        EXPECT_EQ(kes::deq_solution_count, ++count) << c.message;  // a refused Solve still counts
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.message;
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].icon, c.icon) << c.message;
        EXPECT_EQ(dialogs.messages[0].title, c.title) << c.message;
        // The box to correct has the focus, its text selected, so that what is typed replaces it.
        const QString refused = QString::fromLatin1(c.message);
        // A message starting with "Independent", "Initial" or "Final" names the box to fix. The
        // message about missing equations names none, so box is null and the focus check is
        // skipped.
        QLineEdit* box = refused.startsWith("Independent") ? w->txtIndVar
                         : refused.startsWith("Initial")   ? w->txtInitVal
                         : refused.startsWith("Final")     ? w->txtFinalVal
                                                           : nullptr;
        if (box) {
            EXPECT_EQ(w->focusWidget(), box) << c.message;
            EXPECT_EQ(box->selectedText(), box->text()) << c.message;
        }
        expect_idle(w);
    }
    // Refused runs open neither a report nor a table.
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(tables.empty());
}

TEST_F(DeqSolve, TheTablesHoldTheRowsUpToTheFirstEmptyOne)
{
    // Blanks are padded around names and right-hand sides. An empty fourth row comes before a
    // fifth equation, and only rows 1 to 3 are read.
    kes::frmDEQ* w = solve_window({{"d(y)/d(t) = -k*y", "2", ""},
                                   {"d(z)/d(t) =   y  ", "n.a.", ""},
                                   {" k  = 0.5", "n.a.", ""},
                                   {"", "", ""},
                                   {"d(w)/d(t) = 1", "1", ""}});
    QString name;
    QString expression;
    double initial = -1;
    // Row 2 read by itself gives the name z and the right-hand side y with its blanks trimmed.
    w->parse_diff_row(name, expression, initial, 2);
    EXPECT_EQ(name, "z");
    EXPECT_EQ(expression, "y");
    EXPECT_EQ(initial, 0.0);  // "n.a." starts at 0

    solve(w);
    EXPECT_TRUE(dialogs.messages.empty()) << kes::test::message_texts(dialogs).join("|").toStdString();
    // The stores are 1-based: index 1 is the first equation. The equation d(w)/d(t) below the
    // empty row is not counted, so the count is 2 and not 3.
    ASSERT_EQ(kes::deq_count, 2);
    EXPECT_EQ(kes::deq_var_names[1], "y");
    EXPECT_EQ(kes::deq_var_names[2], "z");
    EXPECT_EQ(kes::deq_rhs_texts[1], "-k*y");
    EXPECT_EQ(kes::deq_rhs_texts[2], "y");
    ASSERT_EQ(kes::deq_explicit_count, 1);
    EXPECT_EQ(kes::deq_explicit_names[1], "k");
    EXPECT_EQ(kes::deq_explicit_texts[1], "0.5");
    EXPECT_EQ(kes::deq_indep_name, "t");
    const std::vector<kes::VarSummary>& summary = w->var_summary();
    ASSERT_EQ(summary.size(), 5u);  // element 0 unused; t, y, z, k
    EXPECT_EQ(summary[2].initial_value, 2.0);
    EXPECT_EQ(summary[3].initial_value, 0.0);
    // y = 2 exp(-t/2) and z = 4 (1 - exp(-t/2)) at t = 10.
    EXPECT_NEAR(summary[2].final_value, 2 * std::exp(-5.0), 1e-5);
    EXPECT_NEAR(summary[3].final_value, 4 * (1 - std::exp(-5.0)), 1e-5);
    // summary[1] is the independent variable, and its final value is the final box's 10.
    EXPECT_EQ(summary[1].final_value, 10.0);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0]->windowTitle(), "Differential Equations Solution #1");
    expect_idle(w);
}

TEST_F(DeqSolve, TwoHundredEquationsAreSolvedOneMoreIsRefused)
{
    std::vector<Row> rows;
    // 150 differential rows, of which the first 50 use a coefficient a1 to a50. With the 50
    // explicit rows below, that makes 200 equations, exactly the limit.
    for (int i = 1; i <= 150; ++i)
        rows.push_back({i <= 50 ? QStringLiteral("d(y%1)/d(t) = -a%1*y%1").arg(i) : QStringLiteral("d(y%1)/d(t) = -y%1").arg(i),
                        QStringLiteral("1"), QString()});
    for (int i = 1; i <= 50; ++i) rows.push_back({QStringLiteral("a%1 = 0.01*%1").arg(i), QStringLiteral("n.a."), QString()});
    kes::frmDEQ* w = solve_window(rows, "0", "1");
    solve(w);
    EXPECT_TRUE(dialogs.messages.empty()) << kes::test::message_texts(dialogs).join("|").toStdString();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_TRUE(report_text(reports()[0]).contains(R"(number of differential equations: 150\par )"));
    EXPECT_TRUE(report_text(reports()[0]).contains(R"(number of explicit equations: 50\par )"));
    // 202 entries: the unused element 0, t, the 150 differential variables and the 50 explicit
    // ones.
    EXPECT_EQ(w->var_summary().size(), 202u);
    // Index 1 is t, so y_i sits at index i + 1. a50 = 0.01*50 = 0.5, and y50 over 0..1 ends at
    // exp(-0.5).
    EXPECT_NEAR(w->var_summary()[51].final_value, std::exp(-0.5), 1e-5);  // y50 with a50 = 0.5

    // One more row of either kind makes 201 equations and is refused. The report count stays at
    // the first run's 1.
    for (const QString& extra : {QStringLiteral("d(z)/d(t) = 1"), QStringLiteral("b = 1")}) {
        std::vector<Row> too_many = rows;
        too_many.push_back({extra, "0", ""});
        put_rows(*w, too_many);
        dialogs.messages.clear();
        solve(w);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, "Too many equations entered. Kestrane can solve up to 200 equations only.");
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(reports().size(), 1u);
        expect_idle(w);
    }
}

TEST_F(DeqSolve, EachMethodTakesItsSettingsOnlyBsScalesItsStepsByTheInterval)
{
    // The same three values go to every method. For RKF45 and RKF56, h and the tolerance come from
    // the first two and hmin stays 0. For BS the first value is the tolerance, and h and hmin come
    // from the next two multiplied by the interval length 10: 0.001 * 10 = 0.01 and 1e-15 * 10 =
    // 1e-14. For STIFF and STIFFBS the values are left unscaled.
    const std::vector<QVariant> values = {QVariant(1e-5), QVariant(0.001), QVariant(1e-15)};
    const struct {
        int method;
        double h;
        double tolerance;
        double hmin;
    } cases[] = {
        {kes::kRkf45, 1e-5, 0.001, 0},
        {kes::kRkf56, 1e-5, 0.001, 0},
        {kes::kBulirschStoer, 0.01, 1e-5, 1e-14},
        {kes::kStiff, 0.001, 1e-5, 1e-15},
        {kes::kStiffBs, 0.001, 1e-5, 1e-15},
    };
    for (const auto& c : cases) {
        // The arguments are the method, the setting values, and the interval's start 0 and end 10.
        const kes::DeqIntegratorArguments a = kes::deq_integrator_arguments(c.method, values, 0, 10);
        EXPECT_DOUBLE_EQ(a.h, c.h) << c.method;
        EXPECT_DOUBLE_EQ(a.tolerance, c.tolerance) << c.method;
        EXPECT_DOUBLE_EQ(a.hmin, c.hmin) << c.method;
    }
    // The keys are the settings table's own.
    for (int method = 0; method < kes::kDeqMethodCount; ++method)
        for (const kes::DeqMethodSetting& s : kes::deq_method_settings(method))
            EXPECT_TRUE(kes::get_item_from_settings("value", s.key).isValid()) << s.key;
    // The RKF methods take two settings and STIFFBS takes three, matching the values used above.
    EXPECT_EQ(kes::deq_method_settings(kes::kRkf45).size(), 2u);
    EXPECT_EQ(kes::deq_method_settings(kes::kStiffBs).size(), 3u);
}

TEST_F(DeqSolve, TheOutputSpacingDividesTheIntervalIntoTheSettingsPointsKeptWithinTheirLimits)
{
    // The interval runs from 2 to 7, length 5, and the spacing is 5 / points. For example 100
    // points give 0.05, and the text "250" is read as 250 and gives 0.02.
    kes::frmDEQ* w = solve_window(kDecay, "2", "7");
    const struct {
        QVariant points;
        double spacing;
    } cases[] = {
        {QVariant(100), 0.05},
        {QVariant(QStringLiteral("250")), 0.02},
        {QVariant(0), 0.25},  // hand-edited: no division by zero
        {QVariant(-40), 0.25},  // nor points stored backwards
        {QVariant(QStringLiteral("abc")), 0.25},
        {QVariant(100000), 0.01},
    };
    for (const auto& c : cases) {
        // The setting is written before each run, and the next Solve reads it.
        kes::set_item_in_settings("value", "deq_Intermediate_data_points", c.points);
        solve(w);
        // Zero, negative and non-numeric values give 0.25, the spacing of 20 points over 5. 100000
        // gives 0.01, the spacing of 500 points, so large counts are capped.
        EXPECT_DOUBLE_EQ(kes::ode_dxsav, c.spacing) << c.points.toString().toStdString();
        // More than half the implied points must be stored: at spacing 0.05 that means more than
        // 50 of 100.
        EXPECT_GT(kes::ode_kount, 5.0 / c.spacing / 2) << c.points.toString().toStdString();
        // The last stored point lands exactly on the final value 7.
        EXPECT_DOUBLE_EQ(kes::ode_xp(kes::ode_kount), 7.0);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DeqSolve, CtrlCStopsTheRunAndYesSolvesAgainWithStiffOnlyOnce)
{
    kes::frmDEQ* w = solve_window(kDecay);
    // The table box is checked so that the STIFF rerun's table shows up in tables.
    w->chkTable->setChecked(true);
    w->grdDiffEq->setFocus();
    ASSERT_NE(w->focusWidget(), nullptr);
    // The key is posted, not sent, so it waits in the queue until the run processes events and
    // arrives during the run.
    post_ctrl_c(w->focusWidget());
    // Answers are used in order: OK for "Calculations aborted.", then Yes to the offer of the
    // Stiff method.
    dialogs.message_answers = {MsgResult::OK, MsgResult::Yes};
    solve(w);
    ASSERT_EQ(dialogs.messages.size(), 2u) << kes::test::message_texts(dialogs).join("|").toStdString();
    EXPECT_EQ(dialogs.messages[0].text, "Calculations aborted.");
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages[1].text, "Would you like to solve this problem using the Stiff method ?");
    EXPECT_EQ(dialogs.messages[1].icon, MsgIcon::Question);
    EXPECT_EQ(dialogs.messages[1].buttons, kes::MsgButtons::YesNo);
    // The second of the two buttons, No, is the default.
    EXPECT_EQ(dialogs.messages[1].default_button, 2);
    EXPECT_EQ(dialogs.messages[1].title, "Kestrane Guide");
    // The second run, with STIFF, has its own number and results.
    EXPECT_EQ(w->cmbMethod->currentIndex(), kes::kStiff);
    EXPECT_FALSE(w->problem_saved());
    EXPECT_EQ(kes::deq_solution_count, 2);
    // The aborted first run left no report, so the only report and table belong to run #2.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0]->windowTitle(), "Differential Equations Solution #2");
    EXPECT_TRUE(report_text(reports()[0]).contains(R"(ODE Report (STIFF))"));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].caption, "ODE Results: STIFF, Solution #2");
    expect_idle(w);

    // With STIFF there is nothing to offer: one box.
    dialogs.messages.clear();
    // The grid still has the focus. This Ctrl+C aborts a STIFF run, and with STIFF already chosen
    // no offer follows.
    post_ctrl_c(w->focusWidget());
    solve(w);
    EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{"Calculations aborted."});
    EXPECT_EQ(kes::deq_solution_count, 3);
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(tables.size(), 1u);
    expect_idle(w);

    // No: the run ends there.
    w->cmbMethod->setCurrentIndex(kes::kBulirschStoer);
    dialogs.messages.clear();
    // OK dismisses the abort box, and No turns down the STIFF offer. The method stays BS and no
    // second run starts, so the counter rises by one only.
    dialogs.message_answers = {MsgResult::OK, MsgResult::No};
    post_ctrl_c(w->focusWidget());
    solve(w);
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(w->cmbMethod->currentIndex(), kes::kBulirschStoer);
    EXPECT_EQ(kes::deq_solution_count, 4);
    EXPECT_EQ(reports().size(), 1u);
}

// While an integration runs, Ctrl+C stops it in whichever window of the program the user has put
// the focus: the problem window, a report, a table beside it, the settings window.
TEST_F(DeqSolve, CtrlCInAnyWindowOfTheProgramStopsTheRunningIntegration)
{
    kes::frmDEQ* w = solve_window(kDecay);
    // The two windows below sit outside the main window's area, so the abort has to work across
    // top-level windows.
    w->cmbMethod->setCurrentIndex(kes::kStiff);  // one box, no offer of another method
    auto* report = new kes::frmSolution;
    main_window->add_child(report);
    main_window->show_window(report);
    const kes::DeqResultTable table = open_table(QStringLiteral("a table"), 3, 3);
    // The settings window is a single shared instance, shown here so that focus can be put in its
    // tree.
    kes::frmInitials& settings = kes::frmInitials::instance();
    settings.show();
    const struct {
        const char* where;
        QWidget* window;
        QWidget* control;
    } targets[] = {
        {"the problem window", main_window, w->grdDiffEq},
        {"a report", main_window, report->txtSolution},
        {"a table beside it", table.window, table.grid},
        {"the settings window", &settings, settings.tvw},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.where);
        target.window->activateWindow();
        target.control->setFocus();
        QCoreApplication::processEvents();
        // Some controls pass focus on to a proxy widget, so the check accepts the proxy when there
        // is one.
        ASSERT_EQ(QApplication::focusWidget(), target.control->focusProxy() ? target.control->focusProxy() : target.control);
        // Pressed while the run goes on: the key waits for the run's first event pass.
        QCoreApplication::postEvent(QApplication::focusWidget(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")));
        dialogs.messages.clear();
        solve(w);
        EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{"Calculations aborted."});
        EXPECT_EQ(reports().size(), 1u);  // the report window put there, no new one
        expect_idle(w);
    }

    // Other keys with C stop nothing, and the box still takes its key.
    w->activateWindow();
    w->txtFinalVal->setFocus();
    // Ctrl+Alt+C and a plain c are queued. Neither stops the run, and the plain c reaches the
    // final box during the run, giving "10c". The run goes on with the 10 it had already read.
    QCoreApplication::postEvent(w->txtFinalVal,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier));
    QCoreApplication::postEvent(w->txtFinalVal,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c")));
    dialogs.messages.clear();
    solve(w);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->txtFinalVal->text(), "10c");
}

// Each run starts with the abort flag cleared: a Ctrl+C typed while nothing ran stops nothing.
TEST_F(DeqSolve, ACtrlCFromBeforeTheRunDoesNotStopIt)
{
    kes::frmDEQ* w = solve_window(kDecay);
    // The flag is set as if Ctrl+C had been pressed while nothing ran. Solve clears it, so the run
    // ends normally with a report.
    kes::calc_aborted = true;
    solve(w);
    EXPECT_TRUE(dialogs.messages.empty()) << kes::test::message_texts(dialogs).join("|").toStdString();
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(DeqSolve, FailuresShowTheirOwnMessageAndLeaveTheProblemAndScreenAsTheyWere)
{
    const struct {
        const char* label;
        std::vector<Row> rows;
        const char* message;  // prefix for the checker's message
        bool prefix_only;
        const char* title;
    } cases[] = {
        {"circular", {{"d(y)/d(t) = a", "1", ""}, {"a = b", "n.a.", ""}, {"b = a", "n.a.", ""}},
         "The solve stopped: Circular definition of explicit variables not allowed.Variable: aExpression: b\rDefine "
         "each explicit variable without using itself, directly or through the other explicit equations.",
         false, "Kestrane Guide"},
        // Not a numerical error: its own description, not the stored numerical message. (Only a run
        // that the variable analysis has not checked meets a start value it cannot read.)
        {"unchecked", {{"d(y)/d(t) = -y", "1e999", ""}},
         "Internal Error trapped (13)\rError in Equation 1.\rInitialization value for <y> must be a valid number.\r"
         "<1e999> is beyond the range of numbers.",
         false, "Kestrane Guide"},
        {"evaluation", {{"d(y)/d(t) = 1/(y-y)", "1", ""}}, "", true, "Expression evaluation error"},
        {"check", {{"d(y)/d(t) = q*y", "1", ""}}, "Differential equation # 1\r", true, "Kestrane Guide"},
    };
    for (const auto& c : cases) {
        kes::frmDEQ* w = solve_window(c.rows);
        w->chkTable->setChecked(true);
        w->chkGraph->setChecked(true);
        const QStringList before = equations(*w);
        dialogs.messages.clear();
        // A message left over from an earlier run must not appear for any of these failures.
        kes::nr_error_message = "Calculations aborted.";  // left by an earlier run
        // The "unchecked" case calls solve_deq directly, leaving out the variable analysis that
        // Solve runs first.
        if (c.label == std::string("unchecked"))
            w->solve_deq();
        else
            solve(w);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.label;
        const kes::MessageBoxRequest& box = dialogs.messages[0];
        // prefix_only cases need the prefix plus at least one more character, since the rest of
        // the text comes from the checker or evaluator.
        if (c.prefix_only)
            EXPECT_TRUE(box.text.startsWith(c.message) && box.text.size() > int(strlen(c.message)))
                << c.label << ": " << box.text.toStdString();
        else
            EXPECT_EQ(box.text, c.message) << c.label;
        // An evaluation failure shows exactly the evaluator's eval_error_message.
        if (c.title == std::string("Expression evaluation error")) {  // the evaluator's first message of the run
            EXPECT_EQ(box.text, QString::fromStdString(kes::eval_error_message));
        }
        EXPECT_EQ(box.icon, MsgIcon::Critical) << c.label;
        EXPECT_EQ(box.title, c.title) << c.label;
        // A failed run leaves the grid's equations exactly as they were before Solve.
        EXPECT_EQ(equations(*w), before) << c.label;
        EXPECT_TRUE(reports().empty()) << c.label;
        EXPECT_TRUE(tables.empty()) << c.label;
        EXPECT_TRUE(graphs.empty()) << c.label;
        expect_idle(w);
    }
}

// An integration that runs out of steps says so and what to try, not that the program failed.
TEST_F(DeqSolve, RunningOutOfStepsSaysWhatToTry)
{
    // Van der Pol with mu = 100 over six relaxation cycles: beyond STIFF's steps.
    kes::frmDEQ* w = solve_window({{"d(y1)/d(t) = y2", "2", ""}, {"d(y2)/d(t) = 100*(1-y1^2)*y2 - y1", "0", ""}},
                                  "0", "1000");
    w->cmbMethod->setCurrentIndex(kes::kStiff);
    solve(w);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // setup is the common middle of the advice, naming where the tolerance setting lives. Each
    // method closes it with its own Setup page name.
    const QString setup = "(a larger \"Indep variable accuracy\" under Ordinary differential equations > ";
    // Where it stopped is the method's business; that it says so in the user's variable is ours.
    const QString text = dialogs.messages[0].text;
    const QString head = "The integration needed more steps than the STIFF method allows and stopped at t = ";
    const QString tail = ", before t = 1000.\rTry the STIFFBS method, or a looser tolerance " + setup +
                         "Stiff in File > Setup).";
    ASSERT_TRUE(text.startsWith(head) && text.endsWith(tail)) << text.toStdString();
    // The stop value is cut out between head and tail, and it must parse as a number strictly
    // between 0 and 1000.
    const double stop = text.mid(head.size(), text.size() - head.size() - tail.size()).toDouble();
    EXPECT_GT(stop, 0.0);
    EXPECT_LT(stop, 1000.0);
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(reports().empty());
    expect_idle(w);

    // Each method that can run out of steps has its advice; other failures keep their own box.
    const struct {
        int method;
        const char* stored;
        QString text;
    } cases[] = {
        {kes::kBulirschStoer, "ODEINT_BS: Too many steps in routine odeint",
         "The integration needed more steps than the BS method allows and stopped before x = 5.\rThe problem may be "
         "stiff: try the STIFF or STIFFBS method, or a looser tolerance " + setup + "BS in File > Setup)."},
        {kes::kBulirschStoer, "ODEINT_BS: Step size too small in odeint",
         "The integration needed a step below the smallest the BS method allows and stopped before x = 5.\rThe "
         "problem may be stiff: try the STIFF or STIFFBS method, or a looser tolerance " + setup + "BS in File > Setup)."},
        {kes::kStiffBs, "ODEINT_BSST: Too many steps in routine odeint",
         "The integration needed more steps than the STIFFBS method allows and stopped before x = 5.\rTry a looser "
         "tolerance " + setup + "Stiff-BS in File > Setup), or a shorter interval."},
        {kes::kStiff, "STIFF: exceeded MAXTRY in stiff",
         "The integration found no step that the STIFF method accepts and stopped before x = 5.\rTry the STIFFBS "
         "method, or a looser tolerance " + setup + "Stiff in File > Setup)."},
        {kes::kStiff, "LUDCMP: Singular matrix in routine ludcmp", ""},
        {kes::kRkf45, "ODEINT_BS: Too many steps in routine odeint", ""},
    };
    // deq_failure_guide takes the method, the library's stored message, the variable's name and
    // the point reached, and returns advice. An empty result means there is no advice for that
    // pair, as for a singular matrix or a BS message under RKF45.
    for (const auto& c : cases)
        EXPECT_EQ(kes::deq_failure_guide(c.method, QLatin1String(c.stored), "x", 5), c.text) << c.stored;
}

// A solution that grows beyond the range of numbers in the method's own sums (y' = 1e308 from
// y(0) = 1e308) is told as the evaluation failure it is, not as a fault of the program.
TEST_F(DeqSolve, ASolutionBeyondTheRangeOfNumbersIsToldAsAnOverflow)
{
    // y starts at 1e308 and grows by 1e308 per unit of t, so the integration's own values pass the
    // largest double within the first step.
    kes::frmDEQ* w = solve_window({{"d(y)/d(t) = 1e308", "1e308", ""}}, "0", "10");
    w->cmbMethod->setCurrentIndex(kes::kRkf45);
    solve(w);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The equation's value is no overflow by itself: the solution's values, where they ran over, are told.
    const QRegularExpression told("^The values went beyond the range of numbers at t = [0-9.E+-]+, y = "
                                  "1\\.[0-9]*E\\+308, where\rd\\(y\\)/d\\(t\\) = 1e308\ris 1E\\+308\\.\rThe solution or the method's steps grew too large on the "
                                  "way\\. Try a shorter interval, or equations scaled to smaller values\\.$");
    // The pattern allows any stop point t. It needs y as 1.x E+308, the equation as entered, and
    // its value 1E+308.
    EXPECT_TRUE(told.match(dialogs.messages[0].text).hasMatch()) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(dialogs.messages[0].title, "Expression evaluation error");
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(reports().empty());
    expect_idle(w);
}

// Steps below the resolution of the independent variable (an interval 1e-13 of its ends long)
// leave it where it was: the Runge-Kutta-Fehlberg pairs stop and say so instead of taking the
// same step for ever.
TEST_F(DeqSolve, StepsThatDoNotMoveTheIndependentVariableStopTheIntegration)
{
    for (const int method : {kes::kRkf45, kes::kRkf56}) {
        // The ends differ only in the fourteenth significant digit, near 1e300, so steps too small
        // to change t come up at once.
        kes::frmDEQ* w = solve_window({{"d(y)/d(t) = -y", "1", ""}}, "1e300", "1.0000000000001e300");
        w->cmbMethod->setCurrentIndex(method);
        dialogs.messages.clear();
        solve(w);
        ASSERT_EQ(dialogs.messages.size(), 1u) << method;
        // The message names the method as the method box shows it, and both ends in E notation.
        EXPECT_EQ(dialogs.messages[0].text, "The " + w->cmbMethod->currentText() +
                                                 " integration needed a step too small to move t and stopped at t = "
                                                 "1E+300, before t = 1.0000000000001E+300.\rTry another method.");
        EXPECT_TRUE(reports().empty());
        expect_idle(w);
    }
}

// A decay counted in atoms, 1e20 of them: the stiff methods once ran out of steps at t = 0, where
// the others answer 1e20 / e; now every method does.
TEST_F(DeqSolve, EveryMethodIntegratesACountOfAtoms)
{
    // N' = -0.001 N over 0..1000 gives N = 1e20 * exp(-1). The tolerance below is a relative one
    // of 1e-6.
    kes::frmDEQ* w = solve_window({{"d(N)/d(t) = -1e-3*N", "1e20", ""}}, "0", "1000");
    // Every method index, from 0 up to the method count, is run on the same window and the same
    // problem.
    for (int method = 0; method < kes::kDeqMethodCount; ++method) {
        w->cmbMethod->setCurrentIndex(method);
        dialogs.messages.clear();
        solve(w);
        const QString name = w->cmbMethod->currentText();
        ASSERT_TRUE(dialogs.messages.empty()) << name.toStdString() << ": "
                                              << kes::test::message_texts(dialogs).join("|").toStdString();
        const kes::VarSummary& n = w->var_summary()[2];
        EXPECT_EQ(n.name, "N");
        EXPECT_NEAR(n.final_value, 1e20 * std::exp(-1.0), 1e-6 * 1e20 * std::exp(-1.0)) << name.toStdString();
        expect_idle(w);
    }
}

TEST_F(DeqSolve, WhileARunGoesOnSolveIsRefusedEverywhereAndItsWindowStaysOpen)
{
    kes::frmDEQ* running = solve_window(kDecay);
    // QPointers turn null if a close destroys the window, which the checks inside the timer use.
    QPointer<kes::frmDEQ> other = new_window();
    main_window->add_child(other);
    QPointer<kes::frmDEQ> guarded = running;
    bool checked = false;
    // A zero-delay timer fires inside the run's own event processing, so these checks see the run
    // still going.
    QTimer::singleShot(0, [&] {
        checked = true;
        EXPECT_TRUE(kes::computing_in(running));
        // Solve from the other window and the Run button of the running one are both refused, and
        // neither changes the counter.
        other->mnuSolutionItem_Click(1);
        running->cmdRun_Click();
        EXPECT_EQ(kes::deq_solution_count, 1);  // refusals are not counted
        // Closing the running window, Close All and closing the main window are all refused while
        // the run lasts. main_window->close() returns false.
        running->close();
        EXPECT_TRUE(guarded);
        main_window->close_all();
        EXPECT_TRUE(guarded);
        EXPECT_TRUE(other && !other->isHidden()) << "Close All closed nothing while the run refused";
        EXPECT_FALSE(main_window->close());
        EXPECT_TRUE(guarded);
        EXPECT_TRUE(running->lblAbort->isVisible());
        EXPECT_TRUE(main_window->prgMain->isVisible());
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    });
    solve(running);
    ASSERT_TRUE(checked);
    ASSERT_TRUE(guarded);
    const QStringList refusal{"A calculation is running. Wait until it ends (Ctrl+C stops an integration)."};
    // Exactly two refusal boxes appear, one per Solve attempt. The refused closes showed none.
    EXPECT_EQ(kes::test::message_texts(dialogs), refusal + refusal);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0]->windowTitle(), "Differential Equations Solution #1");
    expect_idle(running);
    // Afterwards the window closes as usual.
    dialogs.message_answers.push_back(MsgResult::No);  // its problem is not saved
    // With no run going, the window closes after No to the save question. Posting the deferred
    // deletes destroys it, so guarded turns null.
    running->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarded);
}

TEST_F(DeqSolve, ResultsKeepWhatTheWindowSaidWhenTheRunBegan)
{
    kes::frmDEQ* w = solve_window({{"d(y)/d(t) = -y", "1", "decay"}});
    w->chkTable->setChecked(true);
    // These changes fire during the run: method, variable name, comment, report box and the RKF45
    // step setting.
    QTimer::singleShot(0, [&] {
        w->cmbMethod->setCurrentIndex(kes::kBulirschStoer);
        w->txtIndVar->setText("time");
        w->grdDiffEq->setTextMatrix(1, 3, "changed");
        w->chkReport->setChecked(false);
        kes::set_item_in_settings("value", "RKF45_H", 0.5);
    });
    solve(w);
    ASSERT_EQ(reports().size(), 1u);
    const QString text = report_text(reports()[0]);
    // The report still says RKF45, h as read at the start rather than 0.5, variable t and the
    // comment "decay". It opens even though the report box was unchecked during the run.
    EXPECT_TRUE(text.contains(R"(ODE Report (RKF45))"));
    EXPECT_TRUE(text.contains(R"({\f6  }Step size guess. h = 1E-06\par )")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"({\f6  }variable name : t\par )"));
    EXPECT_TRUE(text.contains(R"({\i\cf6 decay })"));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].caption, "ODE Results: RKF45, Solution #1");
    EXPECT_EQ(tables[0].grid->TextMatrix(0, 1), "t");
}

TEST_F(DeqSolve, TheResultTableAndGraphCarryEveryStoredPoint)
{
    // y' = cos t gives y = sin t, z' = k and k = 2y, over 0..4.
    kes::frmDEQ* w = solve_window({{"d(y)/d(t) = cos(t)", "0", ""}, {"d(z)/d(t) = k", "1", ""}, {"k = 2*y", "n.a.", ""}},
                                  "0", "4");
    w->chkTable->setChecked(true);
    w->chkGraph->setChecked(true);
    solve(w);
    ASSERT_TRUE(dialogs.messages.empty());
    // n is the number of stored points. The table, the graph and the checks below all use it.
    const int n = kes::ode_kount;
    ASSERT_GE(n, 90);

    ASSERT_EQ(tables.size(), 1u);
    const TableHandOff& table = tables[0];
    EXPECT_EQ(table.caption, "ODE Results: RKF45, Solution #1");
    // n + 1 rows, header included. Five columns: row number, t, y, z and k.
    EXPECT_EQ(table.rows, n + 1);
    EXPECT_EQ(table.cols, 5);
    ASSERT_TRUE(table.grid);
    const kes::Grid& grid = *table.grid;
    EXPECT_GE(grid.ColWidth(0), 400);  // wider where the last row number needs it
    const QStringList header = {"t", "y", "z", "k"};
    for (int col = 1; col <= 4; ++col) {
        EXPECT_EQ(grid.TextMatrix(0, col), header[col - 1]);
        EXPECT_EQ(grid.ColAlignment(col), kes::GridAlign::LeftCenter);
    }
    // Each cell is format_number's text with the blanks trimmed, compared exactly to the stored
    // doubles.
    const auto text = [](double v) { return kes::trim_blanks(kes::format_number(v)); };
    for (int r = 1; r <= n; ++r) {
        const QStringList expected = {QString::number(r), text(kes::ode_xp(r)), text(kes::ode_yp(1, r)),
                                      text(kes::ode_yp(2, r)), text(kes::ode_explicit_p(1, r))};
        for (int c = 0; c < 5; ++c) ASSERT_EQ(grid.TextMatrix(r, c), expected[c]) << r << "," << c;
    }
    EXPECT_TRUE(table.window->isEnabled());

    ASSERT_EQ(graphs.size(), 1u);
    const kes::DeqResultGraph& graph = graphs[0];
    EXPECT_EQ(graph.caption, "ODE Results Graph, Solution #1");
    EXPECT_EQ(graph.n_points, n);
    EXPECT_EQ(graph.n_curves, 3);
    // Names and visible flags are 1-based with an unused element 0. The differential variables y
    // and z start shown, and the explicit k starts hidden.
    EXPECT_EQ(graph.names, (std::vector<QString>{"", "t", "y", "z", "k"}));
    EXPECT_EQ(graph.visible, (std::vector<bool>{false, true, true, false}));
    // Data has one row for t and one per curve, and one column per stored point, from 1 to n.
    ASSERT_EQ(graph.data.rows(), 4);
    ASSERT_EQ(graph.data.cols(), n);
    for (int k = 1; k <= n; ++k) {
        ASSERT_EQ(graph.data(1, k), kes::ode_xp(k));
        ASSERT_EQ(graph.data(2, k), kes::ode_yp(1, k));
        ASSERT_EQ(graph.data(3, k), kes::ode_yp(2, k));
        ASSERT_EQ(graph.data(4, k), kes::ode_explicit_p(1, k));
    }

    // y = sin t rises to 1 near pi / 2 and falls to sin 4 < 0: its smallest value is its final one.
    const kes::VarSummary& y = w->var_summary()[2];
    EXPECT_EQ(y.name, "y");
    EXPECT_NEAR(y.maximal_value, 1.0, 1e-3);
    EXPECT_NEAR(y.final_value, std::sin(4.0), 1e-5);
    EXPECT_EQ(y.minimal_value, y.final_value);
    EXPECT_EQ(y.initial_value, 0.0);
    ASSERT_EQ(reports().size(), 1u);
}

// A big table is filled in slices with events running between them: the user may close it
// meanwhile, and the rest of the results still come.
TEST_F(DeqSolve, AResultTableClosedWhileItIsFilledIsLeftAlone)
{
    // 150 equations and 500 points make a table large enough to be filled in slices.
    std::vector<Row> rows;
    for (int i = 1; i <= 150; ++i) rows.push_back({QStringLiteral("d(y%1)/d(t) = -y%1").arg(i), "1", ""});
    kes::frmDEQ* w = solve_window(rows, "0", "1");
    w->chkTable->setChecked(true);
    kes::set_item_in_settings("value", "deq_Intermediate_data_points", 500);
    bool closed_while_filling = false;
    bool inert_while_filling = false;
    // The recorder is replaced for this test. The timer records whether the last row is still
    // empty and whether the window is disabled, then deletes the window. The window is the timer's
    // context, so the timer is dropped if the window goes first.
    kes::set_deq_result_windows({[&](const QString& caption, int rows, int cols) {
                                     kes::DeqResultTable table = open_table(caption, rows, cols);
                                     QTimer::singleShot(0, table.window.data(), [&, table, rows] {
                                         closed_while_filling = table.grid->TextMatrix(rows - 1, 0).isEmpty();
                                         inert_while_filling = !table.window->isEnabled();
                                         delete table.window;
                                     });
                                     return table;
                                 },
                                 {}});
    solve(w);
    EXPECT_TRUE(dialogs.messages.empty()) << kes::test::message_texts(dialogs).join("|").toStdString();
    ASSERT_EQ(tables.size(), 1u);
    // The null QPointer shows the window is gone, yet the run still ends with no message and with
    // a report.
    EXPECT_FALSE(tables[0].window);
    EXPECT_TRUE(closed_while_filling);
    EXPECT_TRUE(inert_while_filling);
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(DeqSolve, TheProgramsTableAndGraphWindowsTakeTheResultsAndAreSkippedWhenItHasNone)
{
    // Empty hooks mean the program's own windows. A table or graph opens only once its window kind
    // has been registered.
    kes::set_deq_result_windows({});  // the program's own windows
    kes::frmDEQ* w = solve_window({{"d(y)/d(t) = -y", "1", ""}, {"k = 2*y", "n.a.", ""}});
    w->chkTable->setChecked(true);
    w->chkGraph->setChecked(true);
    w->chkReport->setChecked(false);
    const auto windows = [](auto* kind) {
        std::vector<std::remove_pointer_t<decltype(kind)>*> found;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* window = qobject_cast<decltype(kind)>(widget)) found.push_back(window);
        return found;
    };
    const auto tables_shown = [&] { return windows(static_cast<kes::frmRGT*>(nullptr)); };
    const auto graphs_shown = [&] { return windows(static_cast<kes::frmGraph*>(nullptr)); };
    const auto not_available = [](kes::WindowKind kind) {
        return kes::window_kind_description(kind) + " is not available in this version of Kestrane.";
    };

    // Run #1 opens neither window, and the status bar ends on the message that the graph is not
    // available.
    solve(w);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(tables_shown().empty());
    EXPECT_TRUE(graphs_shown().empty());
    EXPECT_EQ(main_window->statusBar()->currentMessage(), not_available(kes::WindowKind::Graph));
    // Once the table kind is registered, run #2 opens a table. The graph is still reported as
    // unavailable.
    kes::register_rgt_window_kind();
    solve(w);
    EXPECT_EQ(tables_shown().size(), 1u);
    EXPECT_EQ(main_window->statusBar()->currentMessage(), not_available(kes::WindowKind::Graph));
    kes::register_graph_window_kind();
    solve(w);
    EXPECT_TRUE(dialogs.messages.empty());

    ASSERT_EQ(tables_shown().size(), 2u);
    // Runs #2 and #3 each left a table, and run #3's is picked by its title.
    kes::frmRGT* table = tables_shown()[0]->windowTitle().endsWith("#3") ? tables_shown()[0] : tables_shown()[1];
    EXPECT_EQ(table->windowTitle(), "ODE Results: RKF45, Solution #3");
    EXPECT_TRUE(table->isVisible());
    EXPECT_TRUE(table->isEnabled());
    const kes::Grid& grid = *table->grdMain;
    ASSERT_EQ(grid.Rows(), kes::ode_kount + 1);
    // Four columns: row number, t, y and k.
    ASSERT_EQ(grid.Cols(), 4);
    EXPECT_GE(grid.ColWidth(0), 400);  // wider where the last row number needs it
    EXPECT_EQ(grid.TextMatrix(0, 1), "t");
    EXPECT_EQ(grid.TextMatrix(0, 2), "y");
    EXPECT_EQ(grid.TextMatrix(0, 3), "k");
    EXPECT_EQ(grid.TextMatrix(1, 0), "1");
    EXPECT_EQ(grid.TextMatrix(kes::ode_kount, 2), kes::trim_blanks(kes::format_number(kes::ode_yp(1, kes::ode_kount))));
    EXPECT_EQ(grid.TextMatrix(kes::ode_kount, 3),
              kes::trim_blanks(kes::format_number(kes::ode_explicit_p(1, kes::ode_kount))));
    EXPECT_EQ(table->col_transpose_count(), 4);
    for (int col = 1; col <= 4; ++col) EXPECT_EQ(table->get_col_transpose_functions(col), "") << col;
    EXPECT_TRUE(table->table_saved());
    EXPECT_EQ(table->table_title(), "");
    EXPECT_EQ(table->table_path(), "");

    ASSERT_EQ(graphs_shown().size(), 1u);
    const kes::frmGraph* graph = graphs_shown()[0];
    EXPECT_TRUE(graph->isVisible());
    EXPECT_EQ(graph->windowTitle(), "ODE Results Graph, Solution #3");
    const kes::GraphState& state = graph->state();
    EXPECT_EQ(state.n_curves, 2);
    EXPECT_EQ(state.curve_names, (std::vector<QString>{"", "t", "y", "k"}));
    // y is shown and the explicit k is hidden.
    EXPECT_EQ(state.curve_visible, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(state.scatter_connected);
    EXPECT_FALSE(state.draw_points);
    // At the first point y = 1, so k = 2*y = 2.
    EXPECT_EQ(state.curve_data(2, 1), 1.0);
    EXPECT_EQ(state.curve_data(3, 1), 2.0);
}

TEST_F(DeqSolve, EveryExampleSolvedByEveryMethodFillsTheTableFromTheStore)
{
    // The window starts empty, and each sample load fills it.
    kes::frmDEQ* w = solve_window({});
    w->chkTable->setChecked(true);
    w->chkReport->setChecked(false);
    const auto text = [](double v) { return kes::trim_blanks(kes::format_number(v)); };
    for (int sample = 1; sample <= 4; ++sample) {
        for (int method = 0; method < kes::kDeqMethodCount; ++method) {
            // Choosing a method leaves the loaded sample unsaved, so every load is answered No.
            dialogs.message_answers = {MsgResult::No};  // the method changed: the problem is not saved
            switch (sample) {
            case 1: w->mnuSample1_Click(); break;
            case 2: w->mnuSample2_Click(); break;
            case 3: w->mnuSample3_Click(); break;
            default: w->mnuSample4_Click(); break;
            }
            w->cmbMethod->setCurrentIndex(method);
            tables.clear();
            dialogs.messages.clear();
            solve(w);
            const std::string label = std::to_string(sample) + "/" + w->cmbMethod->currentText().toStdString();
            ASSERT_TRUE(dialogs.messages.empty()) << label << kes::test::message_texts(dialogs).join("|").toStdString();
            ASSERT_EQ(tables.size(), 1u) << label;
            const kes::Grid& grid = *tables[0].grid;
            ASSERT_EQ(grid.Rows(), kes::ode_kount + 1) << label;
            // Columns: one per equation, plus the row number and t.
            ASSERT_EQ(grid.Cols(), kes::deq_count + kes::deq_explicit_count + 2) << label;
            // leading_number reads the final box's number, and the last stored point must match
            // it.
            EXPECT_NEAR(kes::ode_xp(kes::ode_kount), kes::leading_number(w->txtFinalVal->text()), 1e-9) << label;
            for (int r = 1; r <= kes::ode_kount; ++r) {
                ASSERT_EQ(grid.TextMatrix(r, 1), text(kes::ode_xp(r))) << label;
                for (int i = 1; i <= kes::deq_count; ++i)
                    ASSERT_EQ(grid.TextMatrix(r, 1 + i), text(kes::ode_yp(i, r))) << label;
                for (int j = 1; j <= kes::deq_explicit_count; ++j)
                    ASSERT_EQ(grid.TextMatrix(r, 1 + kes::deq_count + j), text(kes::ode_explicit_p(j, r))) << label;
            }
        }
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(DeqSolve, TheCounterGoesPast32767)
{
    // 32767 is the largest 16-bit signed value. The counter must go on to 32768, and the title
    // must show it.
    kes::deq_solution_count = 32767;
    kes::frmDEQ* w = solve_window(kDecay);
    solve(w);
    EXPECT_EQ(kes::deq_solution_count, 32768);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0]->windowTitle(), "Differential Equations Solution #32768");
}

TEST_F(DeqSolve, TheReportWindowHoldsTheHeadTheBodyAndTheTimeTaken)
{
    // The stepping clock gives the run an elapsed time of 2.0000 sec in the report.
    kes::FixedClock stepping(QDateTime(QDate(2024, 3, 5), QTime(9, 30)), 2);
    // A problem file titled Tank, with one equation whose comment follows #, start values for t
    // and T, and t(f) = 1.
    const QString path = write_temp_file("tank.kes", "Tank |KESVER05_2\r\nd(T)/d(t) = -T #cool\r\nt(0)=0\r\nT(0)=20\r\nt(f)=1\r\n");
    kes::frmDEQ* w = solve_window({});
    dialogs.message_answers = {MsgResult::No};  // the boxes were typed in
    w->open_deq(true, path);
    ASSERT_EQ(w->problem_path(), path);
    solve(w);
    ASSERT_EQ(reports().size(), 1u);
    const QString text = report_text(reports()[0]);
    // The report opens with rtf_header, the results heading and the problem title, followed by the
    // clock's date.
    EXPECT_TRUE(text.startsWith(QLatin1String(kes::rtf_header) +
                                R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par {\cf2\f5\fs20\b Tank}{\cf2\f5\fs16  03-05-2024,   Rev)"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(R"(\par })"));
    EXPECT_TRUE(text.contains(R"({\f6  }Elapsed time: 2.0000 sec\par {\f6  }Data file: )" + path + R"(\par \par })"))
        << text.toStdString();
    // The file's # comment appears in italics below its equation, in the Comments section.
    EXPECT_TRUE(text.contains(R"({\cf1  Comments}\par {\cf3\f6  [1] }d(T)/d(t) = -T\par {\f6      }{\i\cf6 cool }\par \par )"));
}

// ---- The report body, from a store filled by hand

class DeqReportBody : public ::testing::Test {
protected:
    // Two differential and one explicit equation with three points each are set by hand.
    // temperature1's values are large and small enough to print in E notation: 123456789.25
    // becomes 1.2345679E+08.
    void SetUp() override
    {
        kes::deq_count = 2;
        kes::deq_var_names[1] = "y";
        // The braces in this right-hand side must come out as \{ and \} in the RTF.
        kes::deq_rhs_texts[1] = "-y*{k}";
        kes::deq_var_names[2] = "temperature1";
        kes::deq_rhs_texts[2] = "y";
        kes::deq_explicit_count = 1;
        kes::deq_explicit_names[1] = "k";
        kes::deq_explicit_texts[1] = "2";
        kes::deq_indep_name = "t";
        kes::ode_kount = 3;
        const double x[] = {0, 0.5, 1};
        const double y[] = {1, 3, -0.25};
        const double temperature[] = {20, 123456789.25, 0.000412345678};
        for (int k = 1; k <= 3; ++k) {
            kes::ode_xp(k) = x[k - 1];
            kes::ode_yp(1, k) = y[k - 1];
            kes::ode_yp(2, k) = temperature[k - 1];
            kes::ode_explicit_p(1, k) = 2;
        }
        record.method_text = "RKF45";
        record.indep_text = "t";
        record.x_initial = 0;
        record.x_final = 1;
        // The first two values are the RKF45 step guess h and tolerance eps.
        record.setting_values = {QVariant(1e-6), QVariant(QStringLiteral("0.001"))};
        figures.start = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
        figures.end = figures.start;
    }

    kes::DeqRunRecord record;
    kes::DeqRunFigures figures;
};

TEST_F(DeqReportBody, GoldenWithSummaryEquationsAndIndependentVariable)
{
    // The summary is built from the stores. y's three points 1, 3 and -0.25 give a minimum of
    // -0.25 and a maximum of 3.
    const QString body = kes::deq_report_body(record, kes::deq_var_summary("t"), figures);
    const QString expected = QStringLiteral(
        R"({\b\cf1\f5\fs20\ul Calculated values of the DEQ variables}\par \par )"
        // The name column widens to the longest name, so no name is cut, and each column of
        // numbers to its widest number, moving the headings after it.
        R"( {\f6\cf1 {\ul Variable}     {\ul initial value}  {\ul minimal value}      {\ul maximal value}      {\ul final value}}\par )"
        R"( {\f6 t              0              0                  1                 1            }\par )"
        R"( {\f6 y              1             -0.25               3                -0.25         }\par )"
        R"( {\f6 temperature1   20             4.1234568E-04      1.2345679E+08     4.1234568E-04}\par )"
        R"( {\f6 k              2              2                  2                 2            }\par )"
        R"(\par {\b\cf1\f5\fs20\ul ODE Report (RKF45)}\par \par )"
        R"({\cf1  Differential equations as entered by the user}\par )"
        R"({\cf3\f6  [1] }d(y)/d(t) = -y*\{k\}\par )"
        R"({\cf3\f6  [2] }d(temperature1)/d(t) = y\par )"
        R"(\par {\cf1  Explicit equations as entered by the user}\par )"
        R"({\cf3\f6  [1] }k = 2\par )"
        R"(\par )"
        R"({\cf1  Independent variable }\par )"
        R"({\f6  }variable name : t\par )"
        R"({\f6  }initial value : 0\par )"
        R"({\f6  }final value : 1\par )"
        R"(\par {\cf1  Precision }\par )"
        R"({\f6  }Step size guess. h = 1E-06\par )"
        R"({\f6  }Truncation error tolerance. eps = 0.001\par )"
        R"(\par {\cf1  General}\par )"
        R"({\f6  }number of differential equations: 2\par )"
        R"({\f6  }number of explicit equations: 1\par )");
    EXPECT_EQ(body, expected);
}

TEST_F(DeqReportBody, EachMethodListsItsSettingsAndTheDriversTheirSteps)
{
    // Good and bad step counts appear only for BS, STIFF and STIFFBS, after their three settings.
    figures.good_steps = 41;
    figures.bad_steps = 3;
    const QString accuracy = R"({\f6  }Independent variable accuracy. eps = 1E-05\par )"
                             R"({\f6  }First stepsize guess. h1 = 0.001\par )"
                             R"({\f6  }Minimum allowed stepsize. hmin = 1E-15\par )"
                             R"({\f6  }Good steps = 41\par {\f6  }Bad steps = 3\par )";
    const struct {
        int method;
        const char* text;
        QString precision;
    } cases[] = {
        {kes::kRkf45, "RKF45",
         R"({\f6  }Step size guess. h = 1E-06\par {\f6  }Truncation error tolerance. eps = 0.001\par )"},
        {kes::kRkf56, "RKF56",
         R"({\f6  }Step size guess. h = 1E-06\par {\f6  }Truncation error tolerance. eps = 0.001\par )"},
        {kes::kBulirschStoer, "BS", accuracy},
        {kes::kStiff, "STIFF", accuracy},
        {kes::kStiffBs, "STIFFBS", accuracy},
    };
    for (const auto& c : cases) {
        record.method = c.method;
        record.method_text = c.text;
        // The RKF methods get two setting values and the others three.
        record.setting_values = c.method <= kes::kRkf56
                                    ? std::vector<QVariant>{QVariant(1e-6), QVariant(QStringLiteral("0.001"))}
                                    : std::vector<QVariant>{QVariant(1e-5), QVariant(0.001), QVariant(1e-15)};
        const QString body = kes::deq_report_body(record, kes::deq_var_summary("t"), figures);
        const QString head = R"(\par {\cf1  Precision }\par )";
        // The text between the Precision and General headings is cut out, so each method's
        // precision lines are compared alone.
        const qsizetype from = body.indexOf(head);
        const qsizetype to = body.indexOf(R"(\par {\cf1  General})");
        ASSERT_TRUE(from > 0 && to > from) << c.text;
        EXPECT_EQ(body.mid(from + head.size(), to - from - head.size()), c.precision) << c.text;
        EXPECT_TRUE(body.contains(QStringLiteral(R"(ODE Report (%1)})").arg(c.text))) << c.text;
    }
}

TEST_F(DeqReportBody, CommentsTimeAndDataFileAreWrittenWithTheUsersTextEscaped)
{
    // Row number, equation and comment. Backslashes and braces are escaped, and the blanks before
    // a comment grow with the number's width, so [12] gets one more than [1].
    record.comment_rows = {{"1", "d(y)/d(t) = -y*{k}", R"(decay \ fast)"}, {"12", "k = 2", "rate {1/s}"}};
    // The path is escaped the same way.
    record.path = R"(/home/me/a\b{c}.kes)";
    figures.end = figures.start.addSecs(3);
    const QString body = kes::deq_report_body(record, kes::deq_var_summary("t"), figures);
    EXPECT_TRUE(body.contains(R"(\par {\cf1  Comments}\par )"
                              R"({\cf3\f6  [1] }d(y)/d(t) = -y*\{k\}\par {\f6      }{\i\cf6 decay \\ fast }\par )"
                              R"({\cf3\f6  [12] }k = 2\par {\f6       }{\i\cf6 rate \{1/s\} }\par \par )"
                              R"({\cf1  Independent variable }\par )"))
        << body.toStdString();
    EXPECT_TRUE(body.endsWith(R"({\f6  }number of explicit equations: 1\par )"
                              R"({\f6  }Elapsed time: 3.0000 sec\par )"
                              R"({\f6  }Data file: /home/me/a\\b\{c\}.kes\par )"))
        << body.toStdString();
}

}  // namespace

// y' = y^2 from y(0) = 1 is 1 / (1 - t): it has a pole at t = 1. Every method stops there, and
// says where in the user's variable, that the solution grows without bound there, and that a
// shorter interval helps; never the routine's own words, nor another method or tolerance.
TEST_F(DeqSolve, ASolutionThatGrowsWithoutBoundIsToldWhereItStopped)
{
    // The loop covers each method from kRkf45 up to kStiffBs, each on a fresh window.
    for (int method = kes::kRkf45; method <= kes::kStiffBs; ++method) {
        kes::frmDEQ* w = solve_window({{"d(y)/d(t) = y^2", "1", ""}}, "0", "2");
        w->cmbMethod->setCurrentIndex(method);
        dialogs.messages.clear();
        solve(w);
        const QString method_text = w->cmbMethod->currentText();
        SCOPED_TRACE(method_text.toStdString());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString text = dialogs.messages[0].text;
        SCOPED_TRACE(text.toStdString());
        const QString head = "The " + method_text + " integration stopped at t = ";
        ASSERT_TRUE(text.startsWith(head));
        bool number = false;
        // The stop point is the text up to the first comma after head. It must be a number within
        // 1e-4 of the pole at t = 1.
        const double stop = text.mid(head.size()).section(u',', 0, 0).toDouble(&number);
        ASSERT_TRUE(number);
        EXPECT_NEAR(stop, 1.0, 1e-4);
        EXPECT_TRUE(text.contains(", before t = 2: the solution grows without bound there (y = "));
        EXPECT_TRUE(text.contains("\rNo method or tolerance passes such a point: try a shorter interval, one that "
                                  "ends before t = "));
        // None of these phrases from the library, from other advice, or from an internal error may
        // appear, in any case.
        for (const char* unhelpful : {"in rkf", "step size", " x ", "another method", "looser", "Internal"})
            EXPECT_FALSE(text.contains(QLatin1String(unhelpful), Qt::CaseInsensitive)) << unhelpful;
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_TRUE(reports().empty());
        expect_idle(w);
    }
}
