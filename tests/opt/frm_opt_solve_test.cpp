#include "tests/opt/opt_test_support.h"

#include "app/ComputationGuard.h"
#include "app/SolutionCounters.h"
#include "app/basReport.h"
#include "numerics/NR_Public.h"
#include "platform/Clock.h"
#include "platform/RichTextView.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <string>

namespace {

using kes::MsgIcon;
using kes::MsgResult;

const QDateTime kNow(QDate(2024, 3, 5), QTime(10, 0, 0));

class FrmOptSolve : public OptWindowTest {
protected:
    void SetUp() override
    {
        OptWindowTest::SetUp();
        kes::opt_solution_count = 0;
    }

    // Solves with the method at index and returns the report's whole document; empty when no
    // report window opened.
    QString solve(kes::frmOPT& w, int method = 0)
    {
        w.cmbMethod->setCurrentIndex(method);
        const std::size_t before = reports().size();
        w.mnuSolutionItem_Click(1);
        if (reports().size() == before) return {};
        const std::vector<kes::frmSolution*> now = reports();
        for (kes::frmSolution* report : now)
            if (report->windowTitle() == QStringLiteral("Optimization Solution #%1").arg(kes::opt_solution_count))
                return report->txtSolution->rtf_text();
        ADD_FAILURE() << "no report carries the caption of the last solve";
        return {};
    }

    kes::FixedClock clock{kNow, 3};  // every solve appears to take 3 seconds
};

// Sample problem 1 is a spherical bowl: a line search along the gradient reaches its centre
// (1.124, 2.033, -3.40192), where the target is -h = -3012.5, whatever the method. The
// quasi-Newton search takes a first step the size of the variables that already lowers the
// target enough (0.4 of the way in place of 0.5), and a second line search gets there.
TEST_F(FrmOptSolve, TheSampleReportOfEachMethod)
{
    const QString head = R"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fnil MS Sans Serif;}{\f1\froman\fcharset2{\*\fname Symbol;}MT Symbol;}{\f2\fswiss\fcharset177 MS Sans Serif;}{\f3\fswiss\fprq2 Arial;}{\f4\froman Times New Roman;}{\f5\fswiss\fprq2 Times New Roman;}{\f6\fmodern\fprq1 Courier New;}}{\colortbl\red0\green0\blue0;\red0\green0\blue160;\red150\green0\blue0;\red0\green128\blue0;\red128\green128\blue0;\red0\green128\blue128;\red128\green0\blue128;\red254\green0\blue0;}\plain\f3\fs18)"
                         R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par {\cf2\f5\fs20\b Sample problem 1}  {\cf2\f5\fs16  03-05-2024}\par \par )";
    const QString results = R"({\b\cf1\f5\fs20\ul OPT Solution }\par \par )"
                            R"({\cf1\f6  {\ul Variable}    {\ul Ini guess}    {\ul Opt value}}\par )"
                            R"({\f6  x           2            1.124       }\par )"
                            R"({\f6  y           32           2.033       }\par )"
                            R"({\f6  z          -12          -3.40192     }\par )"
                            R"({\f6\cf6  Target F                -3012.5      }\par \par )"
                            R"({\cf1\f6  {\ul Expl var}    {\ul Opt value}}\par )"
                            R"({\f6  h           3012.5      }\par \par )";
    const QString problem = R"({\cf1  The target function as entered by the user}\par  (x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h\par \par )"
                            R"({\cf1  Explicit equations as entered by the user}\par {\cf3\f6  [1] }h = 3012.5\par \par )";
    const QString settings = R"({\cf1  Settings}\par  eps = 1E-09\par  Maximum number of iterations = 100\par \par )";
    const QString general = R"({\cf1  General}\par  degrees of freedom: 3\par  number of explicit equations: 1\par )"
                            R"( number of iterations : %1\par  end of the run: converged\par )"
                            R"( Elapsed time: 3.0000 sec\par \par })";
    struct Case {
        int method;
        QString name;
        bool has_settings;
        int iterations;
    };
    const Case cases[] = {{0, "Conjugate Grad", true, 1}, {1, "Quasi-Newton", true, 2}, {2, "Dfpmin", false, 1}};
    kes::frmOPT* w = new_window();
    w->mnuSample1_Click();
    for (const Case& c : cases) {
        const QString expected = head + results + R"({\b\cf1\f5\fs20\ul OPT Report ()" + c.name + R"()}\par \par )" +
                                 problem + (c.has_settings ? settings : QString()) + general.arg(c.iterations);
        EXPECT_EQ(solve(*w, c.method).toStdString(), expected.toStdString()) << c.name.toStdString();
    }
    EXPECT_EQ(kes::opt_solution_count, 3);
    EXPECT_TRUE(dialogs.messages.empty());
    // The solve leaves the problem as it was.
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "x(0) = 2", ""}));
    EXPECT_TRUE(w->problem_saved());
}

