// The Student-t table, the figures and half-widths of every regression kind against the certified
// values of the NIST Statistical Reference Datasets (half-width = Td(df) x certified standard
// deviation), and the nonlinear fit's handling of a model that cannot be evaluated.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_REG.h"
#include "regression/RegressionStatistics.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/numerics/NumericsTestSupport.h"

namespace {

using kes::FitFigures;
using kes::Mat;
using kes::Vec;
using kes::testing::CertifiedData;
using kes::testing::error_number;

void expect_relative(double actual, double expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

// Td is the 0.975 quantile of Student's t. References: the closed forms for one and two degrees
// of freedom (tan(0.475 pi), and 0.95 sqrt(2 / (1 - 0.95^2))), and a published three-decimal table
// elsewhere; 0 without a degree of freedom, the normal 1.96 for a negative df.
TEST(Td, StudentsTQuantileByDegreesOfFreedom)
{
    EXPECT_EQ(kes::Td(0), 0.0);
    EXPECT_NEAR(kes::Td(1), std::tan(0.475 * M_PI), 1e-12);
    EXPECT_NEAR(kes::Td(2), 0.95 * std::sqrt(2 / (1 - 0.95 * 0.95)), 1e-13);
    const struct {
        int df;
        double t;
    } cases[] = {
        {3, 3.182},  {4, 2.776},  {10, 2.228},  {20, 2.086},  {30, 2.042},    {31, 2.040},
        {40, 2.021}, {50, 2.009}, {60, 2.000},  {120, 1.980}, {1000, 1.962}, {1000000, 1.960},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(kes::Td(c.df), c.t, 0.0005) << "df " << c.df;
    // To the eight digits a report shows, on either side of a thousand degrees of freedom (the
    // quantiles from the regularised incomplete beta function in 40-digit arithmetic).
    const struct {
        int df;
        double t;
    } digits[] = {{5, 2.570581836}, {40, 2.021075390}, {60, 2.000297822}, {1000, 1.962339081}, {1001, 1.962336705}};
    for (const auto& c : digits)
        EXPECT_NEAR(kes::Td(c.df), c.t, 1e-8) << "df " << c.df;
    for (const int df : {-1, -32768})
        EXPECT_EQ(kes::Td(df), 1.96) << "df " << df;
}

// The log relative error: the number of correct significant digits of actual against a certified
// value (against 0, the digits of agreement with zero), 15 at most.
double lre(double actual, double certified)
{
    const double error = certified == 0.0 ? std::fabs(actual) : std::fabs(actual - certified) / std::fabs(certified);
    return error == 0.0 ? 15.0 : std::min(15.0, -std::log10(error));
}

// The digits a fit must reach: in its coefficients, and in their standard errors with R^2 and the
// residual standard deviation (where these are certified as 0, the digits of agreement with 0).
struct CertifiedDigits {
    double coefficients;
    double errors;
};

// Coefficients B0.. and standard errors sd_B0.. (the half-width divided by its t value) against
// the certified ones; R^2 and the residual standard deviation too.
void expect_certified(const CertifiedData& data, const Vec& coefficients, const Vec& half_widths, const FitFigures& f,
                      int n, CertifiedDigits digits)
{
    const int p = coefficients.size();
    const auto& c = data.certified;
    for (int k = 0; k < p; ++k) {
        const std::string name = "B" + std::to_string(k);
        EXPECT_GE(lre(coefficients(k + 1), c.at(name)), digits.coefficients) << name << " = " << coefficients(k + 1);
        const double standard_error = n > p ? half_widths(k + 1) / kes::Td(n - p) : 0.0;
        EXPECT_GE(lre(standard_error, c.at("sd_" + name)), digits.errors) << "sd_" << name << " = " << standard_error;
    }
    EXPECT_GE(lre(f.r2, c.at("r_squared")), digits.errors) << "R^2 = " << f.r2;
    EXPECT_GE(lre(std::sqrt(f.variance), c.at("residual_sd")), digits.errors) << "residual sd";
}

// The certified data sets of the linear and polynomial page, fitted by the calls its run makes:
// polyreg, then fit_least_squares with the fit's (X'X)^-1 diagonal. Filip's design holds its
// powers in double precision, which alone leaves about 8 digits of its coefficients; Wampler5's
// residuals are 10^7 times its coefficients, and the extended precision of the refinement carries
// about 10 digits of them beside such residuals.
TEST(PolynomialFigures, NistCertifiedValues)
{
    const struct {
        const char* file;
        int degree;
        CertifiedDigits digits;
    } cases[] = {
        {"nist_norris.txt", 1, {13, 13}},     {"nist_pontius.txt", 2, {13, 13}},    {"nist_filip.txt", 10, {7, 7}},
        {"nist_wampler1.txt", 5, {13, 11}},   {"nist_wampler2.txt", 5, {12.5, 13}}, {"nist_wampler3.txt", 5, {12.5, 13}},
        {"nist_wampler4.txt", 5, {11, 13}},   {"nist_wampler5.txt", 5, {9.5, 13}},
    };
    for (const auto& set : cases) {
        SCOPED_TRACE(set.file);
        const CertifiedData data = kes::testing::load_certified_data(set.file);
        const int n = static_cast<int>(data.x.size());
        Mat xy(n, 2);
        for (int i = 1; i <= n; ++i) {
            xy(i, 1) = data.x[static_cast<std::size_t>(i - 1)];
            xy(i, 2) = data.y[static_cast<std::size_t>(i - 1)];
        }
        Vec coefficients;
        Vec inverse_normal_root;
        ASSERT_TRUE(kes::polyreg(xy, n, set.degree, coefficients, inverse_normal_root));
        FitFigures f;
        Vec half_widths;
        kes::fit_least_squares(xy, set.degree, coefficients, inverse_normal_root, n, true, f, half_widths);
        expect_certified(data, coefficients, half_widths, f, n, set.digits);
    }
}

// The multiple linear page's calls, mlinreg and calc_mlr_confidence, on Longley's six predictors,
// and on the powers of Filip and Wampler5 typed as columns of their own.
TEST(MultipleLinearFigures, NistCertifiedValues)
{
    const struct {
        const char* file;
        int powers;  // 0: the file's own predictors
        CertifiedDigits digits;
    } cases[] = {
        {"nist_longley.txt", 0, {13, 13}},
        {"nist_filip.txt", 10, {7, 7}},
        {"nist_wampler5.txt", 5, {9.5, 13}},
    };
    for (const auto& set : cases) {
        SCOPED_TRACE(set.file);
        const CertifiedData data = kes::testing::load_certified_data(set.file);
        const int n = static_cast<int>(data.y.size());
        const int m = set.powers > 0 ? set.powers : static_cast<int>(data.xs.front().size());
        Mat x(n, m + 1);
        Vec y(n);
        for (int r = 1; r <= n; ++r) {
            const std::vector<double>& row = data.xs[static_cast<std::size_t>(r - 1)];
            x(r, 1) = 1.0;
            for (int j = 1; j <= m; ++j)
                x(r, j + 1) = set.powers > 0 ? std::pow(row.front(), j) : row.at(static_cast<std::size_t>(j - 1));
            y(r) = data.y[static_cast<std::size_t>(r - 1)];
        }
        Vec b;
        Vec inverse_normal_root;
        ASSERT_TRUE(kes::mlinreg(x, y, n, m, b, inverse_normal_root));
        FitFigures f;
        Vec half_widths;
        kes::calc_mlr_confidence(x, y, m, b, inverse_normal_root, n, true, f, half_widths);
        expect_certified(data, b, half_widths, f, n, set.digits);
    }
}

TEST(NonlinearFigures, Misra1aAgainstTheCertifiedValuesByBothMethods)
{
    const kes::testing::NistNonlinear misra = kes::testing::load_misra1a();
    const int n = misra.data.ndata;
    const int p = 2;
    const auto& c = misra.certified;
    // mrqmin does not reach the minimum from the far start within its limit (and says so, see
    // below); it is held to the near start.
    const struct {
        kes::NlrMethod method;
        int start;
        double parameters;   // relative tolerances: mrqmin's own forward differences hold it
        double half_widths;  // further from the minimum, but the half-widths of both come from
        double variance;     // the accurate Jacobian
    } cases[] = {
        {kes::NlrMethod::mrqmin, 1, 1e-5, 1e-4, 1e-7},
        {kes::NlrMethod::lm, 0, 1e-7, 1e-4, 1e-9},
        {kes::NlrMethod::lm, 1, 1e-7, 1e-4, 1e-9},
    };
    for (const auto& run : cases) {
        const std::vector<double>& start = misra.starts.at(static_cast<std::size_t>(run.start));
        SCOPED_TRACE(testing::Message() << (run.method == kes::NlrMethod::mrqmin ? "mrqmin" : "L-M") << " from "
                                        << start[0] << ", " << start[1]);
        kes::testing::set_misra1a_model();
        const kes::NlrFit fit =
            kes::fit_nonlinear_model(misra.data.x, misra.data.y, n, Vec{start[0], start[1]}, run.method, {});
        ASSERT_FALSE(fit.evaluation_failed);
        expect_relative(fit.a(1), c.at("b1"), run.parameters, "b1");
        expect_relative(fit.a(2), c.at("b2"), run.parameters, "b2");
        expect_relative(fit.half_width(1), kes::Td(n - p) * c.at("sd_b1"), run.half_widths, "half-width of b1");
        expect_relative(fit.half_width(2), kes::Td(n - p) * c.at("sd_b2"), run.half_widths, "half-width of b2");
        expect_relative(fit.figures.variance, c.at("rss") / (n - p), run.variance, "Variance");
        expect_relative(fit.figures.rmsd, std::sqrt(c.at("rss") / n), run.variance, "Rmsd");
    }
}

// NIST's nonlinear sets from both published starts, by both methods at the default settings. A
// fit either converges to the certified values, 4 digits at least in every parameter and in its
// certified standard deviation (the half-width divided by its t value), or says that it did not
// and why. The cells marked may_fail are the hard ones (far starts, Hahn1's small parameters by
// mrqmin, models that overflow or flatten from MGH17's and BoxBOD's far starts): there a fit may
// also stop and say so, which keeps a method that gets better from failing the table.
TEST(NonlinearFigures, NistSetsReachTheCertifiedValuesOrSayTheyDidNot)
{
    const char* const rational = "(b1 + b2*x + b3*x^2 + b4*x^3) / (1 + b5*x + b6*x^2 + b7*x^3)";
    const char* const gaussians = "b1*exp(-b2*x) + b3*exp(-(x-b4)^2/b5^2) + b6*exp(-(x-b7)^2/b8^2)";
    enum Cell { converges, may_fail };
    const struct {
        const char* file;
        const char* model;
        int parameters;
        Cell cells[2][2];  // [method: mrqmin, L-M][start 1, start 2]
    } sets[] = {
        {"nist_misra1a.txt", "b1*(1 - exp(-b2*x))", 2, {{may_fail, converges}, {converges, converges}}},
        {"nist_misra1b.txt", "b1 * (1-(1+b2*x/2)^(-2))", 2, {{converges, converges}, {converges, converges}}},
        {"nist_misra1c.txt", "b1 * (1-(1+2*b2*x)^(-.5))", 2, {{converges, converges}, {converges, converges}}},
        {"nist_misra1d.txt", "b1*b2*x*((1+b2*x)^(-1))", 2, {{converges, converges}, {converges, converges}}},
        {"nist_thurber.txt", rational, 7, {{converges, converges}, {converges, converges}}},
        {"nist_rat43.txt", "b1 / ((1 + exp(b2 - b3*x))^(1/b4))", 4, {{converges, converges}, {converges, converges}}},
        {"nist_eckerle4.txt", "(b1/b2) * exp(-0.5*((x - b3)/b2)^2)", 3, {{may_fail, converges}, {converges, converges}}},
        {"nist_hahn1.txt", rational, 7, {{may_fail, may_fail}, {converges, converges}}},
        {"nist_gauss1.txt", gaussians, 8, {{converges, converges}, {converges, converges}}},
        {"nist_gauss3.txt", gaussians, 8, {{converges, converges}, {converges, converges}}},
        {"nist_mgh17.txt", "b1 + b2*exp(-x*b4) + b3*exp(-x*b5)", 5, {{may_fail, converges}, {may_fail, converges}}},
        {"nist_boxbod.txt", "b1*(1-exp(-b2*x))", 2, {{may_fail, converges}, {may_fail, converges}}},
    };
    for (const auto& set : sets) {
        const kes::testing::NistNonlinear nist = kes::testing::load_nist_nonlinear(set.file, set.parameters);
        const int n = nist.data.ndata;
        const int p = set.parameters;
        std::vector<std::string> names;
        for (int j = 1; j <= p; ++j)
            names.push_back("b" + std::to_string(j));
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            for (int start = 0; start < 2; ++start) {
                SCOPED_TRACE(testing::Message() << set.file << (method == kes::NlrMethod::mrqmin ? " mrqmin" : " L-M")
                                                << " from start " << start + 1);
                const Cell cell = set.cells[method == kes::NlrMethod::lm][start];
                kes::testing::set_nlr_model(set.model, names, {"x"});
                const std::vector<double>& guesses = nist.starts.at(static_cast<std::size_t>(start));
                Vec a(p);
                for (int j = 1; j <= p; ++j)
                    a(j) = guesses.at(static_cast<std::size_t>(j - 1));
                const kes::NlrFit fit = kes::fit_nonlinear_model(nist.data.x, nist.data.y, n, a, method, {});
                if (cell == may_fail && (fit.evaluation_failed || !fit.converged())) {
                    // Told: a message of its own, or a stop that names why.
                    EXPECT_TRUE(!fit.evaluation_failed || !fit.evaluation_message.empty());
                    continue;
                }
                ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
                EXPECT_EQ(fit.stop, kes::NlrStop::converged);
                if (!fit.converged())
                    continue;
                for (int j = 1; j <= p; ++j) {
                    const std::string& name = names[static_cast<std::size_t>(j - 1)];
                    EXPECT_GE(lre(fit.a(j), nist.certified.at(name)), 4.0) << name << " = " << fit.a(j);
                    const double standard_error = fit.half_width(j) / kes::Td(n - p);
                    EXPECT_GE(lre(standard_error, nist.certified.at("sd_" + name)), 4.0)
                        << "sd_" << name << " = " << standard_error;
                }
            }
        }
    }
}

// Twenty easy fits by both methods: each converges, to the minimum that Gauss-Newton steps with
// the models' derivatives written out (in extended precision) reach from the parameters the data
// came from, within 1e-5 of each parameter (or of its standard error, where that is larger).
// Before, L-M called three of them failures, one of them at a point that passed the minimum check.
TEST(NonlinearFit, EasyFitsConvergeByBothMethods)
{
    for (const kes::testing::EasyFit& easy : kes::testing::easy_fits()) {
        const kes::testing::NlrData& d = easy.data;
        // The reference minimum and its standard errors.
        long double a = easy.a;
        long double b = easy.b;
        long double saa = 0, sab = 0, sbb = 0, sse = 0;
        for (int step = 0; step < 100; ++step) {
            long double ga = 0, gb = 0;
            saa = sab = sbb = sse = 0;
            for (int i = 1; i <= d.ndata; ++i) {
                const double x = d.x(i, 1);
                const long double r = d.y(i) - easy.value(static_cast<double>(a), static_cast<double>(b), x);
                const long double ja = easy.d_a(static_cast<double>(a), static_cast<double>(b), x);
                const long double jb = easy.d_b(static_cast<double>(a), static_cast<double>(b), x);
                saa += ja * ja;
                sab += ja * jb;
                sbb += jb * jb;
                ga += ja * r;
                gb += jb * r;
                sse += r * r;
            }
            const long double det = saa * sbb - sab * sab;
            a += (sbb * ga - sab * gb) / det;
            b += (saa * gb - sab * ga) / det;
        }
        const long double det = saa * sbb - sab * sab;
        const double variance = static_cast<double>(sse) / (d.ndata - 2);
        const double se_a = std::sqrt(variance * static_cast<double>(sbb / det));
        const double se_b = std::sqrt(variance * static_cast<double>(saa / det));
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            SCOPED_TRACE(testing::Message() << easy.model << " on " << d.ndata << " points from a = " << easy.a
                                            << ", b = " << easy.b << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin"));
            kes::testing::set_nlr_model(easy.model, {"a", "b"}, {"x"});
            const kes::NlrFit fit =
                kes::fit_nonlinear_model(d.x, d.y, d.ndata, Vec{easy.guess_a, easy.guess_b}, method, {});
            ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
            EXPECT_EQ(fit.stop, kes::NlrStop::converged);
            EXPECT_NEAR(fit.a(1), static_cast<double>(a), 1e-5 * std::max(std::fabs(static_cast<double>(a)), se_a));
            EXPECT_NEAR(fit.a(2), static_cast<double>(b), 1e-5 * std::max(std::fabs(static_cast<double>(b)), se_b));
            // The half-widths come from the accurate derivatives.
            EXPECT_NEAR(fit.half_width(1) / kes::Td(d.ndata - 2), se_a, 1e-5 * se_a);
            EXPECT_NEAR(fit.half_width(2) / kes::Td(d.ndata - 2), se_b, 1e-5 * se_b);
        }
    }
}

// Guesses at the minimum itself: no step can lower the sum of squares, and that is where a fit
// should end. Both methods call it converged, with the least-squares line's standard errors.
TEST(NonlinearFit, StartingAtTheMinimumIsConverged)
{
    const std::vector<double> xs{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<double> ys{2.9, 5.2, 6.8, 9.3, 10.9, 13.2, 14.8, 17.1};
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i] / 8;
        my += ys[i] / 8;
    }
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxx += (xs[i] - mx) * (xs[i] - mx);
        sxy += (xs[i] - mx) * (ys[i] - my);
    }
    const double slope = sxy / sxx;
    const double intercept = my - slope * mx;
    double sse = 0;
    for (std::size_t i = 0; i < xs.size(); ++i)
        sse += (ys[i] - intercept - slope * xs[i]) * (ys[i] - intercept - slope * xs[i]);
    const double se_slope = std::sqrt(sse / 6 / sxx);
    const kes::testing::NlrData data = kes::testing::nlr_data(xs, ys);
    for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
        kes::testing::set_nlr_model("a + b * x", {"a", "b"}, {"x"});
        const kes::NlrFit fit = kes::fit_nonlinear_model(data.x, data.y, 8, Vec{intercept, slope}, method, {});
        EXPECT_EQ(fit.stop, kes::NlrStop::converged) << (method == kes::NlrMethod::lm ? "L-M" : "mrqmin");
        EXPECT_NEAR(fit.a(2), slope, 1e-9);
        EXPECT_NEAR(fit.half_width(2), kes::Td(6) * se_slope, 1e-6 * se_slope);
    }
}

