/*
 * Checks the graph drawing routines by running them on a RecordingSurface and reading back its log
 * of Calls (op, coordinates, colour, pen width, font, text) instead of pixels. The graph() helper
 * builds a GraphState with fixed margins, fonts, bounds and curve data, and each test changes a
 * few fields before it calls the drawing routines. One marker test draws through a PainterSurface
 * into QImages so that two ways of drawing can be compared pixel for pixel. The function-curve
 * tests evaluate each sample again with their own clsParse to predict the calls. Errors thrown
 * while drawing are turned into numbers by error_number and compared with RuntimeError codes.
 */
#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/clsParse.h"
#include "graph/GraphDrawing.h"
#include "graph/GraphRanges.h"
#include "tests/support/ErrorNumber.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Op = kes::RecordingSurface::Op;
using Call = kes::RecordingSurface::Call;
using kes::testing::error_number;

// graph() sets a plot box of 7800 x 5300, which is this picture less the default margins: 9000 -
// 800 - 400 across and 6000 - 180 - 520 down.
constexpr double kWidth = 9000;  // the picture, twips
constexpr double kHeight = 6000;

// A graph state as a start-up leaves it: x = 0..n-1, curve i at height i + point/10, the plot
// box of the default margins on a 9000 x 6000 picture, bounds from 0 to 10 on both axes.
kes::GraphState graph(int n_curves, int n_points)
{
    kes::GraphState s;
    s.axis_ticks = 10;
    s.x_label_format = s.y_label_format = "0.00";
    s.margin_top = 180, s.margin_left = 800, s.margin_right = 400, s.margin_bottom = 520;
    s.plot_top = 180, s.plot_left = 800, s.plot_width = 7800, s.plot_height = 5300;
    s.n_curves = n_curves;
    s.n_points = n_points;
    // Indices start at 1. Row 1 holds the x values and row i + 1 holds curve i, so graph(1, 2)
    // gives row 1 = {0, 1} and row 2 = {1.1, 1.2}.
    s.curve_data = kes::Mat(n_curves + 1, n_points);
    // One more entry than there are rows: index 1 names the x column and index i + 1 names curve
    // i, while index 0 stays empty.
    s.curve_names.assign(n_curves + 2, QString());
    s.curve_names[1] = "x";
    // Indexed by curve number, from 1 to n_curves, unlike curve_names and the rows of curve_data.
    s.curve_visible.assign(n_curves + 1, true);
    for (int p = 1; p <= n_points; ++p) {
        s.curve_data(1, p) = p - 1;
        // For example, curve 2 at point 3 has height 2 + 0.3 = 2.3.
        for (int i = 1; i <= n_curves; ++i) s.curve_data(i + 1, p) = i + p / 10.0;
    }
    for (int i = 1; i <= n_curves; ++i) s.curve_names[i + 1] = QStringLiteral("y%1").arg(i);
    s.x_min = 0, s.x_max = 10, s.y_min = 0, s.y_max = 10;
    s.scatter_connected = true;
    s.draw_points = true;
    // The half-circle test reads this size back as an arc radius of 40.
    kes::set_marker_size(s, 40);
    s.axis_font = s.subtitle_font = {"Arial", false, false, 6.75};
    s.title_font = {"Arial", true, false, 9.75};
    // The fields are left, top, width and height. Width and height start at zero, and the legend
    // tests read the sizes that drawing fills in.
    s.legend_box = {3000, 1000, 0, 0};
    return s;
}

// Keeps the recorded Line calls of exactly this colour, in drawing order. Tests use it to pick out
// grey ticks or one curve's segments.
std::vector<Call> lines_in(const std::vector<Call>& calls, const QColor& colour)
{
    std::vector<Call> found;
    for (const Call& c : calls)
        if (c.op == Op::Line && c.color == colour) found.push_back(c);
    return found;
}

// ---- Axes

