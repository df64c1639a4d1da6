// Costs with a 1/x term, the textbook kind (a can's metal, an order quantity's cost, an open box):
// their minimum lies on the positive side of a pole at x = 0, beyond which the target falls
// without bound. A step across the pole is no way to a minimum; every method reaches the minimum
// from starts well below it and up to ten times above it. A fall that truly has no end (the
// negative side of 1/x + x) is still told as one.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "numerics/NR_OptWall.h"
#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"

namespace kes {
namespace {

using testing::number_text;

constexpr double kPi = 3.14159265358979;

struct PoleCase {
    std::string what;
    std::string target;
    std::vector<std::string> explicit_rows;
    std::vector<std::string> names;
    std::vector<double> minimiser;  // closed form
    double minimum;                 // F there
    double pole = 0.0;              // of a cost of one variable
};

std::vector<PoleCase> textbook_costs()
{
    // 4 pi r^2 + 2000/r: 8 pi r = 2000/r^2 at the minimum.
    const double r = std::cbrt(2000.0 / (8.0 * kPi));
    // 1200*50/Q + 3*Q/2: Q = sqrt(2 D S / H) = 200, F = sqrt(2 D S H) = 600.
    return {
        {"the 1-litre can", "2*(2*3.14159265358979*r^2) + 2*3.14159265358979*r*h",
         {"h = 1000/(3.14159265358979*r^2)"}, {"r"}, {r}, 4.0 * kPi * r * r + 2000.0 / r},
        {"400/v + 2v", "400/v + 2*v", {}, {"v"}, {std::sqrt(200.0)}, 2.0 * std::sqrt(800.0)},
        {"order quantity", "1200*50/Q + 3*Q/2", {}, {"Q"}, {200.0}, 600.0},
        {"open box", "x*y + 64/x + 64/y", {}, {"x", "y"}, {4.0, 4.0}, 48.0},
    };
}

// a/x + b*x and a/x^2 + b*x with a and b over several decades, from a deterministic generator;
// with shifted, the pole at c between -10 and 10 instead of 0.
std::vector<PoleCase> random_costs(int count, bool shifted = false)
{
    std::uint32_t state = 20240605u;
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    std::vector<PoleCase> costs;
    for (int i = 0; i < count; ++i) {
        const double a = std::pow(10.0, -1.0 + 4.0 * uniform());
        const double b = std::pow(10.0, -2.0 + 4.0 * uniform());
        const double pole = shifted ? std::round(-10.0 + 20.0 * uniform()) + 0.5 : 0.0;
        const bool square = i % 2 == 1;
        PoleCase c;
        const std::string base =
            !shifted ? "x" : pole < 0 ? "(x + " + number_text(-pole) + ")" : "(x - " + number_text(pole) + ")";
        c.target = number_text(a) + "/" + base + (square ? "^2 + " : " + ") + number_text(b) + "*x";
        c.what = c.target;
        c.names = {"x"};
        // The minimiser's distance from the pole: where b = a/u^2, or b = 2a/u^3.
        const double u = square ? std::cbrt(2.0 * a / b) : std::sqrt(a / b);
        c.minimiser = {pole + u};
        c.minimum = (square ? 3.0 * a / (u * u) : 2.0 * std::sqrt(a * b)) + b * pole;
        c.pole = pole;
        costs.push_back(c);
    }
    return costs;
}

// Runs c from each start (a multiple of its minimiser's distance from pole) by every method:
// shown as the solution, at the minimum.
void expect_the_minimum_from(const PoleCase& c, const std::vector<std::vector<double>>& multiples,
                             double pole = 0.0)
{
    for (const std::vector<double>& multiple : multiples) {
        testing::OptVariables start;
        for (std::size_t k = 0; k < c.names.size(); ++k)
            start.push_back({c.names[k], pole + multiple[k] * (c.minimiser[k] - pole)});
        for (int method = 0; method < 3; ++method) {
            std::string from;
            for (const auto& [name, value] : start)
                from += " " + name + " = " + number_text(value);
            SCOPED_TRACE(c.what + " from" + from + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem(c.target, start, c.explicit_rows));
            const testing::OptRun run = testing::run_opt_method(method);
            EXPECT_TRUE(run.converged) << run.how << ", F = " << run.f << ", x = " << run.x(1);
            EXPECT_NEAR(run.f, c.minimum, 1e-8 * std::max(1.0, std::fabs(c.minimum)));
            for (int k = 1; k <= run.x.size(); ++k)
                EXPECT_NEAR(run.x(k), c.minimiser[k - 1], 1e-3 * std::max(1.0, std::fabs(c.minimiser[k - 1])));
        }
    }
}

TEST(OptPoleTest, TextbookCostsReachTheirMinimumFromFarAboveAndBelow)
{
    const std::vector<std::vector<double>> one = {{0.1}, {0.3}, {0.7}, {1.4}, {2}, {3}, {5}, {6.0 / 4.30127}, {7},
                                                  {10}, {20}};
    const std::vector<std::vector<double>> two = {{2.5, 0.75}, {5, 0.5}, {0.5, 0.5}, {10, 10},
                                                  {7.5, 1.25}, {0.25, 2}, {10, 1}, {1, 10}};
    for (const PoleCase& c : textbook_costs())
        expect_the_minimum_from(c, c.names.size() == 1 ? one : two);
    // The can from r = 1000, whose first step by Dfpmin reaches across r = 0.
    const PoleCase can = textbook_costs()[0];
    expect_the_minimum_from(can, {{1000.0 / can.minimiser[0]}});
}

TEST(OptPoleTest, CostsOfTheFormAOverXPlusBXReachTheirMinimum)
{
    const std::vector<std::vector<double>> multiples = {{0.2}, {0.6}, {2}, {3.5}, {5}, {10}};
    for (const PoleCase& c : random_costs(24))
        expect_the_minimum_from(c, multiples);
}

// The same with the pole elsewhere than at a variable's 0, as a/(x - c): the starts lie as many
// times as far from the pole.
TEST(OptPoleTest, CostsWithAPoleOffZeroReachTheirMinimum)
{
    const std::vector<std::vector<double>> multiples = {{0.2}, {2}, {5}, {10}};
    for (const PoleCase& c : random_costs(12, true))
        expect_the_minimum_from(c, multiples, c.pole);
}

// Costs whose pole lies away from every variable's 0, in each form a target can have one: a
// denominator (r - 3, r - 300, r + 5), a logarithm's argument (a barrier), tan and sec (where the
// cosine of their argument changes sign), and a difference of two variables. Each is written in
// units where x is sx and F is sf times its own, so the same problem can be run at every scale.
struct OffZeroPole {
    const char* what;
    std::string (*target)(double sx, double sf);
    std::vector<double> minimiser;  // in its own units, from a closed form or its derivative's root
    std::vector<double> on_pole;    // a point on the pole, from which the starts are measured
    double farthest;                // the largest multiple of the distance that stays on its branch
    std::vector<double> also_from = {};  // further multiples of the distance
};

// The root of the can's slope 4 pi u - 1000/(u - c)^2 beyond its pole c: the slope rises
// monotonically there (the curvature 4 pi + 2000/(u - c)^3 is positive), so bisection finds it.
double shifted_can_minimiser(double c)
{
    double lo = c;
    double hi = c + 1000.0;
    for (int k = 0; k < 200; ++k) {
        const double u = 0.5 * (lo + hi);
        (4.0 * kPi * u - 1000.0 / ((u - c) * (u - c)) < 0.0 ? lo : hi) = u;
    }
    return 0.5 * (lo + hi);
}

// 2 pi r^2 + 1000/(r - c) in units: x = sx r, F = sf f.
template <int C>
std::string shifted_can(double sx, double sf)
{
    return number_text(2.0 * kPi * sf / (sx * sx)) + "*x^2 + " + number_text(1000.0 * sf * sx) + "/(x - (" +
           number_text(C * sx) + "))";
}

// Starts at 2, 5, 20 and 100 times r + 1/(r - 3)^2's minimiser 3 + cbrt 2, as multiples of its
// distance from the pole.
std::vector<double> expanded_square_starts()
{
    const double minimiser = 3.0 + std::cbrt(2.0);
    std::vector<double> multiples;
    for (const double times : {2.0, 5.0, 20.0, 100.0})
        multiples.push_back((times * minimiser - 3.0) / (minimiser - 3.0));
    return multiples;
}

std::vector<OffZeroPole> off_zero_poles()
{
    const double c3 = shifted_can_minimiser(3.0);
    const double c300 = shifted_can_minimiser(300.0);
    const double cm5 = shifted_can_minimiser(-5.0);
    return {
        {"2 pi r^2 + 1000/(r - 3)", shifted_can<3>, {c3}, {3.0}, 20.0, {(32.5 - 3.0) / (c3 - 3.0),
                                                                          (130.0 - 3.0) / (c3 - 3.0)}},
        {"2 pi r^2 + 1000/(r - 300)", shifted_can<300>, {c300}, {300.0}, 20.0},
        {"2 pi r^2 + 1000/(r + 5)", shifted_can<-5>, {cm5}, {-5.0}, 20.0},
        // -log10(r - 3) + r/2: its slope -1/((r - 3) ln 10) + 1/2 is 0 at r = 3 + 2/ln 10.
        {"the barrier -log(r - 3) + r/2",
         [](double sx, double sf) {
             return "-" + number_text(sf) + "*log(x - " + number_text(3.0 * sx) + ") + " + number_text(0.5 * sf / sx) +
                    "*x";
         },
         {3.0 + 2.0 / std::log(10.0)}, {3.0}, 20.0},
        // sec u + u: sin u / cos^2 u = -1, so sin u = (1 - sqrt 5)/2; the branch ends at pi/2.
        {"sec(u) + u",
         [](double sx, double sf) {
             return number_text(sf) + "*sec(" + number_text(1.0 / sx) + "*x) + " + number_text(sf / sx) + "*x";
         },
         {std::asin((1.0 - std::sqrt(5.0)) / 2.0)}, {-kPi / 2.0}, 3.0},
        // tan^2 u - u: 2 tan u sec^2 u = 1, so t = tan u solves t^3 + t - 1/2 = 0 (Cardano); the
        // next branch, beyond the pole at pi/2, is lower by pi.
        {"tan(u)^2 - u",
         [](double sx, double sf) {
             return number_text(sf) + "*tan(" + number_text(1.0 / sx) + "*x)^2 - " + number_text(sf / sx) + "*x";
         },
         {std::atan(std::cbrt(0.25 + std::sqrt(1.0 / 16.0 + 1.0 / 27.0)) +
                    std::cbrt(0.25 - std::sqrt(1.0 / 16.0 + 1.0 / 27.0)))},
         {kPi / 2.0}, 2.5},
        // r + 1/(r^2 - 6r + 9): a factor that touches 0 at the pole without changing sign; its
        // slope 1 - 2/(r - 3)^3 is 0 at r = 3 + cbrt 2, and beyond the pole it falls without end.
        // The starts reach 2 to 100 times the minimiser, as well as 100 times its distance.
        {"the expanded square r + 1/(r^2 - 6r + 9)",
         [](double sx, double sf) {
             return number_text(sf / sx) + "*x + " + number_text(sf * sx * sx) + "/(x^2 - " + number_text(6.0 * sx) +
                    "*x + " + number_text(9.0 * sx * sx) + ")";
         },
         {3.0 + std::cbrt(2.0)}, {3.0}, 100.0, expanded_square_starts()},
        // The same pole as a product of a factor and its negation, each of which changes sign.
        {"r - 1/((r - 3)*(3 - r))",
         [](double sx, double sf) {
             return number_text(sf / sx) + "*x - " + number_text(sf * sx * sx) + "/((x - " + number_text(3.0 * sx) +
                    ")*(" + number_text(3.0 * sx) + " - x))";
         },
         {3.0 + std::cbrt(2.0)}, {3.0}, 100.0, expanded_square_starts()},
        // 4/(x - y) + (x - y) + (x + y - 4)^2: x - y = 2 and x + y = 4.
        {"4/(x - y) + (x - y) + (x + y - 4)^2",
         [](double sx, double sf) {
             return number_text(4.0 * sf * sx) + "/(x - y) + " + number_text(sf / sx) + "*(x - y) + " +
                    number_text(sf / (sx * sx)) + "*(x + y - " + number_text(4.0 * sx) + ")^2";
         },
         {3.0, 1.0}, {2.0, 2.0}, 20.0},
    };
}

// Runs c in units sx, sf from each multiple of its minimiser's distance from the pole, by every
// method: every run shows the minimum of the start's branch as the solution, F to 1e-9 of its own
// and the variables within 1e-4 of the distance from the pole.
void expect_the_minimum_in_units(const OffZeroPole& c, double sx, double sf, const std::vector<double>& multiples)
{
    const std::string target = c.target(sx, sf);
    const std::vector<std::string> names = c.minimiser.size() == 1 ? std::vector<std::string>{"x"}
                                                                   : std::vector<std::string>{"x", "y"};
    const std::size_t n = names.size();
    double distance = 0.0;
    for (std::size_t k = 0; k < n; ++k)
        distance = std::max(distance, std::fabs(c.minimiser[k] - c.on_pole[k]));
    const double tolerance = 1e-4 * sx * distance;
    for (const double multiple : multiples) {
        testing::OptVariables start;
        for (std::size_t k = 0; k < n; ++k)
            start.push_back({names[k], sx * (c.on_pole[k] + multiple * (c.minimiser[k] - c.on_pole[k]))});
        EXPECT_TRUE(testing::prepare_opt_problem(target, start));
        Vec at_minimum(static_cast<int>(n));
        for (std::size_t k = 0; k < n; ++k)
            at_minimum(static_cast<int>(k + 1)) = sx * c.minimiser[k];
        const double minimum = opt_func(at_minimum);
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(c.what) + " in units " + number_text(sx) + ", " + number_text(sf) + " from " +
                         number_text(multiple) + " times the distance by " + testing::kOptMethodNames[method]);
            EXPECT_TRUE(testing::prepare_opt_problem(target, start));
            const testing::OptRun run = testing::run_opt_method(method);
            EXPECT_TRUE(run.converged) << run.how << ", F = " << run.f << ", x = " << run.x(1);
            EXPECT_NEAR(run.f, minimum, 1e-9 * std::fabs(minimum));
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_NEAR(run.x(static_cast<int>(k + 1)), sx * c.minimiser[k], tolerance);
        }
    }
}

