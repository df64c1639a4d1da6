// The half-widths of nonlinear fits: for narrow and wide peaks, lines and steps far from 0 (and a
// narrow peak near 0) they are those of the exact derivatives, by both methods, whatever share of
// the readings a peak's centre moves; where a fit stops short at a point where they cannot be
// formed, the fit says so with the values it reached, and no internal error escapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "expr/RuntimeError.h"
#include "regression/RegressionStatistics.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/regression/nlr_reference.h"

namespace {

using kes::Vec;
using kes::testing::ExactModel;
using kes::testing::Values;

const ExactModel kGaussLine{"a1*exp(-((x-a2)/a3)^2)+a4", {"a1", "a2", "a3", "a4"},
                            [](const Values& a, long double x) {
                                const long double u = (x - a[1]) / a[2];
                                return a[0] * std::exp(-u * u) + a[3];
                            },
                            [](const Values& a, long double x) {
                                const long double u = (x - a[1]) / a[2];
                                const long double e = std::exp(-u * u);
                                return Values{e, a[0] * e * 2 * u / a[2], a[0] * e * 2 * u * u / a[2], 1};
                            }};

const ExactModel kStep{"a1/(1+exp(-(x-a2)/a3))+a4", {"a1", "a2", "a3", "a4"},
                       [](const Values& a, long double x) { return a[0] / (1 + std::exp(-(x - a[1]) / a[2])) + a[3]; },
                       [](const Values& a, long double x) {
                           const long double e = std::exp(-(x - a[1]) / a[2]);
                           const long double s = 1 / (1 + e);
                           const long double slope = a[0] * e * s * s / a[2];
                           return Values{s, -slope, -slope * (x - a[1]) / a[2], 1};
                       }};

const ExactModel kLorentzian{"A/(1+((x-f0)/g)^2)+c", {"A", "f0", "g", "c"},
                             [](const Values& a, long double x) {
                                 const long double u = (x - a[1]) / a[2];
                                 return a[0] / (1 + u * u) + a[3];
                             },
                             [](const Values& a, long double x) {
                                 const long double u = (x - a[1]) / a[2];
                                 const long double d = 1 + u * u;
                                 const long double slope = a[0] * 2 * u / (a[2] * d * d);
                                 return Values{1 / d, slope, slope * u, 1};
                             }};

// Readings x = first .. last, evenly spaced, of the model at truth plus normal noise of sd noise
// (none for exact data).
kes::testing::NlrData readings(const ExactModel& model, const Values& truth, double first, double last, int n,
                               double noise, std::mt19937& draws)
{
    std::vector<double> xs;
    std::vector<double> ys;
    for (int i = 0; i < n; ++i) {
        const double x = first + (last - first) * i / (n - 1);
        xs.push_back(x);
        const double error = noise > 0 ? noise * kes::testing::normal_draw(draws) : 0.0;
        ys.push_back(static_cast<double>(model.value(truth, x)) + error);
    }
    return kes::testing::nlr_data(xs, ys);
}

TEST(NonlinearFit, PeaksStepsAndLinesFarFromZeroGetTheHalfWidthsOfExactDerivatives)
{
    const struct {
        const char* what;
        const ExactModel& model;
        Values truth;
        Vec guesses;
        double first, last;
        int n;
        double noise;  // sd of the readings' noise; 0: exact data
    } rows[] = {
        // A line 0.5 wide at 1000.3 on a small baseline: its centre moves only the readings under it.
        {"line at 1000.3", kGaussLine, {100, 1000.3, 0.5, 0.5}, Vec{90, 1000.2, 0.6, 0}, 995, 1005, 60, 0.5},
        {"line at 1000.3, exact", kGaussLine, {100, 1000.3, 0.5, 0.5}, Vec{90, 1000.2, 0.6, 0}, 995, 1005, 60, 0},
        // A line 1 wide at 6563 over a window of 40, and one 0.3 wide over 20.
        {"line at 6563", kGaussLine, {50, 6563, 1, 10}, Vec{45, 6562.8, 1.2, 9}, 6543, 6583, 81, 0.3},
        {"narrow line at 6563", kGaussLine, {50, 6563, 0.3, 10}, Vec{45, 6563.05, 0.35, 9}, 6553, 6573, 201, 0.3},
        // Lines narrower than the step that follows their centre's size: 0.01 wide at 6563 (a step
        // of 4 widths), 0.1 wide at 1e6 (a step of 60 widths, which shifts the line off the
        // readings either way).
        {"line 0.01 wide at 6563", kGaussLine, {50, 6563, 0.01, 10}, Vec{45, 6563.001, 0.0115, 9}, 6562.85, 6563.15,
         121, 0.3},
        {"line 0.1 wide at 1e6", kGaussLine, {100, 1e6, 0.1, 0}, Vec{90, 1e6 + 0.01, 0.115, 0.5}, 1e6 - 1.5, 1e6 + 1.5,
         81, 1},
        // A line on readings near 1e9, ten million times its height: its centre's step barely
        // registers, and a longer one would reach across the line.
        {"line at 6563 on 1e9", kGaussLine, {100, 6563, 1, 1e9}, Vec{90, 6563.1, 1.15, 1e9 + 0.5}, 6548, 6578, 81, 1},
        // A wide peak far from 0, and a narrow one near 0.
        {"wide peak at 5000", kGaussLine, {100, 5000, 20, 5}, Vec{90, 4995, 25, 4}, 4900, 5100, 101, 1},
        {"narrow peak near 0", kGaussLine, {10, 0.001, 0.01, 1}, Vec{9, 0.002, 0.012, 0.9}, -0.1, 0.1, 81, 0.05},
        // A step 1 wide at 2000 over 1950..2050.
        {"step at 2000", kStep, {10, 2000, 1, 2}, Vec{9, 1999.5, 1.3, 2.2}, 1950, 2050, 101, 0.05},
        {"step at 2000, exact", kStep, {10, 2000, 1, 2}, Vec{9, 1999.5, 1.3, 2.2}, 1950, 2050, 101, 0},
        // A Lorentzian 2 wide at 10000.
        {"Lorentzian at 10000", kLorentzian, {20, 10000, 2, 5}, Vec{18, 10000.5, 2.5, 4}, 9960, 10040, 81, 0.2},
    };
    std::mt19937 draws(3);
    for (const auto& row : rows) {
        for (int draw = 0; draw < (row.noise > 0 ? 3 : 1); ++draw) {
            const kes::testing::NlrData d =
                readings(row.model, row.truth, row.first, row.last, row.n, row.noise, draws);
            const int p = static_cast<int>(row.truth.size());
            Values reference = row.truth;
            Values se;
            if (row.noise > 0)
                kes::testing::reference_minimum(row.model, d, reference, se);
            for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
                SCOPED_TRACE(testing::Message() << row.what << ", draw " << draw
                                                << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin"));
                kes::testing::set_nlr_model(row.model.text, row.model.params, {"x"});
                const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, row.guesses, method, {});
                ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
                ASSERT_EQ(fit.stop, kes::NlrStop::converged);
                for (int j = 1; j <= p; ++j) {
                    const auto k = static_cast<std::size_t>(j - 1);
                    const double ref = static_cast<double>(reference[k]);
                    if (row.noise == 0) {
                        // Exact data: the values the data came from, to the digits of their size.
                        EXPECT_NEAR(fit.a(j), ref, 1e-9 * std::max(1.0, std::fabs(ref))) << row.model.params[k];
                        continue;
                    }
                    // With noise: the minimum to a thousandth of the standard error, or to the ten
                    // digits differences can tell of a centre at 1e6.
                    const double error = static_cast<double>(se[k]);
                    EXPECT_NEAR(fit.a(j), ref, std::max(1e-3 * error, 1e-10 * std::fabs(ref))) << row.model.params[k];
                    EXPECT_NEAR(fit.half_width(j) / kes::Td(d.ndata - p), error, 0.01 * error) << row.model.params[k];
                }
            }
        }
    }
}

