#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "expr/RandomSequence.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "tests/expr/ExprTestSupport.h"

namespace {

using kes::clsParse;
using kes::ParseTree;
using kes::test::eval_text;
using kes::test::parse_text;

constexpr double pi = std::numbers::pi;
constexpr double ln2 = std::numbers::ln2;

struct ValueCase {
    std::string text;
    double expected;
    double tolerance = 0.0;
};

class Evaluator : public kes::test::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        vars.Add_new_var("x", 2);
        vars.Add_new_var("y", 3);
        vars.Add_new_var("zero", 0);
    }

    void expect_values(const std::vector<ValueCase>& cases)
    {
        for (const ValueCase& c : cases) {
            std::string message;
            const double value = eval_text(c.text, vars, message);
            EXPECT_EQ(message, "") << c.text;
            EXPECT_FALSE(kes::eval_error_reported) << c.text;
            EXPECT_NEAR(value, c.expected, c.tolerance) << c.text;
            kes::eval_error_reported = false;
        }
    }

    clsParse vars;
};

TEST_F(Evaluator, Values)
{
    expect_values({
        {"2*(3+4)", 14},
        {"x^2 + y", 7},
        {"2^3^2", 64},
        {"(-2)^3", -8},
        {"0^0", 1},
        {"4^(-0.5)", 0.5},
        {"1.3^3", 2.197},  // the cube rounded once; 1.3*1.3*1.3 gives 2.1970000000000005
        {"10 - 4 - 3", 3},
        {"12 / 3 / 2", 2},
        {"-x^2", -4},
        {"sqrt(0) + sqr(0)", 0},
        {"sqrt(16) + sqr(9)", 7},
        {"round(2.5)", 2},
        {"round(3.5)", 4},
        {"round(-2.5)", -2},
        {"int(-1.5)", -2},
        {"fix(-1.5)", -1},
        {"frac(-1.25)", 0.75},
        {"abs(-2)", 2},
        {"sign(-3) + 10*sign(0) + 100*sign(5)", 99},
        {"srq(4)", 0},
        {"exp2(10)", 1024},
        {"exp10(3)", 1000},
        {"log(1000)", 3},
        {"ln(exp(2))", 2, 1e-15},
        {"cbrt(27)", 3, 1e-15},
        {"fact(5) + fact(2.5)", 122},
    });
}

TEST_F(Evaluator, ComparisonsAndBooleans)
{
    expect_values({
        {"1 < 2", 1},   {"2 < 1", 0},   {"2 > 1", 1},   {"2 >= 2", 1},  {"3 => 4", 0},
        {"2 <= 2", 1},  {"3 =< 2", 0},  {"1 == 1", 1},  {"1 == 2", 0},  {"1 <> 1", 0},
        {"1 >< 2", 1},  {"0 or 0", 0},  {"0 or -3", 1}, {"2 and 0", 0}, {"2 and 3", 1},
        {"x > 1 and y < 2 or x == 2", 1},
        {"1 + (x > 1) * 10", 11},
    });
}

TEST_F(Evaluator, ConditionalEvaluatesOnlyTheChosenBranch)
{
    expect_values({
        {"if (x > 0) then (1) else (2)", 1},
        {"if (x < 0) then (1) else (2)", 2},
        {"if (zero > 0) then (1/zero) else (0)", 0},
        {"if (zero) then (ln(zero)) else (if (x) then (5) else (6))", 5},
        {"if (x > 1) then if (y > 5) then 1 else 2 else 3", 2},
    });
}