TEST(OptPoleTest, CostsWithAPoleAwayFromZeroReachTheirMinimumByEveryMethod)
{
    for (const OffZeroPole& c : off_zero_poles()) {
        std::vector<double> multiples;
        for (const double m : {0.1, 0.3, 0.6, 1.5, 2.0, 3.0, 5.0, 10.0, 20.0})
            if (m <= c.farthest)
                multiples.push_back(m);
        multiples.insert(multiples.end(), c.also_from.begin(), c.also_from.end());
        expect_the_minimum_in_units(c, 1.0, 1.0, multiples);
    }
}

// Rewritten in other units, x from 1e-9 to 1e12 and F from 1e-9 to 1e12 times, every run reaches the
// minimum of its start's branch as it does in units of 1: the methods' sizes, steps and stop tests
// follow the problem's own scale, so no unit leaves a run stopped short, and none is shown beyond
// the pole.
TEST(OptPoleTest, InOtherUnitsEveryRunReachesTheMinimumOfItsBranch)
{
    const std::pair<double, double> units[] = {{1e-9, 1.0},  {1e-6, 1.0},  {1e6, 1.0},   {1e12, 1.0},
                                               {1.0, 1e-9},  {1.0, 1e12},  {1e12, 1e-9}, {1e6, 1e12},
                                               {1e-9, 1e12}, {1e-6, 1e-9}};
    for (const OffZeroPole& c : off_zero_poles())
        for (const auto& [sx, sf] : units)
            expect_the_minimum_in_units(c, sx, sf, {0.1, 1.5, c.farthest});
}

