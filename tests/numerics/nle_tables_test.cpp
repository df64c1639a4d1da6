#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/NleTestSupport.h"
#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/RecordingHooks.h"

using kes::Vec;
using kes::testing::Equation;
using kes::testing::error_number;
using kes::testing::evaluation_outcome;
using kes::testing::EvaluationOutcome;
using kes::testing::nle_table;
using kes::testing::prepare_nle_problem;
using kes::testing::RecordingHooks;
using kes::testing::set_nle_problem;
using kes::testing::TableEntry;

namespace {

std::vector<std::string> explicit_names()
{
    return {kes::nle_explicit_names.begin() + 1,
            kes::nle_explicit_names.begin() + 1 + kes::nle_explicit_count};
}

std::vector<std::string> explicit_texts()
{
    return {kes::nle_explicit_texts.begin() + 1,
            kes::nle_explicit_texts.begin() + 1 + kes::nle_explicit_count};
}

}  // namespace

TEST(OrderExplicitEquationsNle, OrdersAndLoadsTheVariableTable)
{
    struct Case {
        const char* what;
        std::vector<Equation> explicit_equations;
        std::vector<std::string> names_after;
        std::vector<std::string> texts_after;
    };
    const Case cases[] = {
        {"no explicit equation", {}, {}, {}},
        {"one explicit equation", {{"a", "x + 1"}}, {"a"}, {"x + 1"}},
        {"a definition moves before its use",
         {{"a", "b + 1"}, {"b", "2 * x"}},
         {"b", "a"},
         {"2 * x", "b + 1"}},
        {"a inside ab is not a use", {{"c", "ab * 2"}, {"a", "x"}}, {"c", "a"}, {"ab * 2", "x"}},
        {"the search goes on after ab", {{"c", "ab + a"}, {"a", "x"}}, {"a", "c"}, {"x", "ab + a"}},
        // A letter, digit or underscore next to an occurrence makes it part of a longer name.
        {"a inside a1 is not a use", {{"b", "a1 + 1"}, {"a", "b * 2"}}, {"b", "a"}, {"a1 + 1", "b * 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_nle_problem({{"x", "x - 1"}, {"a1", "a1 - 2"}}, {0, 0}, c.explicit_equations);
        kes::nle_parser.Add_new_var("left_over", 5.0);
        kes::order_explicit_equations_nle();
        EXPECT_EQ(explicit_names(), c.names_after);
        EXPECT_EQ(explicit_texts(), c.texts_after);

        std::vector<TableEntry> expected{{"x", 0.0}, {"a1", 0.0}};
        for (const std::string& name : c.names_after)
            expected.push_back({name, 0.0});
        EXPECT_EQ(nle_table(), expected);
    }
}

TEST(OrderExplicitEquationsNle, CircularDefinitionRaisesWithoutReloadingTheTable)
{
    set_nle_problem({{"x", "x - 1"}}, {0}, {{"a", "b + 1"}, {"b", "a * 2"}});
    kes::nle_parser.remove_all_vars();
    kes::nle_parser.Add_new_var("left_over", 5.0);
    kes::nr_error_message.clear();
    EXPECT_EQ(error_number([] { kes::order_explicit_equations_nle(); }), 8888);
    EXPECT_EQ(kes::nr_error_message, "Circular definition of explicit variables not allowed.");
    EXPECT_EQ(nle_table(), (std::vector<TableEntry>{{"left_over", 5.0}}));
}

TEST(OrderExplicitEquationsNle, UpTo200ExplicitEquationsOrderWithoutOverflow)
{
    // A chain in the worst order: e1 uses e2, e2 uses e3, ..., the last uses the unknown.
    for (const int m : {181, 182, 200}) {
        SCOPED_TRACE(m);
        std::vector<Equation> chain;
        for (int k = 1; k <= m; ++k)
            chain.push_back({"e" + std::to_string(k),
                             k < m ? "e" + std::to_string(k + 1) + " + 1" : "x"});
        set_nle_problem({{"x", "e1 - " + std::to_string(m)}}, {0}, chain);
        ASSERT_EQ(error_number([] { kes::order_explicit_equations_nle(); }), 0);
        for (int j = 1; j <= m; ++j)
            EXPECT_EQ(kes::nle_explicit_names[j], "e" + std::to_string(m + 1 - j));
        EXPECT_EQ(kes::nle_parser.count_variables(), m + 1);

        // And the ordered problem solves: e1 = x + m - 1, so x = 1.
        bool ok = false;
        kes::check_nle_expressions(ok);
        ASSERT_TRUE(ok);
        Vec f(1);
        kes::eval_nle(Vec{0.5}, f);
        EXPECT_DOUBLE_EQ(f(1), -0.5);
    }
}

TEST(CheckNleExpressions, FirstSyntaxErrorIsShownWithItsEquationNumber)
{
    struct Case {
        const char* what;
        std::vector<Equation> implicit;
        std::vector<Equation> explicit_equations;
        std::string message;
    };
    std::string long_sum = "x";
    for (int k = 0; k < 120; ++k)
        long_sum += " + x";
    const Case cases[] = {
        {"explicit equation 3",
         {{"x", "c - 1"}, {"y", "y + x"}},
         {{"a", "x * 2"}, {"b", "a + 1"}, {"c", "b + * 2"}, {"d", "c + 1"}},
         "Explicit expression # 3\rSyntax Error: two operators in sequence not allowed; + *"},
        {"undefined variable in implicit equation 2",
         {{"x", "x - 1"}, {"y", "y + zz"}},
         {},
         "Nonlinear equation # 2\rSyntax Error: variable name not defined 'zz'"},
        {"the number counts in evaluation order",
         {{"x", "x - b"}},
         {{"b", "a + (1"}, {"a", "x"}},
         "Explicit expression # 2\rSyntax Error: unequal number of parentheses. Too many '('"},
        // Passes the checker, but has more nodes than a tree holds: its partial tree must not be
        // solved.
        {"too many nodes", {{"x", long_sum}}, {}, "Nonlinear equation # 1\rThe expression is too long: it may hold at most 200 numbers, names, operators and functions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_nle_problem(c.implicit, {0, 0}, c.explicit_equations);
        kes::order_explicit_equations_nle();
        // Trees of an earlier problem must not survive the failed check.
        kes::nle_eq_trees[1].nodes[1].used = true;
        RecordingHooks hooks;
        bool ok = true;
        kes::check_nle_expressions(ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(hooks.messages.size(), 1u);
        EXPECT_EQ(hooks.messages[0].text, c.message);
        EXPECT_EQ(hooks.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(hooks.messages[0].icon, kes::MessageIcon::critical);
        if (!c.explicit_equations.empty()) {
            EXPECT_FALSE(kes::nle_eq_trees[1].nodes[1].used) << "implicit trees stay cleared";
        }
    }
}

TEST(CheckNleExpressions, ValidProblemCompilesSilently)
{
    set_nle_problem({{"x", "a - 4"}, {"y", "x - y"}}, {0, 0}, {{"a", "x ^ 2"}});
    kes::order_explicit_equations_nle();
    RecordingHooks hooks;
    bool ok = false;
    kes::check_nle_expressions(ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(hooks.messages.empty());
    EXPECT_TRUE(kes::nle_explicit_trees[1].nodes[1].used);
    EXPECT_TRUE(kes::nle_eq_trees[2].nodes[1].used);
}

TEST(EvalNle, ResidualsAndTableContentsWhateverTheTableHeldBefore)
{
    set_nle_problem({{"x", "b - y"}, {"y", "x * y - a"}}, {0, 0}, {{"b", "a * 3"}, {"a", "x + y"}});
    prepare_nle_problem();  // orders a before b

    const auto expect_evaluation = [](double x, double y) {
        Vec f(2);
        kes::eval_nle(Vec{x, y}, f);
        const double a = x + y;
        const double b = a * 3;
        EXPECT_DOUBLE_EQ(f(1), b - y);
        EXPECT_DOUBLE_EQ(f(2), x * y - a);
        EXPECT_EQ(nle_table(), (std::vector<TableEntry>{{"x", x}, {"y", y}, {"a", a}, {"b", b}}));
    };
    // The first evaluation rebuilds the table, the next ones reuse it.
    expect_evaluation(1, 2);
    expect_evaluation(-0.5, 4);
    // Variables added, removed or reordered by anybody else are undone.
    kes::nle_parser.Add_new_var("stranger", 9);
    expect_evaluation(3, 1);
    kes::nle_parser.remove_all_vars();
    kes::nle_parser.Add_new_var("b", 1);
    kes::nle_parser.Add_new_var("y", 1);
    expect_evaluation(2, 2);
    expect_evaluation(7, -3);
    EXPECT_FALSE(kes::eval_error_reported);
}

TEST(EvalNle, ExplicitEquationReadingItsOwnNameFailsOnEveryCall)
{
    // "a = a + 1" passes the check (a is in the table then), but while its right-hand side is
    // evaluated a is not yet defined: every evaluation reports it, not only the first.
    set_nle_problem({{"x", "x - a"}}, {0}, {{"a", "a + 1"}});
    prepare_nle_problem();
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        kes::eval_error_reported = false;
        Vec f(1);
        kes::eval_nle(Vec{2.0}, f);
        EXPECT_TRUE(kes::eval_error_reported);
        EXPECT_EQ(kes::eval_error_message, "Error: Variable a is empty");
    }
    kes::eval_error_reported = false;
}

TEST(EvalNle, ForwardersEvaluateTheSameProblem)
{
    set_nle_problem({{"x", "x ^ 2 - 2"}, {"y", "x + y"}}, {0, 0});
    prepare_nle_problem();
    Vec f1(2);
    Vec f2(2);
    kes::vecfunc(99, Vec{3, 4}, f1);
    kes::vecfunc_fmin(99, Vec{3, 4}, f2);
    EXPECT_EQ(f1, (Vec{7, 7}));
    EXPECT_EQ(f2, (Vec{7, 7}));
}

// The first call after the table changed walks the trees; the later ones run the compiled
// program. Both leave the same residuals, table and failure, also when an explicit equation
// fails (every later equation then gives 0) or an implicit one does.
TEST(EvalNle, CompiledEvaluationLeavesWhatTheWalkLeaves)
{
    set_nle_problem({{"x", "b - y"}, {"y", "ln(a) * y"}}, {0, 0}, {{"b", "sqrt(a) * 3"}, {"a", "x - y"}});
    prepare_nle_problem();
    struct Point {
        double x, y;
        bool fails;
    };
    // a = 2 succeeds, a = -2 fails in sqrt, a = 0 fails in ln.
    for (const Point& p : {Point{3, 1, false}, Point{1, 3, true}, Point{2, 2, true}}) {
        const auto evaluate = [&](Vec& f) { kes::eval_nle(Vec{p.x, p.y}, f); };
        kes::nle_parser.Add_new_var("stranger", 0);
        const EvaluationOutcome walked = evaluation_outcome(kes::nle_parser, 2, evaluate);
        const EvaluationOutcome compiled = evaluation_outcome(kes::nle_parser, 2, evaluate);
        EXPECT_EQ(walked.reported, p.fails) << p.x << ", " << p.y;
        EXPECT_EQ(compiled, walked) << p.x << ", " << p.y;
    }
    kes::eval_error_reported = false;
}
