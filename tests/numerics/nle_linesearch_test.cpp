#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "numerics/NR_LineSearch.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/NumericsTestSupport.h"

using kes::LineSearchOutcome;
using kes::Vec;
using kes::testing::error_number;
using kes::testing::expect_vec_near;

namespace {

// An objective that remembers every point it was evaluated at.
struct RecordingObjective {
    std::function<double(const Vec&)> value;
    std::vector<Vec> points;

    kes::LineSearchObjective as_objective()
    {
        return [this](const Vec& x) {
            points.push_back(x);
            return value(x);
        };
    }
};

struct SearchResult {
    LineSearchOutcome outcome;
    Vec x;
    double f;
    int check;
};

SearchResult search(RecordingObjective& objective, const Vec& xold, const Vec& g, Vec& p,
                    double stpmax = 1e6)
{
    const int n = xold.size();
    SearchResult r{LineSearchOutcome::accepted, Vec(n), 0.0, -1};
    const double fold = objective.value(xold);
    r.outcome = kes::lnsrch(n, xold, fold, g, p, r.x, r.f, stpmax, r.check, objective.as_objective());
    return r;
}

}  // namespace

TEST(Lnsrch, FullStepIsTakenWhenItDecreasesEnough)
{
    RecordingObjective objective{[](const Vec& x) { return (x(1) - 1) * (x(1) - 1); }, {}};
    Vec p{1.0};
    const SearchResult r = search(objective, Vec{0.0}, Vec{-2.0}, p);
    EXPECT_EQ(r.outcome, LineSearchOutcome::accepted);
    EXPECT_EQ(r.check, 0);
    EXPECT_EQ(r.x(1), 1.0);
    EXPECT_EQ(r.f, 0.0);
    EXPECT_EQ(objective.points.size(), 1u);
}

TEST(Lnsrch, FirstBacktrackIsTheMinimiserOfTheQuadraticModel)
{
    // (x - 1)^2 + (y - 2)^2 from the origin along the steepest descent (2, 4): the full step
    // overshoots to f = 5 (not below 5 - 1e-4 * 20), and the quadratic through f(0) = 5,
    // slope -20 and f(1) = 5 has its minimum at 0.5, the exact minimiser (1, 2).
    RecordingObjective objective{
        [](const Vec& x) { return (x(1) - 1) * (x(1) - 1) + (x(2) - 2) * (x(2) - 2); }, {}};
    Vec p{2.0, 4.0};
    const SearchResult r = search(objective, Vec{0.0, 0.0}, Vec{-2.0, -4.0}, p);
    EXPECT_EQ(r.outcome, LineSearchOutcome::accepted);
    ASSERT_EQ(objective.points.size(), 2u);
    expect_vec_near(objective.points[0], Vec{2.0, 4.0}, 0.0);
    expect_vec_near(r.x, Vec{1.0, 2.0}, 1e-15);
    EXPECT_NEAR(r.f, 0.0, 1e-28);
}

TEST(Lnsrch, DirectionLongerThanStpmaxIsShortenedFirst)
{
    RecordingObjective objective{
        [](const Vec& x) { return (x(1) - 3) * (x(1) - 3) + (x(2) - 4) * (x(2) - 4); }, {}};
    Vec p{30.0, 40.0};
    const SearchResult r = search(objective, Vec{0.0, 0.0}, Vec{-6.0, -8.0}, p, 5.0);
    expect_vec_near(p, Vec{3.0, 4.0}, 1e-15);
    EXPECT_EQ(r.outcome, LineSearchOutcome::accepted);
    expect_vec_near(r.x, Vec{3.0, 4.0}, 1e-15);
}

