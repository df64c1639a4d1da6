#include <gtest/gtest.h>

#include "expr/RuntimeError.h"
#include "graph/GraphRanges.h"
#include "tests/support/ErrorNumber.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using kes::testing::error_number;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A state with x and curves given as columns of values; every curve visible.
kes::GraphState state_with(const std::vector<std::vector<double>>& columns)
{
    kes::GraphState s;
    s.axis_ticks = 10;
    s.n_curves = static_cast<int>(columns.size()) - 1;
    s.n_points = static_cast<int>(columns[0].size());
    s.curve_data = kes::Mat(s.n_curves + 1, s.n_points);
    for (int col = 1; col <= s.n_curves + 1; ++col)
        for (int p = 1; p <= s.n_points; ++p) s.curve_data(col, p) = columns[col - 1][p - 1];
    s.curve_visible.assign(s.n_curves + 1, true);
    return s;
}

struct Bounds {
    double x_min, x_max, y_min, y_max;
};

Bounds ranges_of(const kes::GraphState& s)
{
    Bounds b{0, 0, 0, 0};
    kes::find_axis_ranges(s, s.curve_data, b.y_min, b.y_max, b.x_min, b.x_max);
    return b;
}

TEST(AxisRanges, BoundsMoveOutwardToTheTickUnitUnlessZoomed)
{
    const struct {
        const char* what;
        std::vector<double> x, y;
        bool x_zoom, y_zoom;
        int ticks;
        Bounds expected;
    } cases[] = {
        {"x rounded to whole units", {-3.2, 47.5}, {2, 37}, false, false, 10, {-4, 48, 2, 37}},
        {"x zoomed keeps the data", {-3.2, 47.5}, {2, 37}, true, false, 10, {-3.2, 47.5, 2, 37}},
        {"small y, unit 0.001", {0, 1}, {0.0123, 0.0456}, true, false, 10, {0, 1, 0.012, 0.046}},
        {"constant y widened by one", {0, 1}, {5, 5}, true, false, 10, {0, 1, 4, 6}},
        {"ticks below 1 count as 10", {-3.2, 47.5}, {2, 37}, false, true, 0, {-4, 48, 2, 37}},
    };
    for (const auto& c : cases) {
        kes::GraphState s = state_with({c.x, c.y});
        s.x_zoom = c.x_zoom;
        s.y_zoom = c.y_zoom;
        s.axis_ticks = c.ticks;
        const Bounds b = ranges_of(s);
        EXPECT_NEAR(b.x_min, c.expected.x_min, 1e-12) << c.what;
        EXPECT_NEAR(b.x_max, c.expected.x_max, 1e-12) << c.what;
        EXPECT_NEAR(b.y_min, c.expected.y_min, 1e-12) << c.what;
        EXPECT_NEAR(b.y_max, c.expected.y_max, 1e-12) << c.what;
    }
}

TEST(AxisRanges, HiddenCurvesLeaveTheYAxisButTheirPointsStillSpanX)
{
    kes::GraphState s = state_with({{0, 1, 2}, {1, 2, 3}, {-500, 900, 40}});
    s.curve_visible[2] = false;
    const Bounds b = ranges_of(s);
    EXPECT_DOUBLE_EQ(b.y_min, 1);
    EXPECT_DOUBLE_EQ(b.y_max, 3);
    EXPECT_DOUBLE_EQ(b.x_max, 2);

    // With nothing visible the bounds are not touched.
    s.curve_visible[1] = false;
    double y_min = 7, y_max = 8, x_min = 9, x_max = 10;
    kes::find_axis_ranges(s, s.curve_data, y_min, y_max, x_min, x_max);
    EXPECT_EQ(y_min + y_max + x_min + x_max, 34);
}

TEST(AxisRanges, EqualXValuesAndUnrepresentableBoundsAreRaised)
{
    for (const bool zoom : {false, true}) {
        kes::GraphState s = state_with({{2, 2, 2}, {1, 2, 3}});
        s.x_zoom = zoom;
        try {
            ranges_of(s);
            ADD_FAILURE() << "no error";
        } catch (const kes::RuntimeError& e) {
            EXPECT_EQ(e.number(), 8888);
            EXPECT_EQ(e.description(), "Graph cannot be plotted when all x values are the same.");
        }
    }
    kes::GraphState wide = state_with({{-1e308, 1e308}, {1, 2}});
    wide.x_zoom = false;
    EXPECT_EQ(error_number([&] { ranges_of(wide); }), kes::RuntimeError::kOverflow);
}

