#pragma once

// The self-contained Levenberg-Marquardt least-squares fitter: the plain sum of squared
// residuals, central-difference derivatives with a relative step, normal equations scaled to a
// unit diagonal and decomposed by a one-sided Jacobi method, trial points kept inside a box.
// The model is the one of the nonlinear-regression tables (numerics/NR_REG.h); fits run one at a
// time.

#include <functional>
#include <vector>

#include "numerics/NR_REG.h"
#include "numerics/NR_Types.h"

namespace kes {

// Fits the parameters 1..ma of nlr_model_tree to y(1..ndata), x(i, k) holding the independent
// variables of point i, starting from a (read only). Every trial point must lie strictly inside
// lo..hi. pout receives the fitted parameters; when ndata > ma, perr receives their standard
// errors, from the undamped normal matrix at the solution (otherwise perr is left as passed);
// iter the number of outer iterations. maxiter (the regression tab passes its setting
// nonlinearreg_lm_maxiter) is raised to 40 in place when smaller, so the caller sees the limit
// used. A parameter on which the model does not depend at the current point (a zero derivative
// at every data point) takes no step while the others move; where the fit ends with such a
// parameter, it says so (flat_parameter), pout holding the parameters reached.
// An evaluation failure of the model at the guesses is only recorded (eval_error_reported): every
// later value is 0, the fit stops where it is, and the caller must look at the flag. A trial point
// whose model fails or overflows, or whose derivatives fail, is a rejected trial (nlr_trial); a trial
// inside the box whose sum of squares does not fall is taken again with the parameters the model is
// affine in at their best for the others (nlr_projected_trial), and kept where that gains as the
// step promised.
// The result tells how the fit ended: by its convergence test, by the iteration limit, because
// no trial step inside the box lowered the sum of squares up to the largest damping, or at a point
// where the model does not depend on a parameter.
// at_minimum, when given, is the caller's check of a minimum: a point where the convergence test
// passes but the check does not is no end, and the iterations go on from it (within the limit).
// The derivatives are those of nlr_jacobian, whose last Jacobian (at pout, when the fit converged)
// the check can use again.
// The passes over the data go through workspace (the fit's own when none is given), where the
// caller's check finds the fit's last Jacobian again. The iterations difference forward; once the
// check refuses a stop, and for the end, they difference centrally (nlr_jacobian). Sums of
// squares are taken in units of the data's scale (nlr_data_scale), so that data near either end
// of the range of numbers neither overflow nor vanish.
// move_box, when given, is asked when a trial ptrial leaves the box: it may move the box (hi, lo)
// with the current point p and return true, and the trial is then tested against the moved box.
// gauss_newton is the point the undamped step from p reaches by the iteration's normal equations,
// or null where they do not determine it (a parameter the model does not depend on at p, or a step
// beyond the range of numbers).
enum class LmEnd { converged, iteration_limit, no_improvement, flat_parameter };
using LmCheck = std::function<bool(const Vec& p)>;
using LmBoxMove = std::function<bool(const Vec& p, const Vec& ptrial, const Vec* gauss_newton, Vec& hi, Vec& lo)>;
LmEnd lm_fit(int ma, int ndata, const Mat& x, const Vec& y, const Vec& a, const Vec& hi, const Vec& lo,
             Vec& pout, Vec& perr, int& iter, int& maxiter, const LmCheck& at_minimum = {},
             NlrWorkspace* workspace = nullptr, const LmBoxMove& move_box = {});

// value = the model at point i with the parameters p.
void lm_model(int i, const Mat& x, const Vec& p, double& value);

// sse = the sum over the points of ((model - y) / scale)^2, the values kept in work.
void lm_sse(int ndata, const Vec& p, const Mat& x, const Vec& y, double& sse, NlrWorkspace& work,
            double scale = 1.0);

// dyda(k) = central-difference derivative of the model at point i with respect to p(k), with
// the step of nlr_derivative_step (relative, the cube root of the machine epsilon): a step of a
// few digits, as 0.01 p(k), leaves the derivatives an error that moves the point where the
// gradient vanishes off the minimum by more than a fit may stop short of it.
void lm_derivs(int ma, int i, const Mat& x, const Vec& p, Vec& dyda);

// The normal matrix A = J'J, the gradient g = J'r (r = model - data) and the scales
// s(j) = sqrt(A(j, j)), J the Jacobian of nlr_jacobian (central or forward differences) and J and
// r in units of the data's scale, and each column of J in units of its own where the sums would
// otherwise leave the range of numbers: parameter j of A and g is p(j) / 2^shift(j), units.shift
// receiving the shifts; ok is false when some s(j) is 0 (a column of zeros).
struct LmUnits {
    int data_exponent = 0;   // the residuals' unit is 2^data_exponent (given)
    std::vector<int> shift;  // 1..ma (written)
};
void lm_normal_equations(int ma, int ndata, const Mat& x, const Vec& y, const Vec& p, Vec& g, Vec& s,
                         Mat& A, bool& ok, NlrWorkspace& work, LmUnits& units, bool central = true);

// Normal equations, then C = A scaled to a unit diagonal and its decomposition C = U diag(w) U'.
// A column of zeros (ok false) is scaled by 1, so that its row and column of C stay zero.
void lm_setup_step(int ma, int ndata, const Mat& x, const Vec& y, const Vec& p, Vec& g, Vec& s, Mat& A,
                   Vec& w, Mat& C, Mat& U, bool& ok, NlrWorkspace& work, LmUnits& units,
                   bool central = true);

// One-sided Jacobi orthogonalisation of the columns of the symmetric positive semi-definite
// U(1..n, 1..n): afterwards the columns are normalised and w holds their former lengths, so that
// the original matrix is U diag(w) U'. Tolerance 1e-8, at most 10 sweeps.
void svd_jacobi(int n, Vec& w, Mat& U);

// H = (A + lambda diag(A))^-1 from the decomposition, and ptrial = p - H g. With lambda = 0 (the
// inverse the standard errors come from) only directions whose w is 0 are left out: one the data
// barely determine (nearly alike columns, as an intercept's and a slope's far from x = 0) makes
// the errors as large as they are, where leaving it out would show them thousands of times too
// small.
// With units (those of the normal equations), the step is taken back to the parameters' own.
void lm_step(int ma, const Vec& w, const Mat& U, const Vec& s, Mat& H, const Vec& g, const Vec& p,
             Vec& ptrial, double lambda, const LmUnits* units = nullptr);

// not_converged is true when a parameter changed by more than 1e-5 relative, or the sum of
// squares did; a previous sum below 1e-16 counts as converged, and so does an exact fit
// (sse_new = 0).
void lm_converged(int ma, const Vec& pnew, const Vec& pold, double sse_new, double sse_prev,
                  bool& not_converged);

}  // namespace kes