// An optimum above 10000 keeps the digits one below it has; a guess that needs more room widens
// its column and moves the value's heading and the target's value with it.
TEST_F(FrmOptSolve, AnOptimumAboveTenThousandKeepsItsDigits)
{
    kes::frmOPT* w = window_with("(p - 101382.55)^2 + (q - 2)^2", {{"p(0) = 123456789"}, {"q(0) = 0"}});
    ASSERT_EQ(w->traffic_light(), "traffic_green");
    const QString report = solve(*w);
    EXPECT_TRUE(report.contains(R"({\cf1\f6  {\ul Variable}    {\ul Ini guess}        {\ul Opt value}}\par )"
                                R"({\f6  p           1.2345679E+08    101382.55   }\par )"
                                R"({\f6  q           0                2           }\par )"
                                R"({\f6\cf6  Target F                     )"))  // under the optimum
        << report.toStdString();
}

// The elapsed time is the time the solve took, to the millisecond its four decimals show: 40 ms
// read 0.0400 sec, not 0.0000 (or 1.0000 when they span the turn of a second).
TEST_F(FrmOptSolve, TheElapsedTimeIsTheTimeTheSolveTook)
{
    kes::frmOPT* w = window_with("(x - 2)^2", {{"x(0) = 0"}});
    for (const QTime start : {QTime(10, 0, 0), QTime(10, 0, 0, 980)}) {
        kes::FixedClock ticking(QDateTime(QDate(2024, 3, 5), start), std::chrono::milliseconds(40));
        const QString report = solve(*w);
        EXPECT_TRUE(report.endsWith(R"( Elapsed time: 0.0400 sec\par \par })")) << report.toStdString();
    }
}

TEST_F(FrmOptSolve, ReportPartsThatDependOnTheProblem)
{
    kes::frmOPT* w = window_with("(abcdefghij - 3)^2 + c + 0*x2",
                                 {{"x2 = y + 1", "second"}, {"y = 2*abcdefghij", ""},
                                  {"c = if abcdefghij > 100 then 1 else 0", "a {braced} note"},
                                  {"abcdefghij(0) = 1", "the only decision"}});
    ASSERT_EQ(w->traffic_light(), "traffic_green");
    const QString path = write_temp_file("a\\b{c}.kes");
    w->write_problem_file(path);
    dialogs.input_answers.push_back("Title {with} \\ braces");
    w->mnuEditItem_Click(5);
    const QString report = solve(*w);
    // A name is shown whole: its column widens to the longest name, the heading and the target's
    // value with it; a shorter name is followed by blanks up to eight.
    EXPECT_TRUE(report.contains(R"({\cf1\f6  {\ul Variable}      {\ul Ini guess}    {\ul Opt value}}\par )"
                                R"({\f6  abcdefghij    1            3           }\par )"
                                R"({\f6\cf6  Target F                   )"))
        << report.toStdString();
    EXPECT_TRUE(report.contains(R"({\f6  x2         )"));
    // The explicit equations in evaluation order, their right-hand sides with inner blanks.
    EXPECT_TRUE(report.contains(R"({\cf3\f6  [1] }y = 2*abcdefghij\par )"
                                R"({\cf3\f6  [2] }x2 = y + 1\par )"
                                R"({\cf3\f6  [3] }c = if abcdefghij > 100 then 1 else 0\par \par )"))
        << report.toStdString();
    // Comments by their row's name, user text escaped, after the settings.
    EXPECT_TRUE(report.contains(R"(\par \par {\cf1  Comments}\par {\cf6  x2: }second\par )"
                                R"({\cf6  c: }a \{braced\} note\par {\cf6  abcdefghij(0): }the only decision\par \par )"
                                R"({\cf1  General}\par )"))
        << report.toStdString();
    EXPECT_TRUE(report.contains(R"({\cf2\f5\fs20\b Title \{with\} \\ braces})"));
    EXPECT_TRUE(report.contains(R"( number of explicit equations: 3\par )"));
    EXPECT_TRUE(report.contains(QStringLiteral(" Data file: ") + QString(path).replace("\\", "\\\\").replace("{", "\\{").replace("}", "\\}") +
                                QStringLiteral("\\par  Elapsed time: ")))
        << report.toStdString();

    // A problem never saved has no Data file line; without comments no Comments section.
    kes::frmOPT* plain = window_with("(x - 2)^2", {{"x(0) = 0"}});
    const QString plain_report = solve(*plain);
    EXPECT_FALSE(plain_report.contains("Data file"));
    EXPECT_FALSE(plain_report.contains("Comments"));
}

