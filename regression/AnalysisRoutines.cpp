#include "regression/AnalysisRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "expr/CheckedArithmetic.h"
#include "numerics/NR_Public.h"
#include "numerics/RoundingScales.h"
#include "regression/RationalWeights.h"

namespace kes {

// ---- Preparing the data ------------------------------------------------------------------

namespace {

// The indexes 1..n ordered by ascending x, equal abscissas by ascending index.
std::vector<int> ascending_order(const Vec& x, int n)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 1; i <= n; ++i)
        if (!std::isnan(x(i)))  // a NaN equals nothing and has no place in the order
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&x](int i, int j) { return x(i) < x(j) || (x(i) == x(j) && i < j); });
    return order;
}

}  // namespace

bool find_duplicate_x(const Vec& x, int n, double& value)
{
    // Within a group of equal abscissas the last pair is (second last, last) index; across groups
    // the pair whose first index is largest comes last.
    const std::vector<int> order = ascending_order(x, n);
    int last_first_index = 0;
    for (std::size_t k = 1; k < order.size(); ++k) {
        const bool group_goes_on = k + 1 < order.size() && x(order[k + 1]) == x(order[k]);
        if (x(order[k]) == x(order[k - 1]) && !group_goes_on)
            last_first_index = std::max(last_first_index, order[k - 1]);
    }
    if (last_first_index == 0)
        return false;
    value = x(last_first_index);
    return true;
}

void sort_analysis_data(Vec& x, Vec& y, int n)
{
    const std::vector<int> order = ascending_order(x, n);
    const Vec x_old = x;
    const Vec y_old = y;
    for (std::size_t k = 0; k < order.size(); ++k) {
        x(static_cast<int>(k) + 1) = x_old(order[k]);
        y(static_cast<int>(k) + 1) = y_old(order[k]);
    }
}

bool x_in_data_range(const Vec& x, int n, double v)
{
    if (n < 1)
        return false;
    double smallest = x(1);
    double largest = x(1);
    for (int i = 2; i <= n; ++i) {
        smallest = std::min(smallest, x(i));
        largest = std::max(largest, x(i));
    }
    return smallest <= v && v <= largest;
}

// ---- Interpolation -----------------------------------------------------------------------

NeighbouringReadings neighbouring_readings(const Vec& x, const Vec& y, int n, double xv)
{
    NeighbouringReadings around;
    const int k = interval_holding(x, n, xv);
    const int next = std::min(k + 1, n);
    around.low = std::min(y(k), y(next));
    around.high = std::max(y(k), y(next));
    // A curve that bends no more than the readings around x show leaves their range between the
    // two of them as a parabola through three of them does (the two and the reading beside either:
    // above them over a peak between them, below over a trough); twice that is room to spare, on
    // that side. Beside that, half the difference of the two readings is room on either side: a
    // value a whole step outside a line's readings is far. A value beyond both is far outside them,
    // however much the readings beside rise and fall (a noisy reading beside makes a value well
    // outside two close readings no nearer to them).
    double above = 0.0;
    double below = 0.0;
    for (int first = std::max(k - 1, 1); first <= k && first + 2 <= n; ++first) {
        const double x0 = x(first);
        const double x1 = x(first + 1);
        const double x2 = x(first + 2);
        const double slope01 = (y(first + 1) - y(first)) / (x1 - x0);
        const double curvature = ((y(first + 2) - y(first + 1)) / (x2 - x1) - slope01) / (x2 - x0);
        if (curvature == 0.0 || !std::isfinite(curvature))
            continue;
        // p(t) = y0 + slope01 (t - x0) + curvature (t - x0)(t - x1), whose turning point is:
        const double turning = 0.5 * (x0 + x1 - slope01 / curvature);
        if (!(x(k) < turning && turning < x(next)))
            continue;
        const double extreme = y(first) + slope01 * (turning - x0) + curvature * (turning - x0) * (turning - x1);
        above = std::max(above, extreme - around.high);
        below = std::max(below, around.low - extreme);
    }
    const double half_spread = 0.5 * (around.high - around.low);
    // Every reading enters the spline and the tableau, whose rounding follows the largest of them:
    // a value within it of the readings follows them (a flat stretch of equal readings).
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(y(i)));
    const double rounding = rounding::through_readings_rounding(largest);
    around.margin_above = std::max({half_spread, 2.0 * above, rounding});
    around.margin_below = std::max({half_spread, 2.0 * below, rounding});
    return around;
}

double interpolate_linear(const Vec& x, const Vec& y, int n, double xv)
{
    double upper_distance = 1e50;
    double lower_distance = 1e50;
    int up = 0;
    int lo = 0;
    for (int i = 1; i <= n; ++i) {
        const double distance = std::fabs(x(i) - xv);
        if (x(i) >= xv && distance < upper_distance) {
            up = i;
            upper_distance = distance;
        }
        if (x(i) < xv && distance < lower_distance) {
            lo = i;
            lower_distance = distance;
        }
    }
    if (lo == 0)
        lo = 2;
    if (up == 0)
        up = n - 1;
    return check_finite(y(up) + (xv - x(up)) * checked_div(y(lo) - y(up), x(lo) - x(up)));
}

