// The size of an expression's terms, rule by rule, against values worked out by hand from the
// rules' own statement: a typed number is exact (size 0), a variable carries its magnitude (or the
// size given for it), each operation adds the magnitude of its result, a + b and a - b carry
// S(a) + S(b), a b carries |a| S(b) + S(a) |b|, a / b carries (S(a) + |a / b| S(b)) / |b|, a ^ b
// carries |b a^(b - 1)| S(a) + |a^b ln a| S(b), and a function g carries |g'(a)| S(a), with g'
// taken from calculus here, never from the code. Where g has no finite slope (the square root at
// 0) or no slope of its own (fact, psi), the spread of g over a's rounding eps S(a), in units of
// eps, stands in. The two engines that compute sizes share these rules; this table is what pins
// the rules themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "expr/ExprProgram.h"
#include "expr/TermSize.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "tests/expr/ExprTestSupport.h"

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;
constexpr double kLn2 = std::numbers::ln2;
constexpr double kLn10 = std::numbers::ln10;

struct Row {
    const char* text;
    double x;
    double y;
    double size;  // by hand; NaN where it cannot be known
    double x_size = kNaN;  // the size x carries where given, else its magnitude
    double tolerance = 1e-13;  // relative
};

// |g(a)| + |g'(a)| |a| for a variable a: one function applied to x.
double of_variable(double value, double slope, double a) { return std::fabs(value) + std::fabs(slope) * std::fabs(a); }

