#pragma once

// Nonlinear regression: the problem tables through which the regression tab hands a parsed model
// to the library, the model evaluation both fitters share, and the Levenberg-Marquardt iteration
// mrqmin (one call per iteration, driven by the regression tab).
//
// Fits run one at a time. The model (its tables, its parse tree and the expression object nlr_parser
// it is evaluated in), the program compiled from it with its variable slots, what is known of its
// shape, the storage of the passes in columns and mrqmin's state from its start call to its final
// call belong to this module, not to a fit: a fit begun while another is in progress (mrqmin between
// its calls included) takes them over and spoils the other. An NlrWorkspace keeps only the passes
// of its fit apart from those of another fit's data.

#include <string>
#include <functional>
#include <vector>

#include "expr/RuntimeError.h"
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
// resolved for it. mrqmin (start call) and lm_fit call it themselves.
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

// One parameter vector of a pass over the data: the pass's parameters a with parameter j set to
// value, or a itself for j = 0. known, when given, holds the model's values for this vector at
// the points 1..ndata, computed in columns by an earlier pass: a pass in columns takes them from
// there instead of computing them again (counting them as evaluations all the same), and a point
// evaluated one value after the other evaluates it as any other.
struct ParameterChange {
    int j = 0;
    double value = 0.0;
    const double* known = nullptr;
};

// The values of the model at the points of a pass for each of its parameter vectors, computed in
// columns a chunk of points at a time (see nlr_model_points).
class ModelColumns {
public:
    // side: parameter vectors computed beside each block's last vector of changes, from the work
    // it leaves (what their changed parameters do not reach is not computed again), for a caller
    // that may use them later; they are no evaluation of the pass: a failure among them is
    // recorded nowhere and only ends them (see side_complete), and they are not counted.
    ModelColumns(const Mat& x, int first, int last, const Vec& a, const std::vector<ParameterChange>& changes,
                 const std::vector<ParameterChange>& side = {});
    ModelColumns(const ModelColumns&) = delete;
    ModelColumns& operator=(const ModelColumns&) = delete;

    // True when every point is to be evaluated one by one.
    bool by_points() const { return by_points_; }
    // Computes the values at the points from i on that columns can give: none when point i must be
    // evaluated one value after the other. Returns how many. With by_point false they are left
    // in columns only (see column), without the copy one row per point that values reads.
    int compute_from(int i, bool by_point = true);
    // The values at the p-th point computed, one for each parameter vector in turn.
    const double* values(int p) const { return values_ + static_cast<std::size_t>(p) * changes_.size(); }
    // The values of the points computed for the parameter vector changes[c], point after point
    // (a known vector's where they stand).
    const double* column(int c) const
    {
        const double* known = changes_[static_cast<std::size_t>(c)].known;
        return known ? known + (run_ - 1) : by_change_ + static_cast<std::size_t>(c) * chunk_;
    }
    // The values of the points computed for the side vector side[s], point after point; valid
    // while side_complete.
    const double* side_column(int s) const { return by_side_ + static_cast<std::size_t>(s) * chunk_; }
    // False once some side value failed: none of them is given from then on.
    bool side_complete() const { return side_complete_; }
    // After the pass: the table holds what the last evaluation set, as after the evaluations one
    // by one; last_in_columns tells whether the pass's last point was computed here.
    void finish(bool last_in_columns) const;

private:
    const Mat& x_;
    int last_;
    const Vec& a_;
    const std::vector<ParameterChange>& changes_;
    const std::vector<ParameterChange>& side_;
    bool by_points_;
    bool side_complete_ = true;
    int run_ = 1;  // the first point of the last computation
    int stopped_at_ = 0;  // the point where the last computation stopped, 0 for none
    // The chunk's values, one column per parameter vector, the same one row per point, and the
    // independent variables' columns: storage of the module, kept from pass to pass (a pass runs
    // at a time) so that no pass allocates and clears it anew.
    std::size_t chunk_ = 0;
    double* by_change_ = nullptr;
    double* by_side_ = nullptr;
    double* values_ = nullptr;
    double* indeps_ = nullptr;
};

