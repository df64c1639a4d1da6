#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_NLFIT.h"
#include "numerics/NR_Public.h"
#include "numerics/NR_REG.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/numerics/NumericsTestSupport.h"

namespace kes {
namespace {

using testing::error_number;
using testing::exact_line;
using testing::nlr_data;
using testing::NlrData;
using testing::set_nlr_model;

// One lm_fit call with the box the regression tab passes (a +- (1 + 100 |a|)).
struct LmFit {
    Vec a;
    Vec hi;
    Vec lo;
    Vec pout;
    Vec perr;
    int iter = 0;
    int maxiter = 100;

    explicit LmFit(const std::vector<double>& start)
    {
        const int ma = static_cast<int>(start.size());
        a.redim(ma);
        hi.redim(ma);
        lo.redim(ma);
        pout.redim(ma);
        perr.redim(ma);
        for (int j = 1; j <= ma; ++j) {
            a(j) = start[j - 1];
            hi(j) = a(j) + 1 + 100 * std::fabs(a(j));
            lo(j) = a(j) - 1 - 100 * std::fabs(a(j));
        }
    }

    void run(const NlrData& d) { lm_fit(a.hi(), d.ndata, d.x, d.y, a, hi, lo, pout, perr, iter, maxiter); }
};

const NlrData kLinear = exact_line();

// Least squares line through noisy points, in closed form, with the standard errors.
struct LineFit {
    double a0, a1, se0, se1;
};

LineFit closed_form_line(const std::vector<double>& xs, const std::vector<double>& ys)
{
    const double n = static_cast<double>(xs.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i] / n;
        my += ys[i] / n;
    }
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxx += (xs[i] - mx) * (xs[i] - mx);
        sxy += (xs[i] - mx) * (ys[i] - my);
    }
    LineFit f{};
    f.a1 = sxy / sxx;
    f.a0 = my - f.a1 * mx;
    double sse = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double r = ys[i] - f.a0 - f.a1 * xs[i];
        sse += r * r;
    }
    const double s2 = sse / (n - 2);
    f.se1 = std::sqrt(s2 / sxx);
    f.se0 = std::sqrt(s2 * (1 / n + mx * mx / sxx));
    return f;
}

const std::vector<double> kNoisyX{1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<double> kNoisyY{2.9, 5.2, 6.8, 9.3, 10.9, 13.2, 14.8, 17.1};

TEST(LmFitTest, LinearModelOnExactData)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    LmFit fit({0.5, 1.5});
    fit.run(kLinear);
    EXPECT_NEAR(fit.pout(1), 1.0, 1e-7);
    EXPECT_NEAR(fit.pout(2), 2.0, 1e-7);
    EXPECT_EQ(fit.a(1), 0.5);  // the guesses are read only
    EXPECT_GE(fit.iter, 1);
    EXPECT_FALSE(eval_error_reported);
}

TEST(LmFitTest, ExponentialDecay)
{
    const NlrData data = testing::exponential_decay_problem();
    LmFit fit({3.0, 0.1});
    fit.run(data);
    EXPECT_NEAR(fit.pout(1), 5.0, 1e-5);
    EXPECT_NEAR(fit.pout(2), 0.3, 1e-6);
}

TEST(LmFitTest, MisraOneACertifiedValues)
{
    const testing::NistNonlinear misra = testing::load_misra1a();
    for (const std::vector<double>& start : misra.starts) {
        SCOPED_TRACE(start[0]);
        testing::set_misra1a_model();
        LmFit fit(start);
        fit.run(misra.data);
        // The fit stops at a relative change of 1e-5 in the parameters and in the sum of squares.
        EXPECT_NEAR(fit.pout(1) / misra.certified.at("b1"), 1.0, 1e-5);
        EXPECT_NEAR(fit.pout(2) / misra.certified.at("b2"), 1.0, 1e-5);
        EXPECT_NEAR(fit.perr(1) / misra.certified.at("sd_b1"), 1.0, 1e-3);
        EXPECT_NEAR(fit.perr(2) / misra.certified.at("sd_b2"), 1.0, 1e-3);
    }
}

// The standard errors come from the undamped normal matrix at the solution. Starting at the
// least-squares line itself, no trial can improve and lambda climbs to 1e7; errors formed with
// that damping would be more than a thousand times too small. Readings at x near 10000 make the
// columns of the intercept and the slope nearly alike (the scaled normal matrix has a direction
// of 3e-8): the errors are those of its whole inverse, not of the rest with that direction left
// out, which would be far too small.
TEST(LmFitTest, StandardErrorsDoNotShrinkWithTheFinalDamping)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    for (const double offset : {0.0, 10000.0}) {
        std::vector<double> xs = kNoisyX;
        for (double& x : xs)
            x += offset;
        const LineFit line = closed_form_line(xs, kNoisyY);
        std::vector<std::vector<double>> starts{{line.a0, line.a1}};
        if (offset == 0.0)
            starts.push_back({0.5, 1.5});
        for (const std::vector<double>& start : starts) {
            SCOPED_TRACE(::testing::Message() << "x from " << xs.front() << ", start " << start[0]);
            LmFit fit(start);
            fit.run(nlr_data(xs, kNoisyY));
            EXPECT_NEAR(fit.pout(1), line.a0, 1e-6 * std::max(1.0, std::fabs(line.a0)));
            EXPECT_NEAR(fit.pout(2), line.a1, 1e-6);
            EXPECT_NEAR(fit.perr(1) / line.se0, 1.0, 1e-6);
            EXPECT_NEAR(fit.perr(2) / line.se1, 1.0, 1e-6);
        }
    }
}