TEST(LabelFormats, FixedFormatOnlyWhileNumbersAreModerateAndApart)
{
    const struct {
        double lo, hi;
        const char* expected;
    } cases[] = {
        {0, 10000, "0.00"},        {0, 10001, "0.00E-0"},   {100, 100.005, "0.00E-0"},
        {0, 0.0005, "0.00E-0"},    {0.0123, 0.0456, "0.00"}, {-0.0005, 0.0005, "0.00E-0"},
    };
    for (const auto& c : cases) {
        kes::GraphState s;
        s.x_label_format = "0.00";
        s.y_label_format = "0.00";
        s.x_min = c.lo, s.x_max = c.hi, s.y_min = c.lo, s.y_max = c.hi;
        kes::choose_label_formats(s);
        EXPECT_EQ(s.x_label_format, c.expected) << c.lo << " " << c.hi;
        EXPECT_EQ(s.y_label_format, c.expected) << c.lo << " " << c.hi;
    }
    // Never set back to a fixed format.
    kes::GraphState s;
    s.x_label_format = "0.00E-0";
    s.x_min = 0, s.x_max = 1;
    kes::choose_label_formats(s);
    EXPECT_EQ(s.x_label_format, "0.00E-0");
}

// The plain quadratic selection sort the order must reproduce, exchange by exchange.
std::vector<int> quadratic_selection_order(std::vector<double> x)
{
    const int n = static_cast<int>(x.size());
    std::vector<int> order(n + 1);
    for (int p = 0; p <= n; ++p) order[p] = p;
    x.insert(x.begin(), 0);
    for (int i = 1; i <= n - 1; ++i) {
        int m = i;
        for (int j = i + 1; j <= n; ++j)
            if (x[j] < x[m]) m = j;
        if (m != i) {
            std::swap(x[i], x[m]);
            std::swap(order[i], order[m]);
        }
    }
    return order;
}

TEST(SortByX, SameOrderAsTheSelectionSortWithTiesNaNsAndSignedZeros)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> small(0, 6);
    std::vector<std::vector<double>> inputs = {
        {3, 1, 2},
        {2, 1, 2, 1, 2, 1},          // ties: equal x lose their order
        {kNaN, 3, 1, 2},             // nothing is below a NaN at the front
        {3, kNaN, 1, kNaN, 0, 2},    // NaNs further on never move
        {0.0, -0.0, 0.0, -1, -0.0},  // signed zeros are equal
        {1, 2, 3, 4},
        {},
        {5},
    };
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 200; ++trial) {
        // Small whole numbers give many ties; fractions give none.
        std::vector<double> x(1 + trial % 40);
        for (double& v : x) v = small(random) == 6 ? kNaN : trial % 2 ? small(random) : unit(random);
        inputs.push_back(x);
    }
    for (const std::vector<double>& x : inputs) {
        kes::GraphState s = state_with({x});
        const std::vector<int> order = kes::selection_sort_order(s.curve_data, s.n_points);
        EXPECT_EQ(order, quadratic_selection_order(x)) << "n = " << x.size();
    }
}

TEST(SortByX, WholePointsMove)
{
    kes::GraphState s = state_with({{3, 1, 2}, {30, 10, 20}, {-3, -1, -2}});
    kes::sort_data_by_x(s.curve_data, 3, 2);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(s.curve_data(1, p), p);
        EXPECT_EQ(s.curve_data(2, p), 10 * p);
        EXPECT_EQ(s.curve_data(3, p), -p);
    }
}

TEST(MarkerSizes, HalfAndDotSizesFollowTheMarkerSize)
{
    const struct {
        int m, h, q;
    } cases[] = {{40, 33, 11}, {15, 12, 4}, {21, 18, 6}, {1, 1, 0}, {30, 25, 8}, {301, 251, 84}};
    for (const auto& c : cases) {
        kes::GraphState s;
        kes::set_marker_size(s, c.m);
        EXPECT_EQ(s.marker_half_size, c.h) << c.m;
        EXPECT_EQ(s.marker_dot_size, c.q) << c.m;
    }
}

}  // namespace