TEST(NonlinearFit, HalfWidthsThatCannotBeFormedAreToldWithTheValuesReached)
{
    // Fits that stop short where their covariance is singular are told so, with the values reached,
    // and show no half-widths: Michaelis-Menten from guesses of 1 by mrqmin runs out of iterations
    // with Vmax and Km near 1e19, where the model is their ratio times S (half-widths of 1e27 were
    // shown); b and c of a*exp(b*x+c*x) change the model alike everywhere (mrqmin stopped on an
    // internal error, L-M showed half-widths from an inverse with that direction left out).
    {
        const std::vector<double> s{0.05, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.4, 12.8};
        std::vector<double> growth;
        for (std::size_t i = 0; i < s.size(); ++i)
            growth.push_back(2 * std::exp(0.3 * s[i]) + 0.01 * std::sin(3.0 * static_cast<double>(i + 1)));
        const struct {
            const char* model;
            std::vector<std::string> params;
            std::vector<double> y;
            Vec guesses;
            kes::NlrMethod method;
        } singular[] = {
            {"Vmax*S/(Km+S)", {"Vmax", "Km"}, {3.44, 6.38, 10.9, 16.7, 27.8, 33.5, 39.6, 42.0, 44.6}, Vec{1, 1},
             kes::NlrMethod::mrqmin},
            {"a*exp(b*S+c*S)", {"a", "b", "c"}, growth, Vec{1, 0.1, 0.1}, kes::NlrMethod::mrqmin},
            {"a*exp(b*S+c*S)", {"a", "b", "c"}, growth, Vec{1, 0.1, 0.1}, kes::NlrMethod::lm},
        };
        for (const auto& c : singular) {
            SCOPED_TRACE(c.model);
            const kes::testing::NlrData d = kes::testing::nlr_data(s, c.y);
            kes::testing::set_nlr_model(c.model, c.params, {"S"});
            const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, c.guesses, c.method, {});
            ASSERT_TRUE(fit.evaluation_failed);
            EXPECT_NE(fit.evaluation_message.find("singular at " + c.params[0] + " = "), std::string::npos)
                << fit.evaluation_message;
            EXPECT_NE(fit.evaluation_message.find(c.params[1] + " = "), std::string::npos) << fit.evaluation_message;
        }
    }
    // A Lorentzian and a Gaussian on a baseline, from guesses of 1 and from rough guesses (each
    // parameter 0.3 to 3 times its value, the centre within 30 of it): a fit that stops short may
    // end where its covariance is singular or, by rounding, negative. Whatever happens, no internal
    // error escapes; what is told names the values reached; and a half-width shown is a number.
    std::mt19937 draws(11);
    std::uniform_real_distribution<double> share(0.3, 3.0);
    std::uniform_real_distribution<double> shift(-30.0, 30.0);
    for (const ExactModel* model : {&kLorentzian, &kGaussLine}) {
        const Values truth{20, 150, 8, 5};
        const kes::testing::NlrData d = readings(*model, truth, 100, 198, 50, 0.2, draws);
        std::vector<Vec> starts{Vec{1, 1, 1, 1}};
        for (int s = 0; s < 12; ++s)
            starts.push_back(Vec{20 * share(draws), 150 + shift(draws), 8 * share(draws), 5 * share(draws)});
        for (const Vec& start : starts) {
            for (const kes::NlrMethod method : {kes::NlrMethod::mrqmin, kes::NlrMethod::lm}) {
                SCOPED_TRACE(testing::Message() << model->text << " from " << start(1) << ", " << start(2) << ", "
                                                << start(3) << ", " << start(4)
                                                << (method == kes::NlrMethod::lm ? " by L-M" : " by mrqmin"));
                kes::testing::set_nlr_model(model->text, model->params, {"x"});
                kes::NlrFit fit;
                try {
                    fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, start, method, {});
                } catch (const kes::RuntimeError& error) {
                    ADD_FAILURE() << "error " << error.number() << ": " << error.description();
                    continue;
                }
                if (fit.evaluation_failed) {
                    for (const std::string& name : model->params)
                        EXPECT_NE(fit.evaluation_message.find(name + " = "), std::string::npos)
                            << fit.evaluation_message;
                    continue;
                }
                for (int j = 1; j <= 4; ++j)
                    EXPECT_TRUE(fit.half_width(j) >= 0.0) << fit.half_width(j);
            }
        }
    }
}

}  // namespace
