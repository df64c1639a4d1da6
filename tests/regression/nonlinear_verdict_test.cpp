// What makes a nonlinear fit's answer a solution: it left a bad start, it is a minimum measured by
// the errors the minimum has (not those of the point it stands at), its model does not rise without
// bound between its readings, and a model that can take a constant fits better than the readings'
// mean. Every verdict is the same in other units: x scaled by 1e-9 .. 1e12 and y likewise, the
// guesses with them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "regression/NlrVerdict.h"
#include "regression/RegressionStatistics.h"
#include "tests/numerics/NlrTestSupport.h"
#include "tests/regression/nlr_reference.h"

namespace {

using kes::NlrMethod;
using kes::NlrStop;
using kes::Vec;
using kes::testing::nlr_data;
using kes::testing::NlrData;

const NlrMethod kMethods[] = {NlrMethod::mrqmin, NlrMethod::lm};

const char* method_name(NlrMethod method)
{
    return method == NlrMethod::lm ? "L-M" : "mrqmin";
}

// Units the data are rewritten in: x times sx, y times sy.
struct Units {
    double sx;
    double sy;
};
const Units kUnits[] = {{1, 1},    {1e-9, 1e-9}, {1e-9, 1},    {1e-9, 1e12}, {1e-3, 1},
                        {1e3, 1e-9}, {1e3, 1e12}, {1e12, 1e-9}, {1e12, 1},    {1e12, 1e12}};

NlrData in_units(const std::vector<double>& xs, const std::vector<double>& ys, Units u)
{
    std::vector<double> x;
    std::vector<double> y;
    for (const double v : xs)
        x.push_back(v * u.sx);
    for (const double v : ys)
        y.push_back(v * u.sy);
    return nlr_data(x, y);
}

// World population in billions, 1950 to 2020 every five years.
const std::vector<double> kYears{1950, 1955, 1960, 1965, 1970, 1975, 1980, 1985,
                                 1990, 1995, 2000, 2005, 2010, 2015, 2020};
const std::vector<double> kPopulation{2.536, 2.773, 3.032, 3.340, 3.700, 4.079, 4.458, 4.871,
                                      5.327, 5.744, 6.143, 6.542, 6.957, 7.380, 7.795};
const char* const kCubic = "a+b*x+c*x^2+d*x^3";

// The least-squares polynomial of a degree: its values at the readings, its sum of squares and
// its coefficients of x^0 .. x^degree, in extended precision on powers of u = (x - centre) /
// half-range, where the normal equations are well conditioned (the coefficients, expanded from
// those of u, keep the digits a start near the answer needs).
struct PolynomialReference {
    std::vector<long double> values;
    long double sse = 0;
    std::vector<long double> coefficients;
};

PolynomialReference polynomial_reference(const NlrData& d, int degree)
{
    const auto terms = static_cast<std::size_t>(degree + 1);
    long double lo = d.x(1, 1);
    long double hi = d.x(1, 1);
    for (int i = 1; i <= d.ndata; ++i) {
        lo = std::min<long double>(lo, d.x(i, 1));
        hi = std::max<long double>(hi, d.x(i, 1));
    }
    const long double centre = (lo + hi) / 2;
    const long double half = (hi - lo) / 2;
    const auto powers = [&](int i) {
        const long double u = (d.x(i, 1) - centre) / half;
        std::vector<long double> up(terms, 1);
        for (std::size_t k = 1; k < terms; ++k)
            up[k] = up[k - 1] * u;
        return up;
    };
    std::vector<kes::testing::Values> normal(terms, kes::testing::Values(terms, 0));
    kes::testing::Values right(terms, 0);
    for (int i = 1; i <= d.ndata; ++i) {
        const std::vector<long double> u = powers(i);
        for (std::size_t k = 0; k < terms; ++k) {
            for (std::size_t l = 0; l < terms; ++l)
                normal[k][l] += u[k] * u[l];
            right[k] += u[k] * d.y(i);
        }
    }
    const std::vector<kes::testing::Values> inverse = kes::testing::long_double_inverse(normal);
    std::vector<long double> in_u(terms, 0);
    for (std::size_t k = 0; k < terms; ++k)
        for (std::size_t l = 0; l < terms; ++l)
            in_u[k] += inverse[k][l] * right[l];
    PolynomialReference ref;
    for (int i = 1; i <= d.ndata; ++i) {
        const std::vector<long double> u = powers(i);
        long double value = 0;
        for (std::size_t k = 0; k < terms; ++k)
            value += u[k] * in_u[k];
        ref.values.push_back(value);
        ref.sse += (d.y(i) - value) * (d.y(i) - value);
    }
    // ((x - centre) / half)^k expanded by the binomial theorem.
    ref.coefficients.assign(terms, 0);
    for (std::size_t k = 0; k < terms; ++k) {
        long double binomial = 1;
        for (std::size_t j = 0; j <= k; ++j) {
            ref.coefficients[j] += in_u[k] * binomial * std::pow(-centre, static_cast<long double>(k - j)) /
                                   std::pow(half, static_cast<long double>(k));
            binomial = binomial * static_cast<long double>(k - j) / static_cast<long double>(j + 1);
        }
    }
    return ref;
}

// The fit reached the least-squares polynomial: its values within `share` of the readings' spread
// of the reference's, its sum of squares within a millionth of the reference's.
void expect_the_polynomial(const NlrData& d, int degree, const kes::NlrFit& fit, double share = 1e-6)
{
    ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
    ASSERT_EQ(fit.stop, NlrStop::converged);
    const PolynomialReference ref = polynomial_reference(d, degree);
    kes::NlrWorkspace work;
    const Vec& values = kes::nlr_model_values(work, d.x, d.ndata, fit.a);
    const double spread = d.y(d.ndata) - d.y(1);
    long double sse = 0;
    for (int i = 1; i <= d.ndata; ++i) {
        const long double v = ref.values[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(values(i), static_cast<double>(v), share * spread) << "reading " << i;
        sse += (d.y(i) - values(i)) * static_cast<long double>(d.y(i) - values(i));
    }
    EXPECT_NEAR(static_cast<double>(sse / ref.sse), 1.0, 1e-6);
}

void expect_the_cubic(const NlrData& d, const kes::NlrFit& fit)
{
    EXPECT_LT(fit.iterations, fit.max_iterations);
    expect_the_polynomial(d, 3, fit);
}

// A cubic in years from guesses of 1 stayed at its guesses by L-M (every trial beyond the search
// box of its intercept, whose answer is 5e4) and was shown as the answer, with R^2 of -2e19. A
// model linear in its parameters is fitted from any guesses, by both methods, in any units.
TEST(NonlinearVerdict, ACubicInYearsIsFittedFromAnyGuessesInAnyUnits)
{
    const std::vector<std::vector<double>> starts{{1, 1, 1, 1}, {0, 0, 0, 0}, {-3, 7, 1e3, -1e-2}};
    for (const Units u : kUnits) {
        const NlrData d = in_units(kYears, kPopulation, u);
        for (const std::vector<double>& start : starts) {
            // The same guesses in the new units: the coefficient of x^k in units of y / x^k.
            Vec guesses(4);
            for (int k = 0; k < 4; ++k)
                guesses(k + 1) = start[static_cast<std::size_t>(k)] * u.sy / std::pow(u.sx, k);
            for (const NlrMethod method : kMethods) {
                SCOPED_TRACE(testing::Message() << method_name(method) << " in x * " << u.sx << ", y * " << u.sy
                                                << " from " << start[0] << ", " << start[1] << ", " << start[2] << ", "
                                                << start[3]);
                kes::testing::set_nlr_model(kCubic, {"a", "b", "c", "d"}, {"x"});
                expect_the_cubic(d, kes::fit_nonlinear_model(d.x, d.y, d.ndata, guesses, method, {}));
            }
        }
    }
}

// The check of a minimum measured the Gauss-Newton step against standard errors from the
// residuals where it stood: at guesses far from the answer those are what the step takes away, and
// any step looked small beside the errors they gave. At the guesses of 1 the step is told; at the
// minimum it is not, in any units.
TEST(NonlinearVerdict, TheCheckMeasuresAStepByTheErrorsOfTheMinimum)
{
    for (const Units u : kUnits) {
        SCOPED_TRACE(testing::Message() << "x * " << u.sx << ", y * " << u.sy);
        const NlrData d = in_units(kYears, kPopulation, u);
        kes::testing::set_nlr_model(kCubic, {"a", "b", "c", "d"}, {"x"});
        Vec ones(4);
        for (int k = 0; k < 4; ++k)
            ones(k + 1) = u.sy / std::pow(u.sx, k);
        kes::NlrWorkspace work;
        EXPECT_FALSE(kes::nlr_minimum_check(work, d.x, d.y, d.ndata, ones).at_minimum);
        const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, ones, NlrMethod::mrqmin, {});
        ASSERT_EQ(fit.stop, NlrStop::converged);
        const kes::NlrMinimumCheck there = kes::nlr_minimum_check(work, d.x, d.y, d.ndata, fit.a);
        EXPECT_TRUE(there.at_minimum);
        // At the minimum the step takes nothing away: the errors are those of the point.
        for (int k = 1; k <= 4; ++k)
            EXPECT_NEAR(there.minimum_error(k) / there.standard_error(k), 1.0, 1e-6);
    }
}

// A quartic in years is a sum of terms near 1e7 whose values are near 5: a difference step of a
// coefficient changed the model by a millionth of its own term, and the rounding of the terms
// left the Jacobian's columns a few digits short of what a design this ill conditioned needs. The
// check then took its Gauss-Newton step as several standard errors at the least-squares answer
// itself, and every fit was told it had stopped short. From the answer's neighbourhood both methods
// reach it; from guesses of 1 and of 0 a fit reaches it or says it did not. In any units.
TEST(NonlinearVerdict, AQuarticInYearsIsReachedFromNearItsAnswerAndNeverShownElsewhere)
{
    const char* const quartic = "a+b*x+c*x^2+d*x^3+e*x^4";
    for (const Units u : kUnits) {
        const NlrData d = in_units(kYears, kPopulation, u);
        const PolynomialReference ref = polynomial_reference(d, 4);
        Vec near(5);
        Vec ones(5);
        for (int k = 0; k < 5; ++k) {
            near(k + 1) = static_cast<double>(ref.coefficients[static_cast<std::size_t>(k)] * (1 + 1e-7L * (k + 1)));
            ones(k + 1) = u.sy / std::pow(u.sx, k);
        }
        const Vec zeros(5);
        for (const NlrMethod method : kMethods) {
            for (const Vec* start : std::vector<const Vec*>{&near, &ones, &zeros}) {
                SCOPED_TRACE(testing::Message() << method_name(method) << " in x * " << u.sx << ", y * " << u.sy
                                                << (start == &near ? " from near the answer"
                                                    : start == &ones ? " from ones" : " from zeros"));
                kes::testing::set_nlr_model(quartic, {"a", "b", "c", "d", "e"}, {"x"});
                const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, *start, method, {});
                // The design's condition (2e9 with its columns scaled) times the rounding of the
                // powers of x leaves the least-squares values a few millionths of the spread in
                // double precision, whatever the method.
                if (start == &near) {
                    EXPECT_LT(fit.iterations, fit.max_iterations);
                    expect_the_polynomial(d, 4, fit, 1e-5);
                } else if (!fit.evaluation_failed && fit.converged()) {
                    expect_the_polynomial(d, 4, fit, 1e-5);
                }
            }
        }
    }
}