// Rosenbrock's valley from 10 times its standard start, with 10 evaluations a run: each run (the
// first and five from the lower points the check finds beside where one ended) stops on the limit
// while the target still slopes, and the report says both.
TEST_F(FrmOptSolve, AnUnfinishedSearchIsReportedWithThePointReached)
{
    kes::set_item_in_settings("value", "opt_cg_MAXITER", 10);
    kes::set_item_in_settings("value", "opt_cg_eps", 0.001);
    kes::frmOPT* w = window_with("100*(y - x^2)^2 + (1 - x)^2", {{"x(0) = -12"}, {"y(0) = 10"}});
    const QString report = solve(*w, 0);
    const QString reason = "E: Maximum number of function evaluations. The target still slopes at the last point (dF/d";
    EXPECT_TRUE(report.contains(R"(\par \par {\b\cf7\f5\fs20\ul OPT Last Point (not converged) }\par \par )"
                                R"({\cf7\b  )" + reason))
        << report.toStdString();
    EXPECT_TRUE(report.contains(R"(: the method stopped short of a minimum. Solving again from the last point, or by )"
                                R"(another method, may reach it.}\par \par )"
                                R"({\cf1\f6  {\ul Variable}    {\ul Ini guess}    {\ul Last value}}\par )"
                                R"({\f6  x          -12    )"))
        << report.toStdString();
    EXPECT_TRUE(report.contains(" restarts from a lower point found beside where a run ended: 5\\par "));
    EXPECT_TRUE(report.contains(R"({\cf1\f6  {\ul Expl var}    {\ul Last value}}\par )"));
    EXPECT_FALSE(report.contains("Opt value"));
    EXPECT_TRUE(report.contains(R"( eps = 0.001\par  Maximum number of iterations = 10\par )"));
    EXPECT_TRUE(report.contains(R"( end of the run: not converged\par )"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("The minimisation did not converge.\r" + reason));
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(
        "may reach it.\rThe report shows the last point reached, not a minimum."));
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");

    // Dfpmin has no error line of its own, whatever it ends with.
    const QString dfpmin = solve(*w, 2);
    EXPECT_FALSE(dfpmin.contains(" E: "));
    EXPECT_TRUE(dfpmin.contains(R"({\f6  x          -12          )")) << dfpmin.toStdString();
}

// Whatever a method does with a problem, the report shows a point under the optimum's header only
// when it is the optimum; otherwise the report (when there is one) and a box say the run did not
// get there.
TEST_F(FrmOptSolve, OnlyTheOptimumIsShownAsTheOptimum)
{
    struct Case {
        const char* what;
        QString target;
        std::vector<OptRow> rows;
        QString variable;
        std::optional<double> optimum;  // the variable there, in closed form; none without a minimum
        bool every_method_finds_it;
    };
    const Case cases[] = {
        {"valley", "100*(y - x^2)^2 + (1 - x)^2", {{"x(0) = -1.2"}, {"y(0) = 1"}}, "x", 1.0, true},
        // It grows by a factor 100 within 1.5 of the start: a gradient from steps of a fixed size
        // lost its sign there.
        {"steep bowl", "exp((x - 1)^2) + y^2", {{"x(0) = -1.2"}, {"y(0) = 1"}}, "x", 1.0, true},
        // exp(s) = 2 at the minimum.
        {"exp(s) near 2", "(exp(s)-2)^2 + 1", {{"s(0) = 0"}}, "s", std::log(2.0), false},
        // exp(r) - 3 r is least at r = ln 3, and r = exp(s).
        {"through an explicit variable", "exp(r) - 3*r", {{"r = exp(s)"}, {"s(0) = 0"}}, "s",
         std::log(std::log(3.0)), false},
        // r + 1/r falls without bound as r nears 0 from below.
        {"a pole", "r + 1/r", {{"r(0) = -0.1"}}, "r", std::nullopt, false},
    };
    for (const Case& c : cases) {
        kes::frmOPT* w = window_with(c.target, c.rows);
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
            dialogs.messages.clear();
            const QString report = solve(*w, method);
            if (report.contains("OPT Solution")) {
                ASSERT_TRUE(c.optimum.has_value()) << report.toStdString();
                const QRegularExpression row(QStringLiteral(R"(\{\\f6  %1 +\S+ +(\S+) +\})").arg(c.variable));
                const QRegularExpressionMatch shown = row.match(report);
                ASSERT_TRUE(shown.hasMatch()) << report.toStdString();
                EXPECT_NEAR(shown.captured(1).toDouble(), *c.optimum, 1e-5);
                EXPECT_TRUE(report.contains(R"( end of the run: converged\par )"));
                EXPECT_TRUE(dialogs.messages.empty());
                continue;
            }
            EXPECT_FALSE(c.every_method_finds_it) << report.toStdString();
            EXPECT_FALSE(report.contains("Opt value"));
            ASSERT_EQ(dialogs.messages.size(), 1u);
            if (!report.isEmpty()) {
                EXPECT_TRUE(report.contains(R"({\b\cf7\f5\fs20\ul OPT Last Point (not converged) })"));
                EXPECT_TRUE(report.contains(R"( end of the run: not converged\par )"));
                EXPECT_TRUE(dialogs.messages[0].text.startsWith("The minimisation did not converge.\r"));
            }
        }
        delete w;
    }
}