namespace {

// One walk through the Bulirsch-Stoer tableau of the diagonal rational functions through n points
// (numbered 1..n, none of them at x), along the path that stays nearest to x.
struct TableauWalk {
    enum class End {
        complete,      // through all n points
        undetermined,  // it met a function with no determined value at x, or one built on such
        pole,          // it met a function with a pole at x
    };
    End end = End::complete;
    double value = 0.0;       // of the function through the most points the path reached
    double correction = 0.0;  // the last one added
    int first = 1;            // the points the value went through: first .. first + count - 1
    int count = 0;
};

// A trace added to one column of the tableau keeps a reading of 0 from making it singular; it is
// this share of the largest reading, that small beside the readings whatever their unit.
constexpr double kTraceShare = 1e-25;

TableauWalk walk_tableau(const double* xp, const double* yp, int n, double x)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(yp[i]));
    const double tiny = kTraceShare * largest;
    std::vector<double> c(static_cast<std::size_t>(n) + 1);
    std::vector<double> d(static_cast<std::size_t>(n) + 1);
    int ns = 1;
    double nearest = std::fabs(x - xp[1]);
    for (int i = 1; i <= n; ++i) {
        const double distance = std::fabs(x - xp[i]);
        if (distance < nearest) {
            ns = i;
            nearest = distance;
        }
        c[static_cast<std::size_t>(i)] = yp[i];
        d[static_cast<std::size_t>(i)] = yp[i] + tiny;
    }
    // Entry i of column m stands for the function through the points i..i + m; one that cannot be
    // formed leaves every entry built on it unformed too.
    enum : char { kFormed, kUndetermined, kPole };
    std::vector<char> entry(static_cast<std::size_t>(n) + 2, kFormed);
    bool all_formed = true;  // spares the look at the entries while none is unformed
    TableauWalk walk;
    walk.value = c[static_cast<std::size_t>(ns)];
    walk.count = 1;  // through ns .. ns + count - 1, ns counted down below
    --ns;
    for (int m = 1; m <= n - 1; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (!all_formed && (entry[at] != kFormed || entry[at + 1] != kFormed)) {
                entry[at] = kUndetermined;
                continue;
            }
            const double w = c[at + 1] - d[at];
            const double h = xp[i + m] - x;
            const double t = (xp[i] - x) * d[at] / h;
            double dd = t - c[at + 1];
            if (dd == 0.0) {
                entry[at] = w == 0.0 ? kUndetermined : kPole;  // 0 / 0, or infinite
                all_formed = false;
                continue;
            }
            dd = w / dd;
            d[at] = c[at + 1] * dd;
            c[at] = t * dd;
        }
        // Take the path through the tableau that stays nearest to x.
        const bool upwards = 2 * ns < n - m;
        const auto taken = static_cast<std::size_t>(upwards ? ns + 1 : ns);
        if (entry[taken] != kFormed) {
            walk.end = entry[taken] == kPole ? TableauWalk::End::pole : TableauWalk::End::undetermined;
            break;
        }
        if (upwards) {
            walk.correction = c[taken];
        } else {
            walk.correction = d[taken];
            --ns;
        }
        walk.value += walk.correction;
        ++walk.count;
    }
    walk.first = ns + 1;
    return walk;
}

// An error estimate never below the rounding of the arithmetic through the readings: a value
// away from the readings is never told exact.
double at_least_rounding(double estimate, double largest_reading)
{
    const double rounding = rounding::through_readings_rounding(largest_reading);
    return std::fabs(estimate) >= rounding ? estimate : std::copysign(rounding, estimate);
}

// The numerical error RATINT stops with where the rational function through the readings has no
// value at x.
[[noreturn]] void no_rational_value(RationalAtX::Kind kind)
{
    switch (kind) {
    case RationalAtX::Kind::pole: nrerror(kRatintPole);
    case RationalAtX::Kind::misses_reading: nrerror(kRatintMissesReading);
    default: nrerror(kRatintUndetermined);
    }
}

// The readings with those of lo..hi moved by up to their own rounding (kValueUlps units; a reading
// of 0 by that of the largest), in a pattern with no symmetry: a value that holds its digits comes
// out the same from them.
Vec readings_moved_by_rounding(const Vec& ya, int lo, int hi, double largest)
{
    Vec moved = ya;
    for (int i = lo; i <= hi; ++i) {
        const double share = 2.0 * std::fmod(0.6180339887498949 * i, 1.0) - 1.0;
        moved(i) = ya(i) + share * rounding::value_rounding(ya(i) != 0.0 ? ya(i) : largest);
    }
    return moved;
}

// The rational function through the readings first..last at x from its weights, from the readings
// and from the readings moved by their rounding.
struct WeightsAnswer {
    RationalAtX at;
    RationalAtX moved;
    // The same kind both times, and for a value the same to the agreement of two evaluations.
    bool holds(double largest) const
    {
        return at.kind == moved.kind &&
               (at.kind != RationalAtX::Kind::value || rounding::interpolations_agree(at.value, moved.value, largest));
    }
};

WeightsAnswer weights_answer(const Vec& xa, const Vec& ya, const Vec& moved, int first, int last, double x)
{
    return {rational_from_weights(xa, ya, first, last, x), rational_from_weights(xa, moved, first, last, x)};
}