// A pole far from 0 whose rise stays below the target's own size everywhere a double can reach
// beside it (1000/(r - 3e6) beside 2 pi r^2 of 6e13): its minimum lies a few thousandths from the
// pole, closer than any check can confirm, while across the pole the other branch has a minimum of
// its own. A run from the minimum's side, near or far, reaches that minimum or is told; none is
// shown converged on the other branch, in any units.
TEST(OptPoleTest, ARunNeverCrossesAPoleWhoseRiseIsWeakAgainstTheTarget)
{
    struct WeakPole {
        const char* what;
        std::string (*target)(double sx, double sf);
        double pole;
        double minimiser;  // beyond the pole, from its slope's root
    };
    // The minimisers: 4 pi r = 1000/(r - 3e6)^2 and 2 x = 2/(x - 1e8)^3, by bisection of the slope,
    // which rises monotonically beyond each pole.
    const auto root_beyond = [](double pole, double (*slope)(double)) {
        double lo = pole;
        double hi = 2.0 * pole;
        for (int k = 0; k < 200; ++k) {
            const double u = 0.5 * (lo + hi);
            (slope(u) < 0.0 ? lo : hi) = u;
        }
        return 0.5 * (lo + hi);
    };
    const WeakPole cases[] = {
        {"2 pi r^2 + 1000/(r - 3e6)",
         [](double sx, double sf) {
             return number_text(2.0 * kPi * sf / (sx * sx)) + "*x^2 + " + number_text(1000.0 * sf * sx) + "/(x - " +
                    number_text(3e6 * sx) + ")";
         },
         3e6, root_beyond(3e6, [](double r) { return 4.0 * kPi * r - 1000.0 / ((r - 3e6) * (r - 3e6)); })},
        {"x^2 + 1/(x - 1e8)^2",
         [](double sx, double sf) {
             return number_text(sf / (sx * sx)) + "*x^2 + " + number_text(sf * sx * sx) + "/(x - " +
                    number_text(1e8 * sx) + ")^2";
         },
         1e8, root_beyond(1e8, [](double x) { return 2.0 * x - 2.0 / std::pow(x - 1e8, 3.0); })},
    };
    const std::pair<double, double> units[] = {{1.0, 1.0}, {1e-9, 1.0}, {1e12, 1.0}, {1.0, 1e-9}, {1.0, 1e12}};
    for (const WeakPole& c : cases) {
        const double distance = c.minimiser - c.pole;
        const double starts[] = {c.pole + 2.0 * distance, c.pole + 20.0 * distance, 2.0 * c.minimiser,
                                 5.0 * c.minimiser, 20.0 * c.minimiser, 100.0 * c.minimiser};
        for (const auto& [sx, sf] : units) {
            for (const double start : starts) {
                for (int method = 0; method < 3; ++method) {
                    SCOPED_TRACE(std::string(c.what) + " in units " + number_text(sx) + ", " + number_text(sf) +
                                 " from " + number_text(start) + " by " + testing::kOptMethodNames[method]);
                    ASSERT_TRUE(testing::prepare_opt_problem(c.target(sx, sf), {{"x", sx * start}}));
                    const testing::OptRun run = testing::run_opt_method(method);
                    EXPECT_GT(run.x(1), sx * c.pole) << run.how;
                    if (run.converged) {
                        EXPECT_NEAR(run.x(1), sx * c.minimiser, 1e-4 * sx * distance);
                    }
                }
            }
        }
    }
}

