#include "tests/nle/nle_test_support.h"

#include "app/ComputationGuard.h"
#include "app/SolutionCounters.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/basSettings.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "graph/frmGraph.h"
#include "kes_version.h"
#include "nle/NleReport.h"
#include "nle/NleSolve.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "platform/Clock.h"
#include "platform/RichTextView.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using kes::MsgIcon;

enum Method { fastnewt = 0, safenewt = 1, safebroydn = 2, constrained = 3 };

const QString kDidNotConverge =
    QStringLiteral(R"({\b  Solution did not converge !}\par {\b  Give better first estimates and try again.}\par \par )");
// The Settings section of safenewt with the settings as they come.
const QString kSafenewtSettings = QStringLiteral(R"({\f6  }{\cf1\fs20 Settings }\par )"
                                                 R"({\f6  }Max iterations \tab = 150\par )"
                                                 R"({\f6  }Tolerance F \tab = 1E-07\par )"
                                                 R"({\f6  }Tolerance X\tab = 1E-07\par )"
                                                 R"({\f6  }Tolerance min\tab = 1E-07\par )"
                                                 R"(\par )");
const QString kNoSolution =
    QStringLiteral(R"({\b No solution was found. Please give better first estimates and try again.} \par \par )");
// The report of a range search over which f kept one sign, as far as its first line.
const QString kOneSign = QStringLiteral(R"({\b No solution was found.} \par )");