TEST(NonlinearFigures, TheMinimumCheckTellsAMinimumFromAPointBesideIt)
{
    // Exact data of 5 exp(-0.3 t): the true parameters pass, and so does a point off by less
    // than any digit a fit reports; a point 1e-4 off does not.
    const kes::testing::NlrData decay = kes::testing::exponential_decay_problem();
    const auto at_minimum = [](const kes::testing::NlrData& d, const Vec& a) {
        kes::NlrWorkspace work;
        return kes::nlr_minimum_check(work, d.x, d.y, d.ndata, a).at_minimum;
    };
    kes::nlr_begin_fit();
    EXPECT_TRUE(at_minimum(decay, Vec{5, 0.3}));
    EXPECT_TRUE(at_minimum(decay, Vec{5, 0.3 * (1 + 1e-7)}));
    EXPECT_FALSE(at_minimum(decay, Vec{5, 0.30003}));
    // With a constant whose answer is 0, the residuals at the answer are the rounding alone:
    // there, but not 1e-12 beside it, is a minimum.
    kes::testing::set_nlr_model("a * exp(-b * t) + c", {"a", "b", "c"}, {"t"});
    kes::nlr_begin_fit();
    EXPECT_TRUE(at_minimum(decay, Vec{5, 0.3, 0}));
    EXPECT_FALSE(at_minimum(decay, Vec{5, 0.3, 1e-12}));

    // sqrt(a) x fitted to zeros has its minimum at a = 0, where the differences reach sqrt of a
    // negative number: the check cannot vouch for it, and its failure is not left for the fit.
    const kes::testing::NlrData zeros = kes::testing::nlr_data({1, 2, 3}, {0, 0, 0});
    kes::testing::set_nlr_model("sqrt(a) * x", {"a"}, {"x"});
    kes::nlr_begin_fit();
    EXPECT_FALSE(at_minimum(zeros, Vec{0}));
    EXPECT_FALSE(kes::eval_error_reported);
}

