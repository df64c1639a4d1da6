// Minima on a removable 0/0: -sin(x)/x, the single slit's intensity and their kind have their
// minimum where a divisor passes through 0, and the target is finite there. A divisor that passes
// through 0 marks a pole only where the target grows without bound, so these minima are shown as
// solutions in any units and from any start, while true poles keep their verdicts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "numerics/NR_OptWall.h"
#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"

namespace kes {
namespace {

using testing::number_text;

struct RemovableCase {
    std::string target;  // in the variables named, which rows below define from the decision variables
    std::vector<std::string> rows;
    std::vector<std::string> names;
    std::vector<std::vector<double>> starts;
    // The minima a run may be shown at: the point and F there (local ones too).
    std::vector<std::pair<std::vector<double>, double>> minima;
    bool may_tell = false;  // beyond its central well the target falls without bound
};

std::vector<RemovableCase> removable_cases()
{
    // -sin(x)/x is lowest at 0; its next minima, where tan x = x, are far shallower.
    const double next = 7.725251836937707;
    const double next_f = -std::sin(next) / next;
    const std::string slit = "(sin(3.14159*1e-5*sin(th)/500e-9)/(3.14159*1e-5*sin(th)/500e-9))";
    return {
        {"-sin(x)/x", {}, {"x"}, {{2}, {-2}, {0.5}, {3}, {0.001}}, {{{0}, -1}, {{next}, next_f}, {{-next}, next_f}}},
        {"-" + slit + "^2", {}, {"th"}, {{0.001}, {0.01}, {-0.02}}, {{{0}, -1}}},
        {"-(sin(3*x)/(3*x))^2", {}, {"x"}, {{0.5}, {-0.8}}, {{{0}, -1}}},
        {"-s", {"s = sin(x)/x"}, {"x"}, {{2}, {-0.7}}, {{{0}, -1}, {{next}, next_f}, {{-next}, next_f}}},
        {"-sin(x)/x - sin(y)/y", {}, {"x", "y"}, {{2, -1}, {0.5, 3}}, {{{0, 0}, -2}}},
        {"sinh(x)/x", {}, {"x"}, {{2}, {-3}}, {{{0}, 1}}},
        {"tan(x)/x", {}, {"x"}, {{0.5}, {-1}}, {{{0}, 1}}},
        {"x/sin(x)", {}, {"x"}, {{1}, {-1.2}}, {{{0}, 1}}, true},
        // x^2 + x + 1 written with a 0/0 at 1, which a run from 3 passes on its way to -1/2.
        {"(x^3 - 1)/(x - 1)", {}, {"x"}, {{3}, {2}}, {{{-0.5}, 0.75}}},
    };
}

// Every run, in units where x is sx and F is sf times its own (a decision variable Sx with the row
// x = Sx/sx), is shown at one of the case's minima: F to 1e-9 and the point to 1e-4 of the unit;
// a case that may tell is told instead.
TEST(OptRemovableTest, AMinimumOnARemovableZeroOverZeroIsShownInAnyUnitsByEveryMethod)
{
    const std::pair<double, double> units[] = {{1, 1},   {1e-9, 1},    {1e-6, 1},     {1e6, 1},     {1e12, 1},
                                               {1, 1e-9}, {1, 1e12}, {1e-9, 1e12}, {1e12, 1e-9}};
    for (const RemovableCase& c : removable_cases()) {
        for (const auto& [sx, sf] : units) {
            for (const std::vector<double>& start : c.starts) {
                testing::OptVariables variables;
                std::vector<std::string> rows;
                for (std::size_t i = 0; i < c.names.size(); ++i) {
                    variables.push_back({"S" + c.names[i], sx * start[i]});
                    rows.push_back(c.names[i] + " = S" + c.names[i] + "/" + number_text(sx));
                }
                rows.insert(rows.end(), c.rows.begin(), c.rows.end());
                for (int method = 0; method < 3; ++method) {
                    SCOPED_TRACE(c.target + " in units " + number_text(sx) + ", " + number_text(sf) + " from " +
                                 number_text(start[0]) + " by " + testing::kOptMethodNames[method]);
                    ASSERT_TRUE(testing::prepare_opt_problem(number_text(sf) + "*(" + c.target + ")", variables, rows));
                    const testing::OptRun run = testing::run_opt_method(method);
                    if (!run.converged) {
                        EXPECT_TRUE(c.may_tell) << run.how << ", F = " << run.f / sf << ", x = " << run.x(1) / sx;
                        continue;
                    }
                    // Copies of the units: a lambda takes no structured binding in every compiler.
                    const auto at_this_minimum = [&, x_unit = sx, f_unit = sf](const auto& minimum) {
                        bool there = std::fabs(run.f / f_unit - minimum.second) <= 1e-9 * std::fabs(minimum.second);
                        for (int i = 1; i <= run.x.size(); ++i)
                            there = there && std::fabs(run.x(i) / x_unit - minimum.first[i - 1]) <= 1e-4;
                        return there;
                    };
                    const bool at_a_minimum = std::any_of(c.minima.begin(), c.minima.end(), at_this_minimum);
                    EXPECT_TRUE(at_a_minimum) << "shown at F = " << run.f / sf << ", x = " << run.x(1) / sx;
                }
            }
        }
    }
}

// Near a 0/0 of the 1 - cos or exp - 1 kind the target rounds by units of its terms, which do not
// cancel there: -(1 - cos(x))/x^2 keeps four digits at 1e-6, x/(exp(x) - 1) loses eps/x of
// itself. A run may stop there, but is shown as converged only with F right to 1e-8; a fall beside
// the 0/0 is followed (to -4.846 on the first target, across x = 0), and a fall without bound is
// told. In units where x is sx and F is sf times its own, every method.
TEST(OptRemovableTest, NearADifferenceOfEqualTermsOnlyDigitsThatAreRightAreShown)
{
    struct NoisyCase {
        std::string target;
        std::vector<double> starts;
        bool has_minimum;  // else F falls without bound and every run is told
        double x_min;
        double f_min;
        bool must_reach;  // every run shows the minimum; otherwise it may be told
    };
    const NoisyCase cases[] = {
        {"-x/(exp(x)-1) + x^2/10", {0.5, 2, -2, -0.001, 0.001, 1e-6}, true, -4.8461572946756736, -2.5360185057159937, true},
        {"-(1-cos(x))/x^2", {2, -2, 0.5, 4, 1e-4, 1e-6}, true, 0, -0.5, false},
        {"(exp(x)-1)/x - x", {-1, 2, 1e-3}, true, 1, std::exp(1.0) - 2, true},
        {"-ln(1+x)/x", {0.5, -0.5, 0.001}, false, 0, 0, false},
    };
    const std::pair<double, double> units[] = {{1, 1}, {1e-9, 1}, {1e6, 1}, {1, 1e-9}, {1, 1e12}, {1e-9, 1e12}};
    for (const NoisyCase& c : cases) {
        for (const auto& [sx, sf] : units) {
            for (const double start : c.starts) {
                for (int method = 0; method < 3; ++method) {
                    SCOPED_TRACE(c.target + " in units " + number_text(sx) + ", " + number_text(sf) + " from " +
                                 number_text(start) + " by " + testing::kOptMethodNames[method]);
                    ASSERT_TRUE(testing::prepare_opt_problem(number_text(sf) + "*(" + c.target + ")",
                                                             {{"Sx", sx * start}}, {"x = Sx/" + number_text(sx)}));
                    const testing::OptRun run = testing::run_opt_method(method);
                    if (!c.has_minimum) {
                        EXPECT_FALSE(run.converged) << "shown at F = " << run.f / sf << ", x = " << run.x(1) / sx;
                        continue;
                    }
                    if (!run.converged) {
                        EXPECT_FALSE(c.must_reach) << run.how << ", F = " << run.f / sf << ", x = " << run.x(1) / sx;
                        continue;
                    }
                    EXPECT_NEAR(run.f / sf, c.f_min, 1e-8 * std::fabs(c.f_min)) << "x = " << run.x(1) / sx;
                    EXPECT_NEAR(run.x(1) / sx, c.x_min, 1e-3);
                }
            }
        }
    }
}

// True poles keep their verdicts beside the rule: a fall into a pole is told, the minimum on a
// pole's side is shown.
TEST(OptRemovableTest, TruePolesKeepTheirVerdicts)
{
    for (const double start : {2.0, 0.5}) {
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE("x^2 - 1/x^2 from " + number_text(start) + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem("x^2 - 1/x^2", {{"x", start}}));
            const testing::OptRun run = testing::run_opt_method(method);
            EXPECT_FALSE(run.converged);
            EXPECT_TRUE(run.judgement.end == OptEnd::no_minimum || run.judgement.without_bound) << run.how;
        }
    }
    for (const double start : {1.0, -2.0}) {
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE("-1/x^2 from " + number_text(start) + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem("-1/x^2", {{"x", start}}));
            EXPECT_FALSE(testing::run_opt_method(method).converged);
        }
    }
    for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE(std::string("x + 1/x from 0.5 by ") + testing::kOptMethodNames[method]);
        ASSERT_TRUE(testing::prepare_opt_problem("x + 1/x", {{"x", 0.5}}));
        const testing::OptRun run = testing::run_opt_method(method);
        EXPECT_TRUE(run.converged) << run.how;
        EXPECT_NEAR(run.f, 2.0, 1e-9);
        EXPECT_NEAR(run.x(1), 1.0, 1e-4);
    }
}