TEST(LmFitTest, ExactGuessesRejectEveryTrial)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    LmFit fit({1.0, 2.0});
    fit.perr.fill(-1.0);
    fit.run(kLinear);
    EXPECT_EQ(fit.iter, 1);
    EXPECT_EQ(fit.pout(1), 1.0);
    EXPECT_EQ(fit.pout(2), 2.0);
    EXPECT_EQ(fit.perr(1), 0.0);
    EXPECT_EQ(fit.perr(2), 0.0);
}

TEST(LmFitTest, IterationLimitIsRaisedToFortyAndWrittenBack)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    LmFit fit({0.5, 1.5});
    fit.maxiter = 10;
    fit.run(kLinear);
    EXPECT_EQ(fit.maxiter, 40);

    // A slow fit stops at the limit: vapour pressures of water, whose three parameters slide
    // together along a curved valley from guesses half their size (no parameter the model is
    // affine in to carry the step along it).
    std::vector<double> xs;
    std::vector<double> ys;
    for (int i = 0; i <= 10; ++i) {
        xs.push_back(20.0 + 8.0 * i);
        ys.push_back(std::pow(10.0, 8.07131 - 1730.63 / (233.426 + xs.back())));
    }
    set_nlr_model("10^(A - B/(C + T))", {"A", "B", "C"}, {"T"});
    LmFit slow({4.0, 800.0, 100.0});
    slow.maxiter = 40;
    slow.run(nlr_data(xs, ys));
    EXPECT_EQ(slow.iter, 40);
}

TEST(LmFitTest, TrialsStayStrictlyInsideTheBox)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    LmFit fit({0.5, 1.5});
    fit.hi(2) = 1.75;
    fit.run(kLinear);
    EXPECT_LT(fit.pout(2), 1.75);
    EXPECT_GT(fit.pout(2), 1.5);
}

TEST(LmFitTest, AsManyPointsAsParametersLeavesTheErrorsAlone)
{
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    LmFit fit({0.5, 1.5});
    fit.perr.fill(-1.0);
    fit.run(nlr_data({1, 2}, {3, 5}));
    EXPECT_NEAR(fit.pout(1), 1.0, 1e-6);
    EXPECT_NEAR(fit.pout(2), 2.0, 1e-6);
    EXPECT_EQ(fit.perr(1), -1.0);
    EXPECT_EQ(fit.perr(2), -1.0);
}

// A parameter the model ignores takes no step while the others move; the fit then says that it
// ended with such a parameter, rather than giving its guess as a "result".
TEST(LmFitTest, ParameterWithoutInfluenceIsToldAtTheEnd)
{
    set_nlr_model("a0 + 0 * a1 * x1", {"a0", "a1"}, {"x1"});
    LmFit fit({0.5, 1.5});
    EXPECT_EQ(lm_fit(2, kLinear.ndata, kLinear.x, kLinear.y, fit.a, fit.hi, fit.lo, fit.pout, fit.perr, fit.iter,
                     fit.maxiter),
              LmEnd::flat_parameter);
    EXPECT_NEAR(fit.pout(1), 5.0, 1e-6);  // the mean of 3, 5, 7
    EXPECT_EQ(fit.pout(2), 1.5);
}

TEST(LmFitTest, OverflowInTheFittingArithmeticIsRaised)
{
    // The sums are in units of the data's scale: data near 1e200 fit, but a guess whose residuals
    // are 1e300 beside data of 7 squares beyond any number.
    set_nlr_model("a0 + a1 * x1", {"a0", "a1"}, {"x1"});
    LmFit fit({0.5, 1e300});
    EXPECT_EQ(error_number([&] { fit.run(nlr_data({1, 2, 3}, {3, 5, 7})); }), RuntimeError::kOverflow);
    EXPECT_FALSE(eval_error_reported);
}

TEST(LmFitTest, NameLeftFromAnEarlierFitIsUndefined)
{
    set_nlr_model("a + c * x1", {"a", "c"}, {"x1"});
    LmFit first({0.5, 1.5});
    first.run(kLinear);
    ASSERT_FALSE(eval_error_reported);

    set_nlr_model("a * x1 + c", {"a"}, {"x1"});
    LmFit second({1.0});
    EXPECT_EQ(error_number([&] { second.run(kLinear); }), 0);  // the failure is recorded, not raised
    EXPECT_TRUE(eval_error_reported);
    EXPECT_EQ(eval_error_message, "Error: Variable c is empty");
}