TEST(Figures, NoDegreeOfFreedomAndPerfectFits)
{
    // A line through two points: no degree of freedom.
    const Mat two_points{{1, 2}, {3, 8}};
    const Vec line{-1, 3};
    FitFigures f;
    Vec half_widths;
    kes::fit_least_squares(two_points, 1, line, Vec{std::sqrt(2.5), std::sqrt(0.5)}, 2, true, f, half_widths);
    EXPECT_DOUBLE_EQ(f.r2, 1.0);
    EXPECT_EQ(f.r2adj, 0.0);
    EXPECT_EQ(f.variance, 1e99);
    EXPECT_EQ(half_widths, (Vec{0, 0}));

    // A perfect fit with degrees of freedom left: R^2 1, Rmsd, Variance and half-widths 0,
    // whatever (X'X)^-1 holds.
    const Mat on_a_parabola{{-1, 2}, {0, 1}, {1, 2}, {2, 5}};
    kes::fit_least_squares(on_a_parabola, 2, Vec{1, 0, 1}, Vec{1, 1, 1}, 4, true, f, half_widths);
    EXPECT_EQ(f.r2, 1.0);
    EXPECT_EQ(f.rmsd, 0.0);
    EXPECT_EQ(f.variance, 0.0);
    EXPECT_EQ(half_widths, (Vec{0, 0, 0}));

    // Rmsd is the root of the mean square residual: residuals 2, -2, 2, -2 give sqrt(16 / 4) = 2,
    // the size of every residual.
    const Mat xy{{1, 2}, {2, -2}, {3, 2}, {4, -2}};
    kes::fit_least_squares(xy, 1, Vec{0}, Vec{std::sqrt(1.0 / 30)}, 4, false, f, half_widths);
    EXPECT_EQ(f.rmsd, 2.0);

    // Multiple linear regression through the origin with as many observations as coefficients.
    const Mat x{{1, 0}, {0, 1}};
    kes::calc_mlr_confidence(x, Vec{3, 4}, 2, Vec{3, 4}, Vec{1, 1}, 2, false, f, half_widths);
    EXPECT_EQ(f.r2adj, 0.0);
    EXPECT_EQ(f.variance, 1e99);
    EXPECT_EQ(half_widths, (Vec{0, 0}));
}