// Whether a pole or an edge lies between two points is told by the target, not by the factor
// alone: a divisor through 0 under a finite limit, or a root's argument at a cusp, marks none; a
// pole, or a logarithm's edge, does. A factor read through an explicit variable, or read exactly
// at its zero, is judged alike.
TEST(OptRemovableTest, AFactorThroughZeroIsAPoleOnlyWhereTheTargetRisesWithoutBound)
{
    struct Between {
        std::string target;
        std::vector<std::string> rows;
        double a;
        double b;
        bool pole;
    };
    const Between cases[] = {
        {"-sin(x)/x", {}, -1e-7, 2e-7, false},
        {"-sin(x)/x", {}, -1e-7, 0.1, false},
        {"-sin(x)/x", {}, -1.0, 1.0, false},  // a reading falls on the zero itself
        {"-sin(u)/u", {"u = x/1"}, -1.0, 1.0, false},
        {"-sin(u)/u", {"u = x/1"}, 3e-12, -2e-7, false},
        {"sqrt(abs(x - 3))", {}, 2.0, 4.0, false},
        {"(x^3 - 1)/(x - 1)", {}, 0.0, 3.0, false},
        {"-x/(exp(x)-1) + x^2/10", {}, 8.2e-9, -1.5e-6, false},
        {"-x/(exp(x)-1) + x^2/10", {}, 1e-12, -1e-9, false},
        {"-x/(exp(x)-1) + x^2/10", {}, 1e-3, -1e-3, false},
        {"-(1-cos(x))/x^2", {}, 1e-9, -1e-6, false},
        {"1/x + x", {}, -1e-7, 2e-7, true},
        {"1/x + x", {}, -1.0, 1.0, true},
        {"1/(x - 3)^2", {}, 2.0, 4.0, true},
        {"1/u", {"u = x/1"}, -1.0, 1.0, true},
        {"x*ln(x)", {}, 0.5, -0.5, true},
    };
    for (const Between& c : cases) {
        SCOPED_TRACE(c.target + " from " + number_text(c.a) + " to " + number_text(c.b));
        ASSERT_TRUE(testing::prepare_opt_problem(c.target, {{"x", c.a}}, c.rows));
        Vec a(1);
        Vec b(1);
        a(1) = c.a;
        b(1) = c.b;
        EXPECT_EQ(opt_pole_between(opt_poles(), a, b, 1), c.pole);
        EXPECT_EQ(opt_pole_between(opt_poles(), b, a, 1), c.pole);
        EXPECT_FALSE(eval_error_reported);
    }
}

}  // namespace
}  // namespace kes