// A pole whose divisor is an explicit variable that touches 0 without changing sign: the factor's
// values take the whole problem's evaluation, and every method still keeps to the start's branch,
// from 2 to 100 times the minimiser.
TEST(OptPoleTest, ATouchingDivisorReadThroughAnExplicitVariableIsAPole)
{
    const double minimiser = 3.0 + std::cbrt(2.0);
    const PoleCase c{"r + 1/q, q = r^2 - 6r + 9", "r + 1/q", {"q = r^2 - 6*r + 9"}, {"r"}, {minimiser},
                     minimiser + 1.0 / std::pow(minimiser - 3.0, 2.0), 3.0};
    std::vector<std::vector<double>> multiples;
    for (const double distance : expanded_square_starts())
        multiples.push_back({distance});
    expect_the_minimum_from(c, multiples, c.pole);
}

// The wall rule on a step over r = 3 where the divisor is an explicit variable q = r^2 - 6r + c:
// the problem's one pole factor reads q, so its values take the whole problem's evaluation. With
// c = 9 it touches 0 without changing sign, a pole that the step cannot pass however the step is
// looked at; with c = 9.01 it dips near 0 but not to it, a hump of 100 and no wall.
TEST(OptPoleTest, ADivisorReadThroughAnExplicitVariableIsAWallWhereItTouchesZero)
{
    const struct {
        const char* constant;
        bool wall;
    } cases[] = {{"9", true}, {"9.01", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("q = r^2 - 6*r + ") + c.constant);
        ASSERT_TRUE(testing::prepare_opt_problem("r + 1/q", {{"r", 20.0}}, {std::string("q = r^2 - 6*r + ") + c.constant}));
        const OptPoles poles = opt_poles();
        EXPECT_EQ(poles.factors.size(), 1u);
        EXPECT_TRUE(poles.reads_explicit);
        EXPECT_TRUE(poles.read_by_a_factor(1));
        const Vec from{20.0};
        const Vec to{-10.0};
        const double f_from = opt_func(from);
        const double f_to = opt_func(to);
        ASSERT_LT(f_to, f_from);
        for (const OptWallLook look : {OptWallLook::at_poles, OptWallLook::always}) {
            EXPECT_EQ(opt_wall_between(poles, {from, to, 1, f_from, f_to, std::nan(""), std::nan("")}, look), c.wall)
                << static_cast<int>(look);
        }
        EXPECT_FALSE(eval_error_reported);
    }
}

