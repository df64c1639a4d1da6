#include "numerics/NR_NLE.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "expr/ExprProgram.h"
#include "expr/RuntimeError.h"
#include "numerics/ExplicitOrdering.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_LineSearch.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_Public.h"
#include "numerics/RoundingScales.h"

namespace kes {

int nle_eq_count = 0;
std::vector<std::string> nle_var_names(kNleCapacity + 1);
std::vector<std::string> nle_eq_texts(kNleCapacity + 1);
Vec nle_values(0, kNleCapacity);
IVec nle_constraint_flags(0, kNleCapacity);
int nle_explicit_count = 0;
std::vector<std::string> nle_explicit_names(kNleCapacity + 1);
std::vector<std::string> nle_explicit_texts(kNleCapacity + 1);
namespace {
std::vector<ParseTree> nle_tree_table() { return std::vector<ParseTree>(kNleCapacity + 1); }
}  // namespace
MadeOnFirstUse<std::vector<ParseTree>> nle_eq_trees(nle_tree_table);
MadeOnFirstUse<std::vector<ParseTree>> nle_explicit_trees(nle_tree_table);
Vec nle_fvec;
clsParse nle_parser;
int nle_nn = 0;
long long nle_eval_count = 0;

namespace {

// ---- evaluation by slot ----

// Where eval_nle finds each name in nle_parser's table, valid while the table keeps the layout
// it had when they were looked up (its layout stamp; 0 matches no table), and the explicit and
// implicit equations compiled into one program over that table. The program is compiled at the
// second call in a layout: a table that changes at every call is not worth compiling for.
struct EvalLayout {
    std::uint64_t stamp = 0;
    int n = 0;
    int m = 0;
    std::vector<int> unknown_slots;   // 1..n
    std::vector<int> explicit_slots;  // 1..m
    ExprProgram program;              // steps: the explicit equations, then the implicit ones
};

EvalLayout eval_layout;
// The trees hold what the program does not take (only a tree built by hand can): they are
// evaluated by rebuilding until they are prepared again.
bool program_refused = false;

void forget_eval_layout()
{
    eval_layout = EvalLayout();
    program_refused = false;
}

bool eval_layout_current()
{
    return eval_layout.stamp != 0 && eval_layout.stamp == nle_parser.layout_stamp() &&
           eval_layout.n == nle_eq_count && eval_layout.m == nle_explicit_count;
}

bool eval_program_ready()
{
    return eval_layout.program.bound_to(nle_parser) ||
           compile_system(eval_layout.program, program_refused, nle_explicit_trees, eval_layout.explicit_slots,
                          eval_layout.m, nle_eq_trees, eval_layout.n, nle_parser);
}

// The full evaluation: the table rebuilt from empty, each explicit name added as its
// value is known.
void evaluate_rebuilding_table(const Vec& x, Vec& fvec)
{
    std::string message;
    nle_parser.remove_all_vars();
    for (int i = 1; i <= nle_eq_count; ++i)
        nle_parser.modify_add_var_value(nle_var_names[i], x(i));
    for (int j = 1; j <= nle_explicit_count; ++j)
        nle_parser.modify_add_var_value(nle_explicit_names[j],
                                        evaluate_tree(nle_explicit_trees[j], 1, nle_parser, message));
    for (int i = 1; i <= nle_eq_count; ++i)
        fvec(i) = evaluate_tree(nle_eq_trees[i], 1, nle_parser, message);
}

// Looks the names up in the table evaluate_rebuilding_table has just built. Setting values by
// slot gives the same table and results as rebuilding it, unless an explicit equation reads a
// name defined only after it (which the rebuilt table does not yet hold, while the kept one
// still has last call's value): such a problem keeps being evaluated by rebuilding.
void resolve_eval_layout()
{
    const int n = nle_eq_count;
    const int m = nle_explicit_count;
    EvalLayout layout;
    layout.n = n;
    layout.m = m;
    layout.unknown_slots.assign(static_cast<std::size_t>(n + 1), -1);
    layout.explicit_slots.assign(static_cast<std::size_t>(m + 1), -1);
    // The step of the rebuild that adds each name: 0 for the unknowns, j for explicit equation j.
    std::vector<int> defined_at(static_cast<std::size_t>(nle_parser.count_variables()), INT_MAX);
    for (int i = 1; i <= n; ++i) {
        const int slot = nle_parser.find_slot(nle_var_names[i]);
        if (slot < 0)
            return;  // a name the table holds only trimmed: keep to the rebuild
        layout.unknown_slots[i] = slot;
        defined_at[slot] = 0;
    }
    for (int j = 1; j <= m; ++j) {
        const int slot = nle_parser.find_slot(nle_explicit_names[j]);
        if (slot < 0)
            return;
        layout.explicit_slots[j] = slot;
        if (defined_at[slot] > j)
            defined_at[slot] = j;
    }
    for (int j = 1; j <= m; ++j) {
        const auto defined_later = [&](const std::string& name) {
            const int slot = nle_parser.find_slot(name);
            return slot >= 0 && defined_at[slot] >= j;
        };
        if (any_variable(nle_explicit_trees[j], 1, defined_later))
            return;
    }
    layout.stamp = nle_parser.layout_stamp();
    eval_layout = std::move(layout);
}

// Compiles texts(1..count) into trees(1..count); false after showing the first failure.
bool compile_equations(int count, const std::vector<std::string>& texts, std::vector<ParseTree>& trees,
                       const std::string& label)
{
    for (int k = 1; k <= count; ++k)
        if (!compile_or_show(texts[k], trees[k], nle_parser, label + std::to_string(k)))
            return false;
    return true;
}

// ---- shared pieces of the solvers ----

// An iteration limit given as a number: rounded half to even.
int iteration_limit(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= INT_MIN && rounded <= INT_MAX))
        raise_overflow();
    return static_cast<int>(rounded);
}

