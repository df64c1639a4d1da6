#pragma once

// Differential equations: the problem tables the differential equations window fills, their
// preparation (ordering and compilation), the right-hand side and its Jacobian, the output
// store the integrators fill and the progress report that lets window events run. The
// integrators themselves are in NR_ODE_RKF, NR_ODE_BS and NR_ODE_Stiff.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "expr/CheckedArithmetic.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/MadeOnFirstUse.h"
#include "numerics/NR_Types.h"

namespace kes {

// ---- problem tables (written by the differential equations window before each solve) ----

// Differential and explicit equations together; every text table is sized 0..200 and used from 1.
inline constexpr int kDeqMaxEquations = 200;

extern std::vector<std::string> deq_var_names;  // dependent variables, trimmed
extern std::vector<std::string> deq_rhs_texts;  // right-hand sides of the differential equations
extern std::string deq_indep_name;
extern int deq_count;
extern std::vector<std::string> deq_explicit_names;  // evaluation order after the ordering
extern std::vector<std::string> deq_explicit_texts;
extern int deq_explicit_count;
// Trees 1..count, built by check_deq_expressions (which sizes the tables as needed).
extern std::vector<ParseTree> deq_trees;
extern std::vector<ParseTree> deq_explicit_trees;

// Set by Ctrl+C in the differential equations window (inside a progress report); cleared by
// the window before each solve. The integrators only read it.
extern bool calc_aborted;

// ---- output store (filled by the integrators, read by the window) ----

inline constexpr int kOdeMaxPoints = 1200;

extern int ode_kount;           // stored points; point 1 is the initial point
// The output store, made when first used (4 MB).
extern MadeOnFirstUse<Vec> ode_xp;          // 0..1200: independent variable at point k
extern MadeOnFirstUse<Mat> ode_yp;          // (0..200, 0..1200): dependent variable i at point k
extern MadeOnFirstUse<Mat> ode_explicit_p;  // (0..200, 0..1200): explicit variable j (evaluation order) at point k
extern double ode_dxsav;        // spacing of the stored points, set by the window
extern clsParse ode_parser;     // variable table of the differential problem

// Right-hand-side evaluations since the current integration began (for benchmarks and reports).
extern std::int64_t ode_derivs_count;

// Where the current or last integration last evaluated the right-hand sides: the independent
// variable and the dependent variables 0..deq_count-1 (none before the first evaluation). A run
// that fails stopped there.
extern double ode_last_x;
extern std::vector<double> ode_last_y;

// Longest time an integration runs without letting window events through, beside the report
// made at every stored point. Tests set it to zero to see a report after every step.
extern std::chrono::steady_clock::duration ode_progress_interval;

// ---- preparation ----

// Puts the explicit equations into evaluation order (each defined before it is used), then
// refills ode_parser with the dependent variables, the independent variable and the explicit
// variables, all 0. A circular definition raises the numerical error naming the equation the
// last exchange moved down; the table is then not refilled. Starts a solve, so it also clears
// nr_error_message.
void order_explicit_equations();

// Syntax-checks (every name must be in ode_parser), tokenizes and parses every explicit and then
// every differential right-hand side. At the first failure a message box names the equation
// and ok is false; the trees of that equation and the later ones must not be evaluated.
void check_deq_expressions(bool& ok);

// ---- right-hand side ----

// dydx(i) = right-hand side i at (x, y), i = 1..deq_count; leaves x, y and every explicit value
// in ode_parser (the explicit equations are evaluated in order, each seeing the ones before).
void derivs(double x, const Vec& y, Vec& dydx);
inline void eval_derivs(double x, const Vec& y, Vec& dydx)
{
    derivs(x, y, dydx);
}

// The forward-difference step the Jacobian takes from a variable's value v: 1e-7 of |v| (1e-10
// at 0), rounded to a step that moves v exactly that far.
double jacobian_difference_step(double v);

// The forward-difference step the Jacobian takes from x for an integration step h: 1e-7 of |h|,
// rounded to a step that moves x exactly that far, or the least step that moves x at all.
double jacobian_x_step(double x, double h);

// Forward-difference Jacobian of the right-hand sides: dfdx(i) = d f_i / dx and
// dfdy(i, j) = d f_i / d y_j, n = deq_count. Costs n + 2 evaluations of derivs, or fewer when the
// right-hand sides read few variables each: columns that no right-hand side reads together share
// an evaluation, with the same results. h is the integration step the Jacobian serves.
void jacobn(double x, double h, const Vec& y, Vec& dfdx, Mat& dfdy, int n);

// Where the Jacobian kept in one matrix can hold anything but +0: each row's first and last
// column (counted from 0; first > last for none). Known only after a call of the jacobn below
// that could tell, and only for the matrix that call filled.
struct JacobianEnvelope {
    bool known = false;
    const double* matrix = nullptr;  // dfdy(1, 1) of the matrix described
    int n = 0;
    std::vector<int> first;
    std::vector<int> last;
};

// jacobn for a matrix that only these calls write, with its envelope beside it: a call rewrites
// only the rows' envelopes, as the last call left them and as this one finds them, instead of
// every element, and leaves the envelope known when its evaluations went by groups.
void jacobn(double x, double h, const Vec& y, Vec& dfdx, Mat& dfdy, int n, JacobianEnvelope& envelope);
inline void eval_jacobn(double x, double h, const Vec& y, Vec& dfdx, Mat& dfdy, int n)
{
    jacobn(x, h, y, dfdx, dfdy, n);
}

// Shows the fraction (x - x1) / (x2 - x1), at most 1, on the progress bar and lets pending window
// events run once (through the progress hook).
void update_progress(double x, double x1, double x2);

// ---- shared by the integrators ----

// The start of every integration: clears nr_error_message, empties the store and resolves the
// variable slots of the right-hand side. Refuses, before anything else, an initial step size or
// a tolerance that is not greater than 0 ("<ROUTINE>: The initial step size must be greater
// than 0.", "<ROUTINE>: The <tolerance_name> must be greater than 0.").
void begin_integration(const std::string& routine, double step_size, double tolerance,
                       const std::string& tolerance_name);

// Stores point ode_kount + 1: x, y(1..deq_count) and the explicit values now in ode_parser.
void store_point(double x, const Vec& y);

// Whether a step ending at x stores an intermediate point: the store has room and x lies
// beyond x1 + (ode_kount + 1) * ode_dxsav in the direction of integration.
bool store_due(double x, double x1);

// The largest |err(i) / yscal(i)|, i = 1..n, starting from `start`.
double scaled_error_max(const Vec& err, const Vec& yscal, int n, double start);

// Raises the overflow error when any of v(1..n) is infinite or undefined.
inline void check_finite_values(const Vec& v, int n)
{
    // The elements that exist are read without a check each: every integrator step calls this.
    const int present = n < v.hi() ? n : v.hi();
    if (present >= 1) {
        const double* values = &v(1);
        for (int i = 0; i < present; ++i)
            check_finite(values[i]);
    }
    for (int i = present + 1; i <= n; ++i)
        check_finite(v(i));  // raises the subscript error
}

// Lets window events run while an integration goes on: at every stored point, and between
// stored points whenever ode_progress_interval has passed. Tests the abort flag at every call
// and raises "Calculations aborted." when it is set.
//
// Reading the clock costs as much as a small step, so it is read every few steps only: the
// stride doubles while reads come far more often than an eighth of the interval and halves when
// they come less often, so that the interval is kept to within a few of the latest steps.
class ProgressPacer {
public:
    ProgressPacer(double x1, double x2);
    void step(double x, bool point_stored);

private:
    double x1_;
    double x2_;
    std::chrono::steady_clock::time_point last_report_;
    std::chrono::steady_clock::time_point last_read_;
    int stride_ = 1;          // steps between clock reads
    int steps_since_read_ = 0;
};

}  // namespace kes
