// Interpolation, differentiation and integration of tabulated points: exact cases from closed
// forms, the two spline constructions against each other, and the mended edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "numerics/NR_Public.h"
#include "numerics/RoundingScales.h"
#include "regression/AnalysisRoutines.h"
#include "regression/RationalWeights.h"
#include "tests/numerics/NumericsTestSupport.h"

namespace {

using kes::Differentiation;
using kes::Integration;
using kes::Interpolation;
using kes::Vec;
using kes::testing::error_number;

struct Points {
    Vec x;
    Vec y;
    int n = 0;
};

Points sample(const std::vector<double>& xs, const std::function<double(double)>& f)
{
    Points p{Vec(static_cast<int>(xs.size())), Vec(static_cast<int>(xs.size())), static_cast<int>(xs.size())};
    for (int i = 1; i <= p.n; ++i) {
        p.x(i) = xs[static_cast<std::size_t>(i - 1)];
        p.y(i) = f(p.x(i));
    }
    return p;
}

// count abscissas from first, step apart.
std::vector<double> spaced(double first, double step, int count)
{
    std::vector<double> xs;
    for (int i = 0; i < count; ++i)
        xs.push_back(first + step * i);
    return xs;
}

double cubic(double x) { return 0.5 * x * x * x - 2 * x * x + x - 3; }
double cubic_slope(double x) { return 1.5 * x * x - 4 * x + 1; }

TEST(FindDuplicateX, ReportsTheValueOfTheLastEqualPair)
{
    const struct {
        Vec x;
        bool found;
        double value;
    } cases[] = {
        {{1, 2, 1, 2}, true, 2},        // pairs (1,3) and (2,4): the last names 2
        {{5, 7, 5, 7, 5}, true, 5},     // the last pair is (3,5)
        {{3, 9, 3, 4, 4, 9}, true, 4},  // (1,3), (2,6), (4,5): first index 4 comes last
        {{1, 2, 3}, false, 0},
        {{0.0, -0.0}, true, 0},
        {{}, false, 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(kes::find_duplicate_x(c.x, c.x.size(), value), c.found) << testing::PrintToString(c.x);
        if (c.found) {
            EXPECT_EQ(value, c.value) << testing::PrintToString(c.x);
        }
    }
}

TEST(SortAnalysisData, OrdersByXKeepingThePairs)
{
    Vec x{3, -1, 2, 10, 0};
    Vec y{30, -10, 20, 100, 0};
    kes::sort_analysis_data(x, y, 5);
    EXPECT_EQ(x, (Vec{-1, 0, 2, 3, 10}));
    EXPECT_EQ(y, (Vec{-10, 0, 20, 30, 100}));
}

TEST(XInDataRange, InclusiveAtBothEndsWhateverTheSigns)
{
    const Vec x{-10, -7, -1};
    EXPECT_TRUE(kes::x_in_data_range(x, 3, -10));
    EXPECT_TRUE(kes::x_in_data_range(x, 3, -1));
    EXPECT_FALSE(kes::x_in_data_range(x, 3, -0.5));
    EXPECT_FALSE(kes::x_in_data_range(x, 0, 0));
}

TEST(Interpolation, AtADataAbscissaEveryMethodGivesItsOrdinate)
{
    const Points p = sample({0, 1, 2.5, 3, 4.5}, [](double x) { return std::exp(0.3 * x); });
    for (int i = 1; i <= p.n; ++i) {
        const auto r = kes::interpolate_all(p.x, p.y, p.n, p.x(i));
        EXPECT_EQ(r[Interpolation::ratint].get(), p.y(i));
        EXPECT_EQ(r[Interpolation::ratint].error_estimate, 0.0);
        EXPECT_DOUBLE_EQ(r[Interpolation::splint].get(), p.y(i));
        EXPECT_EQ(r[Interpolation::linear].get(), p.y(i));
    }
}

TEST(Interpolation, ExactForWhatEachMethodRepresents)
{
    // A straight line is reproduced by all three; a rational function by ratint alone.
    const Points line = sample({-2, -1, 0.5, 1, 3}, [](double x) { return 4 - 1.5 * x; });
    const auto r = kes::interpolate_all(line.x, line.y, line.n, 0.2);
    for (const kes::MethodAnswer& answer : r.methods)
        EXPECT_NEAR(answer.get(), 3.7, 1e-12) << answer.name;

    const Points rational = sample({0, 1, 2, 3, 4}, [](double x) { return (1 + x) / (2 + x); });
    double y = 0;
    double dy = 0;
    kes::ratint(rational.x, rational.y, rational.n, 2.7, y, dy);
    EXPECT_NEAR(y, 3.7 / 4.7, 1e-13);
    EXPECT_LT(std::fabs(dy), 1e-10);

    // Linear interpolation outside the lowest point takes points 1 and 2.
    const Points p = sample({1, 2, 4}, [](double x) { return x * x; });
    EXPECT_EQ(kes::interpolate_linear(p.x, p.y, p.n, 3), 10);
}

TEST(Interpolation, RatintPoleIsANumericalError)
{
    // y = 1 / x sampled symmetrically: the diagonal tableau meets a zero denominator at 0.
    const Vec x{-2, -1, 1, 2};
    const Vec y{-0.5, -1, 1, 0.5};
    kes::nr_error_message.clear();
    double value = 0;
    double error = 0;
    EXPECT_EQ(error_number([&] { kes::ratint(x, y, 4, 0.0, value, error); }), 8888);
    EXPECT_EQ(kes::nr_error_message, "Error in routine ratint");
}

// Rational interpolation of readings in any unit: scaling the readings scales the value, whether
// they are cross-sections in m^2 (1e-28) or energies in J (1e-20) or counts (1e20). A fixed
// 1e-25 added to keep a reading of 0 from the tableau's way swamped readings of that size.
TEST(Interpolation, RatintScalesWithTheReadings)
{
    const Vec x{0, 1, 2, 3, 4, 5};
    const Vec y{0, 0.8, 1.5, 1.9, 2.2, 2.3};
    double reference = 0;
    double error = 0;
    kes::ratint(x, y, 6, 2.5, reference, error);
    for (const double scale : {1e-30, 1e-28, 1e-20, 1e-9, 1e9, 1e20, 1e30}) {
        Vec scaled(6);
        for (int i = 1; i <= 6; ++i)
            scaled(i) = scale * y(i);
        double value = 0;
        kes::ratint(x, scaled, 6, 2.5, value, error);
        EXPECT_NEAR(value / scale, reference, 1e-12) << scale;
    }
}

// Level ordinates make every difference of the tableau 0: the interpolant is their level, not a
// pole, told exact no finer than the rounding of the arithmetic through the readings.
TEST(Interpolation, LevelOrdinatesAreNoPole)
{
    for (const double level : {0.0, 0.1, -3e10}) {
        const Vec x{-2, -1, 1, 2};
        const Vec y{level, level, level, level};
        double value = 1;
        double error = 1;
        kes::ratint(x, y, 4, 0.0, value, error);
        EXPECT_EQ(value, level);
        EXPECT_EQ(std::fabs(error), kes::rounding::through_readings_rounding(level));
    }
}

// The diagonal rational function through the points (numerator of degree (m - 1) / 2 for m
// points, the denominator of the rest with its constant 1) at xv, from its linear equations
// P(x_i) - y_i (Q(x_i) - 1) = y_i, solved by elimination with partial pivoting.
double diagonal_rational(const std::vector<double>& xs, const std::vector<double>& ys, double xv)
{
    const int m = static_cast<int>(xs.size());
    const int p = (m - 1) / 2;
    const int q = m - 1 - p;
    const double centre = (xs.front() + xs.back()) / 2;
    std::vector<std::vector<double>> a(static_cast<std::size_t>(m), std::vector<double>(static_cast<std::size_t>(m) + 1));
    for (int i = 0; i < m; ++i) {
        auto& row = a[static_cast<std::size_t>(i)];
        const double t = xs[static_cast<std::size_t>(i)] - centre;
        for (int j = 0; j <= p; ++j)
            row[static_cast<std::size_t>(j)] = std::pow(t, j);
        for (int j = 1; j <= q; ++j)
            row[static_cast<std::size_t>(p + j)] = -ys[static_cast<std::size_t>(i)] * std::pow(t, j);
        row[static_cast<std::size_t>(m)] = ys[static_cast<std::size_t>(i)];
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(a[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)]) >
                std::fabs(a[static_cast<std::size_t>(pivot)][static_cast<std::size_t>(col)]))
                pivot = r;
        std::swap(a[static_cast<std::size_t>(col)], a[static_cast<std::size_t>(pivot)]);
        for (int r = 0; r < m; ++r) {
            if (r == col)
                continue;
            const double f = a[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] /
                             a[static_cast<std::size_t>(col)][static_cast<std::size_t>(col)];
            for (int k = col; k <= m; ++k)
                a[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] -= f * a[static_cast<std::size_t>(col)][static_cast<std::size_t>(k)];
        }
    }
    const double t = xv - centre;
    double numerator = 0;
    double denominator = 1;
    for (int j = 0; j <= p; ++j)
        numerator += a[static_cast<std::size_t>(j)][static_cast<std::size_t>(m)] / a[static_cast<std::size_t>(j)][static_cast<std::size_t>(j)] * std::pow(t, j);
    for (int j = 1; j <= q; ++j)
        denominator += a[static_cast<std::size_t>(p + j)][static_cast<std::size_t>(m)] /
                       a[static_cast<std::size_t>(p + j)][static_cast<std::size_t>(p + j)] * std::pow(t, j);
    return numerator / denominator;
}