double largest_abs(const Vec& v, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        if (std::fabs(v(i)) > largest)
            largest = std::fabs(v(i));
    return largest;
}

// The test for a zero gradient of the merit function f at x after a failed line search.
double scaled_gradient(const Vec& g, const Vec& x, double f, int n)
{
    return largest_scaled_gradient(g, x, dmax(f, 0.5 * n), n);
}

// The start of newt and broydn: f = the merit function at x, its residuals in nle_fvec. True
// when they are already small enough to return x as it is (check 0).
bool starts_at_root(const Vec& x, int n, double TOLF, double& f, int& check)
{
    nle_fvec.redim(n);
    nle_nn = n;
    f = fmin(x);
    if (largest_abs(nle_fvec, n) < 0.01 * TOLF) {
        check = 0;
        return true;
    }
    return false;
}

// The line search of one iteration of newt or broydn, from xold along the step p. True when the
// solver ends at the point found, with check 0: every residual is below TOLF, or the step
// vanished. The Newton and quasi-Newton steps vanish only where every residual is zero, an exact
// root; anywhere else the solver cannot move and raises vanished_message.
bool search_ends_at_root(int n, const Vec& xold, double fold, const Vec& g, Vec& p, Vec& x,
                         double& f, double stpmax, int& check, double TOLF,
                         const char* vanished_message)
{
    if (lnsrch(n, xold, fold, g, p, x, f, stpmax, check, fmin_ls) ==
        LineSearchOutcome::zero_direction) {
        for (int i = 1; i <= n; ++i)
            if (nle_fvec(i) != 0.0)
                nrerror(vanished_message);
        check = 0;
        return true;
    }
    if (largest_abs(nle_fvec, n) < TOLF) {
        check = 0;
        return true;
    }
    return false;
}

}  // namespace

// ---- preparation and evaluation ----

void order_explicit_equations_nle()
{
    forget_eval_layout();
    if (!order_explicit_equations(nle_explicit_names, nle_explicit_texts, nle_explicit_count).ordered)
        nrerror("Circular definition of explicit variables not allowed.");
    nle_parser.remove_all_vars();
    for (int i = 1; i <= nle_eq_count; ++i)
        nle_parser.Add_new_var(nle_var_names[i], 0.0);
    for (int j = 1; j <= nle_explicit_count; ++j)
        nle_parser.Add_new_var(nle_explicit_names[j], 0.0);
}

void check_nle_expressions(bool& ok)
{
    forget_eval_layout();
    for (int j = 1; j <= nle_explicit_count; ++j)
        clear_nodes(nle_explicit_trees[j]);
    for (int i = 1; i <= nle_eq_count; ++i)
        clear_nodes(nle_eq_trees[i]);
    // Explicit equations first: the first error ends the check, later trees stay cleared.
    ok = compile_equations(nle_explicit_count, nle_explicit_texts, nle_explicit_trees,
                           "Explicit expression # ") &&
         compile_equations(nle_eq_count, nle_eq_texts, nle_eq_trees, "Nonlinear equation # ");
}

void eval_nle(const Vec& x, Vec& fvec)
{
    ++nle_eval_count;
    if (!eval_layout_current() || !eval_program_ready()) {
        evaluate_rebuilding_table(x, fvec);
        resolve_eval_layout();
        return;
    }
    std::string message;
    for (int i = 1; i <= nle_eq_count; ++i)
        nle_parser.set_slot_value(eval_layout.unknown_slots[i], x(i));
    // The program stores each explicit value in its slot, as the walk above does.
    eval_layout.program.run(message);
    const int m = nle_explicit_count;
    for (int i = 1; i <= nle_eq_count; ++i)
        fvec(i) = eval_layout.program.value(m + i - 1);
}

bool eval_nle_explicit(const Vec& x, Vec& values)
{
    if (!eval_layout_current() || !eval_layout.program.bound_to(nle_parser))
        return false;
    const SideEvaluation side;
    std::string message;
    for (int i = 1; i <= nle_eq_count; ++i)
        nle_parser.set_slot_value(eval_layout.unknown_slots[i], x(i));
    eval_layout.program.run(message);
    const bool evaluated = !eval_error_reported && message.empty();
    if (evaluated)
        for (int j = 1; j <= nle_explicit_count; ++j)
            values(j) = eval_layout.program.value(j - 1);
    return evaluated;
}