// Observations that do not vary are fitted exactly; R^2 (and R^2adj from it) is undefined and says
// so, whatever rounding leaves of their sum of squares about the mean. The other figures stand.
TEST(Figures, EqualObservationsLeaveRSquaredUndefined)
{
    const auto expect_undefined = [](const FitFigures& f, bool degrees_of_freedom) {
        EXPECT_TRUE(f.y_constant);
        EXPECT_FALSE(f.r2_defined());
        EXPECT_TRUE(std::isnan(f.r2));
        EXPECT_EQ(f.r2adj_defined(), !degrees_of_freedom);
        EXPECT_EQ(f.rmsd, 0.0);
        EXPECT_EQ(f.variance, degrees_of_freedom ? 0.0 : 1e99);
    };
    FitFigures f;
    Vec half_widths;
    // 0.1 three times: its mean, summed in thirds, is not exactly 0.1.
    const Mat flat{{1, 0.1}, {2, 0.1}, {3, 0.1}};
    Vec coefficients;
    Vec inverse_normal_root;
    ASSERT_TRUE(kes::polyreg(flat, 3, 1, coefficients, inverse_normal_root));
    EXPECT_EQ(coefficients, (Vec{0.1, 0}));
    kes::fit_least_squares(flat, 1, coefficients, inverse_normal_root, 3, true, f, half_widths);
    expect_undefined(f, true);
    EXPECT_EQ(half_widths, (Vec{0, 0}));
    // Without a degree of freedom R^2adj keeps its 0.
    kes::fit_least_squares(flat, 2, Vec{0.1, 0, 0}, Vec{1, 1, 1}, 3, true, f, half_widths);
    expect_undefined(f, false);

    Mat x{{1, 1, 0}, {1, 2, 3}, {1, 3, 1}, {1, 4, 5}};
    const Vec y{5, 5, 5, 5};
    Vec b;
    ASSERT_TRUE(kes::mlinreg(x, y, 4, 2, b, inverse_normal_root));
    EXPECT_EQ(b, (Vec{5, 0, 0}));
    kes::calc_mlr_confidence(x, y, 2, b, inverse_normal_root, 4, true, f, half_widths);
    expect_undefined(f, true);

    // The nonlinear figures at a model that gives the constant.
    const kes::testing::NlrData data = kes::testing::nlr_data({1, 2, 3, 4}, {-2, -2, -2, -2});
    kes::testing::set_nlr_model("a + b*x", {"a", "b"}, {"x"});
    kes::nlr_begin_fit();
    kes::calc_nlr_statistics(data.x, data.y, Vec{-2, 0}, data.ndata, 2, f);
    expect_undefined(f, true);
    // Either method fits it from guesses away from it and says what is undefined.
    for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
        SCOPED_TRACE(static_cast<int>(method));
        kes::testing::set_nlr_model("a + b*x", {"a", "b"}, {"x"});
        const kes::NlrFit fit = kes::fit_nonlinear_model(data.x, data.y, data.ndata, Vec{1, 1}, method, {});
        EXPECT_TRUE(fit.converged());
        EXPECT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
        EXPECT_NEAR(fit.a(1), -2, 1e-9);
        EXPECT_NEAR(fit.a(2), 0, 1e-9);
        EXPECT_TRUE(fit.figures.y_constant);
    }

    // Through the origin the constant is no part of the model: the residuals stay.
    const Mat level{{1, 2}, {2, 2}};
    kes::fit_least_squares(level, 1, Vec{1.2}, Vec{std::sqrt(0.2)}, 2, false, f, half_widths);
    EXPECT_FALSE(f.r2_defined());
    EXPECT_GT(f.variance, 0.0);
}

