#pragma once

// Optimization problems: the problem tables the optimization window fills, their ordering and
// compilation, the objective and its gradient, and the conjugate-gradient / quasi-Newton
// minimiser. A solve runs: fill the tables, clear eval_error_reported,
// order_explicit_equations_opt, opt_compile (abandon when not ok), then a minimiser with
// opt_initial_values as the point and opt_var_count as n. The tables must not change between
// opt_compile and the end of the minimiser.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_OptWall.h"
#include "numerics/NR_Types.h"
#include "numerics/RoundingScales.h"

namespace kes {

// ---- optimization problem tables (bounds 0..200, entries used from 1) ----

constexpr int kOptMaxEntries = 200;

// n decision variables: names (blank-free) and initial guesses, which the minimisers replace in
// place by the point they end at.
extern int opt_var_count;
extern BasicVec<std::string> opt_var_names;
extern Vec opt_initial_values;
// m explicit equations name = text. The texts keep their inner blanks (see
// opt_split_explicit_row), so conditionals and "and" / "or" read as everywhere else.
extern int opt_explicit_count;
extern BasicVec<std::string> opt_explicit_names;
extern BasicVec<std::string> opt_explicit_texts;
// The value of each explicit variable at the optimum, by its position in the ordered tables;
// filled by the window for its report.
extern Vec opt_explicit_values;
// The target function, without leading and trailing blanks.
extern std::string opt_target_text;
// Parse trees of the explicit texts (1..m after opt_compile) and of the target.
extern BasicVec<ParseTree> opt_explicit_trees;
extern ParseTree opt_target_tree;
// The variable table of every evaluation of the problem.
extern clsParse opt_parser;

// Target evaluations since the program started (for benchmarks and tests).
extern long long opt_func_evaluations;

// Splits an explicit-equation row at its first "=": name = the text before it with every blank
// (space, tab, CR, LF) removed; text = the text after it with leading and trailing blanks removed
// and inner tabs, CRs and LFs turned into spaces.
void opt_split_explicit_row(const std::string& row, std::string& name, std::string& text);

// Puts the explicit tables in an order in which each equation is defined before it is used (a
// name counts as used where it stands as a whole name), then empties opt_parser and adds every
// decision variable and every explicit name with the value 0. Circular definitions raise the
// numerical error "Circular definition of explicit variables not allowed." and leave the tables
// as the last exchange left them.
void order_explicit_equations_opt();

// Syntax-checks (every variable must be defined in opt_parser) and parses each explicit text,
// then the target. The first error shows a critical "Kestrane Guide" box through the message
// hook, "Explicit expression # " j CR message or "Target function error." CR message (the
// checker's, or the parser's for a text too large for a tree), and gives ok = false.
void opt_compile(bool& ok);

// The target at x(1..n): the table is rebuilt as empty, then each decision variable and each
// explicit value (in table order) added with Add_new_var (a repeated or invalid name is refused
// and keeps its first value or stays undefined), then the target evaluated. After the first call
// of a solve the same values go straight into the table's slots, as long as the table keeps its
// layout. An evaluation failure is recorded in the shared error state and yields 0.
double opt_func(const Vec& x);

// The size of the terms the target at x(1..n) is computed from (evaluate_with_term_size), each
// explicit variable carrying the size of its own terms: a target of -1 computed as x/(exp(x) - 1)
// at x = 1e-9 is a quotient of terms rounded by units of 1, and is itself rounded by 1e-7 of
// itself. NaN where it cannot be known (an evaluation that fails). Nothing of the evaluator's
// failure state is kept.
double opt_term_size(const Vec& x);

// The same at the point opt_func evaluated last, whose values the table still holds.
double opt_evaluated_term_size();

// The size of the terms of each explicit variable at the point opt_func evaluated last, by its
// slot (NaN for the slots of the decision variables): a value read through an explicit variable
// is rounded as that variable's terms are, not as its own small value.
void opt_explicit_term_sizes(std::vector<double>& slot_sizes);

// ---- The problem's own scale
//
// A minimisation measures each variable against its own size, never against a unit: its magnitude
// at the point, but not below a share of the magnitude the run found it at, so that a variable
// whose minimum lies at 0 keeps a scale there (the gradient's steps, a first step and a stop test's
// steps need one, and 0 has none). The same problem rewritten with x in other units then takes the
// same steps and tests in those units.
struct OptSizes {
    Vec floor;  // 1..n

    // The size of variable j where it has the value `value`. A variable at exactly 0 tells no size
    // at all: it is measured as one started at 0 (below), unless its floor is smaller still. A far
    // start (1e16 on a target whose minimum lies at 3) whose search passes through 0 on its way
    // would otherwise take the start's scale there, against which 0 and 3 are the same point.
    double at(int j, double value) const
    {
        return value != 0.0 ? std::max(std::fabs(value), floor(j)) : std::min(floor(j), 1.0);
    }