void vecfunc(int /*n*/, const Vec& x, Vec& fvec)
{
    eval_nle(x, fvec);
}

void vecfunc_fmin(int n, const Vec& x, Vec& fvec)
{
    vecfunc(n, x, fvec);
}

// ---- Newton's methods ----

namespace {

// The forward-difference step of the Newton Jacobians: 1e-7 of |x(j)|, and 1e-7 at 0. Both
// Newtons take it (fastnewt's old absolute 1e-5 spanned half of an unknown of 2e-5 and kept
// ever fewer digits beyond 1e6). A step this small beside a variable near 0 may move f by less
// than its rounding, so a column that no row registers is taken again with a step 64 times
// longer, up to 1e-7: a parameter that is 1e-20 still moves an equation of size 1.
constexpr double kNewtonStep = 1e-7;
constexpr double kRetakeGrowth = 64.0;

bool column_registers(const Vec& fnew, const Vec& f, int n)
{
    for (int i = 1; i <= n; ++i) {
        const double change = std::fabs(fnew(i) - f(i));
        if (change > rounding::kRegisteredEightDigits * std::fabs(f(i)) && change > 0.0)
            return true;
    }
    return false;
}

}  // namespace

void difference_column(int n, int j, Vec& x, const Vec& f, Vec& fnew, Mat& df, void (*evaluate)(const Vec&, Vec&))
{
    const double temp = x(j);
    const double largest = kNewtonStep * std::fmax(std::fabs(temp), 1.0);
    double h = kNewtonStep * std::fabs(temp);
    if (h == 0.0)
        h = kNewtonStep;
    for (;;) {
        x(j) = check_finite(temp + h);
        const double taken = x(j) - temp;  // the step actually taken, exactly representable
        evaluate(x, fnew);
        x(j) = temp;
        if (h >= largest || column_registers(fnew, f, n)) {
            for (int i = 1; i <= n; ++i)
                df(i, j) = checked_div(fnew(i) - f(i), taken);
            return;
        }
        h = std::fmin(h * kRetakeGrowth, largest);
    }
}

void fdjac(int n, Vec& x, const Vec& fvec, Mat& df)
{
    Vec fnew(n);
    for (int j = 1; j <= n; ++j)
        difference_column(n, j, x, fvec, fnew, df, eval_nle);
}

double fmin(const Vec& x)
{
    vecfunc_fmin(nle_nn, x, nle_fvec);
    double sum = 0.0;
    for (int i = 1; i <= nle_nn; ++i)
        sum += nle_fvec(i) * nle_fvec(i);
    return check_finite(0.5 * sum);
}

double fmin_ls(const Vec& x)
{
    return fmin(x);
}

void usrfun(const Vec& x, int /*n*/, Vec& fvec, Mat& fjac)
{
    const int count = nle_eq_count;
    eval_nle(x, fvec);
    Vec xh(count);
    Vec fh(count);
    for (int j = 1; j <= count; ++j)
        xh(j) = x(j);
    for (int j = 1; j <= count; ++j)
        difference_column(count, j, xh, fvec, fh, fjac, eval_nle);
}

void newt(Vec& x, int n, int& check, double MAXITS, double TOLF, double TOLMIN, double TOLX)
{
    const int maxits = iteration_limit(MAXITS);
    Vec g(n);
    Vec p(n);
    Vec xold(n);
    Mat fjac(n, n);
    double f = 0.0;
    if (starts_at_root(x, n, TOLF, f, check))
        return;
    const double stpmax = maximum_step(x, n);
    for (int its = 1; its <= maxits; ++its) {
        fdjac(n, x, nle_fvec, fjac);
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= n; ++j)
                sum += fjac(j, i) * nle_fvec(j);
            g(i) = check_finite(sum);
        }
        for (int i = 1; i <= n; ++i) {
            xold(i) = x(i);
            p(i) = -nle_fvec(i);
        }
        const double fold = f;
        // A singular Jacobian leaves a partly reduced right-hand side in p; the search along it
        // decides whether it helps.
        int singular = 0;
        gaussj_solution(n, fjac, p, singular);

        if (search_ends_at_root(n, xold, fold, g, p, x, f, stpmax, check, TOLF,
                                "NEWT: singular Jacobian in newt"))
            return;
        if (check != 0) {
            check = scaled_gradient(g, x, f, n) < TOLMIN ? 1 : 0;
            return;
        }
        if (largest_relative_step(x, xold, n) < TOLX)
            return;
    }
    nrerror("NEWT: MAXITS exceeded in newt");
}