// r + 1/(r^2 - 6r + 9.01) dips to 100 above r at r = 3, with no pole: its divisor comes near 0
// but not to it. A run may keep to the local minimum beyond r = 3 or cross the hump, beyond which
// the target falls without end; it is never stopped at the hump as at a pole, in any units.
TEST(OptPoleTest, AFactorDippingNearZeroIsNoPole)
{
    // The local minimum: 2u = (u^2 + 0.01)^2 for u = r - 3 near cbrt 2, by bisection of the slope,
    // which rises monotonically there.
    double lo = 1.0;
    double hi = 1.5;
    for (int k = 0; k < 200; ++k) {
        const double u = 0.5 * (lo + hi);
        (2.0 * u - std::pow(u * u + 0.01, 2.0) > 0.0 ? lo : hi) = u;
    }
    const double minimiser = 3.0 + 0.5 * (lo + hi);
    const std::pair<double, double> units[] = {{1.0, 1.0}, {1e6, 1.0}, {1e-6, 1.0}, {1.0, 1e12}, {1e-9, 1e-9}};
    for (const auto& [sx, sf] : units) {
        const std::string target = number_text(sf / sx) + "*x + " + number_text(sf * sx * sx) + "/(x^2 - " +
                                   number_text(6.0 * sx) + "*x + " + number_text(9.01 * sx * sx) + ")";
        for (const double times : {2.0, 5.0, 20.0, 100.0}) {
            for (int method = 0; method < 3; ++method) {
                SCOPED_TRACE(target + " from " + number_text(times) + " times the minimiser by " +
                             testing::kOptMethodNames[method]);
                ASSERT_TRUE(testing::prepare_opt_problem(target, {{"x", sx * times * minimiser}}));
                const testing::OptRun run = testing::run_opt_method(method);
                if (run.converged) {
                    EXPECT_NEAR(run.x(1), sx * minimiser, 1e-4 * sx);
                } else {
                    EXPECT_TRUE(run.judgement.end == OptEnd::no_minimum ||
                                (run.judgement.end == OptEnd::not_a_minimum && run.judgement.without_bound))
                        << run.how;
                    EXPECT_LT(run.x(1), sx * 3.0);
                    EXPECT_EQ(run.judgement.pole_distance, 0.0);
                }
            }
        }
    }
}