std::vector<Row> rows()
{
    const double s7 = std::sin(0.7);
    const double c7 = std::cos(0.7);
    const double ln3e9 = std::log(3e9);
    return {
        // Sum and difference: S(a) + S(b) + |result|, operands inside and outside.
        {"x + y", 3, -5, 3 + 5 + 2},
        {"x - y", 7, 2.5, 7 + 2.5 + 4.5},
        {"(x - y) + 2", 7, 2.5, (7 + 2.5 + 4.5) + 0 + 6.5},
        // A leading minus is 0 - x, and its result is added like any other.
        {"-x", 3, 0, 0 + 3 + 3},
        {"-x^2", 3, 0, 0 + (9 + 2 * 3 * 3) + 9},
        // Product: |a| S(b) + S(a) |b| + |a b|, with operand sizes unlike their values.
        {"x * y", 3, -5, 5 * 3 + 3 * 5 + 15},
        {"(x + y) * y", 3, -5, 2 * 5 + 10 * 5 + 10},
        {"y * (x + y)", 3, -5, 5 * 10 + 5 * 2 + 10},
        // Quotient: (S(a) + |q| S(b)) / |b| + |q|.
        {"x / y", 3, -5, (3 + 0.6 * 5) / 5 + 0.6},
        {"(x + y) / y", 3, -5, (10 + 0.4 * 5) / 5 + 0.4},
        {"y / (x + y)", 3, -5, (5 + 2.5 * 10) / 2 + 2.5},
        // Power: |a^b| + |b a^(b - 1)| S(a) + |a^b ln a| S(b), the last only for a > 0.
        {"x ^ y", 2, 3, 8 + 3 * 4 * 2 + 8 * kLn2 * 3},
        {"x ^ 0.5", 9, 0, 3 + 0.5 / 3 * 9},
        {"y ^ x", 3, -2, 8 + 3 * 4 * 2},
        {"(x + y) ^ 2", 3, -5, 4 + 2 * 2 * 10},
        // At a base of 0 the change is the base's rounding raised to the exponent (exponents up
        // to 1); above 1 the slope is 0.
        {"(x - y) ^ 0.5", 3, 3, std::sqrt(6 * kEps) / kEps},
        {"(x - y) ^ 1", 3, 3, 6},
        {"(x - y) ^ 3", 3, 3, 0},
        // A variable carries the size given for it.
        {"x + y", 3, -5, 100 + 5 + 2, 100},
        {"x * y", 3, -5, 3 * 5 + 100 * 5 + 15, 100},
        // Comparisons, logic and a conditional: the exact 0 or 1, and the chosen branch alone.
        {"x > y", 3, -5, 1},
        {"x and y", 3, -5, 1},
        {"if (x > y) then (x * y) else (x - y)", 3, -5, 45},
        {"if (x > y) then (x * y) else (x - y)", -5, 3, 5 + 3 + 8},
        // Functions: |g(a)| + |g'(a)| S(a).
        {"sin(x)", 0.7, 0, of_variable(s7, c7, 0.7)},
        {"cos(x)", 0.7, 0, of_variable(c7, s7, 0.7)},
        {"tan(x)", 0.7, 0, of_variable(s7 / c7, 1 / (c7 * c7), 0.7)},
        {"sec(x)", 0.7, 0, of_variable(1 / c7, s7 / (c7 * c7), 0.7)},
        {"cosec(x)", 0.7, 0, of_variable(1 / s7, c7 / (s7 * s7), 0.7)},
        {"cotan(x)", 0.7, 0, of_variable(c7 / s7, 1 / (s7 * s7), 0.7)},
        {"arcsin(x)", 0.6, 0, of_variable(std::asin(0.6), 1 / 0.8, 0.6)},
        {"arccos(x)", -0.6, 0, of_variable(kPi - std::acos(0.6), 1 / 0.8, 0.6)},
        {"arctan(x)", 2, 0, of_variable(std::atan(2.0), 1.0 / 5, 2)},
        {"arcsec(x)", 2, 0, of_variable(kPi / 3, 1 / (2 * std::sqrt(3.0)), 2)},
        {"arccosec(x)", -2, 0, of_variable(kPi / 6, 1 / (2 * std::sqrt(3.0)), 2)},
        {"arccotan(x)", 2, 0, of_variable(kPi / 2 - std::atan(2.0), 1.0 / 5, 2)},
        {"ln(x)", 3e9, 0, of_variable(ln3e9, 1 / 3e9, 3e9)},
        {"ln(x)", 0.25, 0, of_variable(2 * kLn2, 4, 0.25)},
        {"log(x)", 3e9, 0, of_variable(ln3e9 / kLn10, 1 / (3e9 * kLn10), 3e9)},
        {"exp(x)", 2, 0, of_variable(std::exp(2.0), std::exp(2.0), 2)},
        {"exp(x)", -3, 0, of_variable(std::exp(-3.0), std::exp(-3.0), 3)},
        {"abs(x)", -3, 0, of_variable(3, 1, 3)},
        {"fix(x)", -3.7, 0, 3},
        {"int(x)", -3.7, 0, 4},
        {"sign(x)", -3.7, 0, 1},
        {"round(x)", 2.3, 0, 2},
        {"frac(x)", -3.7, 0, of_variable(0.3, 1, 3.7)},
        {"sqr(x)", 9, 0, of_variable(3, 1.0 / 6, 9)},
        {"sqrt(x)", 2, 0, of_variable(std::sqrt(2.0), 1 / (2 * std::sqrt(2.0)), 2)},
        {"sqrt(x - y)", 3, 3, std::sqrt(6 * kEps) / kEps},
        {"cbrt(x)", 8, 0, of_variable(2, 1.0 / 12, 8)},
        {"sinh(x)", 2, 0, of_variable(std::sinh(2.0), std::cosh(2.0), 2)},
        {"cosh(x)", -2, 0, of_variable(std::cosh(2.0), std::sinh(2.0), 2)},
        {"tanh(x)", 0.5, 0, of_variable(std::tanh(0.5), 1 / std::pow(std::cosh(0.5), 2), 0.5)},
        {"sech(x)", 0.5, 0, of_variable(1 / std::cosh(0.5), std::sinh(0.5) / std::pow(std::cosh(0.5), 2), 0.5)},
        {"cosech(x)", 0.5, 0, of_variable(1 / std::sinh(0.5), std::cosh(0.5) / std::pow(std::sinh(0.5), 2), 0.5)},
        {"coth(x)", 0.5, 0, of_variable(1 / std::tanh(0.5), 1 / std::pow(std::sinh(0.5), 2), 0.5)},
        {"arcsinh(x)", 2, 0, of_variable(std::asinh(2.0), 1 / std::sqrt(5.0), 2)},
        {"arccosh(x)", 2, 0, of_variable(std::acosh(2.0), 1 / std::sqrt(3.0), 2)},
        {"arctanh(x)", 0.5, 0, of_variable(std::atanh(0.5), 1 / 0.75, 0.5)},
        {"arcsech(x)", 0.6, 0, of_variable(std::log(3.0), 1 / (0.6 * 0.8), 0.6)},
        {"arccosech(x)", 2, 0, of_variable(std::asinh(0.5), 1 / (2 * std::sqrt(5.0)), 2)},
        {"arccotanh(x)", 2, 0, of_variable(std::atanh(0.5), 1.0 / 3, 2)},
        {"exp2(x)", 3, 0, of_variable(8, 8 * kLn2, 3)},
        {"exp10(x)", 2, 0, of_variable(100, 100 * kLn10, 2)},
        {"erf(x)", 0.5, 0, of_variable(std::erf(0.5), 2 / std::sqrt(kPi) * std::exp(-0.25), 0.5)},
        // No slope of their own: fact is flat between half-integers and jumps at them (4.5
        // rounds to 4, a last place above it to 5: a spread of 5! - 4! = 96 within the rounding);
        // psi's spread at 2 is its slope pi^2 / 6 - 1 times x's size, given large enough (that of
        // an intermediate variable) for the rounding to move psi far more than psi's own rounding.
        {"fact(x)", 5, 0, 120},
        {"fact(x)", 4.5, 0, 24 + 96 / kEps},
        {"psi(x)", 2, 0, (1 - 0.5772156649015329) + (kPi * kPi / 6 - 1) * 1e6, 1e6, 1e-4},
        // A periodic function of an argument whose eighth digit spans a radian measures nothing.
        {"sin(x)", 1e7, 0, of_variable(std::sin(1e7), std::cos(1e7), 1e7), kNaN, 1e-9},
        {"cos(x)", 1e9, 0, kNaN},
        {"rand(x)", 1, 0, kNaN},
        // A small difference of large terms is rounded by units of the terms: ln(3e9) - 20 is no
        // root, its size is that of ln(3e9), not of 3e9.
        {"ln(x) - 20", 3e9, 0, (ln3e9 + 1) + 0 + (ln3e9 - 20)},
        {"(x + 1) - x", 1e15, 0, (1e15 + 0 + (1e15 + 1)) + 1e15 + 1},
    };
}

