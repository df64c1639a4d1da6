#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/NR_CNLE.h"
#include "numerics/NR_NLE.h"
#include "tests/numerics/NleTestSupport.h"
#include "tests/numerics/NleTestSystems.h"
#include "tests/numerics/NumericsTestSupport.h"

using kes::Mat;
using kes::Vec;
using kes::testing::Equation;
using kes::testing::expect_mat_near;
using kes::testing::expect_vec_near;
using kes::testing::nle_test_systems;
using kes::testing::prepare_nle_problem;
using kes::testing::set_nle_problem;

namespace {

struct CnleRun {
    int status = -1;
    int iterations = -1;
    double tol = 0.0;
    Vec fvec;
};

// Loads and prepares the problem, then runs the constrained solver on nle_values.
CnleRun run_cnle(const std::vector<Equation>& implicit, const std::vector<double>& start,
                 const std::vector<int>& conditions, int maxiter = 150, double tol = 1e-7,
                 const std::vector<Equation>& explicit_equations = {})
{
    set_nle_problem(implicit, start, explicit_equations, conditions);
    prepare_nle_problem();
    CnleRun run;
    run.tol = tol;
    run.fvec = Vec(kes::nle_eq_count);
    run.fvec.fill(99.0);
    kes::cnle(kes::nle_eq_count, kes::nle_values, kes::nle_constraint_flags, run.tol, maxiter, run.fvec,
              run.status, run.iterations);
    return run;
}

Vec current_values()
{
    Vec x(kes::nle_eq_count);
    for (int i = 1; i <= kes::nle_eq_count; ++i)
        x(i) = kes::nle_values(i);
    return x;
}

// The residuals returned must be those of the point returned.
void expect_residuals_at_returned_point(const CnleRun& run)
{
    Vec f(kes::nle_eq_count);
    kes::eval_nle(current_values(), f);
    EXPECT_EQ(run.fvec, f);
}

// f(x) = (x - 0.1)(x + 1)(x - 3) from x = 1.7, where the slope is small: a full Newton step
// jumps past the root 0.1 to the far side of -1, while the path x(A) of f(x) = A f(1.7) leads
// from 1.7 down to 0.1.
const std::vector<Equation> cubic_with_a_negative_root = {{"x", "(x - 0.1) * (x + 1) * (x - 3)"},
                                                          {"y", "y - 1"}};

}  // namespace

TEST(Cnle, ImproperInputLeavesEverythingUntouched)
{
    struct Case {
        const char* what;
        std::vector<Equation> implicit;
        double tol;
        int maxiter;
    } const cases[] = {
        {"one equation", {{"x", "x - 1"}}, 1e-7, 150},
        {"negative tolerance", {{"x", "x - 1"}, {"y", "y - 2"}}, -1e-7, 150},
        {"negative iteration limit", {{"x", "x - 1"}, {"y", "y - 2"}}, 1e-7, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CnleRun run = run_cnle(c.implicit, {5, 6}, {}, c.maxiter, c.tol);
        EXPECT_EQ(run.status, kes::kCnleImproperInput);
        EXPECT_EQ(run.iterations, 0);
        EXPECT_EQ(run.tol, c.tol);
        EXPECT_EQ(kes::nle_values(1), 5.0);
        for (int i = 1; i <= run.fvec.size(); ++i)
            EXPECT_EQ(run.fvec(i), 99.0);
    }
}

TEST(Cnle, ToleranceBelowTheFloorIsRaisedAndWrittenBack)
{
    const std::vector<Equation> linear = {{"x1", "x1 + x2 - 3"}, {"x2", "x1 - x2 - 1"}};
    const double floor = std::sqrt(2.20446049250313e-16);
    for (const double tol : {0.0, 1e-9}) {
        const CnleRun run = run_cnle(linear, {0, 0}, {}, 150, tol);
        EXPECT_EQ(run.status, kes::kCnleConverged);
        EXPECT_EQ(run.tol, floor);
        EXPECT_NEAR(run.tol, 1.4847e-8, 1e-12);
    }
    EXPECT_EQ(run_cnle(linear, {0, 0}, {}, 150, 1e-3).tol, 1e-3);
}

TEST(Cnle, ConstrainedUnknownMustNotStartNegative)
{
    struct Case {
        int condition;
        double start;
        int status;
    } const cases[] = {
        {1, -1.0, kes::kCnleInfeasibleStart},
        {2, -1.0, kes::kCnleInfeasibleStart},
        {0, -1.0, kes::kCnleConverged},
        {1, 0.0, kes::kCnleConverged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.condition) + " from " + std::to_string(c.start));
        const CnleRun run = run_cnle({{"x", "x - 2"}, {"y", "y - x"}}, {1.0, c.start}, {0, c.condition});
        EXPECT_EQ(run.status, c.status);
        if (c.status == kes::kCnleInfeasibleStart) {
            EXPECT_EQ(run.iterations, 0);
            EXPECT_EQ(kes::nle_values(2), c.start);
            EXPECT_EQ(run.fvec(1), 99.0);
        }
    }
}

