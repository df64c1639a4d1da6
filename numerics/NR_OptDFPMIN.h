#pragma once

// The variable-metric minimiser of optimization problems: BFGS updates of an approximate
// inverse Hessian and the backtracking line search of numerics/NR_LineSearch.h, on the problem
// of numerics/NR_OPT.h.

#include "numerics/NR_OPT.h"
#include "numerics/NR_Types.h"

namespace kes {

// The target at x(1..opt_var_count); the same evaluation as opt_func.
double dfp_func(const Vec& x);

// g(1..opt_var_count) = the gradient estimate of opt_func_grad at x (x restored on return), its
// steps kept short of the run's poles and sized by the run's sizes where given.
void dfp_dfunc(Vec& x, Vec& g, const OptPoles* poles = nullptr, const OptSizes* sizes = nullptr);

// Minimises the target from p(1..n), which is replaced by the point reached; fret is the target
// at that point and iter the number of the last iteration started. Every variable is measured
// against its own size (OptSizes) and the target against its own (OptTargetSize), so the run takes
// the same steps in any units. Stops when the scaled gradient (the change of the target for a
// change of any variable by its size, against the target's size) falls below gtol and returns
// kCgConverged (so a start whose gradient is zero is returned after one iteration), or when a step
// changes no variable by more than 1.2e-7 of its size: kCgConverged where the scaled gradient,
// against the target's value or the fall the run made, is below 1e-4, and kOptStalled otherwise.
// Steps are bounded by 100 times the larger of the start's length and n times the sizes' floor
// at first; the bound grows tenfold after each whole step cut to it.
// The first direction is the steepest descent, lengthened where it is shorter than kOptFirstStep
// of the variables' sizes; the matrix before its first update is the identity scaled to the
// curvature of the first step that curved up, and it grows fourfold after a whole step over a
// stretch that does not curve up. Trial points of the line search where the target cannot be
// evaluated count as too far and are stepped back from, and a point found beyond a pole or a wall
// (opt_wall_between), or where its gradient cannot be evaluated, is searched for again along half
// the step; a step to a point where the target runs away (opt_running_away) ends the run there
// with kOptNoMinimum, unless a wall stands before it. The inverse Hessian is updated only where
// the step shows positive curvature, so it stays positive definite and every direction leads
// downhill. After 200 iterations the run follows its next direction in doubling steps
// (opt_march): where the target falls as far as a runaway, it ends there with kOptNoMinimum;
// otherwise it raises the numerical error "too many iterations in dfpmin". The line search may
// raise "LNSRCH: Roundoff problem in lnsrch.".
int dfpmin(Vec& p, int n, double gtol, int& iter, double& fret);

// The gradient tolerance the optimization window gives dfpmin.
constexpr double kDfpminGtol = 1e-9;

// The optimization window's methods by their index in its list: 0 "Conjugate Grad" and 1
// "Quasi-Newton" (cg_qn_minimize's methods 1 and 2, with the tolerance eps and the evaluation
// limit maxiter of their settings), 2 "Dfpmin" (kDfpminGtol, no settings), as one run of a
// minimiser over the n decision variables for minimise_and_judge.
OptMinimiser opt_method_minimiser(int method_index, int n, double eps, int maxiter);

}  // namespace kes