// Readings rounded to 0.1, one value repeated side by side (3.1 at x = 3 and 4): the rational
// function through all of them has no determined value (the tableau meets 0 / 0), and it stopped
// at every x. Now RATINT answers with the rational function through the readings around x up to
// the equal pair, and says which; between the two equal readings it is told.
TEST(Interpolation, RatintBesideEqualNeighbouringReadingsAnswersThroughTheReadingsUpToThem)
{
    const std::vector<double> xs{0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> ys{0, 1.2, 2.3, 3.1, 3.1, 4.0, 5.2, 6.1};
    const Vec x{0, 1, 2, 3, 4, 5, 6, 7};
    const Vec y{0, 1.2, 2.3, 3.1, 3.1, 4.0, 5.2, 6.1};
    const struct {
        double at;
        int first;
        int count;
    } cases[] = {{0.5, 1, 4}, {1.5, 1, 4}, {2.5, 1, 4}, {4.5, 5, 4}, {5.5, 5, 4}, {6.9, 5, 4}};
    for (const auto& c : cases) {
        double value = 0;
        double error = 0;
        const kes::ReadingWindow used = kes::ratint(x, y, 8, c.at, value, error);
        EXPECT_EQ(used.first, c.first) << c.at;
        EXPECT_EQ(used.count, c.count) << c.at;
        const auto from = static_cast<std::ptrdiff_t>(c.first - 1);
        const std::vector<double> wx(xs.begin() + from, xs.begin() + from + c.count);
        const std::vector<double> wy(ys.begin() + from, ys.begin() + from + c.count);
        EXPECT_NEAR(value, diagonal_rational(wx, wy, c.at), 1e-12) << c.at;
        EXPECT_LT(std::fabs(error), 0.2) << c.at;
    }
    kes::nr_error_message.clear();
    double value = 0;
    double error = 0;
    EXPECT_EQ(error_number([&] { kes::ratint(x, y, 8, 3.5, value, error); }), 8888);
    EXPECT_EQ(kes::nr_error_message,
              "Equal readings on either side of x leave the rational function through the readings undetermined there");

    // A titration read to 0.01: one pair of equal readings (11.03 at 22 and 23 ml) stopped RATINT
    // at every volume. Now it answers everywhere else, through readings that hold x and no equal
    // pair, and near them.
    const std::vector<double> ph{2.9,  2.93, 3.0,   3.03,  2.96,  2.98,  2.86,  3.06,  3.02,
                                 3.08, 3.38, 4.09,  5.64,  8.25,  9.92,  10.57, 10.89, 10.98,
                                 11.01, 11.05, 11.02, 11.01, 11.03, 11.03, 11.07, 11.01};
    const Points titration = sample(spaced(0, 1, 26), [&ph](double v) { return ph[static_cast<std::size_t>(v)]; });
    for (double at = 0.25; at < 25; at += 0.5) {
        if (at > 22 && at < 23)
            continue;
        const auto r = kes::interpolate_all(titration.x, titration.y, titration.n, at);
        ASSERT_TRUE(r[Interpolation::ratint].value) << at;
        const kes::ReadingWindow used = r[Interpolation::ratint].readings;
        EXPECT_LE(titration.x(used.first), at);
        EXPECT_GE(titration.x(used.first + used.count - 1), at);
        for (int i = used.first; i + 1 < used.first + used.count; ++i)
            EXPECT_NE(titration.y(i), titration.y(i + 1)) << at;
    }
}

// Readings symmetric about a centre (a Hall voltage swept from -V to +V, a profile across its
// axis) make many rational functions of the tableau 0 / 0: the line 0.85 x on x = -20, -18, .., 20
// gave 5.1E-24 at 3 with an error estimate of 0, x^3 - 2x and sin x gave 0, and the same line on the
// odd x = -19 .. 19 gave 7.4375 at 8 and stopped at 0 and 4 as at a pole. The rational function
// through such readings is the function itself (or, for sin, tanh and cos, comes within rounding
// of it at these spacings): RATINT gives it, in any units of x and y, with an error estimate that
// is never 0 away from a reading.
TEST(Interpolation, RatintOnReadingsSymmetricAboutACentreGivesTheFunctionThroughThem)
{
    const struct {
        const char* what;
        std::vector<double> xs;
        std::function<double(double)> f;
        std::vector<double> at;
    } cases[] = {
        {"a line through 0", spaced(-20, 2, 21), [](double v) { return 0.85 * v; }, {3, 0.5, 7, 19, -13}},
        {"a line, 0 between readings", spaced(-19, 2, 20), [](double v) { return 0.85 * v; }, {8, 0, 4, 0.5, -18}},
        {"a line centred on 5", spaced(-15, 2, 21), [](double v) { return 0.85 * (v - 5); }, {8, 5.5, 4.9}},
        {"x^3 - 2x", spaced(-2, 0.2, 21), [](double v) { return v * v * v - 2 * v; }, {0.3, 0.1, 1.1, -1.95}},
        {"x^3 - 2x, 0 between readings", spaced(-1.9, 0.2, 20), [](double v) { return v * v * v - 2 * v; },
         {0, 0.2, 1.2}},
        {"sin x", spaced(-2, 0.2, 21), [](double v) { return std::sin(v); }, {0.1, 0.3, 1.1}},
        {"tanh x", spaced(-3, 0.3, 21), [](double v) { return std::tanh(v); }, {0.1, 0.45, 2.2}},
        {"x^2", spaced(-2, 0.2, 21), [](double v) { return v * v; }, {0.1, 1.1, -0.7}},
        {"cos x, 0 between readings", spaced(-1.9, 0.2, 20), [](double v) { return std::cos(v); }, {0.05, 0, 1.05}},
        {"a Hall voltage sweep in mV", spaced(-10, 0.5, 41), [](double v) { return 12.5 * v; }, {0.25, 3.3, -9.9}},
        {"x / (1 + x^2), a rational function", spaced(-4, 1, 9), [](double v) { return v / (1 + v * v); },
         {0.5, 0.3, 2.2}},
        {"1 / (1 + x^2)", spaced(-4, 1, 9), [](double v) { return 1 / (1 + v * v); }, {0.5, 0.3, 3.2}},
        {"exp(-x^2)", spaced(-2, 0.1, 41), [](double v) { return std::exp(-v * v); }, {0.05, 1.03}},
        {"a parabola about 1e6", spaced(1e6 - 10, 2, 11), [](double v) { return (v - 1e6) * (v - 1e6); },
         {1e6 + 1, 1e6 + 0.3, 1e6 + 9.5}},
    };
    for (const auto& c : cases) {
        const Points p = sample(c.xs, c.f);
        for (const double x_scale : {1e-9, 1.0, 1e12}) {
            for (const double y_scale : {1e-9, 1.0, 1e12}) {
                SCOPED_TRACE(testing::Message() << c.what << ", x times " << x_scale << ", y times " << y_scale);
                Vec x(p.n);
                Vec y(p.n);
                double largest = 0;
                for (int i = 1; i <= p.n; ++i) {
                    x(i) = p.x(i) * x_scale;
                    y(i) = p.y(i) * y_scale;
                    largest = std::max(largest, std::fabs(y(i)));
                }
                for (const double at : c.at) {
                    const auto r = kes::interpolate_all(x, y, p.n, at * x_scale);
                    const kes::MethodAnswer& answer = r[Interpolation::ratint];
                    ASSERT_TRUE(answer.value) << at;
                    EXPECT_NEAR(*answer.value, c.f(at) * y_scale, 1e-10 * largest) << at;
                    EXPECT_NE(answer.error_estimate, 0.0) << at;
                    EXPECT_LT(std::fabs(answer.error_estimate), 1e-6 * largest) << at;
                    EXPECT_FALSE(answer.far_from_readings) << at;
                }
            }
        }
    }
}

// A sweep of 401 readings is more than the weights take: where the tableau's trace or its 0 / 0
// decides its value, RATINT gives that of the rational function through the readings nearest x and
// says which; smooth readings without that trouble keep the tableau's value through them all.
TEST(Interpolation, RatintOnMoreReadingsThanTheWeightsTakeAnswersThroughTheNearest)
{
    const struct {
        const char* what;
        Points p;
        double at;
        double expected;
        bool through_all;
    } cases[] = {
        {"a line through 0", sample(spaced(-20, 0.1, 401), [](double v) { return 0.85 * v; }), 3.05, 0.85 * 3.05, false},
        {"sin x through 0", sample(spaced(-20, 0.1, 401), [](double v) { return std::sin(v); }), 3.05, std::sin(3.05), false},
        {"a rising sine", sample(spaced(0.01, 0.01, 1000), [](double v) { return std::sin(v) + 0.1 * v; }), 5.005,
         std::sin(5.005) + 0.5005, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double value = 0;
        double error = 0;
        const kes::ReadingWindow used = kes::ratint(c.p.x, c.p.y, c.p.n, c.at, value, error);
        EXPECT_NEAR(value, c.expected, 1e-10);
        EXPECT_NE(error, 0.0);
        EXPECT_EQ(used.count == c.p.n, c.through_all);
        EXPECT_EQ(used.more_lose_their_digits, !c.through_all);
        if (!c.through_all) {
            EXPECT_EQ(used.count, kes::kMostReadingsForWeights);
            EXPECT_LT(c.p.x(used.first), c.at);
            EXPECT_GT(c.p.x(used.first + used.count - 1), c.at);
        }
    }
}

// Where no rational function of the tableau's kind passes through the readings, RATINT says so
// rather than giving the value of one that misses them: 0 and 1.7 (a constant over a line cannot
// be 0 at one reading only) and an even profile on three readings (the even function of this kind
// is a constant). A true pole is still a pole.
TEST(Interpolation, RatintTellsReadingsNoRationalFunctionOfItsKindPassesThrough)
{
    const struct {
        Vec x;
        Vec y;
        double at;
        const char* message;
    } cases[] = {
        {{0, 2}, {0, 1.7}, 1, kes::kRatintMissesReading},
        {{-1, 0, 1}, {1, 0, 1}, 0.5, kes::kRatintMissesReading},
        {{-2, -1, 1, 2}, {-0.5, -1, 1, 0.5}, 0, kes::kRatintPole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.y));
        kes::nr_error_message.clear();
        double value = 0;
        double error = 0;
        EXPECT_EQ(error_number([&] { kes::ratint(c.x, c.y, c.x.size(), c.at, value, error); }), 8888);
        EXPECT_EQ(kes::nr_error_message, c.message);
    }
}

// A value is marked far from the readings on either side of x when it lies beyond their range by
// more than half their difference or a parabola's bend beside them allows: the
// rational function's pole between two readings of a cooling curve and the spline's swing
// between two doses a decade apart are far; a peak between two equal readings is not.
TEST(Interpolation, AValueFarOutsideTheReadingsBesideXIsMarked)
{
    const Points cooling = sample(spaced(0, 2, 16), [](double t) {
        const double readings[] = {82.19, 75.44, 69.54, 64.05, 59.18, 55.34, 51.25, 48,
                                   45,    42.04, 40.05, 38.11, 36.43, 34.58, 33.28, 31.88};
        return readings[static_cast<int>(t) / 2];
    });
    const Points dose{Vec{0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100},
                      Vec{97.39, 97.06, 94.59, 92.29, 70.10, 41.99, 17.02, 5.85, 5.15}, 9};
    const Points peak = sample({-1.5, -0.5, 0.5, 1.5, 2.5}, [](double x) { return -x * x; });
    // Noisy cooling readings every 2 min (rounded to 0.01): between 31.06 and 30.94 at 32 and
    // 34 min RATINT gives 31.58 (the tableau's value, computed apart), half a degree above both,
    // while the readings beside step by a degree (32.14 before, 30.04 after): well outside the
    // two, it is far.
    const Points noisy = sample(spaced(0, 2, 21), [](double t) {
        const double readings[] = {61.95, 58.59, 55.49, 52.53, 49.99, 47.41, 45.37, 43.23, 41.62, 39.77, 38.35,
                                   36.81, 35.63, 34.5,  33.46, 32.14, 31.06, 30.94, 30.04, 29.18, 28.28};
        return readings[static_cast<int>(t) / 2];
    });
    const struct {
        const char* what;
        const Points& p;
        double at;
        bool ratint_far, splint_far;
    } cases[] = {
        {"cooling", cooling, 23, true, false},  // RATINT 49.81 between 38.11 and 36.43
        {"doses", dose, 65, false, true},       // SPLINT 14.83 between 5.85 and 5.15
        {"peak", peak, 0.2, false, false},      // SPLINT 0.02 above -0.25 and -0.25, the parabola 0
        {"noisy cooling", noisy, 33, true, false},  // RATINT 31.58 between 31.06 and 30.94
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = kes::interpolate_all(c.p.x, c.p.y, c.p.n, c.at);
        EXPECT_EQ(r[Interpolation::ratint].far_from_readings, c.ratint_far);
        EXPECT_EQ(r[Interpolation::splint].far_from_readings, c.splint_far);
        EXPECT_FALSE(r[Interpolation::linear].far_from_readings);
    }
    // The room beside the readings: half their difference, or on one side twice as far as a
    // parabola through them and a reading beside leaves them there. A value a whole step outside a
    // line's readings is far (0 between 1.7 and 3.4 on 0.85 x passed, as the room was the whole
    // difference).
    const Vec x{0, 1, 2, 3, 4};
    const struct {
        Vec y;
        double at, below, above;
    } rooms[] = {
        {Vec{0, 1, 5, 6, 7}, 1.5, 2.0, 2.0},    // half of 4; the parabolas turn outside (1, 2)
        {Vec{0, 1, 1, 6, 7}, 1.5, 1.25, 0.25},  // 0, 1, 1 peaks 0.125 above, 1, 1, 6 dips 0.625 below
        {Vec{3, 1, 1.5, 1, 7}, 0.5, 1.0, 1.0},  // half of 2
    };
    for (const auto& r : rooms) {
        const kes::NeighbouringReadings around = kes::neighbouring_readings(x, r.y, 5, r.at);
        EXPECT_EQ(around.margin_below, r.below) << r.at;
        EXPECT_EQ(around.margin_above, r.above) << r.at;
    }
    const kes::NeighbouringReadings between = kes::neighbouring_readings(x, Vec{0, 1, 5, 6, 7}, 5, 1.5);
    EXPECT_TRUE(between.follow(-1.0));
    EXPECT_FALSE(between.follow(-1.01));
    EXPECT_TRUE(between.follow(7.0));
    EXPECT_FALSE(between.follow(7.01));
    for (const double scale : {1e-9, 1.0, 1e12}) {
        const Points line = sample(spaced(-20, 2, 21), [scale](double v) { return scale * 0.85 * v; });
        const kes::NeighbouringReadings around = kes::neighbouring_readings(line.x, line.y, line.n, 3);
        EXPECT_FALSE(around.follow(scale * (1.7 - 1.7))) << scale;
        EXPECT_FALSE(around.follow(scale * (3.4 + 1.7))) << scale;
        EXPECT_TRUE(around.follow(scale * 2.55)) << scale;
    }
    // Equal readings far before the data rise: the spline there departs from them only by the
    // rounding of its arithmetic (0.69999999999999984 between 0.7 and 0.7 was marked far), at any
    // scale of the readings and on a level of 0.
    for (const double level : {0.0, 0.7}) {
        for (const double scale : {1e-9, 1.0, 1e12}) {
            const Points flat = sample(spaced(0.1, 0.1, 40), [=](double x) {
                return scale * (x < 2.95 ? level : level + x - 2.9);
            });
            for (double at = 0.1; at < 0.7; at += 0.0123)
                EXPECT_FALSE(kes::interpolate_all(flat.x, flat.y, flat.n, at)[Interpolation::splint].far_from_readings)
                    << "level " << level << ", scale " << scale << ", at " << at;
        }
    }
}

TEST(Spline, RelaxationAndEliminationGiveTheSameNaturalSpline)
{
    // The derivative and integral of the relaxation's spline against the tridiagonal spline's
    // cubic: the two constructions must describe one curve, at any scale of the ordinates (the
    // relaxation's stop must not take small second derivatives for converged ones).
    for (const double scale : {1e-12, 1e-6, 1.0, 1e6, 1e12}) {
        SCOPED_TRACE(scale);
        const Points p =
            sample({0, 0.7, 1.1, 2, 3.4, 4, 5.5}, [scale](double x) { return scale * (std::sin(x) + 0.1 * x * x); });
        Vec y2;
        kes::spline(p.x, p.y, p.n, y2);
        EXPECT_EQ(y2(1), 0.0);
        EXPECT_EQ(y2(p.n), 0.0);
        // The relaxation's second derivatives are the elimination's to within rounding, the same
        // share of them at every scale (a stop at corrections of 1e-8 left them a share of 1e-8
        // off below 1, and closer above).
        Vec s;
        kes::relaxed_second_derivatives(p.x, p.y, p.n, s);
        double largest = 0;
        for (int i = 1; i <= p.n; ++i)
            largest = std::max(largest, std::fabs(y2(i)));
        for (int i = 1; i <= p.n; ++i)
            EXPECT_NEAR(s(i), y2(i), 1e-13 * largest) << i;
        const double h = 1e-6;
        for (const double xv : {0.2, 1.1, 2.5, 5.0}) {
            const double central =
                (kes::splint(p.x, p.y, y2, p.n, xv + h) - kes::splint(p.x, p.y, y2, p.n, xv - h)) / (2 * h);
            EXPECT_NEAR(kes::spline_derivative(p.n, p.x, p.y, xv), central, 1e-7 * scale) << xv;
        }
        // The integral from x(1) to x(n) against a fine midpoint rule on splint.
        double midpoint = 0;
        const int steps = 20000;
        const double width = (p.x(p.n) - p.x(1)) / steps;
        for (int k = 0; k < steps; ++k)
            midpoint += width * kes::splint(p.x, p.y, y2, p.n, p.x(1) + (k + 0.5) * width);
        EXPECT_NEAR(kes::spline_integral(p.n, p.x, p.y), midpoint, 1e-7 * scale);
    }
}

TEST(ExactCases, TwoPointsGiveTheChordAndTheTrapezoid)
{
    const Vec x{1, 4};
    const Vec y{2, 11};
    EXPECT_EQ(kes::spline_derivative(2, x, y, 2.5), 3.0);
    EXPECT_EQ(kes::spline_integral(2, x, y), 3 * (2 + 11) / 2.0);
}

TEST(ExactCases, GaussLegendreOneAndTwoNodes)
{
    Vec x;
    Vec w;
    kes::gauleg(1.0, 3.0, 1, x, w);
    EXPECT_NEAR(x(1), 2.0, 1e-15);
    EXPECT_NEAR(w(1), 2.0, 1e-15);

    kes::gauleg(1.0, 3.0, 2, x, w);
    EXPECT_NEAR(x(1), 2.0 - 1.0 / std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(x(2), 2.0 + 1.0 / std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(w(1), 1.0, 1e-12);
    EXPECT_NEAR(w(2), 1.0, 1e-12);

    // Reversed bounds: negative weights; n below 1 leaves the arrays alone.
    kes::gauleg(3.0, 1.0, 1, x, w);
    EXPECT_NEAR(w(1), -2.0, 1e-15);
    Vec untouched{7};
    Vec untouched_w{8};
    kes::gauleg(0, 1, 0, untouched, untouched_w);
    EXPECT_EQ(untouched, Vec{7});

    // Five nodes integrate a polynomial of degree 9 exactly.
    kes::gauleg(-1.0, 2.0, 5, x, w);
    double sum = 0;
    for (int i = 1; i <= 5; ++i)
        sum += w(i) * std::pow(x(i), 9);
    EXPECT_NEAR(sum, (std::pow(2.0, 10) - 1.0) / 10.0, 1e-9);
}

TEST(ExactCases, SimpsonOnParabolas)
{
    // Unequal spacing, exact on a parabola.
    const Points p = sample({0, 0.5, 2, 2.2, 3}, [](double x) { return 3 * x * x - x + 2; });
    const auto antiderivative = [](double x) { return x * x * x - x * x / 2 + 2 * x; };
    EXPECT_NEAR(kes::simpson_integral(p.n, p.x, p.y), antiderivative(3) - antiderivative(0), 1e-12);
    // With an even count the last interval is left out.
    EXPECT_NEAR(kes::simpson_integral(4, p.x, p.y), antiderivative(2) - antiderivative(0), 1e-12);
}

TEST(ExactCases, LagrangeWithFourPointsIsExactOnACubic)
{
    const Points p = sample({-1, 0, 0.5, 1.5, 2, 3.5, 4}, cubic);
    // Inside, at a data point, and near the end where the window takes the last four points.
    for (const double xv : {-1.0, 0.3, 1.5, 2.7, 3.6, 4.0})
        EXPECT_NEAR(kes::lagrange_derivative(3, p.x, p.y, p.n, xv), cubic_slope(xv), 1e-11) << xv;
    // Three points (m = 2) are exact on a parabola up to the last point.
    const Points q = sample({0, 1, 3, 4}, [](double x) { return x * x - 3 * x; });
    for (const double xv : {0.0, 2.0, 3.9, 4.0})
        EXPECT_NEAR(kes::lagrange_derivative(2, q.x, q.y, q.n, xv), 2 * xv - 3, 1e-12) << xv;
}

TEST(Differentiation, TheThreeMethodsOnACubic)
{
    const Points p = sample({0, 0.5, 1, 1.5, 2, 2.5, 3}, cubic);
    const auto r = kes::differentiate_all(p.x, p.y, p.n, 1.2);
    EXPECT_NEAR(r[Differentiation::lagrange].get(), cubic_slope(1.2), 1e-12);
    // The natural spline bends differently near the ends; inside it follows the cubic closely.
    EXPECT_NEAR(r[Differentiation::spline].get(), cubic_slope(1.2), 0.05);
    EXPECT_NEAR(r[Differentiation::standa].get(), r[Differentiation::spline].get(), 1e-4);
}

// The exact slope of the natural spline through the points (the tridiagonal construction): the
// derivative of its cubic on the interval holding xv.
double exact_spline_slope(const Points& p, double xv)
{
    Vec y2;
    kes::spline(p.x, p.y, p.n, y2);
    int k = 1;
    while (k < p.n - 1 && p.x(k + 1) <= xv)
        ++k;
    const double h = p.x(k + 1) - p.x(k);
    const double a = (p.x(k + 1) - xv) / h;
    const double b = (xv - p.x(k)) / h;
    return (p.y(k + 1) - p.y(k)) / h - (3 * a * a - 1) / 6 * h * y2(k) + (3 * b * b - 1) / 6 * h * y2(k + 1);
}

// The steepest chord of the points: the size of the slopes the data have.
double steepest_chord(const Points& p)
{
    double steepest = 0;
    for (int i = 1; i < p.n; ++i)
        steepest = std::max(steepest, std::fabs((p.y(i + 1) - p.y(i)) / (p.x(i + 1) - p.x(i))));
    return steepest;
}

// STANDA, the difference quotient of the spline, against the spline's exact slope on readings of
// everyday units: frequencies in Hz, a day's temperatures against seconds, pressures in Pa,
// times in seconds since 1970 read every minute, x around 0 and near 1e9. Its step follows the
// scale of x (a fixed step of 1e-10 was 7.9 % off at 30000 Hz, 17 % at 70000 and gave 0 at 1e9).
TEST(Differentiation, StandaFollowsTheSplinesSlopeWhateverTheScaleOfX)
{
    const std::vector<double> day{10.9, 10.4, 10.1, 9.8, 9.6, 9.9, 10.8, 12.1, 13.6, 15.2, 16.7, 18.0, 19.1,
                                  19.9, 20.2, 20.1, 19.5, 18.4, 16.9, 15.4, 14.1, 13.0, 12.2, 11.5, 11.0};
    const std::vector<double> minutes{20.31, 20.62, 20.93, 21.27, 21.49, 21.71, 21.88, 22.02, 22.05, 22.01,
                                      21.93, 21.74, 21.52, 21.25, 20.97};
    const auto from_list = [](const std::vector<double>& xs, const std::vector<double>& ys) {
        Points p{Vec(static_cast<int>(xs.size())), Vec(static_cast<int>(xs.size())), static_cast<int>(xs.size())};
        for (int i = 1; i <= p.n; ++i) {
            p.x(i) = xs[static_cast<std::size_t>(i - 1)];
            p.y(i) = ys[static_cast<std::size_t>(i - 1)];
        }
        return p;
    };
    const struct {
        const char* what;
        Points p;
        std::vector<double> at;
    } cases[] = {
        {"resonance near 30000 Hz",
         sample(spaced(29000, 100, 21),
                [](double f) {
                    const double r = f / 30000;
                    return 1 / std::sqrt((1 - r * r) * (1 - r * r) + r * r / 400);
                }),
         {30000, 30050, 29000, 31000}},
        {"a sine near 70000 Hz", sample(spaced(60000, 1000, 21), [](double f) { return 2 + std::sin(f / 5000); }),
         {70000, 70500, 79999}},
        {"a day's temperatures against seconds", from_list(spaced(0, 3600, 25), day), {0, 1800, 43200, 50000, 86400}},
        {"barometric pressures in Pa", sample(spaced(0, 100, 21), [](double h) { return 101325 * std::exp(-h / 8434); }),
         {0, 1050, 1999, 2000}},
        {"pressures in Pa along a pipe", sample(spaced(0, 5, 11), [](double x) { return 250000 - 35 * x + 0.02 * x * x; }),
         {0, 12.5, 47}},
        {"seconds since 1970, read every minute", from_list(spaced(1.7e9, 60, 15), minutes), {1.7e9 + 30, 1.7e9 + 420, 1.7e9 + 830}},
        {"a line at 1 GHz", sample(spaced(1e9, 1e6, 21), [](double f) { return std::exp(-std::pow((f - 1.01e9) / 5e6, 2)); }),
         {1.0085e9, 1.01e9, 1.0123e9}},
        {"x around 0", sample(spaced(-1e-3, 1e-4, 21), [](double x) { return 1 + 300 * x + 2e4 * x * x; }), {0, 5e-5, -1e-3}},
        {"microseconds", sample(spaced(0, 1e-6, 21), [](double t) { return std::sin(2 * 3.14159265358979 * 1e5 * t); }),
         {7.3e-6, 1.5e-5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double tolerance = 1e-8 * steepest_chord(c.p);
        for (const double xv : c.at) {
            const auto r = kes::differentiate_all(c.p.x, c.p.y, c.p.n, xv);
            EXPECT_NEAR(r[Differentiation::standa].get(), exact_spline_slope(c.p, xv), tolerance) << xv;
            EXPECT_NEAR(r[Differentiation::spline].get(), exact_spline_slope(c.p, xv), tolerance) << xv;
        }
    }
}

// Adding a constant to the ordinates changes the Lagrange and spline slopes by no more than its
// own rounding, and level data have the slope 0 exactly by every method (the difference quotient
// of the spline gave rounding over 1e-10 before: -3.8E+04 for a level of 3E+10).
TEST(Differentiation, LevelDataHaveNoSlopeAndAnOffsetChangesNone)
{
    const std::vector<double> xs{0, 0.5, 1, 1.5, 2, 2.5, 3};
    const Points p = sample(xs, cubic);
    const Points lifted = sample(xs, [](double x) { return 1e8 + cubic(x); });
    for (const double xv : {0.2, 1.2, 2.9}) {
        const auto r = kes::differentiate_all(p.x, p.y, p.n, xv);
        const auto shifted = kes::differentiate_all(lifted.x, lifted.y, lifted.n, xv);
        for (const Differentiation method : {Differentiation::lagrange, Differentiation::spline})
            EXPECT_NEAR(shifted[method].get(), r[method].get(), 1e-6) << xv << " " << r[method].name;
        for (const double level : {0.1, 1e8, 3e10}) {
            const Points flat = sample(xs, [level](double) { return level; });
            for (const kes::MethodAnswer& answer : kes::differentiate_all(flat.x, flat.y, flat.n, xv).methods)
                EXPECT_EQ(answer.get(), 0.0) << xv << " " << level << " " << answer.name;
        }
    }
}

TEST(Integration, BoundsInEitherOrderAndEqual)
{
    const Points p = sample({0, 1, 2, 3, 4, 5}, [](double x) { return x * x; });
    const auto up = kes::integrate_all(p.x, p.y, p.n, 0.5, 4.2);
    const auto down = kes::integrate_all(p.x, p.y, p.n, 4.2, 0.5);
    const double exact = (4.2 * 4.2 * 4.2 - 0.125) / 3.0;
    EXPECT_NEAR(up[Integration::simpson].get(), exact, 1e-9);  // ends on parabolas, parabolas: exact for x^2
    EXPECT_NEAR(up[Integration::spline].get(), exact, 0.05);
    EXPECT_NEAR(up[Integration::gauleg].get(), exact, 0.05);
    for (const Integration method : {Integration::gauleg, Integration::spline, Integration::simpson})
        EXPECT_DOUBLE_EQ(down[method].get(), -up[method].get()) << up[method].name;

    for (const kes::MethodAnswer& answer : kes::integrate_all(p.x, p.y, p.n, 2, 2).methods)
        EXPECT_EQ(answer.get(), 0.0) << answer.name;

    // No data point strictly between the bounds: the spline is the trapezoid of the two ends (on
    // the natural spline of the data), Simpson's rule takes the midpoint as a third point.
    const auto narrow = kes::integrate_all(p.x, p.y, p.n, 2.2, 2.8);
    const kes::NaturalSpline s(p.x, p.y, p.n);
    EXPECT_NEAR(narrow[Integration::spline].get(), 0.6 * (s(2.2) + s(2.8)) / 2, 1e-12);
    EXPECT_NEAR(narrow[Integration::simpson].get(), (2.8 * 2.8 * 2.8 - 2.2 * 2.2 * 2.2) / 3, 1e-12);
}

// Readings odd about the centre of a range integrate over it to 0, and readings even about x have
// the slope 0 there: the methods gave rounding, 1e-17 and the like, different for each, shown as
// such, and the spread divided it by its own mean: 133 to 1180 % with the nonsmooth warning for
// methods that agree to rounding. The spline's relaxation stopped where its corrections were below
// 1e-8, or 1e-8 of the second derivatives below 1: its integral of sin x over -2..2 was 1.7e-13 off
// 0 at one scale and at rounding at another. Such a result is 0 and the methods agree, in any units
// of x and y, the centre at 0 or beside readings of 300 (symmetric only to the rounding of 300).
TEST(ResultsWithinRounding, OddIntegralsEvenSlopesAndOddValuesAtTheCentreAreZeroAndAgreeInAnyUnits)
{
    enum class Page { interpolation, differentiation, integration };
    const auto sine = [](double v) { return std::sin(v); };
    const auto line = [](double v) { return 0.85 * v; };
    const auto square = [](double v) { return v * v; };
    const struct {
        const char* what;
        std::vector<double> xs;
        std::function<double(double)> f;
        Page page;
        double a;      // the x of the value or slope, or the lower bound
        double b = 0;  // the upper bound
    } cases[] = {
        {"sin x from -2 to 2", spaced(-2, 0.1, 41), sine, Page::integration, -2, 2},
        {"sin x between readings", spaced(-2, 0.1, 41), sine, Page::integration, -1.55, 1.55},
        {"sin x from 2 down to -2", spaced(-2, 0.1, 41), sine, Page::integration, 2, -2},
        {"0.85 x", spaced(-2, 0.1, 41), line, Page::integration, -2, 2},
        {"x^3 - 2x", spaced(-2, 0.1, 41), [](double v) { return v * v * v - 2 * v; }, Page::integration, -2, 2},
        {"a Hall voltage swept over 20 readings", spaced(-19, 2, 20), line, Page::integration, -19, 19},
        {"tanh x over part of the readings", spaced(-3, 0.3, 21), [](double v) { return std::tanh(v); },
         Page::integration, -1.5, 1.5},
        {"sin (x - 300)", spaced(298, 0.1, 41), [](double v) { return std::sin(v - 300); }, Page::integration, 298, 302},
        {"x^2 at a reading", spaced(-2, 0.1, 41), square, Page::differentiation, 0},
        {"x^2 between readings", spaced(-1.9, 0.2, 20), square, Page::differentiation, 0},
        {"3 + x^2", spaced(-2, 0.1, 41), [](double v) { return 3 + v * v; }, Page::differentiation, 0},
        {"(x - 300)^2", spaced(298, 0.1, 41), [](double v) { return (v - 300) * (v - 300); }, Page::differentiation, 300},
        {"sin (x - 300) between readings", spaced(298.05, 0.1, 40), [](double v) { return std::sin(v - 300); },
         Page::interpolation, 300},
    };
    const auto expect_zero_in_agreement = [](const auto& answers) {
        for (const kes::MethodAnswer& answer : answers.methods)
            EXPECT_EQ(answer.get(), 0.0) << answer.name;
        const kes::Comparison comparison = kes::compare_answers(answers);
        EXPECT_TRUE(comparison.compared);
        EXPECT_EQ(comparison.spread, 0.0);
    };
    for (const auto& c : cases) {
        const Points p = sample(c.xs, c.f);
        for (const double x_scale : {1e-9, 1e-3, 1.0, 1e6, 1e12}) {
            for (const double y_scale : {1e-9, 1.0, 1e12}) {
                SCOPED_TRACE(testing::Message() << c.what << ", x times " << x_scale << ", y times " << y_scale);
                Vec x(p.n);
                Vec y(p.n);
                for (int i = 1; i <= p.n; ++i) {
                    x(i) = p.x(i) * x_scale;
                    y(i) = p.y(i) * y_scale;
                }
                switch (c.page) {
                case Page::interpolation:
                    expect_zero_in_agreement(kes::interpolate_all(x, y, p.n, c.a * x_scale));
                    break;
                case Page::differentiation:
                    expect_zero_in_agreement(kes::differentiate_all(x, y, p.n, c.a * x_scale));
                    break;
                case Page::integration:
                    expect_zero_in_agreement(kes::integrate_all(x, y, p.n, c.a * x_scale, c.b * x_scale));
                    break;
                }
            }
        }
    }
}

// Methods that disagree beyond rounding about a result near 0 still spread as the mean gives it,
// in any units: the slope of |x| at its kink (LAGRANGE takes the readings from 0 upwards, 1; the
// spline is even, 0) and the integral of a step over a range whose ends lie alike on either side
// of it (the natural spline through the integration points gives 0, the parabolas do not).
TEST(ResultsWithinRounding, MethodsThatDisagreeAboutZeroStillSpread)
{
    const Points kink = sample(spaced(-2, 0.1, 41), [](double v) { return std::fabs(v); });
    const Points step = sample(spaced(-10, 1, 21), [](double v) { return v > 0.5 ? 1.0 : -1.0; });
    for (const double x_scale : {1e-9, 1.0, 1e12}) {
        for (const double y_scale : {1e-9, 1.0, 1e12}) {
            SCOPED_TRACE(testing::Message() << "x times " << x_scale << ", y times " << y_scale);
            const auto scaled = [&](const Points& p) {
                Points s = p;
                for (int i = 1; i <= p.n; ++i) {
                    s.x(i) = p.x(i) * x_scale;
                    s.y(i) = p.y(i) * y_scale;
                }
                return s;
            };
            const Points k = scaled(kink);
            const auto slopes = kes::differentiate_all(k.x, k.y, k.n, 0.0);
            EXPECT_NEAR(slopes[Differentiation::lagrange].get(), y_scale / x_scale, 1e-12 * y_scale / x_scale);
            EXPECT_EQ(slopes[Differentiation::standa].get(), 0.0);
            EXPECT_EQ(slopes[Differentiation::spline].get(), 0.0);
            EXPECT_NEAR(kes::compare_answers(slopes).spread, 4.0 / 3.0, 1e-9);  // (0, 1, 0): mean 1/3

            const Points s = scaled(step);
            const auto areas = kes::integrate_all(s.x, s.y, s.n, -2 * x_scale, 3 * x_scale);
            EXPECT_EQ(areas[Integration::spline].get(), 0.0);
            EXPECT_GT(std::fabs(areas[Integration::simpson].get()), 0.1 * x_scale * y_scale);
            EXPECT_GT(kes::compare_answers(areas).spread, 1.0);
        }
    }
}

TEST(Spread, MeanAbsoluteDeviationOverTheMean)
{
    const struct {
        double r1, r2, r3;
        double rounding;  // of what the results compute
        double spread;
    } cases[] = {
        {1, 2, 3, 0, (2.0 / 3.0) / 2},  // mean 2, deviations 1, 0, 1
        {5, 5, 5, 0, 0},
        {0, 0, 0, 0, 0},
        {-1, 0, 1, 0, (2.0 / 3.0) / 1},  // mean 0: against the largest magnitude
        {-2, -2, -2, 0, 0},
        // A mean within rounding is no size either: against the largest magnitude.
        {-1e-10, 0, 1.003e-10, 1e-12, (1.001e-10 + 1e-13 + 1.002e-10) / 3 / 1.003e-10},  // mean 1e-13
        // A mean clear of rounding keeps its place, however small.
        {2e-12, 3e-12, 4e-12, 1e-12, (2.0 / 3.0) / 3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(kes::spread_of_results({c.r1, c.r2, c.r3}, c.rounding), c.spread, 1e-12)
            << c.r1 << " " << c.r2 << " " << c.r3 << " " << c.rounding;
}

TEST(Relaxation, ACorrectionThatIsNotFiniteIsAnOverflow)
{
    // Ordinates whose differences overflow: the sweeps would otherwise end with NaN second
    // derivatives and a NaN result.
    Vec x{1, 2, 3, 4, 5, 6};
    Vec y{0, 1, 1.7e308, -1.7e308, 1, 0};
    EXPECT_EQ(error_number([&] { kes::spline_derivative(6, x, y, 2.5); }), 6);
    EXPECT_EQ(error_number([&] { kes::spline_integral(6, x, y); }), 6);
}

}  // namespace