// A point where the gradient vanishes but the target falls beside it, along a pair of variables
// or on one side only, is never shown as the optimum, whichever method stops there: the run goes
// on from a lower point beside it to the minimum beyond, or says there is none.
TEST_F(FrmOptSolve, ASaddleOrInflectionIsNeverShownAsTheOptimum)
{
    struct Case {
        const char* what;
        QString target;
        std::vector<OptRow> rows;
        bool has_minimum;  // then -1.25 at x1 = -x2 = +-sqrt(2.5)
    };
    const Case cases[] = {
        // f(t, t) = -t^2: no minimum; the start is a saddle with a gradient of 0.
        {"saddle between the variables", "x^2 + y^2 - 3*x*y", {{"x(0) = 0"}, {"y(0) = 0"}}, false},
        // Along x1 = x2 every method runs into the saddle at (0, 0); along x1 = -x2 = t the
        // target is -t^2 + 0.2 t^4, least at t^2 = 2.5.
        {"saddle of a quartic from (1, 1)", "x1*x2 + 0.1*(x1^4 + x2^4)", {{"x1(0) = 1"}, {"x2(0) = 1"}}, true},
        {"saddle of a quartic from (2, 2)", "x1*x2 + 0.1*(x1^4 + x2^4)", {{"x1(0) = 2"}, {"x2(0) = 2"}}, true},
        // Along x2 = 0 it is x1^3: level at 0, falling on without bound below.
        {"monkey saddle", "x1^3 - 3*x1*x2^2", {{"x1(0) = 1"}, {"x2(0) = 0"}}, false},
    };
    const QString no_minimum = "the target function seems to have no minimum";
    const QRegularExpression target_f(QStringLiteral(R"(\{\\f6\\cf6  Target F +(\S+) +\})"));
    const QRegularExpression x1_row(QStringLiteral(R"(\{\\f6  x1 +\S+ +(\S+) +\})"));
    const QRegularExpression x2_row(QStringLiteral(R"(\{\\f6  x2 +\S+ +(\S+) +\})"));
    for (const Case& c : cases) {
        kes::frmOPT* w = window_with(c.target, c.rows);
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
            dialogs.messages.clear();
            const QString report = solve(*w, method);
            ASSERT_FALSE(report.isEmpty());
            const QRegularExpressionMatch f = target_f.match(report);
            ASSERT_TRUE(f.hasMatch()) << report.toStdString();
            if (c.has_minimum) {
                // Every method gets there and shows it as the optimum, also where it ran out of
                // evaluations at the minimum before its own gradient test could pass.
                EXPECT_TRUE(report.contains("OPT Solution")) << report.toStdString();
                EXPECT_TRUE(dialogs.messages.empty());
                EXPECT_NEAR(f.captured(1).toDouble(), -1.25, 1e-6);
                const double x1 = x1_row.match(report).captured(1).toDouble();
                EXPECT_NEAR(std::fabs(x1), std::sqrt(2.5), 1e-4);
                EXPECT_NEAR(x2_row.match(report).captured(1).toDouble(), -x1, 1e-4);
                EXPECT_TRUE(report.contains(" restarts from a lower point found beside where a run ended: 1\\par "));
                continue;
            }
            EXPECT_FALSE(report.contains("OPT Solution")) << report.toStdString();
            EXPECT_TRUE(report.contains(R"({\b\cf7\f5\fs20\ul OPT Last Point (not converged) })"));
            EXPECT_TRUE(report.contains(R"( end of the run: not converged\par )"));
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_TRUE(dialogs.messages[0].text.contains(no_minimum, Qt::CaseInsensitive))
                << dialogs.messages[0].text.toStdString();
        }
        delete w;
    }
}