TEST(Axes, ElevenGreyTicksOnEachAxisAndTheFrameInItsWidth)
{
    kes::GraphState s = graph(1, 2);
    // The frame should be drawn with this pen width, while the ticks stay at width 1.
    s.border_width = 2;
    kes::RecordingSurface pic(kWidth, kHeight);
    pic.set_font(s.axis_font);
    kes::draw_axes(s, pic);
    // draw_axes works the plot size out again from the picture and the margins, and for this
    // picture it gives the same 7800 x 5300 that graph() set.
    EXPECT_EQ(s.plot_width, 7800);
    EXPECT_EQ(s.plot_height, 5300);

    const auto frames = pic.of(Op::Rectangle);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].pen_width, 2);
    EXPECT_EQ(frames[0].edge, kes::Edge::Crisp);
    // The frame runs from (margin_left, plot_top) to (800 + 7800, 180 + 5300).
    EXPECT_EQ(std::tie(frames[0].x1, frames[0].y1, frames[0].x2, frames[0].y2),
              std::make_tuple(800.0, 180.0, 8600.0, 5480.0));

    // axis_ticks = 10 gives 11 ticks per axis, and all 22 are grey. All y ticks are drawn before
    // any x tick.
    const auto ticks = lines_in(pic.calls, QColor(128, 128, 128));
    ASSERT_EQ(ticks.size(), 22u);
    for (int i = 0; i <= 10; ++i) {
        const Call& y_tick = ticks[i];
        // The y ticks run from the bottom up and are shifted 10 up: i = 0 gives y = 5470 and i =
        // 10 gives y = 170. Each tick is 60 long, from the left edge inward.
        const double y = 180 + 5300 - 5300.0 * i / 10 - 10;
        EXPECT_EQ(std::tie(y_tick.x1, y_tick.y1, y_tick.x2, y_tick.y2), std::make_tuple(800.0, y, 860.0, y));
        const Call& x_tick = ticks[11 + i];
        // The x ticks are also shifted 10, to the left: i = 0 gives x = 790 and each step adds
        // 780. Each tick is 70 tall and rises from the bottom edge.
        const double x = 800 + 7800.0 * i / 10 - 10;
        EXPECT_EQ(std::tie(x_tick.x1, x_tick.y1, x_tick.x2, x_tick.y2), std::make_tuple(x, 5410.0, x, 5480.0));
        EXPECT_EQ(y_tick.pen_width, 1);
        EXPECT_EQ(x_tick.edge, kes::Edge::Crisp);
    }
    const auto texts = pic.of(Op::Text);
    ASSERT_EQ(texts.size(), 23u);  // the x title, 11 y labels, 11 x labels
    EXPECT_EQ(texts[0].text, "x");
    // The x title is centred under the plot box (800 + 7800 / 2) and sits 230 below its bottom
    // edge.
    EXPECT_EQ(std::tie(texts[0].x1, texts[0].y1), std::make_tuple(800 + 3900.0, 5480 + 230.0));
    EXPECT_EQ(texts[12].text, "0.00");
    // texts[12] is the first x label, coming after the title and the 11 y labels. It starts 100
    // left of the left edge and 50 below the frame.
    EXPECT_EQ(std::tie(texts[12].x1, texts[12].y1), std::make_tuple(800 - 10 - 90.0, 5480 + 50.0));
}

// A narrow or short graph leaves labels out rather than run them together, and its last x label
// ends within the picture instead of being cut at its edge.
TEST(Axes, LabelsOfANarrowGraphStandApartAndWithinThePicture)
{
    const struct {
        double width, height;
    } sizes[] = {{2200, 6000}, {3000, 1600}, {kWidth, kHeight}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        kes::GraphState s = graph(1, 2);
        // A wide range with fractional bounds gives long labels, which forces the labels to be
        // thinned on the narrow and short pictures.
        s.x_min = -12345.678, s.x_max = 98765.4321;
        s.y_min = 0, s.y_max = 1;
        kes::RecordingSurface pic(size.width, size.height);
        pic.set_font(s.axis_font);
        kes::draw_axes(s, pic);
        const auto texts = pic.of(Op::Text);
        std::vector<Call> x_labels, y_labels;
        for (std::size_t k = 1; k < texts.size(); ++k)  // the x title first
            (texts[k].y1 > s.plot_top + s.plot_height ? x_labels : y_labels).push_back(texts[k]);
        ASSERT_GE(x_labels.size(), 2u);
        ASSERT_GE(y_labels.size(), 2u);
        for (std::size_t k = 0; k < x_labels.size(); ++k) {
            const double w = pic.text_width(x_labels[k].text);
            EXPECT_GE(x_labels[k].x1, 0.0) << x_labels[k].text.toStdString();
            EXPECT_LE(x_labels[k].x1 + w, size.width) << x_labels[k].text.toStdString() << " is cut at the edge";
            if (k > 0) {
                // Each x label has to end strictly before the next one begins.
                EXPECT_LT(x_labels[k - 1].x1 + pic.text_width(x_labels[k - 1].text), x_labels[k].x1)
                    << x_labels[k - 1].text.toStdString() << " runs into " << x_labels[k].text.toStdString();
            }
        }
        // The y labels come bottom-up, so each earlier label has the larger y1. The gap between
        // them has to be at least a text height.
        for (std::size_t k = 1; k < y_labels.size(); ++k)
            EXPECT_GE(y_labels[k - 1].y1 - y_labels[k].y1, pic.text_height(y_labels[k].text))
                << y_labels[k - 1].text.toStdString() << " runs into " << y_labels[k].text.toStdString();
        // The first labels stay: the graph still says where its axes begin.
        EXPECT_EQ(x_labels.front().text, kes::axis_tick_labels(s.x_min, s.x_max, 10, s.x_label_format).front());
    }
}

TEST(Axes, NoSixteenBitLimitsAndTicksBelowOneCountAsTen)
{
    kes::GraphState s = graph(1, 2);
    // A tick count below one is treated as 10, so the 22 grey lines are still expected.
    s.axis_ticks = 0;
    kes::RecordingSurface pic(60000, 40000);
    pic.set_font(s.axis_font);
    kes::draw_axes(s, pic);
    // On a picture of 60000 x 40000 the plot keeps its full size (60000 - 1200 and 40000 - 700),
    // with no clipping to a 16-bit range.
    EXPECT_EQ(s.plot_width, 60000 - 1200);
    EXPECT_EQ(s.plot_height, 40000 - 700);
    EXPECT_EQ(lines_in(pic.calls, QColor(128, 128, 128)).size(), 22u);
    // Both points of curve 1, (0, 1.1) and (1, 1.2), lie within 0..10 and are drawn as circles.
    kes::draw_scatter_curves(s, pic);
    EXPECT_EQ(pic.of(Op::Circle).size(), 2u);

    // A legend of many curves with large markers is taller than 32767 twips.
    kes::GraphState many = graph(120, 2);
    kes::set_marker_size(many, 300);
    kes::draw_legend_and_titles(many, pic);
    // 2.2 x 300 x 121 = 79860 twips, well past 32767, for a legend of 120 curves.
    EXPECT_DOUBLE_EQ(many.legend_box.height, 2.2 * 300 * 121);
}

