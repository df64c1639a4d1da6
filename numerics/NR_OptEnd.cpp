// The end check of a minimisation (judge_opt_end): whether the point a method returned is a
// minimum, and the restarts from a lower point it finds beside that point (minimise_and_judge).
// PointCheck::judge below lists the check's rules in the order it applies them; the rules are in
// OptEndScales.cpp, OptEndProbes.cpp and OptEndFalls.cpp.

#include <cmath>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptWall.h"
#include "numerics/OptEndCheck.h"

namespace kes {

namespace opt_end {

namespace {

// A minimum is told not to be unique where the target reads level with it over this fraction of a
// variable's size or more: far wider than a smooth minimum reads level within rounding (a
// quartic's bottom over about 1e-4 of the size, 1 + x^8's over 0.015).
constexpr double kLevelNote = 0.1;

}  // namespace

OptEndJudgement PointCheck::judge()
{
    // Sizes: every tolerance comes from the target near the point and each variable's size there,
    // and the probe steps from those sizes.
    if (!size_the_variables())
        return {OptEnd::unverifiable};
    // The target's own rounding, where it loses digits inside: a reading within it tells nothing.
    if (!measure_rounding())
        return judgement_;
    // Such a target beside a pole it falls into without bound looks like a sharp minimum.
    if (digits_lost_ && falls_into_a_pole())
        return judgement_;
    // Along each variable: a fall on both sides is no minimum; the parabola through the probes
    // must place the minimum at the point, or the point still slopes.
    for (int j = 1; j <= n_; ++j)
        if (judge_variable(j))
            return judgement_;
    // Level along every variable as far as its whole size: a plateau, which tells nothing of a
    // minimum either.
    if (level_variables_ == n_)
        return {OptEnd::level};
    // A saddle can rise along every variable: the pairs, and the direction of least curvature.
    if (judge_pairs() || judge_least_curvature())
        return judgement_;
    // A fall on one side only that goes on further than a stopping test leaves a point from its
    // minimum, or without bound.
    OptEndJudgement missed;
    if (follow_falls(missed))
        return missed;
    // A slope the parabola does not place the point on, with a lower point to go on from.
    if (steepest_.end == OptEnd::still_sloping)
        return slope_verdict();
    // Lower further along a valley across the variables, or down both pieces of a kink.
    if (missed.end == OptEnd::converged)
        missed = along_a_valley();
    if (missed.end == OptEnd::converged)
        missed = across_a_kink();
    // A target that loses digits inside reads level within them over more than the vertex
    // tolerance before it rises: the point is placed no closer than its rounding lets any probe
    // place it, and its value is that rounding's.
    if (missed.end == OptEnd::converged && noisy_ && rounding_reach_ > kVertexTolerance)
        return {OptEnd::rounding_limited};
    if (missed.end == OptEnd::converged)
        missed.not_unique = level_reach_ >= kLevelNote;
    return missed;
}

OptEndJudgement PointCheck::unless_beside_a_pole(const OptEndJudgement& judgement) const
{
    const bool rests_on_the_probes = judgement.end == OptEnd::converged || judgement.end == OptEnd::rounding_limited;
    return rests_on_the_probes && pole_within_probes_ > 0 ? OptEndJudgement{OptEnd::beside_a_pole, pole_within_probes_}
                                                           : judgement;
}

}  // namespace opt_end

OptMarch opt_march(const OptPoles& poles, const Vec& x, double f, const Vec& d, int n, const Vec& start,
                   double f_start, double slope)
{
    const SideEvaluation side;
    OptMarch march{Vec(n), f};
    for (int i = 1; i <= n; ++i)
        march.lowest(i) = x(i);
    Vec point(n);
    double t = 1.0;
    double t_lowest = 0.0;
    // The slope along the next stretch at the last point, over the stretch: for the first the
    // caller's, for later ones that of the stretch before, which a target that curves up exceeds.
    double slope_ahead = slope;
    // Past 2^200 steps every coordinate that moves has run away from any start that is a number.
    for (int k = 0; k < 200; ++k, t *= 2.0) {
        for (int i = 1; i <= n; ++i)
            point(i) = x(i) + t * d(i);
        const double value = opt_func(point);
        ++march.evaluations;
        if (eval_error_reported || std::isnan(value) || !(value == -HUGE_VAL || opt_end::below(value, march.f_lowest)))
            break;
        // A fall beyond a pole or a wall is no fall along a path: the walk ends before it. A stretch
        // whose slope is not known is looked at where a pole factor passes a pole along it.
        const bool runs_away = opt_running_away(point, start, n, value, f_start);
        const OptWallLook look = runs_away                    ? OptWallLook::always
                                 : std::isfinite(slope_ahead) ? OptWallLook::where_not_convex
                                                              : OptWallLook::at_poles;
        const OptStep stretch{march.lowest, point, n, march.f_lowest, value, slope_ahead, std::nan("")};
        if (opt_wall_between(poles, stretch, look))
            break;
        slope_ahead = (value - march.f_lowest) / (t - t_lowest) * t;  // the next stretch is t long
        march.lowest = point;
        march.f_lowest = value;
        t_lowest = t;
        if (runs_away) {
            march.without_bound = true;
            break;
        }
    }
    return march;
}

OptEndJudgement judge_opt_end(int code, const Vec& start, const Vec& x, int n)
{
    using opt_end::PointCheck;
    const SideEvaluation side;
    switch (code) {
    case kOptNoMinimum: return {OptEnd::no_minimum};
    case kCgNotDownhill: return {OptEnd::search_vector_failed};
    case kCgTooManyEvaluations:
    case kCgLineSearchFailed:
    case kOptStalled: {
        // Stopped short of its own test, perhaps at the minimum where that test could not pass.
        PointCheck check(start, x, n, true, code == kOptStalled);
        OptEndJudgement seen = check.run();
        // A minimum, or a fall without bound beside the point: the limit made no difference.
        if (seen.end == OptEnd::converged || seen.without_bound)
            return seen;
        if (seen.lower.size() == 0 && check.noisy())
            return check.unless_beside_a_pole({OptEnd::rounding_limited});
        if (code == kOptStalled)
            return seen;
        // The limit is told with what the check saw, and the lower point it found beside the
        // point, if any, for the run to go on from first.
        seen.seen = seen.end;
        seen.end = code == kCgTooManyEvaluations ? OptEnd::evaluation_limit : OptEnd::line_search_failed;
        return seen;
    }
    default: return PointCheck(start, x, n, false).run();
    }
}

OptOutcome minimise_and_judge(const OptMinimiser& minimiser, const Vec& start, Vec& x, int n)
{
    OptOutcome outcome;
    for (;;) {
        int iterations = 0;
        outcome.code = minimiser(x, iterations, outcome.f);
        outcome.iterations += iterations;
        if (eval_error_reported)
            return outcome;
        outcome.judgement = judge_opt_end(outcome.code, start, x, n);
        const OptEndJudgement& j = outcome.judgement;
        const bool goes_on = j.end == OptEnd::not_a_minimum || j.end == OptEnd::still_sloping ||
                             j.end == OptEnd::no_progress || j.end == OptEnd::evaluation_limit ||
                             j.end == OptEnd::line_search_failed;
        if (!goes_on || j.lower.size() == 0 || outcome.restarts == kOptMaxRestarts)
            return outcome;
        ++outcome.restarts;
        for (int k = 1; k <= n; ++k)
            x(k) = j.lower(k);
        outcome.f = j.lower_value;
    }
}

}  // namespace kes
