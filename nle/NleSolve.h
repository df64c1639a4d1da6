#pragma once

#include "nle/NleProblem.h"
#include "nle/NleReport.h"
#include "numerics/NR_Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kes {

class clsParse;

// The three ways a nonlinear problem is solved, by the number of its implicit equations: none
// (the explicit equations are evaluated once), one (searched for every root over a range) or
// several (a system, by one of four methods). Each fills the nonlinear problem tables from the
// grid's rows, has them ordered and compiled, solves, and writes its report. Refusals, syntax
// errors and evaluation failures are told in their boxes as they happen; a run-time failure is
// left to the caller (show_solve_failure) and ends the solve without a report.

// The graph a range search draws: f at the scanned points, joined without markers, with the zero
// line as a function curve. Everything a new graph window's start-up takes, 1-based like it
// (element 0 of the name lists unused).
struct NleGraphHandOver {
    Mat y_values;  // curve 1..n_curves, point 1..n_points
    Vec x_values;  // point 1..n_points
    int n_points = 0;
    int n_curves = 0;
    QString caption;
    QString x_name;
    std::vector<QString> y_names;    // 1..n_curves
    int n_functions = 0;
    std::vector<QString> functions;  // 1..n_functions
    bool scatter_connected = false;
    bool draw_points = false;
};

// What a solve reads from the window.
struct NleSolveInput {
    std::vector<NleRow> rows;  // the grid's rows 1, 2, ...
    QStringList row_numbers;   // their number cells
    int method = 1;            // 0 fastnewt, 1 safenewt, 2 safebroydn, 3 constrained
    QString method_text;
    QString title;
    QString path;
    QString lower_text;  // the search bounds' boxes
    QString upper_text;
    bool graph = false;  // the range search draws f
};

// What a solve leaves for the window to show.
struct NleSolveOutcome {
    QString report;  // the whole document; empty when the solve ended without a report
    std::optional<NleGraphHandOver> graph;
    // The search bounds as read from their boxes (range search only), kept by the window.
    std::optional<double> lower;
    std::optional<double> upper;
    // A box to show after the report (and graph): why no solution is shown; "" when one is.
    QString notice;
};

inline constexpr int kScanPoints = 167;

// The explicit equations alone, each evaluated once in dependency order.
NleSolveOutcome explicit_only_solution(const NleSolveInput& input, clsParse& window_parser);
// One equation searched over the range, and a system: each the work of its path (nle_search,
// nle_system_solve) followed by its report (nle_search_report, nle_system_report).
NleSolveOutcome single_equation_search(const NleSolveInput& input, clsParse& window_parser);
NleSolveOutcome system_solution(const NleSolveInput& input, clsParse& window_parser);

// What a solver's point is taken for: a root, or why it is not shown as one.
enum class NleEnd {
    root,
    solver_failed,  // the method says it did not converge
    no_root,        // the Newton steps from it show no root: they grow, stay as large, or settle
                    // where the residuals stay above the tolerance (nle_root_check)
    runs_away,      // its residuals are small, but the Newton steps from it grow or stay as large
    unconfirmed,    // its residuals are small, but the Newton steps from it do not settle the verdict
    unsettled,      // the same with residuals at or above the tolerance
    leads_away,     // the Newton steps from it lead away from it, by about its own size or more
    unverifiable,   // it cannot be checked, and the method's own residual test did not pass
    unresolved,     // the evaluation there keeps no digit of the equations' values (beside a 0/0), so
                    // neither its residuals nor the steps from it tell: nle_root_check
    residuals_too_large,  // residuals, in units of their terms' sizes, adding up to more than 0.1
};

// What the range search found. Its report and graph are written from this and from the problem
// tables as the search left them.
struct NleSearchResult {
    bool completed = false;  // false: refused or failed, as already told; nothing to report
    double lower = 0;        // the bounds read from their boxes (set also when they are refused)
    double upper = 0;
    double guess = 0;  // the grid's guess, the fallback's start
    double residual_at_guess = 0;
    Vec explicit_at_guess;
    struct Root {
        double value = 0;
        double residual = 0;
        Vec explicit_values;
    };
    std::vector<Root> roots;  // in order of acceptance
    // Why the fallback's point, solved from the guess when the scan found no root, was refused.
    NleEnd fallback_end = NleEnd::root;
    // When no root was found and f read one sign at every point of the range the search tried
    // (where it could be evaluated): what it saw there.
    struct OneSign {
        bool positive = true;
        double least = 0;  // the least |f| read, and where
        double least_at = 0;
        std::optional<double> at_lower;  // f at the bounds, where it can be evaluated
        std::optional<double> at_upper;
        bool least_at_lower = false;  // the least |f| read at a bound
        bool least_at_upper = false;
        int unevaluated = 0;  // the scan's points where f could not be evaluated
    };
    std::optional<OneSign> one_sign;
    // With one sign: the method's own message when it stopped on the fallback from the guess, or
    // the evaluator's where the fallback led to a point where f cannot be evaluated.
    QString fallback_stopped;
    QString fallback_unevaluated;
    Vec xs;                   // the scan: points 1..167 and f there
    Vec fs;
    QDateTime start;  // the bracket solving
    QDateTime end;
};
NleSearchResult nle_search(const NleSolveInput& input, clsParse& window_parser);
QString nle_search_report(const NleSolveInput& input, const NleSearchResult& result);
// What a search that found no root saw where f kept one sign (result.one_sign), and what to try,
// as sentences; name is the implicit variable's.
QStringList one_sign_sentences(const NleSearchResult& result, const QString& name);
NleGraphHandOver nle_search_graph(const NleSearchResult& result);