// Costs with a 1/x term fall without bound just beyond their pole at 0: every method shows the
// minimum on the side the user started on, and a start on the far side of the pole of r + 1/r,
// where the target falls into it, is told as a fall without bound.
TEST_F(FrmOptSolve, CostsWithAPoleAreSolvedOnTheirSideOfIt)
{
    struct Case {
        const char* what;
        QString target;
        std::vector<OptRow> rows;
        QString variable;
        double optimum;  // of the variable, in closed form
        double minimum;  // F there
    };
    const double can_r = std::cbrt(2000.0 / (8.0 * 3.14159265358979));  // 8 pi r = 2000 / r^2
    const Case cases[] = {
        {"the 1-litre can", "2*(2*3.14159265358979*r^2) + 2*3.14159265358979*r*h",
         {{"h = 1000/(3.14159265358979*r^2)", "height, cm"}, {"r(0) = 6", "radius, cm"}}, "r", can_r,
         4.0 * 3.14159265358979 * can_r * can_r + 2000.0 / can_r},
        {"400/v + 2v from 80", "400/v + 2*v", {{"v(0) = 80"}}, "v", std::sqrt(200.0), 2.0 * std::sqrt(800.0)},
        {"open box from (20, 2)", "x*y + 64/x + 64/y", {{"x(0) = 20"}, {"y(0) = 2"}}, "x", 4.0, 48.0},
    };
    const QRegularExpression target_f(QStringLiteral(R"(\{\\f6\\cf6  Target F +(\S+) +\})"));
    for (const Case& c : cases) {
        kes::frmOPT* w = window_with(c.target, c.rows);
        const QRegularExpression row(QStringLiteral(R"(\{\\f6  %1 +\S+ +(\S+) +\})").arg(c.variable));
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
            dialogs.messages.clear();
            const QString report = solve(*w, method);
            EXPECT_TRUE(report.contains("OPT Solution")) << report.toStdString();
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_NEAR(row.match(report).captured(1).toDouble(), c.optimum, 1e-4 * c.optimum);
            EXPECT_NEAR(target_f.match(report).captured(1).toDouble(), c.minimum, 1e-5 * c.minimum);
        }
        delete w;
    }

    kes::frmOPT* w = window_with("r + 1/r", {{"r(0) = -0.5"}});
    for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE("r + 1/r from -0.5, method " + std::to_string(method));
        dialogs.messages.clear();
        const QString report = solve(*w, method);
        EXPECT_TRUE(report.contains(R"({\b\cf7\f5\fs20\ul OPT Last Point (not converged) })")) << report.toStdString();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // A run that follows the fall into the pole itself, its differences kept on the pole's near
        // side, finds it keeps decreasing; one that stops beside the pole is told of the fall, at the
        // point's own scale along r, or towards the pole where its probes reach it.
        EXPECT_TRUE(dialogs.messages[0].text.contains(
                        QRegularExpression("The target falls without bound from the last point along r"
                                           "(, towards a pole of the target \\S+ away)?: it is not a minimum, and the "
                                           "target function seems to have no minimum.")) ||
                    dialogs.messages[0].text.contains(
                        "The target function seems to have no minimum (it keeps decreasing)."))
            << dialogs.messages[0].text.toStdString();
    }
}

// An optimum where a divisor passes through 0 under a finite limit: -sin(x)/x has its minimum -1 at
// x = 0, and so has the single slit's intensity, negated, at th = 0. Both are shown as the solution
// by every method, with no box.
TEST_F(FrmOptSolve, AnOptimumOnARemovableZeroOverZeroIsShownAsTheSolution)
{
    const QString slit = "(sin(3.14159*1e-5*sin(th)/500e-9)/(3.14159*1e-5*sin(th)/500e-9))";
    const std::pair<QString, std::vector<OptRow>> cases[] = {
        {"-sin(x)/x", {{"x(0) = 2"}}},
        {"-" + slit + "^2", {{"th(0) = 0.001", "angle, rad"}}},
    };
    const QRegularExpression target_f(QStringLiteral(R"(\{\\f6\\cf6  Target F +(\S+) +\})"));
    const QRegularExpression optimum(QStringLiteral(R"(\{\\f6  (?:x|th) +\S+ +(\S+) +\})"));
    for (const auto& [target, rows] : cases) {
        kes::frmOPT* w = window_with(target, rows);
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(target.toStdString() + ", method " + std::to_string(method));
            dialogs.messages.clear();
            const QString report = solve(*w, method);
            EXPECT_TRUE(report.contains("OPT Solution")) << report.toStdString();
            EXPECT_FALSE(report.contains("not converged")) << report.toStdString();
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_NEAR(target_f.match(report).captured(1).toDouble(), -1.0, 1e-9);
            EXPECT_NEAR(optimum.match(report).captured(1).toDouble(), 0.0, 1e-4);
        }
        delete w;
    }
}