TEST(Axes, YLabelsFromTheBottomUpCentredInTheLeftMarginOrAtTen)
{
    kes::GraphState s = graph(1, 2);
    // With four ticks from 0 to 1 the labels step by 0.25 and fit the "0.00" format.
    s.axis_ticks = 4;
    s.y_min = 0, s.y_max = 1;
    kes::RecordingSurface pic(kWidth, kHeight);
    pic.set_font(s.axis_font);
    kes::draw_axes(s, pic);
    const auto texts = pic.of(Op::Text);
    const char* expected[] = {"0.00", "0.25", "0.50", "0.75", "1.00"};
    for (int i = 0; i <= 4; ++i) {
        const Call& label = texts[1 + i];
        EXPECT_EQ(label.text, expected[i]);
        const double y = 180 + 5300 - 5300.0 * i / 4 - 10;
        // Each label's top sits 100 above its tick, whose y follows the same bottom-up formula as
        // the ticks.
        EXPECT_EQ(label.y1, y - 100);
        // The label is centred on 400, half the 800 left margin, with 10 as the floor that the
        // second half of the test reaches.
        EXPECT_EQ(label.x1, kes::positive_or(400 - pic.text_width(label.text) / 2, 10));
        EXPECT_GT(label.x1, 10);
    }

    // A label at least as wide as the margin starts at 10.
    s.y_label_format = "0.0000000000E+00";
    s.margin_left = 400;
    pic.calls.clear();
    kes::draw_axes(s, pic);
    EXPECT_EQ(pic.of(Op::Text)[1].x1, 10);
}

TEST(Axes, LabelsInTheWindowsOwnFormatsTakeTheDecimalsTheirTickSpacingNeeds)
{
    const struct {
        const char* what;
        double lo, hi;
        int ticks;
        const char* format;
        std::vector<QString> labels;
    } cases[] = {
        {"spacing 0.005", 0.05, 0.1, 10, "0.00",
         {"0.050", "0.055", "0.060", "0.065", "0.070", "0.075", "0.080", "0.085", "0.090", "0.095", "0.100"}},
        {"spacing not a power of ten", 0.0123, 0.0456, 5, "0.00",
         {"0.012", "0.019", "0.026", "0.032", "0.039", "0.046"}},
        {"scientific labels of a narrow range", 100, 100.005, 5, "0.00E-0",
         {"1.00000E2", "1.00001E2", "1.00002E2", "1.00003E2", "1.00004E2", "1.00005E2"}},
        {"labels apart already", 0, 1, 4, "0.00", {"0.00", "0.25", "0.50", "0.75", "1.00"}},
        {"the user's own format stands", 0.05, 0.1, 5, "0.0", {"0.1", "0.1", "0.1", "0.1", "0.1", "0.1"}},
    };
    for (const auto& c : cases) {
        kes::GraphState s = graph(1, 2);
        s.axis_ticks = c.ticks;
        s.x_min = s.y_min = c.lo;
        s.x_max = s.y_max = c.hi;
        s.x_label_format = s.y_label_format = c.format;
        kes::RecordingSurface pic(kWidth, kHeight);
        pic.set_font(s.axis_font);
        kes::draw_axes(s, pic);
        std::vector<QString> y_labels, x_labels;
        const auto texts = pic.of(Op::Text);
        // There are 2 x (ticks + 1) labels plus the x title, so for 10 ticks the count is 23.
        ASSERT_EQ(texts.size(), 2 * (c.ticks + 1) + 1u) << c.what;  // the x title first
        for (int i = 0; i <= c.ticks; ++i) {
            y_labels.push_back(texts[1 + i].text);
            // The x labels follow all the y labels, from index 2 + ticks onward.
            x_labels.push_back(texts[2 + c.ticks + i].text);
        }
        EXPECT_EQ(y_labels, c.labels) << c.what;
        EXPECT_EQ(x_labels, c.labels) << c.what;
        // What the graph keeps, and saves, is the format it had.
        EXPECT_EQ(s.x_label_format, c.format) << c.what;
        EXPECT_EQ(s.y_label_format, c.format) << c.what;
    }
}

TEST(Axes, GridLinesSpanTheBoxOfTheCurrentMargins)
{
    kes::GraphState s = graph(1, 2);
    // With grid lines on, each of the 22 grey lines spans the whole plot box instead of being a
    // short tick.
    s.x_grid_lines = s.y_grid_lines = true;
    s.margin_left = 1000;
    s.margin_bottom = 1000;
    kes::RecordingSurface pic(kWidth, kHeight);
    pic.set_font(s.axis_font);
    kes::draw_axes(s, pic);
    const auto ticks = lines_in(pic.calls, QColor(128, 128, 128));
    ASSERT_EQ(ticks.size(), 22u);
    for (int i = 0; i <= 10; ++i) {
        // The lines follow margins changed after graph(), not the plot_left and plot_top that
        // graph() stored.
        EXPECT_EQ(ticks[i].x1, 1000);
        EXPECT_EQ(ticks[i].x2, 1000 + s.plot_width);
        EXPECT_EQ(ticks[11 + i].y1, 180);
        // The x grid lines run from the top margin (180) down to the picture height less the new
        // bottom margin, 6000 - 1000.
        EXPECT_EQ(ticks[11 + i].y2, 6000 - 1000);
    }
    // An empty x name prints no title.
    s.curve_names[1].clear();
    pic.calls.clear();
    kes::draw_axes(s, pic);
    // That leaves the 22 labels without the title.
    EXPECT_EQ(pic.of(Op::Text).size(), 22u);
}

