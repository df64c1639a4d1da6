#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"
#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/OptTestSupport.h"

namespace kes {
namespace {

using testing::error_number;
using testing::prepare_opt_problem;

constexpr char kRosenbrock[] = "100 * (y - x ^ 2) ^ 2 + (1 - x) ^ 2";

struct CgResult {
    int code = -1;
    int iterations = -1;
    double f_min = 0.0;
};

// Minimises the prepared problem from opt_initial_values, as the window calls it.
CgResult minimise(int method, double eps = 1e-9, int maxiter = 300)
{
    CgResult r;
    cg_qn_minimize(method, opt_var_count, eps, maxiter, r.code, r.iterations, r.f_min, opt_initial_values);
    return r;
}

class CgQnTest : public ::testing::TestWithParam<int> {};

TEST_P(CgQnTest, ShiftedQuadratic)
{
    ASSERT_TRUE(prepare_opt_problem("(x - 1) ^ 2 + (y - 2) ^ 2", {{"x", 0.0}, {"y", 0.0}}));
    const CgResult r = minimise(GetParam());
    EXPECT_EQ(r.code, kCgConverged);
    EXPECT_GE(r.iterations, 1);
    EXPECT_NEAR(opt_initial_values(1), 1.0, 1e-8);
    EXPECT_NEAR(opt_initial_values(2), 2.0, 1e-8);
    EXPECT_NEAR(r.f_min, 0.0, 1e-15);
    EXPECT_FALSE(eval_error_reported);
}

TEST_P(CgQnTest, RosenbrockFromTheStandardStart)
{
    ASSERT_TRUE(prepare_opt_problem(kRosenbrock, {{"x", -1.2}, {"y", 1.0}}));
    const CgResult r = minimise(GetParam(), 1e-9, 300);
    EXPECT_EQ(r.code, kCgConverged);
    EXPECT_NEAR(opt_initial_values(1), 1.0, 1e-6);
    EXPECT_NEAR(opt_initial_values(2), 1.0, 2e-6);
    EXPECT_LT(r.f_min, 1e-12);
}

TEST_P(CgQnTest, StartAtAZeroGradient)
{
    ASSERT_TRUE(prepare_opt_problem("x ^ 2 + y ^ 2 + 4", {{"x", 0.0}, {"y", 0.0}}));
    const CgResult r = minimise(GetParam());
    EXPECT_EQ(r.code, kCgConverged);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_EQ(r.f_min, 4.0);
    EXPECT_EQ(opt_initial_values(1), 0.0);
    EXPECT_EQ(opt_initial_values(2), 0.0);
}

// The evaluation limit stops the run at a trial point, which may be worse than points already
// seen; the result is the best point evaluated. Runs with a larger limit repeat the same
// evaluations and add more, so the result can only improve with the limit.
TEST_P(CgQnTest, EvaluationLimitReturnsTheBestPointFound)
{
    double previous = HUGE_VAL;
    int limited = 0;
    for (int maxiter = 10; maxiter <= 40; ++maxiter) {
        ASSERT_TRUE(prepare_opt_problem(kRosenbrock, {{"x", -1.2}, {"y", 1.0}}));
        const double start = opt_func(testing::opt_point());
        const CgResult r = minimise(GetParam(), 1e-9, maxiter);
        if (r.code == kCgTooManyEvaluations)
            ++limited;
        const double at_result = opt_func(testing::opt_point());
        EXPECT_EQ(r.f_min, at_result) << "maxiter " << maxiter;
        EXPECT_LE(r.f_min, start);
        EXPECT_LE(r.f_min, previous) << "maxiter " << maxiter;
        previous = r.f_min;
    }
    EXPECT_GT(limited, 20);
}

TEST_P(CgQnTest, EvaluationFailureIsLeftToTheCaller)
{
    // sqrt(x) from x = 0: every difference step of the first gradient reaches below 0. A trial
    // point that leaves the domain is no failure of the run; the start is.
    ASSERT_TRUE(prepare_opt_problem("sqrt(x)", {{"x", 0.0}}));
    CgResult r;
    EXPECT_EQ(error_number([&] { r = minimise(GetParam()); }), 0);
    EXPECT_TRUE(eval_error_reported);
    EXPECT_EQ(eval_error_message.rfind("Error", 0), 0u) << eval_error_message;
}

INSTANTIATE_TEST_SUITE_P(Methods, CgQnTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("ConjugateGradient") : std::string("Bfgs");
                         });

// The BFGS work array n (n + 7) / 2 outgrows 16-bit indexes at 178 variables; the target is a
// chain of explicit sums because one tree holds at most 200 nodes.
TEST(CgQnSizeTest, BfgsWith178Variables)
{
    constexpr int n = 178;
    testing::OptVariables variables;
    std::vector<std::string> rows;
    for (int k = 1; k <= n; ++k) {
        const std::string x = "x" + std::to_string(k);
        variables.push_back({x, 0.0});
        const std::string term = std::to_string(1.0 + k / 100.0) + " * (" + x + " - 1) ^ 2";
        rows.push_back("s" + std::to_string(k) + " = " + (k == 1 ? term : "s" + std::to_string(k - 1) + " + " + term));
    }
    ASSERT_TRUE(prepare_opt_problem("s178", variables, rows));
    const CgResult r = minimise(2, 1e-7, 300);
    EXPECT_EQ(r.code, kCgConverged);
    for (int k = 1; k <= n; ++k)
        EXPECT_NEAR(opt_initial_values(k), 1.0, 1e-6) << k;
    EXPECT_FALSE(eval_error_reported);
}

}  // namespace
}  // namespace kes