    // Where the run's first search has taken it: a start far off the problem's scale (x = 1e16 on
    // a target whose minimum lies at 3) no longer sets the floor, the point it reached does.
    void settle(const Vec& x);
};

// The share of a variable's magnitude below which its size does not fall: a variable the run
// takes from 5 towards a minimum at 0 is measured as one of size 0.5 there, as the unit of an
// everyday problem measures it.
constexpr double kOptSizeFloorShare = 0.1;

// The sizes of a run from start(1..n). A variable started at exactly 0 gives no size to go by: it
// is measured as one of size 1 until its magnitude is larger, the size a user's everyday problem
// gives such a variable.
OptSizes opt_sizes(const Vec& start, int n);

// The length of v(1..n) with each element in units of its variable's size at x, formed so that no
// square overflows (a gradient of 1e200 against a size of 1e-100 is a length like any other).
double opt_length_in_sizes(const Vec& v, const Vec& x, const OptSizes& sizes, int n);

// The target at x(1..n) with variable j moved by step up (plus) and down (minus): NaN on a side
// where it cannot be evaluated or is no finite number. The evaluator's failure state is left as
// it was found.
struct OptTargetBeside {
    double plus;
    double minus;

    // The larger of the changes from f to the two sides, of those that are numbers; -1 where
    // neither is.
    double largest_change(double f) const
    {
        double largest = -1.0;
        for (const double value : {plus, minus})
            if (!std::isnan(value))
                largest = std::max(largest, std::fabs(value - f));
        return largest;
    }
};
OptTargetBeside opt_target_beside(const Vec& x, int j, double step);

// The change of the target over a move of each variable j by its whole size either way from x, where
// the target is f: the larger of the two that can be evaluated, into change(1..n) (0 where neither
// can). A scale of the target's own structure along the variable, whatever its units, the start
// or a constant added; over a well far narrower than the variable's size it is the well's depth,
// not its steep sides' curvature. 2n evaluations; the evaluator's failure state is left as it was
// found.
void opt_change_over_sizes(const Vec& x, double f, const OptSizes& sizes, int n, Vec& change);

// A stop test's measure of the gradient g at x, where the target is f: the largest change of the
// target for a change of a variable by its size, each against the target's size for that variable,
// its magnitude at the point or, where larger, its change over the variable's size (a minimum of 0
// has no size of its own; a variable that moves the target little is measured by what it moves,
// not by what the others do). The changes are looked at afresh every 2 (n + 1) steps (stale ones
// may hold a test back, never let it pass) and wherever the test would pass by those last looked
// at.
class OptTargetSize {
public:
    explicit OptTargetSize(int n) : n_(n), change_(n) {}

    // Whether that measure is below tolerance.
    bool level_within(double tolerance, const Vec& g, const Vec& x, double f, const OptSizes& sizes)
    {
        const bool stale = !looked_ || ++steps_ > 2 * (n_ + 1);
        if (!stale && !(largest_share(g, x, f, sizes) < tolerance))
            return false;
        opt_change_over_sizes(x, f, sizes, n_, change_);
        looked_ = true;
        steps_ = 0;
        return largest_share(g, x, f, sizes) < tolerance;
    }

private:
    double largest_share(const Vec& g, const Vec& x, double f, const OptSizes& sizes) const;