// ---- Scatter curves and markers

TEST(ScatterCurves, SegmentsUnderMarkersAndOnlyBetweenPointsInRange)
{
    kes::GraphState s = graph(2, 5);
    kes::RecordingSurface pic(kWidth, kHeight);
    kes::draw_scatter_curves(s, pic);
    const QColor c1(0, 0, 128), c2(0, 128, 0);
    // Five points give four navy segments. Curve 1's markers are circles, so they add no navy
    // lines.
    EXPECT_EQ(lines_in(pic.calls, c1).size(), 4u + 0u);  // curve 1's markers are circles
    EXPECT_EQ(pic.of(Op::Circle).size(), 5u);
    EXPECT_EQ(pic.of(Op::Rectangle).size(), 5u);  // curve 2: hollow squares
    std::size_t last_segment = 0, first_marker = pic.calls.size();
    for (std::size_t k = 0; k < pic.calls.size(); ++k) {
        if (pic.calls[k].op == Op::Line) last_segment = k;
        // FillRectangle marks the markers' white backgrounds, so the first one is where marker
        // drawing begins.
        if (pic.calls[k].op == Op::FillRectangle) first_marker = std::min(first_marker, k);
    }
    EXPECT_LT(last_segment, first_marker) << "every segment lies under every marker";
    EXPECT_EQ(lines_in(pic.calls, c2).size(), 4u);

    // The first point lies on the frame (xn = 0) and is drawn; narrowing x drops the points
    // outside and the segments that touch them.
    s.x_min = 1.5;
    s.x_max = 3.5;
    pic.calls.clear();
    kes::draw_scatter_curves(s, pic);
    // Only the segment between those two points is left, because segments touching a dropped point
    // go too.
    EXPECT_EQ(lines_in(pic.calls, c1).size(), 1u);  // points 3 and 4 only
    EXPECT_EQ(pic.of(Op::Circle).size(), 2u);
}

TEST(ScatterCurves, OnePointHiddenCurvesAndTheTwoFlags)
{
    kes::GraphState s = graph(3, 1);
    // Hides curve 2, because curve_visible is indexed by curve number.
    s.curve_visible[2] = false;
    kes::RecordingSurface pic(kWidth, kHeight);
    kes::draw_scatter_curves(s, pic);
    // A single point gives no segments.
    EXPECT_TRUE(pic.of(Op::Line).empty());
    EXPECT_EQ(pic.of(Op::Circle).size(), 1u);       // curve 1
    EXPECT_EQ(pic.of(Op::Rectangle).size(), 1u);    // curve 3: square with dot
    // Curve 2 is hidden, so its marker adds nothing. The third fill is curve 3's dot, drawn after
    // its square and in its teal colour.
    EXPECT_EQ(pic.of(Op::FillRectangle).size(), 3u);  // two backgrounds and curve 3's dot
    EXPECT_EQ(pic.of(Op::FillRectangle)[2].color, QColor(0, 128, 128));

    s = graph(1, 4);
    s.draw_points = false;
    s.curve_width = 2.5;  // pens round half to even
    pic.calls.clear();
    kes::draw_scatter_curves(s, pic);
    EXPECT_EQ(pic.of(Op::Line).size(), 3u);
    // 2.5 rounds to 2 under half-to-even rounding.
    EXPECT_EQ(pic.of(Op::Line)[0].pen_width, 2);
    EXPECT_EQ(pic.of(Op::FillRectangle).size(), 0u);
    // The surface's pen width is back to 1 after drawing.
    EXPECT_EQ(pic.pen_width(), 1);

    s.draw_points = true;
    s.scatter_connected = false;
    pic.calls.clear();
    kes::draw_scatter_curves(s, pic);
    // With scatter_connected off only the four markers are drawn.
    EXPECT_TRUE(pic.of(Op::Line).empty());
    EXPECT_EQ(pic.of(Op::Circle).size(), 4u);
}

TEST(Markers, ColourAndShapeFollowTheCurveNumber)
{
    const struct {
        int curve;
        QColor colour;
        std::vector<Op> shape;  // the primitives after the white background
    } cases[] = {
        {1, {0, 0, 128}, {Op::Circle}},
        {2, {0, 128, 0}, {Op::Rectangle}},
        {6, {128, 128, 0}, {Op::FillRectangle}},
        {14, {0, 0, 0}, {Op::Line, Op::Line, Op::Line}},
        {15, {0, 0, 128}, {Op::Arc, Op::Line}},
        {24, {0, 255, 0}, {Op::Line, Op::Line, Op::Circle, Op::FillRectangle}},
        {36, {128, 128, 128}, {Op::Line, Op::Line, Op::Line, Op::FillRectangle}},
        {40, {255, 0, 0}, {Op::Line, Op::Line, Op::Line}},
        {41, {255, 0, 255}, {Op::Circle}},
    };
    const kes::GraphState s = graph(1, 1);
    for (const auto& c : cases) {
        kes::RecordingSurface pic(kWidth, kHeight);
        // The last argument is false here. The line-sample test passes true and gets a segment
        // instead of a shape.
        kes::draw_marker(pic, s, 1000, 2000, c.curve, false);
        ASSERT_FALSE(pic.calls.empty());
        const Call& background = pic.calls[0];
        EXPECT_EQ(background.op, Op::FillRectangle);
        EXPECT_EQ(background.color, QColor(255, 255, 255));
        EXPECT_EQ(std::tie(background.x1, background.y1, background.x2, background.y2),
                  std::make_tuple(967.0, 1967.0, 1033.0, 2033.0));
        std::vector<Op> shape;
        for (std::size_t k = 1; k < pic.calls.size(); ++k) {
            shape.push_back(pic.calls[k].op);
            // Every primitive after the background takes the curve's colour.
            EXPECT_EQ(pic.calls[k].color, c.colour) << "curve " << c.curve;
        }
        EXPECT_EQ(shape, c.shape) << "curve " << c.curve;
    }
}