namespace detail {
// The pass both forms share: run(i, count, columns) for each run of points computed in columns
// (with by_point, the values of each point also one row per point), at_point(i) for the others.
template <typename Run, typename AtPoint>
void nlr_model_pass(const Mat& x, int first, int last, const Vec& a, const std::vector<ParameterChange>& changes,
                    bool by_point, Run run, AtPoint at_point, const std::vector<ParameterChange>& side = {})
{
    ModelColumns columns(x, first, last, a, changes, side);
    if (columns.by_points()) {
        for (int i = first; i <= last; ++i)
            at_point(i);
        return;
    }
    bool last_in_columns = false;
    for (int i = first; i <= last;) {
        const int ready = columns.compute_from(i, by_point);
        if (ready > 0)
            run(i, ready, static_cast<const ModelColumns&>(columns));
        i += ready;
        last_in_columns = ready > 0;
        if (ready == 0)
            at_point(i++);
    }
    columns.finish(last_in_columns);
}
}  // namespace detail

// Each point i = first..last in turn, for a pass over the data that evaluates the model at every
// point for each parameter vector of changes: either its values are computed in columns and
// handed to use(i, values), values[c] the model at point i with the parameters of changes[c], or
// the point is handed to at_point(i), which evaluates it one value after the other (with
// nlr_model_value) as the pass did before. A point goes to at_point where columns cannot stand
// for the values one after the other: the first point where one of its values fails (its
// failure is recorded there) and every point while a failure is recorded, every point of a
// model without a column form (one that draws from rand) or before the names are resolved, and
// every point of a pass over a few points, for which columns would cost more than they save.
// The points given to use are counted as evaluations and leave the table as their last
// evaluation would.
template <typename Use, typename AtPoint>
void nlr_model_points(const Mat& x, int first, int last, const Vec& a, const std::vector<ParameterChange>& changes,
                      Use use, AtPoint at_point)
{
    detail::nlr_model_pass(
        x, first, last, a, changes, true,
        [&](int i, int count, const ModelColumns& columns) {
            for (int p = 0; p < count; ++p)
                use(i + p, columns.values(p));
        },
        at_point);
}

// The same pass, with the values computed in columns handed over a run of points at a time:
// use(i, count, columns) for the points i..i + count - 1, columns.column(c)[k] the model at point
// i + k with the parameters of changes[c]. The points go to at_point as for nlr_model_points.
template <typename Use, typename AtPoint>
void nlr_model_blocks(const Mat& x, int first, int last, const Vec& a, const std::vector<ParameterChange>& changes,
                      Use use, AtPoint at_point)
{
    detail::nlr_model_pass(x, first, last, a, changes, false, use, at_point);
}

// Tests compare the passes in columns with the passes as they were: with true, every point of
// every pass goes to at_point.
void nlr_evaluate_by_points(bool on);

// The model and its derivatives at the points 1..ndata for the parameters a: f(i) the model at
// point i, jacobian(i, j) its derivative with respect to parameter j = 1..nlr_param_count.
struct NlrJacobian {
    Vec f;
    Mat jacobian;
};

// What one fit keeps between its passes over the data: the last model values and the last
// Jacobian, each with the parameters it was computed at. The caller of a fit owns it and uses it
// with one set of data (a fit clears it as it starts, so that a pass kept from other data is never
// taken); asked again at the same parameters, with no evaluation failure recorded in between, a
// kept pass is returned as it stands. A model that draws from rand is evaluated anew every time.
// Only the passes below read and write its members. It holds no more of a fit than that: fits run
// one at a time (see the top of this file).
struct NlrWorkspace {
    // The parameters 1..nlr_param_count a pass was computed at; empty for none.
    struct Kept {
        std::vector<double> at;
        bool holds(const Vec& a) const;
        void set(const Vec& a);
        void forget() { at.clear(); }
    };
    Vec values;
    Kept values_at;
    // Beside the values: the model at values_at with each parameter it is affine in (and whose
    // derivative is not a constant) raised by its derivative step, side[s] the change and
    // side_values[s * ndata ...] its values, where the pass computed them all in columns. Such a
    // parameter changes only the last few operations of the model, so that they cost little
    // beside the values; the Jacobian at an accepted trial point takes its columns from them
    // instead of evaluating the whole model again.
    std::vector<ParameterChange> side;
    std::vector<double> side_values;
    Kept side_at;
    NlrJacobian model;
    Kept model_at;
    bool model_central = false;
    Vec residuals;  // the minimum check's, kept with the fit's other passes

    void clear()
    {
        values_at.forget();
        side_at.forget();
        model_at.forget();
    }
};

