#include "nle/NleSolve.h"

#include "app/EquationRows.h"
#include "app/SolutionCounters.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/basSettings.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "nle/NleReport.h"
#include "numerics/NR_CNLE.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "platform/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"

#include <cmath>
#include <unordered_map>

namespace kes {

namespace {

const QString kParEnd = QLatin1String(rtf_line_end);

constexpr int kConstrained = 3;
// A range-search result whose residual sum is above this is no root.
constexpr double kRootResidualLimit = 0.1;
// A system whose residual sum is above this has not converged.
constexpr double kSystemResidualLimit = 10;
// A solver may stop with check 0 where the step vanishes far from any root; a residual this many
// times its own tolerance shows it did.
constexpr double kToleranceFactor = 1000;

std::string to_std(const QString& text) { return text.toStdString(); }

double setting_double(const char* key)
{
    return variant_to_double(get_item_from_settings(QStringLiteral("value"), QLatin1String(key)));
}

int setting_int(const char* key)
{
    return variant_to_int(get_item_from_settings(QStringLiteral("value"), QLatin1String(key)));
}

// The box of an evaluation failure during a solve. The explicit equations alone put a period
// after its title; the solvers' box never had one.
void show_evaluation_failure(const QString& message, bool with_period)
{
    msg_box(message, MsgIcon::Critical,
            with_period ? QStringLiteral("Expression evaluation error.") : QStringLiteral("Expression evaluation error"));
}

// What the chosen method's solver left: how it ended, and for the constrained solver its status
// and the iterations it used.
struct MethodRun {
    SolverEnd end;
    int status = 0;
    int iterations = 0;
};

// Calls the chosen method's solver on nle_values(1..n) with its settings; nle_fvec(1..n) then
// holds the residuals at the point it returned.
MethodRun run_method(int method, int n)
{
    MethodRun run;
    switch (method) {
    case 0: {
        const double tolx = setting_double("mnewt_tolx");
        const double tolf = setting_double("mnewt_tolf");
        const int ntrial = setting_int("mnewt_n");
        run.end = {mnewt(nle_values, n, tolx, tolf, ntrial), tolf};
        break;
    }
    case 1: {
        const double maxits = setting_double("newt_MAXITS");
        const double tolf = setting_double("newt_TOLF");
        const double tolmin = setting_double("newt_TOLMIN");
        const double tolx = setting_double("newt_TOLX");
        int check = 0;
        newt(nle_values, n, check, maxits, tolf, tolmin, tolx);
        run.end = {check == 0, tolf};
        break;
    }
    case 2: {
        const double maxits = setting_double("broydn_MAXITS");
        const double eps = setting_double("broydn_EPS");
        const double tolf = setting_double("broydn_TOLF");
        const double tolx = setting_double("broydn_TOLX");
        const double tolmin = setting_double("broydn_TOLMIN");
        int check = 0;
        broydn(nle_values, n, check, maxits, eps, tolf, tolx, tolmin);
        run.end = {check == 0, tolf};
        break;
    }
    case kConstrained: {
        // A copy: the solver raises a tolerance below its floor, and the setting keeps what the
        // user chose.
        double tol = setting_double("cnle_tol");
        const int maxiter = setting_int("cnle_maxiter");
        Vec fvec(n);
        cnle(n, nle_values, nle_constraint_flags, tol, maxiter, fvec, run.status, run.iterations);
        nle_fvec = fvec;
        // Its failures are told by its status; the residual test judges the point it returned.
        run.end = {true, tol};
        break;
    }
    default:
        nle_fvec.redim(n);
        run.end = {false, 0};
        break;
    }
    return run;
}

// A failure the solver raised while working on one bracket of the range search: that candidate
// is dropped and the search goes on.
bool is_solver_failure(const RuntimeError& error)
{
    switch (error.number()) {
    case RuntimeError::kUserError:
    case RuntimeError::kInvalidArgument:
    case RuntimeError::kOverflow:
    case RuntimeError::kDivisionByZero: return true;
    default: return false;
    }
}

// Opposite signs, as a negative product would say without its underflow or overflow.
bool opposite_signs(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

QString cnle_status_sentence(int status)
{
    switch (status) {
    case kCnleImproperInput: return QStringLiteral(R"({\b  Error: Improper parameters input })");
    case kCnleInfeasibleStart:
        return QStringLiteral(R"({\b  Error: Initial estimate of solution does not satisfy constraints })");
    case kCnleTooManyIterations:
        return QStringLiteral(R"({\b  Error: Number of iterations greater than allowed in settings})");
    case kCnleDthetaAtMinimum: return QStringLiteral(R"({\b  Error: DTHETA has reached a minimal value})");
    case kCnleNoProgress:
        return QStringLiteral(R"({\b  Error: Iteration is not making progress or is diverging })");
    default: return {};
    }
}

QString condition_text(int flag)
{
    switch (flag) {
    case 1: return QStringLiteral("Physically Positive ");
    case 2: return QStringLiteral("Absolutely Positive ");
    default: return QStringLiteral("Any real value");
    }
}

// Orders and compiles the filled tables; false when a syntax error was found and shown.
bool prepare_tables()
{
    order_explicit_equations_nle();
    bool ok = false;
    check_nle_expressions(ok);
    return ok;
}

QString caption_number() { return QString::number(nle_solution_count); }

}  // namespace

// ---- The tables

void fill_nle_tables(const std::vector<NleRow>& rows)
{
    nle_eq_count = 0;
    nle_explicit_count = 0;
    for (const NleRow& row : rows) {
        if (row.equation.isEmpty()) continue;
        if (is_implicit_row(row.equation)) {
            const int k = ++nle_eq_count;
            if (k > kNleCapacity) raise_subscript_out_of_range();
            nle_var_names[k] = to_std(defined_variable(row.equation));
            nle_eq_texts[k] = to_std(right_hand_side(row.equation));
            nle_values(k) = lenient_number(row.guess);
            nle_constraint_flags(k) = static_cast<int>(constraint_of(row.guess));
        } else {
            const int j = ++nle_explicit_count;
            if (j > kNleCapacity) raise_subscript_out_of_range();
            nle_explicit_names[j] = to_std(left_hand_side(row.equation));
            nle_explicit_texts[j] = to_std(right_hand_side(row.equation));
        }
    }
}

// ---- Explicit values

ExplicitValues::ExplicitValues(clsParse& parser) : parser_(parser)
{
    const int n = nle_eq_count;
    const int m = nle_explicit_count;
    // Where each name is defined: 0 for the unknowns, j for explicit equation j.
    std::unordered_map<std::string, int> defined_at;
    const auto define = [&](const std::string& name, int at) {
        return is_valid_variable_name(name) && defined_at.emplace(name, at).second;
    };
    for (int i = 1; i <= n; ++i)
        if (!define(nle_var_names[i], 0)) return;
    for (int j = 1; j <= m; ++j)
        if (!define(nle_explicit_names[j], j)) return;
    for (int j = 1; j <= m; ++j) {
        const auto not_yet_defined = [&](const std::string& name) {
            const auto it = defined_at.find(name);
            return it == defined_at.end() || it->second >= j;
        };
        if (any_variable(nle_explicit_trees[j], 1, not_yet_defined)) return;
    }
    by_slot_ = true;
}

std::string ExplicitValues::eval_explicit_at(const Vec& x, Vec& values)
{
    fit_work(values, nle_explicit_count);
    // A failure here belongs to this evaluation alone: whatever failure state the caller is in
    // stays as it was.
    const bool outer_reported = eval_error_reported;
    const std::string outer_message = eval_error_message;
    std::string failure;
    if (by_slot_) {
        fit_table();
        evaluate_by_slot(x, values, failure);
    } else {
        evaluate_rebuilding_table(x, values, failure);
    }
    eval_error_reported = outer_reported;
    eval_error_message = outer_message;
    return failure;
}

void ExplicitValues::fit_table()
{
    if (table_stamp_ != 0 && parser_.layout_stamp() == table_stamp_) return;
    const int n = nle_eq_count;
    const int m = nle_explicit_count;
    // The solvers' table has this very layout once they have evaluated the problem: a copy shares
    // its layout stamp, so the compiled equations keep the slots they cached there.
    bool same_layout = nle_parser.count_variables() == n + m;
    for (int i = 1; same_layout && i <= n; ++i) same_layout = nle_parser.find_slot(nle_var_names[i]) == i - 1;
    for (int j = 1; same_layout && j <= m; ++j)
        same_layout = nle_parser.find_slot(nle_explicit_names[j]) == n + j - 1;
    if (same_layout) {
        parser_ = nle_parser;
    } else {
        parser_.remove_all_vars();
        for (int i = 1; i <= n; ++i) parser_.Add_new_var(nle_var_names[i], 0.0);
        for (int j = 1; j <= m; ++j) parser_.Add_new_var(nle_explicit_names[j], 0.0);
    }
    parser_.clear_memory();
    table_stamp_ = parser_.layout_stamp();
}

void ExplicitValues::evaluate_by_slot(const Vec& x, Vec& values, std::string& failure)
{
    const int n = nle_eq_count;
    for (int i = 1; i <= n; ++i) parser_.set_slot_value(i - 1, x(i));
    for (int j = 1; j <= nle_explicit_count; ++j) {
        eval_error_reported = false;
        std::string message;
        const double value = evaluate_tree(nle_explicit_trees[j], 1, parser_, message);
        if (failure.empty()) failure = message;
        parser_.set_slot_value(n + j - 1, value);
        values(j) = value;
    }
}

// Each explicit name leaves the table before its equation is evaluated and comes back with its
// value, so an equation that reads its own name, or one defined later, fails as it should.
void ExplicitValues::evaluate_rebuilding_table(const Vec& x, Vec& values, std::string& failure)
{
    parser_.remove_all_vars();
    parser_.clear_memory();
    for (int i = 1; i <= nle_eq_count; ++i) parser_.Add_new_var(nle_var_names[i], x(i));
    for (int j = 1; j <= nle_explicit_count; ++j) {
        parser_.Remove_var(nle_explicit_names[j]);
        eval_error_reported = false;
        std::string message;
        const double value = evaluate_tree(nle_explicit_trees[j], 1, parser_, message);
        if (failure.empty()) failure = message;
        parser_.Add_new_var(nle_explicit_names[j], value);
        values(j) = value;
    }
    table_stamp_ = 0;
}

// ---- What a solver's return says

Residuals residuals_of(const Vec& fvec, int n)
{
    Residuals r;
    for (int i = 1; i <= n; ++i) {
        const double a = std::fabs(fvec(i));
        r.sum += a;
        // A NaN residual makes the largest NaN too, which no test passes.
        if (!(a <= r.largest)) r.largest = a;
    }
    return r;
}

bool found_root(const SolverEnd& end, const Residuals& residuals)
{
    return end.stopped_at_root && std::isfinite(residuals.sum) &&
           residuals.largest <= kToleranceFactor * end.tolerance;
}

RootVerdict judge_root(double r, const SolverEnd& end, const Residuals& residuals,
                       const std::vector<double>& accepted, double scan_interval)
{
    if (!std::isfinite(r)) return RootVerdict::NoRoot;
    for (const double s : accepted) {
        if (s == 0) {
            if (r == 0) return RootVerdict::Duplicate;
            continue;
        }
        if (std::fabs(r - s) > scan_interval) continue;
        const double q = r / s;
        if (q > 0.99 && q < 1.01) return RootVerdict::Duplicate;
    }
    if (!found_root(end, residuals) || !(residuals.sum <= kRootResidualLimit)) return RootVerdict::NoRoot;
    return RootVerdict::Accepted;
}

bool system_converged(const SolverEnd& end, const Residuals& residuals)
{
    return !(residuals.sum > kSystemResidualLimit) && found_root(end, residuals);
}

// ---- Failures

void show_internal_error(const std::exception& failure)
{
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    const QString description =
        error ? QString::fromStdString(error->description()) : QString::fromUtf8(failure.what());
    guide_message(QStringLiteral("Internal Error trapped.\r(%1) ").arg(error ? error->number() : 0) + description +
                  u'\r' + QString::fromStdString(nr_error_message));
}

// ---- The explicit equations alone

NleSolveOutcome explicit_only_solution(const NleSolveInput& input, clsParse& window_parser)
{
    NleSolveOutcome outcome;
    eval_error_reported = false;
    fill_nle_tables(input.rows);
    if (!prepare_tables()) return outcome;
    const NleReportProblem problem = NleReportProblem::from_tables();

    QString body = nle_solution_title(NleReportPath::ExplicitOnly);
    Vec values(nle_explicit_count);
    std::string failure;
    QDateTime start;
    QDateTime end;
    {
        const BusyCursor busy;
        start = clock().now();
        failure = ExplicitValues(window_parser).eval_explicit_at(nle_values, values);
        end = clock().now();
    }
    if (!failure.empty()) {
        show_evaluation_failure(QString::fromStdString(failure), true);
        return outcome;
    }
    body += nle_value_table(kExplicitOnlyTableHeader, problem, {}, values);
    body += nle_report_title(NleReportPath::ExplicitOnly, {});
    body += nle_heading_line(NleReportPath::ExplicitOnly, QStringLiteral("Explicit equations ")) +
            nle_explicit_listing(problem);
    body += nle_comments_block(NleReportPath::ExplicitOnly, input.rows, input.row_numbers);
    body += nle_general_section(NleReportPath::ExplicitOnly, std::nullopt, 0, nle_explicit_count, input.path, start,
                                end);
    outcome.report = nle_report_document(input.title, body);
    return outcome;
}

// ---- One equation over a range

NleSolveOutcome single_equation_search(const NleSolveInput& input, clsParse& window_parser)
{
    NleSolveOutcome outcome;
    eval_error_reported = false;
    fill_nle_tables(input.rows);
    const double guess = nle_values(1);  // the grid's guess: the fallback's start, every table's "Ini Guess"

    const double lower = lenient_number(input.lower_text);
    const double upper = lenient_number(input.upper_text);
    outcome.lower = lower;
    outcome.upper = upper;
    if (!is_numeric_text(input.lower_text)) {
        guide_message(QStringLiteral("Lower boundary guess for NLE is not a valid number."));
        return outcome;
    }
    if (!is_numeric_text(input.upper_text)) {
        guide_message(QStringLiteral("Upper boundary guess for NLE is not a valid number."));
        return outcome;
    }
    if (lower == upper) {
        guide_message(QStringLiteral("Upper boundary guess is equall to Lower boundary guess."));
        return outcome;
    }
    if (!prepare_tables()) return outcome;
    const NleReportProblem problem = NleReportProblem::from_tables();
    ExplicitValues explicit_values(window_parser);
    Vec explicit_at(nle_explicit_count);

    // The problem at the guess, for the "Initial values data" section.
    Vec x(1);
    Vec f(1);
    x(1) = guess;
    eval_nle(x, f);
    explicit_values.eval_explicit_at(x, explicit_at);
    const QString initial_values =
        nle_heading_line(NleReportPath::Single, QStringLiteral("Initial values data ")) +
        nle_value_table(kInitialValuesTableHeader, problem, {{guess, f(1), guess}}, explicit_at);

    // The scan. A sample whose evaluation fails reads 0, so it opens no bracket, and its failure
    // is forgotten before the next one.
    const double span = check_finite(upper - lower);
    Vec xs(kScanPoints);
    Vec fs(kScanPoints);
    for (int i = 1; i <= kScanPoints; ++i) {
        xs(i) = check_finite(lower + span * i / kScanPoints);
        x(1) = xs(i);
        eval_error_reported = false;
        eval_nle(x, f);
        fs(i) = eval_error_reported ? 0.0 : f(1);
    }

    const double scan_interval = std::fabs(span) / kScanPoints;
    std::vector<double> roots;
    QStringList root_tables;
    bool last_attempt_failed = false;
    // Solves from nle_values(1) and keeps the result when it is a new root. A failure the solver
    // raises inside a bracket drops that candidate; the fallback's ends the search.
    const auto solve_and_accept = [&](bool fallback) {
        eval_error_reported = false;
        MethodRun run;
        try {
            run = run_method(input.method, 1);
        } catch (const RuntimeError& error) {
            if (fallback || !is_solver_failure(error)) throw;
            last_attempt_failed = false;
            nr_error_message.clear();  // no later box is to show this candidate's message
            return;
        }
        last_attempt_failed = eval_error_reported;
        if (eval_error_reported) {
            show_evaluation_failure(QString::fromStdString(eval_error_message), false);
            return;
        }
        const double r = nle_values(1);
        const Residuals residuals = residuals_of(nle_fvec, 1);
        if (judge_root(r, run.end, residuals, roots, scan_interval) != RootVerdict::Accepted) return;
        roots.push_back(r);
        const double residual = nle_fvec(1);
        x(1) = r;
        explicit_values.eval_explicit_at(x, explicit_at);
        root_tables << nle_value_table(kSolutionTableHeader, problem, {{r, residual, guess}}, explicit_at);
    };

    QDateTime start;
    QDateTime end;
    {
        const BusyCursor busy;
        start = clock().now();
        for (int i = 1; i < kScanPoints; ++i) {
            if (!opposite_signs(fs(i), fs(i + 1))) continue;
            nle_values(1) = check_finite(lower + (i + 0.5) * span / kScanPoints);
            solve_and_accept(false);
        }
        if (roots.empty()) {
            nle_values(1) = guess;
            solve_and_accept(true);
        }
        end = clock().now();
    }
    // Roots found stand whatever the last attempt did; without one, a failed fallback (already
    // told) leaves nothing to report.
    if (roots.empty() && last_attempt_failed) return outcome;

    QString body = nle_solution_title(NleReportPath::Single);
    const qsizetype found = root_tables.size();
    if (found == 0) {
        body += QStringLiteral(R"({\b No solution was found. Please give better first estimates and try again.} )") +
                kParEnd + kParEnd;
    } else if (found == 1) {
        body += root_tables.front();
    } else {
        for (qsizetype k = 0; k < found; ++k)
            body += QStringLiteral(R"({\f6  }{\cf2\f5 Solution #%1 of %2})").arg(k + 1).arg(found) + kParEnd +
                    root_tables.at(k);
    }
    body += nle_report_title(NleReportPath::Single, input.method_text);
    body += nle_heading_line(NleReportPath::Single, QStringLiteral("Nonlinear equations ")) +
            nle_implicit_listing(problem);
    if (nle_explicit_count > 0)
        body += nle_heading_line(NleReportPath::Single, QStringLiteral("Explicit equations ")) +
                nle_explicit_listing(problem);
    body += initial_values;
    body += nle_comments_block(NleReportPath::Single, input.rows, input.row_numbers);
    body += nle_settings_section(input.method);
    const QString name = problem.implicit_names.value(0);
    body += nle_general_section(NleReportPath::Single, SearchRange{lower, upper, name}, nle_eq_count,
                                nle_explicit_count, input.path, start, end);
    outcome.report = nle_report_document(input.title, body);

    if (input.graph) {
        NleGraphHandOver graph;
        graph.y_values = Mat(1, kScanPoints);
        for (int i = 1; i <= kScanPoints; ++i) graph.y_values(1, i) = fs(i);
        graph.x_values = xs;
        graph.n_points = kScanPoints;
        graph.n_curves = 1;
        graph.caption = QStringLiteral("NLE Graph Solution #") + caption_number();
        graph.x_name = name;
        graph.y_names = {QString(), QStringLiteral("f(") + trim_blanks(name) + u')'};
        graph.n_functions = 1;
        graph.functions = {QString(), QStringLiteral("0")};
        graph.scatter_connected = true;
        graph.draw_points = false;
        outcome.graph = std::move(graph);
    }
    return outcome;
}

// ---- A system

NleSolveOutcome system_solution(const NleSolveInput& input, clsParse& window_parser)
{
    NleSolveOutcome outcome;
    eval_error_reported = false;
    fill_nle_tables(input.rows);
    const int n = nle_eq_count;
    if (n == 0) {
        guide_message(QStringLiteral("No nonlinear equations (Implicit equations) have been entered. Solution aborted."),
                      MsgIcon::Exclamation);
        return outcome;
    }
    std::vector<ImplicitValues> rows(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) rows[k - 1].guess = nle_values(k);
    if (!prepare_tables()) return outcome;
    const NleReportProblem problem = NleReportProblem::from_tables();

    MethodRun run;
    QDateTime start;
    QDateTime end;
    {
        eval_error_reported = false;
        const BusyCursor busy;
        start = clock().now();
        run = run_method(input.method, n);
        end = clock().now();
    }
    if (eval_error_reported) {
        show_evaluation_failure(QString::fromStdString(eval_error_message), false);
        return outcome;
    }

    QString body = nle_solution_title(NleReportPath::System);
    if (!system_converged(run.end, residuals_of(nle_fvec, n)))
        body += QStringLiteral(R"({\b  Solution did not converge !}\par {\b  Give better first estimates and try again.}\par \par )");
    if (input.method == kConstrained && run.status != kCnleConverged) {
        const QString sentence = cnle_status_sentence(run.status);
        if (!sentence.isEmpty()) body += sentence + kParEnd;
        body += kParEnd;
    }

    for (int k = 1; k <= n; ++k) {
        rows[k - 1].value = nle_values(k);
        rows[k - 1].residual = nle_fvec(k);
    }
    Vec explicit_at(nle_explicit_count);
    ExplicitValues(window_parser).eval_explicit_at(nle_values, explicit_at);
    body += nle_value_table(kSolutionTableHeader, problem, rows, explicit_at);

    body += nle_report_title(NleReportPath::System, input.method_text);
    body += nle_heading_line(NleReportPath::System, QStringLiteral("Nonlinear equations ")) +
            nle_implicit_listing(problem);
    if (nle_explicit_count > 0)
        body += nle_heading_line(NleReportPath::System, QStringLiteral("Explicit equations ")) +
                nle_explicit_listing(problem);
    body += nle_comments_block(NleReportPath::System, input.rows, input.row_numbers);
    if (input.method == kConstrained) {
        body += nle_heading_line(NleReportPath::System, QStringLiteral("Conditions for solution"));
        for (int k = 1; k <= n; ++k)
            body += QStringLiteral(R"({\cf3\f6  [%1] })").arg(k) + rtf_escape(problem.implicit_names.at(k - 1)) +
                    QStringLiteral(" : ") + condition_text(nle_constraint_flags(k)) + kParEnd;
        body += kParEnd;
    }
    body += nle_settings_section(input.method, run.iterations);
    body += nle_general_section(NleReportPath::System, std::nullopt, n, nle_explicit_count, input.path, start, end);
    outcome.report = nle_report_document(input.title, body);
    return outcome;
}

}  // namespace kes