class TermSizeRules : public kes::test::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        table.Add_new_var("x", 0.0);
        table.Add_new_var("y", 0.0);
    }

    kes::clsParse table;
};

void expect_size(const kes::SizedValue& got, const Row& row, const char* engine)
{
    if (std::isnan(row.size)) {
        EXPECT_TRUE(std::isnan(got.size)) << engine << ": " << got.size;
    } else {
        EXPECT_NEAR(got.size, row.size, row.tolerance * row.size) << engine;
    }
}

// Each rule, by the term-size walk of a tree and by a compiled program's run.
TEST_F(TermSizeRules, AreTheClosedFormsOfTheirStatement)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(testing::Message() << row.text << " at x = " << row.x << ", y = " << row.y);
        table.modify_add_var_value("x", row.x);
        table.modify_add_var_value("y", row.y);
        std::vector<double> slot_sizes(static_cast<std::size_t>(table.count_variables()), kNaN);
        slot_sizes[static_cast<std::size_t>(table.find_slot("x"))] = row.x_size;

        kes::ParseTree tree;
        ASSERT_EQ(kes::test::parse_text(row.text, tree), "");
        expect_size(kes::evaluate_with_term_size(tree, table, slot_sizes), row, "walk");

        kes::ParseTree compiled_tree;
        ASSERT_EQ(kes::test::parse_text(row.text, compiled_tree), "");
        kes::ExprProgram program;
        ASSERT_TRUE(program.compile({{&compiled_tree, -1}}, table));
        kes::SizedValue ran;
        ASSERT_TRUE(program.run_with_term_sizes(0, 1, 0, slot_sizes, &ran));
        expect_size(ran, row, "program");
    }
}

}  // namespace