// The markers of crowded curves, drawn a curve at a time, leave the picture that drawing each
// marker by itself leaves, pixel for pixel: six shapes, over their connecting lines, at pixel
// ratios 1 and 2.
TEST(Markers, CrowdedCurvesLeaveThePictureOfTheirMarkersDrawnOneByOne)
{
    kes::GraphState s = graph(6, 2500);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-0.5, 10.5);  // a few beyond the bounds
    std::normal_distribution<double> noise(0, 0.4);
    std::vector<double> xs(static_cast<std::size_t>(s.n_points));
    for (double& value : xs) value = x(random);
    // Sorting x gives short segments under the markers, as a table's columns give.
    std::sort(xs.begin(), xs.end());  // short segments under the markers, as a table's columns give
    for (int p = 1; p <= s.n_points; ++p) {
        s.curve_data(1, p) = xs[static_cast<std::size_t>(p) - 1];
        // Curves 1.5 apart, plus a sine wave and noise, make the markers of neighbouring curves
        // overlap.
        for (int i = 1; i <= s.n_curves; ++i) s.curve_data(i + 1, p) = 1.5 * i + std::sin(s.curve_data(1, p)) + noise(random);
    }
    for (const double ratio : {1.0, 2.0}) {
        const auto picture = [&](const std::function<void(kes::PainterSurface&)>& draw) {
            // The image is 96 dpi times the pixel ratio, and the surface scale is 96 x ratio /
            // 1440 pixels per twip (1440 twips to the inch). For ratio 2 that is 192 / 1440, about
            // 0.133.
            QImage image = kes::picture_image(kWidth, kHeight, 96, ratio);
            QPainter painter(&image);
            kes::PainterSurface pic(painter, kWidth, kHeight, 96 * ratio / 1440, ratio);
            pic.clear();
            draw(pic);
            return image;
        };
        const QImage at_once = picture([&](kes::PainterSurface& pic) { kes::draw_scatter_curves(s, pic); });
        const QImage one_by_one = picture([&](kes::PainterSurface& pic) {
            kes::GraphState lines_only = s;
            lines_only.draw_points = false;
            kes::draw_scatter_curves(lines_only, pic);
            // place() gives the picture position of a data point and returns false for points it
            // leaves out, so only placed points get a marker here.
            const kes::PointMapping mapping(s);
            double sx = 0, sy = 0;
            for (int i = 1; i <= s.n_curves; ++i)
                for (int p = 1; p <= s.n_points; ++p)
                    if (mapping.place(s.curve_data(1, p), s.curve_data(i + 1, p), sx, sy)) kes::draw_marker(pic, s, sx, sy, i, false);
        });
        // QImage equality compares every pixel, so any marker left out or drawn in another order
        // fails the test.
        EXPECT_TRUE(at_once == one_by_one) << "ratio " << ratio;
    }
}

TEST(Markers, HalfCirclesRunCounterclockwiseBetweenTheirAngles)
{
    const kes::GraphState s = graph(1, 1);
    const struct {
        int curve;
        double start, end;
    } cases[] = {{15, 0, 3.1415}, {16, 3.1415, 6.283}, {17, 1.57075, 4.71225}, {18, 4.71225, 1.57075}};
    for (const auto& c : cases) {
        kes::RecordingSurface pic(kWidth, kHeight);
        kes::draw_marker(pic, s, 0, 0, c.curve, false);
        const Call arc = pic.of(Op::Arc).at(0);
        // The arc radius equals the marker size that graph() set.
        EXPECT_EQ(arc.radius, 40);
        // Compared exactly: the angles have to be these literal values.
        EXPECT_EQ(arc.start, c.start);
        EXPECT_EQ(arc.end, c.end);
    }
}

TEST(Markers, LineSampleIsASegmentAcrossTheWhiteSquareInTheCurveWidth)
{
    kes::GraphState s = graph(1, 1);
    s.curve_width = 3;
    kes::RecordingSurface pic(kWidth, kHeight);
    // Curve 4 with the line-sample flag set gives one line over the white square instead of a
    // shape.
    kes::draw_marker(pic, s, 500, 500, 4, true);
    ASSERT_EQ(pic.calls.size(), 2u);
    EXPECT_EQ(pic.calls[0].op, Op::FillRectangle);
    const Call& sample = pic.calls[1];
    EXPECT_EQ(sample.op, Op::Line);
    // The segment spans the background's width, 500 +/- 33, at the centre height.
    EXPECT_EQ(std::tie(sample.x1, sample.y1, sample.x2, sample.y2), std::make_tuple(467.0, 500.0, 533.0, 500.0));
    // The pen takes the curve width, and the next check finds it restored to 1 afterwards.
    EXPECT_EQ(sample.pen_width, 3);
    EXPECT_EQ(sample.color, QColor(128, 0, 0));
    EXPECT_EQ(pic.pen_width(), 1);
}

