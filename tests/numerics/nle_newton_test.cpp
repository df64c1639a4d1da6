#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/NleTestSupport.h"
#include "tests/numerics/NumericsTestSupport.h"

using kes::Mat;
using kes::Vec;
using kes::testing::Equation;
using kes::testing::prepare_nle_problem;
using kes::testing::run_counted;
using kes::testing::set_nle_problem;
using kes::testing::SolverRun;

namespace {

const std::vector<Equation> linear_2x2 = {{"x1", "x1 + x2 - 3"}, {"x2", "x1 - x2 - 1"}};

SolverRun run_newt(double maxits = 150, double tolf = 1e-7, double tolmin = 1e-7, double tolx = 1e-7)
{
    return run_counted(
        [&](int& check) { kes::newt(kes::nle_values, kes::nle_eq_count, check, maxits, tolf, tolmin, tolx); });
}

// 1 x 1 Jacobian column of f at x by fdjac and by usrfun.
double fdjac_at(double x)
{
    Vec point{x};
    Vec f(1);
    kes::eval_nle(point, f);
    Mat df(1, 1);
    kes::fdjac(1, point, f, df);
    EXPECT_EQ(point(1), x) << "x is restored";
    return df(1, 1);
}

double usrfun_at(double x)
{
    Vec f(1);
    Mat df(1, 1);
    kes::usrfun(Vec{x}, 1, f, df);
    return df(1, 1);
}

}  // namespace

TEST(Fdjac, StepIsRelativeToXExceptAtZero)
{
    // For x^2 the forward difference is 2x + h, which shows the step h.
    set_nle_problem({{"x", "x^2"}}, {0});
    prepare_nle_problem();
    EXPECT_NEAR(fdjac_at(0), 1e-7, 1e-20);
    const double h = (1000 + 1e-4) - 1000.0;
    EXPECT_NEAR(fdjac_at(1000), 2000 + h, 1e-5);
    EXPECT_GT(fdjac_at(1000), 2000 + 0.5e-4);
}

TEST(NewtonJacobians, BothNewtonsStepRelativeToXAndRetakeAStepThatDoesNotRegister)
{
    // fastnewt and safenewt take one step rule: 1e-7 of |x|, 1e-7 at 0. The forward difference of
    // x^2 is 2x + h, which shows the step h. A step that moves f by less than eight digits of the
    // rounding of its terms is grown until it registers, so x + 1 at x = 1e-20 has the slope 1, not
    // 0.
    struct Case {
        const char* f;
        double x;
        double slope;
        double tolerance;
    } const cases[] = {
        {"x^2", 0, 1e-7, 1e-20},
        // A level tangent at an unknown of 0 beside terms of 4: its change registers only through
        // the square of the step (1e-7 * 64^2, where it first registers, gave a slope of 4e-4 and
        // a first Newton step of 1e4), and the column is the secant to where x^2 - 4 is 0: 2.
        {"x^2 - 4", 0, 2, 1e-8},
        // A level tangent that leads away from 0 keeps the forward difference.
        {"x^2 + 4", 0, 1e-7 * 64 * 64, 1e-12},
        {"x^2", 2e-5, 4e-5, 1e-11},                  // the old absolute 1e-5 gave 5e-5
        {"x^2", 1000, 2000 + 1e-4, 1e-5},
        {"x^2 - 1e12", 1e6, 2e6, 0.2},               // the old step kept 5 digits here
        {"x + 1", 1e-20, 1, 1e-7},
        {"1e-30 * x + 1", 1e-20, 0, 0},              // no step registers: 0 as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.f) + " at " + std::to_string(c.x));
        set_nle_problem({{"x", c.f}}, {0});
        prepare_nle_problem();
        EXPECT_NEAR(fdjac_at(c.x), c.slope, c.tolerance);
        EXPECT_NEAR(usrfun_at(c.x), c.slope, c.tolerance);
    }
}