// What a system's solver left. Its report is written from this and from the problem tables as
// the solve left them.
struct NleSystemResult {
    bool completed = false;  // false: refused or failed, as already told; nothing to report
    std::vector<ImplicitValues> implicit_rows;
    Vec explicit_values;
    bool converged = false;
    NleEnd verdict = NleEnd::root;  // why it did not converge, when it did not
    int status = 0;                 // the constrained solver's
    int iterations = 0;
    QDateTime start;
    QDateTime end;
};
NleSystemResult nle_system_solve(const NleSolveInput& input, clsParse& window_parser);
QString nle_system_report(const NleSolveInput& input, const NleSystemResult& result);

// The box of a run-time failure that ended a solve by the method named `method_text`. A method
// that stopped for a reason meant for the user (the numerical error) says so with its message and
// what to try; an overflow of the solvers' arithmetic is the equations' evaluation failure; any
// other failure is a fault: "Internal Error trapped.", the error's number and description, and
// the numerical library's last message.
void show_solve_failure(const std::exception& failure, const QString& method_text);

// ---- The tables

// Fills the nonlinear problem tables from the rows: each implicit row in turn (its variable, its
// right-hand side, the number its guess begins with and the constraint its suffix asks for),
// then each explicit row (name and right-hand side). Empty rows are skipped.
void fill_nle_tables(const std::vector<NleRow>& rows);

// ---- Explicit values

// The explicit variables at given values of the implicit ones, computed from the compiled
// equations of the prepared tables (through the solvers' program once they have compiled one,
// else through the window's own expression object), each equation on its own: one that fails
// takes what the evaluator gave it (0), the later ones go on with that value, and the first
// failure's message is told. The evaluator's failure state is left as it was found. Make one per
// solve, after the tables are ordered and compiled.
class ExplicitValues {
public:
    explicit ExplicitValues(clsParse& parser);

    // values(1..m) at x(1..n); the first failure's message, or "" when every evaluation succeeded.
    std::string eval_explicit_at(const Vec& x, Vec& values);

private:
    // The object's table holds the unknowns, then the explicit names, each in its own slot;
    // false when it cannot.
    bool fit_table();
    void evaluate_by_slot(const Vec& x, Vec& values, std::string& failure);
    void evaluate_rebuilding_table(const Vec& x, Vec& values, std::string& failure);

    clsParse& parser_;
    // By slot only when every explicit equation reads unknowns and earlier explicit variables
    // alone, under names that are valid and distinct: then a kept table gives the same values
    // as one rebuilt at every call.
    bool by_slot_ = false;
    std::uint64_t table_stamp_ = 0;
};

// ---- What a solver's return says

// How a solver ended.
struct SolverEnd {
    // mnewt's trials ran out, or the constrained solver's status is not success: its point is
    // no solution, whatever its residuals.
    bool failed = false;
    // Its own tests ended it without a flag of failure: newt's and broydn's check is 0 (1 says
    // it stopped at a minimum of |f| that may be no root).
    bool clean = true;
    double tolerance = 0;       // the method's residual tolerance
    double step_tolerance = 0;  // and its step tolerance
};

// The verdict on the point x(1..n), with residuals fvec(1..n), that a solver returned: failed
// when the solver says so, else what nle_root_check finds with the method's tolerances. Where the
// check's Newton steps confirmed a root, x and fvec receive the point they led to and its
// residuals. reach, when given, is the distance of each unknown at which the check reads the
// equations' values beside a root (the range search's sample interval); by default each unknown's
// scale. residual_share receives the sum of the residuals of the point shown, each in units of
// the size of its equation's terms at the point the solver reached (the sum the window's limit
// judges). The evaluator's failure state is left as it was.
NleEnd judge_solver_end(const SolverEnd& end, Vec& x, Vec& fvec, int n, double& residual_share,
                        const Vec& reach = Vec());

// The sum of |f(1..n)|.
double residual_sum(const Vec& fvec, int n);



// f of a single equation at one point; nothing where it cannot be evaluated.
using PointValue = std::function<std::optional<double>(double)>;

// Whether two results r and s of the range search are one root of f. Between two roots f moves
// away from zero, while beside one root (a simple one reached twice, or a multiple one left at
// different points from either side) it stays as small as at the two results. So they are one
// root when they are equal, or lie within one scan interval of each other with |f| nowhere
// between them clearly above its own rounding: what it reads at them and at the doubles next to
// them, and how far the values between stray from a smooth curve. Roots closer than any ratio,
// or on either side of 0, are told apart alike.
bool one_root(double r, double s, double scan_interval, const PointValue& f);

// The range search's judgement of a solver's result r, given the roots accepted so far: a
// duplicate when same_root(r, s) holds for an earlier root s; otherwise a root when its verdict
// is root and its residual share (judge_solver_end) is at most 0.1.
enum class RootVerdict { Accepted, Duplicate, NoRoot };
RootVerdict judge_root(double r, NleEnd end, double residual_share, const std::vector<double>& accepted,
                       const std::function<bool(double, double)>& same_root);

// A system's point is a solution when its verdict is root and its residual share (judge_solver_end)
// is at most 0.1.
bool system_converged(NleEnd end, double residual_share);

// Why a point is not shown as a solution, as a sentence for the user; "" for a root. method and
// status tell which method stopped and, for the constrained one, how; residual_limit is the
// path's limit on the residual sum.
QString nle_end_reason(NleEnd end, int method, int status, double residual_limit);

}  // namespace kes
