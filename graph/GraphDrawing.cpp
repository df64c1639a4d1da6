#include "graph/GraphDrawing.h"

#include "app/basGeneral_Lib.h"
#include "expr/ExprProgram.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "graph/GraphRanges.h"

#include <QPointF>

#include <cmath>
#include <limits>
#include <algorithm>
#include <functional>
#include <vector>

namespace kes {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
// The angles of the half-circle markers: just below pi, 2 pi, pi/2 and 3 pi/2.
constexpr double kHalfTurn = 3.1415;
constexpr double kFullTurn = 6.283;
constexpr double kQuarterTurn = 1.57075;
constexpr double kThreeQuarterTurn = 4.71225;
// How far beyond a bound a point may lie, as a fraction of the span, and still be drawn.
constexpr double kRangeTolerance = 1e-8;

constexpr int kTickColour = 8;
constexpr int kWhite = 15;

[[noreturn]] void raise_arithmetic(int number)
{
    throw RuntimeError(number, RuntimeError::arithmetic_description(number));
}

// A twips value computed in double precision, as a whole number; the overflow error when it is
// beyond the range of an int.
int whole_twips(double value)
{
    const double rounded = round_half_even(value);
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        raise_arithmetic(RuntimeError::kOverflow);
    return static_cast<int>(rounded);
}

int pen_of(double width) { return whole_twips(width); }

// Restores the pen width of 1 however a drawing step ends.
class PenReset {
public:
    explicit PenReset(DrawingSurface& pic) : pic_(pic) {}
    ~PenReset() { pic_.set_pen_width(1); }
    PenReset(const PenReset&) = delete;
    PenReset& operator=(const PenReset&) = delete;

private:
    DrawingSurface& pic_;
};

QColor curve_colour(int curve) { return palette_color(curve % 14); }

// What one marker needs; a figure of the surface draws it at any centre.
struct MarkerSpec {
    int curve;
    bool line_sample;
    double m, h, q;
    int sample_pen;
};

void plus(DrawingSurface& s, double x, double y, double a, const QColor& c)
{
    s.line(x - a, y, x + a, y, c);
    s.line(x, y - a, x, y + a, c);
}

void cross(DrawingSurface& s, double x, double y, double a, const QColor& c)
{
    s.line(x - a, y - a, x + a, y + a, c);
    s.line(x - a, y + a, x + a, y - a, c);
}

void marker_primitives(DrawingSurface& s, const MarkerSpec& spec, double x, double y)
{
    const double m = spec.m, h = spec.h, q = spec.q;
    s.fill_rectangle(x - h, y - h, x + h, y + h, palette_color(kWhite));
    const QColor c = curve_colour(spec.curve);
    if (spec.line_sample) {
        s.set_pen_width(spec.sample_pen);
        s.line(x - h, y, x + h, y, c);
        s.set_pen_width(1);
        return;
    }
    const double r2h = kSqrt2 * h;
    const auto seg = [&](double x1, double y1, double x2, double y2) { s.line(x + x1, y + y1, x + x2, y + y2, c); };
    const auto square = [&] { s.rectangle(x - h, y - h, x + h, y + h, c); };
    const auto dot = [&] { s.fill_rectangle(x - q, y - q, x + q, y + q, c); };
    const auto circle = [&] { s.circle(x, y, m, c); };
    const auto arc = [&](double a, double b) { s.arc(x, y, m, a, b, c); };
    const auto across = [&] { seg(-m, 0, m, 0); };
    const auto upright = [&] { seg(0, -m, 0, m); };
    const auto z_bars = [&] {
        seg(-h, h, h, h);
        seg(-h, -h, h, -h);
    };
    const auto n_bars = [&] {
        seg(-h, -h, -h, h);
        seg(h, -h, h, h);
    };
    switch (spec.curve % 40) {
    case 0:
        seg(h, -r2h, h, r2h), seg(h, r2h, -h, 0), seg(-h, 0, h, -r2h);
        break;
    case 1: circle(); break;
    case 2: square(); break;
    case 3: square(), dot(); break;
    case 4: circle(), dot(); break;
    case 5:
        seg(-r2h, h, r2h, h), seg(-r2h, h, 0, -h), seg(0, -h, r2h, h);
        break;
    case 6: s.fill_rectangle(x - h, y - h, x + h, y + h, c); break;
    case 7: plus(s, x, y, h, c), square(); break;
    case 8: plus(s, x, y, m, c), circle(); break;
    case 9: cross(s, x, y, h, c), square(); break;
    case 10: cross(s, x, y, m / kSqrt2, c), circle(); break;
    case 11: plus(s, x, y, h, c); break;
    case 12:
        seg(-h, -r2h, -h, r2h), seg(-h, r2h, h, 0), seg(h, 0, -h, -r2h);
        break;
    case 13: cross(s, x, y, h, c); break;
    case 14:
        seg(-r2h, -h, r2h, -h), seg(-r2h, -h, 0, h), seg(0, h, r2h, -h);
        break;
    case 15: arc(0, kHalfTurn), across(); break;
    case 16: arc(kHalfTurn, kFullTurn), across(); break;
    case 17: arc(kQuarterTurn, kThreeQuarterTurn), upright(); break;
    case 18: arc(kThreeQuarterTurn, kQuarterTurn), upright(); break;
    case 19: arc(0, kHalfTurn), across(), dot(); break;
    case 20: arc(kHalfTurn, kFullTurn), across(), dot(); break;
    case 21: arc(kQuarterTurn, kThreeQuarterTurn), upright(), dot(); break;
    case 22: arc(kThreeQuarterTurn, kQuarterTurn), upright(), dot(); break;
    case 23: plus(s, x, y, h, c), square(), dot(); break;
    case 24: plus(s, x, y, m, c), circle(), dot(); break;
    case 25: cross(s, x, y, h, c), square(), dot(); break;
    case 26: cross(s, x, y, m / kSqrt2, c), circle(), dot(); break;
    case 27: plus(s, x, y, h, c), dot(); break;
    case 28: cross(s, x, y, h, c), dot(); break;
    case 29: plus(s, x, y, h, c), cross(s, x, y, h, c), dot(); break;
    case 30: plus(s, x, y, h, c), cross(s, x, y, h, c); break;
    case 31:
        seg(0, h, -h, 0), seg(-h, 0, 0, -h), seg(0, -h, h, 0), seg(h, 0, 0, h);
        break;
    case 32:
    case 36:
        z_bars(), seg(-h, h, h, -h);
        break;
    case 33:
    case 37:
        z_bars(), seg(h, h, -h, -h);
        break;
    case 34:
    case 38:
        n_bars(), seg(-h, h, h, -h);
        break;
    case 35:
    case 39:
        n_bars(), seg(h, h, -h, -h);
        break;
    }
    if (spec.curve % 40 >= 36) dot();
}

// One key per look of a marker: shape, colour, sample or not, the pens and the sizes.
std::uint64_t marker_key(const MarkerSpec& spec, int pen)
{
    const auto bits = [](std::uint64_t value, int shift) { return value << shift; };
    return bits(static_cast<std::uint64_t>(spec.curve % 40), 0) | bits(static_cast<std::uint64_t>(spec.curve % 14), 6) |
           bits(spec.line_sample ? 1u : 0u, 10) | bits(static_cast<std::uint64_t>(pen & 0xFF), 11) |
           bits(static_cast<std::uint64_t>(spec.sample_pen & 0xFF), 19) |
           bits(static_cast<std::uint64_t>(spec.m) & 0xFFFFFF, 27);
}

// The marker of one curve as a figure of the surface, made once for all its points.
class Marker {
public:
    Marker(const GraphState& state, int curve, bool line_sample, int pen)
        : spec_{curve,
                line_sample,
                static_cast<double>(state.marker_size),
                static_cast<double>(state.marker_half_size),
                static_cast<double>(state.marker_dot_size),
                pen_of(state.curve_width)},
          key_(marker_key(spec_, pen)), reach_(std::max({spec_.m, kSqrt2 * spec_.h, spec_.h})),
          figure_([this](DrawingSurface& surface, double x, double y) { marker_primitives(surface, spec_, x, y); })
    {
    }
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;