// The error estimate of a value through first..last: its difference from the function through all
// of them but the end reading farther from x (or, where that has no value, the nearer), the same
// estimate the tableau's last correction gives (`one_fewer`, where the tableau gave it), and at
// least the difference seen elsewhere. Where that function is the same one (readings odd about
// their centre, an odd number of them: the function through them all fits the kind through one
// fewer, and passes through that one too), the difference says nothing of the error, and the
// function through one more reading fewer is asked: where it is the same again, the readings are
// those of a function of lower degree (a line, a rational function), which the value then is.
double error_estimate(const Vec& xa, const Vec& ya, int first, int last, double x, double value,
                      std::optional<double> one_fewer, double seen, double largest)
{
    constexpr int kReadingsDropped = 2;
    double estimate = 0.0;
    for (int dropped = 1; dropped <= kReadingsDropped && last > first; ++dropped) {
        const bool drop_first = x - xa(first) > xa(last) - x;
        if (dropped == 1 && one_fewer) {
            estimate = *one_fewer;
            (drop_first ? first : last) += drop_first ? 1 : -1;
        } else {
            // The function through one fewer of so many readings is more than the weights take.
            if (last - first > kMostReadingsForWeights)
                break;
            bool found = false;
            for (const bool drop : {drop_first, !drop_first}) {
                const RationalAtX fewer =
                    rational_from_weights(xa, ya, drop ? first + 1 : first, drop ? last : last - 1, x);
                if (fewer.kind == RationalAtX::Kind::value) {
                    estimate = check_finite(value - fewer.value);
                    (drop ? first : last) += drop ? 1 : -1;
                    found = true;
                    break;
                }
            }
            if (!found)
                break;
        }
        if (!rounding::interpolations_agree(estimate, 0.0, largest))
            break;
    }
    if (std::fabs(estimate) < seen)
        estimate = std::copysign(seen, estimate);
    return at_least_rounding(estimate, largest);
}

}  // namespace

