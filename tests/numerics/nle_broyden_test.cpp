/*
 * Tests the QR kernels that Broyden's method relies on, then broydn itself. The qrdcmp and rsolv
 * tests check hand-computed factors and solutions for small matrices. Each broydn test works in a
 * fixed order: set_nle_problem installs the equations and start point, prepare_nle_problem readies
 * them, and run_broydn runs the solver. The results are then read back from the shared nle_values,
 * nle_fvec and nr_error_message together with the error, check and evaluation count the run
 * returns.
 */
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
using kes::testing::expect_vec_near;
using kes::testing::prepare_nle_problem;
using kes::testing::run_counted;
using kes::testing::set_nle_problem;
using kes::testing::SolverRun;

namespace {

// Only maxits and tolf vary between tests; the three other tolerance arguments stay at 1e-7.
SolverRun run_broydn(double maxits = 150, double tolf = 1e-7)
{
    return run_counted([&](int& check) {
        kes::broydn(kes::nle_values, kes::nle_eq_count, check, maxits, 1e-7, tolf, 1e-7, 1e-7);
    });
}

}  // namespace

TEST(Qrdcmp, HouseholderFactorsOfATwoByTwoMatrix)
{
    // A = ((3, 1), (4, 2)): the first column has length 5, and Q'A = R with R(1, 2) =
    // -(3*1 + 4*2)/5 and R(2, 2) = det(A) / det(R(1, 1)) * det(Q) = 2 / -5 * -1.
    Mat a{{3, 1}, {4, 2}};
    Vec c(2);
    Vec d(2);
    // Starting at -1 means a 0 afterwards proves qrdcmp wrote the flag.
    int sing = -1;
    kes::qrdcmp(a, 2, c, d, sing);
    EXPECT_EQ(sing, 0);
    expect_vec_near(d, Vec{-5, 0.4}, 1e-15);
    EXPECT_NEAR(a(1, 2), -2.2, 1e-15);
    // Householder vector (3/4 + 5/4, 1) and scalar sigma * v(1) = 5/4 * 2.
    EXPECT_NEAR(a(1, 1), 2.0, 1e-15);
    EXPECT_NEAR(a(2, 1), 1.0, 1e-15);
    EXPECT_NEAR(c(1), 2.5, 1e-15);
}

TEST(Qrdcmp, ZeroFirstColumnIsSingularButTheRestIsStillTransformed)
{
    // The lower right block ((0, 1), (1, 1)) factors to R = ((-1, -1), (0, -1)).
    Mat a{{0, 1, 0}, {0, 0, 1}, {0, 1, 1}};
    Vec c(3);
    Vec d(3);
    int sing = -1;
    kes::qrdcmp(a, 3, c, d, sing);
    // The zero first column sets the flag and leaves c(1) and d(1) at zero, yet columns 2 and 3
    // are still reduced.
    EXPECT_EQ(sing, 1);
    EXPECT_EQ(c(1), 0.0);
    EXPECT_EQ(d(1), 0.0);
    EXPECT_NEAR(d(2), -1.0, 1e-15);
    EXPECT_NEAR(a(2, 3), -1.0, 1e-15);
    EXPECT_NEAR(d(3), -1.0, 1e-15);
}

TEST(Rsolv, BackSubstitution)
{
    // R = ((2, 1, 1), (0, 4, 2), (0, 0, 5)) and R (1, 2, 3) = (7, 14, 15).
    const Mat r{{0, 1, 1}, {0, 0, 2}, {0, 0, 0}};
    Vec b{7, 14, 15};
    // R's diagonal comes in the separate vector {2, 4, 5}, and r holds only the entries above it.
    // Back substitution gives 15/5 = 3, then (14 - 2*3)/4 = 2, then (7 - 2 - 3)/2 = 1.
    kes::rsolv(r, 3, Vec{2, 4, 5}, b);
    expect_vec_near(b, Vec{1, 2, 3}, 1e-15);

    Vec single{6};
    // A 1 x 1 system uses only the diagonal: 6 / 4 = 1.5.
    kes::rsolv(Mat(1, 1), 1, Vec{4}, single);
    EXPECT_EQ(single(1), 1.5);
}

TEST(Broydn, StartAtARootReturnsAfterOneEvaluation)
{
    set_nle_problem({{"x", "x^2 + y^2 - 4"}, {"y", "x - y"}}, {std::sqrt(2.0), std::sqrt(2.0)});
    prepare_nle_problem();
    const SolverRun run = run_broydn();
    EXPECT_EQ(run.check, 0);
    EXPECT_EQ(run.evaluations, 1);
}

TEST(Broydn, ExactRootWithZeroToleranceEndsWithoutDivisionByZero)
{
    set_nle_problem({{"x1", "x1 + x2 - 3"}, {"x2", "x1 - x2 - 1"}}, {2, 1});
    prepare_nle_problem();
    // With tolf 0 the exact root (2, 1) must still end cleanly.
    const SolverRun run = run_broydn(150, 0);
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.check, 0);
    EXPECT_EQ(kes::nle_values(1), 2.0);
    EXPECT_EQ(kes::nle_values(2), 1.0);
}

TEST(Broydn, Failures)
{
    struct Case {
        const char* what;
        std::vector<Equation> implicit;
        std::vector<double> start;
        double maxits;
        double tolf;
        std::string message;
    } const cases[] = {
        {"an unknown in no equation",
         {{"x", "x - 1"}, {"y", "x^2 - 4"}},
         {0, 0},
         150,
         1e-7,
         "BROYDN: singular Jacobian in broydn"},
        {"no root", {{"x", "exp(x)"}}, {0}, 10, 1e-7, "BROYDN: MAXITS exceeded in broydn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_nle_problem(c.implicit, c.start);
        prepare_nle_problem();
        const SolverRun run = run_broydn(c.maxits, c.tolf);
        // Both failures raise error 8888, so only the message tells which check failed.
        EXPECT_EQ(run.error, 8888);
        EXPECT_EQ(kes::nr_error_message, c.message);
    }
}

TEST(Broydn, FailedLineSearchWithAFreshJacobianLeavesTheResidualsOfTheReturnedPoint)
{
    // |x| + 1 has no root, so the run ends with check set, still at x = 0 with residual 1.
    set_nle_problem({{"x", "abs(x) + 1"}}, {0});
    prepare_nle_problem();
    const SolverRun run = run_broydn();
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.check, 1);
    EXPECT_EQ(kes::nle_values(1), 0.0);
    EXPECT_EQ(kes::nle_fvec(1), 1.0);
}
