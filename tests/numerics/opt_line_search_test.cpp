// Everyday targets that a line search must not lose: flat far out, with a kink, with a domain, and
// with a level region beside the minimum. Every method reaches the minimum and shows it as the
// solution; minimisers in closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"

namespace kes {
namespace {

constexpr double kAny = std::numeric_limits<double>::infinity();

struct Row {
    const char* what;
    std::string target;
    testing::OptVariables start;
    std::vector<std::string> explicit_rows;
    double minimum;  // F there
    // Each variable's minimiser lies within [low, high] (equal where it is unique).
    std::vector<double> low;
    std::vector<double> high;
    bool not_unique = false;  // the target is level beside the minimum
};

std::vector<Row> rows()
{
    const double barrier = (10.0 - std::sqrt(4.8)) / 4.0;  // 2 (x - 3)(2 - x) + 0.1 = 0
    const double cylinder = 2.0 / std::sqrt(3.0);           // d/dh of (1 - h^2/4) h = 0
    return {
        // Flat far out: the line search must go on past trials of nearly equal slope.
        {"bell from (2, 2)", "-exp(-(x^2+y^2))", {{"x", 2.0}, {"y", 2.0}}, {}, -1.0, {0, 0}, {0, 0}},
        {"bell from (3, 3)", "-exp(-(x^2+y^2))", {{"x", 3.0}, {"y", 3.0}}, {}, -1.0, {0, 0}, {0, 0}},
        {"bell of one variable", "-exp(-x^2)", {{"x", 2.5}}, {}, -1.0, {0}, {0}},
        // Far out on a bell's flank the target curves down along every step, so no update of a
        // quasi-Newton matrix is made: its steps must not shrink to the slight gradient.
        {"bell far out", "-1/(1 + (x-3)^2)", {{"x", 100.0}}, {}, -1.0, {3}, {3}},
        {"bell of two variables far out", "-1/(1 + (x-3)^2 + (y+1)^2)", {{"x", 30.0}, {"y", 5.0}}, {}, -1.0,
         {3, -1}, {3, -1}},
        // Kinks: the slope jumps across the minimum, and no step passes the slope test there.
        {"corner", "abs(x-1)+abs(y+2)", {{"x", 0.0}, {"y", 0.0}}, {}, 0.0, {1, -2}, {1, -2}},
        {"cone", "sqrt((x-1)^2+(y-2)^2)", {{"x", 0.0}, {"y", 0.0}}, {}, 0.0, {1, 2}, {1, 2}},
        // The least-absolute-deviations line through (1, 2.1) and (5, 10.1): 0.2 + 0.1 + 0.3.
        {"least absolute deviations",
         "abs(a+b*1-2.1)+abs(a+b*2-3.9)+abs(a+b*3-6.2)+abs(a+b*4-7.8)+abs(a+b*5-10.1)",
         {{"a", 0.0}, {"b", 0.0}}, {}, 0.6, {0.1, 2}, {0.1, 2}},
        // Domains: a first step of unit length leaves them.
        {"x ln x", "x*ln(x)", {{"x", 0.5}}, {}, -std::exp(-1.0), {std::exp(-1.0)}, {std::exp(-1.0)}},
        {"binary entropy", "p*ln(p)+(1-p)*ln(1-p)", {{"p", 0.1}}, {}, -std::log(2.0), {0.5}, {0.5}},
        {"x - sqrt(x)", "x - sqrt(x)", {{"x", 4.0}}, {}, -0.25, {0.25}, {0.25}},
        {"log barrier", "(x-3)^2 - 0.1*ln(2-x)", {{"x", 0.0}}, {},
         (barrier - 3) * (barrier - 3) - 0.1 * std::log(2 - barrier), {barrier}, {barrier}},
        {"cylinder in a sphere", "-r^2*h", {{"h", 1.0}}, {"r = sqrt(1 - h^2/4)"}, -4.0 / (3.0 * std::sqrt(3.0)),
         {cylinder}, {cylinder}},
        // Weak minima: level between the kinks, and beside the edge of a level region.
        {"level between kinks", "abs(x-1)+abs(x-2)", {{"x", 0.0}}, {}, 1.0, {1}, {2}, true},
        {"edge of a level region", "(x>1)*(x-1)^2+y^2", {{"x", 3.0}, {"y", 1.0}}, {}, 0.0, {-kAny, 0}, {1, 0}, true},
    };
}

TEST(OptLineSearchTest, FlatKinkedAndBoundedTargetsReachTheirMinimum)
{
    for (const Row& r : rows()) {
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(r.what) + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem(r.target, r.start, r.explicit_rows));
            const testing::OptRun run = testing::run_opt_method(method);
            ASSERT_TRUE(run.converged) << run.how << ", F = " << run.f;
            EXPECT_NEAR(run.f, r.minimum, 1e-6 * std::max(1.0, std::fabs(r.minimum)));
            for (int k = 1; k <= run.x.size(); ++k) {
                const double margin = 1e-5 * std::max(1.0, std::fabs(run.x(k)));
                EXPECT_GE(run.x(k), r.low[k - 1] - margin) << "variable " << k;
                EXPECT_LE(run.x(k), r.high[k - 1] + margin) << "variable " << k;
            }
            EXPECT_EQ(run.judgement.not_unique, r.not_unique);
        }
    }
}

// ln(x) falls on towards the edge of its domain: trials beyond it shorten the step, and the run
// ends told, never in an evaluation error or an overflow of its gradient's squares: at a point
// beside which the target cannot be evaluated, or where, measured at its own scale, it still slopes
// down towards the edge.
TEST(OptLineSearchTest, AFallToTheEdgeOfTheDomainIsTold)
{
    for (int method = 0; method < 3; ++method) {
        SCOPED_TRACE(testing::kOptMethodNames[method]);
        ASSERT_TRUE(testing::prepare_opt_problem("ln(x)", {{"x", 1.0}}));
        const testing::OptRun run = testing::run_opt_method(method);
        EXPECT_FALSE(run.converged);
        EXPECT_EQ(run.how.rfind("end ", 0), 0u) << run.how;
        const OptEndJudgement& j = run.judgement;
        const bool towards_the_edge = (j.end == OptEnd::still_sloping || j.seen == OptEnd::still_sloping) &&
                                      j.direction.size() == 1 && j.direction(1) < 0.0;
        EXPECT_TRUE(j.end == OptEnd::unverifiable || j.seen == OptEnd::unverifiable || towards_the_edge) << run.how;
        EXPECT_GT(run.x(1), 0.0);
        EXPECT_LT(run.x(1), 1e-4);
    }
}

}  // namespace
}  // namespace kes