// Figures of data near either end of the range of numbers are those of the same data at everyday
// size, scaled: the sums of squares are taken in the data's scale, and the half-widths from roots
// that stay in the coefficients' units. A Variance beyond the range of numbers (the square of 1e200
// or 1e-200) says so. Reference: y = s (3 + 2 u + r) at x = t u, u = 0..4, with r = 1, -2, 0, 2,
// -1, orthogonal to 1 and u, is fitted by the line 3 s + (2 s / t) x with SSE = 10 s^2 and
// SST = 50 s^2: R^2 = 0.8, R^2adj = 1 - 0.2 * 4 / 3, Rmsd = s sqrt(10 / 5), Variance 10 s^2 / 3;
// in u, (X'X)^-1 = [[30, -10], [-10, 5]] / 50, so the half-widths are Td(3) s sqrt(10 / 3) times
// sqrt(0.6) and sqrt(0.1) / t.
TEST(Figures, DataNearEitherEndOfTheRangeOfNumbersKeepTheirFigures)
{
    const std::vector<double> xs{0, 1, 2, 3, 4};
    const std::vector<double> r{1, -2, 0, 2, -1};
    const struct {
        double s;  // the size of y
        double t;  // the size of x
    } scales[] = {{1, 1}, {1e200, 1}, {1e-200, 1}, {1, 1e200}, {1, 1e-200}};
    for (const auto [s, t] : scales) {
        Mat xy(5, 2);
        Mat design(5, 2);
        Vec y(5);
        for (int i = 1; i <= 5; ++i) {
            const double u = xs[static_cast<std::size_t>(i - 1)];
            const double x = t * u;
            y(i) = s * (3 + 2 * u + r[static_cast<std::size_t>(i - 1)]);
            xy(i, 1) = x;
            xy(i, 2) = y(i);
            design(i, 1) = 1;
            design(i, 2) = x;
        }
        struct Fitted {
            const char* kind;
            Vec coefficients;
            FitFigures figures;
            Vec half_widths;
        };
        std::vector<Fitted> fitted(4);
        fitted[0].kind = "polynomial";
        Vec inverse_normal_root;
        ASSERT_TRUE(kes::polyreg(xy, 5, 1, fitted[0].coefficients, inverse_normal_root));
        kes::fit_least_squares(xy, 1, fitted[0].coefficients, inverse_normal_root, 5, true, fitted[0].figures,
                               fitted[0].half_widths);
        fitted[1].kind = "multiple linear";
        ASSERT_TRUE(kes::mlinreg(design, y, 5, 1, fitted[1].coefficients, inverse_normal_root));
        kes::calc_mlr_confidence(design, y, 1, fitted[1].coefficients, inverse_normal_root, 5, true,
                                 fitted[1].figures, fitted[1].half_widths);
        const kes::testing::NlrData data =
            kes::testing::nlr_data({xy(1, 1), xy(2, 1), xy(3, 1), xy(4, 1), xy(5, 1)}, {y(1), y(2), y(3), y(4), y(5)});
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            kes::testing::set_nlr_model("a + b*x", {"a", "b"}, {"x"});
            const kes::NlrFit fit = kes::fit_nonlinear_model(data.x, data.y, 5, Vec{s, s / t}, method, {});
            ASSERT_TRUE(fit.converged()) << s << " " << t;
            Fitted& f = fitted[method == kes::NlrMethod::mrqmin ? 2 : 3];
            f = {method == kes::NlrMethod::mrqmin ? "nonlinear by mrqmin" : "nonlinear by L-M", fit.a, fit.figures,
                 fit.half_width};
            if (method == kes::NlrMethod::mrqmin) {
                // chi-square, 100 SSE with the weights of sig 0.1, is a square of the data's size too.
                EXPECT_EQ(fit.chisq_beyond_range, s != 1.0);
                if (s == 1.0) {
                    EXPECT_NEAR(fit.chisq, 1000, 1e-6);
                }
            }
        }
        for (const Fitted& f : fitted) {
            SCOPED_TRACE(testing::Message() << f.kind << " at y " << s << ", x " << t);
            expect_relative(f.coefficients(1), 3 * s, 1e-9, "a0");
            expect_relative(f.coefficients(2), 2 * s / t, 1e-9, "a1");
            EXPECT_FALSE(f.figures.y_constant);
            EXPECT_NEAR(f.figures.r2, 0.8, 1e-9);
            EXPECT_NEAR(f.figures.r2adj, 1 - 0.2 * 4 / 3, 1e-9);
            expect_relative(f.figures.rmsd, s * std::sqrt(10.0 / 5), 1e-9, "Rmsd");
            expect_relative(f.figures.residual_sd, s * std::sqrt(10.0 / 3), 1e-9, "sqrt(Variance)");
            EXPECT_EQ(f.figures.variance_beyond_range, s != 1.0);
            if (s == 1.0) {
                expect_relative(f.figures.variance, 10.0 / 3, 1e-9, "Variance");
            }
            expect_relative(f.half_widths(1), kes::Td(3) * s * std::sqrt(10.0 / 3) * std::sqrt(0.6), 1e-6, "a0 +/-");
            expect_relative(f.half_widths(2), kes::Td(3) * s * std::sqrt(10.0 / 3) * std::sqrt(0.1) / t, 1e-6, "a1 +/-");
        }
    }
}

