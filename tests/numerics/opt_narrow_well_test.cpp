// Narrow wells and resonances: a response 1 Hz wide at 100 kHz, a line 0.02 wide at 6563, a dip
// 1e-4 wide at 10. The gradient's first difference steps follow the variable's size and reach
// across such a feature; the end check's vertex tolerance follows it too. Every method ends at
// the bottom of the well, or on the level ground beside it told as a minimum that is not unique:
// never at a point on the well's side shown as the solution.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"

namespace kes {
namespace {

// "(x - c)/w" with c written to every digit, so that the well's bottom is c exactly.
std::string scaled(double c, double w)
{
    char text[80];
    std::snprintf(text, sizeof text, "((x - (%.17g))/%.17g)", c, w);
    return text;
}

// Wells that the runs once left for a point half a width up their side, or placed a hundredth of
// a width off, shown as the minimum: every method reaches the bottom.
TEST(OptNarrowWellTest, EveryMethodReachesTheBottomOfANarrowWell)
{
    const struct {
        const char* what;
        double c, w, from;  // the well's bottom and width, the start in widths from the bottom
        bool gaussian;      // on a shallow quadratic background; otherwise a Lorentzian dip
    } wells[] = {
        {"a resonance 1 Hz wide at 100 kHz", 1e5, 1.0, 0.5, false},
        {"a line 0.02 wide at 6563", 6563.0, 0.02, 1.5, false},
        {"a dip 1e-4 wide at 10", 10.0, 1e-4, 0.5, false},
        {"a dip 0.3 wide at -30000", -3e4, 0.3, 0.5, false},
        {"a well 3 wide at 100000 on a background", 1e5, 3.0, 0.5, true},
        {"a well 0.3 wide at -30000 on a background", -3e4, 0.3, 0.5, true},
    };
    for (const auto& well : wells) {
        const std::string u = scaled(well.c, well.w);
        const std::string target =
            well.gaussian ? "-exp(-" + u + "^2) + 1e-5*" + u + "^2" : "-1/(1 + " + u + "^2)";
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(well.what) + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem(target, {{"x", well.c + well.from * well.w}}));
            const testing::OptRun run = testing::run_opt_method(method);
            EXPECT_TRUE(run.converged) << run.how;
            EXPECT_NEAR(run.x(1), well.c, 1e-3 * well.w);
            EXPECT_NEAR(run.f, -1.0, 1e-6);
        }
    }
}

// A constant added to the target leaves the well as it was, 1 deep: its digits still resolve
// the well many times over, and no run stops half a width up its side, where the first
// difference steps of 0.1 of the variable's size read the same on both sides of it.
TEST(OptNarrowWellTest, AConstantAddedLeavesTheWellAsDeep)
{
    for (const char* constant : {"1e6", "1e9"}) {
        for (const double c : {6563.0, 1e5}) {
            const double w = c == 1e5 ? 3.0 : 0.02;
            const std::string target = std::string(constant) + " - 1/(1 + " + scaled(c, w) + "^2)";
            for (int method = 0; method < 3; ++method) {
                SCOPED_TRACE(target + " by " + testing::kOptMethodNames[method]);
                ASSERT_TRUE(testing::prepare_opt_problem(target, {{"x", c + 0.5 * w}}));
                const testing::OptRun run = testing::run_opt_method(method);
                EXPECT_TRUE(run.converged) << run.how;
                EXPECT_NEAR(run.x(1), c, 0.05 * w);
            }
        }
    }
}

// Over widths from a hundredth to 1e-5 of the centre and starts half a width to one and a half
// widths up the side, with a second variable falling steeply beside it: a run may leave the well
// for the level ground around it (its F of 0 lies below the start), and then says the minimum is
// not unique, or stop and say it did not converge; shown plainly as the solution, the point is the
// well's bottom. Nearly every run ends at the bottom or on the level ground, so the runs that
// are told cannot hide a method that no longer reaches the well's bottom at all.
TEST(OptNarrowWellTest, NoRunShowsAPointOnAWellsSideAsTheSolution)
{
    int runs = 0;
    int told = 0;
    for (const double c : {10.0, 6563.0, 1e5}) {
        for (const double share : {1e-2, 1e-3, 1e-5}) {
            const double w = share * c;
            const std::string u = scaled(c, w);
            for (const std::string& well : {"exp(-" + u + "^2)", "1/(1 + " + u + "^2)"}) {
                const std::string target = "(y - 2)^2 - " + well;
                for (const double from : {0.5, 1.5}) {
                    for (int method = 0; method < 3; ++method) {
                        SCOPED_TRACE(target + " from " + std::to_string(from) + " widths by " +
                                     testing::kOptMethodNames[method]);
                        ASSERT_TRUE(testing::prepare_opt_problem(target, {{"x", c + from * w}, {"y", 5.0}}));
                        const testing::OptRun run = testing::run_opt_method(method);
                        ++runs;
                        told += run.converged ? 0 : 1;
                        if (!run.converged || run.judgement.not_unique)
                            continue;
                        EXPECT_NEAR(run.x(1), c, 1e-3 * w);
                        EXPECT_NEAR(run.x(2), 2.0, 1e-4);
                        EXPECT_NEAR(run.f, -1.0, 1e-6);
                    }
                }
            }
        }
    }
    EXPECT_LE(told, runs / 20) << told << " of " << runs << " runs told";
}

}  // namespace
}  // namespace kes