TEST(LmFitTest, CentralDifferencesWithRelativeSteps)
{
    // The step is the cube root of epsilon times the parameter's size (the root itself at 0),
    // whatever the guess the fit began from.
    const double root = std::cbrt(std::numeric_limits<double>::epsilon());
    EXPECT_EQ(nlr_derivative_step(0.0), root);
    EXPECT_EQ(nlr_derivative_step(-8.0), root * 8.0);
    EXPECT_EQ(nlr_derivative_step(1e-9), root * 1e-9);

    // Quadratic in a, so the central difference is exact but for rounding: d/da (a^2 x + b^3) =
    // 2 a x; the cube gives 3 b^2 + h^2 with its step h.
    set_nlr_model("a ^ 2 * x + b ^ 3", {"a", "b"}, {"x"});
    const Mat x{{3.0}};
    Vec dyda(0, 2);
    nlr_begin_fit();
    for (const double a : {-2.0, 0.0, 5.0}) {
        lm_derivs(2, 1, x, Vec{a, 2.0}, dyda);
        EXPECT_NEAR(dyda(1), 2 * a * 3.0, 1e-9);
        const double h = nlr_derivative_step(2.0);
        EXPECT_NEAR(dyda(2), 3 * 4.0 + h * h, 1e-9);
    }
}

// When its own test passes at a point that the caller's check refuses, the fit goes on from that
// point instead of ending there: it ends converged only where the check agrees, and otherwise as
// the iterations run out or no step lowers the sum of squares any more.
TEST(LmFitTest, AStopTheCheckRefusesIsNoEnd)
{
    const testing::NistNonlinear misra = testing::load_misra1a();
    const auto fit_with = [&](LmFit& fit, const LmCheck& check) {
        testing::set_misra1a_model();
        return lm_fit(2, misra.data.ndata, misra.data.x, misra.data.y, fit.a, fit.hi, fit.lo, fit.pout, fit.perr,
                      fit.iter, fit.maxiter, check);
    };
    std::vector<Vec> asked;
    LmFit agreeing(misra.starts[1]);
    EXPECT_EQ(fit_with(agreeing, [&](const Vec& p) { asked.push_back(p); return true; }), LmEnd::converged);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0](1), agreeing.pout(1));  // the check is asked at the answer
    EXPECT_EQ(asked[0](2), agreeing.pout(2));

    int refusals = 0;
    LmFit refused(misra.starts[1]);
    const LmEnd end = fit_with(refused, [&](const Vec&) { return ++refusals > 1; });
    EXPECT_GT(refused.iter, agreeing.iter);
    EXPECT_EQ(end == LmEnd::converged, refusals > 1);
    EXPECT_NEAR(refused.pout(1) / misra.certified.at("b1"), 1.0, 1e-7);

    LmFit never(misra.starts[1]);
    EXPECT_NE(fit_with(never, [](const Vec&) { return false; }), LmEnd::converged);
    EXPECT_GT(never.iter, agreeing.iter);
}

TEST(LmFitTest, JacobiDecompositionOfASymmetricMatrix)
{
    // Eigenvalues of [[2, 1, 0], [1, 2, 1], [0, 1, 2]]: 2 - sqrt 2, 2, 2 + sqrt 2.
    const Mat c{{2, 1, 0}, {1, 2, 1}, {0, 1, 2}};
    Mat u = c;
    Vec w(3);
    svd_jacobi(3, w, u);
    std::vector<double> values{w(1), w(2), w(3)};
    std::sort(values.begin(), values.end());
    EXPECT_NEAR(values[0], 2 - std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(values[1], 2.0, 1e-12);
    EXPECT_NEAR(values[2], 2 + std::sqrt(2.0), 1e-12);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double rebuilt = 0.0;
            for (int l = 1; l <= 3; ++l)
                rebuilt += u(i, l) * w(l) * u(j, l);
            EXPECT_NEAR(rebuilt, c(i, j), 1e-12) << i << ", " << j;
        }

    Mat one{{-4.0}};
    Vec w1(1);
    svd_jacobi(1, w1, one);
    EXPECT_EQ(w1(1), 4.0);
    EXPECT_EQ(one(1, 1), -1.0);
}

TEST(LmFitTest, ConvergenceTest)
{
    bool not_converged = false;
    lm_converged(1, Vec{2.0}, Vec{2.0}, 1.0, 1.0 + 1e-6, not_converged);
    EXPECT_FALSE(not_converged);
    lm_converged(1, Vec{2.0}, Vec{2.001}, 1.0, 1.0, not_converged);
    EXPECT_TRUE(not_converged);
    lm_converged(1, Vec{2.0}, Vec{2.0}, 1.0, 1.1, not_converged);
    EXPECT_TRUE(not_converged);
    lm_converged(1, Vec{2.0}, Vec{2.5}, 1e-20, 1e-17, not_converged);
    EXPECT_FALSE(not_converged);  // a tiny previous sum ends the fit whatever the parameters did
    // An exact fit reached from a larger sum is converged instead of a division by zero.
    EXPECT_EQ(error_number([&] { lm_converged(1, Vec{2.0}, Vec{2.0}, 0.0, 0.5, not_converged); }), 0);
    EXPECT_FALSE(not_converged);
}

}  // namespace
}  // namespace kes
