#include "numerics/NR_NLE.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "expr/ExprProgram.h"
#include "expr/TermSize.h"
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

void term_sizes_keeping(const Vec& x, Vec& sizes, std::vector<double>& slot_sizes);
void implicit_term_sizes(const Vec& x, std::vector<double>& slot_sizes, Vec& sizes);

// What the solvers know of their unknowns and equations at the point they are at: how large each
// unknown has been in the run (its own size, the guess's to start with; an unknown that has been
// 0 throughout has none of its own, and takes the size of the step its equations propose for it),
// and the size of each equation's terms at the point.
struct RunScales {
    Vec unknown;  // 1..n
    Vec terms;    // 1..n, at the point last taken
    Vec searched;  // 1..n, what the step last proposed is measured against (take_step)
    // 1..n, the larger of each equation's terms at the point and at the guess: the methods' own
    // residual tests and zero-gradient test judge against it. At a root where the terms shrink with
    // the residual (a multiple root, whose residual at a distance d is a share d / m of its terms),
    // beside an asymptote of a function without a root (exp(-x)) or at a minimum of |f| where the
    // terms vanish (x^2 + 1e-5), a test against the terms at the point asks the run to go on until
    // the unknowns are right to Tolerance F, or for ever; against the terms of the guess it stops
    // where the residuals have fallen by that share, and the root check, which judges against the
    // point's own terms, follows the root from there or shows that there is none.
    Vec reference;
    Vec start_terms;

    // The sizes of the terms at x, where the equations were evaluated last, into terms and
    // reference (and start_terms at the first call). The explicit variables carry the sizes they
    // had at the guess: a walk through a long chain of them at every iteration would cost more than
    // the iteration.
    void take_terms(const Vec& x, int n)
    {
        if (!started) {
            term_sizes_keeping(x, terms, explicit_sizes);
            start_terms = terms;
            started = true;
        } else {
            implicit_term_sizes(x, explicit_sizes, terms);
        }
        for (int i = 1; i <= n; ++i)
            reference(i) = std::isnan(start_terms(i)) ? terms(i) : dmax(terms(i), start_terms(i));
    }

    bool started = false;
    std::vector<double> explicit_sizes;  // by slot, at the guess
    RunScales(const Vec& x, int n) : unknown(n), terms(n), searched(n), reference(n), start_terms(n)
    {
        take(x, n);
    }

    // x's magnitudes join the unknowns' sizes.
    void take(const Vec& x, int n)
    {
        for (int i = 1; i <= n; ++i)
            unknown(i) = dmax(unknown(i), std::fabs(x(i)));
    }

    // The sizes the gradient test measures the step p against: an unknown that has been 0
    // throughout is measured by the step proposed for it, the size its equations give it there.
    void take_step(const Vec& p, int n)
    {
        for (int i = 1; i <= n; ++i)
            searched(i) = unknown(i) > 0.0 ? unknown(i) : std::fabs(p(i));
    }

};

// stpmax for a run from x(1..n): 100 n times the largest unknown, the unknowns' own size, which is
// the bound of 100 n of unknowns of size 1 made to follow their units. From a guess of 0 nothing is
// known of their size: the steps are bounded as for unknowns of size 1, which keeps a first step
// from a level tangent (a Jacobian singular at the guess) from leaving for a region that has
// nothing to do with the problem.
double maximum_step_of_run(const Vec& x, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = dmax(largest, std::fabs(x(i)));
    return 100.0 * n * (largest > 0.0 ? largest : 1.0);
}

// The largest step |x(i) - xold(i)| against the unknown's size; an unknown without a size yet that
// moved has moved by more than any tolerance.
double largest_step_of_run(const Vec& x, const Vec& xold, const Vec& unknown, int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double step = std::fabs(x(i) - xold(i));
        if (step == 0.0)
            continue;
        largest = dmax(largest, unknown(i) > 0.0 ? step / unknown(i) : std::numeric_limits<double>::infinity());
    }
    return largest;
}