// The report head of a problem with this title on the test clock's day.
QString head(const QString& title)
{
    return QStringLiteral(R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par {\cf2\f5\fs20\b )") + title +
           QStringLiteral(R"(}{\cf2\f5\fs16  03-07-2024,   Rev%1.%2.%3 }\par \par )")
               .arg(kes::kVersionMajor)
               .arg(kes::kVersionMinor)
               .arg(kes::kVersionRevision);
}

// The window test with a clock that moves one second at every reading (each solve takes one
// second), the numerical library's boxes shown through the scripted dialogs, and solves
// numbered from 1.
class NleSolve : public NleWindowTest {
protected:
    void SetUp() override
    {
        NleWindowTest::SetUp();
        kes::nle_solution_count = 0;
        kes::nr_error_message.clear();
        kes::install_numerics_hooks();
    }

    void TearDown() override
    {
        kes::set_message_hook(nullptr);
        kes::set_progress_hook(nullptr);
        NleWindowTest::TearDown();
    }

    // Empties the grid, then writes the rows from row 1 on.
    void set_rows(const std::vector<Row>& rows)
    {
        grid().setRows(std::max(static_cast<int>(rows.size()) + 1, 11));
        for (int i = 1; i < grid().Rows(); ++i) {
            const Row row = i <= static_cast<int>(rows.size()) ? rows[i - 1] : Row{};
            grid().setTextMatrix(i, 0, QString::number(i));
            grid().setTextMatrix(i, 1, row.equation);
            grid().setTextMatrix(i, 2, row.guess);
            grid().setTextMatrix(i, 3, row.comment);
        }
    }

    // Puts the rows, chooses the method and clicks Solve.
    void solve(std::initializer_list<Row> rows, Method method = safenewt, const QString& lower = {},
               const QString& upper = {})
    {
        put_rows(rows, lower, upper);
        window->cmbMethod->setCurrentIndex(method);
        window->mnuSolutionItem_Click(1);
    }

    // The text of the last report, or "" when none opened.
    QString last_report() const
    {
        const QList<kes::frmSolution*> all = reports();
        return all.isEmpty() ? QString() : all.last()->txtSolution->rtf_text();
    }

    // The values in the "Value" column of a variable's rows in the solution tables of a range
    // search report, in order.
    static std::vector<double> root_values(const QString& report, const QString& name)
    {
        const QString tables = report.left(report.indexOf(QStringLiteral("NLE Report (")));
        const QString row_start = QStringLiteral(R"({\f6  )") + name + u' ';
        std::vector<double> values;
        for (qsizetype at = tables.indexOf(row_start); at >= 0; at = tables.indexOf(row_start, at + 1)) {
            const QString after_name = tables.mid(at + row_start.size()).trimmed();
            values.push_back(after_name.left(after_name.indexOf(u' ')).toDouble());
        }
        return values;
    }

    // The value and residual of a variable's rows in the solution tables of a report, in order.
    static std::vector<std::pair<double, double>> shown_rows(const QString& report, const QString& name)
    {
        const QString tables = report.left(report.indexOf(QStringLiteral("Report (")));
        const QString row_start = QStringLiteral(R"({\f6  )") + name + u' ';
        std::vector<std::pair<double, double>> rows;
        for (qsizetype at = tables.indexOf(row_start); at >= 0; at = tables.indexOf(row_start, at + 1)) {
            const QStringList cells =
                tables.mid(at + row_start.size()).section(u'}', 0, 0).split(u' ', Qt::SkipEmptyParts);
            if (cells.size() >= 2) rows.push_back({cells[0].toDouble(), cells[1].toDouble()});
        }
        return rows;
    }

    QList<kes::frmGraph*> graphs() const { return children<kes::frmGraph>(); }

    kes::FixedClock fixed_clock{QDateTime(QDate(2024, 3, 7), QTime(9, 30, 0)), 1};
};

// ---- The Solve command

TEST_F(NleSolve, RefusalsLeaveTheCounterAndOpenNoReport)
{
    std::vector<Row> too_many;
    for (int i = 1; i <= 201; ++i) too_many.push_back({QStringLiteral("a%1 = %1").arg(i), "n.a."});
    const struct Case {
        const char* what;
        std::vector<Row> rows;
        Method method;
        QString message;
        MsgIcon icon;
    } cases[] = {
        {"constrained, explicit equations alone", {{"a = 1", "n.a."}}, constrained,
         "Constrained NLE method may only be chosen for a system of nonlinear equations. Single NLE not allowed for this.",
         MsgIcon::Critical},
        {"constrained, one equation", {{"f(x) = x - 1", "0"}}, constrained,
         "Constrained NLE method may only be chosen for a system of nonlinear equations. Single NLE not allowed for this.",
         MsgIcon::Critical},
        {"201 equations", too_many, safenewt, "Too many equations entered. Kestrane can solve up to 200 equations only.",
         MsgIcon::Exclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        set_rows(c.rows);
        window->cmbMethod->setCurrentIndex(c.method);
        window->mnuSolutionItem_Click(1);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(dialogs.messages[0].icon, c.icon);
        EXPECT_EQ(kes::nle_solution_count, 0);
        EXPECT_TRUE(reports().isEmpty());
    }

    // 200 equations are solved.
    grid().setRows(201);
    window->cmbMethod->setCurrentIndex(safenewt);
    window->mnuSolutionItem_Click(1);
    EXPECT_EQ(kes::nle_solution_count, 1);
    EXPECT_EQ(reports().size(), 1);

    // While another window computes, Solve is refused before anything else.
    dialogs.messages.clear();
    {
        const kes::ComputationScope elsewhere(nullptr);
        window->cmdRun_Click();
    }
    EXPECT_EQ(message_texts(), QStringList{"A calculation is running. Wait until it ends (Ctrl+C stops an integration)."});
    EXPECT_EQ(kes::nle_solution_count, 1);
}

TEST_F(NleSolve, EverySolveUsesUpANumberAndTheCounterHasNo16BitLimit)
{
    solve({{"a = 1", "n.a."}});
    EXPECT_EQ(reports().last()->windowTitle(), "Nonlinear Equations Solution #1");
    // A solve that fails still takes its number.
    solve({{"a = b + 1", "n.a."}, {"b = a - 1", "n.a."}});
    EXPECT_EQ(reports().size(), 1);
    solve({{"a = 2", "n.a."}});
    EXPECT_EQ(reports().last()->windowTitle(), "Nonlinear Equations Solution #3");

    kes::nle_solution_count = 32767;
    window->cmdRun_Click();
    EXPECT_EQ(reports().last()->windowTitle(), "Nonlinear Equations Solution #32768");
}

// ---- The explicit equations alone

TEST_F(NleSolve, ExplicitEquationsAloneAreEvaluatedInDependencyOrder)
{
    window->problem_title = "Test {1}";
    window->problem_path = R"(/home/u/pro{b}lem\1.kes)";
    solve({{"b = a * 2", "n.a.", "twice a"}, {"a = 3", "n.a."}});
    ASSERT_EQ(reports().size(), 1);
    const QString body = QStringLiteral(
        R"({\b\cf1\f5\fs20\ul Explicit Algebraic Equations Solution }\par \par )"
        R"({\cf1\f6  {\ul Variable}    {\ul Value  }  }  \par )"
        R"({\f6  a           3        }\par )"
        R"({\f6  b           6        }\par )"
        R"(\par )"
        R"({\b\cf1\f5\fs20\ul Explicit Algebraic Equations Report }\par \par )"
        R"({\f6  }{\cf1 Explicit equations }\par )"
        R"({\cf3\f6  [1] }a = 3\par )"
        R"({\cf3\f6  [2] }b = a * 2\par )"
        R"(\par )"
        R"({\f6  }{\cf1 Comments}\par )"
        R"({\cf3\f6  [1] }b = a * 2\par {\f6      }{\i\cf6 twice a }\par )"
        R"(\par )"
        R"({\f6  }{\cf1 General}\par )"
        R"({\f6  }number of implicit equations: 0\par )"
        R"({\f6  }number of explicit equations: 2\par )"
        R"({\f6  }Data file: /home/u/pro\{b\}lem\\1.kes\par )"
        R"({\f6  }Elapsed time: 1.0000 sec\par )");
    EXPECT_EQ(last_report(), kes::rtf_document(head(R"(Test \{1\})") + body));
    EXPECT_TRUE(dialogs.messages.empty());
}

// The elapsed time is the time the solve took, to the millisecond its four decimals show: a
// quarter of a second reads 0.2500 sec (not 0, nor 1 when it spans the turn of a second); a
// solve that took no time at all has no line.
TEST_F(NleSolve, ExplicitEquationsAloneShowTheTimeTheyTookOrNoLine)
{
    const struct {
        int step_ms;  // the clock moves on by this after every reading
        const char* ending;
    } cases[] = {
        {0, R"({\f6  }number of explicit equations: 1\par \par })"},
        {250, R"({\f6  }number of explicit equations: 1\par {\f6  }Elapsed time: 0.2500 sec\par \par })"},
        {1, R"({\f6  }number of explicit equations: 1\par {\f6  }Elapsed time: 0.0010 sec\par \par })"},
    };
    for (const auto& c : cases) {
        kes::FixedClock ticking(QDateTime(QDate(2024, 3, 7), QTime(9, 30, 0, 900)), std::chrono::milliseconds(c.step_ms));
        solve({{"a = 1", "n.a."}});
        EXPECT_TRUE(last_report().endsWith(QLatin1String(c.ending))) << last_report().toStdString();
    }
}

TEST_F(NleSolve, ExplicitEquationFailuresEndWithoutAReport)
{
    const struct Case {
        const char* what;
        std::vector<Row> rows;
        QString text;  // the whole text, or its beginning for a syntax error
        QString title;
    } cases[] = {
        {"circular definition",
         {{"a = b + 1", "n.a."}, {"b = a - 1", "n.a."}},
         "The solve stopped: Circular definition of explicit variables not allowed.\rDefine each explicit variable "
         "without using itself, directly or through the other explicit equations.",
         "Kestrane Guide"},
        {"division by zero", {{"a = 1 / 0", "n.a."}, {"b = 2", "n.a."}}, "Error: Zero denominator not allowed.\r1 / 0",
         "Expression evaluation error."},
        {"syntax error", {{"a = 1 +", "n.a."}}, "Explicit expression # 1\rSyntax Error: ", "Kestrane Guide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        set_rows(c.rows);
        const QList<Row> before = equations();
        window->mnuSolutionItem_Click(1);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        if (c.text.endsWith(' '))
            EXPECT_TRUE(dialogs.messages[0].text.startsWith(c.text)) << dialogs.messages[0].text.toStdString();
        else
            EXPECT_EQ(dialogs.messages[0].text, c.text);
        EXPECT_EQ(dialogs.messages[0].title, c.title);
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
        EXPECT_TRUE(reports().isEmpty());
        EXPECT_EQ(equations(), before);
    }
}

// ---- One equation over a range

TEST_F(NleSolve, RangeSearchReportOfOneRoot)
{
    solve({{"f(x) = x - 2", "1", "the root"}, {"y = x * 3", "n.a."}}, safenewt, "0", "10");
    const QString body = QStringLiteral(
        R"({\b\cf1\f5\fs21\ul NLE Solution }\par \par )"
        R"({\cf1\f6  \ul Variable      Value       f(x)       Ini Guess}\par )"
        R"({\f6  x           2            0            1        }\par )"
        R"({\f6  y           6        }\par )"
        R"(\par )"
        R"({\b\cf1\f5\fs21\ul NLE Report (safenewt)}\par \par )"
        R"({\f6  }{\cf1\fs20 Nonlinear equations }\par )"
        R"({\cf3\f6  [1] }f(x) = x - 2 = 0\par )"
        R"(\par )"
        R"({\f6  }{\cf1\fs20 Explicit equations }\par )"
        R"({\cf3\f6  [1] }y = x * 3\par )"
        R"(\par )"
        R"({\f6  }{\cf1\fs20 Initial values data }\par )"
        R"({\cf3\f6  \ul Variable      Value       f(x)       Ini Guess}\par )"
        R"({\f6  x           1           -1            1        }\par )"
        R"({\f6  y           3        }\par )"
        R"(\par )"
        R"({\f6  }{\cf1\fs20 Comments}\par )"
        R"({\cf3\f6  [1] }f(x) = x - 2\par {\f6      }{\i\cf6 the root }\par )"
        R"(\par )") +
                         kSafenewtSettings +
                         QStringLiteral(
        R"({\f6  }{\cf1\fs20 General}\par )"
        R"({\f6  }Search range:   10 > x >  0\par )"
        R"({\f6  }number of implicit equations: 1\par )"
        R"({\f6  }number of explicit equations: 1\par )"
        R"({\f6  }Elapsed time: 1.0000 sec\par )");
    EXPECT_EQ(last_report(), kes::rtf_document(head("") + body));
    EXPECT_EQ(reports().last()->windowTitle(), "Nonlinear Equations Solution #1");
    EXPECT_EQ(window->nle_min_ini_guess, 0);
    EXPECT_EQ(window->nle_max_ini_guess, 10);
    EXPECT_TRUE(graphs().isEmpty());
}

// k pi for k = first..last.
std::vector<double> sine_roots(int first, int last)
{
    std::vector<double> roots;
    for (int k = first; k <= last; ++k) roots.push_back(k * std::numbers::pi);
    return roots;
}

TEST_F(NleSolve, RangeSearchFindsTheRootsOfEachInterval)
{
    const struct Case {
        const char* what;
        QString equation;
        QString guess;
        QString lower, upper;
        std::vector<double> roots;
    } cases[] = {
        {"two roots", "f(x) = x^2 - 4*x + 3", "0", "0", "10", {1, 3}},
        // The scan runs downwards; the bound 1 is a sample where f is 0: a root, found in
        // scan order.
        {"reversed bounds", "f(x) = x^2 - 4*x + 3", "0", "5", "1", {3, 1}},
        // Samples where f is exactly 0 open no interval but are roots, the bounds included.
        {"a root at the lower bound", "f(x) = sin(x)", "1", "0", "100", sine_roots(0, 31)},
        {"a root at the upper bound", "f(x) = (x - 10)*(x - 3.5)", "0", "0", "10", {3.5, 10}},
        // The samples fall on whole numbers from 0 to 167.
        {"a root on an inner sample", "f(x) = (x - 50)*(x - 100.5)", "0", "0", "167", {50, 100.5}},
        // Roots pi apart are distinct although within 1 % of each other.
        {"close in ratio, far apart", "f(x) = sin(x)", "1000", "1000", "1010",
         {319 * std::numbers::pi, 320 * std::numbers::pi, 321 * std::numbers::pi}},
        // A failing sample reads 0 and leaves the rest of the scan alone.
        {"failing samples", "f(x) = sqrt(x) - 1", "2", "-1", "3", {1}},
        // A failure at the guess does not blind the scan.
        {"failing guess", "f(x) = ln(x) - 1", "0", "1", "5", {std::numbers::e}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        const int before = static_cast<int>(reports().size());
        solve({{c.equation, c.guess}}, safenewt, c.lower, c.upper);
        ASSERT_EQ(reports().size(), before + 1);
        const QString report = last_report();
        const std::vector<double> found = root_values(report, "x");
        EXPECT_EQ(found.size(), c.roots.size());
        if (found.size() != c.roots.size()) continue;
        for (std::size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR(found[k], c.roots[k], 1e-3 * std::max(std::fabs(c.roots[k]), 1.0));
        const int n = static_cast<int>(c.roots.size());
        for (int k = 1; k <= n; ++k)
            EXPECT_EQ(report.contains(QStringLiteral(R"({\f6  }{\cf2\f5 Solution #%1 of %2}\par )").arg(k).arg(n)), n > 1);
        EXPECT_TRUE(dialogs.messages.empty());
    }

    // Over a range too coarse for every root of sin, x = 0 is still among them.
    solve({{"f(x) = sin(x)", "1"}}, safenewt, "0", "1000");
    const std::vector<double> found = root_values(last_report(), "x");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), 0.0);
}

TEST_F(NleSolve, RangeSearchFindsRootsThatTouchZeroLieCloserThanItsSamplesOrBesideWhereFIsUndefined)
{
    const double pi = std::numbers::pi;
    const struct Case {
        const char* what;
        QString equation;
        QString guess;
        QString lower, upper;
        std::vector<double> roots;  // in scan order
    } cases[] = {
        // Double roots beside simple ones: f touches zero without changing sign.
        {"(x - 1)^2 (x + 1)", "f(x) = x^3 - x^2 - x + 1", "0", "-2", "3", {-1, 1}},
        {"(x - 1)^2 (x + 2)", "f(x) = x^3 - 3*x + 2", "0", "-3", "3", {-2, 1}},
        {"(x^2 - 1)^2", "f(x) = x^4 - 2*x^2 + 1", "0", "-2", "2", {-1, 1}},
        {"cos(x) - 1", "f(x) = cos(x) - 1", "0", "-1", "7", {0, 2 * pi}},
        {"x^2 (x - 2), a double root at 0", "f(x) = x^2*(x - 2)", "1", "-1", "3", {0, 2}},
        {"a double root beside the upper bound", "f(x) = (x - 1)^2*(x - 0.5)", "0", "0", "1.002", {0.5, 1}},
        {"a double root at the upper bound", "f(x) = (x - 1)^2*(x - 0.5)", "0", "0", "1", {0.5, 1}},
        // Two roots between neighbouring samples, on either side of 0 and within 1 % of each other.
        {"x^2 - 1e-6", "f(x) = x^2 - 1e-6", "0", "-1", "1", {-1e-3, 1e-3}},
        {"(x - 1)^2 - 1e-6", "f(x) = (x - 1)^2 - 1e-6", "0", "0", "3", {0.999, 1.001}},
        {"(x - 0.002)^2 - 1e-6", "f(x) = (x - 0.002)^2 - 1e-6", "0.5", "-1", "1", {1e-3, 3e-3}},
        // A root between a limit where f is undefined and the first sample where it is not.
        {"Colebrook from 0", "f(fr) = 1/sqrt(fr)+2*log(0.0001/3.7+2.51/(1e5*sqrt(fr)))", "2.5", "0", "5",
         {0.018513866077471637}},
        // With a root elsewhere, so that the fallback from the guess does not run.
        {"sqrt beside its domain", "f(x) = (sqrt(x) - 0.05)*(x - 0.5)", "0.5", "-1", "1", {0.0025, 0.5}},
        {"ln beside its domain", "f(x) = (ln(x) + 6)*(x - 0.5)", "0.5", "0", "1", {std::exp(-6.0), 0.5}},
        {"an undefined stretch inside", "f(x) = (sqrt(x^2 - 1) - 0.1)*(x - 1.5)", "0", "-2", "2",
         {-std::sqrt(1.01), std::sqrt(1.01), 1.5}},
        // A steep root: from the middle of its sample interval a Newton step leaves f's domain or
        // overshoots far; within the bracket narrowed it holds to the root.
        {"sqrt beside its domain, steep", "f(x) = sqrt(x) - 0.001", "0.5", "0", "1", {1e-6}},
        {"arctan, steep beside another root", "f(x) = arctan(1000*(x - 1))*(x + 1)", "0", "-2", "3", {-1, 1}},
        // Roots within one sample interval of a root found, one of them touching zero: they show
        // once the roots found are divided out.
        {"a double root beside a simple one", "f(x) = (x-1)^2*(x-1.01)", "0", "0", "3", {1, 1.01}},
        {"a double root between two simple ones", "f(x) = (x-1)^2*(x-1.01)*(x-0.995)", "0", "0", "3",
         {0.995, 1, 1.01}},
        {"two double roots", "f(x) = (x-2)^2*(x-2.001)^2", "0", "0", "3", {2, 2.001}},
        {"sin(x)*(x - 3.14)", "f(x) = sin(x)*(x-3.14)", "1", "2", "4", {3.14, pi}},
        // A double root where f is a difference of far larger terms: the solver ends at points
        // apart by far more than f's own rounding at them, yet it is one root.
        {"exp(x) - 1 - x", "f(x) = exp(x) - 1 - x", "1", "-2", "2", {0}},
        // Roots of size 1e12, where a difference step of 1e-5 is lost to rounding.
        {"two roots near 1e12", "f(x) = (x-1.01e12)*(x-5e11)", "0", "0", "3e12", {5e11, 1.01e12}},
        {"a double root near 1e12 beside a simple one", "f(x) = (x-1e12)^2*(x-1.01e12)", "0", "0", "3e12",
         {1e12, 1.01e12}},
        // Two samples equally low on either side of a double root beside the one found.
        {"a double root between equal samples", "f(x) = (x-5)^2*(x-5.05)", "0", "0", "10", {5, 5.05}},
        // One root reached from many samples is listed once.
        {"sin(x) over one root", "f(x) = sin(x)", "0.5", "-1", "1", {0}},
        {"x^2", "f(x) = x^2", "0.5", "-1", "1", {0}},
    };
    for (const Case& c : cases) {
        for (const Method method : {fastnewt, safenewt, safebroydn}) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
            dialogs.messages.clear();
            const qsizetype before = reports().size();
            solve({{c.equation, c.guess}}, method, c.lower, c.upper);
            ASSERT_EQ(reports().size(), before + 1) << message_texts().join(" | ").toStdString();
            const QString name = c.equation.mid(2, c.equation.indexOf(u')') - 2);
            const std::vector<double> found = root_values(last_report(), name);
            EXPECT_EQ(found.size(), c.roots.size()) << last_report().left(600).toStdString();
            if (found.size() != c.roots.size()) continue;
            for (std::size_t k = 0; k < found.size(); ++k)
                EXPECT_NEAR(found[k], c.roots[k], 1e-3 * std::max(std::fabs(c.roots[k]), 1e-3));
            EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(" | ").toStdString();
        }
    }
}

TEST_F(NleSolve, AProblemThatSolvedSolvesAgainAfterSaveAndReopen)
{
    // The file keeps the search range and the guess typed: reopened, the problem is the one saved.
    const struct Case {
        const char* what;
        std::vector<Row> rows;
        QString lower, upper;
        std::vector<double> roots;
    } cases[] = {
        // f cannot be evaluated at the lower bound, and the range's midpoint is far from the root.
        {"Colebrook from 0",
         {{"f(fr) = 1/sqrt(fr)+2*log(0.0001/3.7+2.51/(1e5*sqrt(fr)))", "0.02"}},
         "0",
         "5",
         {0.018513866077471637}},
        // The same through an explicit equation, the root below the first sample.
        {"through an explicit equation",
         {{"f(x) = ln(y) + 12", "0.01"}, {"y = x^2", "n.a."}},
         "0",
         "10",
         {std::exp(-6.0)}},
    };
    for (const Case& c : cases) {
        for (const Method method : {fastnewt, safenewt, safebroydn}) {
            SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
            dialogs.messages.clear();
            set_rows(c.rows);
            window->txtnle_min_ini_guess->setText(c.lower);
            window->txtnle_max_ini_guess->setText(c.upper);
            window->cmbMethod->setCurrentIndex(method);
            window->cmdRun_Click();
            const QString name = c.rows[0].equation.mid(2, c.rows[0].equation.indexOf(u')') - 2);
            const std::vector<double> before = root_values(last_report(), name);

            // File > Save As, File > Close, then File > Open in a new window.
            const QString path = temp_path(QStringLiteral("solved%1.kes").arg(method));
            dialogs.save_answers = {kes::ScriptedDialogs::chosen(path, 1)};
            window->mnuFileItem_Click(2);
            window->mnuFileItem_Click(6);
            QCoreApplication::processEvents();
            window = new_window();
            dialogs.open_answers = {kes::ScriptedDialogs::chosen(path)};
            window->mnuFileItem_Click(0);
            ASSERT_EQ(window->problem_path, path);
            EXPECT_EQ(row(1).guess, c.rows[0].guess);
            window->cmdRun_Click();
            const std::vector<double> after = root_values(last_report(), name);

            EXPECT_EQ(after, before);
            ASSERT_EQ(after.size(), c.roots.size());
            for (std::size_t k = 0; k < after.size(); ++k)
                EXPECT_NEAR(after[k], c.roots[k], 1e-4 * c.roots[k]);
            EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(" | ").toStdString();
        }
    }
}

TEST_F(NleSolve, ReversedBoundsNameTheUpperBoundFirst)
{
    solve({{"f(x) = x^2 - 4*x + 3", "0"}}, safenewt, "5", "1");
    EXPECT_TRUE(last_report().contains(R"({\f6  }Search range:   1 > x >  5\par )"));
}

TEST_F(NleSolve, BoundsAreCheckedBeforeTheSearch)
{
    const struct Case {
        QString lower, upper, message;
    } cases[] = {
        {"abc", "10", "Lower boundary guess for NLE is not a valid number.\r<abc> is not a valid number."},
        {"0", "", "Upper boundary guess for NLE is empty."},
        {"2.5", "2.50", "Upper boundary guess is equal to Lower boundary guess."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        dialogs.messages.clear();
        const int counted = kes::nle_solution_count;
        solve({{"f(x) = x - 1", "0"}}, safenewt, c.lower, c.upper);
        EXPECT_EQ(message_texts(), QStringList{c.message});
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
        EXPECT_EQ(kes::nle_solution_count, counted + 1);
        EXPECT_TRUE(reports().isEmpty());
    }
}

TEST_F(NleSolve, NoRootStillReportsAndDrawsTheGraph)
{
    put_rows({{"f(x) = x^2 + 1", "1"}}, "-2", "2");
    window->chkGraph->setChecked(true);
    window->cmdRun_Click();
    ASSERT_EQ(reports().size(), 1);
    const QString report = last_report();
    EXPECT_TRUE(report.contains(QStringLiteral(R"({\b\cf1\f5\fs21\ul NLE Solution }\par \par )") + kOneSign +
                                QStringLiteral(R"(f(x) is positive at every point searched from -2 to 2.\par )")));
    EXPECT_TRUE(report.contains(QStringLiteral(R"(widen it and solve again.\par \par )") +
                                QStringLiteral(R"({\b\cf1\f5\fs21\ul NLE Report (safenewt)})")));

    ASSERT_EQ(graphs().size(), 1);
    const kes::GraphState& g = graphs().front()->state();
    EXPECT_EQ(g.graph_caption, "NLE Graph Solution #1");
    EXPECT_EQ(g.n_points, 167);
    EXPECT_EQ(g.n_curves, 1);
    EXPECT_EQ(g.curve_names, (std::vector<QString>{"", "x", "f(x)"}));
    EXPECT_EQ(g.n_functions, 1);
    EXPECT_EQ(g.func_curves[1], "0");
    EXPECT_TRUE(g.func_visible[1]);
    EXPECT_TRUE(g.scatter_connected);
    EXPECT_FALSE(g.draw_points);
    // The points in the order handed over: the lower bound is not sampled, the last point is the
    // upper bound, and the curve is f there.
    EXPECT_DOUBLE_EQ(g.unsorted_data(1, 1), -2 + 4.0 / 167);
    EXPECT_DOUBLE_EQ(g.unsorted_data(1, 167), 2);
    for (const int p : {1, 84, 167}) {
        const double x = g.unsorted_data(1, p);
        EXPECT_DOUBLE_EQ(g.unsorted_data(2, p), x * x + 1);
    }
}

// A search over which f keeps one sign says so in its report and its box, with what it saw (the
// least |f| and where, f at the bounds) and what to try; a root that only touches zero is still
// found, and a sign change that holds no root (a pole) is no case of one sign.
TEST_F(NleSolve, ARangeOverWhichFKeepsOneSignIsToldWithWhatTheSearchSaw)
{
    const QString widen = QStringLiteral("A root may lie outside the range: widen it and solve again.");
    const struct {
        const char* what;
        QString equation, lower, upper;
        QStringList box;  // its lines after "No solution was found." ("..." ends a line's beginning); empty: none
    } cases[] = {
        {"least at the lower bound", "f(x) = x^2 + 1", "0", "5",
         {"f(x) is positive at every point searched from 0 to 5.",
          "The least |f(x)| seen is 1, at x = 0; f(x) is 1 at the lower bound 0 and 26 at the upper bound 5.",
          "|f(x)| is least at the lower bound: a root may lie below 0. Widen the range past it and solve again."}},
        {"least at the upper bound, negative", "f(x) = -1 - exp(-x)", "0", "5",
         {"f(x) is negative at every point searched from 0 to 5.",
          "The least |f(x)| seen is 1.0067379, at x = 5; f(x) is -2 at the lower bound 0 and -1.0067379 at the upper "
          "bound 5.",
          "From the initial guess 1 the method stopped: ...",
          "|f(x)| is least at the upper bound: a root may lie above 5. Widen the range past it and solve again."}},
        {"bounds given in reverse", "f(x) = x^2 + 1", "5", "0",
         {"f(x) is positive at every point searched from 0 to 5.",
          "The least |f(x)| seen is 1, at x = 0; f(x) is 26 at the lower bound 5 and 1 at the upper bound 0.",
          "|f(x)| is least at the upper bound: a root may lie below 0. Widen the range past it and solve again."}},
        {"least inside the range", "f(x) = (x - 2)^2 + 0.5", "0", "5",
         {"f(x) is positive at every point searched from 0 to 5.",
          "The least |f(x)| seen is 0.5, at x = 2; f(x) is 4.5 at the lower bound 0 and 9.5 at the upper bound 5.",
          widen}},
        // From the guess the method's steps lead out of f's domain: it steps back from there, to
        // where |f(x)| is least.
        {"undefined over half the range", "f(x) = sqrt(x) + 1", "-5", "5",
         {"f(x) is positive at every point searched from -5 to 5 where it can be evaluated (it cannot at 84 of the "
          "168 points scanned).",
          "The least |f(x)| seen is 1, at x = ...",
          "A root may lie outside the range: widen it and solve again."}},
        {"undefined over half the range, the guess outside it", "f(x) = sqrt(-x) + 1", "-5", "5",
         {"f(x) is positive at every point searched from -5 to 5 where it can be evaluated (it cannot at 84 of the "
          "168 points scanned).",
          "The least |f(x)| seen is 1, at x = ...",
          "From the initial guess 1 the method reached a point where f(x) cannot be evaluated (...",
          "A root may lie outside the range: widen it and solve again."}},
        {"values near 1e9", "f(x) = x^2 + 1e9", "-1000", "1000",
         {"f(x) is positive at every point searched from -1000 to 1000.",
          "The least |f(x)| seen is 1.0E+09, at x = ...",
          widen}},
        {"a pole between samples of both signs", "f(x) = 1/(x - 1.5)", "0", "3", {}},
        // Beside the 0/0 at 0 the values read (100 where 1 - (1 + x)^(-60) rounds to 0) are rounding
        // noise: what the search saw is what keeps a digit.
        {"a removable 0/0 at the lower bound", "f(x) = (1 - (1 + x)^(-60))/x*500 + 100", "0", "0.02",
         {"f(x) is positive at every point searched from 0 to 0.02 where it can be evaluated (it cannot at 1 of "
          "the 168 points scanned).",
          "The least |f(x)| seen is 17480.443, at x = 0.02; f(x) is 17480.443 at the upper bound 0.02.",
          "|f(x)| is least at the upper bound: a root may lie above 0.02. Widen the range past it and solve again."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        const qsizetype before = reports().size();
        solve({{c.equation, "1"}}, safenewt, c.lower, c.upper);
        const QStringList boxes = message_texts();
        if (c.box.isEmpty()) {
            EXPECT_FALSE(boxes.join(u' ').contains("every point searched"));
            if (reports().size() > before) {
                EXPECT_FALSE(last_report().contains(kOneSign));
            }
            continue;
        }
        ASSERT_EQ(reports().size(), before + 1) << boxes.join(u'|').toStdString();
        const QString report = last_report();
        EXPECT_TRUE(root_values(report, "x").empty());
        ASSERT_EQ(boxes.size(), 1);
        const QStringList lines = boxes[0].split(u'\r');
        ASSERT_EQ(lines.size(), c.box.size() + 1) << boxes[0].toStdString();
        EXPECT_EQ(lines[0], "No solution was found.");
        // The report says the same, line by line, in place of the root tables.
        const qsizetype at = report.indexOf(kOneSign);
        ASSERT_GE(at, 0);
        const QStringList reported = report.mid(at + kOneSign.size()).split(QStringLiteral(R"(\par )")).mid(0, lines.size());
        for (qsizetype k = 0; k < c.box.size(); ++k) {
            const QString& expected = c.box[k];
            for (const QString& shown : {lines[k + 1], reported[k]}) {
                if (expected.endsWith(QLatin1String("...")))
                    EXPECT_TRUE(shown.startsWith(expected.chopped(3))) << shown.toStdString();
                else
                    EXPECT_EQ(shown, expected);
            }
        }
        EXPECT_EQ(reported.value(c.box.size()), "") << "an empty line after them";
    }

    // The method's stop on its way from the guess is told beside what the search saw.
    kes::set_item_in_settings("value", "newt_MAXITS", 2);
    dialogs.messages.clear();
    solve({{"f(x) = x^2 - 4", "1"}}, safenewt, "5", "10");
    EXPECT_EQ(message_texts(),
              QStringList{"No solution was found.\rf(x) is positive at every point searched from 5 to 10.\r"
                          "The least |f(x)| seen is 21, at x = 5; f(x) is 21 at the lower bound 5 and 96 at the upper "
                          "bound 10.\rFrom the initial guess 1 the method stopped: NEWT: MAXITS exceeded in newt.\r"
                          "|f(x)| is least at the lower bound: a root may lie below 5. Widen the range past it and "
                          "solve again."});
    kes::init_settings(false);

    // Roots that only touch zero keep one sign around them, and are found all the same.
    dialogs.messages.clear();
    solve({{"f(x) = (x - 2)^2*(x + 3)^2", "1"}}, safenewt, "-5", "5");
    const std::vector<double> found = root_values(last_report(), "x");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0], -3, 1e-6);
    EXPECT_NEAR(found[1], 2, 1e-6);
    EXPECT_EQ(message_texts(), QStringList());
}

TEST_F(NleSolve, ResultsThatAreNoRootsAreDropped)
{
    // newt stops at x = 0 with check 1: a local minimum of the merit function whose residual,
    // 0.05, would pass the residual test alone.
    solve({{"f(x) = x^2 + 0.05", "0.5"}}, safenewt, "-1", "1");
    EXPECT_TRUE(last_report().contains(kOneSign));
    EXPECT_TRUE(root_values(last_report(), "x").empty());
}

TEST_F(NleSolve, RootsFoundStandWhenALaterBracketFails)
{
    const struct Case {
        const char* what;
        QString equation;
        QString upper;
        int maxits;
        QStringList boxes;  // their titles
        double root;
    } cases[] = {
        // The sign change at the pole 1 is a bracket without a root, where the evaluation fails;
        // the root 0.5 was accepted before.
        {"evaluation failure", "f(x) = 1/(x-1) + 2", "2", 150, {"Expression evaluation error"}, 0.5},
        // The sign change at the pole 7 holds no root: Newton needs more iterations than allowed
        // beside it, from the middle of the interval and from within the bracket narrowed; that
        // bracket's numerical error drops it, and the search goes on.
        {"numerical error", "f(x) = (x - 2) / (x - 7)", "10", 3, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        kes::set_item_in_settings("value", "newt_MAXITS", c.maxits);
        const int before = static_cast<int>(reports().size());
        solve({{c.equation, "0"}}, safenewt, "0", c.upper);
        QStringList titles;
        for (const kes::MessageBoxRequest& m : dialogs.messages) titles << m.title;
        EXPECT_EQ(titles, c.boxes);
        ASSERT_EQ(reports().size(), before + 1);
        const std::vector<double> found = root_values(last_report(), "x");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0], c.root, 1e-7);
    }
}

TEST_F(NleSolve, FailuresOfTheFallbackAndOfTheRangeEndTheSearch)
{
    kes::set_item_in_settings("value", "newt_MAXITS", 2);
    const struct Case {
        const char* what;
        QString equation, guess, lower, upper, text;
    } cases[] = {
        // f cannot be evaluated over the range: the fallback from the guess needs more iterations
        // than allowed.
        {"fallback", "f(x) = sqrt(x) - 2", "1", "-10", "-5",
         "The safenewt method stopped: NEWT: MAXITS exceeded in newt\rTry a larger iteration limit (\"Max # of "
         "iterations\" under Nonlinear equations > Safe Newton in File > Setup), other initial guesses or another "
         "method."},
        // A range as wide as no number is refused before the scan, not taken for an overflow of f.
        {"span", "f(x) = x", "0", "-1e308", "1e308",
         "The range from the lower to the upper boundary guess is too wide to be searched: its width is beyond the "
         "range of numbers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        solve({{c.equation, c.guess}}, safenewt, c.lower, c.upper);
        EXPECT_EQ(message_texts(), QStringList{c.text});
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_TRUE(reports().isEmpty());
    }
}

// ---- Systems

TEST_F(NleSolve, SystemReport)
{
    solve({{"f(x) = x - 2", "1.5"}, {"f(y) = y - x", "1.5"}, {"z = x * y", "n.a."}});
    const QString body = QStringLiteral(
        R"({\b\cf1\f5\fs21\ul NLES Solution }\par \par )"
        R"({\cf1\f6  \ul Variable      Value       f(x)       Ini Guess}\par )"
        R"({\f6  x           2            0            1.5      }\par )"
        R"({\f6  y           2            0            1.5      }\par )"
        R"({\f6  z           4        }\par )"
        R"(\par )"
        R"({\b\cf1\f5\fs21\ul NLES Report (safenewt)}\par \par )"
        R"({\f6  }{\cf1\fs20 Nonlinear equations }\par )"
        R"({\cf3\f6  [1] }f(x) = x - 2 = 0\par )"
        R"({\cf3\f6  [2] }f(y) = y - x = 0\par )"
        R"(\par )"
        R"({\f6  }{\cf1\fs20 Explicit equations }\par )"
        R"({\cf3\f6  [1] }z = x * y\par )"
        R"(\par )") +
                         kSafenewtSettings +
                         QStringLiteral(
        R"({\f6  }{\cf1\fs20 General}\par )"
        R"({\f6  }number of implicit equations: 2\par )"
        R"({\f6  }number of explicit equations: 1\par )"
        R"({\f6  }Elapsed time: 1.0000 sec\par )");
    EXPECT_EQ(last_report(), kes::rtf_document(head("") + body));
}

TEST_F(NleSolve, NamesThatDifferStayDifferentInTheValueTable)
{
    // Cut to their last eight characters, both names would read "perature": the column widens.
    solve({{"f(feed_temperature) = feed_temperature - 300", "290"},
           {"f(exit_temperature) = exit_temperature - feed_temperature + 20", "270"},
           {"T = exit_temperature", "n.a."}});
    EXPECT_TRUE(last_report().contains(
        R"({\b\cf1\f5\fs21\ul NLES Solution }\par \par )"
        R"({\cf1\f6  \ul Variable              Value       f(x)       Ini Guess}\par )"
        R"({\f6  feed_temperature    300          0            290      }\par )"
        R"({\f6  exit_temperature    280          0            270      }\par )"
        R"({\f6  T                   280      }\par )"))
        << last_report().toStdString();
}

// An ideal-gas pressure above 10000 keeps the digits a value below 10000 has (P = nRT/V =
// 101382.549 Pa), and a number that needs more room widens its own column and moves the headings
// after it, so the rows stay under their headings.
TEST_F(NleSolve, AnIdealGasPressureKeepsItsDigitsAndTheColumnsStayStraight)
{
    put_rows({{"f(P) = P*V - n*R*T", "1e5"},
              {"f(V) = V - 0.0224", "0.02"},
              {"n = 1", "n.a."},
              {"R = 8.314", "n.a."},
              {"T = 273.15", "n.a."},
              {"N = n*6.02214076E23", "n.a."}});
    window->cmbMethod->setCurrentIndex(safenewt);
    grid().setFocus();
    kes::test::press_key(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_TRUE(dialogs.messages.empty()) << message_texts().join(u'|').toStdString();
    const QString report = last_report();
    // N's 14 characters widen the value column by 4.
    EXPECT_TRUE(report.contains(R"({\cf1\f6  \ul Variable      Value           f(x)       Ini Guess}\par )")) << report.toStdString();
    const qsizetype p_row = report.indexOf(R"({\f6  P        )");
    ASSERT_GE(p_row, 0);
    const QString row = report.mid(p_row, report.indexOf(u'}', p_row) + 1 - p_row);
    EXPECT_TRUE(row.startsWith(R"({\f6  P           101382.55       )")) << row.toStdString();
    EXPECT_TRUE(row.endsWith(R"(    100000   })")) << row.toStdString();
    EXPECT_TRUE(report.contains(R"({\f6  N           6.0221408E+23}\par )")) << report.toStdString();
    EXPECT_TRUE(report.contains(R"({\f6  V           0.0224        )")) << report.toStdString();
}

// A name no variable may have, in a file: its guess and range lines still find their rows, and
// F5 says what is wrong instead of doing nothing.
TEST_F(NleSolve, AFileWithANameNoVariableMayHaveIsReadAndF5SaysWhy)
{
    const struct {
        const char* what;
        const char* file;
        QStringList guesses;  // of rows 1 and 2
        const char* light;
        const char* message;
        int solutions;
    } cases[] = {
        {"the analysis refuses the row, as the editor would",
         "Two |KESVER05_1\r\nf(\u0394x) = \u0394x - 2 #\r\nf(y) = y - 1 #\r\n\u0394x(0)=5\r\ny(0)=7\r\n", {"5", "7"},
         "traffic_red", "Syntax Error: invalid character '\u0394'", 0},
        {"a red light's Solve names the row's fault",
         "Red |KESVER05_1\r\nf(x) = x - \u0394y #\r\n\u0394y = 2 #\r\nx(min)=0, x(max)=5\r\n", {" 2.5", "n.a."},
         "traffic_red", "Syntax Error: invalid character '\u0394'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::nle_solution_count = 0;
        window->nles_open(true, write_temp_file("names.kes", c.file));
        EXPECT_EQ(window->count_equations(), 2);
        EXPECT_EQ(QStringList({grid().TextMatrix(1, 2), grid().TextMatrix(2, 2)}), c.guesses);
        EXPECT_EQ(window->traffic_light(), c.light);

        dialogs.messages.clear();
        grid().setFocus();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        kes::test::press_key(QApplication::focusWidget(), Qt::Key_F5);
        EXPECT_EQ(message_texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(kes::nle_solution_count, c.solutions);
        EXPECT_TRUE(reports().isEmpty());
    }
}

// A red light's F5 says why the problem cannot be solved, in a box: one equation with its guess
// and no search range among them. The status bar's panel may show it only in part.
TEST_F(NleSolve, ARedLightsF5SaysWhy)
{
    const struct {
        std::vector<Row> rows;
        const char* lower;
        const char* upper;
        const char* message;
    } cases[] = {
        {{{"f(x) = x - 1", "1"}}, "", "", "Lower boundary guess for NLE is empty."},
        {{{"f(x) = x - 1", "1"}}, "0", "", "Upper boundary guess for NLE is empty."},
        {{{"f(x) = x - 1", "1"}}, "2", "2", "Upper boundary guess is equal to Lower boundary guess."},
        {{{"f(x) = x - k", "1"}}, "0", "5", "The variable k is used but not defined."},
        {{{"f(x) = x - k*m", "1"}}, "0", "5", "The variables k, m are used but not defined."},
        {{{"f(x) = x - a", "1"}, {"f(y) = y - 1", "1"}, {"a = 1", "n.a."}, {"a = 2", "n.a."}}, "", "",
         "The variable a is defined more than once."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        kes::nle_solution_count = 0;
        window->clear_roots_grid();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            grid().setTextMatrix(r, 1, c.rows[i].equation);
            grid().setTextMatrix(r, 2, c.rows[i].guess);
        }
        window->update_num_vars();
        window->txtnle_min_ini_guess->setText(c.lower);
        window->txtnle_max_ini_guess->setText(c.upper);
        ASSERT_EQ(window->traffic_light(), "traffic_red");

        dialogs.messages.clear();
        grid().setFocus();
        kes::test::press_key(QApplication::focusWidget(), Qt::Key_F5);
        EXPECT_EQ(message_texts(), QStringList{c.message});
        // The search bounds are the range search's own check, which comes after the count.
        const bool bounds = QString(c.message).contains("boundary");
        EXPECT_EQ(kes::nle_solution_count, bounds ? 1 : 0);
        // A refused bound takes the focus, its text selected, to be corrected; an equal upper
        // bound is the one to change.
        if (bounds) {
            QLineEdit* box = QString(c.message).startsWith("Lower") ? window->txtnle_min_ini_guess
                                                                    : window->txtnle_max_ini_guess;
            EXPECT_EQ(window->focusWidget(), box);
            EXPECT_EQ(box->selectedText(), box->text());
        }
        EXPECT_TRUE(reports().isEmpty());
    }
}

TEST_F(NleSolve, SystemsWithoutARootAreNotReportedAsConverged)
{
    // Each ends with a residual sum far below 10.
    const struct Case {
        const char* what;
        std::vector<Row> rows;
        Method method;
        std::vector<std::pair<const char*, double>> settings;
        bool converged;
    } cases[] = {
        {"newt stops at a minimum with check 1", {{"f(x) = x^2 + 1", "1"}, {"f(y) = y - 1", "0"}}, safenewt, {}, false},
        // Its loose step test stops newt at 2.05, from where the check's Newton steps settle on the
        // root within that tolerance: the root is shown.
        {"newt stops on a loose step test beside the root",
         {{"f(x) = x^2 - 4", "1"}, {"f(y) = y - x", "0"}}, safenewt, {{"newt_TOLX", 0.5}}, true},
        {"mnewt runs out of trials", {{"f(x) = x^2 - 4", "1"}, {"f(y) = y - x", "0"}}, fastnewt,
         {{"mnewt_n", 4}, {"mnewt_tolx", 0}}, false},
        {"mnewt converges", {{"f(x) = x^2 - 4", "1"}, {"f(y) = y - x", "0"}}, fastnewt, {}, true},
    };
    // The table's header up to its first number column, which widens for a long number.
    const QString table_start = QString::fromLatin1(kes::kSolutionTableHeader).section(QStringLiteral("Value"), 0, 0) + "Value";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kes::init_settings(false);
        for (const auto& [key, value] : c.settings) kes::set_item_in_settings("value", key, value);
        set_rows(c.rows);
        window->cmbMethod->setCurrentIndex(c.method);
        window->cmdRun_Click();
        const QString report = last_report();
        EXPECT_LT(kes::residual_sum(kes::nle_fvec, 2), 2);
        EXPECT_EQ(report.contains(QStringLiteral(R"({\b\cf1\f5\fs21\ul NLES Solution }\par \par )") +
                                  kDidNotConverge + table_start),
                  !c.converged);
        EXPECT_EQ(report.contains("Solution did not converge"), !c.converged);
    }
}

TEST_F(NleSolve, APointIsShownAsARootOnlyWhereNewtonStepsConfirmIt)
{
    // No root: the lifted ones end at a minimum of |f| whose residuals, near 1e-5, are small but
    // cannot fall; exp(-x) ends where it has fallen below TOLF (at 17), and fastnewt runs from the
    // pole of 1/(x - 1) out to -1.7e7, where it has too: small residuals, but Newton steps that
    // grow or stay as large. Roots: those where the Jacobian is singular, approached only linearly
    // (by (m - 1) / m a step at a root of multiplicity m), which the methods leave as far as 0.34
    // from the root of (x - 1)^15 with residuals below TOLF; one whose terms of 1e10 leave
    // residuals far above TOLF where its unknowns are right to nine digits, and above TOLF even at
    // the closest double to its root 1/3; a steep one; a double root at 1e6, where the residuals
    // are rounding of terms of 1e12 long before the unknowns stop moving within Tolerance X; and a
    // loose Tolerance X that stops safenewt at 2.0001, a Newton step from the root of x^2 - 4.
    const std::vector<Method> systems = {fastnewt, safenewt, safebroydn, constrained};
    const std::vector<Method> single = {fastnewt, safenewt, safebroydn};
    const auto powell = [](const QString& lift) {
        return std::vector<Row>{{"f(x1) = x1 + 10 * x2", "3"},
                                {"f(x2) = sqrt(5) * (x3 - x4)", "-1"},
                                {"f(x3) = (x2 - 2 * x3)^2" + lift, "0"},
                                {"f(x4) = sqrt(10) * (x1 - x4)^2", "1"}};
    };
    // x = the right-hand side, and y = x.
    const auto with_y = [](const QString& f, const QString& guess) {
        return std::vector<Row>{{"f(x) = " + f, guess}, {"f(y) = y - x", "0"}};
    };
    struct Case {
        std::string what;
        std::vector<Row> rows;
        std::vector<Method> methods;
        QString lower, upper;       // a range search, when given
        std::vector<double> roots;  // the solution, or the roots found; empty: none
        double tolerance;
        double residual = 1e-7;  // the largest residual the table may show beside a root
        std::vector<std::pair<const char*, double>> settings = {};
        // Methods that may stop short, when they say so themselves.
        std::vector<Method> may_fail = {};
        // What a refusal that is not the method's own says: that there is no root only where the
        // steps show it.
        QString says = "no root";
    };
    const QString kPositive = QStringLiteral("f(x) is positive at every point searched");
    std::vector<Case> cases = {
        {"circle lifted above zero",
         {{"f(x1) = x1^2 + x2^2 + 0.00001", "1"}, {"f(x2) = x1 - x2", "0.5"}},
         systems, {}, {}, {}, 0},
        {"Powell singular lifted by 1e-6", powell(" + 1e-6"), systems, {}, {}, {}, 0},
        // Searched, f keeps one sign over the range, and the box says so.
        {"x^2 + 1e-5", {{"f(x) = x^2 + 0.00001", "0.5"}}, single, "-1", "1", {}, 0, 1e-7, {}, {}, kPositive},
        {"(x - 1)^2 + 1e-5", {{"f(x) = (x - 1)^2 + 0.00001", "0.5"}}, single, "0", "2", {}, 0, 1e-7, {}, {},
         kPositive},
        {"exp(-x)", {{"f(x) = exp(-x)", "1"}}, single, "0", "10", {}, 0, 1e-7, {}, {}, kPositive},
        {"exp(-x), a system", with_y("exp(-x)", "1"), {fastnewt, safenewt, safebroydn}, {}, {}, {}, 0},
        {"a pole", {{"f(x) = 1/(x - 1)", "0.5"}}, {fastnewt}, "0", "3", {}, 0},
        // Steps that shrink ever more slowly as f flattens out: neither a limit nor evidence.
        {"exp(-x^2)", {{"f(x) = exp(-x^2)", "1"}}, single, "0", "10", {}, 0, 1e-7, {}, {}, kPositive},
        {"Powell singular", powell(""), systems, {}, {}, {0, 0, 0, 0}, 2e-3},
        {"terms of 1e10", {{"f(a) = 1e10*a - 1e10/3", "1"}, {"f(b) = b - a", "0"}}, systems, {}, {},
         {1.0 / 3, 1.0 / 3}, 1e-8, 1e-5},
        {"x^2", {{"f(x) = x^2", "1"}}, single, "-1", "1", {0}, 1e-3},
        // Written out, its residuals are rounding (near 1e-15) before the unknowns are within 1e-5.
        {"triple root written out", with_y("x^3 - 3*x^2 + 3*x - 1", "3"), systems, {}, {}, {1, 1}, 1e-4},
        {"tangent circle and line", {{"f(x1) = (x1 - 1)^2 + (x2 - 1)^2", "0"}, {"f(x2) = x1 - x2", "0.5"}}, systems,
         {}, {}, {1, 1}, 1e-4},
        {"steep", with_y("exp(40*x) - exp(40)", "1.1"), systems, {}, {}, {1, 1}, 1e-12, 1e3},
        {"steep, searched", {{"f(x) = exp(40*x) - exp(40)", "1.1"}}, single, "0", "3", {1}, 1e-12, 0.1},
        // Stopped within 2e-6 of the root, less than the first difference quotient's step.
        {"steep triple root", with_y("1e10*(x - 1)^3", "3"), systems, {}, {}, {1, 1}, 1e-5, 1e-7, {}, {constrained}},
        {"steep cube", with_y("1e12*(x^3 - 2)", "1.5"), systems, {}, {}, {std::cbrt(2.0), std::cbrt(2.0)}, 1e-12, 1e-2},
        {"double root at 1e6", with_y("x^2 - 2e6*x + 1e12", "1.1e6"), systems, {}, {}, {1e6, 1e6}, 0.1, 1e-2, {},
         {constrained}},
        {"double root at 1e6, searched", {{"f(x) = x^2 - 2e6*x + 1e12", "1.1e6"}}, single, "0.9e6", "1.2e6", {1e6},
         0.1, 1e-2},
        // Unknowns of 1e12, where a difference step of 1e-5 is lost to rounding.
        {"a root at 1e12", with_y("x^2 - 1e24", "1.3e12"), {fastnewt, safenewt}, {}, {}, {1e12, 1e12}, 1e-3},
        {"a loose Tolerance X", with_y("x^2 - 4", "1.73"), {safenewt}, {}, {}, {2, 2}, 1e-9, 1e-7,
         {{"newt_TOLX", 0.1}}},
        // From beside a removable 0/0 the residuals are rounding of terms near 1e20 (f = -1 where
        // exp(x) - 1 rounds to 0, -25000 where 1 - (1 + x)^(-60) does), within their rounding and
        // telling nothing: neither a root nor its absence.
        {"a crossing at a 0/0, from beside it", {{"f(x) = (exp(x) - 1)/x - 1 - y", "1e-16"}, {"f(y) = y", "0"}},
         {fastnewt, safenewt, safebroydn}, {}, {}, {}, 0, 1e-7, {}, {}, "to a single digit"},
        {"an annuity, from beside its 0/0", {{"f(x) = (1 - (1 + x)^(-60))/x*500 - y", "1e-16"},
                                             {"f(y) = y - 25000", "25000"}},
         {fastnewt, safenewt, safebroydn}, {}, {}, {}, 0, 1e-7, {}, {}, "to a single digit"},
    };
    for (int m = 2; m <= 15; ++m) {
        const QString f = QStringLiteral("(x - 1)^%1").arg(m);
        cases.push_back({"multiplicity " + std::to_string(m), with_y(f, "3"), systems, {}, {}, {1, 1}, 1e-3});
        cases.push_back({"multiplicity " + std::to_string(m) + ", searched", {{"f(x) = " + f, "3"}}, single, "0", "3",
                         {1}, 1e-3});
    }
    for (const Case& c : cases) {
        for (const Method method : c.methods) {
            SCOPED_TRACE(c.what + ", method " + std::to_string(method));
            kes::init_settings(false);
            for (const auto& [key, value] : c.settings) kes::set_item_in_settings("value", key, value);
            dialogs.messages.clear();
            set_rows(c.rows);
            window->txtnle_min_ini_guess->setText(c.lower);
            window->txtnle_max_ini_guess->setText(c.upper);
            window->cmbMethod->setCurrentIndex(method);
            const qsizetype before = reports().size();
            window->cmdRun_Click();
            EXPECT_EQ(reports().size(), before + 1) << message_texts().join(" | ").toStdString();
            if (reports().size() != before + 1) continue;
            const QString report = last_report();
            const bool search = !c.lower.isEmpty();
            const QString not_found = search ? (c.says == kPositive ? kOneSign : kNoSolution) : kDidNotConverge;
            const QString box = dialogs.messages.empty() ? QString() : dialogs.messages[0].text;
            if (report.contains(not_found) && !c.roots.empty() &&
                std::find(c.may_fail.begin(), c.may_fail.end(), method) != c.may_fail.end()) {
                EXPECT_TRUE(box.contains("The method stopped")) << box.toStdString();
                continue;
            }
            const bool found = !c.roots.empty();
            EXPECT_EQ(report.contains(not_found), !found);
            const QString first_name = c.rows[0].equation.mid(2, c.rows[0].equation.indexOf(u')') - 2);
            const std::vector<std::pair<double, double>> shown = shown_rows(report, first_name);
            std::vector<double> values;
            if (search) {
                for (const auto& [value, residual] : shown) values.push_back(value);
            } else {
                for (int k = 1; k <= kes::nle_eq_count; ++k) values.push_back(kes::nle_values(k));
            }
            if (found) {
                EXPECT_EQ(values.size(), c.roots.size());
                EXPECT_FALSE(shown.empty());
                if (values.size() != c.roots.size() || shown.empty()) continue;
                for (std::size_t k = 0; k < values.size(); ++k) EXPECT_NEAR(values[k], c.roots[k], c.tolerance) << k;
                // The table shows the point confirmed, and its residuals.
                EXPECT_NEAR(shown[0].first, values[0], 1e-6 * std::max(std::fabs(values[0]), 1.0));
                EXPECT_LE(std::fabs(shown[0].second), c.residual);
                EXPECT_TRUE(dialogs.messages.empty()) << box.toStdString();
            } else {
                if (search) {
                    EXPECT_TRUE(values.empty());
                }
                // The box says so too, and why: the method stopped, or its point shows that there is
                // no root.
                EXPECT_EQ(dialogs.messages.size(), 1u);
                EXPECT_EQ(dialogs.messages.empty() ? QString() : dialogs.messages[0].title, "Kestrane Guide");
                EXPECT_TRUE(box.startsWith(search ? "No solution was found." : "The solution did not converge."))
                    << box.toStdString();
                if (!box.contains("The method ")) {
                    EXPECT_TRUE(box.contains(c.says)) << box.toStdString();
                    EXPECT_EQ(box.contains("no root"), c.says == "no root") << box.toStdString();
                }
            }
        }
    }
}

TEST_F(NleSolve, TheExamplesFindTheirRootsWithEveryMethod)
{
    // broydn stops with check 1 beside the roots of examples 2 and 4, where round-off leaves no
    // decrease to find; example 3's first equation has terms near 1e5, and newt and broydn leave it
    // residuals of 0.004 and 0.05 with the diameter right to eight digits.
    const struct Case {
        void (kes::frmNLE::*load)();
        std::vector<Method> methods;
    } cases[] = {
        {&kes::frmNLE::mnuSample2_Click, {fastnewt, safenewt, safebroydn}},
        {&kes::frmNLE::mnuSample3_Click, {fastnewt, safenewt, safebroydn, constrained}},
        {&kes::frmNLE::mnuSample4_Click, {fastnewt, safenewt, safebroydn, constrained}},
    };
    for (const Case& c : cases) {
        for (const Method method : c.methods) {
            window->set_problem_saved(true);
            (window->*c.load)();
            SCOPED_TRACE(window->problem_title.toStdString() + ", method " + std::to_string(method));
            window->cmbMethod->setCurrentIndex(method);
            const qsizetype before = reports().size();
            window->cmdRun_Click();
            ASSERT_EQ(reports().size(), before + 1);
            const QString report = last_report();
            EXPECT_FALSE(report.contains("did not converge"));
            EXPECT_FALSE(report.contains("No solution was found"));
        }
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(NleSolve, ConstrainedSystemsShowTheirConditionsAndTheSolverStatus)
{
    kes::set_item_in_settings("value", "cnle_tol", 0);
    const struct Case {
        const char* what;
        QString guess_x, guess_y;
        int maxiter;
        QString sentence;  // "" for none
    } cases[] = {
        {"converged", "1 ap", "1 p", 150, ""},
        {"infeasible start", "-1 ap", "1", 150, R"({\b  Error: Initial estimate of solution does not satisfy constraints }\par \par )"},
        {"iteration limit", "1 ap", "1 p", 1, R"({\b  Error: Number of iterations greater than allowed in settings}\par \par )"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kes::set_item_in_settings("value", "cnle_maxiter", c.maxiter);
        solve({{"f(x) = x^2 - 4", c.guess_x}, {"f(y) = y - x", c.guess_y}}, constrained);
        const QString report = last_report();
        const QString title = QStringLiteral(R"({\b\cf1\f5\fs21\ul NLES Solution }\par \par )");
        const qsizetype table = report.indexOf(QLatin1String(kes::kSolutionTableHeader));
        const QString above = report.mid(report.indexOf(title) + title.size(),
                                         table - report.indexOf(title) - title.size());
        EXPECT_TRUE(above.endsWith(c.sentence)) << above.toStdString();
        EXPECT_EQ(above.contains("Error:"), !c.sentence.isEmpty());

        const QString flag_x = c.guess_x.endsWith("ap") ? "Absolutely Positive " : "Any real value";
        const QString flag_y = c.guess_y.endsWith(" p") ? "Physically Positive " : "Any real value";
        EXPECT_TRUE(report.contains(QStringLiteral(R"({\f6  }{\cf1\fs20 Conditions for solution}\par )"
                                                   R"({\cf3\f6  [1] }x : %1\par )"
                                                   R"({\cf3\f6  [2] }y : %2\par \par )"
                                                   R"({\f6  }{\cf1\fs20 Settings }\par )"
                                                   R"({\f6  }Convergence tolerance \tab = 0\par )"
                                                   R"({\f6  }Maximum # of iterations \tab = %3\par )"
                                                   R"({\f6  }# of iterations used\tab = )")
                                        .arg(flag_x, flag_y)
                                        .arg(c.maxiter)));
        // The solver raised the tolerance it used; the setting keeps what the user chose.
        EXPECT_EQ(kes::variant_to_double(kes::get_item_from_settings("value", "cnle_tol")), 0.0);
        if (c.sentence.isEmpty()) {
            EXPECT_NEAR(kes::nle_values(1), 2, 1e-6);
            EXPECT_NEAR(kes::nle_values(2), 2, 1e-6);
        }
    }
}

TEST_F(NleSolve, SystemEvaluationFailureHasItsBoxWithoutPeriod)
{
    solve({{"f(x) = ln(x - 5)", "1"}, {"f(y) = y - x", "0"}});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Expression evaluation error");
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error: "));
    EXPECT_TRUE(reports().isEmpty());
}

// A linear system whose residuals are 1e200 at the guess: half their sum of squares, which both
// safe methods minimise, is beyond the range of numbers. That is the equations' evaluation
// failing, not a fault of the program.
TEST_F(NleSolve, AnOverflowOfTheSolversArithmeticIsToldAsTheEquationsEvaluationFailure)
{
    for (const Method method : {safenewt, safebroydn}) {
        SCOPED_TRACE(method);
        dialogs.messages.clear();
        solve({{"f(x) = 1e200*(x - 1)", "0"}, {"f(y) = y - 1", "0"}}, method);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // Each equation is a number at the point: the method's sums of their values ran over.
        EXPECT_EQ(dialogs.messages[0].text,
                  "The values went beyond the range of numbers at x = 0, y = 0, where\rf(x) = 1e200*(x - 1)\ris "
                  "-1E+200.\rThe equations or the method's steps grew too large on the way. Try initial guesses "
                  "nearer the solution, or equations scaled to smaller values.");
        EXPECT_EQ(dialogs.messages[0].title, "Expression evaluation error");
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
        EXPECT_TRUE(reports().isEmpty());
    }
}

// ---- The rules, alone

TEST(NleSolveRules, AGuessTextGivesItsValueAndConstraint)
{
    const struct Case {
        QString guess;
        double value;
        int flag;
    } cases[] = {{"2 ap", 2, 2}, {"2ap", 2, 2}, {"2 p", 2, 1}, {"2p", 2, 0}, {"-1.5", -1.5, 0}, {"abc", 0, 0}};
    std::vector<kes::NleRow> rows;
    for (const Case& c : cases) rows.push_back({"f(x) = x", c.guess, {}});
    rows.push_back({" y  = x + 1 ", "n.a.", {}});
    rows.push_back({});
    kes::fill_nle_tables(rows);
    ASSERT_EQ(kes::nle_eq_count, static_cast<int>(std::size(cases)));
    for (int k = 1; k <= kes::nle_eq_count; ++k) {
        SCOPED_TRACE(cases[k - 1].guess.toStdString());
        EXPECT_EQ(kes::nle_values(k), cases[k - 1].value);
        EXPECT_EQ(kes::nle_constraint_flags(k), cases[k - 1].flag);
    }
    EXPECT_EQ(kes::nle_explicit_count, 1);
    EXPECT_EQ(kes::nle_explicit_names[1], "y");
    EXPECT_EQ(kes::nle_explicit_texts[1], "x + 1");
}

TEST(NleSolveRules, RangeSearchAcceptance)
{
    using kes::NleEnd;
    using kes::RootVerdict;
    // Which results are one root is one_root's to tell (below); here equal ones are.
    const auto equal = [](double r, double s) { return r == s; };
    const struct Case {
        const char* what;
        double r;
        std::vector<double> accepted;
        NleEnd end;
        double residual_share;  // the residual in units of its equation's terms
        RootVerdict verdict;
    } cases[] = {
        {"a new root", 1.0, {2.0}, NleEnd::root, 1e-9, RootVerdict::Accepted},
        {"a root found before", 1.0, {2.0, 1.0}, NleEnd::root, 1e-9, RootVerdict::Duplicate},
        {"a tenth of the terms passes", 1.0, {}, NleEnd::root, 0.1, RootVerdict::Accepted},
        {"0.10000001 of them fails", 1.0, {}, NleEnd::root, 0.10000001, RootVerdict::NoRoot},
        {"trials ran out", 1.0, {}, NleEnd::solver_failed, 1e-9, RootVerdict::NoRoot},
        {"the check finds no root", 1.0, {}, NleEnd::runs_away, 1e-9, RootVerdict::NoRoot},
        {"residual not finite", 1.0, {}, NleEnd::root, NAN, RootVerdict::NoRoot},
        {"result not finite", INFINITY, {}, NleEnd::root, 1e-9, RootVerdict::NoRoot},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kes::judge_root(c.r, c.end, c.residual_share, c.accepted, equal), c.verdict) << c.what;
}

TEST(NleSolveRules, TwoResultsAreOneRootUnlessFRisesBetweenThem)
{
    const double pi = std::numbers::pi;
    const struct Case {
        const char* what;
        std::function<double(double)> f;
        double r, s;
        bool one;
    } cases[] = {
        // Two roots: f moves away from zero between them, however close they are.
        {"on either side of 0", [](double x) { return x * x - 1e-6; }, -1e-3, 1e-3, false},
        {"within 1 % of each other", [](double x) { return (x - 1) * (x - 1) - 1e-6; }, 0.999, 1.001, false},
        {"1e-7 apart", [](double x) { return (x - 1) * (x - 1) - 1e-14; }, 1 - 1e-7, 1 + 1e-7, false},
        {"pi apart", [](double x) { return std::sin(x); }, 0, pi, false},
        // One root: a multiple one left at different points, from either side or one side, or a
        // simple one reached twice.
        {"x^2 from either side of 0", [](double x) { return x * x; }, -1e-7, 2e-7, true},
        {"cos(x) - 1 from either side of 0", [](double x) { return std::cos(x) - 1; }, -1e-8, 3e-8, true},
        {"(x^2 - 1)^2 written out, at -1", [](double x) { return x * x * x * x - 2 * x * x + 1; }, -1 - 3e-8,
         -1 + 2e-8, true},
        {"(x - 1)^2 from one side", [](double x) { return (x - 1) * (x - 1); }, 1 + 1e-7, 1 + 3e-7, true},
        {"(x - 1)^3 from either side", [](double x) { return (x - 1) * (x - 1) * (x - 1); }, 1 - 1e-5, 1 + 2e-5,
         true},
        {"sin reached twice", [](double x) { return std::sin(x); }, pi, std::nextafter(pi, 4.0), true},
        // f's rounding comes from exp(x), near 1, not from x: the values between stray by as much.
        {"exp(x) - 1 - x at 0, from either side", [](double x) { return std::exp(x) - 1 - x; }, -1.1e-16, 1.35e-8,
         true},
        // Roots whose hump between them is lopsided (a double root beside a simple one).
        {"(x - 1)^2 (x - 1.01)", [](double x) { return (x - 1) * (x - 1) * (x - 1.01); }, 1, 1.01, false},
        {"(x^2 - 1e-6) e^(3000 x)", [](double x) { return (x * x - 1e-6) * std::exp(3000 * x); }, -1e-3, 1e-3,
         false},
    };
    for (const Case& c : cases) {
        const kes::PointValue f = [&c](double x) -> std::optional<double> { return c.f(x); };
        EXPECT_EQ(kes::one_root(c.r, c.s, 0.02 + std::fabs(c.s - c.r), f), c.one) << c.what;
        EXPECT_EQ(kes::one_root(c.s, c.r, 0.02 + std::fabs(c.s - c.r), f), c.one) << c.what << ", the other way";
    }
    // Results farther apart than a scan interval are two roots, and so are two that f cannot be
    // evaluated between.
    const kes::PointValue flat = [](double) -> std::optional<double> { return 0.0; };
    EXPECT_FALSE(kes::one_root(0.0, 0.1, 0.05, flat));
    const kes::PointValue gap = [](double x) -> std::optional<double> {
        if (x * x < 1e-6) return std::nullopt;
        return std::sqrt(x * x - 1e-6);
    };
    EXPECT_FALSE(kes::one_root(-1e-3, 1e-3, 0.01, gap));
}

TEST(NleSolveRules, SystemConvergence)
{
    using kes::NleEnd;
    const struct Case {
        const char* what;
        NleEnd end;
        double residual_share;  // the residuals summed, each in units of its equation's terms
        bool converged;
    } cases[] = {
        {"a tenth of the terms", NleEnd::root, 0.1, true},
        {"just above a tenth", NleEnd::root, 0.100001, false},
        {"terms of unknown size", NleEnd::root, INFINITY, false},
        {"trials ran out", NleEnd::solver_failed, 1e-9, false},
        {"the check finds no root", NleEnd::no_root, 1e-9, false},
        {"a root", NleEnd::root, 2e-8, true},
    };
    for (const Case& c : cases) EXPECT_EQ(kes::system_converged(c.end, c.residual_share), c.converged) << c.what;
}

TEST(NleSolveRules, SettingsSectionOfEachMethod)
{
    kes::init_settings(false);
    const QString head = R"({\f6  }{\cf1\fs20 Settings }\par )";
    const struct Case {
        int method;
        QString lines;
    } cases[] = {
        {0, R"({\f6  }Tolerance X \tab = 1E-07\par {\f6  }Tolerance F \tab = 1E-07\par {\f6  }Max trials \tab = 150\par )"},
        {2, R"({\f6  }Max iterations \tab = 150\par {\f6  }eps \tab\tab = 1E-07\par {\f6  }Tolerance F\tab = 1E-07\par )"
            R"({\f6  }Tolerance X \tab = 1E-07\par {\f6  }Tolerance min\tab = 1E-07\par )"},
        {3, R"({\f6  }Convergence tolerance \tab = 1E-07\par {\f6  }Maximum # of iterations \tab = 150\par )"
            R"({\f6  }# of iterations used\tab = 42\par )"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kes::nle_settings_section(c.method, 42), head + c.lines + R"(\par )") << c.method;
}

// The explicit equations of prepared tables, evaluated through a parser of the window's own.
class ExplicitValuesTest : public ::testing::Test {
protected:
    // Unknowns x and y; the explicit equations in the order given, which must be a valid order.
    void prepare(const std::vector<std::pair<std::string, std::string>>& explicit_equations)
    {
        kes::nle_eq_count = 2;
        kes::nle_var_names[1] = "x";
        kes::nle_var_names[2] = "y";
        kes::nle_eq_texts[1] = "x";
        kes::nle_eq_texts[2] = "y";
        kes::nle_explicit_count = static_cast<int>(explicit_equations.size());
        for (int j = 1; j <= kes::nle_explicit_count; ++j) {
            kes::nle_explicit_names[j] = explicit_equations[j - 1].first;
            kes::nle_explicit_texts[j] = explicit_equations[j - 1].second;
        }
        kes::order_explicit_equations_nle();
        bool ok = false;
        kes::check_nle_expressions(ok);
        ASSERT_TRUE(ok);
    }

    kes::clsParse parser;
};

TEST_F(ExplicitValuesTest, EachEquationOnItsOwnWithTheFirstFailureTold)
{
    prepare({{"a", "x / y"}, {"b", "2 + 3"}, {"c", "a + 1"}, {"d", "ln(y)"}});
    kes::ExplicitValues values(parser);
    kes::Vec v;
    kes::eval_error_reported = false;
    EXPECT_EQ(values.eval_explicit_at(kes::Vec{6, 3}, v), "");
    EXPECT_EQ(v, (kes::Vec{2, 5, 3, std::log(3.0)}));

    // y = 0: a fails and reads 0, the equations after it are still evaluated; ln(0) fails too,
    // but the first failure is the one told.
    EXPECT_EQ(values.eval_explicit_at(kes::Vec{6, 0}, v), "Error: Zero denominator not allowed.\rx / y");
    EXPECT_EQ(v, (kes::Vec{0, 5, 1, 0}));
    EXPECT_FALSE(kes::eval_error_reported);

    // The caller's failure state stays as it was.
    kes::eval_error_reported = true;
    kes::eval_error_message = "Error: earlier";
    EXPECT_EQ(values.eval_explicit_at(kes::Vec{1, 1}, v), "");
    EXPECT_EQ(v, (kes::Vec{1, 5, 2, 0}));
    EXPECT_TRUE(kes::eval_error_reported);
    EXPECT_EQ(kes::eval_error_message, "Error: earlier");
    kes::eval_error_reported = false;
}

TEST_F(ExplicitValuesTest, ValuesAgreeAfterTheSolversEvaluatedTheProblem)
{
    // The solvers' evaluations leave their table laid out as the window's and, from the second
    // on, their program compiled: values then follow every new point, and a failure still leaves
    // each equation on its own.
    prepare({{"s", "x + y"}, {"q", "1 / x"}, {"p", "s + 1"}});
    kes::ExplicitValues values(parser);
    kes::Vec v;
    kes::Vec f(2);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{1, 2}, {3, -1}, {0, 0.25}, {0.5, 0.25}}) {
        kes::eval_nle(kes::Vec{x + 1, y + 1}, f);
        const bool fails = x == 0;
        EXPECT_EQ(values.eval_explicit_at(kes::Vec{x, y}, v), fails ? "Error: Zero denominator not allowed.\r1 / x" : "");
        EXPECT_EQ(v, (kes::Vec{x + y, fails ? 0 : 1 / x, x + y + 1}));
        EXPECT_FALSE(kes::eval_error_reported);
    }
}

TEST_F(ExplicitValuesTest, AnEquationReadingItsOwnNameFails)
{
    // Nothing orders an equation after itself: it reads a name not yet defined.
    prepare({{"b", "x + 1"}, {"a", "a + b"}});
    kes::ExplicitValues values(parser);
    kes::Vec v;
    for (int call = 1; call <= 2; ++call) {
        EXPECT_EQ(values.eval_explicit_at(kes::Vec{1, 0}, v), "Error: Variable a is empty");
        EXPECT_EQ(v(1), 2);
    }
}

}  // namespace