    int n_;
    Vec change_;
    bool looked_ = false;
    int steps_ = 0;
};

// f = the target at x, g(1..n) = its gradient by Ridders' extrapolation of central differences
// (divided by 1.4 per level, at most 10 levels), from a first step of 0.1 of the variable's size
// (by the run's sizes, or without them its magnitude, 1 at 0). Where the extrapolation's own error
// estimate is not small against its estimate, or a step leaves the target's domain or overflows,
// it starts again from steps 20 times smaller, down to 1e-9 of the variable's size, and keeps the
// best; a derivative whose error is as large as itself is taken as 0. Where every step fails, the
// failure of the first is the run's: recorded in the evaluator's
// state, or run-time error 6 for an overflow in the differences. With the problem's poles, the
// steps of a variable start short of any pole or edge they would reach across
// (opt_step_short_of_poles) and span the same range below it. x is perturbed during the call and
// restored exactly, except when error 6 is raised.
void opt_func_grad(int n, Vec& x, double& f, Vec& g, const OptPoles* poles = nullptr,
                   const OptSizes* sizes = nullptr);

// opt_func_grad at a point that may lie outside the target's domain (a trial of a search): false
// where the target or its differences cannot be evaluated there or overflow, a failure that is
// left out of the evaluator's state (the point went too far, which is no failure of the run).
bool opt_func_grad_where_defined(int n, Vec& x, double& f, Vec& g, const OptPoles* poles = nullptr,
                                 const OptSizes* sizes = nullptr);

// Forgets the variable slots resolved by opt_func, so the next call goes by name. The ordering,
// the compilation and each minimiser call it when they start.
void opt_begin_solve();

// Error codes of cg_qn_minimize. kOptNoMinimum is also what dfpmin returns when it stops so.
constexpr int kCgConverged = 0;
constexpr int kCgTooManyEvaluations = 1;
constexpr int kCgLineSearchFailed = 2;
constexpr int kCgNotDownhill = 3;
constexpr int kOptNoMinimum = 4;  // stopped where the target runs away (opt_running_away)
// dfpmin's steps stopped moving the point while its gradient test still failed: the point is the
// minimum only if the end check finds it so, as for a run out of evaluations.
constexpr int kOptStalled = 5;

// The first step of a steepest descent, against the size of the variables (OptSizes): nine tenths
// of it, so that a variable the step moves towards 0 stops a tenth of its size short
// of 0 and never lands on it (nor, within rounding, just beyond it), where a cost with a 1/x term
// has its pole.
constexpr double kOptFirstStep = 0.9;

// A minimisation has no minimum to find once a point it moves to lies beyond this many times the
// start's size in a coordinate (the largest magnitude of the start's coordinates), or its target
// falls below minus this times the target's magnitude at the start (1 for a start of 0, which has
// none).
constexpr double kOptRunawayLimit = 1e15;

// Whether the point x(1..n), where the target is f, shows the run running away from its start
// start(1..n), where the target was f_start: by kOptRunawayLimit, or a target that is not finite.
bool opt_running_away(const Vec& x, const Vec& start, int n, double f, double f_start);

// Minimises the target from x(1..n): method 1 conjugate gradient with Beale restarts, method 2
// BFGS with a packed inverse Hessian; both with a cubic-fit line search that keeps a bracket (the
// lowest trial, whose slope falls towards the nearest trial beyond which the target does not fall
// on), extrapolates by at most 4 times its longest trial and otherwise puts every trial inside the
// bracket. A trial where the target or its gradient cannot be evaluated (or overflows) is too far
// and shortens the step; where the bracket shrinks to what the target's rounding can tell apart,
// the search takes its lowest trial (and goes on by steepest descent from it) or, with none lower
// than its start, has failed. A trial lower than the start that lies beyond a pole or a wall from
// the lowest trial (opt_wall_between) counts as one that cannot be evaluated; so does one whose
// gradient's squares overflow. A steepest-descent step starts kOptFirstStep of the variables'
// sizes (OptSizes), and a trial that moves no variable by more than its rounding at its size ends
// the search. eps is the convergence tolerance (the change of the target for a change of any
// variable by its size at most eps of the target's size for that variable: OptTargetSize) and the
// exactness bound of the conjugate-gradient line search; maxiter
// limits the line-search trial evaluations (the window passes the settings opt_cg_eps and
// opt_cg_MAXITER for method 1, opt_qn_eps and opt_qn_MAXITER for method 2). A trial that is lower
// than any before and where the target runs away stops the run there with kOptNoMinimum. On
// return error_code is one of the codes above, iterations the number of line searches started,
// and x and f_min the best point evaluated and its value. A failure to evaluate the target at the
// start is the run's (recorded in the evaluator's state); a division by zero or overflow in the
// arithmetic raises run-time error 11 or 6.
void cg_qn_minimize(int method, int n, double eps, int maxiter, int& error_code, int& iterations,
                    double& f_min, Vec& x);

// ---- How a run ended

// What the report says of a minimisation: converged, or why not.
enum class OptEnd {
    converged,
    no_minimum,            // the target kept decreasing (kOptNoMinimum)
    evaluation_limit,      // cg_qn_minimize's codes 1 to 3
    line_search_failed,
    search_vector_failed,
    no_progress,           // the method returned its start, where the target still slopes
    still_sloping,         // the method stopped where the target still slopes
    not_a_minimum,         // the target is lower beside the point: a saddle, a maximum, a fall missed
    unverifiable,          // the target cannot be evaluated beside the point
    rounding_limited,      // the target's own rounding keeps the check from confirming the point
    level,                 // the target reads level all around the point, along every variable as
                           // far as its size: a plateau, which tells nothing of a minimum
    beside_a_pole,         // a pole or an edge of the problem's pole factors lies within the check's
                           // probe steps of the point, along variable
};

struct OptEndJudgement {
    OptEndJudgement(OptEnd end_ = OptEnd::converged, int variable_ = 0, double derivative_ = 0)
        : end(end_), variable(variable_), derivative(derivative_)
    {
    }