TEST(Placement, TopPointJustAboveARoundedBoundIsStillDrawn)
{
    // The axis scaling's ceiling leaves a bound up to 1e-8 of a unit below the data.
    kes::GraphState s = graph(1, 2);
    // 1 - 5e-9 is within the 1e-8 allowance, so the point at x = 1 still counts as inside.
    s.x_max = 1 - 5e-9;
    s.x_min = 0;
    s.curve_data(1, 2) = 1;
    kes::RecordingSurface pic(kWidth, kHeight);
    kes::draw_scatter_curves(s, pic);
    EXPECT_EQ(pic.of(Op::Circle).size(), 2u);
    // At 1e-6 below, the point at x = 1 is outside and only x = 0 is drawn.
    s.x_max = 1 - 1e-6;
    pic.calls.clear();
    kes::draw_scatter_curves(s, pic);
    EXPECT_EQ(pic.of(Op::Circle).size(), 1u);
}

TEST(Placement, ZeroAndUnboundedSpansAreRaised)
{
    kes::GraphState s = graph(1, 2);
    s.x_max = s.x_min;
    kes::RecordingSurface pic(kWidth, kHeight);
    // A zero x span cannot be divided when a point is placed.
    EXPECT_EQ(error_number([&] { kes::draw_scatter_curves(s, pic); }), kes::RuntimeError::kDivisionByZero);
    s = graph(1, 2);
    // The span of 2e308 overflows a double when axes are drawn, which gives kOverflow.
    s.y_min = -1e308;
    s.y_max = 1e308;
    EXPECT_EQ(error_number([&] { kes::draw_axes(s, pic); }), kes::RuntimeError::kOverflow);
    // Nothing to place, nothing to divide.
    s = graph(1, 2);
    s.x_max = s.x_min;
    // With the only curve hidden, no point is placed, so the zero span is never divided.
    s.curve_visible[1] = false;
    EXPECT_EQ(error_number([&] { kes::draw_scatter_curves(s, pic); }), 0);
}

// ---- Laid out for a page

// A page of another size than the window's picture: the plot box takes the page within the
// margins, the boxes keep their places relative to it and stay inside the picture, and margins
// that would leave the plot less than half the page shrink in proportion.
TEST(PageLayout, PlotBoxBoxesAndMarginsFollowThePage)
{
    constexpr double kWindowPlotWidth = 7800, kWindowPlotHeight = 5300;  // of graph()'s picture
    kes::GraphState s = graph(2, 2);
    s.graph_title = "Title";
    s.title_box = {1100, 260, 0, 0};
    s.legend_box = {7000, 1000, 0, 0};  // near the plot box's right edge
    kes::RecordingSurface page(2 * kWidth, 2 * kHeight);
    // The last two arguments are the window's plot size, which the boxes' positions are scaled
    // from.
    kes::lay_out_for_page(s, page, kWindowPlotWidth, kWindowPlotHeight);
    EXPECT_EQ(s.margin_left, 800);
    EXPECT_EQ(s.margin_bottom, 520);
    // The page is 18000 x 12000, so the plot box is 18000 - 1200 wide and 12000 - 700 tall.
    EXPECT_EQ(s.plot_width, 2 * kWidth - 1200);
    EXPECT_EQ(s.plot_height, 2 * kHeight - 700);
    // Positions scale with the plot box: 1100 / 7800 x 16800 is about 2369.2 across, and 260 /
    // 5300 x 11300 is about 554.3 down.
    EXPECT_DOUBLE_EQ(s.title_box.left, 1100 / kWindowPlotWidth * s.plot_width);
    EXPECT_DOUBLE_EQ(s.title_box.top, 260 / kWindowPlotHeight * s.plot_height);
    page.set_font(s.title_font);
    // The title font is set on the page here only to measure the same text width for the
    // comparison.
    EXPECT_DOUBLE_EQ(s.title_box.width, page.text_width("Title")) << "measured on the page";
    EXPECT_DOUBLE_EQ(s.legend_box.left, 7000 / kWindowPlotWidth * s.plot_width);
    EXPECT_GT(s.legend_box.width, 0);

    // On a page smaller than the window the legend, no smaller, is held inside the picture.
    kes::GraphState small = graph(2, 2);
    // This place lies beyond the 3000 x 2000 page, so the legend has to be moved back inside it.
    small.legend_box = {7000, 5000, 0, 0};
    kes::RecordingSurface small_page(3000, 2000);
    kes::lay_out_for_page(small, small_page, kWindowPlotWidth, kWindowPlotHeight);
    EXPECT_GT(small.legend_box.width, 0);
    EXPECT_LE(small.legend_box.left + small.legend_box.width, 3000);
    EXPECT_LE(small.legend_box.top + small.legend_box.height, 2000);
    EXPECT_GE(small.legend_box.left, 0);

    // Margins wider than half the page shrink, keeping their proportions.
    kes::GraphState wide = graph(2, 2);
    // 9000 of margin across a 12000 page would leave 3000, less than half. Scaling by 2/3 gives
    // 4000 and 2000, which leaves exactly 6000.
    wide.margin_left = 6000, wide.margin_right = 3000, wide.margin_top = 100, wide.margin_bottom = 200;
    kes::RecordingSurface narrow_page(12000, 8000);
    kes::lay_out_for_page(wide, narrow_page, kWindowPlotWidth, kWindowPlotHeight);
    EXPECT_EQ(wide.margin_left, 4000);
    EXPECT_EQ(wide.margin_right, 2000);
    EXPECT_EQ(wide.margin_top, 100);
    EXPECT_EQ(wide.plot_width, 6000);
    // The top and bottom margins (300 on 8000) are small enough to stay, which leaves 8000 - 300.
    EXPECT_EQ(wide.plot_height, 7700);
}

