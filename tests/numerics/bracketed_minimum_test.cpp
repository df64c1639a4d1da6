// The one search that closes in on the lowest point of a function of one variable within a bracket.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics/BracketedMinimum.h"

namespace kes {
namespace {

Bracket bracket_of(double (*f)(double), double lo, double mid, double hi)
{
    return {{lo, f(lo)}, {mid, f(mid)}, {hi, f(hi)}};
}

// A parabola's vertex is found by the first trial; a kink, where parabolas are no model, by golden
// sections: the bracket holds the minimum all along and shrinks around it.
TEST(BracketedMinimumTest, FindsTheMinimumOfASmoothFunctionAndOfAKink)
{
    const auto parabola = [](double t) { return 3.0 * (t - 0.3) * (t - 0.3) + 1.0; };
    const Bracket smooth = bracketed_minimum(parabola, bracket_of(parabola, 0.0, 0.5, 1.0),
                                             [](const Bracket& b) { return b.trials == 1; }, 50);
    EXPECT_EQ(smooth.trials, 1);
    EXPECT_NEAR(smooth.best.t, 0.3, 1e-15);
    EXPECT_NEAR(smooth.best.f, 1.0, 1e-15);

    const auto kink = [](double t) { return std::fabs(t - 0.7) + 2.0; };
    const auto narrow = [](const Bracket& b) { return b.width() < 1e-9; };
    const Bracket closed = bracketed_minimum(kink, bracket_of(kink, 0.0, 0.5, 1.0), narrow, 200);
    EXPECT_LT(closed.width(), 1e-9);
    EXPECT_LT(closed.lo.t, 0.7 + 1e-15);
    EXPECT_GT(closed.hi.t, 0.7 - 1e-15);
    EXPECT_NEAR(closed.best.t, 0.7, 1e-9);
    EXPECT_LE(closed.best.f, closed.lo.f);
    EXPECT_LE(closed.best.f, closed.hi.f);
}

// Golden sections shrink the bracket by 0.618 a trial whatever the function, as a test of how fast
// values grow while it shrinks needs; the stop test sees every bracket before its trial, and the
// budget ends the search.
TEST(BracketedMinimumTest, GoldenSectionsShrinkAtASteadyPaceAndStopAndBudgetAreKept)
{
    const auto pole = [](double t) { return -1.0 / std::fabs(t - 0.4); };
    std::vector<double> widths;
    const auto watch = [&widths](const Bracket& b) {
        widths.push_back(b.width());
        return false;
    };
    const Bracket end = bracketed_minimum(pole, bracket_of(pole, 0.0, 0.3, 1.0), watch, 30,
                                          BracketTrials::golden_sections);
    EXPECT_EQ(end.trials, 30);
    ASSERT_EQ(widths.size(), 30u);
    // Each trial cuts 0.382 of the larger part away, on one side or the other; over two trials the
    // bracket never keeps more than 0.618.
    for (std::size_t k = 2; k < widths.size(); ++k)
        EXPECT_LE(widths[k], 0.6181 * widths[k - 2]);
    EXPECT_LT(end.lo.t, 0.4);
    EXPECT_GT(end.hi.t, 0.4);

    const Bracket stopped = bracketed_minimum(pole, bracket_of(pole, 0.0, 0.3, 1.0),
                                              [](const Bracket& b) { return b.best.f < -1e3; }, 100);
    EXPECT_LT(stopped.best.f, -1e3);
    EXPECT_LT(stopped.trials, 100);
}

// A trial where the function has no value counts as higher than any point: the search keeps to
// where it has values, and the stop test can see the failure as the last trial.
TEST(BracketedMinimumTest, ATrialWithoutAValueIsHigherThanAny)
{
    const auto half = [](double t) { return t > 0.6 ? std::nan("") : (t - 0.55) * (t - 0.55); };
    bool saw_a_failure = false;
    const Bracket end = bracketed_minimum(
        half, {{0.0, half(0.0)}, {0.5, half(0.5)}, {1.0, std::nan("")}},
        [&saw_a_failure](const Bracket& b) {
            saw_a_failure = saw_a_failure || (b.trials > 0 && std::isnan(b.last.f));
            return b.width() < 1e-10;
        },
        200);
    EXPECT_NEAR(end.best.t, 0.55, 1e-9);
    EXPECT_FALSE(std::isnan(end.best.f));
    EXPECT_TRUE(saw_a_failure);
}

}  // namespace
}  // namespace kes
