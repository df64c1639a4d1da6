#pragma once

#include <functional>

#include "numerics/NR_Types.h"

namespace kes {

// The function searched along a direction: its value at x(1..n). It may leave side results of
// its own (the nonlinear solvers' merit function leaves the residuals in nle_fvec); the line
// search always returns with the last evaluation made at the point it returns.
using LineSearchObjective = std::function<double(const Vec& x)>;

enum class LineSearchOutcome {
    accepted,         // x lies along p with a sufficient decrease; check 0
    step_negligible,  // the step shrank below what moves x; check 1
    zero_direction,   // p is zero (or negligible against every |xold(i)|): nothing to search; check 1
};

// Backtracking line search from xold along p for a sufficient decrease of func, with the
// quadratic and then cubic model of the step (ALF = 1e-4, TOLX = 1e-7). fold = func(xold); g is
// the gradient at xold. p longer than stpmax is first shortened to that length, in place (also one
// too long for the sum of its squares). A trial where func is not a finite number is no model
// point, nor one whose cubic's coefficients go beyond the range of numbers: the step is cut to a
// tenth.
// On return x and f = func(x) hold the point found; when none is found (check 1) x is xold and
// func has been evaluated there again, so that f and the objective's side results belong to x.
// A negative discriminant of the cubic raises the numerical error
// "LNSRCH: Roundoff problem in lnsrch.".
// The smallest step worth taking is TOLX of |x(i)|, at least of 1; with unknown_sizes it is TOLX of
// each unknown's own size instead, an unknown of size 0 asking for none (a step then stops being
// negligible only when it no longer moves x at all).
LineSearchOutcome lnsrch(int n, const Vec& xold, double fold, const Vec& g, Vec& p, Vec& x,
                         double& f, double stpmax, int& check, const LineSearchObjective& func,
                         const Vec* unknown_sizes = nullptr);

// func as a line search takes it where a trial may leave the target's domain: +infinity at a point
// where func cannot be evaluated (the evaluator records a failure there), a trial the search steps
// back from like one that overflows, rather than a value that ends the run. The failure is left out
// of the evaluator's state.
LineSearchObjective backing_off_where_undefined(LineSearchObjective func);

// Stopping tests of the solvers that search with lnsrch (the bound on their steps is StepBound).

// The largest relative change |x(i) - xold(i)| / max(|x(i)|, 1).
double largest_relative_step(const Vec& x, const Vec& xold, int n);

// The largest |g(i)| max(|x(i)|, 1) / den: how far the gradient g at x is from zero, against
// den, the size of the function searched.
double largest_scaled_gradient(const Vec& g, const Vec& x, double den, int n);

}  // namespace kes
