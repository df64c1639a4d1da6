#include <gtest/gtest.h>

#include <string>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptDFPMIN.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"

namespace kes {
namespace {

using testing::error_number;
using testing::prepare_opt_problem;

struct DfpResult {
    int iter = -1;
    double fret = 0.0;
};

// Minimises the prepared problem from opt_initial_values with the window's tolerance.
DfpResult minimise()
{
    DfpResult r;
    dfpmin(opt_initial_values, opt_var_count, 1e-9, r.iter, r.fret);
    return r;
}

TEST(DfpminTest, ShiftedQuadraticInOneIteration)
{
    // The full first step overshoots, the quadratic backtrack lands on the minimum, and the
    // gradient test ends the run.
    ASSERT_TRUE(prepare_opt_problem("(x - 1) ^ 2 + (y - 2) ^ 2", {{"x", 0.0}, {"y", 0.0}}));
    const DfpResult r = minimise();
    EXPECT_EQ(r.iter, 1);
    EXPECT_NEAR(opt_initial_values(1), 1.0, 1e-12);
    EXPECT_NEAR(opt_initial_values(2), 2.0, 1e-12);
    EXPECT_NEAR(r.fret, 0.0, 1e-20);
}

TEST(DfpminTest, RosenbrockFromTheStandardStart)
{
    ASSERT_TRUE(prepare_opt_problem("100 * (y - x ^ 2) ^ 2 + (1 - x) ^ 2", {{"x", -1.2}, {"y", 1.0}}));
    const DfpResult r = minimise();
    EXPECT_NEAR(opt_initial_values(1), 1.0, 1e-6);
    EXPECT_NEAR(opt_initial_values(2), 1.0, 1e-6);
    EXPECT_LT(r.fret, 1e-12);
    EXPECT_GT(r.iter, 1);
}

// A zero first direction returns the start, rather than dividing by zero inside the line search.
TEST(DfpminTest, StartAtAZeroGradientIsReturned)
{
    ASSERT_TRUE(prepare_opt_problem("x ^ 2 + y ^ 2 + 4", {{"x", 0.0}, {"y", 0.0}}));
    DfpResult r;
    EXPECT_EQ(error_number([&] { r = minimise(); }), 0);
    EXPECT_EQ(r.iter, 1);
    EXPECT_EQ(r.fret, 4.0);
    EXPECT_EQ(opt_initial_values(1), 0.0);
    EXPECT_EQ(opt_initial_values(2), 0.0);
}

// The line search finds the step negligible and stays at the start; the value returned must be
// the one there, not that of the rejected trial (3 (x - 1)^2 at 1 - 5e-9, 25 times larger).
TEST(DfpminTest, ValueBelongsToThePointReturned)
{
    const double start = 1.0 + 1e-9;
    ASSERT_TRUE(prepare_opt_problem("3 * (x - 1) ^ 2", {{"x", start}}));
    const DfpResult r = minimise();
    EXPECT_EQ(opt_initial_values(1), start);
    const double at_start = 3 * (start - 1) * (start - 1);
    EXPECT_NEAR(r.fret / at_start, 1.0, 1e-6);
}

// From x = 0.1 the first step of x^4 - 2 x^2 crosses a region of negative curvature. Updating
// the matrix with it would turn the next direction uphill and end in "LNSRCH: Roundoff problem
// in lnsrch."; skipping the update reaches the minimum at x = 1.
TEST(DfpminTest, NoUpdateWithoutPositiveCurvature)
{
    ASSERT_TRUE(prepare_opt_problem("x ^ 4 - 2 * x ^ 2", {{"x", 0.1}}));
    DfpResult r;
    EXPECT_EQ(error_number([&] { r = minimise(); }), 0);
    EXPECT_NEAR(opt_initial_values(1), 1.0, 1e-6);
    EXPECT_NEAR(r.fret, -1.0, 1e-12);
}

// The minimum lies 5e-9 from the start, where the slope is 1e11: the shortest step the line search
// tries (1e-7) overshoots it, so the steps stop moving the point. That is no convergence; the end
// check finds the slope and the minimum beside the point, and the run goes on from there.
TEST(DfpminTest, StepsThatStopMovingWhileTheTargetSlopesAreNoConvergence)
{
    ASSERT_TRUE(prepare_opt_problem("1E19 * (x - 5E-9) ^ 2", {{"x", 0.0}}));
    DfpResult r;
    EXPECT_EQ(dfpmin(opt_initial_values, 1, 1e-9, r.iter, r.fret), kOptStalled);
    EXPECT_EQ(opt_initial_values(1), 0.0);
    const OptEndJudgement judgement = judge_opt_end(kOptStalled, Vec{0.0}, Vec{0.0}, 1);
    EXPECT_EQ(judgement.end, OptEnd::no_progress);
    ASSERT_EQ(judgement.lower.size(), 1);
    EXPECT_NEAR(judgement.lower(1), 5e-9, 1e-12);

    const OptMinimiser by_dfpmin = [](Vec& x, int& iterations, double& f) {
        return dfpmin(x, 1, 1e-9, iterations, f);
    };
    opt_initial_values(1) = 0.0;
    const OptOutcome outcome = minimise_and_judge(by_dfpmin, Vec{0.0}, opt_initial_values, 1);
    EXPECT_EQ(outcome.judgement.end, OptEnd::converged);
    EXPECT_NEAR(opt_initial_values(1), 5e-9, 1e-12);
    EXPECT_LT(outcome.f, 1e-3);
}

TEST(DfpminTest, IterationLimit)
{
    // A valley badly scaled (its minimum's x1 is 1e-5 of x2) crawls through every iteration. The
    // target has a minimum, so the limit is the numerical error.
    ASSERT_TRUE(prepare_opt_problem("(1e4*x1*x2 - 1)^2 + (exp(-x1) + exp(-x2) - 1.0001)^2", {{"x1", 0.0}, {"x2", 1.0}}));
    int iter = -1;
    double fret = 0.0;
    nr_error_message.clear();
    EXPECT_EQ(error_number([&] { dfpmin(opt_initial_values, 2, 1e-9, iter, fret); }), RuntimeError::kUserError);
    EXPECT_EQ(nr_error_message, "too many iterations in dfpmin");
    EXPECT_EQ(iter, 200);
}

// A variable started at 0 is sized 1 whatever its units: steps cut to the bound of 100 sizes and
// taken whole let the bound grow, so a minimum far away in the variable's own units is reached.
TEST(DfpminTest, AMinimumFarFromAStartOfZeroIsReached)
{
    for (const double far : {1e5, -3e9, 4e7}) {
        SCOPED_TRACE(far);
        ASSERT_TRUE(prepare_opt_problem("(x - (" + std::to_string(far) + "))^2", {{"x", 0.0}}));
        int iter = -1;
        double fret = 0.0;
        nr_error_message.clear();
        EXPECT_EQ(error_number([&] { dfpmin(opt_initial_values, 1, 1e-9, iter, fret); }), 0) << nr_error_message;
        EXPECT_NEAR(opt_initial_values(1), far, 1e-6 * std::fabs(far));
        EXPECT_LT(iter, 60);
    }
    // The same through the window's way, with a constant added and the target in other units: the
    // run reaches the minimum and the end check confirms it.
    const struct {
        const char* target;
        double minimiser;
    } far_minima[] = {
        {"(x - 1e5)^2 + 1e10", 1e5},
        {"1e-9*((x - 2e9)^2/1e18 + 1)", 2e9},
        {"1e12*(x - 2)^2 + 7e12", 2},
        {"(x - 3e4)^2/1e8 - exp(-(x - 3e4)^2)", 3e4},
    };
    for (const auto& c : far_minima) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(prepare_opt_problem(c.target, {{"x", 0.0}}));
        const testing::OptRun run = testing::run_opt_method(2);
        EXPECT_TRUE(run.converged) << run.how;
        EXPECT_NEAR(run.x(1), c.minimiser, 1e-6 * std::fabs(c.minimiser));
    }
}

TEST(DfpminTest, EvaluationFailureIsLeftToTheCaller)
{
    ASSERT_TRUE(prepare_opt_problem("sqrt(x)", {{"x", 0.0}}));
    EXPECT_EQ(error_number([] { minimise(); }), 0);
    EXPECT_TRUE(eval_error_reported);
}

TEST(DfpminTest, ObjectiveIsTheTarget)
{
    ASSERT_TRUE(prepare_opt_problem("a * y", {{"x", 0.0}, {"y", 0.0}}, {"a = x + 1"}));
    EXPECT_EQ(dfp_func(Vec{2.0, 5.0}), 15.0);
    Vec x{2.0, 5.0};
    Vec g(2);
    dfp_dfunc(x, g);
    EXPECT_NEAR(g(1), 5.0, 1e-12);
    EXPECT_NEAR(g(2), 3.0, 1e-12);
    EXPECT_EQ(x, (Vec{2.0, 5.0}));
}

}  // namespace
}  // namespace kes