TEST(NewtonJacobians, ColumnsFollowTheEquationsThatReadTheirUnknown)
{
    // Difference Jacobians of two equations in x and y, by fdjac, against their closed forms.
    struct Case {
        const char* what;
        const char* f1;
        const char* f2;
        double x, y;
        double j11, j12, j21, j22;
        double tolerance;  // relative to the largest entry
    } const cases[] = {
        // A step of 1e-10 (of x = 1e-3) moves x + y - 2e6 by less than a unit of its rounding: it
        // read 0 in both columns, and the Jacobian singular. The step grows for that equation
        // until it registers there.
        {"unknowns far smaller than the terms beside them", "x + y - 2e6", "x - y", 1e-3, 1e-3, 1, 1, 1, -1, 1e-6},
        // At an unknown of 0 the first step is 1e-7, 100 of these units, over which exp(x / 1e-9)
        // grows by e^100: it is shortened until no equation moves beyond its terms. (The circle
        // is level at 0: its row is the secant to where it is 0.)
        {"an unknown of 0 in units of 1e-9", "1e-9*((x/1e-9)^2 + (y/1e-9)^2 - 4)", "1e-9*(exp(x/1e-9) + y/1e-9 - 1)", 0,
         0, 2, 2, std::exp(2.0) / 2 - 0.5, 1, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_nle_problem({{"x", c.f1}, {"y", c.f2}}, {c.x, c.y});
        prepare_nle_problem();
        Vec point{c.x, c.y};
        Vec f(2);
        kes::eval_nle(point, f);
        Mat df(2, 2);
        kes::fdjac(2, point, f, df);
        const double largest = std::max({std::fabs(c.j11), std::fabs(c.j12), std::fabs(c.j21), std::fabs(c.j22)});
        EXPECT_NEAR(df(1, 1), c.j11, c.tolerance * largest);
        EXPECT_NEAR(df(1, 2), c.j12, c.tolerance * largest);
        EXPECT_NEAR(df(2, 1), c.j21, c.tolerance * largest);
        EXPECT_NEAR(df(2, 2), c.j22, c.tolerance * largest);
    }
}

TEST(Mnewt, AnUnknownOfOrder1e5ConvergesQuadratically)
{
    // A fibre's diameter in metres: 1/d^2 = 2.5e9 at d = 2e-5. A step of 1e-5 is half of d, and
    // its chord sent full Newton steps far off; a step sized to d converges in a few trials.
    set_nle_problem({{"d", "1/d^2 - 2500000000"}}, {3e-5});
    prepare_nle_problem();
    const long long before = kes::nle_eval_count;
    // Tolerance F is a share of the terms' size (3 * 2.5e9 here): 1e-12 of it asks for all eight
    // digits of d.
    kes::mnewt(kes::nle_values, 1, 1e-15, 1e-12, 150);
    EXPECT_NEAR(kes::nle_values(1), 2e-5, 1e-13);
    EXPECT_LT(kes::nle_eval_count - before, 2 * 12);
}

TEST(Newt, LinearSystemTakesOneFullStep)
{
    set_nle_problem(linear_2x2, {0, 0});
    prepare_nle_problem();
    const SolverRun run = run_newt();
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.check, 0);
    // f at the start, n columns of the Jacobian, one trial point accepted.
    EXPECT_EQ(run.evaluations, 1 + 2 + 1);
    EXPECT_NEAR(kes::nle_values(1), 2.0, 1e-7);
    EXPECT_NEAR(kes::nle_values(2), 1.0, 1e-7);
}

TEST(Newt, StartAtARootReturnsAfterOneEvaluation)
{
    set_nle_problem(linear_2x2, {2, 1});
    prepare_nle_problem();
    const SolverRun run = run_newt();
    EXPECT_EQ(run.check, 0);
    EXPECT_EQ(run.evaluations, 1);
    EXPECT_EQ(kes::nle_values(1), 2.0);
    EXPECT_EQ(kes::nle_values(2), 1.0);
}

TEST(Newt, ExactRootWithZeroTolerancesEndsWithoutDivisionByZero)
{
    // With TOLF = 0 even an exact root is not accepted at once; the Newton step there is zero
    // and the line search has no direction to search.
    set_nle_problem(linear_2x2, {2, 1});
    prepare_nle_problem();
    const SolverRun run = run_newt(150, 0, 0, 0);
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.check, 0);
    EXPECT_EQ(kes::nle_values(1), 2.0);
    EXPECT_EQ(kes::nle_values(2), 1.0);
    EXPECT_EQ(kes::nle_fvec, (Vec{0, 0}));
}

