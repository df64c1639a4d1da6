#include "graph/GraphRanges.h"

#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "numerics/NR_Public.h"

#include <cmath>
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

// A tournament over the positions still to be placed: each inner node holds the position of the
// least x below it (the lower position among equals), 0 for none.
class LeastX {
public:
    explicit LeastX(const std::vector<double>& x) : x_(x)
    {
        const int n = static_cast<int>(x.size()) - 1;
        while (size_ < n) size_ *= 2;
        node_.assign(static_cast<std::size_t>(2 * size_), 0);
        for (int p = 1; p <= n; ++p) node_[leaf(p)] = std::isnan(x[p]) ? 0 : p;
        for (int i = size_ - 1; i >= 1; --i) node_[i] = least(node_[2 * i], node_[2 * i + 1]);
    }

    int least() const { return node_[1]; }

    // Position p's x changed (or, with present false, p is placed and leaves the tournament).
    void update(int p, bool present)
    {
        int i = leaf(p);
        node_[i] = present ? p : 0;
        for (i /= 2; i >= 1; i /= 2) node_[i] = least(node_[2 * i], node_[2 * i + 1]);
    }

private:
    std::size_t leaf(int p) const { return static_cast<std::size_t>(size_ + p - 1); }

    int least(int a, int b) const
    {
        if (a == 0) return b;
        if (b == 0) return a;
        const double xa = x_[a];
        const double xb = x_[b];
        return (xb < xa || (xb == xa && b < a)) ? b : a;
    }

    const std::vector<double>& x_;
    int size_ = 1;
    std::vector<int> node_;
};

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

std::vector<int> selection_sort_order(const Mat& data, int n_points)
{
    std::vector<int> order(static_cast<std::size_t>(n_points) + 1);
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> x(order.size());
    bool in_order = true;
    for (int p = 1; p <= n_points; ++p) {
        x[p] = data(1, p);
        if (p > 1 && !(x[p - 1] <= x[p])) in_order = false;  // a NaN counts as out of order
    }
    if (in_order) return order;  // each point is already the first least of the rest

    LeastX tournament(x);
    for (int i = 1; i < n_points; ++i) {
        if (std::isnan(x[i])) continue;  // nothing is less than it: it stays, and so does the point
        const int m = tournament.least();
        if (m != i) {
            std::swap(x[i], x[m]);
            std::swap(order[i], order[m]);
            tournament.update(m, true);
        }
        tournament.update(i, false);
    }
    return order;
}

void sort_data_by_x(Mat& data, int n_points, int n_curves)
{
    const std::vector<int> order = selection_sort_order(data, n_points);
    std::vector<double> column(order.size());
    for (int col = 1; col <= n_curves + 1; ++col) {
        for (int p = 1; p <= n_points; ++p) column[p] = data(col, order[p]);
        for (int p = 1; p <= n_points; ++p) data(col, p) = column[p];
    }
}

}  // namespace kes
