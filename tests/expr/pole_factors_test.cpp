// The pole factors of an expression: the sub-expressions whose change of sign marks where it can
// rise without bound or leave its domain, and where along a path their values pass such a place.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "expr/PoleFactors.h"
#include "expr/basParse.h"
#include "tests/expr/ExprTestSupport.h"

namespace kes {
namespace {

using Form = PoleFactor::Form;

// The factors of text as their forms and sub-expressions (without blanks), in the order found.
std::vector<std::string> factors_of(const std::string& text)
{
    ParseTree tree;
    EXPECT_EQ(test::parse_text(text, tree), "") << text;
    std::vector<PoleFactor> factors;
    add_pole_factors(tree, factors);
    std::vector<std::string> texts;
    const char* const forms[] = {"", "cos ", "sin ", "1-^2 ", "-1 ", "whole<=0 "};
    for (const PoleFactor& factor : factors) {
        std::string sub;
        for (const char c : tree_to_string(tree, factor.node))
            if (c != ' ')
                sub += c;
        texts.push_back(forms[static_cast<int>(factor.form)] + sub);
    }
    return texts;
}

TEST(PoleFactorsTest, EachFormOfPoleOrEdgeGivesItsFactor)
{
    const struct {
        const char* text;
        std::vector<std::string> factors;
    } cases[] = {
        {"2*x^2 + 1000/(x - 3)", {"(x-3)"}},
        // A product, a power and a negation are split: their sign follows their parts'.
        {"1/(-(x - 3)*(y + 5)^2)", {"(x-3)", "(y+5)"}},
        {"a/b/c", {"c", "b"}},
        {"x^(-1) + y^0.5 + z^2 + w^v", {"x", "y", "w"}},
        {"-ln(r - 3) + log(s) + sqrt(t) + sqr(u) + cbrt(v)", {"(r-3)", "s", "t", "u", "v"}},
        {"tan(2*x) + sec(y)", {"cos (2*x)", "cos y"}},
        {"cotan(x) + cosec(x - 1)", {"sin x", "sin (x-1)"}},
        {"coth(x) + cosech(y) + arcsech(z) + arccosech(w)", {"x", "y", "z", "w"}},
        {"arctanh(x) + arccotanh(y) + arcsin(z) + arccos(w) + arcsec(u) + arccosec(v)",
         {"1-^2 x", "1-^2 y", "1-^2 z", "1-^2 w", "1-^2 u", "1-^2 v"}},
        {"arccosh(x)", {"-1 x"}},
        {"psi(x + 2) + fact(y)", {"whole<=0 (x+2)"}},  // the factorial is whole-valued, bounded
        // Inside one another, and both branches of a conditional.
        {"1/(1 + 1/x)", {"(1+(1/x))", "x"}},
        {"if x > 0 then 1/y else ln(z)", {"y", "z"}},
        // Repeated ones count once; constants and smooth functions never change sign or rise.
        {"1/(x - 3) + 2/(x - 3)", {"(x-3)"}},
        {"1/(2 + 3) + exp(x) + sin(x) + x^3 + abs(x)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(factors_of(c.text), c.factors);
    }
}

TEST(PoleFactorsTest, TheFirstPoleOnTheWayFromTheNearEnd)
{
    constexpr double pi = std::numbers::pi;
    const struct {
        Form form;
        double near, far;
        bool passes;
        double at;
    } cases[] = {
        {Form::value, 2.0, -1.0, true, 0.0},
        {Form::value, 2.0, 0.0, true, 0.0},    // the far end on the pole itself
        {Form::value, 0.0, -1.0, false, 0.0},  // the near end on it: passed before
        {Form::value, 2.0, 5.0, false, 0.0},
        {Form::above_one, 3.0, 0.5, true, 1.0},
        {Form::unit_edge, -3.0, 4.0, true, -1.0},
        {Form::unit_edge, 0.5, -4.0, true, -1.0},
        {Form::unit_edge, 0.2, 0.9, false, 0.0},
        // Several poles of tan on the way: the nearest to the near end, either way.
        {Form::cosine, 1.2, 7.0, true, pi / 2},
        {Form::cosine, 1.2, -7.0, true, -pi / 2},
        {Form::cosine, 1.2, 1.5, false, 0.0},
        {Form::sine, 0.5, -0.5, true, 0.0},
        {Form::sine, 3.0, 10.0, true, pi},
        // psi's poles: the whole numbers up to 0, none above.
        {Form::whole_non_positive, 0.5, -2.5, true, 0.0},
        {Form::whole_non_positive, -0.5, -2.5, true, -1.0},
        {Form::whole_non_positive, -2.5, 3.0, true, -2.0},
        {Form::whole_non_positive, -0.5, 3.0, true, 0.0},
        {Form::whole_non_positive, 0.5, 3.0, false, 0.0},
        {Form::whole_non_positive, -1.0, -1.5, false, 0.0},  // the near end on it: passed before
        {Form::value, 2.0, std::nan(""), false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.form)) + " from " + std::to_string(c.near) + " to " +
                     std::to_string(c.far));
        const PoleFactor factor{nullptr, 1, c.form};
        double at = 0.0;
        EXPECT_EQ(first_pole_value_between(factor, c.near, c.far, at), c.passes);
        if (c.passes) {
            EXPECT_DOUBLE_EQ(at, c.at);
        }
    }
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// Every function of the language gives the pole factor its entry says, and one without a pole
// gives none: the entry is all a new function needs for its poles to be looked for.
TEST(PoleFactorsTest, EveryFunctionGivesThePoleFactorOfItsEntry)
{
    for (const FunctionEntry& entry : function_entries) {
        const std::string text = std::string(entry.name) + "(x - 1)";
        SCOPED_TRACE(text);
        ParseTree tree;
        ASSERT_EQ(test::parse_text(text, tree), "");
        std::vector<PoleFactor> factors;
        add_pole_factors(tree, factors);
        if (entry.poles == PoleForm::none) {
            EXPECT_TRUE(factors.empty());
        } else {
            ASSERT_EQ(factors.size(), 1u);
            EXPECT_EQ(factors[0].form, entry.poles);
            EXPECT_EQ(tree_to_string(tree, factors[0].node), tree_to_string(tree, tree.nodes[1].child1));
        }
    }
}

}  // namespace
}  // namespace kes