bool mnewt(Vec& x, int n, double tolx, double tolf, int ntrial)
{
    Vec p(n);
    Mat fjac(n, n);
    nle_fvec.redim(n);
    bool step_test_met = false;
    for (int k = 1; k <= ntrial; ++k) {
        usrfun(x, n, nle_fvec, fjac);
        double errf = 0.0;
        for (int i = 1; i <= n; ++i)
            errf += std::fabs(nle_fvec(i));
        if (errf <= tolf)
            return true;
        for (int i = 1; i <= n; ++i)
            p(i) = -nle_fvec(i);
        int singular = 0;
        gaussj_solution(n, fjac, p, singular);
        double errx = 0.0;
        for (int i = 1; i <= n; ++i) {
            errx += std::fabs(p(i));
            x(i) = check_finite(x(i) + p(i));
        }
        if (errx <= tolx) {
            step_test_met = true;
            break;
        }
    }
    // The last step moved x away from the point the residuals were computed at.
    eval_nle(x, nle_fvec);
    return step_test_met;
}

// ---- Checking a root ----

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A residual within this many units in the last place of its equation's terms is round-off: each
// operation of an evaluation may lose a unit of the size of the terms it combines, and a thousand
// covers equations of some hundreds of operations while staying far below any residual that a
// tolerance in absolute terms (1e-7 by default) is meant to catch.
constexpr double kRoundoffResidual = 1000 * kEps;
// The difference quotients' first step, relative to max(|x(j)|, 1): the cube root of eps balances
// a central quotient's truncation error (step squared) against its round-off (eps / step), and
// leaves both near 1e-11 relative.
const double kFirstDifference = std::cbrt(kEps);
// The later quotients' steps are this fraction of the last Newton step: near a root of
// multiplicity m the distance left is m Newton steps, and a central quotient over a step that
// short of it is off by about (0.1 / m)^2 (m - 1) (m - 2) / 6, under 1 % for every m.
constexpr double kDifferenceOfStep = 0.1;
// No quotient's step goes below this, relative to max(|x(j)|, 1): below it a quotient of a smooth
// function keeps fewer than six digits (eps / 1e-10 is 2e-6).
constexpr double kSmallestDifference = 1e-10;
// A quotient step that leaves f's domain is taken again this many times shorter.
constexpr double kShorterDifference = 16.0;
// Newton steps that shrink by this ratio or less approach a limit: at a root of multiplicity m by
// (m - 1) / m (0.933 at m = 15, 0.98 at m = 50), at a regular root far faster. Beside an asymptote
// they stay as large (a ratio of 1 to within the quotients' error, about 1e-9) and beside a pole
// they grow: 0.98 keeps clear of both.
constexpr double kShrinking = 0.98;
// Steps that shrink by no more than this stay as large: beside an asymptote (a ratio of 1 up to the
// quotients' error, about 1e-9). Between this and kShrinking lie roots of multiplicity above 50
// and slow drifts alike, which the check does not tell apart.
constexpr double kStaying = 0.999;
// Steps this much shorter each time converge fast enough for residuals within the tolerance to
// make the point a root without placing the limit first: a regular root (ratios near 0) or a
// double one (1/2); slower ratios also need the limit within Tolerance X.
constexpr double kFastShrinking = 0.5;
// A Newton step brings the residuals down when it leaves at most this fraction of the largest: at
// a root of multiplicity m they fall by ((m - 1) / m)^m per step, never more than 1/e, while at a
// minimum of |f| above zero they stay as they were.
constexpr double kFalling = 0.9;
// The smallest distance to a limit the check resolves, relative to max(|x(i)|, 1): the iterates are
// rounded to eps, and the geometric series multiplies that by up to 1 / (1 - kShrinking) = 50.
constexpr double kSmallestDistance = 1e-12;
// Residuals that have fallen below this fraction of the point's own, while the steps shrank, are
// near the rounding of f: what the steps do from there is no evidence that there is no root. At a
// pole or an asymptote the steps give themselves away while the residuals have fallen by a few
// times at most; beside a rootless minimum of |f| they never fall far.
constexpr double kFallenFar = 1e-3;
// A single Newton step this short, relative to max(|x(i)|, 1), that reaches the tolerance settles
// the verdict without a ratio: the solvers' own step tolerance by default, far below the step
// beside an asymptote (1 / |x|) or a pole (|x|) wherever their residuals are small.
constexpr double kSmallStep = 1e-7;
// The weight of the identity added to J'J where J is singular, relative to J'J's largest diagonal
// element: it changes a step along the directions J moves by about this fraction, far below what a
// verdict reads, while keeping the normal equations, whose condition may reach 1 / eps, solvable.
constexpr double kRegularisation = 1e-10;
// The most times one Newton step's Jacobian is formed again over a shorter quotient step. A
// quotient over far more than the distance left makes the step far too short, so the next quotient
// step lands at or below what is wanted, and the one after it agrees: two suffice, four leave room.
constexpr int kMostReforms = 4;
// The most Newton steps one check takes: a root of multiplicity 15 whose residual falls below 1e-7
// at 0.34 from it is followed to within 1e-7 of it in about 220 steps of 14/15.
constexpr int kMostSteps = 300;