TEST(PolynomialValue, RisingPowersWithAndWithoutTheFreeParameter)
{
    EXPECT_EQ(kes::polynomial_value(Vec{1, 2, 3}, 2, true, -2.0), 1 - 4 + 12);
    EXPECT_EQ(kes::polynomial_value(Vec{2, 3}, 2, false, -2.0), -4 + 12);
    EXPECT_EQ(kes::polynomial_value(Vec{7, 1}, 1, true, 0.0), 7);  // 0^0 = 1
    EXPECT_EQ(kes::polynomial_parameter_count(3, true), 4);
    EXPECT_EQ(kes::polynomial_parameter_count(3, false), 3);
}

TEST(NonlinearFit, AModelFailingAtAPointProducesNothingButItsMessage)
{
    // ln of a negative x: the engine records the failure; the fit must not report the zeros that
    // followed as a result, nor a singular matrix that they caused.
    const kes::testing::NlrData data = kes::testing::nlr_data({1, 2, -3, 4, 5}, {0.1, 0.8, 1.2, 1.5, 1.7});
    for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
        kes::testing::set_nlr_model("a * ln(x) + b", {"a", "b"}, {"x"});
        kes::eval_error_reported = true;  // left over from an earlier evaluation: cleared first
        kes::eval_error_message = "stale";
        const kes::NlrFit fit = kes::fit_nonlinear_model(data.x, data.y, data.ndata, Vec{1, 0}, method, {});
        EXPECT_TRUE(fit.evaluation_failed);
        EXPECT_NE(fit.evaluation_message, "stale");
        EXPECT_NE(fit.evaluation_message.find("ln"), std::string::npos) << fit.evaluation_message;
    }

    // The same model on positive x fits; the state left from the failure does not leak in.
    const kes::testing::NlrData good = kes::testing::nlr_data({1, 2, 3, 4, 5}, {1, 1.693147, 2.098612, 2.386294, 2.609438});
    kes::testing::set_nlr_model("a * ln(x) + b", {"a", "b"}, {"x"});
    kes::eval_error_reported = true;
    const kes::NlrFit fit = kes::fit_nonlinear_model(good.x, good.y, good.ndata, Vec{2, 0}, kes::NlrMethod::lm, {});
    ASSERT_FALSE(fit.evaluation_failed);
    EXPECT_NEAR(fit.a(1), 1.0, 1e-5);
    EXPECT_NEAR(fit.a(2), 1.0, 1e-5);
}

// A whole fit, its statistics and its minimum check evaluate the model in columns: each gives, to
// the bit, what it gave evaluating point after point, also where the model fails part-way through
// the data (at the start or after steps) or draws from rand.
TEST(NonlinearFit, GivesWhatItGaveEvaluatingPointByPoint)
{
    struct Case {
        const char* model;
        std::vector<double> start;
        double t0, dt;  // t at point i is t0 + dt i
    };
    const Case cases[] = {
        {"a * exp(-b * t) + c", {2, 1, 0}, 0, 0.003},
        {"a * exp(-b * t) + c", {4, 0.7, 1}, 0, 0.003},        // starts at the answer
        {"a * ln(b * t) + c", {1, 1, 0}, 3, -0.004},           // ln of 0 at point 750
        {"a * sqrt(t - b) + c", {1, 0.5, 0}, 0.6, 0.001},      // fails once b passes the first t
        {"a * t + b + rand(1) * c * 0", {1, 1, 1}, 0, 0.001},
    };
    constexpr int n = 1200;
    for (const Case& c : cases) {
        Mat x(n, 1);
        Vec y(n);
        for (int i = 1; i <= n; ++i) {
            x(i, 1) = c.t0 + c.dt * i;
            y(i) = 4 * std::exp(-0.7 * x(i, 1)) + 1 + 0.01 * std::sin(3.3 * i);
        }
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            std::vector<std::string> outcomes;
            for (const bool by_points : {true, false}) {
                kes::nlr_evaluate_by_points(by_points);
                kes::testing::set_nlr_model(c.model, {"a", "b", "c"}, {"t"});
                kes::reseed_rand(3);
                std::string outcome;
                const auto add = [&outcome](double value) {
                    outcome += std::to_string(std::bit_cast<std::uint64_t>(value)) + ' ';
                };
                try {
                    const kes::NlrFit fit =
                        kes::fit_nonlinear_model(x, y, n, Vec{c.start[0], c.start[1], c.start[2]}, method, {});
                    for (const Vec* v : {&fit.a, &fit.half_width})
                        for (int j = 1; j <= v->hi(); ++j) add((*v)(j));
                    for (const double value : {fit.chisq, fit.alamda, fit.figures.r2, fit.figures.r2adj,
                                               fit.figures.rmsd, fit.figures.variance})
                        add(value);
                    outcome += std::to_string(fit.iterations) + ' ' + std::to_string(static_cast<int>(fit.stop)) + ' ' +
                               std::to_string(fit.evaluation_failed) + ' ' + fit.evaluation_message;
                } catch (const kes::RuntimeError& error) {
                    outcome += "error " + std::to_string(error.number()) + ' ' + error.description();
                }
                outcomes.push_back(outcome + ' ' + std::to_string(kes::rand_value(1)));
            }
            kes::nlr_evaluate_by_points(false);
            EXPECT_EQ(outcomes[1], outcomes[0]) << c.model << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin");
        }
    }
}