// ---- Legend and titles

TEST(Legend, VisibleCurvesInTheirOwnColoursAndShortNames)
{
    kes::GraphState s = graph(5, 2);
    // Hides curves 2 and 4. The names below are at index curve + 1: curve 1 at 2, curve 3 at 4 and
    // curve 5 at 6.
    s.curve_visible[2] = s.curve_visible[4] = false;
    s.curve_names[2] = "first curve";
    s.curve_names[4] = "d = y1*2";
    s.curve_names[6] = "a b = c";
    kes::RecordingSurface pic(kWidth, kHeight);
    pic.set_font(s.axis_font);
    kes::draw_legend_and_titles(s, pic);
    std::vector<Call> rows;
    for (const Call& c : pic.of(Op::Text))
        if (c.text.startsWith("    ")) rows.push_back(c);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, "    first curve");
    // In these cases a name holding " = " is cut to its first word. "first curve", "x=y" and "flow
    // rate" stay whole.
    EXPECT_EQ(rows[1].text, "    d");
    EXPECT_EQ(rows[2].text, "    a");
    // Each row takes its curve's colour: curves 1, 3 and 5.
    EXPECT_EQ(rows[0].color, QColor(0, 0, 128));
    EXPECT_EQ(rows[1].color, QColor(0, 128, 128));
    EXPECT_EQ(rows[2].color, QColor(128, 0, 128));
    EXPECT_EQ(pic.of(Op::Circle).size(), 1u);  // curve 1's marker; curve 3 a square, curve 5 a triangle
    const double row_height = s.legend_box.height / 3;
    // With three rows, the second row's text sits 80 above the middle of its row and 30 + 80 in
    // from the legend's left.
    EXPECT_DOUBLE_EQ(rows[1].y1, s.legend_box.top + row_height * 1.5 - 80);
    EXPECT_EQ(rows[1].x1, s.legend_box.left + 30 + 80);
    EXPECT_EQ(kes::legend_name("x=y"), "x=y");
    EXPECT_EQ(kes::legend_name("flow rate"), "flow rate");
}

TEST(Legend, SizeWithLargeMarkersAndPlaceInsideThePlotBox)
{
    kes::GraphState s = graph(2, 2);
    kes::set_marker_size(s, 200);
    // The bounds lie beyond the 7800 x 5300 plot box, and the test expects them pulled back to a
    // third of it.
    s.legend_box = {9000, 5300, 0, 0};  // beyond the plot box: pulled back to a third of it
    kes::RecordingSurface pic(kWidth, kHeight);
    pic.set_font(s.axis_font);
    kes::draw_legend_and_titles(s, pic);
    // 1320 = 2.2 x 200 x 3 for two curves with marker size 200.
    EXPECT_DOUBLE_EQ(s.legend_box.height, 1320);
    EXPECT_DOUBLE_EQ(s.legend_box.left, 7800 / 3.0);
    EXPECT_DOUBLE_EQ(s.legend_box.top, 5300 / 3.0);
    // The width is that of the padded names, written as lines ending in CR LF, plus 600.
    EXPECT_DOUBLE_EQ(s.legend_box.width, pic.text_width("    y1   \r\n    y2   \r\n") + 600);

    // Without markers the samples are lines in the curve width.
    s.draw_points = false;
    pic.calls.clear();
    kes::draw_legend_and_titles(s, pic);
    // One line sample for each of the two curves.
    EXPECT_EQ(pic.of(Op::Line).size(), 2u);
}

TEST(Legend, NoVisibleCurveDrawsTitlesOnly)
{
    kes::GraphState s = graph(2, 2);
    s.curve_visible[1] = s.curve_visible[2] = false;
    s.graph_title = "Title";
    s.graph_subtitle = "Sub";
    kes::RecordingSurface pic(kWidth, kHeight);
    // fit_title_boxes has to run first so that title_box has a width before it is drawn and
    // checked.
    kes::fit_title_boxes(s, pic);
    kes::draw_legend_and_titles(s, pic);
    const auto texts = pic.of(Op::Text);
    // Only the title and the subtitle are drawn, in that order, with no legend rows or markers.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Title");
    EXPECT_TRUE(texts[0].font.bold);
    EXPECT_EQ(texts[1].text, "Sub");
    EXPECT_GT(s.title_box.width, 0);
    s.graph_title.clear();
    kes::fit_title_boxes(s, pic);
    // An empty title leaves a box of zero width.
    EXPECT_EQ(s.title_box.width, 0);
}

// ---- Function curves

struct FunctionCase {
    const char* expression;
    double x_min, x_max, y_min, y_max;
    // These are the expected counts of Point calls (places where the pen comes down) and Line
    // calls.
    int points, segments;
};