// The Jacobian of f at x by central differences, with steps of eta times max(|x(j)|, 1), each
// taken as the difference actually applied. False when f cannot be evaluated there.
bool central_jacobian(const Vec& x, int n, double eta, Mat& jacobian)
{
    Vec point = x;
    Vec ahead(n);
    Vec behind(n);
    for (int j = 1; j <= n; ++j) {
        const double temp = x(j);
        const double scale = dmax(std::fabs(temp), 1.0);
        double h = eta * scale;
        // A quotient step that leaves f's domain (a root beside the edge of a square root or a
        // logarithm) is taken again shorter, down to the shortest a quotient is fit for.
        for (;;) {
            point(j) = check_finite(temp + h);
            const double up = point(j) - temp;
            eval_nle(point, ahead);
            point(j) = check_finite(temp - h);
            const double down = temp - point(j);
            eval_nle(point, behind);
            point(j) = temp;
            if (!eval_error_reported) {
                for (int i = 1; i <= n; ++i)
                    jacobian(i, j) = checked_div(ahead(i) - behind(i), up + down);
                break;
            }
            h /= kShorterDifference;
            if (h < kSmallestDifference * scale)
                return false;
            eval_error_reported = false;
        }
    }
    return true;
}

// The Newton step d from x, where f is fvec, with a central-difference Jacobian of steps eta: J d =
// -f, or, when J is singular, the regularised least-squares step (J'J + mu I) d = -J'f with mu far
// below J'J's size, which leaves out the directions J does not move. size(i) receives the size of
// equation i's terms at x, sum |J(i, j)| |x(j)|. False when f cannot be evaluated beside x or no
// finite step can be formed.
bool newton_step_from(const Vec& x, int n, const Vec& fvec, double eta, Vec& d, Vec& size)
{
    Mat jacobian(n, n);
    if (!central_jacobian(x, n, eta, jacobian))
        return false;
    size.redim(n);
    for (int i = 1; i <= n; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= n; ++j)
            sum += std::fabs(jacobian(i, j)) * std::fabs(x(j));
        size(i) = sum;
    }
    Mat a = jacobian;
    for (int i = 1; i <= n; ++i)
        d(i) = -fvec(i);
    int singular = 0;
    gaussj_solution(n, a, d, singular);
    if (singular != 0) {
        Mat normal(n, n);
        double largest = 0.0;
        for (int i = 1; i <= n; ++i) {
            double rhs = 0.0;
            for (int k = 1; k <= n; ++k)
                rhs -= jacobian(k, i) * fvec(k);
            d(i) = rhs;
            for (int j = 1; j <= n; ++j) {
                double sum = 0.0;
                for (int k = 1; k <= n; ++k)
                    sum += jacobian(k, i) * jacobian(k, j);
                normal(i, j) = sum;
            }
            largest = dmax(largest, normal(i, i));
        }
        // Where J is zero, J'f is too and the step is 0 whatever mu is.
        const double mu = largest > 0.0 ? kRegularisation * largest : 1.0;
        for (int i = 1; i <= n; ++i)
            normal(i, i) += mu;
        gaussj_solution(n, normal, d, singular);
        if (singular != 0)
            return false;
    }
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(d(i)))
            return false;
    return true;
}

// The largest |v(i)| / scale(i).
double scaled_size(const Vec& v, const Vec& scale, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = dmax(largest, std::fabs(v(i)) / scale(i));
    return largest;
}

double largest_of(const Vec& v, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = dmax(largest, std::fabs(v(i)));
    return largest;
}

// Every |f(i)| below the tolerance, or within round-off of its equation's terms.
bool residuals_within(const Vec& f, const Vec& size, int n, double tolf)
{
    for (int i = 1; i <= n; ++i)
        if (!(std::fabs(f(i)) < dmax(tolf, kRoundoffResidual * size(i))))
            return false;
    return true;
}

}  // namespace