// On the negative side 1/x + x falls without bound, into the pole and away from it, and 1/x^2 + x
// away from it: no minimum there, and the run says so rather than showing a point. A run that ends
// beside the pole, where the gradient's steps reach across it, is told so, not put down to the
// target's rounding.
TEST(OptPoleTest, AFallWithoutEndIsStillTold)
{
    const std::pair<const char*, double> cases[] = {
        {"1/x + x", -0.01}, {"1/x + x", -0.5}, {"1/x + x", -2.0},    {"1/x + x", -5.0},
        {"1/x + x", -40.0}, {"1/x - x", -0.5}, {"1/x^2 + x", -0.5}, {"1/x^2 + x", -2.0}};
    for (const auto& [target, start] : cases) {
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(target) + " from " + number_text(start) + " by " +
                         testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem(target, {{"x", start}}));
            const testing::OptRun run = testing::run_opt_method(method);
            EXPECT_FALSE(run.converged);
            EXPECT_TRUE(run.judgement.end == OptEnd::no_minimum ||
                        (run.judgement.end == OptEnd::not_a_minimum && run.judgement.without_bound))
                << run.how;
            if (run.judgement.pole_distance > 0) {
                EXPECT_NEAR(run.judgement.pole_distance, -run.x(1), 1e-3 * -run.x(1));
            }
            EXPECT_LT(run.x(1), 0.0);
        }
    }
}