// Michaelis-Menten readings, S 0.05 .. 12.8 mM.
const std::vector<double> kSubstrate{0.05, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.4, 12.8};
const std::vector<double> kRate{3.44, 6.38, 10.9, 16.7, 27.8, 33.5, 39.6, 42.0, 44.6};

// From Vmax, Km = (1, 5), (2, 1), (2, 2) or (5, 5) both methods "converged" at Km < 0, which puts
// the model's pole between the readings, with R^2 of -1.5 to -1.9. Such a fit is told, with the
// readings the pole lies between and the values reached, or it reaches the true minimum; from
// (50, 1) it reaches the minimum. In any units, the same verdict.
TEST(NonlinearVerdict, MichaelisMentenWithItsPoleBetweenTheReadingsIsToldInAnyUnits)
{
    const kes::testing::ExactModel model{
        "Vmax*S/(Km+S)", {"Vmax", "Km"}, [](const kes::testing::Values& a, long double s) { return a[0] * s / (a[1] + s); },
        [](const kes::testing::Values& a, long double s) {
            return kes::testing::Values{s / (a[1] + s), -a[0] * s / ((a[1] + s) * (a[1] + s))};
        }};
    const std::vector<std::vector<double>> starts{{1, 5}, {2, 1}, {2, 2}, {5, 5}, {50, 1}};
    for (const NlrMethod method : kMethods) {
        for (const std::vector<double>& start : starts) {
            bool told_in_plain_units = false;
            for (const Units u : kUnits) {
                SCOPED_TRACE(testing::Message() << method_name(method) << " from " << start[0] << ", " << start[1]
                                                << " in S * " << u.sx << ", v * " << u.sy);
                const NlrData d = in_units(kSubstrate, kRate, u);
                kes::testing::Values reference{47 * u.sy, 0.6 * u.sx};
                kes::testing::Values se;
                kes::testing::reference_minimum(model, d, reference, se);
                kes::testing::set_nlr_model(model.text, model.params, {"S"});
                const Vec guesses{start[0] * u.sy, start[1] * u.sx};
                const kes::NlrFit fit = kes::fit_nonlinear_model(d.x, d.y, d.ndata, guesses, method, {});
                ASSERT_FALSE(fit.evaluation_failed) << fit.evaluation_message;
                const bool told = fit.stop == NlrStop::pole_between_readings;
                if (u.sx == 1 && u.sy == 1)
                    told_in_plain_units = told;
                EXPECT_EQ(told, told_in_plain_units);
                if (told) {
                    // The pole, at S = -Km, lies between the two readings named, which neighbour.
                    const double pole = -fit.a(2);
                    EXPECT_LT(fit.pole.below, pole);
                    EXPECT_GT(fit.pole.above, pole);
                    const auto next = std::upper_bound(kSubstrate.begin(), kSubstrate.end(), pole / u.sx);
                    ASSERT_NE(next, kSubstrate.begin());
                    ASSERT_NE(next, kSubstrate.end());
                    EXPECT_DOUBLE_EQ(fit.pole.above, *next * u.sx);
                    EXPECT_DOUBLE_EQ(fit.pole.below, *(next - 1) * u.sx);
                    continue;
                }
                ASSERT_EQ(fit.stop, NlrStop::converged);
                for (int j = 1; j <= 2; ++j) {
                    const double ref = static_cast<double>(reference[static_cast<std::size_t>(j - 1)]);
                    EXPECT_NEAR(fit.a(j), ref, 1e-3 * static_cast<double>(se[static_cast<std::size_t>(j - 1)]));
                }
            }
            if (start[0] == 50) {
                EXPECT_FALSE(told_in_plain_units);
            }
        }
    }
}