    void draw(DrawingSurface& pic, double x, double y) const { pic.figure(key_, reach_, x, y, figure_); }
    void draw(DrawingSurface& pic, const std::vector<QPointF>& centres) const
    {
        pic.figures(key_, reach_, centres.data(), centres.size(), figure_);
    }

private:
    MarkerSpec spec_;
    std::uint64_t key_;
    double reach_;
    DrawingSurface::Figure figure_;
};

}  // namespace

QColor palette_color(int index)
{
    static const QColor palette[16] = {
        {0, 0, 0},       {0, 0, 128},     {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
        {128, 128, 0},   {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
        {255, 0, 0},     {255, 0, 255},   {255, 255, 0}, {255, 255, 255},
    };
    return palette[((index % 16) + 16) % 16];
}

QString legend_name(const QString& curve_name)
{
    if (!curve_name.contains(QLatin1String(" = "))) return curve_name;
    return curve_name.left(curve_name.indexOf(u' '));
}

// ---- Placement

PointMapping::PointMapping(const GraphState& state)
    : x_min_(state.x_min), x_span_(state.x_max - state.x_min), y_min_(state.y_min), y_span_(state.y_max - state.y_min),
      left_(state.plot_left), bottom_(static_cast<double>(state.plot_top) + state.plot_height),
      width_(state.plot_width), height_(state.plot_height)
{
    if (x_span_ == 0 || y_span_ == 0) raise_arithmetic(RuntimeError::kDivisionByZero);
    if (!std::isfinite(x_span_) || !std::isfinite(y_span_)) raise_arithmetic(RuntimeError::kOverflow);
}

bool PointMapping::place(double x, double y, double& sx, double& sy) const
{
    const double xn = (x - x_min_) / x_span_;
    const double yn = (y - y_min_) / y_span_;
    if (!(xn >= -kRangeTolerance && xn <= 1 + kRangeTolerance && yn >= -kRangeTolerance && yn <= 1 + kRangeTolerance))
        return false;
    sx = left_ + width_ * xn;
    sy = bottom_ - height_ * yn;
    return true;
}

// ---- The whole picture

void draw_graph(GraphState& state, DrawingSurface& pic, clsParse& function_parser)
{
    fit_title_boxes(state, pic);
    pic.clear();
    draw_axes(state, pic);
    draw_scatter_curves(state, pic);
    draw_function_curves(state, pic, function_parser);
    draw_legend_and_titles(state, pic);
}

void fit_title_boxes(GraphState& state, DrawingSurface& pic)
{
    pic.set_font(state.title_font);
    state.title_box.width = pic.text_width(state.graph_title);
    state.title_box.height = pic.text_height(state.graph_title);
    pic.set_font(state.subtitle_font);
    state.subtitle_box.width = pic.text_width(state.graph_subtitle);
    state.subtitle_box.height = pic.text_height(state.graph_subtitle);
    pic.set_font(state.axis_font);
}

namespace {

// The legend's text: one line a visible curve, its name between blanks.
QString legend_text(const GraphState& state)
{
    QString text;
    for (int i = 1; i <= state.n_curves; ++i)
        if (state.curve_visible[i])
            text += QLatin1String("    ") + legend_name(state.curve_names[i + 1]) + QLatin1String("   \r\n");
    return text;
}

// Scales the two margins of one direction down in proportion when together they exceed room.
void hold_margins_within(int& first, int& second, double room)
{
    const double sum = static_cast<double>(first) + second;
    if (sum <= room || sum <= 0) return;
    first = whole_twips(first * room / sum);
    second = whole_twips(second * room / sum);
}

void hold_inside(box_geometry& box, double width, double height)
{
    box.left = std::clamp(box.left, 0.0, std::max(0.0, width - box.width));
    box.top = std::clamp(box.top, 0.0, std::max(0.0, height - box.height));
}

}  // namespace

void fit_legend_box(GraphState& state, DrawingSurface& pic)
{
    const int n = count_visible_curves(state);
    if (n == 0) return;
    box_geometry& legend = state.legend_box;
    const QString text = legend_text(state);
    const double m = state.marker_size;
    legend.width = pic.text_width(text) + 3 * m;
    legend.height = pic.text_height(text);
    if (static_cast<float>(2.2 * m * n) > legend.height) legend.height = 2.2 * (m * (static_cast<double>(n) + 1));
}

void place_plot_box(GraphState& state, double picture_width, double picture_height, double previous_width,
                    double previous_height)
{
    state.plot_top = state.margin_top;
    state.plot_left = state.margin_left;
    state.plot_width = static_cast<int>(round_half_even(picture_width - state.margin_right - state.plot_left));
    state.plot_height = static_cast<int>(round_half_even(picture_height - state.margin_bottom - state.plot_top));
    if (!(previous_width > 0 && previous_height > 0 && state.plot_width > 0 && state.plot_height > 0)) return;
    for (box_geometry* box : {&state.legend_box, &state.title_box, &state.subtitle_box}) {
        box->top = box->top / previous_height * state.plot_height;
        box->left = box->left / previous_width * state.plot_width;
    }
}

void lay_out_for_page(GraphState& state, DrawingSurface& page, double window_plot_width, double window_plot_height)
{
    const double width = page.scale_width();
    const double height = page.scale_height();
    hold_margins_within(state.margin_left, state.margin_right, width / 2);
    hold_margins_within(state.margin_top, state.margin_bottom, height / 2);
    place_plot_box(state, width, height, window_plot_width, window_plot_height);
    fit_title_boxes(state, page);
    fit_legend_box(state, page);
    for (box_geometry* box : {&state.legend_box, &state.title_box, &state.subtitle_box}) hold_inside(*box, width, height);
}

// ---- Axes

namespace {

// The least room between two axis labels, in twips.
constexpr double kLabelGap = 60;

// The least stride k (1 for every label) such that labels 0, k, 2k, ... of ticks 0..ticks stand
// apart: apart(i, j) for each two written one after the other.
int label_stride(int ticks, const std::function<bool(int, int)>& apart)
{
    for (int k = 1; k < ticks; ++k) {
        bool all_apart = true;
        for (int i = 0; i + k <= ticks && all_apart; i += k) all_apart = apart(i, i + k);
        if (all_apart) return k;
    }
    return std::max(ticks, 1);  // the first label alone
}

}  // namespace

void draw_axes(GraphState& state, DrawingSurface& pic)
{
    state.plot_top = state.margin_top;
    state.plot_left = state.margin_left;
    state.plot_width = whole_twips(pic.scale_width() - state.margin_right - state.plot_left);
    state.plot_height = whole_twips(pic.scale_height() - state.margin_bottom - state.plot_top);
    const double left = state.plot_left;
    const double top = state.plot_top;
    const double width = state.plot_width;
    const double height = state.plot_height;
    const double bottom = top + height;
    const int ticks = tick_count(state);
    const double y_tick_length = state.y_grid_lines ? width : 60;
    const double x_tick_length = state.x_grid_lines ? height : 70;
    if (!std::isfinite(state.x_max - state.x_min) || !std::isfinite(state.y_max - state.y_min))
        raise_arithmetic(RuntimeError::kOverflow);

    pic.set_pen_width(state.border_width);
    pic.rectangle(left, top, left + width, bottom, pic.fore_color(), Edge::Crisp);
    pic.set_pen_width(1);

    const QString x_title = state.curve_names.size() > 1 ? state.curve_names[1] : QString();
    if (!x_title.isEmpty()) {
        pic.set_text_position(left + width / 2, bottom + 230);
        pic.print(x_title);
    }

    const QColor grey = palette_color(kTickColour);
    const QStringList y_labels = axis_tick_labels(state.y_min, state.y_max, ticks, state.y_label_format);
    const QStringList x_labels = axis_tick_labels(state.x_min, state.x_max, ticks, state.x_label_format);
    // A narrow or short graph has less room between its ticks than its labels need: every
    // stride-th label is written, the fewest left out that keep them apart.
    double label_height = 0;
    for (const QString& label : y_labels) label_height = std::max(label_height, pic.text_height(label));
    const int y_stride = label_stride(ticks, [&](int i, int j) {
        return (height * (j - i) / ticks) >= label_height + kLabelGap;
    });
    for (int i = 0; i <= ticks; ++i) {
        const double y = top + height - height * i / ticks - 10;
        pic.line(left, y, left + y_tick_length, y, grey, Edge::Crisp);
        if (i % y_stride != 0) continue;
        const QString& label = y_labels[i];
        const double w = pic.text_width(label);
        pic.set_text_position(positive_or(left / 2 - w / 2, 10), y - 100);
        pic.print(label);
    }
    // An x label starts a little left of its tick; one that would run past the picture's right
    // edge ends at it instead.
    std::vector<double> x_starts(static_cast<std::size_t>(ticks) + 1);
    std::vector<double> x_widths(x_starts.size());
    for (int i = 0; i <= ticks; ++i) {
        const double x = left + width * i / ticks - 10;
        const double w = pic.text_width(x_labels[i]);
        x_widths[static_cast<std::size_t>(i)] = w;
        x_starts[static_cast<std::size_t>(i)] = std::max(0.0, std::min(x - 90, pic.scale_width() - w));
    }
    const int x_stride = label_stride(ticks, [&](int i, int j) {
        return x_starts[static_cast<std::size_t>(i)] + x_widths[static_cast<std::size_t>(i)] + kLabelGap <=
               x_starts[static_cast<std::size_t>(j)];
    });
    for (int i = 0; i <= ticks; ++i) {
        const double x = left + width * i / ticks - 10;
        pic.line(x, bottom - x_tick_length, x, bottom, grey, Edge::Crisp);
        if (i % x_stride != 0) continue;
        pic.set_text_position(x_starts[static_cast<std::size_t>(i)], bottom + 50);
        pic.print(x_labels[i]);
    }
}

// ---- Scatter curves and markers

void draw_scatter_curves(const GraphState& state, DrawingSurface& pic)
{
    if (state.n_points < 1 || count_visible_curves(state) == 0) return;
    const PointMapping mapping(state);
    const Mat& data = state.curve_data;
    const int n = state.n_points;
    double sx = 0, sy = 0;

    std::vector<QPointF> run;
    const auto flush = [&](int curve) {
        pic.polyline(run.data(), run.size(), curve_colour(curve));
        run.clear();
    };
    for (int i = 1; i <= state.n_curves; ++i) {
        if (!state.curve_visible[i]) continue;
        const PenReset reset(pic);
        pic.set_pen_width(pen_of(state.curve_width));
        if (!state.scatter_connected) continue;
        for (int k = 1; k <= n; ++k) {
            if (mapping.place(data(1, k), data(i + 1, k), sx, sy))
                run.emplace_back(sx, sy);
            else if (!run.empty())
                flush(i);
        }
        if (!run.empty()) flush(i);
    }

    if (!state.draw_points) return;
    for (int i = 1; i <= state.n_curves; ++i) {
        if (!state.curve_visible[i]) continue;
        const Marker marker(state, i, false, pic.pen_width());
        run.clear();
        for (int k = 1; k <= n; ++k)
            if (mapping.place(data(1, k), data(i + 1, k), sx, sy)) run.emplace_back(sx, sy);
        marker.draw(pic, run);  // at once: markers that later ones cover need not be drawn
    }
}

void draw_marker(DrawingSurface& pic, const GraphState& state, double x, double y, int curve, bool line_sample)
{
    Marker(state, curve, line_sample, pic.pen_width()).draw(pic, x, y);
}

// ---- Function curves

void draw_function_curves(const GraphState& state, DrawingSurface& pic, clsParse& function_parser)
{
    if (state.n_functions > kMaxFunctionCurves)
        throw RuntimeError(9, "Subscript out of range");
    for (int i = 1; i <= state.n_functions; ++i)
        if (!state.func_curves[i].isEmpty() && state.func_visible[i])
            plot_function_curve(state, pic, function_parser, state.func_curves[i]);
}

void plot_function_curve(const GraphState& state, DrawingSurface& pic, clsParse& function_parser,
                         const QString& expression)
{
    const PenReset reset(pic);
    pic.set_pen_width(pen_of(state.curve_width));
    const QColor black = palette_color(0);
    const PointMapping mapping(state);

    // The samples, evaluated as Solve_expression evaluates each: in columns, the expression
    // parsed once; a text that does not parse fails at every sample.
    constexpr int kSamples = 41;
    std::vector<double> xs(kSamples);
    for (int k = 0; k < kSamples; ++k) xs[static_cast<std::size_t>(k)] = state.x_min + (state.x_max - state.x_min) * (k / 40.0);
    function_parser.modify_add_var_value("x", xs.back());
    function_parser.modify_add_var_value("X", xs.back());
    TokenList tokens;
    tokenize(expression.toStdString(), tokens);
    ParseTree tree;
    std::string parse_error;
    parse_tokens(1, tree, tokens, parse_error);
    std::vector<double> values(kSamples);
    std::vector<bool> ok(kSamples, false);
    if (parse_error.empty()) {
        ExprProgram program;
        program.compile({{&tree, -1}}, function_parser);
        const std::vector<ColumnInput> inputs{{function_parser.find_slot("x"), xs.data()},
                                              {function_parser.find_slot("X"), xs.data()}};
        evaluate_each_alone(tree, function_parser, program, inputs, kSamples, values.data(), ok);
        // The variables keep the last sample's x, as when each sample set them in turn.
        function_parser.modify_add_var_value("x", xs.back());
        function_parser.modify_add_var_value("X", xs.back());
    }

    bool pen_down = false;
    double previous_x = 0, previous_y = 0;
    for (int k = 0; k < kSamples; ++k) {
        const auto at = static_cast<std::size_t>(k);
        double sx = 0, sy = 0;
        // A sample that cannot be evaluated (ln 0, 1/0) is a gap like one out of range; the
        // samples after it are still drawn.
        if (!ok[at] || !mapping.place(xs[at], values[at], sx, sy)) {
            pen_down = false;
            continue;
        }
        if (pen_down)
            pic.line(previous_x, previous_y, sx, sy, black);
        else
            pic.point(sx, sy, black);
        pen_down = true;
        previous_x = sx;
        previous_y = sy;
    }
}

// ---- Legend and titles

void draw_legend_and_titles(GraphState& state, DrawingSurface& pic)
{
    box_geometry& legend = state.legend_box;
    // A legend beyond the plot box comes back into it; a plot box without room (a window made a
    // strip) moves nothing, so that the legend is in its place when the window grows again.
    if (state.plot_height > 0 && legend.top >= state.plot_height) legend.top = state.plot_height / 3.0;
    if (state.plot_width > 0 && legend.left >= state.plot_width) legend.left = state.plot_width / 3.0;

    const int n = count_visible_curves(state);
    if (n > 0) {
        std::vector<int> listed;
        for (int i = 1; i <= state.n_curves; ++i)
            if (state.curve_visible[i]) listed.push_back(i);
        fit_legend_box(state, pic);
        const double m = state.marker_size;

        const QColor saved_fore = pic.fore_color();
        pic.fill_rectangle(legend.left, legend.top, legend.left + legend.width, legend.top + legend.height,
                           palette_color(kWhite));
        pic.rectangle(legend.left, legend.top, legend.left + legend.width, legend.top + legend.height,
                      palette_color(0), Edge::Crisp);
        const double row = legend.height / n;
        for (int j = 1; j <= n; ++j) {
            const int i = listed[static_cast<std::size_t>(j - 1)];
            const double c = legend.top + row * (j - 0.5);
            draw_marker(pic, state, legend.left + 60 + m, c, i, !state.draw_points);
            pic.set_fore_color(curve_colour(i));
            pic.set_text_position(legend.left + 30 + 2 * m, c - 80);
            pic.print(QLatin1String("    ") + legend_name(state.curve_names[i + 1]));
        }
        pic.set_fore_color(saved_fore);
    }

    const box_geometry& title = state.title_box;
    pic.fill_rectangle(title.left, title.top, title.left + title.width, title.top + title.height,
                       palette_color(kWhite));
    pic.set_font(state.title_font);
    pic.set_text_position(title.left, title.top);
    pic.print(state.graph_title);

    const box_geometry& subtitle = state.subtitle_box;
    pic.set_font(state.subtitle_font);
    pic.fill_rectangle(subtitle.left, subtitle.top, subtitle.left + subtitle.width, subtitle.top + subtitle.height,
                       palette_color(kWhite));
    pic.set_text_position(subtitle.left, subtitle.top);
    pic.print(state.graph_subtitle);
    pic.set_font(state.axis_font);
}

}  // namespace kes