// The model's values at the points 1..ndata for the parameters a, computed in one pass and kept
// in the workspace: the values at a trial point that a fitter accepts serve its next Jacobian
// there, and the values at the answer its figures; beside them the pass computes the side
// columns of NlrWorkspace for that Jacobian. The reference is valid until the workspace's next
// pass.
const Vec& nlr_model_values(NlrWorkspace& work, const Mat& x, int ndata, const Vec& a);

// True when the model is affine in parameter j (a sum of terms in which it is at most a factor,
// or a divisor's dividend): a forward difference is then as exact as a central one, and the
// Jacobian takes its column with one evaluation a point instead of two.
bool nlr_model_linear_in(int j);

// How far a fit's step may take a parameter from the value `from` in one go: 1 + 100 |from| (the
// reach of L-M's search box around a guess).
double nlr_step_reach(double from);

// Sets the parameters of a that the model is affine in all together (those fitted, where ia is
// given) to their least-squares values for the others as they stand in a, each point weighted by
// 1 / sig(i) where sig is given: where the model is a sum of such parameters times functions of the
// others (A in A*exp(-Ea/(R*T)), b and t in b + (t - b)/(1 + 10^((e - x)*h))), the best of them
// for the others is one linear fit away. Their columns are the model's differences over steps of
// their own size. a is a trial point of a fit that steps from `from`. False, with a as it was,
// where there is none to set, where a parameter it does not set has changed its sign from `from`,
// where their columns do not determine them (fewer readings than they are, or columns alike), or
// where a value found lies beyond the reach of a step (nlr_step_reach) from its value at `from`.
// left, when given, receives the sum of squares (weighted) the values found leave, as their linear
// fit tells it. A model that cannot be evaluated there or overflows records or raises that as any
// pass does.
bool nlr_project_affine(NlrWorkspace& work, const Mat& x, const Vec& y, const Vec* sig, int ndata, Vec& a,
                        const Vec& from, const IVec* ia = nullptr, double* left = nullptr);

// A trial point of a fit that did not lower its sum of squares, taken again with the parameters the
// model is affine in set to their best for the others there (nlr_project_affine). Where the fit's
// valley curves (A and Ea of an Arrhenius rate: the best A changes a thousandfold over a change of
// Ea that a step's straight line cannot follow), the step of the other parameters was sound and
// only the affine ones' straight line strayed. sum_at(point, sum) gives the sum of squares at a
// point in the method's own units (those of the squares weighted by 1 / sig^2), false where the
// method refuses the point (outside its box).
// The trial taken again replaces trial, with its sum, only where it lowers sum_before by at least
// half the decrease the step's linear model predicted (predicted_decrease) and by a hundredth of
// sum_before at least; true then. A model that fails or overflows there fails that try (nlr_trial).
bool nlr_projected_trial(NlrWorkspace& work, const Mat& x, const Vec& y, const Vec* sig, int ndata, Vec& trial,
                         const Vec& from, const IVec* ia, double sum_before, double predicted_decrease,
                         const std::function<bool(const Vec&, double&)>& sum_at, double& sum);

// Trials taken again so and kept since the program started (nlr_projected_trial), and the switch
// that lets the fitters take them (on as the program starts): a fit whose way along them ends
// short of a solution is run again without them.
extern long long nlr_projected_trials;
void nlr_affine_projection(bool on);

// The step of the central differences at the parameter value aj: the cube root of the machine
// epsilon times |aj|, or the root itself at 0. It balances the differences' error (the step
// squared) against the rounding of the model values (epsilon over the step), which leaves each
// derivative about ten digits whatever the parameter's size, and it follows the parameter where
// the fit takes it: the same point gets the same derivatives from any start. Where a parameter's
// size says little of its effect (a phase, a centre or an intercept near 0), nlr_jacobian takes
// its column again with a step that follows the effect instead.
double nlr_derivative_step(double aj);

// The step of the column of a parameter the model is affine in (nlr_model_linear_in) at aj: |aj|,
// or nlr_derivative_step(0) at 0. Such a column is its difference at any step, and what the
// difference carries is the rounding of the model's terms, which may dwarf its value (a quartic in
// years is a sum of terms near 1e7 whose values are near 5). A step of the parameter's own size
// changes the model by the parameter's own term, so the column holds all the digits the terms
// leave; a step that balances truncation, as nlr_derivative_step does, changes it by a millionth of
// that term and leaves the column a few digits short of what an ill-conditioned design needs.
double nlr_affine_step(double aj);

