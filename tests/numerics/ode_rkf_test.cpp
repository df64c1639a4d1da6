#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/RecordingHooks.h"
#include "tests/numerics/ode_test_support.h"

namespace {

using kes::testing::EveryStepReported;
using kes::testing::Method;
using kes::testing::prepare_problem;

TEST(Rkf45, GrowthProblemStoresTheWorkedPoints)
{
    prepare_problem({{"y", "y"}});
    kes::testing::RecordingHooks hooks;
    EveryStepReported every_step;
    double x1 = 0.0;
    double tetol = 1e-6;
    kes::Vec y{1.0};
    kes::ode_dxsav = 0.01;
    kes::rkf45(1, x1, 1.0, 1e-6, tetol, y);

    EXPECT_EQ(kes::ode_xp(1), 0.0);
    EXPECT_EQ(kes::ode_yp(1, 1), 1.0);
    // The first gap is about two spacings: the first step end beyond 0.02.
    EXPECT_NEAR(kes::ode_xp(2), 0.02435, 5e-6);
    EXPECT_NEAR(kes::ode_yp(1, 2), std::exp(kes::ode_xp(2)), 1e-7);
    EXPECT_EQ(kes::ode_xp(kes::ode_kount), 1.0);
    EXPECT_NEAR(kes::ode_yp(1, kes::ode_kount), std::exp(1.0), 5e-6);
    EXPECT_NE(kes::ode_xp(kes::ode_kount - 1), 1.0) << "x2 is stored once";
    EXPECT_EQ(x1, 1.0);
    EXPECT_EQ(y(1), kes::ode_yp(1, kes::ode_kount));
    EXPECT_EQ(tetol, 1e-6);

    // Every attempt is reported here, so the reported positions show the steps: none is
    // longer than 0.8 spacings.
    ASSERT_GT(hooks.progress.size(), 100u);
    double longest = 0.0;
    for (std::size_t k = 1; k < hooks.progress.size(); ++k)
        longest = std::max(longest, hooks.progress[k] - hooks.progress[k - 1]);
    EXPECT_LE(longest, 0.008 + 1e-7);
    EXPECT_GT(longest, 0.007);
}

TEST(Rkf45, ShiftedIntervalStoresTheSamePattern)
{
    prepare_problem({{"y", "y"}});
    double x1 = 100.0;
    double tetol = 1e-6;
    kes::Vec y{1.0};
    kes::ode_dxsav = 0.01;
    kes::rkf45(1, x1, 101.0, 1e-6, tetol, y);
    EXPECT_GT(kes::ode_xp(2), 100.02);
    EXPECT_LT(kes::ode_xp(2), 100.028);
    EXPECT_EQ(kes::ode_xp(kes::ode_kount), 101.0);
    EXPECT_NEAR(y(1), std::exp(1.0), 5e-6);
}

TEST(RkfDrivers, TinyInitialStepLoosensATightTolerance)
{
    prepare_problem({{"y", "y"}});
    for (Method m : {Method::rkf45, Method::rkf56}) {
        const auto tiny = kes::testing::integrate(m, kes::Vec{1.0}, 0.0, 1.0, {1e-11, 1e-6, {}});
        EXPECT_EQ(tiny.tolerance, 1e-6 * 1000) << method_name(m);
        const auto normal = kes::testing::integrate(m, kes::Vec{1.0}, 0.0, 1.0, {1e-6, 1e-6, {}});
        EXPECT_EQ(normal.tolerance, 1e-6) << method_name(m);
        EXPECT_NEAR(normal.y(1), std::exp(1.0), 5e-6) << method_name(m);
    }
}

// A circuit or a reaction timed in seconds over a nanosecond: the same problem in other units
// (t over s, the rate constants times 1 / s) has the same solution, which every method reaches at
// the end of the interval with its tolerance as set. The pairs' tiny-step rule once counted every
// step below 1e-10 as tiny: over 1e-8 it loosened the tolerance a thousandfold at once and ended
// the run at 95 % of the interval.
TEST(RkfDrivers, AnIntervalInSmallUnitsIsIntegratedToItsEndAsInLargeOnes)
{
    // y' = (sin(t / s) - y) / s, y(0) = 1: y = (sin(tau) - cos(tau)) / 2 + 1.5 e^-tau, tau = t / s.
    const double tau = 10.0;
    const double exact = (std::sin(tau) - std::cos(tau)) / 2.0 + 1.5 * std::exp(-tau);
    for (const double s : {1.0, 1e-6, 1e-9, 1e-12}) {
        char rhs[128];
        std::snprintf(rhs, sizeof rhs, "(sin(t/%.17g) - y)/%.17g", s, s);
        prepare_problem({{"y", rhs}}, {}, "t");
        for (const Method m : kes::testing::kAllMethods) {
            SCOPED_TRACE(testing::Message() << method_name(m) << ", s = " << s);
            const double defaults = m == Method::rkf45 || m == Method::rkf56 ? 1e-6 : 1e-5;
            const auto r = kes::testing::integrate(m, kes::Vec{1.0}, 0.0, tau * s);
            EXPECT_NEAR(r.x_end, tau * s, 1e-9 * tau * s);
            EXPECT_EQ(r.tolerance, defaults);
            EXPECT_NEAR(r.y(1), exact, 1e-5 * exact);
        }
    }
}

TEST(RkfDrivers, RunStoppingShortOfTheEndStoresItsLastPointWhereItStopped)
{
    // y = 1 / (1 - x) leaves every bound at x = 1: the step shrinks below 1e-10 past 95 % of
    // the interval and the run ends there.
    prepare_problem({{"y", "y^2"}});
    for (Method m : {Method::rkf45, Method::rkf56}) {
        const auto r = kes::testing::integrate(m, kes::Vec{1.0}, 0.0, 1.0);
        EXPECT_LT(r.x_end, 1.0) << method_name(m);
        EXPECT_GT(r.x_end, 0.95) << method_name(m);
        EXPECT_EQ(kes::ode_xp(kes::ode_kount), r.x_end) << method_name(m);
        EXPECT_EQ(kes::ode_yp(1, kes::ode_kount), r.y(1)) << method_name(m);
        EXPECT_GT(r.y(1), 1e6) << method_name(m);
    }
}

TEST(RkfDrivers, EmptyIntervalIsADivisionByZero)
{
    prepare_problem({{"y", "y"}});
    for (Method m : {Method::rkf45, Method::rkf56})
        EXPECT_EQ(kes::testing::error_number([&] { kes::testing::integrate(m, kes::Vec{1.0}, 2.0, 2.0); }),
                  kes::RuntimeError::kDivisionByZero)
            << method_name(m);
}

TEST(RkfDrivers, AnIntervalShorterThanTheFirstStepEndsAtItsEnd)
{
    // y' = -y from 1: y = exp(-x). The first step (1e-6) is longer than each interval.
    prepare_problem({{"y", "-y"}});
    for (Method m : {Method::rkf45, Method::rkf56})
        for (const double x2 : {1e-8, 1e-300}) {
            SCOPED_TRACE(std::string(method_name(m)) + " to " + std::to_string(x2));
            const auto r = kes::testing::integrate(m, kes::Vec{1.0}, 0.0, x2);
            EXPECT_EQ(r.x_end, x2);
            EXPECT_EQ(kes::ode_xp(kes::ode_kount), x2);
            EXPECT_NEAR(r.y(1), std::exp(-x2), 1e-15);
        }
}

}  // namespace