TEST(Cnle, ConditionsChooseBetweenRoots)
{
    // Without a condition the damped Newton pass ends at -1. Physically positive: that end is
    // refused and the continuation from x0 reaches 0.1. Absolutely positive: the step that
    // would cross zero is cut short and the iteration reaches 0.1 directly.
    struct Case {
        int condition;
        double root;
    } const cases[] = {{0, -1.0}, {1, 0.1}, {2, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        const CnleRun run = run_cnle(cubic_with_a_negative_root, {1.7, 0}, {c.condition, 0});
        EXPECT_EQ(run.status, kes::kCnleConverged);
        EXPECT_NEAR(kes::nle_values(1), c.root, 1e-7);
        EXPECT_NEAR(kes::nle_values(2), 1.0, 1e-12);
        expect_residuals_at_returned_point(run);
    }
}

TEST(Cnle, AbsolutelyPositiveStepIsCutAtNinetyNinePercent)
{
    // From x = 1 the Newton step for x + 4 is -5: it is cut to 0.99 of the way to zero. One
    // iteration is allowed, so the second one stops the solver with x = 0.01.
    const CnleRun run = run_cnle({{"x", "x + 4"}, {"y", "y - 1"}}, {1, 1}, {2, 0}, 1);
    EXPECT_EQ(run.status, kes::kCnleTooManyIterations);
    EXPECT_EQ(run.iterations, 2);
    EXPECT_NEAR(kes::nle_values(1), 0.01, 1e-12);
    EXPECT_EQ(kes::nle_values(2), 1.0);
    expect_residuals_at_returned_point(run);
}

TEST(Cnle, AbsolutelyPositiveUnknownNeverCrossesZero)
{
    // The only root has x = -4: the iteration stalls above zero and gives up.
    for (const double start : {1.0, 0.0}) {
        SCOPED_TRACE(start);
        const CnleRun run = run_cnle({{"x", "x + 4"}, {"y", "y - 1"}}, {start, 1}, {2, 0});
        EXPECT_EQ(run.status, kes::kCnleNoProgress);
        EXPECT_GE(kes::nle_values(1), 0.0);
        EXPECT_LT(kes::nle_values(1), 0.01);
        expect_residuals_at_returned_point(run);
    }
}

TEST(Cnle, NegativePhysicallyPositiveSolutionEndsAtTheStartWithItsResiduals)
{
    // Every pass ends at x = -1; after the passes with DTHETA 1, 0.1, 0.01 and 0.001 the solver
    // gives up and returns the initial guess, with the residuals there.
    const CnleRun run = run_cnle({{"x", "x + 1"}, {"y", "y - 2"}}, {1, 0}, {1, 0}, 30000);
    EXPECT_EQ(run.status, kes::kCnleDthetaAtMinimum);
    EXPECT_EQ(kes::nle_values(1), 1.0);
    EXPECT_EQ(kes::nle_values(2), 0.0);
    EXPECT_EQ(run.fvec, (Vec{2.0, -2.0}));
    // At least one iteration for each of the 1 + 10 + 100 + 1000 stages.
    EXPECT_GT(run.iterations, 1111);
}

TEST(Cnle, IterationLimitCountsTheIterationThatExceedsIt)
{
    const auto powell = nle_test_systems()[3];
    ASSERT_EQ(powell.name, "Powell singular");
    const CnleRun run = run_cnle(powell.implicit, powell.start, {}, 10);
    EXPECT_EQ(run.status, kes::kCnleTooManyIterations);
    EXPECT_EQ(run.iterations, 11);
    expect_residuals_at_returned_point(run);
}

TEST(Cnle, ProblemWithoutRealRootEndsInAFailureStatus)
{
    // The continuation's stage at the weight 1/2 solves x^2 = 0, whose double root at 0 it
    // approaches by halving steps until it stalls or uses up its iterations.
    const CnleRun run = run_cnle({{"x", "x^2 + 1"}, {"y", "y"}}, {1, 0}, {});
    EXPECT_TRUE(run.status == kes::kCnleNoProgress || run.status == kes::kCnleTooManyIterations) << run.status;
    expect_residuals_at_returned_point(run);
}

TEST(Cnle, ChemicalEquilibriumWithAbsolutelyPositiveAmounts)
{
    const auto wgs = nle_test_systems()[5];
    ASSERT_EQ(wgs.name, "water-gas shift equilibrium");
    const CnleRun run = run_cnle(wgs.implicit, {0.01, 0.01, 1.9, 1.9}, {2, 2, 2, 2}, 150, 1e-7,
                                 wgs.explicit_equations);
    EXPECT_EQ(run.status, kes::kCnleConverged);
    expect_vec_near(current_values(), Vec{1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3}, 1e-9);
}

TEST(CnleLinsolve, SolvesAndReportsSingularMatrices)
{
    {
        Mat a{{2, 1}, {1, 3}};
        const Vec b{3, 4};
        Vec x(2);
        int singular = -1;
        kes::cnle_linsolve(2, a, b, x, singular);
        EXPECT_EQ(singular, 0);
        expect_vec_near(x, Vec{1, 1}, 1e-15);
        EXPECT_EQ(b, (Vec{3, 4}));
    }
    {
        // A zero row is found before anything is eliminated; x keeps b.
        Mat a{{1, 2}, {0, 0}};
        Vec x{7, 7};
        int singular = -1;
        kes::cnle_linsolve(2, a, Vec{5, 6}, x, singular);
        EXPECT_EQ(singular, 1);
        expect_mat_near(a, Mat{{1, 2}, {0, 0}}, 0.0);
        EXPECT_EQ(x, (Vec{5, 6}));
    }
    {
        // Second column a multiple of the first: the pivot of column 2 vanishes; x keeps b.
        Mat a{{1, 2}, {3, 6}};
        Vec x(2);
        int singular = -1;
        kes::cnle_linsolve(2, a, Vec{5, 6}, x, singular);
        EXPECT_EQ(singular, 1);
        EXPECT_EQ(x, (Vec{5, 6}));
    }
    {
        // Row scaling picks the pivot: row 1 is large in column 1 only because it is large
        // everywhere; row 2 is the better pivot. The solution must hold either way.
        Mat a{{1e6, 2e6, 3e6}, {2, 1, 1}, {1, 4, 2}};
        const Vec expected{1, -2, 3};
        const Vec b{1e6 * 1 + 2e6 * -2 + 3e6 * 3, 2 - 2 + 3, 1 - 8 + 6};
        Vec x(3);
        int singular = -1;
        kes::cnle_linsolve(3, a, b, x, singular);
        EXPECT_EQ(singular, 0);
        expect_vec_near(x, expected, 1e-9);
    }
}

TEST(Cnle, UnknownsOfPicoScaleTakeDifferenceStepsOfTheirOwnSize)
{
    // [H+] at pH 12 and a dissolved amount of 3e-11: a step of at least 1e-10 spans several
    // times the unknown, and its slope of a logarithm is off by a factor of twenty.
    struct Case {
        const char* f;
        double start;
        double root;
    } const cases[] = {{"ln(x) + 27.631021115928547", 1e-11, 1e-12}, {"(3e-11 / x)^2 - 1", 1e-10, 3e-11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        const CnleRun run = run_cnle({{"x", c.f}, {"y", "y - 1"}}, {c.start, 0}, {2, 0});
        EXPECT_EQ(run.status, kes::kCnleConverged);
        // The solver stops on its row-scaled residual, which a slope of 1e12 makes small early.
        EXPECT_NEAR(kes::nle_values(1), c.root, 1e-3 * c.root);
    }
}
