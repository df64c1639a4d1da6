#include "graph/GraphRanges.h"

#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "numerics/NR_Public.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace kes {

namespace {

void raise_overflow()
{
    throw RuntimeError(RuntimeError::kOverflow, RuntimeError::arithmetic_description(RuntimeError::kOverflow));
}

// Moves lo and hi outward to multiples of the power of ten below a tick interval.
void round_outward(double& lo, double& hi, int ticks)
{
    const double step = std::abs(hi - lo) / ticks;
    const double unit = std::pow(10.0, floor(log10_of(step)));
    const double new_lo = floor(lo / unit) * unit;
    const double new_hi = ceiling(hi / unit) * unit;
    if (!std::isfinite(unit) || !std::isfinite(new_lo) || !std::isfinite(new_hi)) raise_overflow();
    lo = new_lo;
    hi = new_hi;
}

void choose_label_format(double lo, double hi, QString& format)
{
    const double s = std::abs(lo) + std::abs(hi);
    const double d = std::abs(hi - lo);
    if (!(s >= 0.001 && s <= 10000 && d > 0.01)) format = QStringLiteral("0.00E-0");
}

}  // namespace

void find_axis_ranges(const GraphState& state, const Mat& data, double& y_min, double& y_max, double& x_min,
                      double& x_max)
{
    if (count_visible_curves(state) == 0) return;
    const int ticks = tick_count(state);
    const int n_points = data.cols();
    y_min = x_min = 1e299;
    y_max = x_max = -1e299;
    for (int p = 1; p <= n_points; ++p) {
        const double x = data(1, p);
        if (x > x_max) x_max = x;
        if (x < x_min) x_min = x;
    }
    if (x_min == x_max)
        throw RuntimeError(RuntimeError::kUserError, "Graph cannot be plotted when all x values are the same.");
    if (!state.x_zoom) round_outward(x_min, x_max, ticks);

    for (int col = 2; col <= state.n_curves + 1 && col <= data.rows(); ++col) {
        if (!state.curve_visible[col - 1]) continue;
        for (int p = 1; p <= n_points; ++p) {
            const double y = data(col, p);
            if (y > y_max) y_max = y;
            if (y < y_min) y_min = y;
        }
    }
    if (y_min == y_max) {
        y_min -= 1;
        y_max += 1;
    }
    if (!state.y_zoom) round_outward(y_min, y_max, ticks);
}

void choose_label_formats(GraphState& state)
{
    choose_label_format(state.y_min, state.y_max, state.y_label_format);
    choose_label_format(state.x_min, state.x_max, state.x_label_format);
}

QStringList axis_tick_labels(double lo, double hi, int ticks, const QString& format)
{
    // "0.00" and "0.00E-0" with more decimals, up to as many as a double tells apart.
    static const QString kFixed = QStringLiteral("0.00");
    static const QString kScientific = QStringLiteral("0.00E-0");
    const bool fixed = format == kFixed;
    const bool widened = fixed || format == kScientific;
    constexpr int kMostDecimals = 16;
    QStringList labels;
    for (int decimals = 2; decimals <= kMostDecimals; ++decimals) {
        const QString pattern =
            decimals == 2 || !widened ? format
                                      : QStringLiteral("0.") + QString(decimals, u'0') + (fixed ? QString() : QStringLiteral("E-0"));
        labels.clear();
        bool apart = true;
        for (int i = 0; i <= ticks; ++i) {
            labels << format_pattern(lo + (hi - lo) * i / ticks, pattern);
            if (i > 0 && labels[i] == labels[i - 1]) apart = false;
        }
        if (apart || !widened) break;
    }
    return labels;
}

QString axis_bounds_refusal(const QString& axis, double one, double other)
{
    const QString bounds = QStringLiteral("The ") + axis + QStringLiteral(" axis bounds are ");
    if (one == other) return bounds + QStringLiteral("equal: enter two different bounds.");
    // The ticks and the points are placed by parts of the length, which must itself be a number.
    if (!std::isfinite(one - other))
        return bounds + QStringLiteral("too far apart: the length between them is beyond the range of numbers.");
    return {};
}

