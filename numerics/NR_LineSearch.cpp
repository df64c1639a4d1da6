#include "numerics/NR_LineSearch.h"

#include <cmath>
#include <utility>

#include "expr/basParse.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_Public.h"
#include "numerics/StepBound.h"

namespace kes {

namespace {

constexpr double kAlf = 1e-4;   // fraction of the initial slope a step must realise
constexpr double kTolx = 1e-7;  // smallest step, relative to |x|, worth taking

// Back at the start point: evaluating again makes f, and whatever the objective leaves behind,
// belong to the point returned rather than to the last rejected trial.
LineSearchOutcome return_to_start(int n, const Vec& xold, Vec& x, double& f, int& check,
                                  const LineSearchObjective& func, LineSearchOutcome outcome)
{
    for (int i = 1; i <= n; ++i)
        x(i) = xold(i);
    f = func(x);
    check = 1;
    return outcome;
}

}  // namespace

LineSearchOutcome lnsrch(int n, const Vec& xold, double fold, const Vec& g, Vec& p, Vec& x,
                         double& f, double stpmax, int& check, const LineSearchObjective& func,
                         const Vec* unknown_sizes)
{
    check = 0;

    // A direction too long for the sum of its squares is measured against its largest element and
    // shortened to stpmax like any other.
    const double sum = step_length(p, n);
    if (sum > stpmax) {
        const double scale = stpmax / sum;
        for (int i = 1; i <= n; ++i)
            p(i) *= scale;
    }

    double slope = 0.0;
    for (int i = 1; i <= n; ++i)
        slope += g(i) * p(i);
    slope = check_finite(slope);

    double test = 0.0;
    bool moves = false;
    for (int i = 1; i <= n; ++i) {
        moves = moves || p(i) != 0.0;
        // Against the unknowns' own sizes where given: one without a size asks for no step.
        const double size = unknown_sizes ? (*unknown_sizes)(i) : dmax(std::fabs(xold(i)), 1.0);
        const double temp = size > 0.0 ? std::fabs(p(i)) / size : 0.0;
        if (temp > test)
            test = temp;
    }
    // Without a direction there is no smallest step to compute, and nothing to search.
    if (!moves || (test == 0.0 && !unknown_sizes))
        return return_to_start(n, xold, x, f, check, func, LineSearchOutcome::zero_direction);
    // Where no unknown has a size, the steps shorten until they no longer move x.
    const double alamin = test == 0.0 ? 0.0 : checked_div(kTolx, test);

    double alam = 1.0;
    double alam2 = 0.0;
    double f2 = 0.0;
    bool modelled = false;  // a trial with a value has been made: alam2 and f2 hold it
    for (;;) {
        bool moved = false;
        for (int i = 1; i <= n; ++i) {
            x(i) = check_finite(xold(i) + alam * p(i));
            moved = moved || x(i) != xold(i);
        }
        if (!moved && unknown_sizes)
            return return_to_start(n, xold, x, f, check, func, LineSearchOutcome::step_negligible);
        f = func(x);
        if (alam < alamin)
            return return_to_start(n, xold, x, f, check, func, LineSearchOutcome::step_negligible);
        // Where no smallest step is asked (unknowns without a size), a trial that does not lower f
        // at all is no decrease, though the decrease asked of it rounds away.
        if (f <= fold + kAlf * alam * slope && !(alamin == 0.0 && f >= fold))
            return LineSearchOutcome::accepted;
        // A trial too far for the target to have a value there (it overflows, or the objective
        // says it cannot be evaluated) gives no model to fit: a tenth of the step is tried.
        if (!std::isfinite(f)) {
            alam *= 0.1;
            continue;
        }

        double tmplam;
        if (!modelled) {
            // First backtrack: minimiser of the quadratic through fold, slope and f. A model
            // without curvature (f on the line through fold with the slope, which only a
            // direction that does not lead downhill can give) has none: the step is halved.
            const double curvature = f - fold - alam * slope;
            tmplam = curvature == 0.0 ? 0.5 * alam : checked_div(-slope * alam * alam, 2.0 * curvature);
        } else {
            // Later backtracks: minimiser of the cubic through the last two trials.
            const double rhs1 = f - fold - alam * slope;
            const double rhs2 = f2 - fold - alam2 * slope;
            const double a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
            const double b = (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
            const double disc = b * b - 3.0 * a * slope;
            if (!std::isfinite(disc)) {
                // Values so large that the cubic's coefficients go beyond the range of numbers:
                // no model, and the step is cut to a tenth, as after a trial without a value.
                tmplam = 0.1 * alam;
            } else if (a == 0.0) {
                tmplam = b == 0.0 ? 0.5 * alam : checked_div(-slope, 2.0 * b);
            } else {
                if (disc < 0.0)
                    nrerror("LNSRCH: Roundoff problem in lnsrch.");
                tmplam = checked_div(-b + std::sqrt(disc), 3.0 * a);
            }
            if (tmplam > 0.5 * alam)
                tmplam = 0.5 * alam;
        }
        alam2 = alam;
        f2 = f;
        modelled = true;
        alam = dmax(tmplam, 0.1 * alam);
    }
}

LineSearchObjective backing_off_where_undefined(LineSearchObjective func)
{
    return [func = std::move(func)](const Vec& x) {
        const SideEvaluation side;
        const double value = func(x);
        return eval_error_reported ? HUGE_VAL : value;
    };
}

double largest_relative_step(const Vec& x, const Vec& xold, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double temp = std::fabs(x(i) - xold(i)) / dmax(std::fabs(x(i)), 1.0);
        if (temp > largest)
            largest = temp;
    }
    return largest;
}

double largest_scaled_gradient(const Vec& g, const Vec& x, double den, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double temp = std::fabs(g(i)) * dmax(std::fabs(x(i)), 1.0) / den;
        if (temp > largest)
            largest = temp;
    }
    return largest;
}

}  // namespace kes