TEST(Newt, AResidualWithinTheRoundingOfItsTermsIsARootEvenWithToleranceF0)
{
    // At x = 1e12 the residual is 1e-313 and the Newton step -1e-313: x is the double nearest the
    // root, and its residual far within the rounding of terms of 1e12. Tolerance F 0 asks for no
    // less than that rounding: newt returns at once.
    set_nle_problem({{"x", "x - 1000000000000 + 1e-313"}}, {1e12});
    prepare_nle_problem();
    const SolverRun run = run_newt(150, 0, 1e-7, 1e-7);
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.check, 0);
    EXPECT_EQ(run.evaluations, 1);
    EXPECT_EQ(kes::nle_values(1), 1e12);
}

TEST(Newt, MaxitsExceededLeavesTheLastIterate)
{
    // exp(x) has no root; each Newton step is -1, so ten iterations end at about -10.
    set_nle_problem({{"x", "exp(x)"}}, {0});
    prepare_nle_problem();
    const SolverRun run = run_newt(10);
    EXPECT_EQ(run.error, 8888);
    EXPECT_EQ(kes::nr_error_message, "NEWT: MAXITS exceeded in newt");
    EXPECT_NEAR(kes::nle_values(1), -10.0, 1e-5);
    EXPECT_DOUBLE_EQ(kes::nle_fvec(1), std::exp(kes::nle_values(1)));
}

TEST(Newt, FailedLineSearchLeavesTheResidualsOfTheReturnedPoint)
{
    // |x| + 1 has its smallest value at x = 0, but the forward-difference slope there is +1, so
    // every trial along the Newton step -1 rises: the search returns to x = 0.
    set_nle_problem({{"x", "abs(x) + 1"}}, {0});
    prepare_nle_problem();
    const SolverRun run = run_newt();
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.check, 0);  // the gradient there is not small
    EXPECT_EQ(kes::nle_values(1), 0.0);
    EXPECT_EQ(kes::nle_fvec(1), 1.0);
}

TEST(Mnewt, LinearSystemConvergesAtTheSecondTrial)
{
    set_nle_problem(linear_2x2, {0, 0});
    prepare_nle_problem();
    const long long before = kes::nle_eval_count;
    EXPECT_TRUE(kes::mnewt(kes::nle_values, 2, 1e-7, 1e-7, 150));
    EXPECT_EQ(kes::nle_eval_count - before, 2 * 3);
    // A forward difference over 1e-7 beside f = -3 keeps about eight digits of the slope.
    EXPECT_NEAR(kes::nle_values(1), 2.0, 1e-8);
    EXPECT_NEAR(kes::nle_values(2), 1.0, 1e-8);
}

TEST(Mnewt, ResidualsBelongToTheReturnedPointAndRunningOutOfTrialsIsTold)
{
    // Ending after the trials allowed, or on a small step, x has moved past the point the
    // residuals were last computed at. Only the step test counts as meeting a test.
    struct Case {
        const char* what;
        double tolx;
        int ntrial;
        bool met_a_test;
    } const cases[] = {{"trial limit", 1e-7, 1, false}, {"step test", 1e-3, 150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_nle_problem({{"x", "x^2 - 4"}}, {1});
        prepare_nle_problem();
        EXPECT_EQ(kes::mnewt(kes::nle_values, 1, c.tolx, 0, c.ntrial), c.met_a_test);
        const double x = kes::nle_values(1);
        EXPECT_NE(x, 1.0);
        EXPECT_DOUBLE_EQ(kes::nle_fvec(1), x * x - 4);
    }
}

// An unknown of 1e-12 or 1e-9 (a concentration, a length in metres): a solver whose step test
// reads steps against 1 stops far from the root, and the check's Newton steps, shrinking towards
// it, are shorter than 1e-12 long before its residuals are small. The point shown is the root.
TEST(NleRootCheck, APicoScaleUnknownIsFollowedToItsRoot)
{
    struct Case {
        const char* f;
        double from;
        double root;
    } const cases[] = {
        {"(x/1e-12)^2 - 1", 5.0005e-11, 1e-12},
        {"(x/3e-9)^3 - 1", 4e-8, 3e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f);
        set_nle_problem({{"x", c.f}, {"y", "y - 1"}}, {c.from, 1});
        prepare_nle_problem();
        Vec x{c.from, 1.0};
        Vec f(2);
        kes::eval_nle(x, f);
        const kes::NleRootCheckResult check = kes::nle_root_check(x, 2, f, 1e-7, 1e-7, true);
        ASSERT_EQ(check.verdict, kes::NleRootCheck::root);
        EXPECT_NEAR(check.x(1), c.root, 1e-6 * c.root);
        EXPECT_LT(std::fabs(check.fvec(1)), 1e-7);
    }
}