// The Jacobian at a, computed in one pass over the data (in columns where the model has them) and
// kept in the workspace. Central (central true): the differences of nlr_derivative_step, divided
// by the distance between the two ends as they are represented, as everything that judges or
// measures a fit needs (the minimum check, the covariance, mrqmin's accurate steps). Forward: one
// evaluation a point beside the values at a, with the step of the square root of epsilon times
// |aj| (the root itself at 0), which a fitter's iterations need, for a third less work. Either way
// a parameter the model is affine in takes the forward difference of the central step (the same
// column in both), and one that the model only adds (its derivative a constant, as c in
// a*exp(-b*t) + c) takes that constant without evaluating. A step that barely registers is taken
// again, in a second pass, with the step the parameter's effect asks for. The step registered where
// it changed the model by more than a million units of its rounding at most of the readings the
// parameter moves (those where it did, and those whose rounding could hide a 64th of the largest
// change it made: a narrow peak's centre moves only the readings under the peak), looked for among
// up to 65 readings spread over the data, then among all. A central difference whose second
// differences show that its step reaches across the model's curvature (a line far narrower than
// its centre's distance from 0), or show its truncation where its step did not register, is taken
// again with the step that balances truncation against rounding, where that is 16 times shorter
// or longer (and again while it shortens). Otherwise, where the step registered, it is taken again
// with the step that changes the model at the median reading by a square root of epsilon of its
// value (eight digits of difference), when that is 16 times the first step or more; where it did
// not, with a step 64 times as large, or the step at 1 for a parameter below 1, and for a
// parameter the model is affine in (whose difference is its column at any step) 2^26 times larger
// again, look after look, until it registers. The steps follow the point alone, never the guess.
// A central Jacobian asked at the point
// of a kept forward one takes its values and those columns from it; either kind asked at the
// point of the kept values takes the affine columns from the values' side columns (the same
// values to the bit, counted as evaluations here, where the pass one by one evaluates them).
const NlrJacobian& nlr_jacobian(NlrWorkspace& work, const Mat& x, int ndata, const Vec& a, bool central = true);

// The central Jacobian, copied into f and jacobian (sized here), from a workspace of its own.
void nlr_model_jacobian(const Mat& x, int ndata, const Vec& a, Vec& f, Mat& jacobian);

// A trial of a fit: its sum of squares at a trial point, and the passes there that its acceptance
// needs. True when all of it could be evaluated. A trial whose model cannot be evaluated there (a
// value outside a function's domain) or overflows, in the model or in the sums, is a failed trial:
// its failure is neither recorded in the evaluation error state nor raised, and the fit goes on
// from the point it had, as after a trial that raised the sum of squares.
template <typename Trial>
bool nlr_trial(const Trial& trial)
{
    const SideEvaluation own_failures;
    try {
        trial();
    } catch (const RuntimeError& error) {
        if (error.number() != RuntimeError::kOverflow)
            throw;
        return false;
    }
    return !eval_error_reported;
}

// Chi-square at a, each point weighted by 1 / sig(i)^2, from the values of one pass (kept in the
// workspace for the Jacobian that follows where the point is taken). Raises the overflow error
// where the sum goes beyond the range of numbers.
double weighted_chisq(NlrWorkspace& work, const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a);

// ---- Levenberg-Marquardt iteration ----

// One iteration on the parameters a(1..ma) whose flag ia(j) is nonzero, each point weighted by
// 1 / sig(i)^2, the model being nlr_model_tree. alamda < 0 starts a fit (alamda becomes 0.001,
// chisq is formed at a, and a first step is tried); every step keeps the trial parameters and
// divides alamda by 10 when chi-square falls, otherwise multiplies it by 10 and sets chisq back;
// alamda = 0 ends the fit: covar receives the covariance matrix (inverse curvature at the best
// point, spread to all ma parameters) and a and chisq stay. A trial point whose model cannot be
// evaluated or overflows (nlr_trial) fails as one whose chi-square does not fall. A trial whose
// chi-square does not fall is taken again with the parameters the model is affine in at their best
// for the others (nlr_projected_trial), and kept where that gains as the step promised. A parameter the
// model does not depend on at the current point (a zero row of the curvature) takes no step: its
// damping term is alamda itself, so that the damped system stays regular and the others move;
// at the final call a singular curvature matrix raises the numerical error
// "GAUSSJ: Singular Matrix-1" or "GAUSSJ: Singular Matrix-2".
// The passes over the data go through work, which the caller owns for the whole fit (from the
// start call to the final call); without one the fit keeps its own from its start call.
void mrqmin(const Mat& x, const Vec& y, const Vec& sig, int ndata, Vec& a, const IVec& ia, int ma,
            Mat& covar, Mat& alpha, double& chisq, double& alamda, NlrWorkspace* work = nullptr);

