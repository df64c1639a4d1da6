#pragma once

// The figures every regression report states and the fits behind them, computed from column data
// alone: no window, no Qt. The regression tab reads the table into these arrays, the tests and the
// benchmark call them directly.
//
// The figures of a fit with n observations and p parameters (df = n - p):
//   mean y, SSE = sum of (y - yfit)^2, SST = sum of (y - mean)^2 (about the mean also without
//   the free parameter), R^2 = 1 - SSE / SST; df = 0: R^2adj = 0 and Variance = 1e99; otherwise
//   R^2adj = 1 - (1 - R^2)(n - 1) / df and Variance = SSE / df; Rmsd = sqrt(SSE / n), the root of
//   the mean square residual, in the units of y. When the y values do not vary (SST = 0), R^2 and
//   R^2adj (with df > 0) are undefined: the figures say so instead of dividing by 0;
//   the sums are taken in units of the data's scale (data_scale), so the figures hold for data of
//   any size; a Variance beyond the range of numbers says so (variance_beyond_range);
//   the 95 % half-width of parameter k is Td(df) sqrt(|Variance|) sqrt(|C(k, k)|), C the inverse
//   normal matrix (linear models, from the fit's triangular factor) or the covariance of the fit
//   (nonlinear).

#include <string>

#include "numerics/NR_REG.h"
#include "numerics/NR_Types.h"
#include "regression/NlrVerdict.h"