NleRootCheckResult nle_root_check(const Vec& x, int n, const Vec& fvec, double tolf, double tolx,
                                  bool stopped_cleanly)
{
    NleRootCheckResult result;
    result.x.redim(n);
    result.fvec.redim(n);
    for (int i = 1; i <= n; ++i) {
        result.x(i) = x(i);
        result.fvec(i) = fvec(i);
    }
    const double start = largest_of(fvec, n);
    const bool small = start < tolf;
    result.residuals_small = small;
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(x(i)) || !std::isfinite(fvec(i))) {
            result.verdict = NleRootCheck::no_root;
            return result;
        }
    }
    // The steps are measured against the point's own magnitudes throughout, so that steps of one
    // length read as one size however far the iterates move.
    Vec scale(n);
    for (int i = 1; i <= n; ++i)
        scale(i) = dmax(std::fabs(x(i)), 1.0);
    const double near = std::isfinite(tolx) ? dmax(tolx, kSmallestDistance) : kSmallestDistance;

    const SideEvaluation side;
    Vec xk = result.x;
    Vec fk = result.fvec;
    Vec d(n);
    Vec size;
    Vec next(n);
    Vec fnext(n);
    double eta = kFirstDifference;
    double last_step = 0.0;
    double last_ratio = -1.0;  // none yet
    bool stayed = false;       // the last step was as large as the one before
    bool shrank = false;       // some step was shorter than the one before
    // A root: the steps go on while they bring the residuals down, so that the point shown is as
    // good as the equations can be evaluated, and stop once the limit is placed.
    bool settled = false;
    // The better of next and xk, by their largest residual.
    const auto confirm = [&](const Vec& at, const Vec& f) {
        result.verdict = NleRootCheck::root;
        const bool better = largest_of(f, n) <= largest_of(fk, n);
        result.x = better ? at : xk;
        result.fvec = better ? f : fk;
        return result;
    };
    const auto refuse = [&](NleRootCheck verdict) {
        result.verdict = verdict;
        return result;
    };
    // Where the steps can be followed no further (the most steps taken, f not evaluable beside the
    // iterate, or steps that now show only rounding): residuals within the tolerance, reached by
    // steps that were shrinking, show a root; the method's own test stands when no step could be
    // taken; anything else is unconfirmed.
    const auto undecided = [&](int steps) {
        if (settled)
            return confirm(xk, fk);
        if (steps == 0)
            return refuse(stopped_cleanly && small ? NleRootCheck::root : NleRootCheck::unverifiable);
        if (last_ratio >= 0.0 && last_ratio <= kShrinking && largest_of(fk, n) < tolf)
            return confirm(xk, fk);
        return refuse(NleRootCheck::unconfirmed);
    };
    int k = 0;
    try {
        for (; k < kMostSteps; ++k) {
            eval_error_reported = false;
            if (!newton_step_from(xk, n, fk, eta, d, size))
                return undecided(k);
            double step = scaled_size(d, scale, n);
            // A quotient over more than the distance left misjudges a multiple root (its Jacobian
            // there grows with the quotient's step): where the step comes out far shorter than
            // that, the Jacobian is formed again over a tenth of it.
            for (int again = 0; again < kMostReforms && step > 0.0; ++again) {
                const double wanted = dmax(kDifferenceOfStep * step, kSmallestDifference);
                if (!(wanted < 0.5 * eta))
                    break;
                eta = wanted;
                if (!newton_step_from(xk, n, fk, eta, d, size))
                    return undecided(k);
                step = scaled_size(d, scale, n);
            }
            if (step == 0.0) {
                // Nothing moves: x is a root when its residuals are, else a minimum of |f| above zero.
                if (settled || residuals_within(fk, size, n, tolf))
                    return confirm(xk, fk);
                return refuse(NleRootCheck::no_root);
            }
            for (int i = 1; i <= n; ++i)
                next(i) = check_finite(xk(i) + d(i));
            eval_nle(next, fnext);
            if (eval_error_reported)
                return undecided(k);
            // Every equation exactly 0: a root, whatever the steps did to get there.
            if (largest_of(fnext, n) == 0.0)
                return confirm(next, fnext);
            const bool reached = largest_of(fnext, n) < tolf;
            const bool within = reached || residuals_within(fnext, size, n, tolf);
            const bool falling = largest_of(fnext, n) <= kFalling * largest_of(fk, n);
            const bool rounding = largest_of(fk, n) < kFallenFar * start;
            const double ratio = k == 0 ? -1.0 : step / last_step;
            const bool shrinking = ratio >= 0.0 && ratio <= kShrinking;
            // The steps make a geometric series: the distance left from next is the sum of the
            // steps after this one. The slower of the last two ratios is taken.
            double left = std::numeric_limits<double>::infinity();
            if (shrinking) {
                const double r = last_ratio >= 0.0 && last_ratio <= kShrinking ? dmax(ratio, last_ratio) : ratio;
                left = step * r / (1.0 - r);
            }
            if (settled) {
                // A limit closer than the distance resolved is placed once the residuals are
                // within the tolerance or stop falling: beside an unknown of 1e-12 that distance
                // is still a sixth of the unknown, and the steps go on while they bring f down.
                if (!falling || (reached && left <= near) || (within && left <= kSmallestDistance))
                    return confirm(next, fnext);
            } else if (k == 0) {
                // One step, too short to tell a limit from a drift, settles it only when it is
                // within the distance resolved and reaches the tolerance.
                settled = within && step <= dmin(near, kSmallStep);
            } else if (shrinking) {
                if ((within && ratio <= kFastShrinking) || (left <= near && (within || falling))) {
                    settled = true;
                } else if (left <= near) {
                    // The steps settle but the residuals stay: a minimum of |f| above zero.
                    if (!rounding)
                        return refuse(NleRootCheck::no_root);
                    return undecided(k);
                }
                stayed = false;
                shrank = true;
            } else if (step > near) {
                // Steps that grow, or stay as large twice over, approach no limit: beside a pole or
                // an asymptote, where they do so from the start while the residuals still fall, and
                // at a minimum of |f| above the tolerance. Within the distance resolved, once the
                // residuals have fallen far, or where residuals within the tolerance stop falling or
                // follow steps that had been shrinking, they are rounding.
                if (ratio > 1.0 || (stayed && ratio >= kStaying)) {
                    if (rounding || (largest_of(fk, n) < tolf && (shrank || !falling)))
                        return undecided(k);
                    return refuse(small ? NleRootCheck::runs_away : NleRootCheck::no_root);
                }
                stayed = ratio >= kStaying;
            }
            if (ratio >= 0.0)
                last_ratio = ratio;
            last_step = step;
            eta = dmin(dmax(kDifferenceOfStep * step, kSmallestDifference), kFirstDifference);
            xk = next;
            fk = fnext;
        }
    } catch (const RuntimeError&) {
        return undecided(k);
    }
    // The most steps taken without placing the limit.
    return undecided(k);
}