// The scan between the readings, at parameters given: a pole of either order is found between the
// two readings it lies between, also beside a root in the same gap; a root, a narrow peak and a
// pole beyond the readings are none. The same in any units (the model's scale by its parameters).
TEST(NonlinearVerdict, APoleBetweenReadingsIsFoundAndNothingElseIs)
{
    const std::vector<double> readings{1, 2, 3, 4, 5, 6, 7, 8};
    const struct {
        const char* what;
        const char* model;
        std::vector<std::string> params;
        // The parameters in the plain units, and the power of x and of y in each one's units.
        std::vector<double> a;
        std::vector<int> x_power;
        std::vector<int> y_power;
        double below;  // 0 where there is no pole between the readings
    } cases[] = {
        {"a simple pole", "a/(x-b)", {"a", "b"}, {2, 4.3}, {1, 1}, {1, 0}, 4},
        {"a double pole", "a/(x-b)^2+c", {"a", "b", "c"}, {2, 6.5, 1}, {2, 1, 0}, {1, 0, 1}, 6},
        {"a pole beside a root", "a*(x-r)/(x-b)", {"a", "r", "b"}, {3, 2.2, 2.6}, {0, 1, 1}, {1, 0, 0}, 2},
        {"a pole beyond the readings", "a/(x-b)", {"a", "b"}, {2, 8.5}, {1, 1}, {1, 0}, 0},
        {"a pole left of the readings", "v*x/(k+x)", {"v", "k"}, {3, 0.5}, {0, 1}, {1, 0}, 0},
        {"a root between the readings", "a*(x-r)/(1+(x/w)^2)", {"a", "r", "w"}, {3, 4.5, 3}, {-1, 1, 1}, {1, 0, 0}, 0},
        {"a narrow peak between the readings", "h/(1+((x-c)/w)^2)", {"h", "c", "w"}, {5, 5.37, 1e-3}, {0, 1, 1}, {1, 0, 0},
         0},
    };
    for (const auto& c : cases) {
        for (const Units u : kUnits) {
            SCOPED_TRACE(testing::Message() << c.what << " in x * " << u.sx << ", y * " << u.sy);
            std::vector<double> xs;
            for (const double r : readings)
                xs.push_back(r * u.sx);
            const NlrData d = nlr_data(xs, xs);
            kes::testing::set_nlr_model(c.model, c.params, {"x"});
            Vec a(static_cast<int>(c.a.size()));
            for (int j = 1; j <= a.hi(); ++j) {
                const auto k = static_cast<std::size_t>(j - 1);
                a(j) = c.a[k] * std::pow(u.sx, c.x_power[k]) * std::pow(u.sy, c.y_power[k]);
            }
            const kes::NlrPole pole = kes::nlr_pole_between_readings(d.x, d.ndata, a);
            EXPECT_EQ(pole.found, c.below != 0);
            if (pole.found && c.below != 0) {
                EXPECT_DOUBLE_EQ(pole.below, c.below * u.sx);
                EXPECT_DOUBLE_EQ(pole.above, (c.below + 1) * u.sx);
            }
            EXPECT_FALSE(kes::eval_error_reported);
        }
    }
}