ReadingWindow ratint(const Vec& xa, const Vec& ya, int n, double x, double& y, double& dy)
{
    for (int i = 1; i <= n; ++i) {
        if (x == xa(i)) {
            y = ya(i);
            dy = 0.0;
            return {i, 1};
        }
    }
    // Level ordinates are their own interpolant: every difference of the tableau is 0 (or, for a
    // level of 0, the trace added to keep a 0 from the tableau's way).
    bool level = true;
    for (int i = 2; i <= n && level; ++i)
        level = ya(i) == ya(1);
    if (level) {
        y = ya(1);
        dy = at_least_rounding(0.0, ya(1));
        return {1, n};
    }
    // Two equal neighbouring readings leave every rational function through them and a reading
    // beside them undetermined at x (0 / 0) or constant, missing that reading; so do the
    // functions built on those. The readings taken are those around x up to such a pair.
    const int k = interval_holding(xa, n, x);
    if (ya(k) == ya(k + 1))
        nrerror(kRatintEqualReadings);
    int lo = k;
    int hi = k + 1;
    while (lo > 1 && ya(lo - 1) != ya(lo))
        --lo;
    while (hi < n && ya(hi + 1) != ya(hi))
        ++hi;
    const int count = hi - lo + 1;
    const double* const xp = xa.elements(hi) + (lo - 1) - 1;  // the readings lo..hi, numbered from 1
    const double* const yp = ya.elements(hi) + (lo - 1) - 1;
    double largest = 0.0;
    bool trace_reached = false;  // the tableau's trace moved a reading (one of 0, or nearly)
    for (int i = 1; i <= count; ++i)
        largest = std::max(largest, std::fabs(yp[i]));
    for (int i = 1; i <= count && !trace_reached; ++i)
        trace_reached = yp[i] + kTraceShare * largest != yp[i];

    // The tableau is quick, but on readings that rational functions of lower degree pass through
    // (a line; odd or even readings symmetric about a centre) many of its functions are 0 / 0, and
    // the trace that keeps a reading of 0 from its way, or rounding, then decides its value. Its
    // value stands where the weights of the rational function through the readings give the same,
    // and where the weights lose their digits at x (near a pole) unless its trace decided it or it
    // stopped.
    const TableauWalk walk = walk_tableau(xp, yp, count, x);
    const bool complete = walk.end == TableauWalk::End::complete;
    const auto tableau_answer = [&](double seen) {
        y = check_finite(walk.value);
        dy = error_estimate(xa, ya, lo, hi, x, walk.value, walk.correction, seen, largest);
        return ReadingWindow{lo, count};
    };
    const Vec moved = readings_moved_by_rounding(ya, lo, hi, largest);
    const auto difference_moved = [&]() -> std::optional<double> {  // from the tableau of the moved readings
        const TableauWalk again = walk_tableau(xp, moved.elements(hi) + (lo - 1) - 1, count, x);
        if (again.end != TableauWalk::End::complete)
            return std::nullopt;
        return std::fabs(walk.value - again.value);
    };
    ReadingWindow through{lo, count};
    if (count > kMostReadingsForWeights) {
        // Too many readings for the weights: a walk that took them all, untouched by the trace,
        // stands where it ended on a correction within agreement, or where the readings moved by
        // their rounding give the same. Otherwise the weights of the readings nearest x decide.
        if (complete && !trace_reached) {
            if (rounding::interpolations_agree(walk.correction, 0.0, largest))
                return tableau_answer(0.0);
            const std::optional<double> seen = difference_moved();
            if (seen && rounding::interpolations_agree(*seen, 0.0, largest))
                return tableau_answer(*seen);
        }
        through.first = std::clamp(k - kMostReadingsForWeights / 2 + 1, lo, hi - kMostReadingsForWeights + 1);
        through.count = kMostReadingsForWeights;
        through.more_lose_their_digits = true;
    }
    const int last = through.first + through.count - 1;
    const WeightsAnswer weights = weights_answer(xa, ya, moved, through.first, last, x);
    const auto weights_value = [&](double seen) {
        y = check_finite(weights.at.value);
        dy = error_estimate(xa, ya, through.first, last, x, weights.at.value, std::nullopt, seen, largest);
        return through;
    };
    if (weights.holds(largest) && weights.at.kind == RationalAtX::Kind::value) {
        if (complete && rounding::interpolations_agree(walk.value, weights.at.value, largest))
            return tableau_answer(std::fabs(walk.value - weights.at.value));
        return weights_value(0.0);
    }
    // x is a pole of the function, to within the readings' rounding, where the readings moved by
    // their rounding leave no digit of its value, moving it beyond the agreement of two
    // evaluations (a value near 0 moves by its rounding alone), or where the weights find its
    // denominator 0 there: the odd function through an even number of odd readings has a pole at
    // their centre. The weights and the tableau must both say so, since either keeps its digits
    // beside a pole where the other may not.
    const auto no_digit_left = [&](double value, double moved_by) {
        return moved_by > rounding::kNoDigitLeftShare * std::fabs(value) &&
               !rounding::interpolations_agree(moved_by, 0.0, largest);
    };
    const std::optional<double> tableau_moved = complete ? difference_moved() : std::nullopt;
    const bool weights_at_pole =
        weights.at.kind == RationalAtX::Kind::pole ||
        (weights.at.kind == RationalAtX::Kind::value && weights.moved.kind == RationalAtX::Kind::value &&
         no_digit_left(weights.at.value, std::fabs(weights.at.value - weights.moved.value)));
    const bool tableau_at_pole = !tableau_moved || no_digit_left(walk.value, *tableau_moved);
    if (weights_at_pole && tableau_at_pole)
        no_rational_value(RationalAtX::Kind::pole);
    // The weights find no value at x, or do not hold their digits there (near a pole the
    // readings' rounding moves the value itself, and the weights, which take a condition met
    // within rounding as met, lose more of it than the tableau). Where the tableau took all the
    // readings and the trace did not decide its value, it stands as it always did, the difference
    // the readings' rounding makes its error at least; a reading the weights miss where their
    // weight is merely tiny (a pole beside it) is no miss then either.
    if (complete && !trace_reached)
        return tableau_answer(tableau_moved.value_or(0.0));
    if (weights.at.kind != RationalAtX::Kind::value)
        no_rational_value(weights.at.kind);
    const bool moved_value = weights.moved.kind == RationalAtX::Kind::value;
    return weights_value(moved_value ? std::fabs(weights.at.value - weights.moved.value) : 0.0);
}

void spline(const Vec& x, const Vec& y, int n, Vec& y2)
{
    y2.redim(n);
    Vec u(n);
    // Natural ends: y2(1) = y2(n) = 0. Forward elimination of the tridiagonal system ...
    for (int i = 2; i <= n - 1; ++i) {
        const double sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
        const double p = sig * y2(i - 1) + 2.0;
        y2(i) = (sig - 1.0) / p;
        const double slopes = (y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1));
        u(i) = (6.0 * slopes / (x(i + 1) - x(i - 1)) - sig * u(i - 1)) / p;
    }
    // ... and back substitution.
    for (int k = n - 1; k >= 1; --k)
        y2(k) = check_finite(y2(k) * y2(k + 1) + u(k));
}

