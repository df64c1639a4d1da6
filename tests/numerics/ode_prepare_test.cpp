#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/RecordingHooks.h"
#include "tests/numerics/ode_test_support.h"

namespace {

using kes::testing::Equations;
using kes::testing::evaluation_outcome;
using kes::testing::EvaluationOutcome;
using kes::testing::prepare_problem;
using kes::testing::set_deq_tables;
using kes::testing::variable_names;

TEST(OdeOrdering, ExplicitEquationsAreOrderedAndTheVariableTableRefilled)
{
    set_deq_tables({{"y", "a"}, {"z", "b"}}, {{"a", "b + 1"}, {"b", "2 * x"}}, "x");
    kes::order_explicit_equations();
    EXPECT_EQ(kes::deq_explicit_names[1], "b");
    EXPECT_EQ(kes::deq_explicit_texts[1], "2 * x");
    EXPECT_EQ(kes::deq_explicit_names[2], "a");
    EXPECT_EQ(variable_names(kes::ode_parser), (std::vector<std::string>{"y", "z", "x", "b", "a"}));

    set_deq_tables({{"y", "-y"}}, {}, "t");
    kes::order_explicit_equations();
    EXPECT_EQ(variable_names(kes::ode_parser), (std::vector<std::string>{"y", "t"}));
}

TEST(OdeOrdering, CircularDefinitionNamesTheLastMovedEquationAndKeepsTheTable)
{
    prepare_problem({{"y", "-y"}});
    kes::ode_parser.Add_new_var("marker", 1.0);
    set_deq_tables({{"y", "a"}}, {{"a", "b"}, {"b", "a"}});
    EXPECT_EQ(kes::testing::nr_failure([] { kes::order_explicit_equations(); }),
              "Circular definition of explicit variables not allowed.Variable: aExpression: b");
    bool found = false;
    kes::ode_parser.get_var("marker", found);
    EXPECT_TRUE(found) << "the variable table is refilled only after a successful ordering";
}

TEST(OdeOrdering, StartsTheSolveWithoutAnOldNumericalMessage)
{
    kes::nr_error_message = "Calculations aborted.";
    set_deq_tables({{"y", "-y"}}, {});
    kes::order_explicit_equations();
    EXPECT_EQ(kes::nr_error_message, "");
}

TEST(OdeOrdering, OrdersAndIntegrates182ExplicitEquations)
{
    // e1 uses e2, ..., e181 uses e182: the reverse of evaluation order, and beyond where a
    // 16-bit pass limit m*m would overflow.
    const int m = 182;
    Equations explicit_equations;
    for (int k = 1; k <= m; ++k)
        explicit_equations.push_back({"e" + std::to_string(k) + "_v",
                                      k < m ? "e" + std::to_string(k + 1) + "_v + 1" : "y"});
    prepare_problem({{"y", "-y"}}, explicit_equations);
    EXPECT_EQ(kes::deq_explicit_names[1], "e182_v");
    EXPECT_EQ(kes::deq_explicit_names[m], "e1_v");

    kes::testing::integrate(kes::testing::Method::rkf45, kes::Vec{1.0}, 0.0, 0.1);
    for (int k = 1; k <= kes::ode_kount; ++k)
        EXPECT_DOUBLE_EQ(kes::ode_explicit_p(m, k), kes::ode_yp(1, k) + (m - 1)) << "point " << k;
}

TEST(OdeCheck, FirstFailingRightHandSideIsShownWithItsPositionInEvaluationOrder)
{
    std::string long_sum = "y";
    for (int k = 0; k < 120; ++k)
        long_sum += " + y";
    struct Case {
        Equations differential;
        Equations explicit_equations;
        std::string message;
    } cases[] = {
        // After ordering, b comes first, so the faulty a is explicit expression 2; it is
        // reported although a differential equation is faulty too.
        {{{"y", "2 *"}}, {{"a", "b + q"}, {"b", "2"}},
         "Explicit expression # 2\rSyntax Error: variable name not defined 'q'"},
        {{{"y", "-y"}, {"z", "y +* 2"}}, {},
         "Differential equation # 2\rSyntax Error: two operators in sequence not allowed; + *"},
        // Passes the checker, but has more nodes than a tree holds.
        {{{"y", long_sum}}, {}, "Differential equation # 1\rThe expression is too long: it may hold at most 200 numbers, names, operators and functions."},
    };
    for (const auto& c : cases) {
        kes::testing::RecordingHooks hooks;
        set_deq_tables(c.differential, c.explicit_equations);
        kes::order_explicit_equations();
        bool ok = true;
        kes::check_deq_expressions(ok);
        EXPECT_FALSE(ok) << c.message;
        ASSERT_EQ(hooks.messages.size(), 1u) << c.message;
        EXPECT_EQ(hooks.messages[0].text, c.message);
        EXPECT_EQ(hooks.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(hooks.messages[0].icon, kes::MessageIcon::critical);
    }
}

TEST(OdeDerivs, EvaluatesExplicitEquationsInOrderAndLeavesThemInTheTable)
{
    prepare_problem({{"y1", "a * y2"}, {"y2", "b - x"}}, {{"a", "b * 2"}, {"b", "y1 + x"}});
    kes::Vec dydx(2);
    kes::derivs(3.0, kes::Vec{1.0, 10.0}, dydx);
    // b = 1 + 3 = 4, a = 8
    EXPECT_DOUBLE_EQ(dydx(1), 80.0);
    EXPECT_DOUBLE_EQ(dydx(2), 1.0);
    bool found = false;
    EXPECT_DOUBLE_EQ(kes::ode_parser.get_var("a", found), 8.0);
    EXPECT_DOUBLE_EQ(kes::ode_parser.get_var("x", found), 3.0);
    EXPECT_DOUBLE_EQ(kes::ode_parser.get_var("y2", found), 10.0);

    // A changed table layout (a variable added, one removed) is followed by name.
    kes::ode_parser.Add_new_var("unrelated", 5.0);
    kes::derivs(1.0, kes::Vec{2.0, 4.0}, dydx);
    EXPECT_DOUBLE_EQ(dydx(1), 24.0);
    kes::ode_parser.Remove_var("y1");
    kes::derivs(0.0, kes::Vec{-1.0, 1.0}, dydx);
    EXPECT_DOUBLE_EQ(dydx(1), -2.0);
    EXPECT_DOUBLE_EQ(dydx(2), -1.0);
    kes::derivs(0.0, kes::Vec{3.0, 1.0}, dydx);
    EXPECT_DOUBLE_EQ(dydx(1), 6.0);
}

TEST(OdeJacobian, NegativeLargeAndZeroVariablesGetTrueColumns)
{
    prepare_problem({{"y1", "y1^2"}, {"y2", "y1 * y2"}, {"y3", "3 * y3 + x^2"}});
    struct Case {
        double x;
        double h;  // the integration step the Jacobian serves
        kes::Vec y;
    } cases[] = {
        // A step that does not scale with a large negative value vanishes beside it.
        {-1e4, 100.0, kes::Vec{-1e7, 5e8, -2e8}},
        {0.5, 0.1, kes::Vec{0.25, -3e-3, 0.0}},
        {-3.0, 0.1, kes::Vec{2.0, 0.0, 1.0}},
    };
    for (const auto& c : cases) {
        const double x = c.x;
        const double y1 = c.y(1), y2 = c.y(2);
        kes::Vec dfdx(3);
        kes::Mat dfdy(3, 3);
        kes::jacobn(x, c.h, c.y, dfdx, dfdy, 3);
        const kes::Vec expected_dfdx{0.0, 0.0, 2 * x};
        const kes::Mat expected_dfdy{{2 * y1, 0.0, 0.0}, {y2, y1, 0.0}, {0.0, 0.0, 3.0}};
        for (int i = 1; i <= 3; ++i) {
            EXPECT_NEAR(dfdx(i), expected_dfdx(i), 1e-5 * (std::fabs(expected_dfdx(i)) + 1.0))
                << "x = " << x << ", row " << i;
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(dfdy(i, j), expected_dfdy(i, j),
                            1e-5 * (std::fabs(expected_dfdy(i, j)) + 1.0))
                    << "x = " << x << ", (" << i << ", " << j << ")";
        }
    }
}

TEST(OdeProgress, ShowsTheFractionDoneInSinglePrecisionAndAtMostOne)
{
    kes::testing::RecordingHooks hooks;
    kes::update_progress(2.5, 2.0, 4.0);
    kes::update_progress(1.0, 0.0, 3.0);
    kes::update_progress(4.5, 2.0, 4.0);
    EXPECT_EQ(hooks.progress,
              (std::vector<double>{0.25, static_cast<double>(1.0f / 3.0f), 1.0}));
}

}  // namespace

// The first call after the table changed goes by name; the later ones run the compiled program.
// Both leave the same derivatives, table and failure, also when an explicit equation fails
// (every later equation then gives 0) or a differential one does.
TEST(OdeDerivs, CompiledEvaluationLeavesWhatTheEvaluationByNameLeaves)
{
    prepare_problem({{"y1", "a * y2"}, {"y2", "ln(b) - x"}}, {{"a", "sqrt(b) * 2"}, {"b", "y1 + x"}});
    struct Point {
        double x, y1;
        bool fails;
    };
    // b = 2 succeeds, b = -2 fails in sqrt, b = 0 fails in ln.
    for (const Point& p : {Point{1, 1, false}, Point{1, -3, true}, Point{2, -2, true}}) {
        const auto evaluate = [&](kes::Vec& dydx) { kes::derivs(p.x, kes::Vec{p.y1, 5.0}, dydx); };
        kes::ode_parser.Add_new_var("stranger", 0);
        const EvaluationOutcome by_name = evaluation_outcome(kes::ode_parser, 2, evaluate);
        const EvaluationOutcome compiled = evaluation_outcome(kes::ode_parser, 2, evaluate);
        EXPECT_EQ(by_name.reported, p.fails) << p.x << ", " << p.y1;
        EXPECT_EQ(compiled, by_name) << p.x << ", " << p.y1;
    }
    kes::eval_error_reported = false;
}
