#pragma once

// Nonlinear regression: the problem tables through which the regression tab hands a parsed model
// to the library, the model evaluation both fitters share, and the Levenberg-Marquardt iteration
// mrqmin (one call per iteration, driven by the regression tab).

#include <functional>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_Types.h"

namespace kes {

// ---- nonlinear-regression tables (written by the regression tab before every fit) ----

constexpr int kNlrMaxNames = 60;

// Names of the model parameters in 1..nlr_param_count (bounds 0..60; element 0 unused).
extern BasicVec<std::string> nlr_param_names;
extern int nlr_param_count;
// Names of the independent variables (table columns used by the model), 1..nlr_indep_count.
extern BasicVec<std::string> nlr_indep_names;
extern int nlr_indep_count;
// The model's right-hand side, and its parse tree (root at node 1).
extern std::string nlr_model_text;
extern ParseTree nlr_model_tree;
// The variable table the model is evaluated in. Each fit empties it when it starts, so a name
// left from an earlier fit cannot lend the model a stale value.
extern clsParse nlr_parser;

// Writes the tables for a model: the parameter and independent names (more than kNlrMaxNames of
// a kind is error 9), the model text, and its parse tree (nlr_parser's own parsed expression is
// discarded). False, with the parser's message, when the text does not parse.
bool set_nlr_tables(const std::string& model, const std::vector<std::string>& params,
                    const std::vector<std::string>& indeps, std::string& message);

// Starts a fit: empties nlr_parser's table and forgets the variable slots (and the compiled model)
// resolved for it.
// mrqmin (start call) and lm_fit call it themselves.
void nlr_begin_fit();

// The model value at data point i: every parameter name j = 1..nlr_param_count is set to a(j)
// and every independent variable k = 1..nlr_indep_count to x(i, k) (in that order, creating the
// names that are missing), then nlr_model_tree is evaluated. An evaluation failure is recorded
// in the shared evaluation error state and yields 0. After the first call of a fit the names are
// set through their slots and the tree runs compiled (same values, same failures); any change of
// the table's layout sends it back to the names. The names and the tree are those the fit began
// with: a caller changes them only before nlr_begin_fit (which every fit calls first).
double nlr_model_value(const Mat& x, int i, const Vec& a);

// Model evaluations since the program started (for benchmarks and tests).
extern long long nlr_model_evaluations;

// Each point i = first..last in turn, for a pass over the data that evaluates the model at every
// point for each parameter vector of params: either its values are computed in columns and
// handed to use(i, values), values[c] the model at point i with the parameters params[c], or
// the point is handed to at_point(i), which evaluates it one value after the other (with
// nlr_model_value) as the pass did before. A point goes to at_point where columns cannot stand
// for the values one after the other: the first point where one of its values fails (its
// failure is recorded there) and every point while a failure is recorded, and every point of a
// model without a column form (one that draws from rand) or before the names are resolved. The
// points given to use are counted as evaluations and leave the table as their last evaluation
// would.
void nlr_model_points(const Mat& x, int first, int last, const std::vector<Vec>& params,
                      const std::function<void(int i, const double* values)>& use,
                      const std::function<void(int i)>& at_point);

// Tests compare the passes in columns with the passes as they were: with true, every point of
// every pass goes to at_point.
void nlr_evaluate_by_points(bool on);

// f(i) = the model at point i and jacobian(i, j) its derivative with respect to parameter
// j = 1..nlr_param_count, for i = 1..ndata: central differences with the step 1e-5 |a(j)| (1e-5
// where a(j) is 0), accurate to about ten digits whatever the parameters' sizes. The fitters'
// answers are checked against these derivatives. f and jacobian are sized here.
void nlr_model_jacobian(const Mat& x, int ndata, const Vec& a, Vec& f, Mat& jacobian);

// ---- Levenberg-Marquardt iteration ----

// One iteration on the parameters a(1..ma) whose flag ia(j) is nonzero, each point weighted by
// 1 / sig(i)^2, the model being nlr_model_tree. alamda < 0 starts a fit (alamda becomes 0.001,
// chisq is formed at a, and a first step is tried); every step keeps the trial parameters and
// divides alamda by 10 when chi-square falls, otherwise multiplies it by 10 and sets chisq back;
// alamda = 0 ends the fit: covar receives the covariance matrix (inverse curvature at the best
// point, spread to all ma parameters) and a and chisq stay. A singular curvature matrix raises
// the numerical error "GAUSSJ: Singular Matrix-1" or "GAUSSJ: Singular Matrix-2".
void mrqmin(const Mat& x, const Vec& y, const Vec& sig, int ndata, Vec& a, const IVec& ia, int ma,
            Mat& covar, Mat& alpha, double& chisq, double& alamda);

// The curvature matrix alpha (mfit x mfit, symmetric), the vector beta and chi-square at a.
void mrqcof(const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a, const IVec& ia,
            int ma, Mat& alpha, Vec& beta, double& chisq);

// ymod = model value at point i; dyda(j) = its forward-difference derivative (absolute step
// 1e-6) with respect to parameter j = 1..nlr_param_count. ma is not used. Afterwards the table
// holds the last parameter raised by the step.
void nlr_model_derivs(const Mat& x, int i, const Vec& a, double& ymod, Vec& dyda, int ma);

// Gauss-Jordan elimination with full pivoting: a(1..n, 1..n) becomes its inverse and the columns
// 1..m of b the solutions. A singular matrix raises "GAUSSJ: Singular Matrix-1" (a pivot column
// needed twice) or "GAUSSJ: Singular Matrix-2" (an exactly zero pivot).
void gaussj(Mat& a, int n, Mat& b, int m);

// Spreads the mfit x mfit covariance of the fitted parameters to the full ma x ma order, with
// zero rows and columns for the parameters held fixed.
void covsrt(Mat& covar, int ma, const IVec& ia, int mfit);

}  // namespace kes