// Sample problem 2 falls without bound as t grows, and so does -exp(t).
TEST_F(FrmOptSolve, ATargetWithoutMinimumIsSaidToHaveNone)
{
    const QString no_minimum = "The target function seems to have no minimum (it keeps decreasing).";
    kes::frmOPT* w = new_window();
    w->mnuSample2_Click();
    const std::pair<QString, std::vector<int>> cases[] = {{QString(), {0, 1, 2}}, {"-exp(t)", {0, 1, 2}}};
    for (const auto& [target, methods] : cases) {
        if (!target.isEmpty()) put_problem(*w, target, {{"t(0) = 3"}});
        for (const int method : methods) {
            SCOPED_TRACE(target.toStdString() + ", method " + std::to_string(method));
            dialogs.messages.clear();
            const QString report = solve(*w, method);
            EXPECT_TRUE(report.contains(QStringLiteral(R"(OPT Last Point (not converged) }\par \par {\cf7\b  )") +
                                        no_minimum + QStringLiteral(R"(}\par )")))
                << report.toStdString();
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The minimisation did not converge.\r") + no_minimum +
                                                    QStringLiteral("\rThe report shows the last point reached, not a minimum."));
        }
    }
}

// What a run that did not converge says: what the check saw, and what may help.
TEST_F(FrmOptSolve, ARefusalSaysWhatTheCheckSaw)
{
    struct Case {
        const char* what;
        QString target;
        std::vector<OptRow> rows;
        int method;
        QString reason;
    };
    const Case cases[] = {
        // s is x^2 computed from terms of 1e12, so the target carries a rounding of about 1e-4:
        // the line searches stall and the check cannot confirm any point they reach.
        {"digits lost to cancellation", "s - 2*x + 2 + (y - 3)^2",
         {{"s = (1000000 + x)^2 - 1000000000000 - 2000000*x"}, {"x(0) = 0"}, {"y(0) = 0"}}, 0,
         "The target's own rounding keeps the check from confirming the last point as a minimum: the target "
         "loses digits in its evaluation (as a difference of nearly equal terms does), so more evaluations "
         "cannot help. A target written to keep its digits may."},
        // The well at 1 is too narrow to reach 10: the exponential underflows to 0 all around.
        {"a plateau", "1 - exp(-1000*(x - 1)^2)", {{"x(0) = 10"}}, 1,
         "The target reads level all around the last point, along every variable as far as its size, so the point "
         "tells nothing of a minimum. Try other initial values."},
        // A steep bowl at 1 with a pole 1e-6 beside its bottom, within the check's probe steps of a
        // variable of size 1.
        {"a minimum closer to a pole than the check's steps", "1E12*(r - 1)^2 + 1E-9/(r - 0.999999)",
         {{"r(0) = 1.5"}}, 1,
         "A pole of the target lies within the check's steps of the last point along r, so it cannot be "
         "confirmed as a minimum."},
        // Level within rounding at the probe step, and falling on below 0.
        {"a constant on an inflection", "1 + x^3", {{"x(0) = 1"}}, 0,
         "The target falls without bound from the last point along -x: it is not a minimum, and the target "
         "function seems to have no minimum."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kes::frmOPT* w = window_with(c.target, c.rows);
        dialogs.messages.clear();
        const QString report = solve(*w, c.method);
        EXPECT_TRUE(report.contains(QStringLiteral(R"(OPT Last Point (not converged) }\par \par {\cf7\b  )") +
                                    c.reason + QStringLiteral(R"(}\par )")))
            << report.toStdString();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The minimisation did not converge.\r") + c.reason +
                                                QStringLiteral("\rThe report shows the last point reached, not a minimum."));
        delete w;
    }

    // ln(x) falls on towards 0, steeper and steeper at its own scale: each run stops on its limit
    // where it still slopes down, and the report says so.
    kes::frmOPT* w = window_with("ln(x)", {{"x(0) = 1"}});
    dialogs.messages.clear();
    const QString report = solve(*w, 0);
    EXPECT_TRUE(report.contains(R"(OPT Last Point (not converged) }\par \par {\cf7\b  E: Maximum number of function )"
                                R"(evaluations. The target still slopes at the last point (dF/dx = )"))
        << report.toStdString();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("The minimisation did not converge.\r"));
    delete w;
}

// A point with nothing lower near it is the minimum, also where the target is level beside it:
// between two kinks, or at the edge of a level region. The report says it is not unique.
TEST_F(FrmOptSolve, AWeakMinimumIsShownAndSaidNotToBeUnique)
{
    const std::pair<QString, std::vector<OptRow>> cases[] = {
        {"abs(x-1)+abs(x-2)", {{"x(0) = 0"}}},
        {"(x>1)*(x-1)^2+y^2", {{"x(0) = 3"}, {"y(0) = 1"}}},
    };
    const QString note = R"({\b\cf1\f5\fs20\ul OPT Solution }\par \par {\cf6  The minimum is not unique: the target )"
                         R"(reads level beside this point, so points near it have the same value.}\par \par )";
    for (const auto& [target, rows] : cases) {
        kes::frmOPT* w = window_with(target, rows);
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(target.toStdString() + ", method " + std::to_string(method));
            dialogs.messages.clear();
            const QString report = solve(*w, method);
            EXPECT_TRUE(report.contains(note)) << report.toStdString();
            EXPECT_TRUE(dialogs.messages.empty());
        }
        delete w;
    }
}

