// The end check's falls: where the target falls from the point on one side only, or slopes along a
// variable, following the fall tells a point beside a minimum (the fall ends within the vertex
// tolerance) from one the method missed (it goes on further, or without bound); the lowest point
// found is one for the run to go on from. Also a fall into a pole beside the point, and the
// directions no single probe looks along: a valley across the variables, and a kink.

#include <algorithm>
#include <cmath>

#include "numerics/BracketedMinimum.h"
#include "numerics/NR_Matrix.h"
#include "numerics/NR_OptWall.h"
#include "numerics/OptEndCheck.h"

namespace kes::opt_end {

namespace {

// A fall towards a pole beside the point that grows by half or more at each of this many halvings
// in a row of the way to it, down to the rounding of the variable, grows without bound.
constexpr int kPoleDoublings = 8;

// The Newton step in probe steps from the second differences second(1..n, 1..n) and the central
// differences of the values plus(1..n) and minus(1..n) a step either side. False where the second
// differences are not positive definite: no step towards a minimum.
bool newton_step(const Mat& second, const Vec& plus, const Vec& minus, int n, Vec& d)
{
    Vec downhill(n);
    for (int i = 1; i <= n; ++i)
        downhill(i) = -((plus(i) - minus(i)) / 2.0);
    return cholesky_solve(second, downhill, n, d);
}

}  // namespace

// A point beside a pole of the target, on the side where it falls without bound towards it (1/x
// just left of 0), looks to the probes like a sharp minimum on a target that loses its digits: the
// probes reach across the pole. Closer in, the target is lower on the pole's side; followed there
// by halving the way to the pole, it falls on without end. No minimum, then, and the point is
// told as beside a pole rather than as one the target's rounding hides.
bool PointCheck::falls_into_a_pole()
{
    const double finest = rounding::kFinestMove / kProbeStep;  // the variable's rounding, in probe steps
    for (int j = 1; j <= n_; ++j) {
        for (const double side : {1.0, -1.0}) {
            const Vec axis = unit(j, side);
            // Closer in by quarters to a step where the target is lower than the point.
            double beyond = 1.0;  // a step where it is not
            double fall = 0.25;
            double f_lowest = f_;
            while (fall > finest && !below(f_lowest = along_where_defined(axis, fall), f_)) {
                beyond = fall;
                fall /= 4.0;
            }
            if (!(fall > finest))
                continue;
            // Halve the way between the lower step and the step beyond until the target runs away
            // or the steps no longer move the variable.
            int doublings = 0;  // halvings in a row over which the fall at least grew by half
            for (int k = 0; k < 200 && beyond - fall > finest * 0.25; ++k) {
                const double middle = 0.5 * (fall + beyond);
                const double value = along_where_defined(axis, middle);
                if (!(value < f_lowest)) {
                    beyond = middle;
                    continue;
                }
                doublings = f_ - value >= 1.5 * (f_ - f_lowest) ? doublings + 1 : 0;
                fall = middle;
                f_lowest = value;
                if (opt_running_away(step_point(axis, fall), start_, n_, f_lowest, f_start_))
                    break;
            }
            if (!opt_running_away(step_point(axis, fall), start_, n_, f_lowest, f_start_) &&
                doublings < kPoleDoublings)
                continue;
            judgement_ = {OptEnd::not_a_minimum, j};
            judgement_.direction = axis;
            judgement_.without_bound = true;
            judgement_.pole_distance = beyond * h_(j);
            judgement_.lower_value = f_lowest;
            return true;
        }
    }
    return false;
}

// The walk from the point along direction in doubling steps from t probe steps (opt_march).
OptMarch PointCheck::march(const Vec& direction, double t) const
{
    return opt_march(poles_, x_, f_, offset(direction, t), n_, start_, f_start_);
}

// not_a_minimum along direction (oriented downhill), with the lowest point march found.
OptEndJudgement PointCheck::fall_along(const Vec& direction, const OptMarch& march) const
{
    OptEndJudgement judgement{OptEnd::not_a_minimum, leading_variable(direction)};
    judgement.direction = direction;
    judgement.without_bound = march.without_bound;
    judgement.lower_value = march.f_lowest;
    if (!march.without_bound && below(march.f_lowest, f_))
        judgement.lower = march.lowest;
    return judgement;
}

// Where the target falls on one side only, the point may lie a little beside a minimum, as any
// method's stopping test leaves it, or at a point where the target only levels out before falling
// on (x^3 at 0). Following each fall tells them apart: one that goes on without bound leaves no
// minimum to find (true, missed its verdict); one that goes on beyond twice the vertex tolerance
// (doubling steps can overshoot a minimum by its own distance) is one the method missed (missed
// its verdict). A point of a stopped run must show no fall at all. The steepest first, within a
// budget as large as the pairs' probes, plus 100: enough for one march to double its step from
// the probe step past the runaway limit (about 70 doublings).
bool PointCheck::follow_falls(OptEndJudgement& missed)
{
    std::stable_sort(falls_.begin(), falls_.end(), [](const Fall& a, const Fall& b) { return a.fall > b.fall; });
    long budget = 2L * n_ * (n_ - 1) + 100;
    for (const Fall& fall : falls_) {
        if (budget <= 0)
            break;
        const OptMarch walk = march(fall.direction, fall.t);
        budget -= walk.evaluations;
        if (walk.without_bound ||
            (missed.end == OptEnd::converged && (stopped_ || reach(walk.lowest) > 2.0 * kVertexTolerance))) {
            missed = fall_along(fall.direction, walk);
            if (walk.without_bound)
                return true;
        }
    }
    return false;
}

// The point slopes (steepest_): where the target goes down to along the slope, and along the
// Newton step of the differences (a valley across the variables is followed so), the lower is a
// point to go on from. At the start itself, the method made no progress.
OptEndJudgement PointCheck::slope_verdict()
{
    OptEndJudgement steepest = steepest_;
    bool moved = false;
    for (int j = 1; j <= n_; ++j)
        moved = moved || x_(j) != start_(j);
    if (!moved)
        steepest.end = OptEnd::no_progress;
    OptMarch lowest = line_minimum(steepest.direction, steepest_t_, steepest_vertex_);
    // A failure to evaluate ended the first search only: every later value would be 0.
    const auto follow_newton = [&](const Vec& newton) {
        eval_error_reported = false;
        failed_ = false;
        const OptMarch along_newton = line_minimum(newton, 1.0, 1.0);
        if (along_newton.without_bound || along_newton.f_lowest < lowest.f_lowest)
            lowest = along_newton;
    };
    Vec newton;
    if (newton_step(hessian_, up_, down_, n_, newton))
        follow_newton(newton);
    // Differences over the probe steps can miss a slight slope along a narrow valley, where the
    // target's third derivatives outweigh it; over steps 64 times finer they do not.
    if (!lowest.without_bound && newton_over(1.0 / 64.0, newton))
        follow_newton(newton);
    if (!lowest.without_bound && below(lowest.f_lowest, f_)) {
        steepest.lower = lowest.lowest;
        steepest.lower_value = lowest.f_lowest;
    }
    return steepest;
}

// A valley across the variables: each variable's parabola, and each pair's, can put the minimum
// beside the point while the quadratic of all the second differences puts it further along the
// valley. There the point is a minimum only if the target is nowhere lower along the valley as far
// as a fall the method missed would reach.
OptEndJudgement PointCheck::along_a_valley()
{
    Vec newton;
    if (!newton_step(hessian_, up_, down_, n_, newton))
        return {};
    double newton_reach = 0.0;
    for (int j = 1; j <= n_; ++j)
        newton_reach = std::max(newton_reach, std::fabs(newton(j)) * kProbeStep);
    if (newton_reach <= kVertexTolerance)
        return {};
    return lower_along(newton, 1.0, 1.0, kVertexTolerance);
}

// The Newton step, in probe steps, of the second and central differences over t probe steps along
// each variable and each pair of them. False where they are not positive definite or cannot be
// evaluated.
bool PointCheck::newton_over(double t, Vec& newton)
{
    Vec plus(n_);
    Vec minus(n_);
    for (int j = 1; j <= n_; ++j) {
        plus(j) = along(unit(j), t);
        minus(j) = along(unit(j), -t);
    }
    Mat second;
    second_differences(t, plus, minus, second, false);
    if (failed_ || !newton_step(second, plus, minus, n_, newton))
        return false;
    for (int j = 1; j <= n_; ++j)
        newton(j) *= t;
    return true;
}

// A point on a kink (abs, a switch between formulas) where the target falls along the kink: every
// variable, every pair and the quadratic of the differences can see it rise, as each step leaves
// the kink. The slopes on the plus sides of the variables and those on the minus sides are then
// those of the pieces the kink joins; the shortest combination of the two is less than each of
// them along any direction, and its opposite leads down both pieces at once, along the kink. The
// point is a minimum only if the target is not lower that way as far as a fall the method missed
// would reach.
OptEndJudgement PointCheck::across_a_kink()
{
    // The point of the segment from backward to forward nearest to 0.
    Vec forward(n_);
    Vec backward(n_);
    double dot = 0.0;
    double span = 0.0;
    for (int j = 1; j <= n_; ++j) {
        forward(j) = up_(j) - f_;
        backward(j) = f_ - down_(j);
        const double d = forward(j) - backward(j);
        dot -= backward(j) * d;
        span += d * d;
    }
    const double share = span > 0.0 ? std::clamp(dot / span, 0.0, 1.0) : 0.0;
    Vec down_both(n_);
    double largest = 0.0;
    for (int j = 1; j <= n_; ++j) {
        down_both(j) = -(backward(j) + share * (forward(j) - backward(j)));
        largest = std::max(largest, std::fabs(down_both(j)));
    }
    if (!(largest > allowance(f_, f_)))
        return {};
    for (int j = 1; j <= n_; ++j)
        down_both(j) /= largest;
    // On a kink the target rises in proportion to the distance, so a point beside the minimum is
    // no closer than a stopped run's must be: the vertex tolerance of smooth minima, which their
    // slope tests need, has no reason there.
    return lower_along(down_both, 1.0, 0.0, on_a_kink_ ? kStoppedVertexTolerance : kVertexTolerance);
}

// Where the lowest point found along direction (from vertex probe steps, or t) is lower than the
// point beyond rounding, further than twice tolerance of the variables' sizes, or the fall runs
// away: no minimum that way (the direction's largest coefficient 1). Otherwise converged.
OptEndJudgement PointCheck::lower_along(Vec direction, double t, double vertex, double tolerance)
{
    const OptMarch march = line_minimum(direction, t, vertex);
    if (!march.without_bound && !(lower(march.f_lowest, f_) && reach(march.lowest) > 2.0 * tolerance))
        return {};
    const double lead = std::fabs(direction(leading_variable(direction)));
    for (int j = 1; j <= n_; ++j)
        direction(j) /= lead;
    return fall_along(direction, march);
}

// The lowest point found along direction (oriented downhill) from the point: from the parabola's
// minimum at vertex probe steps (0 when there is none) or t probe steps, a bracket of doubling or
// quartering steps, then parabolic steps within it.
OptMarch PointCheck::line_minimum(const Vec& direction, double t, double vertex)
{
    OptMarch best{x_, f_};
    // The target at u probe steps along direction, HUGE_VAL where it cannot be evaluated, or
    // where it is lower than at the point but a pole of the target lies between them: a Newton
    // step or a doubling of the search may reach across one.
    const auto at = [&](double u) {
        const double value = along(direction, u);
        ++best.evaluations;
        if (failed_ || std::isnan(value))
            return HUGE_VAL;
        const Vec point = step_point(direction, u);
        const OptStep from_the_point{x_, point, n_, f_, value, std::nan(""), std::nan("")};
        return value < f_ && opt_wall_between(poles_, from_the_point, OptWallLook::at_poles) ? HUGE_VAL : value;
    };
    const auto keep = [&](double u, double value) {
        if (value < best.f_lowest) {
            best.f_lowest = value;
            best.lowest = step_point(direction, u);
            if (opt_running_away(best.lowest, start_, n_, value, f_start_))
                best.without_bound = true;
        }
    };
    // Whether the point at v probe steps, where the target is fv, lies beyond a pole or a wall from
    // the one at u, where it is fu and falls with slope (per probe step) towards it.
    const auto beyond_a_wall = [&](double u, double fu, double v, double fv, double slope, OptWallLook look) {
        const Vec from = step_point(direction, u);
        const Vec to = step_point(direction, v);
        return opt_wall_between(poles_, {from, to, n_, fu, fv, slope * (v - u), std::nan("")}, look);
    };
    // A bracket a < b < c (in probe steps) with the target at b below both ends.
    double a = 0.0;
    double fa = f_;
    double b = vertex > 0.0 ? vertex : t;
    double fb = at(b);
    double c = 0.0;
    double fc = 0.0;
    // The bracket's far end was put where a wall stands: a lower point found within it may lie
    // beyond the wall too.
    bool walled = false;
    keep(b, fb);
    if (fb < fa) {
        c = 2.0 * b;
        fc = at(c);
        // Past 2^200 steps every coordinate that moves has run away from any start that is a number.
        for (int k = 0; k < 200 && fc < fb && !best.without_bound; ++k) {
            const bool runs_away = opt_running_away(step_point(direction, c), start_, n_, fc, f_start_);
            if (beyond_a_wall(b, fb, c, fc, (fb - fa) / (b - a),
                              runs_away ? OptWallLook::always : OptWallLook::where_not_convex)) {
                fc = HUGE_VAL;
                walled = true;
                break;
            }
            keep(c, fc);
            a = b;
            fa = fb;
            b = c;
            fb = fc;
            c = 2.0 * b;
            fc = at(c);
        }
        if (best.without_bound || fc < fb)
            return best;
    } else {
        // Closer in: the minimum lies nearer than the first trial. Sixty quarterings reach below
        // any step that still moves the point.
        c = b;
        fc = fb;
        for (int k = 0; k < 60 && fb >= fa; ++k) {
            c = b;
            fc = fb;
            b = c / 4.0;
            fb = at(b);
            keep(b, fb);
        }
        if (fb >= fa)
            return best;
    }
    // Within the bracket (bracketed_minimum): twenty trials narrow it to well within the vertex
    // tolerance of the point from any start. A lower trial beyond a wall from the lowest point, in
    // a bracket that ends at one, counts as none.
    SearchPoint lowest{b, fb};
    const auto trial = [&](double u) {
        double fu = at(u);
        if (walled && fu < lowest.f && beyond_a_wall(lowest.t, lowest.f, u, fu, std::nan(""), OptWallLook::always))
            fu = HUGE_VAL;
        keep(u, fu);
        if (fu < lowest.f)
            lowest = {u, fu};
        return fu;
    };
    const auto enough = [&](const Bracket& bracket) {
        return failed_ || bracket.width() <= 1e-6 * bracket.best.t;
    };
    bracketed_minimum(trial, {{a, fa}, {b, fb}, {c, fc}}, enough, 20);
    return best;
}

}  // namespace kes::opt_end