int interval_holding(const Vec& x, int n, double v)
{
    int lo = 1;
    int hi = n;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (x(mid) > v)
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

double splint(const Vec& xa, const Vec& ya, const Vec& y2a, int n, double x)
{
    const int klo = interval_holding(xa, n, x);
    const int khi = std::min(klo + 1, n);
    const double h = xa(khi) - xa(klo);
    if (h == 0.0)
        nrerror("Bad xa input to routine splint");
    const double a = (xa(khi) - x) / h;
    const double b = (x - xa(klo)) / h;
    // The chord as ya(klo) plus a part of the rise (a = 1 - b, which a + b meets only to within
    // rounding): level data give their level exactly, so their difference quotient is 0.
    return check_finite(ya(klo) + b * (ya(khi) - ya(klo)) +
                        ((a * a * a - a) * y2a(klo) + (b * b * b - b) * y2a(khi)) * h * h / 6.0);
}

NaturalSpline::NaturalSpline(const Vec& x, const Vec& y, int n) : x_(x), y_(y), n_(n)
{
    spline(x_, y_, n_, y2_);
}

NaturalSpline::AroundX NaturalSpline::around(double x) const
{
    // The steps reach into the intervals beside the one holding x, and no further.
    const int k = interval_holding(x_, n_, x);
    const int first = std::max(k - 1, 1);
    const int last = std::min(k + 1, n_ - 1);
    AroundX there;
    there.narrowest = std::numeric_limits<double>::infinity();
    for (int i = first; i <= last; ++i) {
        const double width = x_(i + 1) - x_(i);
        there.narrowest = std::min(there.narrowest, width);
        there.level = std::max({there.level, std::fabs(y_(i)), std::fabs(y_(i + 1))});
        there.bend = std::max({there.bend, std::fabs(y2_(i)), std::fabs(y2_(i + 1))});
        there.jerk = std::max(there.jerk, std::fabs(y2_(i + 1) - y2_(i)) / width);
        there.place = std::max({there.place, std::fabs(x_(i)), std::fabs(x_(i + 1))});
    }
    return there;
}

double NaturalSpline::difference_step_there(const AroundX& there, double x)
{
    // The central quotient is off by the step squared times a sixth of the third derivative and
    // by the rounding of the two values over twice the step; the step that balances them
    // minimises their sum. Values are rounded to their own size, the bend's part included.
    double step = there.narrowest / 4.0;  // where the cubics are parabolas the quotient is exact at any step
    if (there.jerk > 0.0) {
        const double rounding_there =
            rounding::kEps * (2.0 * there.level + there.bend * there.narrowest * there.narrowest);
        step = std::min(step, std::cbrt(3.0 * rounding_there / there.jerk));
    }
    return std::max(step, rounding::smallest_argument_step(x));
}

double NaturalSpline::difference_step(double x) const { return difference_step_there(around(x), x); }

double NaturalSpline::slope_rounding(double x) const
{
    const AroundX there = around(x);
    // The readings stand where their x was rounded to: the slope there moves by the bend times
    // that rounding (readings even about 100 are so only to the rounding of 100).
    return rounding::through_readings_rounding(there.values_size()) / difference_step_there(there, x) +
           there.bend * rounding::value_rounding(there.place);
}

// ---- Differentiation ---------------------------------------------------------------------

void relaxed_second_derivatives(const Vec& x, const Vec& y, int n, Vec& s)
{
    // The natural spline's equations divided by twice the width of two intervals:
    //   a(i) S(i-1) + S(i) + (0.5 - a(i)) S(i+1) = 3 D(i),
    // D(i) the second divided difference; solved by successive over-relaxation from S = 2 D.
    constexpr int kMaxSweeps = 10000;  // well-spaced data need a few dozen
    s.redim(n);
    Vec a(n);
    Vec g(n);
    for (int i = 2; i <= n - 1; ++i) {
        a(i) = 0.5 * (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
        const double d = ((y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1))) /
                         (x(i + 1) - x(i - 1));
        s(i) = 2.0 * d;
        g(i) = 3.0 * d;
    }
    if (n >= 1) {
        s(1) = 0.0;
        s(n) = 0.0;
    }
    // Corrections are judged against the size of the second derivatives, which is that of the
    // right-hand sides (the solution is at most twice their largest): the sweeps go on until a
    // correction is within the rounding of the arithmetic through the readings, the same share of
    // the second derivatives whatever the units of x and y, so that what is computed from them
    // (the integral of odd readings over their symmetric range: 0) holds its digits in any units.
    // A sweep's own rounding stays well below that. A sweep that changes nothing has converged.
    double size = 0.0;
    for (int i = 2; i <= n - 1; ++i)
        size = std::max(size, std::fabs(g(i)));
    const double tolerance = rounding::through_readings_rounding(size);
    const double w = 8.0 - 4.0 * std::sqrt(3.0);
    int sweeps = 0;
    double largest = 0.0;
    do {
        if (++sweeps > kMaxSweeps)
            nrerror("Spline relaxation did not converge in 10000 sweeps.");
        largest = 0.0;
        for (int i = 2; i <= n - 1; ++i) {
            const double e = check_finite(w * (g(i) - a(i) * s(i - 1) - (0.5 - a(i)) * s(i + 1) - s(i)));
            largest = std::max(largest, std::fabs(e));
            s(i) += e;
        }
    } while (largest > 0.0 && largest > tolerance);
}

double spline_derivative(int n, const Vec& x, const Vec& y, double xv)
{
    Vec s;
    relaxed_second_derivatives(x, y, n, s);
    int k = 2;
    while (!(xv <= x(k)))  // beyond x(n) this reads past the data: error 9
        ++k;
    const int i = k - 1;
    const double h = x(i + 1) - x(i);
    const double g = (s(i + 1) - s(i)) / h;  // the third derivative on the interval
    const double t1 = xv - x(i);
    const double t2 = xv - x(i + 1);
    const double second = s(i) + g * t1;
    return check_finite((y(i + 1) - y(i)) / h + (t1 + t2) * (second + s(i) + s(i + 1)) / 6.0 + t1 * t2 * g / 6.0);
}

double lagrange_derivative(int m, const Vec& x, const Vec& y, int n, double xv)
{
    // The window of m + 1 points starts at the last point at or below xv; near the end it is the
    // last m + 1 points, so it never runs past the data.
    int k = 1;
    while (k <= n && !(x(k) > xv))
        ++k;
    int s = k - 1;
    s = std::max(1, std::min(s, n - m));
    // The basis slopes add up to 0, so the ordinates are taken relative to the first: level data
    // give 0 exactly, and an offset adds no rounding.
    double derivative = 0.0;
    for (int i = 0; i <= m; ++i) {
        // The derivative of the i-th basis polynomial at xv: the sum over l of the products in
        // which the factor of point l is differentiated.
        double basis_slope = 0.0;
        for (int l = 0; l <= m; ++l) {
            if (l == i)
                continue;
            double term = 1.0;
            for (int j = 0; j <= m; ++j) {
                if (j == i)
                    continue;
                const double spacing = x(s + i) - x(s + j);
                term *= j == l ? 1.0 / spacing : (xv - x(s + j)) / spacing;
            }
            basis_slope += term;
        }
        derivative += basis_slope * (y(s + i) - y(s));
    }
    return check_finite(derivative);
}

// ---- Integration -------------------------------------------------------------------------

double spline_integral(int n, const Vec& x, const Vec& y)
{
    Vec s;
    relaxed_second_derivatives(x, y, n, s);
    double total = 0.0;
    for (int i = 1; i <= n - 1; ++i) {
        const double h = x(i + 1) - x(i);
        total += h * (y(i) + y(i + 1)) * 0.5 - h * h * h * (s(i) + s(i + 1)) / 24.0;
    }
    return check_finite(total);
}

void gauleg(double x1, double x2, int n, Vec& x, Vec& w)
{
    constexpr double kEps = 3e-11;
    constexpr double kPi = 3.141592654;
    constexpr int kMaxNewtonSteps = 100;  // Newton converges in a handful from these guesses
    if (n < 1)
        return;
    x.redim(n);
    w.redim(n);
    const int roots = (n + 1) / 2;  // the others are their mirror images
    const double xm = 0.5 * (x1 + x2);
    const double xl = 0.5 * (x2 - x1);
    for (int i = 1; i <= roots; ++i) {
        double z = std::cos(kPi * (i - 0.25) / (n + 0.5));
        double z1 = 0.0;
        double pp = 0.0;
        int steps = 0;
        do {
            if (++steps > kMaxNewtonSteps)
                nrerror("Gauss-Legendre nodes did not converge.");
            // P_n(z) by the three-term recurrence, then its derivative.
            double p1 = 1.0;
            double p2 = 0.0;
            for (int j = 1; j <= n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
            }
            pp = n * (z * p1 - p2) / (z * z - 1.0);
            z1 = z;
            z = z1 - p1 / pp;
        } while (std::fabs(z - z1) > kEps);
        x(i) = xm - xl * z;
        x(n + 1 - i) = xm + xl * z;
        w(i) = 2.0 * xl / ((1.0 - z * z) * pp * pp);
        w(n + 1 - i) = w(i);
    }
}

double simpson_integral(int n, const Vec& x, const Vec& y)
{
    double total = 0.0;
    for (int i = 1; i <= n - 2; i += 2) {
        const double x1 = x(i), x2 = x(i + 1), x3 = x(i + 2);
        const double y1 = y(i), y2 = y(i + 1), y3 = y(i + 2);
        // The parabola y1 + d1 (t - x1) + (d2 - d1) / h (t - x1)(t - x2), integrated over x1..x3.
        const double d1 = checked_div(y2 - y1, x2 - x1);
        const double d2 = checked_div(y3 - y2, x3 - x2);
        const double h = x3 - x1;
        total += (h * 0.5 * d1 + y1) * h +
                 (2.0 * x3 * x3 - x1 * x3 + 3.0 * x1 * x2 - x1 * x1 - 3.0 * x2 * x3) * (d2 - d1) / 6.0;
    }
    return check_finite(total);
}

// ---- The three methods of each page ------------------------------------------------------

double MethodAnswer::get() const
{
    if (failure)
        std::rethrow_exception(failure);
    return value.value_or(0.0);
}

namespace {

// Runs one method on its own: its answer, or what stopped it.
template <typename Compute>
MethodAnswer answer_of(const char* name, Compute compute)
{
    MethodAnswer answer;
    answer.name = name;
    try {
        answer.value = compute(answer);
    } catch (const std::exception&) {
        answer.failure = std::current_exception();
    }
    return answer;
}

// A result within the page's rounding of 0 has no digit but that it is 0 (an odd function's value
// at its centre or its integral over a range symmetric about it, an even one's slope there): it is
// given, and compared, as 0.
template <typename Method>
void settle_within_rounding(PageAnswers<Method>& answers, double rounding)
{
    // Readings near the end of the range of numbers leave no rounding to tell: nothing is settled.
    if (!std::isfinite(rounding))
        rounding = 0.0;
    answers.rounding = rounding;
    for (MethodAnswer& answer : answers.methods)
        if (answer.value && std::fabs(*answer.value) <= rounding)
            answer.value = 0.0;
}

}  // namespace

PageAnswers<Interpolation> interpolate_all(const Vec& x, const Vec& y, int n, double xv)
{
    const MethodNames& names = kInterpolationMethods;
    PageAnswers<Interpolation> answers{{
        answer_of(names[0],
                  [&](MethodAnswer& answer) {
                      double value = 0.0;
                      answer.readings = ratint(x, y, n, xv, value, answer.error_estimate);
                      return value;
                  }),
        answer_of(names[1], [&](MethodAnswer&) { return NaturalSpline(x, y, n)(xv); }),
        answer_of(names[2], [&](MethodAnswer&) { return interpolate_linear(x, y, n, xv); }),
    }};
    // Away from the readings the values carry the rounding of the arithmetic through them; at a
    // reading every method gives the reading itself, which keeps every digit it has.
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(y(i)));
    const int below = interval_holding(x, n, xv);
    const int above = std::min(below + 1, n);
    const bool at_reading = x(below) == xv || x(above) == xv;
    // The readings stand where their x was rounded to, and the value there moves by their slope
    // times that rounding.
    const double slope_beside = above > below ? std::fabs((y(above) - y(below)) / (x(above) - x(below))) : 0.0;
    const double place = std::max(std::fabs(x(below)), std::fabs(x(above)));
    settle_within_rounding(answers, at_reading ? 0.0
                                               : rounding::through_readings_rounding(largest) +
                                                     slope_beside * rounding::value_rounding(place));
    const NeighbouringReadings around = neighbouring_readings(x, y, n, xv);
    for (MethodAnswer& answer : answers.methods)
        answer.far_from_readings = answer.value && !around.follow(*answer.value);
    return answers;
}