TEST_F(FrmOptSolve, FailuresShowTheirBoxAndWriteNoReport)
{
    struct Case {
        const char* what;
        QString target;
        std::vector<OptRow> rows;
        QString text;  // the box's text, or its beginning when it ends with "..."
        QString title;
        MsgIcon icon;
    };
    const Case cases[] = {
        {"no decision variable", "a", {{"a = 1"}}, "No initial value: write it as a(0) = 1", "Kestrane Guide",
         MsgIcon::Critical},
        {"undefined in the target", "x + q", {{"x(0) = 1"}}, "Target function error.\r...", "Kestrane Guide",
         MsgIcon::Critical},
        {"undefined in an explicit equation", "x + a", {{"x(0) = 1"}, {"a = w"}}, "Explicit expression # 1\r...",
         "Kestrane Guide", MsgIcon::Critical},
        // A trial point outside the domain is no failure of the run; a start outside it is.
        {"evaluation error", "ln(x)", {{"x(0) = -1"}}, "...", "Expression evaluation error", MsgIcon::Critical},
        {"circular definitions", "x + a", {{"x(0) = 1"}, {"a = b + 1"}, {"b = a * 2"}},
         "The solve stopped: Circular definition of explicit variables not allowed.\rDefine each explicit variable "
         "without using itself, directly or through the other explicit equations.",
         "Kestrane Guide", MsgIcon::Critical},
        // The method's own arithmetic on the target's values overflows: the target's evaluation failed.
        {"overflow", "1e300*x^2", {{"x(0) = 10"}},
         "The values went beyond the range of numbers at x = ...",
         "Expression evaluation error", MsgIcon::Critical},
        // A file can bring what the editor refuses. The numerical error of the solve before is
        // gone from the box's last line.
        {"row without =", "x", {{"x(0) = 1"}, {"stray"}},
         "Internal Error trapped.\r(5) Equation 2 has no \"=\" sign.\r", "Kestrane Guide", MsgIcon::Critical},
    };
    for (const Case& c : cases) {
        kes::frmOPT* w = window_with(c.target, c.rows);
        dialogs.messages.clear();
        const int count = kes::opt_solution_count;
        EXPECT_EQ(solve(*w), "") << c.what;
        EXPECT_EQ(kes::opt_solution_count, count + 1) << c.what << ": a failed solve uses a number too";
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        const kes::MessageBoxRequest& box = dialogs.messages[0];
        if (c.text.endsWith("..."))
            EXPECT_TRUE(box.text.startsWith(c.text.chopped(3))) << c.what << ": " << box.text.toStdString();
        else
            EXPECT_EQ(box.text, c.text) << c.what;
        EXPECT_GT(box.text.size(), 3) << c.what;
        EXPECT_EQ(box.title, c.title) << c.what;
        EXPECT_EQ(box.icon, c.icon) << c.what;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what << ": the pointer is back";
        EXPECT_FALSE(kes::computation_running()) << c.what;
        delete w;
    }
}

TEST_F(FrmOptSolve, TheCaptionCountsEverySolveOfTheRun)
{
    kes::frmOPT* first = new_window();
    first->mnuSample1_Click();
    ASSERT_TRUE(first->cmdRun->isVisible());
    first->cmdRun->click();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0]->windowTitle(), "Optimization Solution #1");

    // The counter is shared by every optimization window; each report stays open.
    kes::frmOPT* second = window_with("(x-1)^2", {{"x(0) = 4"}});
    second->mnuSolutionItem(1)->trigger();
    EXPECT_EQ(reports().size(), 2u);
    EXPECT_EQ(kes::opt_solution_count, 2);
}

TEST_F(FrmOptSolve, NoSolveWhileAnotherWindowComputes)
{
    kes::frmOPT* w = new_window();
    w->mnuSample1_Click();
    QWidget other;
    {
        const kes::ComputationScope running(&other);
        w->mnuSolutionItem_Click(1);
    }
    EXPECT_EQ(kes::opt_solution_count, 0);
    EXPECT_TRUE(reports().empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
}

TEST_F(FrmOptSolve, ClearAsksThenEmptiesTheProblem)
{
    kes::frmOPT* w = window_with(kSampleTarget, kSampleRows);
    w->txtTarget->setPlainText(kSampleTarget + " + 0");  // typed: unsaved
    dialogs.message_answers.push_back(MsgResult::Cancel);
    w->mnuSolutionItem_Click(2);
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "Problem not saved. Do you wish to save it now ?");
    EXPECT_EQ(dialogs.messages.back().buttons, kes::MsgButtons::YesNoCancel);
    EXPECT_EQ(w->grdOPT->TextMatrix(1, 1), "h = 3012.5");

    EXPECT_EQ(w->traffic_light(), "traffic_green");

    dialogs.message_answers.push_back(MsgResult::No);
    w->mnuSolutionItem_Click(2);
    EXPECT_EQ(row_texts(*w, 1), QStringList({"", "", ""}));
    EXPECT_EQ(w->target_text(), "");
    EXPECT_TRUE(w->problem_saved());
    // Nothing of the problem that went is shown any more: the window is as a new one.
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    EXPECT_FALSE(w->cmdRun->isVisible());
    EXPECT_TRUE(w->mnuSolutionItem(1)->isEnabled());  // to say what is missing
    EXPECT_EQ(w->stbOPT_panel(1), "Target Variables: 0 ");
    EXPECT_EQ(w->stbOPT_panel(2), "Auxiliary Equations: 0 ");
    EXPECT_EQ(w->stbOPT_panel(3), "");
    EXPECT_EQ(w->variables_summary(), "");
}