// The rule itself, on steps a search may take: a pole or a wall between the ends is one, a smooth
// stretch or hump is none, a gap in the target's domain is one.
TEST(OptPoleTest, AWallIsAPoleOrARiseFarAboveBothEnds)
{
    struct Step {
        const char* what;
        const char* target;  // of x
        double from;
        double to;
        bool wall;
    };
    const Step steps[] = {
        // Onto the far side of the pole, within rounding of it, as a first step as long as r was.
        {"the can across its pole", "4*3.14159265358979*x^2 + 2000/x", 6.0, -8.881784197001252e-16, true},
        {"400/x + 2x across its pole", "400/x + 2*x", 70.5, -141.0, true},
        {"an even pole", "5.74564/x^2 + 0.78032*x", 3.97, -11.03, true},
        {"a pole off 0", "1/(x - 3) + x", 5.0, -10.0, true},
        // A narrow pole near one end: 1/400 of the step.
        {"a narrow even pole off 0", "5.0383202217697907/(x - 9.8681640625)^2 + 3.1971332870250406*x", 25.4854,
         -228.55, true},
        {"a gap in the domain", "sqrt(x^2 - 1) - x", -2.0, 3.0, true},
        // Poles away from every variable's 0, over steps whose ends look convex.
        {"the shifted can across its pole", "6.2831853071795862*x^2 + 1000/(x - 300)", 310.0, 299.5, true},
        {"both poles of a factor", "1/(x^2 - 1) + 0.01*x^2 - x", -3.0, 4.0, true},
        {"tan's pole", "tan(x)^2 - x", 1.2, 3.5, true},
        {"sec's pole far out", "1E6*sec(1E-6*x) + x", -1e6, -1.6e6, true},
        // A pole far from 0 whose rise, even a last place from it, stays far below the target's own
        // size there: it never towers over the ends, yet no path leads past it.
        {"a weak pole far from 0", "6.2831853071795862*x^2 + 1000/(x - 3000000)", 3000000.01, 300000.0, true},
        {"a weak pole far from 0, from far above", "6.2831853071795862*x^2 + 1000/(x - 3000000)", 6e6, 3e5, true},
        {"a weak even pole far from 0", "x^2 + 1/(x - 1E8)^2", 1.5e8, -1e7, true},
        // A pole whose factor touches 0 without changing sign, in the step's middle and a
        // hundredth of the step from its near end, and one that dips near 0 but not to it (a
        // hump of 100, no pole), over the same steps.
        {"a factor touching 0 at the pole", "x + 1/(x^2 - 6*x + 9)", 20.0, -10.0, true},
        {"a factor touching 0 beside the near end", "x + 1/(x^2 - 6*x + 9)", 3.3, -26.7, true},
        {"a factor touching 0 far from 0", "1E-6*x + 1E12/(x^2 - 6E6*x + 9E12)", 2e7, -1e7, true},
        {"a factor touching 0 near 0", "1E6*x + 1E-12/(x^2 - 6E-6*x + 9E-12)", 2e-5, -1e-5, true},
        {"a factor dipping near 0", "x + 1/(x^2 - 6*x + 9.01)", 20.0, -10.0, false},
        {"a factor dipping near 0 beside the near end", "x + 1/(x^2 - 6*x + 9.01)", 3.3, -26.7, false},
        {"along a branch of tan", "tan(x)^2 - x", 1.2, 0.3, false},
        {"a steep smooth fall", "exp(-x)", -3.0, 5.0, false},
        {"a smooth non-convex stretch", "(x^2 - 1)^2 - 2*x", -1.0, 1.2, false},
        // Where a pole factor changes sign and the target stays finite: no pole, or a cusp.
        {"a factor's zero with no pole", "1/(1/(x - 3)) + 0.001*x^2", 10.0, -10.0, false},
        {"a cusp at a factor's zero", "sqrt(abs(x - 3)) - x", 2.0, 10.0, false},
        {"a cusp far from 0", "sqrt(abs(x - 3E6)) - 1E-3*x", 2e6, 1e7, false},
        {"a logarithm's rise at a factor's zero", "-ln(abs(x - 3E6)) - 1E-6*x", 2e6, 1e7, true},
        {"a smooth hump above both ends", "0.5*exp(-x^2) - 0.1*x", -3.0, 3.0, false},
        {"down a smooth valley side", "-1/(1 + x^2)", 4.0, 0.5, false},
        {"along the negative side of 1/x + x", "1/x + x", -0.5, -1e-3, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(testing::prepare_opt_problem(s.target, {{"x", s.from}}));
        Vec from{s.from};
        Vec to{s.to};
        Vec g(1);
        double f_from = 0.0;
        double f_to = 0.0;
        opt_func_grad(1, from, f_from, g);
        const double slope_from = g(1) * (s.to - s.from);
        opt_func_grad(1, to, f_to, g);
        const double slope_to = g(1) * (s.to - s.from);
        ASSERT_LT(f_to, f_from);
        const OptPoles poles = opt_poles();
        EXPECT_EQ(opt_wall_between(poles, {from, to, 1, f_from, f_to, slope_from, slope_to},
                                   OptWallLook::where_not_convex),
                  s.wall);
        EXPECT_EQ(opt_wall_between(poles, {from, to, 1, f_from, f_to, std::nan(""), std::nan("")}, OptWallLook::always),
                  s.wall);
        EXPECT_FALSE(eval_error_reported);
    }
}

// The walk along a ray that tells a fall without bound stops before a pole, also on its first
// stretch, whose slope a caller's probe need not give: beyond 1/(x - 3) + x's pole the target
// falls on as far as any runaway, but no path leads there from x = 4.
TEST(OptPoleTest, AWalkAlongARayStopsBeforeAPole)
{
    ASSERT_TRUE(testing::prepare_opt_problem("1/(x - 3) + x", {{"x", 4.0}}));
    const Vec x{4.0};
    const Vec towards_the_pole{-2.0};
    const OptMarch march = opt_march(opt_poles(), x, opt_func(x), towards_the_pole, 1, x, opt_func(x));
    EXPECT_FALSE(march.without_bound);
    EXPECT_EQ(march.lowest(1), 4.0);
    // On the far side, walking away from the pole, the fall is one along a path, and told.
    const Vec beyond{2.0};
    const OptMarch away = opt_march(opt_poles(), beyond, opt_func(beyond), towards_the_pole, 1, beyond,
                                    opt_func(beyond));
    EXPECT_TRUE(away.without_bound);
}

// Looking for walls costs next to nothing on smooth targets, at most 2 evaluations in 100: a step
// over which the target curves up is not looked at, except just short of where a variable that a
// denominator depends on changes sign.
TEST(OptPoleTest, SmoothTargetsSpendNextToNothingOnWalls)
{
    const std::pair<const char*, testing::OptVariables> targets[] = {
        {"(x - 3)^2 + 10*(y + 1)^2 + (x - 3)*(y + 1)", {{"x", 40.0}, {"y", -9.0}}},
        {"100*(y - x^2)^2 + (1 - x)^2", {{"x", -1.2}, {"y", 1.0}}},
        {"exp(x + 3*y - 0.1) + exp(x - 3*y - 0.1) + exp(-x - 0.1)", {{"x", 1.0}, {"y", 1.0}}},
        {"(x - 2)^4 + (x - 2*y)^2", {{"x", 0.0}, {"y", 3.0}}},
        // With denominators, which never vanish on the way.
        {"(0.8 - a*0.5/(k + 0.5))^2 + (1.25 - a/(k + 1))^2 + (1.65 - a*2/(k + 2))^2 + (2.15 - a*8/(k + 8))^2",
         {{"a", 1.0}, {"k", 1.0}}},
        {"(x - 1)^2 + 3*y^2/(1 + x^2) - y", {{"x", 4.0}, {"y", -3.0}}},
    };
    for (const auto& [target, start] : targets) {
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(target) + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem(target, start));
            const long long walls_before = opt_wall_evaluations;
            const long long before = opt_func_evaluations;
            const testing::OptRun run = testing::run_opt_method(method);
            EXPECT_TRUE(run.converged) << run.how;
            EXPECT_LE(opt_wall_evaluations - walls_before, (opt_func_evaluations - before) / 50);
        }
    }
}

}  // namespace
}  // namespace kes