namespace {

double standard_derivative(const NaturalSpline& s, double xv)
{
    const double step = s.difference_step(xv);
    const double ahead = xv + step;
    const double behind = xv - step;
    // Divided by the distance between the two points as they are represented, which is the one
    // the values were taken over.
    return check_finite((s(ahead) - s(behind)) / (ahead - behind));
}

}  // namespace

double standard_derivative(const Vec& x, const Vec& y, int n, double xv)
{
    return standard_derivative(NaturalSpline(x, y, n), xv);
}

PageAnswers<Differentiation> differentiate_all(const Vec& x, const Vec& y, int n, double xv)
{
    const MethodNames& names = kDifferentiationMethods;
    std::optional<NaturalSpline> spline;  // built by STANDA, which stops where it cannot be
    PageAnswers<Differentiation> answers{{
        answer_of(names[0],
                  [&](MethodAnswer&) {
                      spline.emplace(x, y, n);
                      return standard_derivative(*spline, xv);
                  }),
        answer_of(names[1],
                  [&](MethodAnswer&) { return lagrange_derivative(lagrange_derivative_order(n), x, y, n, xv); }),
        answer_of(names[2], [&](MethodAnswer&) { return spline_derivative(n, x, y, xv); }),
    }};
    // STANDA's difference quotient carries the most rounding of the three: its values' over its
    // step, a share of the spacing of the readings.
    settle_within_rounding(answers, spline ? spline->slope_rounding(xv) : 0.0);
    return answers;
}