TEST_F(Evaluator, FailureMessages)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(-8)^(1/3)", "Error: Fractional exponent with negative mantissa not allowed.\r-8 ^ (1 / 3)"},
        {"0^(-1)", "Error: Negative exponent with zero mantissa not allowed. \r0 ^ -1"},
        {"zero^(x-3)", "Error: Negative exponent with zero mantissa not allowed. \rzero ^ (x - 3)"},
        {"ln(x-5)", "Error: ln() of negative number not allowed.\rln((x - 5))"},
        {"ln(0)", "Error: ln() of negative number not allowed.\rln(0)"},
        {"log(zero)", "Error: log() of negative number not allowed.\rlog(zero)"},
        {"sqrt(-1)", "Error: sqrt() of negative number not allowed.\rsqrt(-1)"},
        {"sqr(x-3)", "Error: sqr() of negative number not allowed.\rsqr((x - 3))"},
        {"1/(x-x)", "Error: Zero denominator not allowed.\r1 / (x - x)"},
        {"(zero > 0) * (1/zero)", "Error: Zero denominator not allowed.\r1 / zero"},
        {"sin(q)", "Error: Variable q is empty"},
        {"X + 1", "Error: Variable X is empty"},
        {"cosec(0)", "Error 11: Division by zero"},
        {"cotan(zero)", "Error 11: Division by zero"},
        {"arctanh(1)", "Error 11: Division by zero"},
        {"coth(0)", "Error 11: Division by zero"},
        {"arcsech(0)", "Error 11: Division by zero"},
        {"arccotanh(1)", "Error 11: Division by zero"},
        {"1e300*1e300", "Error 6: Overflow"},
        {"1e308+1e308", "Error 6: Overflow"},
        {"1e300/1e-300", "Error 6: Overflow"},
        {"10^400", "Error 6: Overflow"},
        {"exp(1000)", "Error 6: Overflow"},
        {"sinh(1000)", "Error 6: Overflow"},
        {"cosh(-1000)", "Error 6: Overflow"},
        {"exp2(2000)", "Error 6: Overflow"},
        {"fact(171)", "Error 6: Overflow"},
        {"erf(1e200)", "Error 6: Overflow"},
        {"arcsin(1.5)", "Error 5: Invalid argument"},
        {"arccos(-1.01)", "Error 5: Invalid argument"},
        {"arcsec(0.5)", "Error 5: Invalid argument"},
        {"arccosec(0)", "Error 5: Invalid argument"},
        {"arccosh(0.5)", "Error 5: Invalid argument"},
        {"arctanh(-1)", "Error 5: Invalid argument"},
        {"arcsech(1.5)", "Error 5: Invalid argument"},
        {"arccotanh(0.5)", "Error 5: Invalid argument"},
        {"cbrt(-8)", "Error 5: Invalid argument"},
    };
    for (const auto& [text, expected] : cases) {
        kes::eval_error_reported = false;
        std::string message;
        EXPECT_EQ(eval_text(text, vars, message), 0.0) << text;
        EXPECT_EQ(message, expected) << text;
        EXPECT_TRUE(kes::eval_error_reported) << text;
        EXPECT_EQ(kes::eval_error_message, expected) << text;
    }
}

TEST_F(Evaluator, FirstFailureSticksUntilCleared)
{
    std::string first;
    eval_text("ln(zero)", vars, first);
    ASSERT_TRUE(kes::eval_error_reported);

    // Any tree now yields 0 without looking at it, and a second failure records nothing.
    std::string second = "untouched";
    EXPECT_EQ(eval_text("1+1", vars, second), 0.0);
    EXPECT_EQ(eval_text("1/zero", vars, second), 0.0);
    EXPECT_EQ(second, "untouched");
    EXPECT_EQ(kes::eval_error_message, "Error: ln() of negative number not allowed.\rln(zero)");

    // Inside one tree the later operands come out as 0 as well, so the outer division does not
    // replace the first message.
    kes::eval_error_reported = false;
    std::string inner;
    eval_text("ln(zero) / (x + 1)", vars, inner);
    EXPECT_EQ(inner, "Error: ln() of negative number not allowed.\rln(zero)");

    kes::eval_error_reported = false;
    std::string fresh;
    EXPECT_EQ(eval_text("1+1", vars, fresh), 2.0);
    EXPECT_EQ(fresh, "");
    // The message of the last failure stays when the flag is cleared.
    EXPECT_EQ(kes::eval_error_message, "Error: ln() of negative number not allowed.\rln(zero)");
}