// The test for a zero gradient of the merit function f at x after a failed line search: how much
// f would change for a change of each unknown by its own size, against the merit the residuals
// would have at the size of their terms.
double scaled_gradient(const Vec& g, const RunScales& scales, double f, int n)
{
    double merit_of_terms = 0.0;
    for (int i = 1; i <= n; ++i)
        merit_of_terms += 0.5 * scales.reference(i) * scales.reference(i);
    const double den = dmax(f, merit_of_terms);
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = dmax(largest, std::fabs(g(i)) * scales.searched(i) / den);
    return largest;
}

// The start of newt and broydn: f = the merit function at x, its residuals in nle_fvec and the
// sizes of their terms in scales. True when they are already small enough to return x as it is
// (check 0).
bool starts_at_root(const Vec& x, int n, double TOLF, double& f, int& check, RunScales& scales)
{
    nle_fvec.redim(n);
    nle_nn = n;
    f = fmin(x);
    scales.take_terms(x, n);
    if (nle_residuals_within(nle_fvec, scales.reference, n, 0.01 * TOLF)) {
        check = 0;
        return true;
    }
    return false;
}

// The line search of one iteration of newt or broydn, from xold along the step p. True when the
// solver ends at the point found, with check 0: every residual is within TOLF of its terms' size,
// or the step vanished. The Newton and quasi-Newton steps vanish only where every residual is
// zero, an exact root; anywhere else the solver cannot move and raises vanished_message.
bool search_ends_at_root(int n, const Vec& xold, double fold, const Vec& g, Vec& p, Vec& x,
                         double& f, double stpmax, int& check, double TOLF, RunScales& scales,
                         const char* vanished_message)
{
    if (lnsrch(n, xold, fold, g, p, x, f, stpmax, check, fmin_ls, &scales.unknown) ==
        LineSearchOutcome::zero_direction) {
        for (int i = 1; i <= n; ++i)
            if (nle_fvec(i) != 0.0)
                nrerror(vanished_message);
        check = 0;
        return true;
    }
    scales.take(x, n);
    scales.take_terms(x, n);
    if (nle_residuals_within(nle_fvec, scales.reference, n, TOLF)) {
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

namespace {

// Each step's value and size in a run of the program with term sizes, kept between calls.
std::vector<SizedValue> sized_steps;

// The term sizes of the program's steps from `first` on (0 for the explicit equations and all,
// nle_explicit_count for the implicit ones alone), as the walk of their trees gives them, the
// implicit equations' into sizes(1..n): the explicit variables' sizes kept in slot_sizes by slot.
// False where the layout is not kept by slot or the program cannot be run so: the trees are then
// walked.
bool program_term_sizes(int first, std::vector<double>& slot_sizes, Vec& sizes)
{
    if (!eval_layout_current() || !eval_program_ready())
        return false;
    const int m = nle_explicit_count;
    sized_steps.resize(static_cast<std::size_t>(nle_eq_count));
    if (!eval_layout.program.run_with_term_sizes(first, m + nle_eq_count, m, slot_sizes, sized_steps.data()))
        return false;
    for (int i = 1; i <= nle_eq_count; ++i)
        sizes(i) = sized_steps[static_cast<std::size_t>(i - 1)].size;
    return true;
}

// nle_term_sizes, leaving the explicit variables' own sizes by slot in slot_sizes.
void term_sizes_keeping(const Vec& x, Vec& sizes, std::vector<double>& slot_sizes)
{
    fit_work(sizes, nle_eq_count);
    const bool by_slot = eval_layout_current();
    if (!by_slot) {
        nle_parser.remove_all_vars();
        for (int i = 1; i <= nle_eq_count; ++i)
            nle_parser.modify_add_var_value(nle_var_names[i], x(i));
    } else {
        for (int i = 1; i <= nle_eq_count; ++i)
            nle_parser.set_slot_value(eval_layout.unknown_slots[i], x(i));
    }
    // By slot the table holds every name already; rebuilt, it gains the explicit ones as they come.
    slot_sizes.assign(static_cast<std::size_t>(nle_parser.count_variables() + (by_slot ? 0 : nle_explicit_count)), NAN);
    if (by_slot && program_term_sizes(0, slot_sizes, sizes))
        return;
    for (int j = 1; j <= nle_explicit_count; ++j) {
        const SizedValue sized = evaluate_with_term_size(nle_explicit_trees[j], nle_parser, slot_sizes);
        int slot = by_slot ? eval_layout.explicit_slots[j] : -1;
        if (slot < 0) {
            nle_parser.modify_add_var_value(nle_explicit_names[j], sized.value);
            slot = nle_parser.find_slot(nle_explicit_names[j]);
        } else {
            nle_parser.set_slot_value(slot, sized.value);
        }
        if (slot >= 0) {
            if (static_cast<std::size_t>(slot) >= slot_sizes.size())
                slot_sizes.resize(static_cast<std::size_t>(slot) + 1, NAN);
            slot_sizes[static_cast<std::size_t>(slot)] = sized.size;
        }
    }
    for (int i = 1; i <= nle_eq_count; ++i)
        sizes(i) = evaluate_with_term_size(nle_eq_trees[i], nle_parser, slot_sizes).size;
}

// The sizes of the implicit equations' terms at the point eval_nle evaluated last (the table holds
// its unknowns and explicit values while the layout is kept by slot), the explicit variables
// carrying the sizes slot_sizes gives them; the full walk of nle_term_sizes at x otherwise.
void implicit_term_sizes(const Vec& x, std::vector<double>& slot_sizes, Vec& sizes)
{
    if (!eval_layout_current()) {
        nle_term_sizes(x, sizes);
        return;
    }
    fit_work(sizes, nle_eq_count);
    if (program_term_sizes(nle_explicit_count, slot_sizes, sizes))
        return;
    for (int i = 1; i <= nle_eq_count; ++i)
        sizes(i) = evaluate_with_term_size(nle_eq_trees[i], nle_parser, slot_sizes).size;
}

}  // namespace

void nle_term_sizes(const Vec& x, Vec& sizes)
{
    std::vector<double> slot_sizes;
    term_sizes_keeping(x, sizes, slot_sizes);
}

bool nle_residuals_within(const Vec& fvec, const Vec& sizes, int n, double share)
{
    for (int i = 1; i <= n; ++i)
        if (!rounding::within_share_of_terms(fvec(i), sizes(i), share))
            return false;
    return true;
}

double nle_residual_share(const Vec& fvec, const Vec& sizes, int n)
{
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += rounding::share_of_terms(fvec(i), sizes(i));
    return sum;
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

// The forward-difference step of the Newton Jacobians: 1e-7 of |x(j)|. Both Newtons take it
// (fastnewt's old absolute 1e-5 spanned half of an unknown of 2e-5 and kept ever fewer digits
// beyond 1e6). A step may move f by less than the rounding of its terms: beside a variable near 0,
// or where f has a level tangent in it (x^2 at 0, where an unknown of 0 sits at a new problem's
// guess). A column that no row registers is taken again with a step 64 times longer, until one
// registers: the step then follows the problem's own scale, where it moves the equations' terms,
// so that a parameter that is 1e-20 still moves an equation of size 1 and a Newton step from a
// level tangent is sized by the equations rather than by the shortness of a first step. At an
// unknown of 0, which has no size, the first step is the one an unknown of size 1 takes.
constexpr double kNewtonStep = 1e-7;
constexpr double kRetakeGrowth = 64.0;
// A column that still registers no change after this many retakes (a step grown by 64^12, about
// 5e21) does not depend on the unknown: its difference stands as it is.
constexpr int kMostRetakes = 12;

// Some row's change stands clear of the rounding of its terms by eight digits (of its value where
// the terms' size is not known).
bool column_registers(const Vec& fnew, const Vec& f, const Vec& sizes, int n)
{
    const double* after = fnew.elements(n);
    const double* before = f.elements(n);
    const double* size = sizes.hi() >= n ? sizes.elements(n) : nullptr;
    for (int i = 0; i < n; ++i) {
        // Most rows of a large sparse system do not change: they are passed four at a time.
        if (i + 4 <= n && (after[i] == before[i]) & (after[i + 1] == before[i + 1]) & (after[i + 2] == before[i + 2]) &
                              (after[i + 3] == before[i + 3])) {
            i += 3;
            continue;
        }
        if (after[i] == before[i])
            continue;
        const double change = std::fabs(after[i] - before[i]);
        const double against = size && !std::isnan(size[i]) ? size[i] : std::fabs(before[i]);
        if (change > rounding::kRegisteredEightDigits * against)
            return true;
    }
    return false;
}

}  // namespace

void difference_column(int n, int j, Vec& x, const Vec& f, const Vec& sizes, Vec& fnew, Mat& df,
                       void (*evaluate)(const Vec&, Vec&))
{
    const double temp = x(j);
    double h = kNewtonStep * std::fabs(temp);
    if (h == 0.0)
        h = kNewtonStep;
    for (int retakes = 0;; ++retakes) {
        x(j) = check_finite(temp + h);
        const double taken = x(j) - temp;  // the step actually taken, exactly representable
        evaluate(x, fnew);
        x(j) = temp;
        if (retakes == kMostRetakes || column_registers(fnew, f, sizes, n)) {
            if (n < 1)
                return;
            if (taken == 0.0)
                raise_division_by_zero();
            // Down column j of df, its bounds checked once; a quotient out of range is the
            // overflow error, as each one's own test would give.
            static_cast<void>(df(n, j));
            double* const column = &df(1, j);
            const std::ptrdiff_t stride = df.cols();
            const double* after = fnew.elements(n);
            const double* before = f.elements(n);
            std::uint64_t marks = 0;
            for (int i = 0; i < n; ++i) {
                const double quotient = (after[i] - before[i]) / taken;
                column[i * stride] = quotient;
                marks |= non_finite_mark(quotient);
            }
            check_finite_marks(marks);
            return;
        }
        h *= kRetakeGrowth;
    }
}

void fdjac(int n, Vec& x, const Vec& fvec, const Vec& sizes, Mat& df)
{
    Vec fnew(n);
    for (int j = 1; j <= n; ++j)
        difference_column(n, j, x, fvec, sizes, fnew, df, eval_nle);
}

void fdjac(int n, Vec& x, const Vec& fvec, Mat& df)
{
    Vec sizes;
    nle_term_sizes(x, sizes);
    fdjac(n, x, fvec, sizes, df);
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

namespace {

// usrfun with the sizes of the equations' terms at x left in sizes.
void usrfun_sized(const Vec& x, Vec& fvec, RunScales& scales, Mat& fjac)
{
    const int count = nle_eq_count;
    eval_nle(x, fvec);
    scales.take_terms(x, count);
    Vec xh(count);
    Vec fh(count);
    for (int j = 1; j <= count; ++j)
        xh(j) = x(j);
    for (int j = 1; j <= count; ++j)
        difference_column(count, j, xh, fvec, scales.terms, fh, fjac, eval_nle);
}

}  // namespace

void usrfun(const Vec& x, int /*n*/, Vec& fvec, Mat& fjac)
{
    RunScales scales(x, nle_eq_count);
    usrfun_sized(x, fvec, scales, fjac);
}

void newt(Vec& x, int n, int& check, double MAXITS, double TOLF, double TOLMIN, double TOLX)
{
    const int maxits = iteration_limit(MAXITS);
    Vec g(n);
    Vec p(n);
    Vec xold(n);
    Mat fjac(n, n);
    double f = 0.0;
    RunScales scales(x, n);
    if (starts_at_root(x, n, TOLF, f, check, scales))
        return;
    const double stpmax = maximum_step_of_run(x, n);
    for (int its = 1; its <= maxits; ++its) {
        fdjac(n, x, nle_fvec, scales.terms, fjac);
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
        scales.take_step(p, n);

        if (search_ends_at_root(n, xold, fold, g, p, x, f, stpmax, check, TOLF, scales,
                                "NEWT: singular Jacobian in newt"))
            return;
        if (check != 0) {
            check = scaled_gradient(g, scales, f, n) < TOLMIN ? 1 : 0;
            return;
        }
        if (largest_step_of_run(x, xold, scales.unknown, n) < TOLX)
            return;
    }
    nrerror("NEWT: MAXITS exceeded in newt");
}

bool mnewt(Vec& x, int n, double tolx, double tolf, int ntrial)
{
    Vec p(n);
    Mat fjac(n, n);
    nle_fvec.redim(n);
    RunScales scales(x, n);
    bool step_test_met = false;
    for (int k = 1; k <= ntrial; ++k) {
        usrfun_sized(x, nle_fvec, scales, fjac);
        // The sum of the residuals, each in units of its equation's terms (at the point or the guess).
        if (nle_residual_share(nle_fvec, scales.reference, n) <= tolf)
            return true;
        for (int i = 1; i <= n; ++i)
            p(i) = -nle_fvec(i);
        int singular = 0;
        gaussj_solution(n, fjac, p, singular);
        // The sum of the steps, each in units of its unknown's size; an unknown without one has
        // moved by more than any tolerance.
        double errx = 0.0;
        for (int i = 1; i <= n; ++i) {
            if (p(i) != 0.0)
                errx += scales.unknown(i) > 0.0 ? std::fabs(p(i)) / scales.unknown(i)
                                                : std::numeric_limits<double>::infinity();
            x(i) = check_finite(x(i) + p(i));
        }
        scales.take(x, n);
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

void nle_terms_scales(const Mat& jacobian, const Vec& sizes, int n, Vec& by_terms)
{
    fit_work(by_terms, n);
    for (int j = 1; j <= n; ++j) {
        double moves = std::numeric_limits<double>::infinity();
        for (int i = 1; i <= n; ++i)
            if (jacobian(i, j) != 0.0 && sizes(i) > 0.0)
                moves = dmin(moves, sizes(i) / std::fabs(jacobian(i, j)));
        by_terms(j) = moves;
    }
}

void nle_unknown_scales(const Mat& jacobian, const Vec& x, const Vec& sizes, int n, Vec& scale)
{
    nle_terms_scales(jacobian, sizes, n, scale);
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) {
        // Within the change its equations round away, an unknown is 0 and has no size of its own.
        const bool rounded_away = std::fabs(x(j)) <= rounding::kEps * scale(j);
        const double resolved = rounding::kRegisteredEightDigits * scale(j);
        scale(j) = rounded_away && std::isfinite(resolved) ? dmax(std::fabs(x(j)), resolved) : std::fabs(x(j));
        largest = dmax(largest, scale(j));
    }
    for (int j = 1; j <= n; ++j)
        if (!(scale(j) > 0.0))
            scale(j) = largest > 0.0 ? largest : 1.0;
}

namespace {

// Every length of the check is measured against each unknown's scale at the point checked (its
// magnitude, or where that is smaller, the change of it that moves its equations by their terms'
// size: see unknown_scales).
//
// The difference quotients' first step, relative to the unknown's scale: balanced between their
// truncation and their round-off. A reference, not a copy made as the program starts, when the
// scale (computed at start-up too, in another file's initialisation) may not have been set yet.
const double& kFirstDifference = rounding::kBalancedCentralStep;
// The later quotients' steps are this fraction of the last Newton step: near a root of
// multiplicity m the distance left is m Newton steps, and a central quotient over a step that
// short of it is off by about (0.1 / m)^2 (m - 1) (m - 2) / 6, under 1 % for every m.
constexpr double kDifferenceOfStep = 0.1;
// No quotient's step goes below this, relative to the unknown's scale: below it a quotient of a
// smooth function keeps fewer than six digits.
constexpr double kSmallestDifference = rounding::kRegisteredSixDigits;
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
// The smallest distance to a limit the check resolves, relative to the unknown's scale.
constexpr double kSmallestDistance = rounding::kResolvedDistance;
// Residuals that have fallen below this fraction of the point's own, while the steps shrank, are
// near the rounding of f: what the steps do from there is no evidence that there is no root. At a
// pole or an asymptote the steps give themselves away while the residuals have fallen by a few
// times at most; beside a rootless minimum of |f| they never fall far.
constexpr double kFallenFar = 1e-3;
// A single Newton step this short, relative to the unknown's scale, that reaches the tolerance settles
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

// The Jacobian of f at x by central differences, with steps of eta times each unknown's scale, each
// taken as the difference actually applied. False when f cannot be evaluated there.
bool central_jacobian(const Vec& x, int n, const Vec& scale, double eta, Mat& jacobian)
{
    Vec point = x;
    Vec ahead(n);
    Vec behind(n);
    for (int j = 1; j <= n; ++j) {
        const double temp = x(j);
        double h = eta * scale(j);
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
            if (h < kSmallestDifference * scale(j))
                return false;
            eval_error_reported = false;
        }
    }
    return true;
}

// The Newton step d from x, where f is fvec, with a central-difference Jacobian of steps eta: J d =
// -f, or, when J is singular, the regularised least-squares step (J'J + mu I) d = -J'f with mu far
// below J'J's size, which leaves out the directions J does not move. False when f cannot be
// evaluated beside x or no finite step can be formed. jacobian_out, when given, receives J.
bool newton_step_from(const Vec& x, int n, const Vec& fvec, const Vec& scale, double eta, Vec& d,
                      Mat* jacobian_out = nullptr)
{
    Mat jacobian(n, n);
    if (!central_jacobian(x, n, scale, eta, jacobian))
        return false;
    if (jacobian_out)
        *jacobian_out = jacobian;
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
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(x(i)) || !std::isfinite(fvec(i))) {
            result.verdict = NleRootCheck::no_root;
            return result;
        }
    }
    const SideEvaluation side;
    // Each residual is judged against the size of its equation's terms where it was computed, and
    // the residuals of the iterates are weighed by the sizes at the point checked, so that
    // equations in other units count alike and a fall is read in the same units throughout.
    Vec& reference = result.term_sizes;
    std::vector<double> explicit_sizes;
    term_sizes_keeping(x, reference, explicit_sizes);
    const bool small = nle_residuals_within(fvec, reference, n, tolf);
    result.residuals_small = small;
    Vec weight(n);
    for (int i = 1; i <= n; ++i) {
        const double size = reference(i) > 0.0 ? reference(i) : std::fabs(fvec(i));
        weight(i) = size > 0.0 ? 1.0 / size : 1.0;
    }
    const auto weighed = [&](const Vec& f) {
        double largest = 0.0;
        for (int i = 1; i <= n; ++i)
            largest = dmax(largest, std::fabs(f(i)) * weight(i));
        return largest;
    };
    const double start = weighed(fvec);
    const double near = std::isfinite(tolx) ? dmax(tolx, kSmallestDistance) : kSmallestDistance;

    Vec xk = result.x;
    Vec fk = result.fvec;
    Vec sizes_k = reference;  // the sizes of the terms at xk, and whether its residuals are within
    bool within_k = small;
    Vec d(n);
    Vec next(n);
    Vec fnext(n);
    Vec sizes_next;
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
        const bool better = weighed(f) <= weighed(fk);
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
        if ((last_ratio >= 0.0 && last_ratio <= kShrinking && within_k) || nle_residuals_within(fk, sizes_k, n, 0.0))
            return confirm(xk, fk);
        return refuse(NleRootCheck::unconfirmed);
    };
    // The steps are measured against the point's own scales throughout, so that steps of one
    // length read as one size however far the iterates move.
    // Each unknown's own magnitude to start with (the largest of the others' for one of 0); the
    // first Jacobian tells which are 0 up to rounding, and those take the scale their equations
    // resolve, the first step being formed again with it.
    Vec scale(n);
    double largest_unknown = 0.0;
    for (int i = 1; i <= n; ++i)
        largest_unknown = dmax(largest_unknown, std::fabs(x(i)));
    for (int i = 1; i <= n; ++i)
        scale(i) = x(i) != 0.0 ? std::fabs(x(i)) : (largest_unknown > 0.0 ? largest_unknown : 1.0);
    Mat first_jacobian(n, n);
    Vec rescaled(n);
    int k = 0;
    try {
        for (; k < kMostSteps; ++k) {
            eval_error_reported = false;
            if (!newton_step_from(xk, n, fk, scale, eta, d, k == 0 ? &first_jacobian : nullptr))
                return undecided(k);
            if (k == 0) {
                nle_unknown_scales(first_jacobian, x, reference, n, rescaled);
                bool rescale = false;
                for (int i = 1; i <= n; ++i)
                    rescale = rescale || rescaled(i) != scale(i);
                if (rescale) {
                    scale = rescaled;
                    if (!newton_step_from(xk, n, fk, scale, eta, d))
                        return undecided(k);
                }
            }
            double step = scaled_size(d, scale, n);
            // A quotient over more than the distance left misjudges a multiple root (its Jacobian
            // there grows with the quotient's step): where the step comes out far shorter than
            // that, the Jacobian is formed again over a tenth of it.
            for (int again = 0; again < kMostReforms && step > 0.0; ++again) {
                const double wanted = dmax(kDifferenceOfStep * step, kSmallestDifference);
                if (!(wanted < 0.5 * eta))
                    break;
                eta = wanted;
                if (!newton_step_from(xk, n, fk, scale, eta, d))
                    return undecided(k);
                step = scaled_size(d, scale, n);
            }
            if (step == 0.0) {
                // Nothing moves: x is a root when its residuals are, else a minimum of |f| above zero.
                if (settled || within_k)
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
            // The explicit variables carry the sizes they had at the point checked: beside it they
            // change little, and a walk through a long chain of them at every step would cost more
            // than the step.
            implicit_term_sizes(next, explicit_sizes, sizes_next);
            const bool within = nle_residuals_within(fnext, sizes_next, n, tolf);
            const bool reached = within;
            const bool falling = weighed(fnext) <= kFalling * weighed(fk);
            const bool rounding = weighed(fk) < kFallenFar * start;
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
                // within the distance resolved and reaches the tolerance, or when it lands where
                // every residual is within the rounding of its terms: the equations resolve no
                // point nearer the root than that, however long the step was against the unknowns'
                // own sizes (a discretised field's small values near its boundary, each moved by
                // the equations' conditioning rather than by a drift).
                settled = within && (step <= dmin(near, kSmallStep) || nle_residuals_within(fnext, sizes_next, n, 0.0));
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
                    // Residuals within the rounding of their terms read as zero: what the steps do
                    // beside them is that rounding.
                    if (rounding || (within_k && (shrank || !falling)) || nle_residuals_within(fk, sizes_k, n, 0.0))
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
            sizes_k = sizes_next;
            within_k = within;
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
    RunScales scales(x, n);
    if (starts_at_root(x, n, TOLF, f, check, scales))
        return;
    const double stpmax = maximum_step_of_run(x, n);
    bool restrt = true;
    for (int its = 1; its <= maxits; ++its) {
        if (restrt) {
            // A fresh Jacobian by finite differences, factored as Q R.
            fdjac(n, x, nle_fvec, scales.terms, r);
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
        scales.take_step(p, n);

        if (search_ends_at_root(n, xold, fold, g, p, x, f, stpmax, check, TOLF, scales,
                                "BROYDN: singular Jacobian in broydn"))
            return;
        if (check != 0) {
            // No decrease even with a fresh Jacobian, or at a zero gradient: give up; otherwise
            // try again with a fresh Jacobian.
            if (restrt || scaled_gradient(g, scales, f, n) < TOLMIN)
                return;
            restrt = true;
        } else {
            restrt = false;
            if (largest_step_of_run(x, xold, scales.unknown, n) < TOLX)
                return;
        }
    }
    nrerror("BROYDN: MAXITS exceeded in broydn");
}

}  // namespace kes
