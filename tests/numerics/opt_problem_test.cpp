#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/RecordingHooks.h"

namespace kes {
namespace {

using testing::error_number;
using testing::fill_opt_tables;
using testing::prepare_opt_problem;
using testing::variable_names;

TEST(OptProblemTest, TargetWithoutExplicitEquations)
{
    ASSERT_TRUE(prepare_opt_problem("x ^ 2 + y", {{"x", 3.0}, {"y", 1.0}}));
    EXPECT_EQ(opt_func(Vec{2.0, 5.0}), 9.0);
    EXPECT_EQ(variable_names(opt_parser), (std::vector<std::string>{"x", "y"}));
}

TEST(OptProblemTest, OrderingPutsDefinitionsFirstAndLoadsTheTable)
{
    ASSERT_TRUE(prepare_opt_problem("a", {{"x", 0.0}}, {"a = b + 1", "b = 2 * x"}));
    EXPECT_EQ(opt_explicit_names(1), "b");
    EXPECT_EQ(opt_explicit_texts(1), "2 * x");
    EXPECT_EQ(opt_explicit_names(2), "a");
    EXPECT_EQ(variable_names(opt_parser), (std::vector<std::string>{"x", "b", "a"}));
    EXPECT_EQ(opt_func(Vec{3.0}), 7.0);
    EXPECT_FALSE(eval_error_reported);
}

TEST(OptProblemTest, CircularDefinitionsRaiseTheNumericalError)
{
    fill_opt_tables("a", {{"x", 0.0}}, {"a = b + 1", "b = a * 2"});
    nr_error_message.clear();
    EXPECT_EQ(error_number([] { order_explicit_equations_opt(); }), RuntimeError::kUserError);
    EXPECT_EQ(nr_error_message, "Circular definition of explicit variables not allowed.");
}

TEST(OptProblemTest, ANameInsideALongerNameIsNotAUse)
{
    ASSERT_TRUE(prepare_opt_problem("a", {{"a1", 3.0}}, {"b = a1 + 1", "a = b * 2"}));
    EXPECT_EQ(opt_func(Vec{3.0}), 8.0);
}

TEST(OptProblemTest, ManyExplicitEquationsInReverseOrder)
{
    // s182 = s181 + 1, ..., s2 = s1 + 1, s1 = x: beyond any 16-bit product of the count.
    constexpr int m = 182;
    std::vector<std::string> rows;
    for (int j = m; j >= 2; --j)
        rows.push_back("s" + std::to_string(j) + " = s" + std::to_string(j - 1) + " + 1");
    rows.push_back("s1 = x");
    ASSERT_TRUE(prepare_opt_problem("s182", {{"x", 0.0}}, rows));
    EXPECT_EQ(opt_explicit_names(1), "s1");
    EXPECT_EQ(opt_explicit_names(m), "s182");
    EXPECT_EQ(opt_func(Vec{0.5}), 181.5);
    EXPECT_EQ(opt_parser.count_variables(), m + 1);
}

TEST(OptProblemTest, CompileReportsTheFirstSyntaxError)
{
    testing::RecordingHooks hooks;
    fill_opt_tables("x + q", {{"x", 0.0}}, {"a = x + 1", "b = (x + 1", "c = (("});
    order_explicit_equations_opt();
    bool ok = true;
    opt_compile(ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].text.rfind("Explicit expression # 2\rSyntax Error: ", 0), 0u)
        << hooks.messages[0].text;
    EXPECT_EQ(hooks.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(hooks.messages[0].icon, MessageIcon::critical);

    // A target that uses a name defined nowhere.
    hooks.messages.clear();
    EXPECT_FALSE(prepare_opt_problem("x + q", {{"x", 0.0}}, {"a = x + 1"}));
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].text.rfind("Target function error.\rSyntax Error: ", 0), 0u)
        << hooks.messages[0].text;

    // A target the checker passes that has more nodes than a tree holds.
    std::string long_sum = "x";
    for (int k = 0; k < 120; ++k)
        long_sum += " + x";
    hooks.messages.clear();
    EXPECT_FALSE(prepare_opt_problem(long_sum, {{"x", 0.0}}));
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].text, "Target function error.\rThe expression is too long: it may hold at most 200 numbers, names, operators and functions.");
}