double parabola_through_nearest(const Vec& x, const Vec& y, int n, double v)
{
    const int lo = interval_holding(x, n, v);
    const int hi = std::min(lo + 1, n);
    if (x(lo) == v)
        return y(lo);
    if (x(hi) == v)
        return y(hi);
    if (n < 3)
        return check_finite(y(lo) + (v - x(lo)) * checked_div(y(hi) - y(lo), x(hi) - x(lo)));
    // The third point on the side where the next point lies nearer v.
    int first = lo;
    if (lo == n - 1 || (lo > 1 && v - x(lo - 1) < x(hi + 1) - v))
        first = lo - 1;
    double value = 0.0;
    for (int i = first; i <= first + 2; ++i) {
        double basis = 1.0;
        for (int j = first; j <= first + 2; ++j)
            if (j != i)
                basis *= (v - x(j)) / (x(i) - x(j));
        value += basis * y(i);
    }
    return check_finite(value);
}

namespace {

// The points a piecewise rule integrates: the bound lo, every data point strictly between the
// bounds (a bound that is a data abscissa is not taken twice) and the bound hi, a bound that is
// no data abscissa with the ordinate that ordinate_at gives it.
struct Points {
    std::vector<double> x{0.0};  // element 0 unused
    std::vector<double> y{0.0};
    int count() const { return static_cast<int>(x.size()) - 1; }
    void add(double xv, double yv)
    {
        x.push_back(xv);
        y.push_back(yv);
    }
    Vec xs() const { return vec_of(x); }
    Vec ys() const { return vec_of(y); }
    static Vec vec_of(const std::vector<double>& values)
    {
        Vec v(static_cast<int>(values.size()) - 1);
        for (int i = 1; i <= v.size(); ++i)
            v(i) = values[static_cast<std::size_t>(i)];
        return v;
    }
};

template <typename Ordinate>
Points integration_points(const Vec& x, const Vec& y, int n, double lo, double hi, Ordinate ordinate_at)
{
    Points p;
    p.add(lo, ordinate_at(lo));
    for (int i = 1; i <= n; ++i)
        if (x(i) > p.x.back() && x(i) < hi)
            p.add(x(i), y(i));
    p.add(hi, ordinate_at(hi));
    return p;
}

// The ordinate at v on the natural spline of the data: at a data abscissa its own.
struct OnSpline {
    const Vec& x;
    const Vec& y;
    int n;
    NaturalSpline spline;
    OnSpline(const Vec& x_, const Vec& y_, int n_) : x(x_), y(y_), n(n_), spline(x_, y_, n_) {}
    double operator()(double v) const
    {
        // The spline passes through the data, but a chord's last digit could differ there.
        const double* const end = x.elements(n) + n;
        const double* const at = std::lower_bound(x.elements(n), end, v);
        if (at != end && *at == v)
            return y(static_cast<int>(at - x.elements(n)) + 1);
        return spline(v);
    }
};

}  // namespace