std::vector<int> selection_sort_order(const Mat& data, int n_points)
{
    const std::size_t n = static_cast<std::size_t>(std::max(n_points, 0));
    std::vector<int> at(n + 1);  // at[p]: the original index of the point now at position p
    std::iota(at.begin(), at.end(), 0);
    const auto x = [&data](std::size_t p) { return data(1, static_cast<int>(p)); };
    bool in_order = true;
    for (std::size_t p = 2; p <= n && in_order; ++p) in_order = x(p - 1) <= x(p);  // a NaN is out of order
    if (in_order) return at;  // each point is already the first least of the rest

    // The points by x and then by position; points whose x is not a number are left out.
    std::vector<std::pair<double, int>> by_x;
    by_x.reserve(n);
    for (std::size_t p = 1; p <= n; ++p)
        if (!std::isnan(x(p))) by_x.emplace_back(x(p), static_cast<int>(p));
    std::sort(by_x.begin(), by_x.end());
    bool ties = false;
    for (std::size_t k = 1; k < by_x.size() && !ties; ++k) ties = by_x[k].first == by_x[k - 1].first;
    if (!ties) {
        // Each step brings the least x left to the next position that holds a number, so the
        // points end in ascending x around the ones that stay.
        std::size_t k = 0;
        for (std::size_t p = 1; p <= n; ++p)
            if (!std::isnan(x(p))) at[p] = by_x[k++].second;
        return at;
    }

    // Equal x values: the points of one x value form a group; the groups are taken in ascending
    // x. Each step places at position i the first (lowest placed) point of the least group left,
    // and the point that stood at i moves to where that one was: in its own group position i
    // (which is that group's lowest, nothing below i being left) becomes that position.
    std::vector<int> group_of(n + 1, -1);
    std::vector<std::size_t> group_start;  // each group's positions: a min-heap in its slots
    std::vector<std::size_t> group_size;
    std::vector<int> heaps(by_x.size());  // sorted by position within a group: already heaps
    for (std::size_t k = 0; k < by_x.size(); ++k) {
        if (k == 0 || by_x[k].first != by_x[k - 1].first) {
            group_start.push_back(k);
            group_size.push_back(0);
        }
        heaps[k] = by_x[k].second;
        group_of[by_x[k].second] = static_cast<int>(group_start.size()) - 1;
        ++group_size.back();
    }
    const auto heap = [&](std::size_t g) { return heaps.begin() + static_cast<std::ptrdiff_t>(group_start[g]); };
    const std::greater<int> lower_first;

    std::size_t least = 0;  // the least group with points left
    for (std::size_t i = 1; i < n; ++i) {
        const int here = at[i];
        if (group_of[here] < 0) continue;  // nothing is less than a NaN: it stays, and so does its point
        while (group_size[least] == 0) ++least;
        const auto first = heap(least);
        const int m = *first;  // the first position of the least x
        std::pop_heap(first, first + static_cast<std::ptrdiff_t>(group_size[least]), lower_first);
        --group_size[least];
        if (m == static_cast<int>(i)) continue;
        // The point at i goes to m; position i was the lowest of its group.
        const auto own = static_cast<std::size_t>(group_of[here]);
        const auto own_first = heap(own);
        const auto own_last = own_first + static_cast<std::ptrdiff_t>(group_size[own]);
        std::pop_heap(own_first, own_last, lower_first);
        *(own_last - 1) = m;
        std::push_heap(own_first, own_last, lower_first);
        at[i] = at[static_cast<std::size_t>(m)];
        at[static_cast<std::size_t>(m)] = here;
    }
    return at;
}

Mat sorted_by_x(const Mat& data, int n_points, int n_curves)
{
    const std::vector<int> order = selection_sort_order(data, n_points);
    Mat sorted(data.rows(), data.cols());
    for (int col = 1; col <= n_curves + 1; ++col)
        for (int p = 1; p <= n_points; ++p) sorted(col, p) = data(col, order[static_cast<std::size_t>(p)]);
    return sorted;
}

void sort_data_by_x(Mat& data, int n_points, int n_curves) { data = sorted_by_x(data, n_points, n_curves); }

}  // namespace kes