TEST(FunctionCurves, FortyOneSamplesWithGapsWhereTheyFailOrLeaveTheRange)
{
    const FunctionCase cases[] = {
        {"x^2", -2, 2, 0, 4, 1, 40},
        {"X^2", -2, 2, 0, 4, 1, 40},
        {"5", -2, 2, 0, 10, 1, 40},
        {"ln(x)", 0, 10, -10, 10, 1, 39},  // ln 0 is refused; the rest is drawn
        {"1/x", -1, 1, -25, 25, 2, 38},    // 1/0 is refused; both branches are drawn
        {"x^2", -2, 2, 1, 4, 2, 20},       // leaves the range below 1 and comes back
        {"y*x", -2, 2, 0, 4, 0, 0},        // an unknown variable draws nothing
    };
    for (const auto& c : cases) {
        kes::GraphState s = graph(1, 2);
        s.x_min = c.x_min, s.x_max = c.x_max, s.y_min = c.y_min, s.y_max = c.y_max;
        s.n_functions = 1;
        s.func_curves[1] = c.expression;
        s.func_visible[1] = true;
        kes::clsParse parser;
        kes::RecordingSurface pic(kWidth, kHeight);
        kes::draw_function_curves(s, pic, parser);
        EXPECT_EQ(static_cast<int>(pic.of(Op::Point).size()), c.points) << c.expression;
        EXPECT_EQ(static_cast<int>(pic.of(Op::Line).size()), c.segments) << c.expression;
        // Function curves are drawn in black only.
        for (const Call& call : pic.calls) EXPECT_EQ(call.color, QColor(0, 0, 0)) << c.expression;
        EXPECT_EQ(pic.pen_width(), 1);
    }
}

// The samples are evaluated in columns: the curve is the one drawn from each sample evaluated
// alone from the text, as it was, with rand drawn in the same order and x and X left at the
// last sample.
TEST(FunctionCurves, DrawWhatEachSampleEvaluatedAloneGives)
{
    const char* expressions[] = {"x^2 - X",       "ln(x)",          "1/(x - 1)",     "sqrt(x - 3) * x",
                                 "if x > 5 then ln(x - 6) else 1/(x - 2)", "exp(x * 80)", "rand(1) * x",
                                 "x + y",         "x +",            "fact(x)",       "psi(x - 4)", "3"};
    for (const char* expression : expressions) {
        kes::GraphState s = graph(1, 2);
        s.x_min = 0, s.x_max = 10, s.y_min = -5, s.y_max = 20;
        const kes::PointMapping mapping(s);
        // Reseeding makes the reference evaluation draw the same rand values as the plot below.
        kes::reseed_rand(3);
        // The samples drawn as the curve was drawn: a point where the pen comes down, a line
        // from the sample before while it stays down.
        std::vector<std::tuple<Op, double, double, double, double>> expected;
        bool pen_down = false;
        double previous_x = 0, previous_y = 0;
        kes::clsParse reference;
        for (int k = 0; k <= 40; ++k) {
            // Samples k = 0..40 span x_min to x_max evenly. k = 40 gives x_max exactly, which the
            // last check depends on.
            const double x = s.x_min + (s.x_max - s.x_min) * (k / 40.0);
            reference.modify_add_var_value("x", x);
            // Both cases of the name are set, as "X^2" in the previous test depends on.
            reference.modify_add_var_value("X", x);
            bool ok = false;
            std::string message;
            double value = 0, sx = 0, sy = 0;
            reference.Solve_expression(expression, ok, message, value);
            // A failed evaluation or a point outside the bounds lifts the pen, so the next good
            // sample starts with a Point again.
            if (!ok || !mapping.place(x, value, sx, sy)) {
                pen_down = false;
                continue;
            }
            expected.emplace_back(pen_down ? Op::Line : Op::Point, pen_down ? previous_x : sx,
                                  pen_down ? previous_y : sy, sx, sy);
            pen_down = true;
            previous_x = sx;
            previous_y = sy;
        }
        // Recording the next rand value checks that the plot makes exactly as many rand draws as
        // the reference.
        const double next_draw = kes::rand_value(1);

        kes::reseed_rand(3);
        kes::clsParse parser;
        kes::RecordingSurface pic(kWidth, kHeight);
        kes::plot_function_curve(s, pic, parser, expression);
        std::vector<std::tuple<Op, double, double, double, double>> drawn;
        for (const Call& call : pic.calls)
            if (call.op == Op::Line) drawn.emplace_back(call.op, call.x1, call.y1, call.x2, call.y2);
            else if (call.op == Op::Point) drawn.emplace_back(call.op, call.x1, call.y1, call.x1, call.y1);
        EXPECT_EQ(drawn, expected) << expression;
        EXPECT_EQ(kes::rand_value(1), next_draw) << expression;
        bool found = false;
        // X has to be left at the last sample, x_max = 10.
        EXPECT_EQ(parser.get_var("X", found), s.x_max) << expression;
    }
}

TEST(FunctionCurves, HiddenEmptyAndTooManyFunctions)
{
    kes::GraphState s = graph(1, 2);
    s.n_functions = 3;
    s.func_curves[1] = "x";
    s.func_curves[2] = "";
    s.func_curves[3] = "2";
    s.func_visible[1] = false;
    s.func_visible[2] = s.func_visible[3] = true;
    kes::clsParse parser;
    kes::RecordingSurface pic(kWidth, kHeight);
    kes::draw_function_curves(s, pic, parser);
    // "x" is hidden and "" is empty, so only the constant 2 is drawn, as 40 segments.
    EXPECT_EQ(pic.of(Op::Line).size(), 40u);  // only "2"
    s.n_functions = 31;
    // 31 functions is refused with a nonzero error number.
    EXPECT_NE(error_number([&] { kes::draw_function_curves(s, pic, parser); }), 0);
}

}  // namespace