// ---- Broyden's method ----

void qrdcmp(Mat& a, int n, Vec& c, Vec& d, int& sing)
{
    sing = 0;
    for (int k = 1; k < n; ++k) {
        double scale = 0.0;
        for (int i = k; i <= n; ++i)
            scale = dmax(scale, std::fabs(a(i, k)));
        if (scale == 0.0) {
            sing = 1;
            c(k) = 0.0;
            d(k) = 0.0;
            continue;
        }
        for (int i = k; i <= n; ++i)
            a(i, k) /= scale;
        double sum = 0.0;
        for (int i = k; i <= n; ++i)
            sum += a(i, k) * a(i, k);
        const double sigma = fsign(std::sqrt(sum), a(k, k));
        a(k, k) += sigma;
        c(k) = sigma * a(k, k);
        d(k) = -scale * sigma;
        reflect_columns(a, k, n, c(k), a, k + 1, n);
    }
    d(n) = a(n, n);
    if (d(n) == 0.0)
        sing = 1;
}

namespace {

// Work rows of reflect_columns, kept between calls.
std::vector<double> reflection_vector;
std::vector<double> reflection_dots;

// sums[j] += v[r] row_r[j] for the rows r = 0..rows - 1 in turn (row r at top + r stride) and
// the count entries j of each. Every column's sum takes its terms in the order of a sum down that
// column, while the sums advance side by side along contiguous rows, four rows to a pass.
void add_row_products(double* sums, const double* v, const double* top, std::ptrdiff_t stride, int rows,
                      int count)
{
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
        const double* r0 = top + r * stride;
        const double* r1 = r0 + stride;
        const double* r2 = r1 + stride;
        const double* r3 = r2 + stride;
        const double v0 = v[r], v1 = v[r + 1], v2 = v[r + 2], v3 = v[r + 3];
        for (int j = 0; j < count; ++j)
            sums[j] = (((sums[j] + v0 * r0[j]) + v1 * r1[j]) + v2 * r2[j]) + v3 * r3[j];
    }
    for (; r < rows; ++r) {
        const double* row = top + r * stride;
        const double vr = v[r];
        for (int j = 0; j < count; ++j)
            sums[j] += vr * row[j];
    }
}

}  // namespace

void reflect_columns(const Mat& h, int k, int n, double c, Mat& m, int first, int last)
{
    const int rows = n - k + 1;
    const int cols = last - first + 1;
    if (rows <= 0 || cols <= 0)
        return;
    // The far corner is checked once; inside it m is walked by rows through raw pointers.
    static_cast<void>(m(n, last));
    double* const top = &m(k, first);
    const std::ptrdiff_t stride = m.cols();
    reflection_vector.resize(static_cast<std::size_t>(rows));
    reflection_dots.assign(static_cast<std::size_t>(cols), 0.0);
    double* const v = reflection_vector.data();
    double* const tau = reflection_dots.data();
    for (int r = 0; r < rows; ++r)
        v[r] = h(k + r, k);

    add_row_products(tau, v, top, stride, rows, cols);
    for (int j = 0; j < cols; ++j)
        tau[j] /= c;
    // Two rows at a time, so that each tau is read once for both; every row is tested for
    // values that are no longer finite as a whole.
    int r = 0;
    for (; r + 2 <= rows; r += 2) {
        double* r0 = top + r * stride;
        double* r1 = r0 + stride;
        const double v0 = v[r], v1 = v[r + 1];
        std::uint64_t marks = 0;
        for (int j = 0; j < cols; ++j) {
            r0[j] -= tau[j] * v0;
            r1[j] -= tau[j] * v1;
            marks |= non_finite_mark(r0[j]) | non_finite_mark(r1[j]);
        }
        check_finite_marks(marks);
    }
    if (r < rows) {
        double* row = top + r * stride;
        std::uint64_t marks = 0;
        for (int j = 0; j < cols; ++j) {
            row[j] -= tau[j] * v[r];
            marks |= non_finite_mark(row[j]);
        }
        check_finite_marks(marks);
    }
}

void rsolv(const Mat& a, int n, const Vec& d, Vec& b)
{
    b(n) = checked_div(b(n), d(n));
    for (int i = n - 1; i >= 1; --i) {
        double sum = 0.0;
        for (int j = i + 1; j <= n; ++j)
            sum += a(i, j) * b(j);
        b(i) = checked_div(b(i) - sum, d(i));
    }
}