double integrate_gauleg(const Vec& x, const Vec& y, int n, double a, double b)
{
    if (a == b)
        return 0.0;
    Vec nodes;
    Vec weights;
    gauleg(a, b, n, nodes, weights);
    const NaturalSpline s(x, y, n);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += weights(i) * s(nodes(i));
    return check_finite(sum);
}

double integrate_spline(const Vec& x, const Vec& y, int n, double a, double b)
{
    if (a == b)
        return 0.0;
    // The piecewise rules run upwards; integrating downwards only changes the sign.
    const Points points = integration_points(x, y, n, std::min(a, b), std::max(a, b), OnSpline(x, y, n));
    return (a > b ? -1.0 : 1.0) * spline_integral(points.count(), points.xs(), points.ys());
}

double integrate_simpson(const Vec& x, const Vec& y, int n, double a, double b)
{
    if (a == b)
        return 0.0;
    // Ordinates off the data from parabolas of the data, as the rule's own pieces are parabolas:
    // the rule stays exact for data that lie on one.
    const auto on_parabola = [&](double v) { return parabola_through_nearest(x, y, n, v); };
    const double hi = std::max(a, b);
    Points points = integration_points(x, y, n, std::min(a, b), hi, on_parabola);
    if (points.count() % 2 == 0) {
        // One more point, halfway into the last interval, gives the parabolas an odd count.
        const double before = points.x[static_cast<std::size_t>(points.count() - 1)];
        const double middle = 0.5 * (before + hi);
        points.x.insert(points.x.end() - 1, middle);
        points.y.insert(points.y.end() - 1, on_parabola(middle));
    }
    return (a > b ? -1.0 : 1.0) * simpson_integral(points.count(), points.xs(), points.ys());
}

namespace {

// The rounding of an integral of the readings between a and b.
double integral_rounding(const Vec& x, const Vec& y, int n, double a, double b)
{
    // Each rule adds up ordinates times widths over the range: its rounding is that of the area
    // between the readings and 0 there, however much of it cancels (of each interval the part
    // within the range times the larger magnitude of its readings). The readings also stand where
    // their x was rounded to, which moves each one's share of the area by its ordinate times that
    // rounding (odd readings about 100 are so only to the rounding of 100).
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    double area = 0.0;
    double places = 0.0;
    for (int i = 1; i <= n - 1; ++i) {
        const double within = std::min(hi, x(i + 1)) - std::max(lo, x(i));
        if (!(within > 0.0))
            continue;
        const double ordinate = std::max(std::fabs(y(i)), std::fabs(y(i + 1)));
        area += within * ordinate;
        places += ordinate * rounding::value_rounding(std::max(std::fabs(x(i)), std::fabs(x(i + 1))));
    }
    return rounding::through_readings_rounding(area) + places;
}

}  // namespace

PageAnswers<Integration> integrate_all(const Vec& x, const Vec& y, int n, double a, double b)
{
    const MethodNames& names = kIntegrationMethods;
    PageAnswers<Integration> answers{{
        answer_of(names[0], [&](MethodAnswer&) { return integrate_gauleg(x, y, n, a, b); }),
        answer_of(names[1], [&](MethodAnswer&) { return integrate_spline(x, y, n, a, b); }),
        answer_of(names[2], [&](MethodAnswer&) { return integrate_simpson(x, y, n, a, b); }),
    }};
    settle_within_rounding(answers, integral_rounding(x, y, n, a, b));
    return answers;
}

double spread_of_results(const std::vector<double>& results, double rounding)
{
    if (std::all_of(results.begin(), results.end(), [&results](double r) { return r == results.front(); }))
        return 0.0;
    const double count = static_cast<double>(results.size());
    double sum = 0.0;
    for (const double r : results)
        sum += r;
    const double mean = sum / count;
    double deviation = 0.0;
    double largest = 0.0;
    for (const double r : results) {
        deviation += std::fabs(r - mean);
        largest = std::max(largest, std::fabs(r));
    }
    deviation /= count;
    // A mean within rounding of 0 is no size: results that differ beyond it disagree as much as
    // their spread is of the largest.
    return checked_div(deviation, std::fabs(mean) > rounding ? std::fabs(mean) : largest);
}

double spread_of_results(double r1, double r2, double r3) { return spread_of_results(std::vector<double>{r1, r2, r3}); }

}  // namespace kes
