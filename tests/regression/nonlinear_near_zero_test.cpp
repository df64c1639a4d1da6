// Fits whose answer has a parameter near 0 (a phase, a centre, an intercept) converge as the same
// fits with that parameter near 1 do, and so do fits of readings near 1e9: by both methods, with
// noise and on exact data, to the minimum that Gauss-Newton steps with the models' derivatives
// written out (in extended precision) reach.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "regression/RegressionStatistics.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/regression/nlr_reference.h"

namespace {

using kes::Vec;
using kes::testing::Values;
using kes::testing::ExactModel;
using kes::testing::reference_minimum;

const ExactModel kSine{"A*sin(w*x+p)", {"A", "w", "p"},
                  [](const Values& a, long double x) { return a[0] * std::sin(a[1] * x + a[2]); },
                  [](const Values& a, long double x) {
                      const long double c = std::cos(a[1] * x + a[2]);
                      return Values{std::sin(a[1] * x + a[2]), a[0] * x * c, a[0] * c};
                  }};

const ExactModel kRational{"(a1+a2*x)/(1+a3*x)", {"a1", "a2", "a3"},
                      [](const Values& a, long double x) { return (a[0] + a[1] * x) / (1 + a[2] * x); },
                      [](const Values& a, long double x) {
                          const long double d = 1 + a[2] * x;
                          return Values{1 / d, x / d, -(a[0] + a[1] * x) * x / (d * d)};
                      }};

const ExactModel kLogistic{"K/(1+exp(-r*(x-t0)))", {"K", "r", "t0"},
                      [](const Values& a, long double x) { return a[0] / (1 + std::exp(-a[1] * (x - a[2]))); },
                      [](const Values& a, long double x) {
                          const long double e = std::exp(-a[1] * (x - a[2]));
                          const long double d = (1 + e) * (1 + e);
                          return Values{1 / (1 + e), a[0] * e * (x - a[2]) / d, -a[0] * e * a[1] / d};
                      }};

const ExactModel kOffsetDecay{"c+a*exp(-b*x)", {"c", "a", "b"},
                         [](const Values& a, long double x) { return a[0] + a[1] * std::exp(-a[2] * x); },
                         [](const Values& a, long double x) {
                             const long double e = std::exp(-a[2] * x);
                             return Values{1, e, -a[1] * x * e};
                         }};

const ExactModel kPeak{"h*exp(-(x-c)^2/(2*w^2))", {"h", "c", "w"},
                  [](const Values& a, long double x) {
                      return a[0] * std::exp(-(x - a[1]) * (x - a[1]) / (2 * a[2] * a[2]));
                  },
                  [](const Values& a, long double x) {
                      const long double g = std::exp(-(x - a[1]) * (x - a[1]) / (2 * a[2] * a[2]));
                      return Values{g, a[0] * g * (x - a[1]) / (a[2] * a[2]),
                                    a[0] * g * (x - a[1]) * (x - a[1]) / (a[2] * a[2] * a[2])};
                  }};

const ExactModel kParabola{"a+b*(x-c)^2", {"a", "b", "c"},
                      [](const Values& a, long double x) { return a[0] + a[1] * (x - a[2]) * (x - a[2]); },
                      [](const Values& a, long double x) { return Values{1, (x - a[2]) * (x - a[2]), -2 * a[1] * (x - a[2])}; }};

TEST(NonlinearFit, AParameterNearZeroConvergesAsOneNearOne)
{
    const struct {
        const ExactModel& model;
        Values truth;
        Vec guesses;
        double first, last;
        int n;
        double noise;  // relative to the values' spread; 0: exact data
        int draws;
        double (*exact)(double x) = nullptr;  // exact data as typed in double precision
    } rows[] = {
        // A phase near 0, and the same sine with its phase near 1.
        {kSine, {2, 1.5, 0}, Vec{2, 1.5, 0}, 0, 10, 41, 0.001, 15},
        {kSine, {2, 1.5, 0}, Vec{2, 1.5, 0}, 0, 10, 41, 0.01, 15},
        {kSine, {2, 1.5, 1}, Vec{2, 1.5, 1}, 0, 10, 41, 0.001, 5},
        // An intercept whose answer is 0 on exact data.
        {kRational, {0, 3, 0.2}, Vec{0.1, 2.5, 0.3}, 0, 10, 25, 0, 1, [](double x) { return 3 * x / (1 + 0.2 * x); }},
        // Centres near 0.
        {kLogistic, {100, 0.8, 0}, Vec{90, 1, 0.5}, -6, 6, 25, 0.01, 10},
        {kPeak, {10, 0, 2}, Vec{9, 0.5, 2.5}, -8, 8, 41, 0.01, 10},
        // A vertex at the origin, and a decay to a level of 0.
        {kParabola, {0, 2, 0}, Vec{0.5, 1.5, 0.5}, -5, 5, 30, 0.01, 5},
        {kOffsetDecay, {0, 5, 0.4}, Vec{0.5, 4, 0.5}, 0, 10, 30, 0.01, 5},
        // Readings near 1e9: their rounding hides from chi-square a step of a tenth of a standard
        // error, where mrqmin stops; the check's Gauss-Newton step takes it the rest of the way.
        {kOffsetDecay, {1e9, 5, 0.4}, Vec{1e9, 4, 0.5}, 0, 9.75, 40, 0.002, 5},
    };
    std::mt19937 draws(5);
    for (const auto& row : rows) {
        for (int draw = 0; draw < row.draws; ++draw) {
            std::vector<double> xs;
            std::vector<double> ys;
            for (int i = 0; i < row.n; ++i) {
                const double x = row.first + (row.last - row.first) * i / (row.n - 1);
                xs.push_back(x);
                ys.push_back(row.exact ? row.exact(x) : static_cast<double>(row.model.value(row.truth, x)));
            }
            // Noise relative to the values' spread about their mean.
            double mean = 0.0;
            for (const double y : ys)
                mean += y / row.n;
            double spread = 0.0;
            for (const double y : ys)
                spread = std::max(spread, std::fabs(y - mean));
            for (double& y : ys)
                y += row.noise * spread * kes::testing::normal_draw(draws);
            const kes::testing::NlrData d = kes::testing::nlr_data(xs, ys);
            Values reference = row.truth;
            Values se;
            if (row.noise > 0)
                reference_minimum(row.model, d, reference, se);
            for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
                SCOPED_TRACE(testing::Message() << row.model.text << " from " << row.truth[2] << ", noise " << row.noise
                                                << ", draw " << draw << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin"));
                kes::testing::set_nlr_model(row.model.text, row.model.params, {"x"});
                const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, row.guesses, method, {});
                ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
                EXPECT_EQ(fit.stop, kes::NlrStop::converged);
                for (int j = 1; j <= 3; ++j) {
                    const auto k = static_cast<std::size_t>(j - 1);
                    const double ref = static_cast<double>(reference[k]);
                    // Exact data: the answer to the digits of the largest parameter; with noise, to a
                    // hundred-thousandth of the parameter or its standard error, as a minimum is.
                    const double tolerance =
                        row.noise > 0 ? 1e-5 * std::max(std::fabs(ref), static_cast<double>(se[k])) : 1e-9 * 3;
                    EXPECT_NEAR(fit.a(j), ref, tolerance) << row.model.params[k];
                    // The half-widths are those of the exact derivatives.
                    if (row.noise > 0) {
                        EXPECT_NEAR(fit.half_width(j) / kes::Td(d.ndata - 3), static_cast<double>(se[k]),
                                    0.01 * static_cast<double>(se[k]))
                            << row.model.params[k];
                    }
                }
            }
        }
    }
}

}  // namespace