// The normal-equation sums (m x m, then the m entries of the gradient) taken by sum_up(factors)
// first with every Jacobian column as it stands, and again, where those sums reach beyond 2^900
// or below 2^-900, with each column in units of its own largest value (a power of two), so that
// they stay numbers with all their digits for data and derivatives near either end of the range
// of numbers. Powers of two change no digit of a sum that is a number either way. column(j) is
// the Jacobian column (1-based) of sum j (0-based); shift(0) receives data_exponent and shift(j+1)
// the exponent of sum j's unit.
void sum_within_range(std::vector<double>& sums, std::size_t m, const Mat& jacobian, int ndata,
                      const std::function<int(std::size_t)>& column, int data_exponent,
                      std::vector<int>& shift, const std::function<void(const std::vector<double>&)>& sum_up);

// The curvature matrix alpha (mfit x mfit, symmetric), the vector beta and chi-square at a, from
// the Jacobian of nlr_jacobian (forward differences, or central ones once mrqmin works with
// accurate derivatives). Each point's residual and derivatives are divided by its sig before they
// are multiplied, so that sums of data near either end of the range of numbers neither overflow
// nor vanish where sig is of the data's size; each fitted parameter's column is taken in units of
// its own largest value, so that fitted parameter j of alpha and beta is its value / 2^shift(j)
// (shift(1..mfit) written here; mrqmin takes its steps and covariance back to the parameters'
// own units).
void mrqcof(const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a, const IVec& ia,
            int ma, Mat& alpha, Vec& beta, double& chisq, NlrWorkspace& work, std::vector<int>& shift);

// ymod = model value at point i; dyda(j) = its forward-difference derivative with respect to
// parameter j = 1..nlr_param_count, with the step nlr_forward_step(a(j)). ma is not used.
// Afterwards the table holds the last parameter raised by the step.
void nlr_model_derivs(const Mat& x, int i, const Vec& a, double& ymod, Vec& dyda, int ma);

// The derivatives of mrqcof: off (as every fit starts), mrqmin's own forward differences of
// nlr_model_derivs; on, the central differences of nlr_jacobian. The regression tab turns them on
// when mrqmin stops where its minimum check finds a step still to go: the forward differences'
// own error can hold the iteration just outside the check.
void mrqmin_accurate_derivatives(bool on);

// Between the calls of a fit: alpha, beta and chi-square formed again at a (the fit's best point)
// with the derivatives now in force, so that the next step starts from them; the damping stays.
void mrqmin_refresh(const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a, const IVec& ia, int ma,
                    Mat& alpha, double& chisq);

// The step of the forward differences at the parameter value aj: the square root of the machine
// epsilon times |aj|, or the root itself at 0 (the balance of the step's error against the
// rounding for one-sided differences).
double nlr_forward_step(double aj);

// A power of two near the largest |y(i)|, i = 1..n (1 when there is none): the unit in which the
// fitters and figures sum squares of residuals and derivatives, so that data near 1e200 do not
// overflow them, nor data near 1e-200 vanish from them. Dividing by a power of two is exact.
double nlr_data_scale(const Vec& y, int n);

// Gauss-Jordan elimination with full pivoting: a(1..n, 1..n) becomes its inverse and the columns
// 1..m of b the solutions. A singular matrix raises "GAUSSJ: Singular Matrix-1" (a pivot column
// needed twice) or "GAUSSJ: Singular Matrix-2" (an exactly zero pivot).
void gaussj(Mat& a, int n, Mat& b, int m);

// Spreads the mfit x mfit covariance of the fitted parameters to the full ma x ma order, with
// zero rows and columns for the parameters held fixed.
void covsrt(Mat& covar, int ma, const IVec& ia, int mfit);

}  // namespace kes