namespace kes {

// The two-sided 95 % Student-t value by degrees of freedom: the 0.975 quantile of Student's t with
// df degrees of freedom to the digits a report shows (12.706205 for one, 2.0210754 for 40,
// 2.0002978 for 60), since a half-width labelled 95 % must be one at every df; 0 for no degree of
// freedom (so such a fit reports half-widths of 0) and 1.96, the normal value, for a negative df.
double Td(int df);

// The goodness figures of one fit.
struct FitFigures {
    double r2 = 0.0;
    double r2adj = 0.0;
    double rmsd = 0.0;
    double variance = 0.0;
    // Variance is in the square of the data's units: for data near either end of the range of
    // numbers it can lie beyond that range (as 1e400 or 1e-400), where no number holds it. It is
    // then infinite or 0, and this is true.
    bool variance_beyond_range = false;
    // sqrt(SSE / df) in the data's units, from which the half-widths are taken: it lies within
    // the range of numbers wherever the data do. sqrt(1e99) without a degree of freedom.
    double residual_sd = 0.0;
    // The y values do not vary (all equal, or too close for the squares of their deviations to
    // be numbers): R^2, the share of their variation the model explains, is undefined and so is
    // R^2adj from it (both NaN then, R^2adj 0 still without a degree of freedom). Such y values
    // are fitted exactly by any model that holds a constant.
    bool y_constant = false;
    bool r2_defined() const { return !y_constant; }
    bool r2adj_defined() const { return !y_constant || r2adj == 0.0; }
};

// Variance returned for a fit without a degree of freedom.
inline constexpr double kNoDegreeOfFreedomVariance = 1e99;

// A power of two near the largest |y(i)|, i = 1..n (1 for none): the figures of every page sum
// the squares of the observations and residuals in units of it, so that y near 1e200 do not
// overflow the sums, nor varying y near 1e-200 vanish from them (and pass for y that do not vary).
double data_scale(const Vec& y, int n);

// A square given in units of scale^2 (scale a power of two), in the data's own units; beyond_range
// is set where that lies beyond the range of numbers (the result is then infinite or 0; a positive
// square below the smallest normal number has lost its digits and counts as beyond too).
double square_in_data_units(double scaled, double scale, bool& beyond_range);

// ---- Linear and polynomial regression ----------------------------------------------------

// The number of coefficients of a polynomial of the given degree: degree + 1 with the free
// parameter a0, degree through the origin.
int polynomial_parameter_count(int degree, bool free_parameter);

// f(x) = a0 + a1 x + ... + ad x^d from coefficients(1..d + 1), or a1 x + ... + ad x^d from
// coefficients(1..d) through the origin, the terms added in rising power (x^0 = 1, also at 0).
double polynomial_value(const Vec& coefficients, int degree, bool free_parameter, double x);

// The figures and half_widths(1..m) of a polynomial fit of data(i, 1) = x, data(i, 2) = y,
// i = 1..n, whose coefficients(1..m) and inverse_normal_root(1..m) (sqrt C(k, k), C = (X'X)^-1)
// the fit has given. The mean is the sum of y / n term by term; the half-width is
// sqrt(|C(k, k)|) sqrt(Variance) Td(n - m), multiplied in this order.
void fit_least_squares(const Mat& data, int degree, const Vec& coefficients, const Vec& inverse_normal_root, int n,
                       bool free_parameter, FitFigures& figures, Vec& half_widths);

// ---- Multiple linear regression ----------------------------------------------------------

// yfit(r) = sum over k = 1..p of x(r, k) b(k), r = 1..n.
Vec fitted_values(const Mat& x, const Vec& b, int n, int p);

// The figures and half_widths(1..p) of a multiple linear fit: x(1..n, 1..p) the design as fitted
// (a column of ones first with the free parameter, p = m + 1; p = m through the origin), y(1..n)
// the observations, b(1..p) the coefficients and inverse_normal_root(1..p) the square roots of
// the diagonal of (X'X)^-1 that the fit gave.
void calc_mlr_confidence(const Mat& x, const Vec& y, int m, const Vec& b, const Vec& inverse_normal_root, int n,
                         bool free_parameter, FitFigures& figures, Vec& half_widths);

// ---- Nonlinear regression ----------------------------------------------------------------
// These work on the model of the nonlinear-regression tables (numerics/NR_REG.h), which the
// caller has filled: parameter and independent names, model text and tree.

// The figures at the parameters a(1..p), the model evaluated at each point x(i, 1..m).
// The sums are taken in units of the data's scale (nlr_data_scale), so that values near either end
// of the range of numbers keep their figures; the values at a come from work where a fit kept them.
void calc_nlr_statistics(const Mat& x, const Vec& y, const Vec& a, int n, int p, FitFigures& figures,
                         NlrWorkspace* work = nullptr);

// half_width(k) = Td(n - p) sqrt(covar(k, k) chisq / (n - p)) for mrqmin's covariance; 0 for
// n = p (Td(0) = 0: no interval), and a negative product an invalid square root.
void calc_nlr_confidence(const Mat& x, const Vec& y, const Vec& a, int n, int p, Vec& half_width, const Mat& covar,
                         double chisq);

// The two fitting methods of the nonlinear page, by their index in its list.
enum class NlrMethod { mrqmin = 0, lm = 1 };

struct NlrSettings {
    int maxiter = 64;        // nonlinearreg_maxiter: mrqmin's iteration limit
    double tol = 1e-4;       // nonlinearreg_tol: mrqmin's relative tolerance
    int lm_maxiter = 64;     // nonlinearreg_lm_maxiter: handed to lm_fit, which raises it to 40
};

// How a nonlinear fit ended. Only converged gives a result; the others leave the values the
// method reached, which are no solution.
enum class NlrStop {
    converged,        // the method's own test passed, and no Gauss-Newton step moves the parameters
    iteration_limit,  // the iterations ran out first
    no_progress,      // no step lowers the sum of squares, however much it is damped
    not_at_minimum,   // the method stopped where a Gauss-Newton step still moves the parameters
    overflow,         // the values grew beyond the range of numbers
    // At a minimum of the sum of squares that is no solution of the data: the model rises without
    // bound between two neighbouring readings (NlrFit::pole)...
    pole_between_readings,
    // ... or fits them worse than their mean, which a model that can take a constant could match.
    worse_than_mean,
};

struct NlrFit {
    Vec a;               // the fitted parameters (1..p)
    Vec half_width;      // their 95 % half-widths (1..p)
    int iterations = 0;  // steps made (mrqmin: the three start calls included)
    int max_iterations = 0;  // the limit in force, as the iteration note compares
    double chisq = 0.0;      // mrqmin only
    double alamda = 0.0;     // mrqmin only: the damping of the last step
    bool chisq_beyond_range = false;  // mrqmin only: chisq lies beyond the range of numbers
    FitFigures figures;      // at the fitted parameters
    NlrStop stop = NlrStop::converged;
    bool converged() const { return stop == NlrStop::converged; }
    NlrMethod method = NlrMethod::mrqmin;  // the method that fitted it
    NlrPole pole;  // where stop is pole_between_readings
    // The model could not be evaluated at the guesses or where the fit's derivatives were taken,
    // it overflowed there, or the fit ended where the model is flat in a parameter or its system
    // of equations is singular: nothing of it is usable, and the message says why in the user's
    // words (the parameter and the values where that was seen).
    bool evaluation_failed = false;
    std::string evaluation_message;
};

// The check of a fit's answer a(1..p), and what it leaves for the covariance there.
struct NlrMinimumCheck {
    // a is a minimum of the sum of squared residuals to the digits that matter: the Gauss-Newton
    // step from a, by the accurate derivatives of nlr_jacobian and an orthogonal factorisation of
    // the Jacobian, moves no parameter by more than 1e-5 of its size (or of its standard error at
    // the minimum, minimum_error, where that is larger), or moves the model's values by no more
    // than a few units of their rounding (exact data, where the residuals are that rounding alone).
    bool at_minimum = false;
    // The Jacobian determines the parameters at a; only then are the two below set.
    bool determined = false;
    // The standard error of each parameter, sqrt(SSE / (n - p) C(k, k)), C the diagonal of
    // (J'J)^-1 from the factorisation (0 for n = p), and the Gauss-Newton step from a.
    Vec standard_error;
    // The standard errors with the sum of squares the step leaves (the linearised minimum's) in
    // place of the sum at a: what a step is measured by. Far from the minimum the residuals at a
    // are mostly what the step takes away, and the errors from them so large that any step looks
    // small beside them; at the minimum the two are the same.
    Vec minimum_error;
    Vec step;
    // The sum of squared residuals in units of 2^(2 sum_unit).
    double sum_of_squares = 0.0;
    int sum_unit = 0;
};

// A method may stop short of the minimum by its own test, and its own derivatives may be too
// coarse to tell; this check is made on its answer. The derivatives are those the fitters use
// where they must be accurate (the Jacobian at a fitter's last point serves again). A model that
// fails beside a, within the differences' reach, cannot be checked there: that failure is the
// check's own and is cleared again.
// The passes go through the fit's workspace, where the fitter's last Jacobian is found again.
NlrMinimumCheck nlr_minimum_check(NlrWorkspace& work, const Mat& x, const Vec& y, int n, const Vec& a);

// Fits the parameters, starting from guesses(1..p), to y(1..n) at the points x(1..n, 1..m), and
// computes the figures and half-widths, by mrqmin (sig 0.1 at every point in the data's units,
// driven step by step) or by lm_fit (search box a +/- (1 + 100 |a|) around each guess, moved
// around the point reached wherever a trial leaves it, and widened to take any trial of a
// parameter the model is affine in once the other parameters' undamped steps lie within their
// boxes). Both take a refused trial again with the affine parameters at their best for the others
// (nlr_projected_trial); a fit that way that ends short of a solution is made again without it, and
// its answer taken where it is one. A parameter the model is affine in that a fit leaves flat is
// tried at its best value for the others too.
// mrqmin converges on an accepted step that lowers chi-square by less than tol relative at a
// point that passes the minimum check (or when chi-square is down to the rounding of the data);
// where its own test passes and the check does not, it goes on with accurate derivatives. It
// stops without converging when the iterations pass the limit or the damping grows beyond any
// use at a point that fails the check, or when chi-square overflows. lm_fit converges where its
// own test and the check both pass (it goes on where only its own does). Either method ending
// otherwise at a point that passes the check has converged there, and so has one that ends where
// the check's Gauss-Newton step is within a hundredth of the standard errors and the point that
// step reaches passes the check (its derivatives saw no step that small). The result's stop tells
// which; a fit that did not converge keeps the values it reached. A minimum is a solution only where its model does not rise
// without bound between two neighbouring readings (nlr_pole_between_readings) and, for a model that
// can take a constant (nlr_model_takes_constant), where it fits the readings better than their mean
// (its sum of squares below theirs about the mean, beyond rounding); otherwise the result says which
// (pole_between_readings, worse_than_mean), with the values reached. A model that cannot take a
// constant (one through the origin, as k*x or Vmax*S/(Km+S)) cannot draw the mean's line and is not
// held to it: its answer may fit worse than the mean, which its R^2 below 0 then shows. What it can
// draw is the zero line (a scale of 0), and every minimum of a model with a scale of its own fits
// better than that line already (its residuals are orthogonal to its values there).
// A trial point where the model cannot be evaluated or overflows is a failed trial of its method
// (nlr_trial), not the end of the fit.
// The half-widths of a converged fit are Td(n - p) sqrt(SSE / (n - p) C(k, k)), C the inverse
// normal matrix of the check's factorisation of the accurate Jacobian (n = p: 0); a fit that did
// not converge keeps its method's own (mrqmin's covariance, lm_fit's standard errors), infinite
// where they lie beyond the range of numbers. Where they cannot be formed (a covariance term that
// is not positive: a curvature singular to working precision), the fit says so as it says a
// singular system, with the values reached.
// The shared evaluation-error state is cleared first and looked at after the fit and figures:
// when the model failed at the guesses or where the derivatives were taken, the result says so
// instead (a failure the library raised afterwards, from the zeros the failed model gave, is then
// not the cause and is not passed on). A fit that overflows there says so in the same way
// (kNlrOverflowMessage). A fit that ends without converging where its model is flat in a
// parameter (a change of the parameter's size moves the model by less than a millionth of the
// data's size), or where its curvature is singular (mrqmin's final call), says that instead,
// naming the parameter, or the two parameters that change the model alike, and the values.
// Other failures are raised: 9 beyond 60 names. Equal y values are fitted like any others; their
// figures say what is undefined.
// The fit's passes over the data go through workspace (its own when none is given): a caller that
// fits again and again keeps one for them all, and the storage with it. Fits run one at a time
// (numerics/NR_REG.h).
NlrFit fit_nonlinear_model(const Mat& x, const Vec& y, int n, const Vec& guesses, NlrMethod method,
                           const NlrSettings& settings, NlrWorkspace* workspace = nullptr);

// What a fit that overflowed says instead of a result.
inline constexpr const char* kNlrOverflowMessage =
    "The model overflowed from these initial guesses: its values grew beyond the range of numbers during the fit. "
    "Try initial guesses nearer the solution.";

}  // namespace kes
