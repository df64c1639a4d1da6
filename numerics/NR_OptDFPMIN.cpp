#include "numerics/NR_OptDFPMIN.h"

#include <algorithm>
#include <cmath>

#include "expr/basParse.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_LineSearch.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptWall.h"
#include "numerics/NR_Public.h"
#include "numerics/StepBound.h"

namespace kes {

double dfp_func(const Vec& x)
{
    return opt_func(x);
}

void dfp_dfunc(Vec& x, Vec& g, const OptPoles* poles, const OptSizes* sizes)
{
    double value = 0.0;  // opt_func_grad's value is not needed here
    opt_func_grad(opt_var_count, x, value, g, poles, sizes);
}

namespace {

// Halvings of a step whose end has no gradient before the failure is the run's: past 60 the step
// no longer moves a point of any size.
constexpr int kMostHalvings = 60;

// g(1..n) = the gradient at x, true where it can be evaluated there; a failure (the differences
// leave the target's domain, or overflow) is left out of the evaluator's state.
bool gradient_at(Vec& x, Vec& g, const OptPoles& poles, const OptSizes& sizes)
{
    double value = 0.0;  // as in dfp_dfunc, not needed
    return opt_func_grad_where_defined(opt_var_count, x, value, g, &poles, &sizes);
}

// xi = the steepest descent from p, where the gradient is g: as long as the gradient or, where that
// is shorter than kOptFirstStep of the variables' sizes, as on a target that is flat far out,
// lengthened to that. The line search only shortens a step, and steps as short as a slight gradient
// would crawl until the iterations run out.
void steepest_descent(const Vec& p, const Vec& g, const OptSizes& sizes, int n, Vec& xi)
{
    const double scaled_length = opt_length_in_sizes(g, p, sizes, n);
    const double scale = scaled_length > 0.0 && scaled_length < kOptFirstStep ? kOptFirstStep / scaled_length : 1.0;
    for (int i = 1; i <= n; ++i)
        xi(i) = -scale * g(i);
}

// The bound on a step of a run from p(1..n): each variable counts as at least as large as the
// largest size a variable takes at 0 (the sizes' floor).
StepBound step_bound_of_run(const Vec& p, const OptSizes& sizes, int n)
{
    double floor = 0.0;
    for (int i = 1; i <= n; ++i)
        floor = std::max(floor, sizes.floor(i));
    return StepBound::from_start(p, n, floor, StepBound::kMinimiserSteps);
}

// The largest change |x(i) - xold(i)| against the variable's size at x.
double largest_step(const Vec& x, const Vec& xold, const OptSizes& sizes, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(x(i) - xold(i)) / sizes.at(i, x(i)));
    return largest;
}

// The largest change of the target for a change of a variable by its size at x, by the gradient g
// there, against the target's size den.
double largest_change_over_sizes(const Vec& g, const Vec& x, const OptSizes& sizes, double den, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(g(i)) * sizes.at(i, x(i)));
    // A target of size 0 (level at the start, 0 at the point) is level only where nothing changes.
    return den > 0.0 ? largest / den : largest > 0.0 ? HUGE_VAL : 0.0;
}

// The matrix before its first update: gamma times the identity, gamma = dg'xi / dg'dg the inverse of
// the curvature the step xi showed over the change of gradient dg (fac = dg'xi). The identity knows
// nothing of the target's units: in units of x 1e6 times larger its steps come out 1e12 times too
// short along every direction the update leaves alone, and with F 1e12 times larger 1e12 times too
// long. This matrix takes the units of the step.
void scale_to_the_step(const Vec& dg, double fac, int n, Mat& hessin)
{
    double change = 0.0;
    for (int i = 1; i <= n; ++i)
        change += dg(i) * dg(i);
    const double gamma = checked_div(fac, check_finite(change));
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j)
            hessin(i, j) = 0.0;
        hessin(i, i) = gamma;
    }
}

// Whether pnew, where the target is fnew (and its gradient gnew, where known), lies beyond a pole
// or a wall from p, where it is fp with the gradient g. Only a point lower than p can be; a point
// where the run would end as running away is always looked at, others only where the two do not
// look like a stretch of a target that curves up.
bool beyond_a_wall(const OptPoles& poles, const Vec& p, double fp, const Vec& g, const Vec& pnew, double fnew,
                   const Vec* gnew, bool runs_away, int n)
{
    if (!(fnew < fp))
        return false;
    double slope_from = 0.0;
    double slope_to = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double d = pnew(i) - p(i);
        slope_from += g(i) * d;
        if (gnew)
            slope_to += (*gnew)(i) * d;
    }
    const OptStep step{p, pnew, n, fp, fnew, slope_from, gnew ? slope_to : std::nan("")};
    return opt_wall_between(poles, step, runs_away ? OptWallLook::always : OptWallLook::where_not_convex);
}

}  // namespace