TEST(NonlinearFit, AsManyPointsAsParameters)
{
    // A line through two points by either method: the line itself, with half-widths of 0 (no
    // degree of freedom leaves no interval), R^2adj 0 and Variance 1e99.
    const kes::testing::NlrData data = kes::testing::nlr_data({1, 2}, {3, 5});
    for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
        kes::testing::set_nlr_model("a + b * x", {"a", "b"}, {"x"});
        const kes::NlrFit fit = kes::fit_nonlinear_model(data.x, data.y, 2, Vec{0.5, 0.5}, method, {});
        EXPECT_TRUE(fit.converged());
        EXPECT_NEAR(fit.a(1), 1.0, 1e-9);
        EXPECT_NEAR(fit.a(2), 2.0, 1e-9);
        EXPECT_EQ(fit.half_width, (Vec{0, 0}));
        EXPECT_EQ(fit.figures.r2adj, 0.0);
        EXPECT_EQ(fit.figures.variance, 1e99);
    }
}

TEST(NonlinearFit, AFitThatOverflowsSaysSoInsteadOfFailing)
{
    // At the guesses themselves the sum of squares is beyond the range of numbers: there is no
    // point to show, and either method says the model overflowed from these guesses, never that the
    // program failed.
    const kes::testing::NlrData data = kes::testing::nlr_data({1, 2, 3, 4}, {3, 5, 7, 9});
    for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
        SCOPED_TRACE(method == kes::NlrMethod::lm ? "L-M" : "mrqmin");
        kes::testing::set_nlr_model("a * x", {"a"}, {"x"});
        kes::NlrFit fit;
        EXPECT_EQ(error_number([&] { fit = kes::fit_nonlinear_model(data.x, data.y, data.ndata, Vec{1e200}, method, {}); }), 0);
        EXPECT_TRUE(fit.evaluation_failed);
        EXPECT_EQ(fit.evaluation_message, kes::kNlrOverflowMessage);
    }
}

// A trial point where the model overflows or cannot be evaluated is a failed trial: the fit goes on
// from the point it had with more damping, and reaches the minimum, where before it ended with "the
// model overflowed" (the rates of a cooling and a decay from guesses of 1 try e^(100 t) on the way),
// or the domain's message (sqrt of a negative number beside the answer).
TEST(NonlinearFit, ATrialThatOverflowsOrFailsIsRejectedNotTheEnd)
{
    std::vector<double> ts;
    std::vector<double> cooling;
    std::vector<double> roots;
    for (int i = 0; i <= 12; ++i) {
        ts.push_back(5.0 * i);
        cooling.push_back(22 + 70 * std::exp(-0.05 * 5.0 * i));
        roots.push_back(3 * std::sqrt(5.0 * i + 0.5));
    }
    const struct {
        const char* model;
        std::vector<std::string> params;
        std::vector<double> ys;
        Vec guesses;
        Vec answer;
    } cases[] = {
        {"Ta + D*exp(-k*t)", {"Ta", "D", "k"}, cooling, Vec{1, 1, 1}, Vec{22, 70, 0.05}},
        {"A*exp(-k*t)", {"A", "k"}, cooling, Vec{1, 1}, Vec{}},
        {"a*sqrt(t + b)", {"a", "b"}, roots, Vec{1, 20}, Vec{3, 0.5}},
    };
    for (const auto& c : cases) {
        const kes::testing::NlrData d = kes::testing::nlr_data(ts, c.ys);
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            SCOPED_TRACE(testing::Message() << c.model << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin"));
            kes::testing::set_nlr_model(c.model, c.params, {"t"});
            const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, c.guesses, method, {});
            EXPECT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
            EXPECT_EQ(fit.stop, kes::NlrStop::converged);
            for (int j = 1; j <= c.answer.hi() && !fit.evaluation_failed; ++j)
                EXPECT_NEAR(fit.a(j), c.answer(j), 1e-7 * std::fabs(c.answer(j)));
        }
    }
}

TEST(NonlinearFit, IterationCountsAgainstTheirLimits)
{
    // With a zero tolerance the stop test of mrqmin can only end on the limit (chi-square of
    // scattered data never falls below 1e-20): 3 start calls and 8 loop steps make 11 > 10.
    const kes::testing::NlrData scattered = kes::testing::nlr_data({1, 2, 3, 4, 5, 6}, {3.1, 4.8, 7.3, 8.9, 11.2, 12.8});
    kes::testing::set_nlr_model("a + b * x", {"a", "b"}, {"x"});
    kes::NlrSettings settings;
    settings.maxiter = 10;
    settings.tol = 0.0;
    const kes::NlrFit fit = kes::fit_nonlinear_model(scattered.x, scattered.y, scattered.ndata, Vec{0, 0},
                                                     kes::NlrMethod::mrqmin, settings);
    EXPECT_EQ(fit.iterations, 11);
    EXPECT_EQ(fit.max_iterations, 10);

    // L-M works with at least 40 iterations and the result says so.
    settings.lm_maxiter = 12;
    kes::testing::set_nlr_model("a + b * x", {"a", "b"}, {"x"});
    const kes::NlrFit lm = kes::fit_nonlinear_model(scattered.x, scattered.y, scattered.ndata, Vec{0, 0},
                                                    kes::NlrMethod::lm, settings);
    EXPECT_EQ(lm.max_iterations, 40);
}