TEST(OptProblemTest, ExplicitRowsKeepTheirInnerBlanks)
{
    struct Case {
        const char* row;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"c = if x > 1 and y < 2 then x + y else 0 ", "c", "if x > 1 and y < 2 then x + y else 0"},
        {" my var\t=  a  +\tb\r\n", "myvar", "a  + b"},
        {"k=2", "k", "2"},
        {"d = x == 1 or y >= 2", "d", "x == 1 or y >= 2"},
    };
    for (const Case& c : cases) {
        std::string name;
        std::string text;
        opt_split_explicit_row(c.row, name, text);
        EXPECT_EQ(name, c.name) << c.row;
        EXPECT_EQ(text, c.text) << c.row;
    }

    // Conditionals and "and" / "or" need the blanks between their words.
    ASSERT_TRUE(prepare_opt_problem("c + d", {{"x", 0.0}, {"y", 0.0}},
                                    {"c = if x > 1 and y < 2 then x + y else 0",
                                     "d = if x < 0 or y < 0 then 100 else 0"}));
    EXPECT_EQ(opt_func(Vec{2.0, 1.0}), 3.0);
    EXPECT_EQ(opt_func(Vec{0.0, 1.0}), 0.0);
    EXPECT_EQ(opt_func(Vec{2.0, 3.0}), 0.0);
    EXPECT_EQ(opt_func(Vec{2.0, -1.0}), 101.0);
    EXPECT_FALSE(eval_error_reported);
}

// The first evaluation goes by name, the later ones through the slots it found; both must keep
// Add_new_var's rules: a repeated name is refused and keeps its first value.
TEST(OptProblemTest, RefusedNamesKeepTheirFirstValue)
{
    ASSERT_TRUE(prepare_opt_problem("x * 2 + w", {{"x", 1.0}, {"x", 5.0}}, {"x = 10", "w = x + 1"}));
    for (const auto& [x1, x2] : {std::pair{3.0, 7.0}, std::pair{4.0, 9.0}, std::pair{-1.0, 0.0}}) {
        EXPECT_EQ(opt_func(Vec{x1, x2}), x1 * 3 + 1);
        EXPECT_EQ(variable_names(opt_parser), (std::vector<std::string>{"x", "w"}));
        bool found = false;
        EXPECT_EQ(opt_parser.get_var("x", found), x1);
    }
    EXPECT_FALSE(eval_error_reported);
}

TEST(OptProblemTest, AnEquationCannotReadItsOwnNameThroughTheSlots)
{
    ASSERT_TRUE(prepare_opt_problem("a", {{"x", 0.0}}, {"a = a + x"}));
    for (int call = 1; call <= 3; ++call) {
        eval_error_reported = false;
        opt_func(Vec{1.0});
        EXPECT_TRUE(eval_error_reported) << "call " << call;
        EXPECT_EQ(eval_error_message, "Error: Variable a is empty");
    }
}

TEST(OptProblemTest, SlotsFollowAChangedTableLayout)
{
    ASSERT_TRUE(prepare_opt_problem("x - 2 * y", {{"x", 0.0}, {"y", 0.0}}));
    EXPECT_EQ(opt_func(Vec{5.0, 1.0}), 3.0);
    EXPECT_EQ(opt_func(Vec{6.0, 1.0}), 4.0);
    // Someone else rebuilds the table in another order between two evaluations.
    opt_parser.remove_all_vars();
    opt_parser.Add_new_var("y", 0.0);
    opt_parser.Add_new_var("x", 0.0);
    EXPECT_EQ(opt_func(Vec{7.0, 2.0}), 3.0);
    EXPECT_EQ(opt_func(Vec{9.0, 1.0}), 7.0);
}

TEST(OptProblemTest, GradientOfAQuadraticIsExact)
{
    ASSERT_TRUE(prepare_opt_problem("x ^ 2 + y ^ 2", {{"x", 0.0}, {"y", 0.0}}));
    Vec x{3.0, -1.0};
    Vec g(2);
    double f = 0.0;
    const long long before = opt_func_evaluations;
    opt_func_grad(2, x, f, g);
    EXPECT_EQ(f, 10.0);
    EXPECT_NEAR(g(1), 6.0, 1e-12);
    EXPECT_NEAR(g(2), -2.0, 1e-12);
    EXPECT_EQ(x, (Vec{3.0, -1.0}));
    const long long used = opt_func_evaluations - before;
    EXPECT_GE(used, 1 + 4 * 2);
    EXPECT_LE(used, 1 + 20 * 2);
}

TEST(OptProblemTest, GradientOfASmoothFunction)
{
    ASSERT_TRUE(prepare_opt_problem("exp(0.5 * x) * y ^ 3", {{"x", 0.0}, {"y", 0.0}}));
    Vec x{0.4, -1.5};
    Vec g(2);
    double f = 0.0;
    opt_func_grad(2, x, f, g);
    EXPECT_NEAR(g(1), 0.5 * std::exp(0.2) * -3.375, 1e-9);
    EXPECT_NEAR(g(2), std::exp(0.2) * 3 * 2.25, 1e-9);
}