int dfpmin(Vec& p, int n, double gtol, int& iter, double& fret)
{
    constexpr int itmax = 200;
    constexpr double eps = 3e-8;
    constexpr double tolx = 4 * eps;
    // A scaled gradient up to this is what a run whose steps stopped moving the point leaves
    // beside a minimum it placed as closely as rounding allows (about sqrt(eps) in x, times a
    // curvature of order 1 and a margin); the end check judges such a point as converged.
    constexpr double kStallGradient = 1e-4;
    // How much the matrix grows after a whole step over a stretch that does not curve up.
    constexpr double kCautiousGrowth = 4.0;
    // How much the matrix grows at most before an update, after a whole step that curved up less
    // than the matrix assumed.
    constexpr double kCautiousSelfScale = 3.0;

    opt_begin_solve();
    Vec g(n);
    Vec dg(n);
    Vec hdg(n);
    Vec pnew(n);
    Vec xi(n);
    Mat hessin(n, n);

    const Vec start = p;
    const OptPoles poles = opt_poles();
    OptSizes sizes = opt_sizes(p, n);
    double fp = dfp_func(p);
    const double f_start = fp;
    dfp_dfunc(p, g, &poles, &sizes);
    for (int i = 1; i <= n; ++i)
        hessin(i, i) = 1.0;
    steepest_descent(p, g, sizes, n, xi);
    // No update has been made yet: the matrix is still the identity.
    bool updated = false;
    StepBound bound = step_bound_of_run(p, sizes, n);
    Vec step_sizes(n);  // the variables' sizes at p, for the line search's shortest step
    OptTargetSize target_size(n);
    // A trial point where the target cannot be evaluated (it overflows, or leaves its domain) lies
    // too far along the direction: the line search steps back from it rather than end the run.
    const LineSearchObjective objective = backing_off_where_undefined(dfp_func);

    Vec gnew(n);
    for (int its = 1; its <= itmax; ++its) {
        iter = its;
        int check = 0;
        for (int i = 1; i <= n; ++i)
            step_sizes(i) = sizes.at(i, p(i));
        const bool beyond_bound = bound.cuts(step_length(xi, n));
        lnsrch(n, p, fp, g, xi, pnew, fret, bound.length(), check, objective, &step_sizes);
        bool whole_step = check == 0;  // the line search took the whole step along xi
        for (int i = 1; i <= n && whole_step; ++i)
            whole_step = pnew(i) == p(i) + xi(i);
        // A point beyond a pole or a wall from p, or where the target has a value but no gradient
        // (its differences leave the target's domain however small), lies too far as well: the
        // search is made again along half the step, until the point found is none of these. A
        // point where the target runs away ends the run, unless a wall stands before it.
        for (int halvings = 0;; ++halvings) {
            const bool runs_away = opt_running_away(pnew, start, n, fret, f_start);
            const bool has_gradient = !runs_away && gradient_at(pnew, gnew, poles, sizes);
            if (!beyond_a_wall(poles, p, fp, g, pnew, fret, has_gradient ? &gnew : nullptr, runs_away, n)) {
                if (runs_away) {
                    for (int i = 1; i <= n; ++i)
                        p(i) = pnew(i);
                    return kOptNoMinimum;
                }
                if (has_gradient)
                    break;
            }
            if (halvings == kMostHalvings) {
                dfp_dfunc(pnew, gnew, &poles, &sizes);  // the run's failure, as the point's gradient makes it
                break;
            }
            for (int i = 1; i <= n; ++i)
                xi(i) = 0.5 * (pnew(i) - p(i));
            lnsrch(n, p, fp, g, xi, pnew, fret, bound.length(), check, objective, &step_sizes);
            whole_step = false;
        }
        // The bound comes from the sizes at the start (a variable started at 0 is sized 1 whatever
        // its units); steps cut to it and taken whole, as steady descent takes them, let it grow. A
        // target that falls without bound is still caught by the runaway test.
        bound.taken(beyond_bound && whole_step, xi, n);
        fp = fret;
        const double moved = largest_step(pnew, p, sizes, n);
        for (int i = 1; i <= n; ++i) {
            xi(i) = pnew(i) - p(i);
            p(i) = pnew(i);
        }
        for (int i = 1; i <= n; ++i) {
            dg(i) = g(i);
            g(i) = gnew(i);
        }
        if (its == 1)
            sizes.settle(p);
        // Steps that no longer move the point end the run. Where the gradient there is far from
        // level (the target changes by more than kStallGradient of its value, or of the fall the
        // run has made, for a change of x by its size), the line search found nothing lower along
        // its direction because its shortest step is too long for the target's structure (a well
        // far narrower than the variable's size, a minimum far closer than a variable started at 0
        // is sized), which says nothing of a minimum. The change over the variables' whole sizes
        // is no scale for that: it is the larger, the coarser the sizes are against the structure.
        if (moved < tolx) {
            const double fallen = std::max(std::fabs(fret), f_start - fret);
            return largest_change_over_sizes(g, p, sizes, fallen, n) < kStallGradient ? kCgConverged : kOptStalled;
        }
        if (target_size.level_within(gtol, g, p, fret, sizes))
            return kCgConverged;

        for (int i = 1; i <= n; ++i)
            dg(i) = g(i) - dg(i);
        double fac = 0.0;
        double sumdg = 0.0;
        double sumxi = 0.0;
        for (int i = 1; i <= n; ++i) {
            fac += dg(i) * xi(i);
            sumdg += dg(i) * dg(i);
            sumxi += xi(i) * xi(i);
        }
        // Without positive curvature along the step the update would make the matrix indefinite
        // and the next direction could lead uphill; the old matrix is kept instead.
        if (fac > 0.0 && fac * fac > eps * check_finite(sumdg) * check_finite(sumxi)) {
            if (!updated)
                scale_to_the_step(dg, fac, n, hessin);
            updated = true;
            double fae = 0.0;
            for (int i = 1; i <= n; ++i) {
                double h = 0.0;
                for (int j = 1; j <= n; ++j)
                    h += hessin(i, j) * dg(j);
                hdg(i) = check_finite(h);
                fae += dg(i) * hdg(i);
            }
            // A whole step over a stretch that curves up less than the matrix assumes along the
            // change of gradient (dg'xi above dg'H dg) shows the matrix too cautious throughout: its
            // scale came from the stiffest curvature the first step met, and the update corrects it
            // only along the step, so steps along a shallow valley would crawl. It grows by what the
            // step shows, at most kCautiousSelfScale, before the update.
            if (whole_step && fae > 0.0 && fac > fae) {
                const double growth = std::min(fac / fae, kCautiousSelfScale);
                for (int i = 1; i <= n; ++i) {
                    hdg(i) *= growth;
                    for (int j = 1; j <= n; ++j)
                        hessin(i, j) *= growth;
                }
                fae *= growth;
            }
            fac = checked_div(1.0, fac);
            const double fad = checked_div(1.0, fae);
            for (int i = 1; i <= n; ++i)
                dg(i) = fac * xi(i) - fad * hdg(i);
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    hessin(i, j) = check_finite(hessin(i, j) + fac * xi(i) * xi(j) - fad * hdg(i) * hdg(j) +
                                                fae * dg(i) * dg(j));
        } else if (updated && whole_step) {
            // The whole step was taken over a stretch that does not curve up: the matrix, which
            // took its scale from steps that did, is too cautious here (along a curving valley its
            // steps would crawl), and grows fourfold.
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    hessin(i, j) = check_finite(kCautiousGrowth * hessin(i, j));
        }
        if (!updated) {
            // Every step so far curved down (a bell's flank far out): the matrix still knows
            // nothing of the target, and its direction is the steepest descent, sized as the first.
            steepest_descent(p, g, sizes, n, xi);
            continue;
        }
        for (int i = 1; i <= n; ++i) {
            double step = 0.0;
            for (int j = 1; j <= n; ++j)
                step -= hessin(i, j) * g(j);
            xi(i) = check_finite(step);
        }
    }
    // The step bound grows only after a whole step cut to it, tenfold, so 200 iterations on a
    // target without a minimum may take the run less far than a runaway: it ends here, not by
    // running away. Followed on along the next direction in doubling steps, such a target keeps
    // falling as far as a runaway, as the other methods find it.
    double slope = 0.0;
    for (int i = 1; i <= n; ++i)
        slope += g(i) * xi(i);
    const OptMarch march = opt_march(poles, p, fp, xi, n, start, f_start, slope);
    if (march.without_bound) {
        for (int i = 1; i <= n; ++i)
            p(i) = march.lowest(i);
        fret = march.f_lowest;
        return kOptNoMinimum;
    }
    nrerror("too many iterations in dfpmin");
}

OptMinimiser opt_method_minimiser(int method_index, int n, double eps, int maxiter)
{
    if (method_index == 2)
        return [n](Vec& x, int& iterations, double& f) { return dfpmin(x, n, kDfpminGtol, iterations, f); };
    const int method = method_index + 1;
    return [method, n, eps, maxiter](Vec& x, int& iterations, double& f) {
        int code = kCgConverged;
        cg_qn_minimize(method, n, eps, maxiter, code, iterations, f, x);
        return code;
    };
}

}  // namespace kes
