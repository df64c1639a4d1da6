#pragma once

// Nonlinear systems: the problem tables the nonlinear equations window fills, their preparation
// and evaluation, and the Newton and Broyden solvers that work on them.

#include <cstdint>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/MadeOnFirstUse.h"
#include "numerics/NR_Types.h"

namespace kes {

// ---- problem tables ----
// Arrays are declared 0..200 and used from 1. n implicit equations f(name) = text, meaning
// text = 0, in the n unknowns nle_var_names; m explicit equations name = text defining
// intermediate variables.

inline constexpr int kNleCapacity = 200;

extern int nle_eq_count;                           // n
extern std::vector<std::string> nle_var_names;     // unknown of implicit equation i
extern std::vector<std::string> nle_eq_texts;      // right-hand side of implicit equation i
extern Vec nle_values;                             // guesses; the solvers leave the solution
extern IVec nle_constraint_flags;                  // 0 any value, 1 physically, 2 absolutely positive
extern int nle_explicit_count;                     // m
extern std::vector<std::string> nle_explicit_names;  // reordered by order_explicit_equations_nle
extern std::vector<std::string> nle_explicit_texts;  // parallel to the names
// The trees 0..200, made when first used (each has room for 200 nodes).
extern MadeOnFirstUse<std::vector<ParseTree>> nle_eq_trees;        // parse of nle_eq_texts(i)
extern MadeOnFirstUse<std::vector<ParseTree>> nle_explicit_trees;  // parse of nle_explicit_texts(j)
// Residuals f(1..n) at the point the last solver returned (Newton and Broyden leave them here;
// the window copies the constrained solver's result in).
extern Vec nle_fvec;
// The variable table of every evaluation of the problem.
extern clsParse nle_parser;

// Number of equations the merit function sums; set by newt and broydn.
extern int nle_nn;

// Number of calls of eval_nle since the program started; lets tests and benchmarks count the
// evaluations a solver makes.
extern long long nle_eval_count;

// Counts the preparations of the tables (each ordering and each check starts a new one): what was
// worked out from the tables as one of them left them holds until it changes.
std::uint64_t nle_preparation_stamp();

// ---- preparation and evaluation ----

// Puts the explicit equations in an order in which each is defined before it is used (a name
// counts as used only as a whole name), then loads nle_parser with every unknown and then
// every explicit name, value 0. Circular definitions raise the numerical error
// "Circular definition of explicit variables not allowed.", leaving the tables as the last
// exchange put them and nle_parser as it was.
void order_explicit_equations_nle();

// Syntax-checks (every variable must be defined in nle_parser) and parses every explicit and
// then every implicit right-hand side into its tree. At the first error it shows a critical
// message box titled "Kestrane Guide", "Explicit expression # j" or "Nonlinear equation # i",
// a carriage return and the checker's (or, for a text too large for a tree, the parser's)
// message, and returns ok false.
void check_nle_expressions(bool& ok);

// fvec(1..n) = the right-hand sides of the implicit equations at the unknowns x(1..n), with the
// explicit variables evaluated in order first. Afterwards nle_parser holds the unknowns with
// x then the explicit names with their values. Evaluation failures go to the evaluator's error
// state and yield 0; nothing is raised.
//
// The names are looked up once after each preparation: while nle_parser's layout is the one
// this routine left, later calls set the values by slot. Callers that change the tables run
// the preparation (ordering and check) again, as every solve does.
void eval_nle(const Vec& x, Vec& fvec);

// The explicit variables values(1..m) at the unknowns x(1..n), through the program eval_nle has
// compiled for the tables as they stand. False, with values untouched, when it has none yet or
// when an evaluation fails: the caller then evaluates the equations its own way. The evaluator's
// failure state is left as it was found.
bool eval_nle_explicit(const Vec& x, Vec& values);

// The size of each implicit equation's terms at the unknowns x(1..n) into sizes(1..n) (see
// expr/TermSize.h), the explicit variables carrying their own sizes into the equations that read
// them; NaN where an evaluation fails. The residuals of the equations are judged against these
// sizes: every residual test of the solvers, of their root check and of the window. Leaves
// nle_parser holding x and the explicit values there, records no failure and counts no
// evaluation.
void nle_term_sizes(const Vec& x, Vec& sizes);

// The one rule for residuals: every |fvec(i)| within `share` of its equation's terms' size
// sizes(i), never asking less than their rounding (rounding::within_share_of_terms). Tolerance F
// is such a share.
bool nle_residuals_within(const Vec& fvec, const Vec& sizes, int n, double share);

// The sum over the equations of the share of its terms' size each residual is: what the sum of
// the residuals was in units of those sizes.
double nle_residual_share(const Vec& fvec, const Vec& sizes, int n);

// Forwarders to eval_nle in the form the Jacobian and the merit function call; n is not used.
void vecfunc(int n, const Vec& x, Vec& fvec);
void vecfunc_fmin(int n, const Vec& x, Vec& fvec);

// ---- Newton's methods ----

// Column j of the forward-difference Jacobian of the equations' f at x into df, fvec = f(x),
// sizes the sizes of the equations' terms at x (nle_term_sizes; may be empty) and fnew a work
// vector of n; evaluate(x, f) fills f. The step is 1e-7 |x(j)|, or 1e-7 at x(j) = 0, grown 64
// times over while no row registers it against the rounding of its terms (of its value, without
// sizes), or while an equation that reads x(j) keeps fewer than six digits of it and could hide,
// in that rounding, a 64th of the largest change registered; each row takes the quotient of the
// step where it first registered (the others that of the step where the first row did), divided
// by the step actually taken; a row that does not read x(j) is 0. At x(j) = 0, which has no size,
// a step that moves an equation by more than its terms is shortened, and an equation read only
// through the step's square, towards 0, makes the column the secant to where that equation is 0
// (nle_scale_at_zero keeps the scale so found). A longer step that leaves the equations' domain
// is left out of the evaluator's state. x is restored on return. Every solver's difference
// Jacobian takes it; the rows reading x(j) are known for the tables as prepared (every row
// counts for n other than nle_eq_count).
void difference_column(int n, int j, Vec& x, const Vec& fvec, const Vec& sizes, Vec& fnew, Mat& df,
                       void (*evaluate)(const Vec&, Vec&));

// The scale unknown j showed when difference_column last took its column at 0 (an unknown of 0 has
// no size of its own): the least change of it that takes an equation read through its square to 0,
// or that moves one read to first order by the size of its terms. Infinite where none showed one.
double nle_scale_at_zero(int j);

// Forward-difference Jacobian df(i, j) of f at x, fvec = f(x), by difference_column, with the
// sizes of the equations' terms at x given or found here. x is restored on return.
void fdjac(int n, Vec& x, const Vec& fvec, const Vec& sizes, Mat& df);
void fdjac(int n, Vec& x, const Vec& fvec, Mat& df);

// The merit function 1/2 sum f(i)^2 over i = 1..nle_nn; leaves f(x) in nle_fvec. fmin_ls is the
// same function, the entry the line search uses.
double fmin(const Vec& x);
double fmin_ls(const Vec& x);

// evaluate(x, fvec) at x, a step from xold where the equations have been evaluated: where they
// cannot be evaluated at x (the step left their domain, or overflowed), the step is a failed try,
// halved back towards xold until they can, the failures left out of the evaluator's state. The
// share of the step kept (1 when it stood whole); after 60 halvings the equations are evaluated
// where the step was left, failure and all.
double evaluate_stepping_back(Vec& x, const Vec& xold, int n, Vec& fvec, void (*evaluate)(const Vec&, Vec&));

// f at x into fvec and its forward-difference Jacobian by difference_column, over nle_eq_count
// equations.
void usrfun(const Vec& x, int n, Vec& fvec, Mat& fjac);

// Globally convergent Newton method ("safenewt") from x(1..n): finite-difference Jacobian and a
// backtracking line search on the merit function. x receives the solution and nle_fvec the
// residuals there. check 1 means the search ended at a point where the merit function's
// gradient vanishes (a local minimum, not a root); 0 otherwise. MAXITS is rounded to a whole
// number. Raises the numerical error with "NEWT: MAXITS exceeded in newt", with
// "NEWT: singular Jacobian in newt" when the Newton step vanishes away from a root, and passes
// on the line search's "LNSRCH: Roundoff problem in lnsrch.".
// TOLF is a share of each equation's terms' size (nle_residuals_within). TOLX, TOLMIN and the line
// search's smallest step measure each unknown against its own size: the largest magnitude it has
// had in the run (while it has been 0 throughout, a guess of 0, the line search asks no smallest
// step of it, and TOLMIN takes the size of the step its equations propose). The line search's
// longest step is the run's StepBound, from the guess's size (as for unknowns of size 1 from a
// guess of 0); a trial where the equations cannot be evaluated is stepped back from.
void newt(Vec& x, int n, int& check, double MAXITS, double TOLF, double TOLMIN, double TOLX);

// Plain Newton iteration ("fastnewt"), each Newton step taken whole unless it goes beyond the
// bound on how far a step may go (StepBound, as for newt) or lands where the equations cannot be
// evaluated (it is then halved back until they can): stops when the sum of |f(i)|, each in units
// of its equation's terms' size, is at most tolf, or the sum of |step(i)|, each in units of its
// unknown's size (as for newt), is at most tolx, or after ntrial trials, without an error of its
// own. nle_fvec holds the residuals at the x returned. False when the trials ran out with neither
// test met: x is then no solution, whatever its residuals.
bool mnewt(Vec& x, int n, double tolx, double tolf, int ntrial);

// ---- Checking a root ----

// For each unknown j, the least change of it that moves one of its equations by that equation's
// terms' size (sizes(i) / |J(i, j)|), from the Jacobian there: the unknown's scale as its equations
// see it; infinite for an unknown that moves no equation.
void nle_terms_scales(const Mat& jacobian, const Vec& sizes, int n, Vec& by_terms);

// The scale of each unknown at x(1..n): its magnitude, or where that is within the change its
// equations round away (eps of nle_terms_scales), the change they register at eight digits. An
// unknown whose root is 0 up to rounding (1e-17 beside a root at 0 of (x - 1)^2 + ...) has the
// scale its equations resolve, while one in 1e-9 units of equations in 1e-9 units keeps its own,
// and one that moves no equation takes the largest scale of the others (1 where none has one). Steps and tests
// on the unknowns are measured against it wherever the solvers' run gives no size of its own (the
// root check, the constrained solver's damping).
void nle_unknown_scales(const Mat& jacobian, const Vec& x, const Vec& sizes, int n, Vec& scale);

// What the point a solver returned turns out to be.
enum class NleRootCheck {
    root,
    // Its residuals are at or above the tolerance and the Newton steps from it show no root: they
    // grow, or stay as large, or settle where the residuals stay (a minimum of |f| above zero).
    no_root,
    // Its residuals are small, but the Newton steps from it grow or stay as large: f only flattens
    // out towards an asymptote, or falls away beside a pole.
    runs_away,
    // The Newton steps from it neither settle nor show that there is no root (they shrink too
    // slowly, or wander at the level of rounding): it could not be confirmed.
    unconfirmed,
    // f cannot be evaluated beside it or no step can be formed there, and the method's own
    // residual test did not pass.
    unverifiable,
    // The evaluation there keeps no digit of the equations' values: the rounding of their terms is
    // larger than the values they take beside it (as beside a 0/0), so neither its residuals nor the
    // Newton steps from it show whether it is a root.
    unresolved,
};

struct NleRootCheckResult {
    NleRootCheck verdict = NleRootCheck::unverifiable;
    // The point confirmed and its residuals: for a root, the last of the check's Newton steps (or
    // the point itself); otherwise the point itself.
    Vec x;
    Vec fvec;
    // Every residual at the point itself is below the tolerance.
    bool residuals_small = false;
    // The sizes of the equations' terms at the point itself (nle_term_sizes); empty where the
    // point is not finite.
    Vec term_sizes;
    // Where the check was left unconfirmed: how far its Newton steps carried its iterates from the
    // point, the largest change of an unknown in units of its scale there (nle_unknown_scales). A
    // distance near the point's own size says the steps lead away from it.
    double travelled = 0.0;
};

// Checks x(1..n), where the residuals are fvec(1..n), as a root of the problem with the method's
// residual tolerance tolf (a share of each equation's terms' size where the residual is computed,
// nle_residuals_within) and step tolerance tolx (relative to each unknown's scale at x,
// nle_unknown_scales). stopped_cleanly:
// the method ended on its own tests without a flag of failure (newt's and broydn's check 0, the
// constrained solver's status 0, mnewt's trials not run out); its own test stands where nothing
// beside the point can be evaluated.
//
// From x the check takes Newton steps of its own, with central-difference Jacobians whose steps
// follow the distance left (so that a root where the Jacobian is singular is followed as well as a
// regular one). A root makes the steps shrink towards a limit: at once at a regular root, by
// (m - 1) / m at a root of multiplicity m. The distance from the last iterate to the limit is
// estimated from the steps themselves, as the rest of a geometric series. The point is a root when
// the iterates reach residuals within tolf while the steps shrink fast (or once the limit is placed
// within tolx), or when the limit lies within tolx while the residuals still fall (a steep root, or
// a multiple one at a large value, whose residuals stay above tolf). The steps then go on while the
// residuals fall, and
// the point confirmed is the last iterate (or the one before it, where that reads better). An
// iterate where every equation is exactly 0 is a root.
//
// A root is confirmed only where the evaluation keeps a digit of the equations' values
// (rounding::small_beside_values): the residuals of the point confirmed and the rounding of their
// terms must lie within a tenth of the values each equation takes around it, as the check's own
// difference quotients read them (|f| and the change each quotient step made of it) and, where
// those do not show it, at the point moved by `reach` (each unknown's distance; by default its
// scale at the point) either way. Of one unknown, f changing sign across
// the point between the nearest points where a digit is kept is evidence too. Anywhere else
// (beside a removable 0/0, where terms of 1e20 are rounded by far more than f's own values of 1e4)
// the verdict is unresolved, whatever the residuals and steps said; and a point whose own
// evaluation keeps no digit is unresolved rather than refused on what the steps from it did.
//
// It is no root only on evidence: steps that grow or stay as large from the start (an asymptote, a
// pole) or while the residuals stay above the tolerance (a minimum of |f| above zero), or steps
// that settle where the residuals stay. Steps that grow after shrinking while the residuals are
// within the tolerance, once the residuals have fallen a thousandfold, or beside residuals within
// the rounding of their terms, are the rounding of f and no evidence: residuals within the
// tolerance then make a root (within that rounding, whatever the steps did), anything else is
// unconfirmed, as is a point whose steps shrink too slowly to place the limit within a few hundred
// steps.
//
// x and fvec are not changed, nor are nle_fvec and the evaluator's failure state; each step
// evaluates the equations 2 n + 1 times, and a check takes at most a few hundred steps. Reading the
// values beside a root takes 2 n more where the quotient points do not show them (a root where f
// loses digits to cancellation, exp(x) - 1 - x at 1e-8), and the sign search of one unknown about a
// hundred more.
NleRootCheckResult nle_root_check(const Vec& x, int n, const Vec& fvec, double tolf, double tolx,
                                  bool stopped_cleanly, const Vec& reach = Vec());

// ---- Broyden's method ----

// Globally convergent Broyden method ("safebroydn"): a QR factorisation of the Jacobian, formed
// by finite differences at the start and after a failed search and otherwise updated by rank
// one, and the same line search as newt. x receives the solution and nle_fvec the residuals
// there; check as for newt, and its tolerances measured as newt's. Raises the numerical error
// with "BROYDN: singular Jacobian in broydn", "BROYDN: r singular in broydn" or "BROYDN: MAXITS
// exceeded in broydn".
void broydn(Vec& x, int n, int& check, double MAXITS, double EPS, double TOLF, double TOLX,
            double TOLMIN);

// Householder QR decomposition of a(1..n, 1..n) in place: the Householder vectors on and below
// the diagonal, R above it, its diagonal in d and the Householder scalars in c. sing = 1 when a
// column is zero from the diagonal down or R's last diagonal element is zero.
void qrdcmp(Mat& a, int n, Vec& c, Vec& d, int& sing);

// Applies the Householder reflection I - v v' / c to rows k..n of columns first..last of m, v
// being column k of h from row k down (h may be m itself when column k is not among those
// changed): m(i, j) -= tau(j) v(i) with tau(j) = (sum of v(i) m(i, j), i = k..n) / c. An entry
// that is no longer finite raises the overflow error.
void reflect_columns(const Mat& h, int k, int n, double c, Mat& m, int first, int last);

// Solves R z = b in place, R's strict upper triangle in a and its diagonal in d.
void rsolv(const Mat& a, int n, const Vec& d, Vec& b);

}  // namespace kes