TEST_F(Evaluator, RootOutsideTheTreeOrUnknownArityGivesZero)
{
    ParseTree tree;
    ASSERT_EQ(parse_text("1+1", tree), "");
    std::string message;
    EXPECT_EQ(kes::evaluate_tree(tree, 0, vars, message), 0.0);
    EXPECT_EQ(kes::evaluate_tree(tree, 201, vars, message), 0.0);
    tree.nodes[1].arity = 7;
    EXPECT_EQ(kes::evaluate_tree(tree, 1, vars, message), 0.0);
    EXPECT_EQ(message, "");
    EXPECT_FALSE(kes::eval_error_reported);
}

// arcsec, arccosec and arccotan give their true values, pi/2 is exact, the ends of arcsin and
// arccos are defined, and the hyperbolic functions do not overflow where their value is bounded.
TEST_F(Evaluator, InverseAndHyperbolicFunctionsGiveTrueValues)
{
    const double tol = 1e-15;
    expect_values({
        {"arcsec(2)", pi / 3, tol},
        {"arcsec(-2)", 2 * pi / 3, tol},
        {"arcsec(1)", 0, tol},
        {"arcsec(-1)", pi, tol},
        {"arccosec(2)", pi / 6, tol},
        {"arccosec(-2)", -pi / 6, tol},
        {"arccosec(1)", pi / 2, tol},
        {"arccotan(1)", pi / 4, tol},
        {"arccotan(0)", pi / 2, tol},
        {"arccotan(-1)", 3 * pi / 4, tol},
        {"arccos(0.5)", pi / 3, tol},
        {"arccos(0)", pi / 2, 0},
        {"arcsin(1)", pi / 2, 0},
        {"arcsin(-1)", -pi / 2, 0},
        {"arccos(1)", 0, 0},
        {"arccos(-1)", pi, 0},
        {"arcsin(0.5)", pi / 6, tol},
        {"arctan(1)", pi / 4, tol},
        {"tanh(1000)", 1, 0},
        {"tanh(-1000)", -1, 0},
        {"sech(1000)", 0, 0},
        {"sech(-800)", 0, 0},
        {"coth(1000)", 1, 0},
        {"coth(-800)", -1, 0},
        {"cosech(800)", 0, 0},
        {"cosech(-800)", 0, 0},
    });
}

// With t = ln 2: sinh t = 3/4, cosh t = 5/4, tanh t = 3/5, so every inverse below gives ln 2.
TEST_F(Evaluator, HyperbolicFunctionsAgainstClosedForms)
{
    const double tol = 1e-15;
    kes::clsParse t;
    t.Add_new_var("t", ln2);
    const std::vector<ValueCase> cases = {
        {"sinh(t)", 0.75, tol},       {"cosh(t)", 1.25, tol},         {"tanh(t)", 0.6, tol},
        {"sech(t)", 0.8, tol},        {"cosech(t)", 4.0 / 3, tol},    {"coth(t)", 5.0 / 3, tol},
        {"arcsinh(0.75)", ln2, tol},  {"arccosh(1.25)", ln2, tol},    {"arctanh(0.6)", ln2, tol},
        {"arcsech(0.8)", ln2, tol},   {"arccosech(4/3)", ln2, tol},   {"arccotanh(5/3)", ln2, tol},
        {"arcsinh(-0.75)", -ln2, tol}, {"arccosech(-4/3)", -ln2, tol}, {"arccotanh(-5/3)", -ln2, tol},
        {"arccosh(1)", 0, 0},
        // far from zero the textbook log forms cancel to nothing
        {"arcsinh(-1e9)", -std::log(2e9), 1e-14},
        {"arccosech(-1e-9)", -std::log(2e9), 1e-14},
        {"sec(0) + sin(0) + cos(0) + tan(0)", 2, 0},
    };
    for (const ValueCase& c : cases) {
        std::string message;
        const double value = eval_text(c.text, t, message);
        EXPECT_EQ(message, "") << c.text;
        EXPECT_NEAR(value, c.expected, c.tolerance) << c.text;
        kes::eval_error_reported = false;
    }
}