// A model that can take a constant and stops at a minimum worse than the readings' mean (c plus a
// sine of a frequency that fits nothing of a trend) is told; from a frequency near the answer's it
// fits. A model through the origin cannot draw the mean's line: k x on readings near 5 fits worse
// than their mean, and that is its least-squares answer, shown with R^2 below 0.
TEST(NonlinearVerdict, AFitWorseThanTheMeanIsToldWhereTheModelTakesAConstant)
{
    std::vector<double> xs;
    std::vector<double> trend;
    std::vector<double> level;
    for (int i = 0; i <= 20; ++i) {
        xs.push_back(i);
        trend.push_back(0.1 * i + 0.05 * std::sin(7.0 * i));
        level.push_back(5 + 0.01 * i);
    }
    for (const NlrMethod method : kMethods) {
        for (const Units u : kUnits) {
            SCOPED_TRACE(testing::Message() << method_name(method) << " in x * " << u.sx << ", y * " << u.sy);
            // The sine's amplitude, 1 in the plain units, is a number of the model in others.
            const NlrData d = in_units(xs, trend, u);
            char model[64];
            std::snprintf(model, sizeof model, "c+%.17g*sin(w*x)", u.sy);
            kes::testing::set_nlr_model(model, {"c", "w"}, {"x"});
            const kes::NlrFit bad = kes::fit_nonlinear_model(d.x, d.y, d.ndata, Vec{u.sy, 3 / u.sx}, method, {});
            EXPECT_EQ(bad.stop, NlrStop::worse_than_mean);
            EXPECT_LT(bad.figures.r2, 0.0);
            const kes::NlrFit good = kes::fit_nonlinear_model(d.x, d.y, d.ndata, Vec{u.sy, 0.2 / u.sx}, method, {});
            EXPECT_EQ(good.stop, NlrStop::converged);
            EXPECT_GT(good.figures.r2, 0.5);

            kes::testing::set_nlr_model("k*x", {"k"}, {"x"});
            const NlrData flat = in_units(xs, level, u);
            const kes::NlrFit origin = kes::fit_nonlinear_model(flat.x, flat.y, flat.ndata, Vec{u.sy / u.sx}, method, {});
            EXPECT_EQ(origin.stop, NlrStop::converged);
            EXPECT_LT(origin.figures.r2, 0.0);
        }
    }
}

}  // namespace