// The gradient is as accurate as differences allow at any scale of x and of the target, also where
// the target changes by orders of magnitude within a few units of the point. Derivatives in closed
// form.
TEST(OptProblemTest, GradientAtAnyScale)
{
    struct Case {
        const char* target;
        double at;
        double derivative;
        double tolerance = 1e-9;  // relative
    };
    const Case cases[] = {
        {"x^8", 1.0, 8.0},
        {"-exp(x^2)", -1.2, 2.4 * std::exp(1.44)},
        {"exp((x - 1)^2)", -1.2, -4.4 * std::exp(4.84)},
        {"exp(x)", 30.0, std::exp(30.0)},
        {"sin(1000*x)", 0.001, 1000 * std::cos(1.0)},
        // A variable near 0 is sized 1: steps down to 1e-9 of that reach its structure, with
        // fewer digits to spare.
        {"1E-9*x^3", 2e-9, 1.2e-26, 1e-6},
        {"(x - 1E12)^2 + 5", 3e12, 4e12},
        {"1E12*(x - 3)^2", 1.0, -4e12},
        {"1000000 + x^2", 0.5, 1.0},
        {"(1E9*x - 2)^2", 0.0, -4e9},
        // Beside the edge of a domain: steps that leave it are a failed try, and smaller ones
        // follow, without a failure for the run.
        {"x*ln(x) + (1 - x)*ln(1 - x)", 0.1, std::log(0.1 / 0.9)},
        {"ln(2 - x)", 1.999, -1000.0},
        {"sqrt(x)", 1e-7, 0.5 / std::sqrt(1e-7), 1e-6},
        // exp overflows on the first steps only.
        {"exp(x)", 700.0, std::exp(700.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(prepare_opt_problem(c.target, {{"x", 0.0}}));
        Vec x{c.at};
        Vec g(1);
        double f = 0.0;
        opt_func_grad(1, x, f, g);
        EXPECT_NEAR(g(1), c.derivative, c.tolerance * std::fabs(c.derivative));
        EXPECT_EQ(x(1), c.at);
        EXPECT_FALSE(eval_error_reported) << eval_error_message;
    }
}

// At the edge itself every step leaves the domain: the failure is the run's, as made at the first
// step, and a failure recorded before is kept as it was.
TEST(OptProblemTest, AGradientNoStepCanTakeRecordsTheFailure)
{
    ASSERT_TRUE(prepare_opt_problem("sqrt(x)", {{"x", 0.0}}));
    Vec x{0.0};
    Vec g(1);
    double f = 0.0;
    opt_func_grad(1, x, f, g);
    EXPECT_TRUE(eval_error_reported);
    EXPECT_EQ(eval_error_message.rfind("Error", 0), 0u) << eval_error_message;
    EXPECT_EQ(x(1), 0.0);

    eval_error_message = "the run's";
    opt_func_grad(1, x, f, g);
    EXPECT_TRUE(eval_error_reported);
    EXPECT_EQ(eval_error_message, "the run's");
    eval_error_reported = false;
    eval_error_message.clear();
}

TEST(OptProblemTest, OverflowInTheDifferencesIsRaised)
{
    ASSERT_TRUE(prepare_opt_problem("if x > 0 then 1E308 else -1E308", {{"x", 0.0}}));
    Vec x{0.0};
    Vec g(1);
    double f = 0.0;
    EXPECT_EQ(error_number([&] { opt_func_grad(1, x, f, g); }), RuntimeError::kOverflow);
    EXPECT_EQ(x(1), -0.1);  // left where the failing evaluation was made: the first step, 0.1 max(|x|, 1)
    EXPECT_FALSE(eval_error_reported);
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// The target either side of a variable, as the checks read it: a side that cannot be evaluated
// gives no number (never the 0 a failed evaluation yields), and the run's own failure state is
// left as it was, whatever the sides did.
TEST(OptProblemTest, TheTargetBesideAVariableTellsASideItCannotReadAndKeepsTheRunsFailure)
{
    ASSERT_TRUE(testing::prepare_opt_problem("sqrt(x) + y", {{"x", 0.0}, {"y", 2.0}}));
    Vec x(2);
    x(2) = 2.0;
    for (const bool run_failed : {false, true}) {
        eval_error_reported = run_failed;
        eval_error_message = run_failed ? "the run's own" : "";
        const OptTargetBeside beside = opt_target_beside(x, 1, 4.0);
        EXPECT_EQ(beside.plus, 4.0);
        EXPECT_TRUE(std::isnan(beside.minus));
        EXPECT_EQ(beside.largest_change(2.0), 2.0);
        EXPECT_EQ(eval_error_reported, run_failed);
        EXPECT_EQ(eval_error_message, run_failed ? "the run's own" : "");
    }
    eval_error_reported = false;
    eval_error_message.clear();
    // Neither side: no change at all, which is not a change of 0.
    ASSERT_TRUE(testing::prepare_opt_problem("ln(x)", {{"x", 0.0}}));
    Vec at_zero(1);
    EXPECT_EQ(opt_target_beside(at_zero, 1, 1.0).largest_change(5.0), 5.0);
    EXPECT_EQ(opt_target_beside(at_zero, 1, 0.0).largest_change(5.0), -1.0);
}

}  // namespace
}  // namespace kes