TEST_F(Evaluator, RandFollowsItsSeedRules)
{
    std::string message;
    const double seeded = eval_text("rand(-7)", vars, message);
    EXPECT_EQ(eval_text("rand(0)", vars, message), seeded);
    const double next = eval_text("rand(1)", vars, message);
    EXPECT_EQ(eval_text("rand(0)", vars, message), next);
    EXPECT_NE(next, seeded);
    EXPECT_EQ(eval_text("rand(-7)", vars, message), seeded);
    EXPECT_NE(eval_text("rand(-8)", vars, message), seeded);

    eval_text("rand(-1)", vars, message);
    for (int i = 0; i < 1000; ++i) {
        const double r = eval_text("rand(1)", vars, message);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        ASSERT_EQ(r, static_cast<double>(static_cast<float>(r)));  // single precision
    }
    EXPECT_EQ(message, "");
}

TEST_F(Evaluator, ReseedingRestartsTheSequenceTheExpressionsDrawFrom)
{
    std::string message;
    const auto draws = [&] {
        std::vector<double> values;
        for (int i = 0; i < 3; ++i) values.push_back(eval_text("rand(1)", vars, message));
        return values;
    };
    kes::reseed_rand(12345);
    const std::vector<double> first = draws();
    kes::reseed_rand(12345);
    EXPECT_EQ(draws(), first);
    kes::reseed_rand(54321);
    EXPECT_NE(draws(), first);
    EXPECT_EQ(message, "");
}

// A variable leaf caches its slot against the table's layout; any other table, or the same
// table after a structural change, makes it look the name up again.
TEST_F(Evaluator, SlotCacheFollowsTheTable)
{
    ParseTree tree;
    ASSERT_EQ(parse_text("a*10 + b", tree), "");
    clsParse first;
    first.Add_new_var("a", 1);
    first.Add_new_var("b", 2);
    clsParse second;
    second.Add_new_var("b", 5);
    second.Add_new_var("c", 0);
    second.Add_new_var("a", 3);
    EXPECT_NE(first.layout_stamp(), second.layout_stamp());

    std::string message;
    EXPECT_EQ(kes::evaluate_tree(tree, 1, first, message), 12.0);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, second, message), 35.0);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, first, message), 12.0);

    first.remove_all_vars();
    first.Add_new_var("b", 7);
    first.Add_new_var("a", 4);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, first, message), 47.0);

    // Values set by slot are what the next evaluation reads.
    first.set_slot_value(first.find_slot("a"), 6);
    first.modify_add_var_value("b", 1);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, first, message), 61.0);
    EXPECT_EQ(message, "");

    second.Remove_var("c");  // slots of a shift down
    EXPECT_EQ(kes::evaluate_tree(tree, 1, second, message), 35.0);

    first.Remove_var("a");
    EXPECT_EQ(kes::evaluate_tree(tree, 1, first, message), 0.0);
    EXPECT_EQ(message, "Error: Variable a is empty");
}

TEST_F(Evaluator, CopiedTablesShareSlotsAndMovedFromTablesStayIntact)
{
    ParseTree tree;
    ASSERT_EQ(parse_text("u - v", tree), "");
    clsParse original;
    original.Add_new_var("u", 10);
    original.Add_new_var("v", 4);
    std::string message;
    EXPECT_EQ(kes::evaluate_tree(tree, 1, original, message), 6.0);

    clsParse copy = original;
    copy.modify_add_var_value("v", 1);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, copy, message), 9.0);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, original, message), 6.0);

    clsParse target = std::move(original);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, target, message), 6.0);
    EXPECT_EQ(kes::evaluate_tree(tree, 1, original, message), 6.0);
    EXPECT_EQ(message, "");
}

TEST_F(Evaluator, ReparsedNodesForgetTheirCachedSlot)
{
    clsParse table;
    table.Add_new_var("p", 1);
    table.Add_new_var("q", 2);
    ParseTree tree;
    ASSERT_EQ(parse_text("p", tree), "");
    std::string message;
    EXPECT_EQ(kes::evaluate_tree(tree, 1, table, message), 1.0);
    kes::clear_nodes(tree);
    ASSERT_EQ(parse_text("q", tree), "");
    EXPECT_EQ(kes::evaluate_tree(tree, 1, table, message), 2.0);
}

}  // namespace