// Exact data whose minimum has a parameter at 0: the residuals there are the rounding of the
// values alone, as large as any step they give, and neither the parameter nor its standard error
// is a size to measure that step by. Such a fit is at its minimum, and both methods say so.
TEST(NonlinearFit, ExactDataWithAParameterAtZeroIsConverged)
{
    std::vector<double> ts;
    std::vector<double> decay;
    for (int i = 0; i < 12; ++i) {
        ts.push_back(0.5 * i);
        decay.push_back(5.0 * std::exp(-0.3 * 0.5 * i));
    }
    // Values in the millions: their rounding alone keeps chi-square above mrqmin's exact-fit end.
    std::vector<double> long_ts;
    std::vector<double> large;
    for (int i = 1; i <= 50; ++i) {
        long_ts.push_back(0.1 * i);
        large.push_back(5e6 * std::exp(-0.3 * 0.1 * i));
    }
    const struct {
        const char* model;
        std::vector<std::string> params;
        std::vector<double> xs, ys;
        Vec guesses;
        Vec answer;
    } cases[] = {
        {"a * exp(-b * x) + c", {"a", "b", "c"}, ts, decay, Vec{4, 0.2, 1}, Vec{5, 0.3, 0}},
        {"a * exp(-b * x) + c", {"a", "b", "c"}, long_ts, large, Vec{4e6, 0.2, 5e5}, Vec{5e6, 0.3, 0}},
        {"a * x + b", {"a", "b"}, {1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}, Vec{1, 1}, Vec{2, 0}},
        {"a * x + b", {"a", "b"}, {1, 2, 3, 4, 5}, {3, 3, 3, 3, 3}, Vec{1, 1}, Vec{0, 3}},
    };
    for (const auto& c : cases) {
        const kes::testing::NlrData d = kes::testing::nlr_data(c.xs, c.ys);
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            SCOPED_TRACE(testing::Message() << c.model << " on " << d.y(2) << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin"));
            kes::testing::set_nlr_model(c.model, c.params, {"x"});
            const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, c.guesses, method, {});
            ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
            EXPECT_EQ(fit.stop, kes::NlrStop::converged);
            double largest = 0.0;
            for (int j = 1; j <= c.answer.hi(); ++j)
                largest = std::max(largest, std::fabs(c.answer(j)));
            for (int j = 1; j <= c.answer.hi(); ++j)
                EXPECT_NEAR(fit.a(j), c.answer(j), 1e-9 * (c.answer(j) == 0.0 ? largest : std::fabs(c.answer(j))));
        }
    }
}

// A fit keeps its passes over the data (the Jacobian, the values) for the point it last reached.
// The next fit, of another model or of other data in the same matrix, started from that very
// point, must owe nothing to them: it gives, to the bit, what it gives on a matrix of its own.
TEST(NonlinearFit, AFitOwesNothingToTheOneBefore)
{
    constexpr int n = 400;
    const auto fill = [](Mat& x, Vec& y, double scale, double a, double b, double c) {
        for (int i = 1; i <= n; ++i) {
            x(i, 1) = scale * 0.01 * i;
            y(i) = a * std::exp(-b * x(i, 1)) + c + 0.01 * std::sin(3.3 * i);
        }
    };
    const auto outcome = [](const kes::NlrFit& fit) {
        std::string text;
        for (const Vec* v : {&fit.a, &fit.half_width})
            for (int j = 1; j <= v->hi(); ++j)
                text += std::to_string(std::bit_cast<std::uint64_t>((*v)(j))) + ' ';
        for (const double value : {fit.figures.r2, fit.figures.rmsd})
            text += std::to_string(std::bit_cast<std::uint64_t>(value)) + ' ';
        return text + std::to_string(fit.iterations) + ' ' + std::to_string(static_cast<int>(fit.stop));
    };
    const std::vector<std::string> params{"a", "b", "c"};
    const struct {
        const char* first_model;
        const char* second_model;
        double scale, a, b, c;  // the second data
    } cases[] = {
        {"a * exp(-b * t) + c", "a / (1 + b * t) + c", 1, 4, 0.7, 1},    // another model
        {"a * exp(-b * t) + c", "a * exp(-b * t) + c", 1.1, 3, 0.5, 2},  // other data
    };
    for (const auto& c : cases) {
        for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
            SCOPED_TRACE(testing::Message() << c.second_model << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin"));
            Mat x(n, 1);
            Vec y(n);
            fill(x, y, 1, 4, 0.7, 1);
            kes::testing::set_nlr_model(c.first_model, params, {"t"});
            const kes::NlrFit first = kes::fit_nonlinear_model(x, y, n, Vec{2, 1, 0.5}, method, {});
            ASSERT_EQ(first.stop, kes::NlrStop::converged);

            Mat own_x(n, 1);
            Vec own_y(n);
            fill(own_x, own_y, c.scale, c.a, c.b, c.c);
            kes::testing::set_nlr_model(c.second_model, params, {"t"});
            const std::string fresh = outcome(kes::fit_nonlinear_model(own_x, own_y, n, first.a, method, {}));

            kes::testing::set_nlr_model(c.first_model, params, {"t"});
            ASSERT_EQ(outcome(kes::fit_nonlinear_model(x, y, n, Vec{2, 1, 0.5}, method, {})), outcome(first));
            fill(x, y, c.scale, c.a, c.b, c.c);
            kes::testing::set_nlr_model(c.second_model, params, {"t"});
            EXPECT_EQ(outcome(kes::fit_nonlinear_model(x, y, n, first.a, method, {})), fresh);
        }
    }
}

}  // namespace
