// The end check's probes: the target a probe step either side of the point along each variable,
// each pair of variables together and opposed, and the direction of least curvature of the second
// differences these make. A fall on both sides along any of them is no minimum; a fall on one side
// is kept for OptEndFalls.cpp to follow; along each variable the parabola through the point and
// its probes must place the minimum at the point, or the point still slopes.

#include <algorithm>
#include <cmath>

#include "numerics/NR_Matrix.h"
#include "numerics/OptEndCheck.h"

namespace kes::opt_end {

namespace {

// The vertex tolerance places a point only where going on to the parabola's minimum would gain
// next to nothing: a fall of at most this share of how much the target changes over the
// variable's whole size on either side of the point (a scale of the target itself, whatever the
// start or a constant added). Close to a smooth minimum the fall is the square of the distance,
// far below it; a point half a width from the bottom of a well narrower than the tolerance (a
// resonance 3 Hz wide at 100 kHz) would gain a third of the well's depth and is no minimum.
constexpr double kVertexFallShare = 1e-6;

}  // namespace

// The values at plus and minus t probe steps along direction, t doubled from 1 while both read
// level with the point (within their own rounding too, level_as_read), as far as kLevelReach and
// the last at kLevelReach itself: a reading level within rounding is no evidence either way.
void PointCheck::resolve(const Vec& direction, double& t, double& plus, double& minus)
{
    bool plus_level = level(plus);
    bool minus_level = level(minus);
    while (plus_level && minus_level && t < kLevelReach && !failed_) {
        t = std::min(2.0 * t, kLevelReach);
        plus = along(direction, t);
        plus_level = level_as_read(plus);
        minus = along(direction, -t);
        minus_level = level_as_read(minus);
    }
}

// Judges the target's values on both sides of the point along a probe direction at t probe
// steps. True when it falls on both sides: not_a_minimum along the lower side, followed in
// doubling steps. A fall on one side only is added to falls_.
bool PointCheck::judge_probe(const Vec& direction, double t, double f_plus, double f_minus)
{
    const bool falls_plus = lower(f_plus, f_);
    const bool falls_minus = lower(f_minus, f_);
    if (falls_plus && falls_minus) {
        const Vec down = f_minus < f_plus ? scaled(direction, -1.0) : direction;
        judgement_ = fall_along(down, march(down, t));
        judgement_.both_sides = true;
        return true;
    }
    if (falls_plus || falls_minus)
        largest_fall_ = std::max(largest_fall_, f_ - std::min(f_plus, f_minus));
    if (falls_plus)
        falls_.push_back({direction, f_ - f_plus, t});
    if (falls_minus)
        falls_.push_back({scaled(direction, -1.0), f_ - f_minus, t});
    return false;
}

// Along variable j: the target falls on both sides (a final verdict, true), reads level over the
// variable's whole size, lies at the minimum along it as the parabola through the probes places
// it, or slopes, when the steepest slope so far is kept in steepest_ for slope_verdict.
bool PointCheck::judge_variable(int j)
{
    const Vec axis = unit(j);
    double t = 1.0;
    double plus = up_(j);
    double minus = down_(j);
    resolve(axis, t, plus, minus);
    if (failed_) {
        judgement_ = unverifiable(axis);
        return true;
    }
    if (judge_probe(axis, t, plus, minus))
        return true;
    if (level(plus) && level(minus)) {
        ++level_variables_;  // level over the variable's whole size: no dependence on it here
        note_level_reach(t);
        return false;
    }
    note_level_reach(t / 2.0);
    // How the probes differ: the slope along the variable, over two steps t.
    double difference = minus - plus;
    // Rising on one side and level on the other: the level side is followed further, as a slope
    // lost in the target's rounding reads so as well as a flat bottom does.
    bool falls_further = false;
    double fall_from = t;  // the step at which the fall stood out of the rounding
    if (!lower(plus, f_) && !lower(minus, f_) && level(plus) != level(minus)) {
        const double side = level(plus) ? 1.0 : -1.0;
        double u = t;
        double value = level(plus) ? plus : minus;
        bool value_level = true;
        while (value_level && u < kLevelReach && !failed_) {
            u = std::min(2.0 * u, kLevelReach);
            value = along(axis, side * u);
            value_level = level_as_read(value);
        }
        if (failed_) {
            judgement_ = unverifiable(axis);
            return true;
        }
        note_level_reach(value_level ? u : u / 2.0, true);
        // Level as far as the variable's whole size on one side and rising on the other: the point
        // lies on the edge of a level region, as low as any point inside it.
        if (value_level)
            return false;
        if (lower(value, f_)) {
            falls_further = true;
            fall_from = u;
            judge_probe(axis, u, side > 0 ? value : f_, side > 0 ? f_ : value);
            difference = side * (f_ - value) * t / u;  // the slope it shows, at the step t
        }
    }
    const bool lower_beside = lower(plus, f_) || lower(minus, f_) || falls_further;
    double vertex = 0.0;
    bool passes = parabola_places_the_minimum(j, plus, minus, t, falls_further, vertex);
    // The side the target goes down on, and the step to look for the lower point from.
    double side = difference > 0.0 ? 1.0 : -1.0;
    double from = fall_from;
    // A stopped run's point where the target is lower on neither side, but the parabola does not
    // place it closely enough: at a kink the parabola is no model. Nothing lower beside it at steps
    // ever finer by eighths, down to kStoppedVertexTolerance of the variable's size (the minimum
    // then lies within that of the point) or, for a stalled run, to its rounding, places it as
    // closely as any.
    if (!passes && stopped_ && !lower_beside) {
        const double finest = stalled_ ? rounding::kFinestMove : kStoppedVertexTolerance;
        passes = true;
        for (double u = t / 8.0; passes && u * kProbeStep * 8.0 > finest; u /= 8.0) {
            const double up = along(axis, u);
            const double down = along(axis, -u);
            passes = !failed_ && !lower(up, f_) && !lower(down, f_);
            if (!passes && (up < down ? 1.0 : -1.0) != side) {
                // Lower on the other side than the parabola's minimum: a kink, no parabola.
                side = -side;
                vertex = 0.0;
                from = u;
            }
        }
    }
    if (passes)
        return false;
    largest_fall_ = std::max(largest_fall_, std::fabs(difference) / 2.0);
    const double slope = std::fabs(difference) / (2.0 * t);  // per probe step
    if (slope >= steepest_slope_) {
        steepest_slope_ = slope;
        steepest_ = {OptEnd::still_sloping, j, (plus - minus) / (2.0 * t * h_(j))};
        steepest_.direction = unit(j, side);
        steepest_t_ = from;
        steepest_vertex_ = std::fabs(vertex);
    }
    return false;
}

// Whether the parabola through the point and its probes t probe steps away on either side, where
// the target is plus and minus, places the minimum along the variable at the point. Where the
// method stopped by its own test and the target is lower on neither side, the minimum lies within
// the step, as closely as the target's rounding lets any probe place it (a flat bottom is level
// within rounding all across); otherwise it must lie within kVertexTolerance of the variable's
// size. A stopped run's must lie no lower than rounding or (unless stalled) within
// kStoppedVertexTolerance. Where the target falls on further (falls_further) no parabola places
// it. vertex is where the parabola puts it, in probe steps (0 where it curves too little).
bool PointCheck::parabola_places_the_minimum(int j, double plus, double minus, double t, bool falls_further,
                                             double& vertex)
{
    const double curvature = plus + minus - 2.0 * f_;
    const double difference = minus - plus;
    const bool passes = !stopped_ && !lower(plus, f_) && !lower(minus, f_) && !falls_further;
    vertex = 0.0;
    if (falls_further || !(curvature > allowance(f_, std::max(plus, minus))))
        return passes;
    vertex = t * difference / (2.0 * curvature);
    if (stopped_)
        return difference * difference / (8.0 * curvature) <= allowance(f_, f_) ||
               (!stalled_ && std::fabs(vertex) * kProbeStep <= kStoppedVertexTolerance);
    if (passes || std::fabs(vertex) * kProbeStep > kVertexTolerance)
        return passes;
    const double fall = difference * difference / (8.0 * curvature);
    return fall <= kVertexFallShare * change_over_size(j);
}

// The largest change of the target from the point to where variable j is a whole size larger or
// smaller, of those that can be evaluated (infinite where neither can: the vertex tolerance then
// stands alone).
double PointCheck::change_over_size(int j)
{
    const double largest = opt_target_beside(x_, j, size_(j)).largest_change(f_);
    return largest < 0.0 ? HUGE_VAL : largest;
}

// Along each pair of variables, together and opposed; with the single variables these give the
// second differences of the target in probe steps (hessian_). True when a probe settles it.
bool PointCheck::judge_pairs()
{
    return second_differences(1.0, up_, down_, hessian_, true);
}

// The second differences of the target in probe steps over t probe steps: along each variable from
// its values plus(j) and minus(j) there, along each pair of variables together and opposed from
// readings made here. With judge, each pair's readings are judged first: true where one settles
// the check.
bool PointCheck::second_differences(double t, const Vec& plus, const Vec& minus, Mat& second, bool judge)
{
    second = Mat(n_, n_);
    for (int j = 1; j <= n_; ++j)
        second(j, j) = plus(j) + minus(j) - 2.0 * f_;
    for (int i = 1; i < n_; ++i) {
        for (int j = i + 1; j <= n_; ++j) {
            for (const double sign : {1.0, -1.0}) {
                Vec pair = unit(i);
                pair(j) = sign;
                const double f_plus = along(pair, t);
                const double f_minus = along(pair, -t);
                if (judge && failed_) {
                    judgement_ = unverifiable(pair);
                    return true;
                }
                if (judge && judge_probe(pair, t, f_plus, f_minus))
                    return true;
                second(i, j) += sign * (f_plus + f_minus) / 4.0;
            }
            second(j, i) = second(i, j);
        }
    }
    return false;
}

// Along the direction of least curvature, unless it curves up beyond the rounding of the
// differences: a saddle can rise along every variable and every pair of them, and so can a point
// the target only levels out at before falling on, as u^3 beside a valley along u. Each entry of
// the second differences carries up to rounding::kSecondDifferenceUlps units of the largest value;
// the least eigenvalue of n such rows up to n times that. True when a probe settles it.
bool PointCheck::judge_least_curvature()
{
    if (n_ < 2)
        return false;
    double largest = std::fabs(f_);
    for (int j = 1; j <= n_; ++j)
        largest = std::max({largest, std::fabs(up_(j)), std::fabs(down_(j))});
    Mat second = hessian_;
    const double curvature = symmetric_least_eigenpair(second, n_, least_);
    if (curvature > n_ * rounding::kSecondDifferenceUlps * rounding::kEps * std::fabs(largest) + noise_)
        return false;
    const double lead = std::fabs(least_(leading_variable(least_)));
    for (int j = 1; j <= n_; ++j)
        least_(j) /= lead;
    double t = 1.0;
    double f_plus = along(least_, 1.0);
    double f_minus = along(least_, -1.0);
    resolve(least_, t, f_plus, f_minus);
    if (failed_) {
        judgement_ = unverifiable(least_);
        return true;
    }
    if (judge_probe(least_, t, f_plus, f_minus))
        return true;
    note_level_reach(level(f_plus) && level(f_minus) ? t : t / 2.0);
    return false;
}

}  // namespace kes::opt_end