// An initial value written as an equation leaves nothing to minimise over: the light stays red
// and the status bar says what to write; a target that no longer parses takes the light too.
TEST_F(FrmOptSolve, TheLightIsGreenOnlyForAProblemThatCanBeSolved)
{
    kes::frmOPT* w = window_with("100*(y - x^2)^2 + (1 - x)^2", {{"x = -1.2"}, {"y(0) = 1"}});
    EXPECT_EQ(w->traffic_light(), "traffic_green");  // x is a constant, y the one decision variable

    put_problem(*w, "(x - 1)^2", {{"x = -1.2"}, {""}});
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    EXPECT_FALSE(w->cmdRun->isVisible());
    EXPECT_TRUE(w->mnuSolutionItem(1)->isEnabled()) << "a red light's Solve (F5) says why";
    EXPECT_EQ(w->stbOPT_panel(1), "Initialized Target Variables: 0 ");
    EXPECT_EQ(w->stbOPT_panel(3), "No initial value: write it as x(0) = -1.2");
    EXPECT_EQ(solve(*w), "");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "No initial value: write it as x(0) = -1.2");

    put_problem(*w, "(x - 1)^2", {{"x(0) = -1.2"}});
    EXPECT_EQ(w->traffic_light(), "traffic_green");
    EXPECT_EQ(w->stbOPT_panel(3), "");

    // An initial value that is not a number, as a file or a paste can bring it: Solve could not
    // read it. The light is red, and Solve says why instead of solving.
    const QString not_a_number = "Error in Equation 2.\rInitialization value for <y> must be a valid number.\r"
                                 "<1.5.2> is not a valid number.";
    put_problem(*w, "(x - 1)^2 + y", {{"x(0) = -1.2"}, {"y(0) = 1.5.2"}});
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    EXPECT_FALSE(w->cmdRun->isVisible());
    ASSERT_TRUE(w->mnuSolutionItem(1)->isEnabled());
    dialogs.messages.clear();
    const int before = kes::opt_solution_count;
    w->mnuSolutionItem(1)->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, not_a_number);
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(kes::opt_solution_count, before);
    EXPECT_TRUE(reports().empty());
    kes::frmOPT* loaded = loaded_window_with("x", {{"x(0) = abc"}});
    EXPECT_EQ(loaded->traffic_light(), "traffic_red");
    loaded->mnuSolutionItem_Click(1);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text,
              "Error in Equation 1.\rInitialization value for <x> must be a valid number.\r<abc> is not a valid number.");
    EXPECT_TRUE(reports().empty());

    put_problem(*w, "(x - 1)^2", {{"x(0) = -1.2"}, {""}});
    EXPECT_EQ(w->traffic_light(), "traffic_green");
    dialogs.messages.clear();
    w->txtTarget->setPlainText("(x - 1)^");
    w->txtTarget_LostFocus();
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    EXPECT_FALSE(w->cmdRun->isVisible());
    EXPECT_TRUE(dialogs.messages.empty()) << "leaving the box tells no syntax error";
    // Program > Solve (F5) solves nothing; it says what is wrong.
    const int solutions = kes::opt_solution_count;
    ASSERT_TRUE(w->mnuSolutionItem(1)->isEnabled());
    w->mnuSolutionItem(1)->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Target Function Error.\rSyntax Error: "));
    EXPECT_EQ(kes::opt_solution_count, solutions);

    // A target typed as a comparison is 0 wherever it fails: the light is red before F5, which
    // says what to write.
    dialogs.messages.clear();
    w->txtTarget->setPlainText("x^2 == 4");
    w->txtTarget_LostFocus();
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    w->mnuSolutionItem(1)->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith("to make x^2 equal 4, minimise (x^2 - 4)^2"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(kes::opt_solution_count, solutions);
    EXPECT_TRUE(reports().empty());
}

}  // namespace