    OptEnd end = OptEnd::converged;
    // evaluation_limit and line_search_failed: what the check saw at the point the run stopped at,
    // with the fields below as that end has them (still_sloping, not_a_minimum, unverifiable ...).
    OptEnd seen = OptEnd::converged;
    int variable = 0;       // the decision variable of still_sloping and beside_a_pole, of
                            // not_a_minimum the one that leads its direction
    double derivative = 0;  // the target's derivative along it, for still_sloping
    // not_a_minimum: the direction the target falls in from the point, one coefficient per
    // decision variable (1..n, the largest of magnitude 1) in units of each variable's probe step
    // (the same relative step for all); both_sides when it falls the opposite way too (a saddle or a
    // maximum); without_bound when the fall went on as far as a runaway (opt_running_away).
    Vec direction;
    bool both_sides = false;
    bool without_bound = false;
    // without_bound towards a pole of the target beside the point: how far from the point it lies
    // along the direction (in the leading variable's units); 0 for a fall away from the point.
    double pole_distance = 0;
    // converged: the target reads level with the point along some direction over a tenth of a
    // variable's size or more (a level region, or its edge), so the point is one of many with the
    // same value.
    bool not_unique = false;
    // not_a_minimum, unless without_bound, and still_sloping or no_progress (also as seen at a
    // stopped run's point): the lowest point found along the direction (of the fall, or down the
    // slope) and the target there, a point to go on from; empty when none was found.
    Vec lower;
    double lower_value = 0;
};

// Judges where a minimiser stopped: code is cg_qn_minimize's error code or what dfpmin returned,
// start(1..n) the initial guesses and x(1..n) the point returned. A failure the method reports
// stands, except that a run that ran out of evaluations or line searches, or stalled, may still
// have stopped at the minimum, and is judged as the point it returned. The point is a minimum only
// where the target, read at probe steps of cbrt(eps) of each variable's size either side of it
// along every variable, every pair of them and its direction of least curvature, falls nowhere
// further than a stopping test leaves a point from its minimum, and the parabola along each
// variable places the minimum at the point. Every tolerance comes from the target near x and the
// variables' sizes there, never from the start (which serves only to tell a run that runs away):
// the same point gets the same verdict in any units and with a constant added to the target.
// NR_OptEnd.cpp lists the rules in the order they are applied. The evaluator's failure state is
// left as it was found.
OptEndJudgement judge_opt_end(int code, const Vec& start, const Vec& x, int n);

// The target along a ray: from x, where it is f, the points x + d, x + 2d, x + 4d, ... for as
// long as each is lower than the one before beyond rounding. lowest is the last of them (x itself
// when the first is not lower) and f_lowest the target there; without_bound when the walk reached a
// point where the run from start (where the target was f_start) runs away (opt_running_away). A
// failure to evaluate ends the walk before that point, and so does a pole or a wall between two of
// them (opt_wall_between with the problem's poles: a point where the walk would run away is always
// looked at); the first stretch, from x, is looked at in full only where its slope along d is given
// (slope, d's own length), as a caller's probe step needs not be, and otherwise where a pole
// factor passes a pole along it. The evaluator's failure state is left as it was found.
struct OptMarch {
    Vec lowest;
    double f_lowest = 0;
    bool without_bound = false;
    int evaluations = 0;
};
OptMarch opt_march(const OptPoles& poles, const Vec& x, double f, const Vec& d, int n, const Vec& start,
                   double f_start, double slope = std::nan(""));

// One run of a minimiser from x(1..n) in place: returns its code (cg_qn_minimize's error code, or
// dfpmin's result) and sets the iterations it made and the target at the point it returns.
using OptMinimiser = std::function<int(Vec& x, int& iterations, double& f)>;

// How many times a minimisation goes on from a lower point beside the point a run ended at.
constexpr int kOptMaxRestarts = 5;

struct OptOutcome {
    int code = kCgConverged;  // of the last run
    int iterations = 0;       // over every run
    double f = 0;             // the target at x
    int restarts = 0;
    OptEndJudgement judgement;
};

// Minimises from x(1..n) in place by minimiser and judges the point it returns (judge_opt_end,
// against the initial guesses start). When the judgement finds a lower point beside it (a saddle's
// side, along a slope the method stopped on, or beside where it ran out of evaluations or line
// searches) that does not run away, the minimiser goes on from there, up to kOptMaxRestarts times.
// An evaluation failure of a run ends it at once, unjudged: the caller reports the failure.
OptOutcome minimise_and_judge(const OptMinimiser& minimiser, const Vec& start, Vec& x, int n);

}  // namespace kes
