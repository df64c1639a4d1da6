#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/numerics/ode_test_support.h"

namespace {

using kes::testing::integrate;
using kes::testing::Method;
using kes::testing::prepare_problem;

TEST(ExtrapolationOrder, HighestOrderFollowsTheAccuracy)
{
    struct Case {
        double eps;
        int bs;
    } bs_cases[] = {{1e-3, 5}, {1e-4, 6}, {1e-5, 7}, {1e-6, 8}, {1e-10, 8}};
    for (const auto& c : bs_cases)
        EXPECT_EQ(kes::bs_highest_order(c.eps), c.bs) << c.eps;

    // The semi-implicit step counts one Jacobian in its work, so more equations favour more
    // columns.
    struct StiffCase {
        double eps;
        int nv;
        int kmax;
    } stiff_cases[] = {{1e-5, 1, 6}, {1e-5, 2, 6}, {1e-5, 5, 7}, {1e-5, 50, 7}, {1e-3, 1, 4}};
    for (const auto& c : stiff_cases)
        EXPECT_EQ(kes::stifbs_highest_order(c.eps, c.nv), c.kmax) << c.eps << " / " << c.nv;
}

TEST(ExtrapolationOrder, PolynomialExtrapolationToZeroIsExactForAPolynomial)
{
    // Estimates that are a quadratic in xest extrapolate exactly from three of them.
    const auto estimate = [](double xest) { return kes::Vec{1 + 2 * xest - 3 * xest * xest, -4 + xest}; };
    kes::Vec yz(2);
    kes::Vec dy(2);
    const double xs[] = {0.25, 1.0 / 9.0, 1.0 / 16.0};
    for (int k = 1; k <= 3; ++k)
        kes::pzextr(k, xs[k - 1], estimate(xs[k - 1]), yz, dy, 2);
    EXPECT_NEAR(yz(1), 1.0, 1e-13);
    EXPECT_NEAR(yz(2), -4.0, 1e-13);
}

TEST(StiffErrorMeasure, EveryComponentErrorIsScaled)
{
    const kes::Vec scale{0.01, 0.01};
    struct Case {
        kes::Vec err;
        double errmax;
    } cases[] = {
        {kes::Vec{-0.02, 0.0}, 2.0},
        {kes::Vec{0.02, 0.0}, 2.0},
        {kes::Vec{0.005, 0.0}, 0.5},
        {kes::Vec{-0.5, 0.02}, 50.0},  // a later large error does not hide an earlier one
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(kes::scaled_error_max(c.err, scale, 2, 0.0), c.errmax);
}

TEST(StiffErrorMeasure, StepFarAboveTheToleranceIsReduced)
{
    // y' = -10 y at the largest accuracy setting, eps = 0.1: the tolerance is 0.1 of the scale
    // 0.01, so an accepted step is within about 1e-3 of the exact value.
    prepare_problem({{"y", "-10 * y"}});
    struct Case {
        bool rosenbrock;
        double y0;
        double htry;
    } cases[] = {{true, 1.0, 0.3}, {true, 10.0, 0.1}, {false, -10.0, 0.1}, {false, -100.0, 0.03}};
    for (const auto& c : cases) {
        kes::Vec y{c.y0};
        kes::Vec dydx(1);
        const kes::Vec yscal{0.01};
        double x = 0.0;
        double hdid = 0.0;
        double hnext = 0.0;
        kes::derivs(x, y, dydx);
        if (c.rosenbrock)
            kes::stiff(y, dydx, 1, x, c.htry, 0.1, yscal, hdid, hnext);
        else
            kes::stifbs(y, dydx, 1, x, c.htry, 0.1, yscal, hdid, hnext);
        EXPECT_LT(hdid, c.htry) << c.y0 << " / " << c.htry;
        EXPECT_EQ(x, hdid);
        EXPECT_NEAR(y(1), c.y0 * std::exp(-10.0 * hdid), 2e-3) << c.y0 << " / " << c.htry;
    }
}

TEST(StiffDrivers, ProposalAtTheMinimumStepLoosensOnlyATightTolerance)
{
    // The first proposal of either method lies far below this minimum step.
    prepare_problem({{"y", "-y"}});
    for (Method m : {Method::stiff, Method::stiffbs}) {
        const auto tight = integrate(m, kes::Vec{1.0}, 0.0, 1.0, {1e-4, 1e-6, 0.005});
        EXPECT_DOUBLE_EQ(tight.tolerance, 1e-3) << method_name(m);
        EXPECT_NEAR(tight.y(1), std::exp(-1.0), 1e-4) << method_name(m);
        const auto moderate = integrate(m, kes::Vec{1.0}, 0.0, 1.0, {1e-4, 1e-5, 0.005});
        EXPECT_EQ(moderate.tolerance, 1e-5) << method_name(m);
        const auto tiny = integrate(m, kes::Vec{1.0}, 0.0, 1.0, {1e-4, 1e-8, 0.005});
        EXPECT_DOUBLE_EQ(tiny.tolerance, 1e-5) << method_name(m) << ": 1e-8, then 1e-5 and no further";
    }
}

TEST(StiffDrivers, FirstStepLongerThanTheIntervalEndsAtX2)
{
    // A linear solution, which every method integrates exactly: one step, shortened to x2 - x1.
    prepare_problem({{"y", "2"}});
    for (Method m : {Method::bs, Method::stiff, Method::stiffbs}) {
        // A first step of 5, a hundred times the interval (BS takes it as a fraction of it).
        const double step = m == Method::bs ? 100.0 : 5.0;
        const auto r = integrate(m, kes::Vec{1.0}, 0.0, 0.05, {.step = step, .spacing = 1.0});
        EXPECT_EQ(kes::ode_kount, 2) << method_name(m);
        EXPECT_EQ(kes::ode_xp(2), 0.05) << method_name(m);
        EXPECT_NEAR(r.y(1), 1.1, 1e-12) << method_name(m);
        EXPECT_EQ(r.nok, 1) << method_name(m);
        EXPECT_EQ(r.nbad, 0) << method_name(m);
    }
}

// Concentrations in mol/L are often 1e-9 or 1e-12 and rate constants as large: the same reactions
// written in those units (each concentration times s, each second-order rate constant over s)
// have the same solution times s. The stiff methods' Jacobian once stepped every value by at
// least 1e-10, a hundred times a concentration of 1e-12, and answered up to 16 times too high.
TEST(StiffDrivers, ReactionsInSmallUnitsAnswerAsInLargeOnes)
{
    for (const double s : {1.0, 1e-6, 1e-9, 1e-12}) {
        // 2 A -> products: A = A0 / (1 + k A0 t), k A0 = 10.
        char rate[64];
        std::snprintf(rate, sizeof rate, "-%.17g*a^2", 10.0 / s);
        const std::string dimer = rate;
        // A + B -> C with A0 = 2 B0: B = B0 / (2 e^(k B0 t) - 1), k B0 = 1.
        std::snprintf(rate, sizeof rate, "-%.17g*a*b", 1.0 / s);
        const std::string pair = rate;
        for (const Method m : {Method::stiff, Method::stiffbs}) {
            for (const double t : {1.0, 3.0}) {
                SCOPED_TRACE(testing::Message() << method_name(m) << ", s = " << s << ", t = " << t);
                prepare_problem({{"a", dimer}}, {}, "t");
                const double a = integrate(m, kes::Vec{s}, 0.0, t).y(1);
                const double a_exact = s / (1.0 + 10.0 * t);
                EXPECT_NEAR(a, a_exact, 1e-3 * a_exact);
                prepare_problem({{"a", pair}, {"b", pair}}, {}, "t");
                const double b = integrate(m, kes::Vec{2.0 * s, s}, 0.0, t).y(2);
                const double b_exact = s / (2.0 * std::exp(t) - 1.0);
                EXPECT_NEAR(b, b_exact, 1e-3 * b_exact);
            }
        }
    }
}

}  // namespace

// A run that starts far from t = 0 (a clock time of 1e6 s) over an interval of seconds or
// milliseconds: the time difference of the stiff methods' Jacobian once followed |t|, a step of
// 0.1 that spanned the whole interval, and the Rosenbrock method ran out of steps.
TEST(StiffDrivers, ARunFarFromTimeZeroIsIntegratedAsOneThatStartsAtZero)
{
    // y' = (sin(tau) - y) / s, tau = (t - t0) / s, y(t0) = 1: y = (sin(tau) - cos(tau)) / 2 + 1.5 e^-tau.
    const double tau = 10.0;
    const double exact = (std::sin(tau) - std::cos(tau)) / 2.0 + 1.5 * std::exp(-tau);
    for (const double t0 : {0.0, 1e6, -1e6}) {
        for (const double s : {1.0, 1e-3}) {
            char rhs[128];
            std::snprintf(rhs, sizeof rhs, "(sin((t - (%.17g))/%.17g) - y)/%.17g", t0, s, s);
            prepare_problem({{"y", rhs}}, {}, "t");
            for (const Method m : {Method::stiff, Method::stiffbs}) {
                SCOPED_TRACE(testing::Message() << method_name(m) << ", t0 = " << t0 << ", s = " << s);
                kes::testing::RunResult r;
                const std::string failure = kes::testing::nr_failure(
                    [&] { r = integrate(m, kes::Vec{1.0}, t0, t0 + tau * s, {.tolerance = 1e-7}); });
                ASSERT_EQ(failure, "");
                EXPECT_EQ(r.tolerance, 1e-7);
                EXPECT_NEAR(r.y(1), exact, 1e-5 * std::fabs(exact));
            }
        }
    }
}

// Counts of atoms and sums of money: a decay, a decay chain whose daughter lives 1e4 times shorter
// than its parent (a stiff pair, over ten of the parent's lifetimes, where BS runs out of steps at
// any size and names the stiff methods), and money at 5 % a year, each from a start of 0.1 to
// 1e24. The stiff methods' error scale was the absolute 0.01 for every variable, which the
// rounding of y alone exceeds from |y| of about 1e8 on: both methods ran out of steps at the
// start. Now each answers as the closed form does at every size, the same relative answer in any
// units.
TEST(StiffDrivers, CountsOfAtomsAndSumsOfMoneyAnswerAsAtSizeOne)
{
    const double k1 = 1e-3;
    const double k2 = 10.0;
    const double chain_end = 10000.0;
    const double chain_parent = std::exp(-k1 * chain_end);
    const double chain_daughter = k1 / (k2 - k1) * (std::exp(-k1 * chain_end) - std::exp(-k2 * chain_end));
    struct Problem {
        const char* what;
        kes::testing::Equations equations;
        kes::Vec start;  // at unit scale; the answer is scaled alike
        double end;
        kes::Vec exact;
    };
    const Problem problems[] = {
        {"decay of 1e8 nuclei", {{"n", "-1e-3*n"}}, kes::Vec{1e8}, 1000.0, kes::Vec{1e8 * std::exp(-1.0)}},
        {"decay chain from 1e12 nuclei",
         {{"a", "-1e-3*a"}, {"b", "1e-3*a - 10*b"}},
         kes::Vec{1e12, 0.0},
         chain_end,
         kes::Vec{1e12 * chain_parent, 1e12 * chain_daughter}},
        {"1e6 at 5 % for 30 years", {{"b", "0.05*b"}}, kes::Vec{1e6}, 30.0, kes::Vec{1e6 * std::exp(1.5)}},
    };
    for (const Problem& p : problems) {
        prepare_problem(p.equations, {}, "t");
        // 1e-9 .. 1e12 as other units; 1e3 and 1e8 reach the sizes of 1e11 and 1e20 atoms.
        for (const double s : {1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e8, 1e12}) {
            kes::Vec start = p.start;
            for (int i = 1; i <= start.size(); ++i)
                start(i) *= s;
            for (const Method m : {Method::stiff, Method::stiffbs}) {
                SCOPED_TRACE(testing::Message() << p.what << " times " << s << " by " << method_name(m));
                kes::testing::RunResult r;
                ASSERT_EQ(kes::testing::nr_failure([&] { r = integrate(m, start, 0.0, p.end); }), "");
                EXPECT_EQ(r.tolerance, 1e-5);
                for (int i = 1; i <= start.size(); ++i)
                    EXPECT_NEAR(r.y(i), s * p.exact(i), 1e-6 * s * p.exact(i)) << i;
            }
        }
    }
}

// Concentrations of order 1 and below keep the fixed absolute scale, and with it their
// accuracy: Robertson's reactions, whose middle species stays near 1e-5, end at the published
// values.
TEST(StiffDrivers, SmallConcentrationsKeepTheirAccuracy)
{
    const double published_at_40[] = {0.7158270687193941, 9.185534764557338e-06, 0.2841637457458413};
    prepare_problem({{"y1", "-0.04*y1 + 1e4*y2*y3"},
                     {"y2", "0.04*y1 - 1e4*y2*y3 - 3e7*y2^2"},
                     {"y3", "3e7*y2^2"}},
                    {}, "t");
    for (const Method m : {Method::stiff, Method::stiffbs}) {
        const auto r = integrate(m, kes::Vec{1.0, 0.0, 0.0}, 0.0, 40.0);
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(r.y(i), published_at_40[i - 1], 1e-5 * published_at_40[i - 1]) << method_name(m) << " " << i;
    }
}

// A problem written in units that make every variable small: an oscillation of amplitude s and
// y' = y^2 / s from y(0) = s, whose solution s / (1 - t) has a pole at t = 1. The stiff methods'
// error scale had the absolute floor 0.01 below a size of 1, so that any error of a variable of
// 1e-6 passed: the oscillation came back 4e-4 off at s = 1e-6, and the Rosenbrock method stepped
// over the pole at s = 1e-20 and answered at t = 2 as if it were not there. Now the floor follows
// the problem's own size below 1, and each answers at every s as at s = 1.
TEST(StiffDrivers, ProblemsInUnitsThatMakeEveryVariableSmallAnswerAsAtSizeOne)
{
    for (const Method m : {Method::stiff, Method::stiffbs}) {
        prepare_problem({{"y", "v"}, {"v", "-y"}}, {}, "t");
        const kes::Vec at_one = integrate(m, kes::Vec{1.0, 0.0}, 0.0, 20.0).y;
        for (int i = 1; i <= 2; ++i)
            EXPECT_NEAR(at_one(i), i == 1 ? std::cos(20.0) : -std::sin(20.0), 2e-6) << method_name(m);
        for (const double s : {1e-6, 1e-20}) {
            SCOPED_TRACE(testing::Message() << method_name(m) << ", s = " << s);
            prepare_problem({{"y", "v"}, {"v", "-y"}}, {}, "t");
            const kes::Vec small = integrate(m, kes::Vec{s, 0.0}, 0.0, 20.0).y;
            for (int i = 1; i <= 2; ++i)
                EXPECT_NEAR(small(i) / s, at_one(i), 1e-12) << i;
            char rhs[64];
            std::snprintf(rhs, sizeof rhs, "y^2/%.17g", s);
            prepare_problem({{"y", rhs}}, {}, "t");
            EXPECT_NE(kes::testing::nr_failure([&] { integrate(m, kes::Vec{s}, 0.0, 2.0); }), "");
        }
    }
}