TEST(Lnsrch, BacktracksWithinBoundsThenReturnsToTheStartWithItsValue)
{
    // The gradient passed claims descent, but 1 + x only rises along p: every trial fails.
    RecordingObjective objective{[](const Vec& x) { return 1.0 + x(1); }, {}};
    Vec p{1.0};
    const SearchResult r = search(objective, Vec{0.0}, Vec{-1.0}, p);

    EXPECT_EQ(r.outcome, LineSearchOutcome::step_negligible);
    EXPECT_EQ(r.check, 1);
    EXPECT_EQ(r.x(1), 0.0);
    // f and the last evaluation belong to the start point, not to the last rejected trial.
    EXPECT_EQ(r.f, 1.0);
    ASSERT_GE(objective.points.size(), 4u);
    EXPECT_EQ(objective.points.back()(1), 0.0);

    // Trial steps (x = alam here): 1; the quadratic minimiser -slope / (2 (f - fold - slope))
    // = 1 / (2 (2 - 1 + 1)) = 0.25; then each at most half and at least a tenth of the last,
    // until one falls below TOLX / max|p| = 1e-7.
    std::vector<double> steps;
    for (std::size_t k = 0; k + 1 < objective.points.size(); ++k)
        steps.push_back(objective.points[k](1));
    EXPECT_EQ(steps[0], 1.0);
    EXPECT_DOUBLE_EQ(steps[1], 0.25);
    for (std::size_t k = 2; k < steps.size(); ++k) {
        EXPECT_LE(steps[k], 0.5 * steps[k - 1] * (1 + 1e-15)) << k;
        EXPECT_GE(steps[k], 0.1 * steps[k - 1] * (1 - 1e-15)) << k;
    }
    EXPECT_LT(steps.back(), 1e-7);
    EXPECT_GE(steps[steps.size() - 2], 1e-7);
}

TEST(Lnsrch, ZeroDirectionIsReportedWithoutADivisionByZero)
{
    RecordingObjective objective{[](const Vec& x) { return x(1) * x(1) + x(2) * x(2) + 3.0; }, {}};
    Vec p{0.0, 0.0};
    SearchResult r{LineSearchOutcome::accepted, Vec(2), 0.0, -1};
    const int error = error_number([&] {
        r = search(objective, Vec{1.0, -2.0}, Vec{2.0, -4.0}, p);
    });
    EXPECT_EQ(error, 0);
    EXPECT_EQ(r.outcome, LineSearchOutcome::zero_direction);
    EXPECT_EQ(r.check, 1);
    expect_vec_near(r.x, Vec{1.0, -2.0}, 0.0);
    EXPECT_EQ(r.f, 8.0);
    ASSERT_EQ(objective.points.size(), 1u);
    expect_vec_near(objective.points[0], Vec{1.0, -2.0}, 0.0);
}

TEST(Lnsrch, AModelWithoutMinimiserHalvesTheStep)
{
    // Uphill along a line (slope +1 on f = x): the quadratic and then the cubic through the
    // trials lie on that line and have no minimiser. Each backtrack halves the step, down to the
    // smallest step; none divides by zero.
    RecordingObjective objective{[](const Vec& x) { return x(1); }, {}};
    Vec p{1.0};
    SearchResult r{LineSearchOutcome::accepted, Vec(1), 0.0, -1};
    EXPECT_EQ(error_number([&] { r = search(objective, Vec{0.0}, Vec{1.0}, p); }), 0);
    EXPECT_EQ(r.outcome, LineSearchOutcome::step_negligible);
    EXPECT_EQ(r.check, 1);
    EXPECT_EQ(r.x(1), 0.0);
    EXPECT_EQ(r.f, 0.0);
    ASSERT_GE(objective.points.size(), 4u);
    for (std::size_t k = 1; k + 1 < objective.points.size(); ++k)
        EXPECT_EQ(objective.points[k](1), objective.points[k - 1](1) / 2) << k;
}

TEST(Lnsrch, NegativeDiscriminantOfTheCubicIsTheRoundoffError)
{
    // An uphill direction (slope +1) on 0.9 x + 1.1 x^2: f(1) = 2 gives a negative quadratic
    // step, floored at 0.1; f(0.1) = 0.101 then gives the cubic a = 1, b = 0 and
    // disc = b^2 - 3 a slope = -3.
    RecordingObjective objective{[](const Vec& x) { return 0.9 * x(1) + 1.1 * x(1) * x(1); }, {}};
    Vec p{1.0};
    kes::nr_error_message.clear();
    EXPECT_EQ(error_number([&] { search(objective, Vec{0.0}, Vec{1.0}, p); }), 8888);
    EXPECT_EQ(kes::nr_error_message, "LNSRCH: Roundoff problem in lnsrch.");
    ASSERT_EQ(objective.points.size(), 2u);
    EXPECT_DOUBLE_EQ(objective.points[1](1), 0.1);
}