void broydn(Vec& x, int n, int& check, double MAXITS, double EPS, double TOLF, double TOLX,
            double TOLMIN)
{
    const int maxits = iteration_limit(MAXITS);
    Vec c(n);
    Vec d(n);
    Vec fvcold(n);
    Vec g(n);
    Vec p(n);
    Vec s(n);
    Vec t(n);
    Vec w(n);
    Vec xold(n);
    Mat qt(n, n);
    Mat r(n, n);
    std::vector<double> qt_t;
    double f = 0.0;
    if (starts_at_root(x, n, TOLF, f, check))
        return;
    const double stpmax = maximum_step(x, n);
    bool restrt = true;
    for (int its = 1; its <= maxits; ++its) {
        if (restrt) {
            // A fresh Jacobian by finite differences, factored as Q R.
            fdjac(n, x, nle_fvec, r);
            int sing = 0;
            qrdcmp(r, n, c, d, sing);
            if (sing == 1)
                nrerror("BROYDN: singular Jacobian in broydn");
            qt.fill(0.0);
            for (int i = 1; i <= n; ++i)
                qt(i, i) = 1.0;
            for (int k = 1; k < n; ++k)
                if (c(k) != 0.0)
                    reflect_columns(r, k, n, c(k), qt, 1, n);
            for (int i = 1; i <= n; ++i) {
                r(i, i) = d(i);
                for (int j = 1; j < i; ++j)
                    r(i, j) = 0.0;
            }
        } else {
            // Broyden's rank-one update of the factorisation, skipped when every component of
            // the change is at the noise level of the residuals.
            for (int i = 1; i <= n; ++i)
                s(i) = x(i) - xold(i);
            for (int i = 1; i <= n; ++i) {
                double sum = 0.0;
                for (int j = i; j <= n; ++j)
                    sum += r(i, j) * s(j);
                t(i) = sum;
            }
            // Q t, summed along the rows of qt.
            qt_t.assign(static_cast<std::size_t>(n), 0.0);
            add_row_products(qt_t.data(), t.elements(n), qt.row_begin(1), qt.cols(), n, n);
            bool skip = true;
            for (int i = 1; i <= n; ++i) {
                w(i) = check_finite(nle_fvec(i) - fvcold(i) - qt_t[static_cast<std::size_t>(i - 1)]);
                if (std::fabs(w(i)) >= EPS * (std::fabs(nle_fvec(i)) + std::fabs(fvcold(i))))
                    skip = false;
                else
                    w(i) = 0.0;
            }
            if (!skip) {
                for (int i = 1; i <= n; ++i) {
                    double sum = 0.0;
                    for (int j = 1; j <= n; ++j)
                        sum += qt(i, j) * w(j);
                    t(i) = sum;
                }
                double den = 0.0;
                for (int i = 1; i <= n; ++i)
                    den += s(i) * s(i);
                for (int i = 1; i <= n; ++i)
                    s(i) = checked_div(s(i), den);
                qrupdt(r, qt, n, t, s);
                for (int i = 1; i <= n; ++i) {
                    if (r(i, i) == 0.0)
                        nrerror("BROYDN: r singular in broydn");
                    d(i) = r(i, i);
                }
            }
        }

        // Q' f gives the quasi-Newton step, R p = -Q' f, and the gradient of the merit function,
        // (Q R)' f = R' (Q' f), formed in place from the last element up.
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= n; ++j)
                sum += qt(i, j) * nle_fvec(j);
            g(i) = sum;
            p(i) = -sum;
        }
        // Below its subdiagonal r holds exact zeros: they are set after a decomposition, and an
        // update's rotations change only the diagonal and the entry below it. Their terms would
        // add nothing to the sums, unless an element of Q' f were not finite; then the first sum
        // (i = n) would not be finite either, which the test up front stands for.
        check_finite_run(g.elements(n), n);
        for (int i = n; i >= 1; --i) {
            double sum = 0.0;
            const int last = i < n ? i + 1 : n;
            for (int j = 1; j <= last; ++j)
                sum += r(j, i) * g(j);
            g(i) = check_finite(sum);
        }

        for (int i = 1; i <= n; ++i) {
            xold(i) = x(i);
            fvcold(i) = nle_fvec(i);
        }
        const double fold = f;
        rsolv(r, n, d, p);

        if (search_ends_at_root(n, xold, fold, g, p, x, f, stpmax, check, TOLF,
                                "BROYDN: singular Jacobian in broydn"))
            return;
        if (check != 0) {
            // No decrease even with a fresh Jacobian, or at a zero gradient: give up; otherwise
            // try again with a fresh Jacobian.
            if (restrt || scaled_gradient(g, x, f, n) < TOLMIN)
                return;
            restrt = true;
        } else {
            restrt = false;
            if (largest_relative_step(x, xold, n) < TOLX)
                return;
        }
    }
    nrerror("BROYDN: MAXITS exceeded in broydn");
}

}  // namespace kes
