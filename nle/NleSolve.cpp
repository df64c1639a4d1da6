#include "nle/NleSolve.h"

#include "app/EquationRows.h"
#include "app/SolutionCounters.h"
#include "app/ToldFailure.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/basSettings.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "nle/NleAnalysis.h"
#include "nle/NleReport.h"
#include "numerics/NR_CNLE.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "numerics/RoundingScales.h"
#include "platform/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "platform/RichTextWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kes {

namespace {

const QString kParEnd = QLatin1String(rtf_line_end);

constexpr int kConstrained = 3;
// A point whose residuals, each in units of its equation's terms' size, add up to more than this
// is no root, whatever its check found: in a range search and in a system alike.
constexpr double kResidualShareLimit = 0.1;

// Two results of the range search are told apart by |f| between them: clearly above means more
// than this many times what it reads at them and at this many doubles on either side of each.
constexpr double kClearlyAbove = 4.0;
constexpr int kRoundingNeighbours = 4;
// The most times the samples around new roots are searched again for roots beside them.
constexpr std::size_t kBesideRootRounds = 3;
// The points between two results at which f is read to tell them apart.
constexpr int kBetweenPoints = 31;

// The tables hold UTF-8; rows are nearly always plain ASCII, which is copied straight across.
std::string to_std(QStringView text)
{
    std::string ascii(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80) return text.toString().toStdString();
        ascii[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return ascii;
}

double setting_double(const char* key)
{
    return variant_to_double(setting_value(QLatin1String(key)));
}

int setting_int(const char* key)
{
    return variant_to_int(setting_value(QLatin1String(key)));
}

const QString kOverflowMeaning = QStringLiteral(
    "The equations or the method's steps grew too large on the way. Try initial guesses nearer the solution, or "
    "equations scaled to smaller values.");

// An overflow of the equations' values, told with the equation and the values where it happened:
// the solvers' variable table holds those of their last evaluation.
QString nle_overflow_text(bool at_evaluation_failure)
{
    std::vector<EvaluatedEquation> equations;
    for (int j = 1; j <= nle_explicit_count; ++j) {
        const auto k = static_cast<std::size_t>(j);
        equations.push_back({explicit_equation_row(QString::fromStdString(nle_explicit_names[k]),
                                                   QString::fromStdString(nle_explicit_texts[k])),
                             nle_explicit_names[k], nle_explicit_texts[k]});
    }
    QStringList unknowns;
    for (int i = 1; i <= nle_eq_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        unknowns << QString::fromStdString(nle_var_names[k]);
        equations.push_back({implicit_equation_row(unknowns.back(), QString::fromStdString(nle_eq_texts[k])), {},
                             nle_eq_texts[k]});
    }
    return overflow_failure_text(kOverflowMeaning,
                                 at_evaluation_failure ? table_at_evaluation_failure(nle_parser) : nle_parser,
                                 equations, unknowns);
}

// The box of an evaluation failure during a solve. The explicit equations alone put a period
// after its title; the solvers' box never had one.
void show_evaluation_failure(const QString& message, bool with_period)
{
    msg_box(is_overflow_message(message.toStdString()) ? nle_overflow_text(true) : message, MsgIcon::Critical,
            with_period ? QStringLiteral("Expression evaluation error.") : QStringLiteral("Expression evaluation error"));
}

// The chosen method's settings, as the settings table holds them when the solve starts.
struct MethodSettings {
    double tolx = 0;
    double tolf = 0;
    double tolmin = 0;
    double maxits = 0;
    double eps = 0;
    int iterations = 0;  // mnewt's trials, the constrained solver's iterations
};

MethodSettings read_method_settings(int method)
{
    MethodSettings s;
    switch (method) {
    case 0:
        s.tolx = setting_double("mnewt_tolx");
        s.tolf = setting_double("mnewt_tolf");
        s.iterations = setting_int("mnewt_n");
        break;
    case 1:
        s.maxits = setting_double("newt_MAXITS");
        s.tolf = setting_double("newt_TOLF");
        s.tolmin = setting_double("newt_TOLMIN");
        s.tolx = setting_double("newt_TOLX");
        break;
    case 2:
        s.maxits = setting_double("broydn_MAXITS");
        s.eps = setting_double("broydn_EPS");
        s.tolf = setting_double("broydn_TOLF");
        s.tolx = setting_double("broydn_TOLX");
        s.tolmin = setting_double("broydn_TOLMIN");
        break;
    case kConstrained:
        s.tolf = setting_double("cnle_tol");
        s.iterations = setting_int("cnle_maxiter");
        break;
    default: break;
    }
    return s;
}

// What the chosen method's solver left: how it ended, and for the constrained solver its status
// and the iterations it used.
struct MethodRun {
    SolverEnd end;
    int status = 0;
    int iterations = 0;
};

// Calls the chosen method's solver on nle_values(1..n); nle_fvec(1..n) then holds the residuals
// at the point it returned.
MethodRun run_method(int method, const MethodSettings& s, int n)
{
    MethodRun run;
    switch (method) {
    case 0: run.end = {!mnewt(nle_values, n, s.tolx, s.tolf, s.iterations), true, s.tolf, s.tolx}; break;
    case 1: {
        int check = 0;
        newt(nle_values, n, check, s.maxits, s.tolf, s.tolmin, s.tolx);
        run.end = {false, check == 0, s.tolf, s.tolx};
        break;
    }
    case 2: {
        int check = 0;
        broydn(nle_values, n, check, s.maxits, s.eps, s.tolf, s.tolx, s.tolmin);
        run.end = {false, check == 0, s.tolf, s.tolx};
        break;
    }
    case kConstrained: {
        // A copy: the solver raises a tolerance below its floor, and the setting keeps what the
        // user chose.
        double tol = s.tolf;
        Vec fvec(n);
        cnle(n, nle_values, nle_constraint_flags, tol, s.iterations, fvec, run.status, run.iterations);
        nle_fvec = fvec;
        // Any status but success is a failure, whatever the residuals at the point it left.
        const bool converged = run.status == kCnleConverged;
        // Its one tolerance bounds both the residuals and the relative step.
        run.end = {!converged, converged, tol, tol};
        break;
    }
    default:
        nle_fvec.redim(n);
        run.end = {true, false, 0, 0};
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

// What a status of the constrained solver other than success says; "" for any other status.
QString cnle_status_text(int status)
{
    switch (status) {
    case kCnleImproperInput: return QStringLiteral("Improper parameters input");
    case kCnleInfeasibleStart: return QStringLiteral("Initial estimate of solution does not satisfy constraints");
    case kCnleTooManyIterations: return QStringLiteral("Number of iterations greater than allowed in settings");
    case kCnleDthetaAtMinimum: return QStringLiteral("DTHETA has reached a minimal value");
    case kCnleNoProgress: return QStringLiteral("Iteration is not making progress or is diverging");
    default: return {};
    }
}

// The report's sentence for that status; three of them end with a blank.
QString cnle_status_sentence(int status)
{
    const QString text = cnle_status_text(status);
    if (text.isEmpty()) return {};
    const bool blank = status == kCnleImproperInput || status == kCnleInfeasibleStart || status == kCnleNoProgress;
    return QStringLiteral(R"({\b  Error: )") + text + (blank ? QStringLiteral(" }") : QStringLiteral("}"));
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

// The table holds the unknowns, then the explicit names, in table order and nothing else.
bool holds_problem_layout(const clsParse& table)
{
    const int n = nle_eq_count;
    const int m = nle_explicit_count;
    if (table.count_variables() != n + m) return false;
    for (int i = 1; i <= n; ++i)
        if (table.find_slot(nle_var_names[i]) != i - 1) return false;
    for (int j = 1; j <= m; ++j)
        if (table.find_slot(nle_explicit_names[j]) != n + j - 1) return false;
    return true;
}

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
            nle_var_names[k] = to_std(defined_variable_view(row.equation));
            nle_eq_texts[k] = to_std(right_hand_side_view(row.equation));
            nle_values(k) = lenient_number(row.guess);
            nle_constraint_flags(k) = static_cast<int>(constraint_of(row.guess));
        } else {
            const int j = ++nle_explicit_count;
            if (j > kNleCapacity) raise_subscript_out_of_range();
            nle_explicit_names[j] = to_std(left_hand_side_view(row.equation));
            nle_explicit_texts[j] = to_std(right_hand_side_view(row.equation));
        }
    }
}

// ---- Explicit values

ExplicitValues::ExplicitValues(clsParse& parser) : parser_(parser)
{
    // The solvers' table holds every unknown, then every explicit name, in table order; a name
    // defined twice (or not a name) is there once at most, which the count shows. A name's slot
    // there tells where it is defined.
    const int n = nle_eq_count;
    if (nle_parser.count_variables() != n + nle_explicit_count) return;
    for (int j = 1; j <= nle_explicit_count; ++j) {
        const auto not_yet_defined = [&](const std::string& name) {
            const int slot = nle_parser.find_slot(name);
            return slot < 0 || slot >= n + j - 1;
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
    // Where the solvers have compiled the problem, their program gives the values the walk by
    // slot gives; a failure is left to the walk, which evaluates each equation on its own.
    if (!(by_slot_ && eval_nle_explicit(x, values))) {
        if (by_slot_ && fit_table())
            evaluate_by_slot(x, values, failure);
        else
            evaluate_rebuilding_table(x, values, failure);
    }
    eval_error_reported = outer_reported;
    eval_error_message = outer_message;
    return failure;
}

bool ExplicitValues::fit_table()
{
    if (table_stamp_ != 0 && parser_.layout_stamp() == table_stamp_) return true;
    // The solvers' table has this very layout (unless something rebuilt it differently since): a
    // copy shares its layout stamp, so the compiled equations keep the slots they cached there.
    if (holds_problem_layout(nle_parser)) {
        parser_ = nle_parser;
    } else {
        parser_.remove_all_vars();
        for (int i = 1; i <= nle_eq_count; ++i) parser_.Add_new_var(nle_var_names[i], 0.0);
        for (int j = 1; j <= nle_explicit_count; ++j) parser_.Add_new_var(nle_explicit_names[j], 0.0);
        if (!holds_problem_layout(parser_)) {
            by_slot_ = false;  // names the table does not take as they stand
            return false;
        }
    }
    parser_.clear_memory();
    table_stamp_ = parser_.layout_stamp();
    return true;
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

double residual_sum(const Vec& fvec, int n)
{
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += std::fabs(fvec(i));
    return sum;
}

// Newton steps that carried the check's iterates this far from the point, in units of the point's
// own scales, lead away from it: a Newton step from a point d from a root is at most about d long,
// so the point lies at least that far from any root they may reach.
constexpr double kLeadsAway = 0.5;

NleEnd judge_solver_end(const SolverEnd& end, Vec& x, Vec& fvec, int n, double& residual_share, const Vec& reach)
{
    // The sizes of the terms at the point the method reached, which the residuals of the point
    // shown are measured against: where the check's steps follow a root at which every term
    // vanishes (0 of x^2), the residuals keep the size of the terms beside them, but fall far below
    // those of the point reached.
    if (end.failed) {
        Vec sizes;
        nle_term_sizes(x, sizes);
        residual_share = nle_residual_share(fvec, sizes, n);
        return NleEnd::solver_failed;
    }
    const NleRootCheckResult check = nle_root_check(x, n, fvec, end.tolerance, end.step_tolerance, end.clean, reach);
    const bool sized = check.term_sizes.size() >= n;
    residual_share = sized ? nle_residual_share(check.verdict == NleRootCheck::root ? check.fvec : fvec, check.term_sizes, n)
                           : std::numeric_limits<double>::infinity();
    switch (check.verdict) {
    case NleRootCheck::root:
        for (int i = 1; i <= n; ++i) {
            x(i) = check.x(i);
            fvec(i) = check.fvec(i);
        }
        return NleEnd::root;
    case NleRootCheck::no_root: return NleEnd::no_root;
    case NleRootCheck::runs_away: return NleEnd::runs_away;
    case NleRootCheck::unconfirmed:
        if (check.travelled >= kLeadsAway) return NleEnd::leads_away;
        return check.residuals_small ? NleEnd::unconfirmed : NleEnd::unsettled;
    case NleRootCheck::unverifiable: return NleEnd::unverifiable;
    case NleRootCheck::unresolved: return NleEnd::unresolved;
    }
    return NleEnd::unverifiable;
}

bool one_root(double r, double s, double scan_interval, const PointValue& f)
{
    if (r == s) return true;
    if (!(std::fabs(r - s) <= scan_interval)) return false;
    // |f| at a result and the doubles beside it: at a root, the rounding of f there.
    const auto level = [&](double at) {
        double largest = 0.0;
        const auto take = [&](double point) {
            if (const std::optional<double> value = f(point)) largest = std::max(largest, std::fabs(*value));
        };
        take(at);
        double below = at;
        double above = at;
        for (int k = 0; k < kRoundingNeighbours; ++k) {
            below = std::nextafter(below, -INFINITY);
            above = std::nextafter(above, INFINITY);
            take(below);
            take(above);
        }
        return largest;
    };
    // f between them (and at them), at points a little uneven in their spacing. A point where f
    // cannot be evaluated (a pole, a gap) parts them.
    std::array<double, kBetweenPoints + 2> at{};
    std::array<double, kBetweenPoints + 2> value{};
    for (int i = 0; i <= kBetweenPoints + 1; ++i) {
        const double golden = i * 0.6180339887498949;
        const double jitter = i == 0 || i == kBetweenPoints + 1 ? 0.0 : 0.4 * (golden - std::floor(golden) - 0.5);
        at[static_cast<std::size_t>(i)] = r + (i + jitter) * (s - r) / (kBetweenPoints + 1);
        const std::optional<double> read = f(at[static_cast<std::size_t>(i)]);
        if (!read) return false;
        value[static_cast<std::size_t>(i)] = *read;
    }
    // Between two roots f moves away from zero along a smooth curve, each value close to the line
    // through its neighbours. Where f is a difference of terms far larger than itself
    // (exp(x) - 1 - x near 0), its rounding is set by those terms, not by r: the doubles beside r
    // do not show it, but the points between do, as values off that line by as much as their own
    // size. (The uneven spacing keeps that rounding from lining up along a ramp, as it can at
    // even steps.) f must stand clearly above both to part them.
    double rounding = std::max(level(r), level(s));
    for (std::size_t i = 1; i + 1 < at.size(); ++i) {
        const double across = at[i + 1] - at[i - 1];
        const double line = (value[i - 1] * (at[i + 1] - at[i]) + value[i + 1] * (at[i] - at[i - 1])) / across;
        rounding = std::max(rounding, std::fabs(value[i] - line));
    }
    const double bound = kClearlyAbove * rounding;
    return std::none_of(value.begin() + 1, value.end() - 1, [&](double v) { return std::fabs(v) > bound; });
}

RootVerdict judge_root(double r, NleEnd end, double residual_share, const std::vector<double>& accepted,
                       const std::function<bool(double, double)>& same_root)
{
    if (!std::isfinite(r)) return RootVerdict::NoRoot;
    for (const double s : accepted)
        if (same_root(r, s)) return RootVerdict::Duplicate;
    if (end != NleEnd::root || !(residual_share <= kResidualShareLimit)) return RootVerdict::NoRoot;
    return RootVerdict::Accepted;
}

bool system_converged(NleEnd end, double residual_share)
{
    return end == NleEnd::root && residual_share <= kResidualShareLimit;
}

QString nle_end_reason(NleEnd end, int method, int status, double residual_limit)
{
    switch (end) {
    case NleEnd::root: return {};
    case NleEnd::solver_failed:
        if (method == kConstrained) return QStringLiteral("The method stopped: ") + cnle_status_text(status) + u'.';
        return QStringLiteral("The method used up its trials before it settled.");
    case NleEnd::no_root:
        return QStringLiteral("The Newton steps from the point reached grow or stay as large, or settle where its "
                              "residuals stay at or above the tolerance: the equations have no root near it (they "
                              "flatten out, fall away beside a pole, or have a minimum of their residuals there).");
    case NleEnd::runs_away:
        return QStringLiteral("The residuals at the point reached are small, but the Newton steps from it grow or stay "
                              "as large: the equations flatten out there or fall away beside a pole, and it is no root.");
    case NleEnd::unconfirmed:
        return QStringLiteral("The residuals at the point reached are small, but it could not be confirmed as a root: "
                              "the Newton steps from it neither settle nor run away. Try a larger Tolerance X, another "
                              "method or other initial guesses.");
    case NleEnd::unsettled:
        return QStringLiteral("The point reached could not be confirmed as a root: its residuals are at or above the "
                              "tolerance, and the Newton steps from it neither settle nor run away. Try another method "
                              "or other initial guesses.");
    case NleEnd::leads_away:
        return QStringLiteral("The point reached is no root: the Newton steps from it lead away from it, by half its "
                              "own size or more, and were still going when the check stopped following them. Try other "
                              "initial guesses or another method.");
    case NleEnd::unverifiable:
        return QStringLiteral("The equations cannot be evaluated beside the point reached, or no Newton step can be "
                              "formed there, so it cannot be confirmed as a root. Try other initial guesses or another "
                              "method.");
    case NleEnd::unresolved:
        return QStringLiteral("The equations cannot be evaluated to a single digit at the point reached: the "
                              "rounding of their terms there is larger than the values they take beside it (as "
                              "beside a 0/0), so neither its residuals nor the Newton steps from it show whether it "
                              "is a root. Try other initial guesses.");
    case NleEnd::residuals_too_large:
        return QStringLiteral("The residuals at the point reached, each in units of the size of its equation's terms, "
                              "add up to more than %1.")
            .arg(residual_limit);
    }
    return {};
}

// ---- Failures

namespace {

// What to try after the method stopped with its numerical message.
QString method_advice(const QString& message)
{
    const QString others = QStringLiteral("other initial guesses or another method.");
    for (const auto& [stopped, setting] : {std::pair{"NEWT: MAXITS exceeded in newt", "newt_MAXITS"},
                                           std::pair{"BROYDN: MAXITS exceeded in broydn", "broydn_MAXITS"}})
        if (message == QLatin1String(stopped))
            return QStringLiteral("Try ") + larger_limit_advice(QLatin1String(setting)) + QStringLiteral(", ") + others;
    return QStringLiteral("Try ") + others;
}

}  // namespace

void show_solve_failure(const std::exception& failure, const QString& method_text)
{
    if (const std::optional<QString> message = told_failure_message(failure)) {
        if (is_circular_definition(*message))
            guide_message(told_failure_text(QStringLiteral("The solve"), *message, circular_definition_advice()));
        else
            guide_message(told_failure_text(QStringLiteral("The ") + method_text + QStringLiteral(" method"), *message,
                                            method_advice(*message)));
        return;
    }
    if (is_overflow(failure)) {
        show_evaluation_failure(nle_overflow_text(false), false);
        return;
    }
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

namespace {

// Halvings of a sign change found between two samples before the solver starts inside it: from
// within a millionth of the interval the solver holds to the root bracketed.
constexpr int kNarrowings = 20;
// Halvings towards a sample where f cannot be evaluated: down to the doubles' resolution.
constexpr int kProbeSteps = 64;
// Golden-section steps towards the lowest |f| between two samples: to the doubles' resolution.
constexpr int kLowestSteps = 90;
// The part of the larger side where a golden section tries its next point.
constexpr double kGoldenPart = 0.3819660112501051;

// The start for the solver inside a sign change of f between a (f there fa) and b: the bracket
// halved until it is narrow, or a point where f is 0. The halving stops where f cannot be
// evaluated.
double start_inside(double a, double fa, double b, const PointValue& f)
{
    for (int k = 0; k < kNarrowings; ++k) {
        const double m = a + 0.5 * (b - a);
        if (m == a || m == b) break;
        const std::optional<double> value = f(m);
        if (!value) break;
        if (*value == 0) return m;
        if (opposite_signs(fa, *value)) {
            b = m;
        } else {
            a = m;
            fa = *value;
        }
    }
    return a + 0.5 * (b - a);
}

// Between a sample where f can be evaluated (valid, f there fvalid) and its neighbour where it
// cannot (failed), the points are tried halving towards the failed one, up to the limit of f's
// domain: a root between the valid sample and that limit is bracketed so. The start for the
// solver when f changes sign (or is 0) on the way; nothing otherwise.
std::optional<double> start_beside_undefined(double valid, double fvalid, double failed, const PointValue& f)
{
    for (int k = 0; k < kProbeSteps; ++k) {
        const double m = valid + 0.5 * (failed - valid);
        if (m == valid || m == failed) break;
        const std::optional<double> value = f(m);
        if (!value) {
            failed = m;
            continue;
        }
        if (*value == 0) return m;
        if (opposite_signs(fvalid, *value)) return start_inside(valid, fvalid, m, f);
        valid = m;
        fvalid = *value;
    }
    return std::nullopt;
}

// The starts for the solver around a sample c (f there fc) where |f| is lower than at its
// neighbours a and b, and f has the same sign at all three: two roots, or one that touches zero,
// may lie between a and b as well as none. The extremum of f between them is sought by golden
// sections. Where f changes sign on the way, a root lies on either side of that point: a start
// inside each sign change. Otherwise the point of lowest |f| is the start, where a multiple root
// lies if there is one. In order from a to b.
std::vector<double> starts_at_lowest(double a, double fa, double c, double fc, double b, double fb,
                                     const PointValue& f)
{
    if (fc == 0) return {c};
    const double sign = fc > 0 ? 1.0 : -1.0;
    double lo = a;
    double hi = b;
    double mid = c;
    double lowest = sign * fc;  // sign * f at mid: lowest there, above zero
    for (int k = 0; k < kLowestSteps; ++k) {
        const bool towards_hi = std::fabs(hi - mid) >= std::fabs(mid - lo);
        const double t = mid + kGoldenPart * ((towards_hi ? hi : lo) - mid);
        if (t == mid || t == lo || t == hi) break;
        const std::optional<double> value = f(t);
        if (!value) {
            (towards_hi ? hi : lo) = t;
            continue;
        }
        if (*value == 0) return {t};
        if (sign * *value < 0) {
            // A root between mid and t, and another between t and the end beyond it.
            const double end = towards_hi ? b : a;
            const double fend = towards_hi ? fb : fa;
            std::vector<double> starts{start_inside(mid, sign * lowest, t, f)};
            if (opposite_signs(*value, fend)) starts.push_back(start_inside(t, *value, end, f));
            if (!towards_hi) std::reverse(starts.begin(), starts.end());
            return starts;
        }
        if (sign * *value < lowest) {
            (towards_hi ? lo : hi) = mid;
            mid = t;
            lowest = sign * *value;
        } else {
            (towards_hi ? hi : lo) = t;
        }
    }
    return {mid};
}

// How many times a root r found is divided out of f to show a root beside it: twice where f
// touches zero there without crossing (it keeps its sign at r - aside and r + aside), else once.
int times_to_divide(double r, double aside, const PointValue& f)
{
    const std::optional<double> before = f(r - aside);
    const std::optional<double> after = f(r + aside);
    return before && after && *before * *after > 0 ? 2 : 1;
}

// The starts for the solver among samples g(x[k]) of a function g (none where it cannot be
// evaluated): inside each sign change, and around each sample lower in |g| than the one before
// and not above the one after (of equal ones the first), its neighbours of its sign.
std::vector<double> starts_among_samples(const std::vector<double>& x, const std::vector<std::optional<double>>& g,
                                         const PointValue& g_at)
{
    std::vector<double> starts;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!g[k]) continue;
        const double here = *g[k];
        const std::optional<double> next = k + 1 < x.size() ? g[k + 1] : std::nullopt;
        if (next && opposite_signs(here, *next)) starts.push_back(start_inside(x[k], here, x[k + 1], g_at));
        const std::optional<double> previous = k > 0 ? g[k - 1] : std::nullopt;
        if (previous && next && std::fabs(here) < std::fabs(*previous) && std::fabs(here) <= std::fabs(*next) &&
            !opposite_signs(*previous, here) && !opposite_signs(here, *next))
            for (const double start : starts_at_lowest(x[k - 1], *previous, x[k], here, x[k + 1], *next, g_at))
                starts.push_back(start);
    }
    return starts;
}

// Whether r lies within the interval from a to b (in either order), each end widened by the step
// tolerance in proportion to its size (at least the interval's length, an end of 0 having none):
// within that a root at the end is placed.
bool within_interval(double r, double a, double b, double tolx)
{
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    const double length = high - low;
    return r >= low - tolx * std::max(std::fabs(low), length) && r <= high + tolx * std::max(std::fabs(high), length);
}

// The search of one equation over its range, in the order it runs: the bounds read and checked,
// the problem at the guess, the scan, the starts found among its samples, the roots hidden beside
// those found, the fallback from the guess, and what f showed where nothing was found.
class RangeSearch {
public:
    RangeSearch(const NleSolveInput& input, clsParse& window_parser) : input_(input), window_parser_(window_parser) {}

    NleSearchResult run()
    {
        eval_error_reported = false;
        fill_nle_tables(input_.rows);
        result_.guess = nle_values(1);
        if (!read_bounds() || !prepare_tables()) return std::move(result_);
        explicit_values_.emplace(window_parser_);
        evaluate_at_guess();
        scan();
        settings_ = read_method_settings(input_.method);
        {
            const BusyCursor busy;
            result_.start = clock().now();
            search_samples();
            search_beside_roots();
            if (accepted_.empty()) solve_and_accept(result_.guess, Start::fallback);
            order_roots();
            result_.end = clock().now();
        }
        if (result_.roots.empty()) result_.one_sign = one_sign_seen();
        // Roots found stand whatever the last attempt did; without one, a failed fallback (already
        // told) leaves nothing to report.
        result_.completed = !(accepted_.empty() && last_attempt_failed_);
        return std::move(result_);
    }

private:
    // Where the solver starts: in the middle of a sign change between two samples, at a point
    // found between samples (near where f may be undefined, or where |f| is lowest), or at the
    // grid's guess when nothing else was found.
    enum class Start { sign_change, between_samples, fallback };

    // The bounds from their boxes, refused (and told) when they are no numbers or equal.
    bool read_bounds()
    {
        result_.lower = lenient_number(input_.lower_text);
        result_.upper = lenient_number(input_.upper_text);
        if (const QString refusal = nle_bounds_refusal(input_.lower_text, input_.upper_text); !refusal.isEmpty()) {
            guide_message(refusal);
            return false;
        }
        return true;
    }

    // The problem at the guess, for the "Initial values data" section.
    void evaluate_at_guess()
    {
        Vec x(1);
        Vec f(1);
        x(1) = result_.guess;
        eval_nle(x, f);
        result_.residual_at_guess = f(1);
        explicit_values_->eval_explicit_at(x, result_.explicit_at_guess);
    }

    // The scan, from the lower bound itself (which the graph leaves out) to the upper one. A
    // sample whose evaluation fails reads 0 in the graph and opens no sign change (the points
    // between it and a neighbour that can be evaluated are tried instead); its failure is
    // forgotten before the next one.
    void scan()
    {
        span_ = check_finite(result_.upper - result_.lower);
        scan_interval_ = std::fabs(span_) / kScanPoints;
        xs_.redim(0, kScanPoints);
        fs_.redim(0, kScanPoints);
        failed_.assign(kScanPoints + 1, false);
        Vec x(1);
        Vec f(1);
        for (int i = 0; i <= kScanPoints; ++i) {
            xs_(i) = check_finite(result_.lower + span_ * i / kScanPoints);
            x(1) = xs_(i);
            eval_error_reported = false;
            eval_nle(x, f);
            failed_[static_cast<std::size_t>(i)] = eval_error_reported;
            fs_(i) = eval_error_reported ? 0.0 : f(1);
            if (!eval_error_reported) read_.emplace_back(xs_(i), f(1));
        }
        result_.xs.redim(kScanPoints);
        result_.fs.redim(kScanPoints);
        for (int i = 1; i <= kScanPoints; ++i) {
            result_.xs(i) = xs_(i);
            result_.fs(i) = fs_(i);
        }
    }

    // Along the samples: around each lowest |f| (roots that touch zero, or lie closer together
    // than the samples, open no sign change), inside each sign change, and between a sample where
    // f can be evaluated and one where it cannot.
    void search_samples()
    {
        for (int i = 0; i <= kScanPoints; ++i) {
            if (lowest_here(i)) solve_around_lowest(i);
            if (i == kScanPoints) continue;
            if (usable(i) && usable(i + 1)) {
                if (opposite_signs(fs_(i), fs_(i + 1))) solve_sign_change(i, i + 1);
            } else if (usable(i) != usable(i + 1)) {
                solve_beside_undefined(usable(i) ? i : i + 1, usable(i) ? i + 1 : i);
            }
        }
    }

    bool usable(int i) const { return i >= 0 && i <= kScanPoints && !failed_[static_cast<std::size_t>(i)]; }

    // |f| lower than at the neighbour before (not just as low: of equal samples the first is
    // taken) and not above the one after, among the samples that can be evaluated.
    bool lowest_here(int i) const
    {
        const double here = std::fabs(fs_(i));
        return usable(i) && !(usable(i - 1) && std::fabs(fs_(i - 1)) <= here) &&
               !(usable(i + 1) && std::fabs(fs_(i + 1)) < here);
    }

    // Roots that touch zero, or lie closer together than the samples, lie where |f| is lowest,
    // between the neighbours of such a sample i (the sample itself standing in for a neighbour
    // beyond a bound or where f is undefined) when f keeps its sign across the three.
    void solve_around_lowest(int i)
    {
        const int a = usable(i - 1) ? i - 1 : i;
        const int b = usable(i + 1) ? i + 1 : i;
        if (opposite_signs(fs_(a), fs_(i)) || opposite_signs(fs_(i), fs_(b))) return;
        for (const double start : starts_at_lowest(xs_(a), fs_(a), xs_(i), fs_(i), xs_(b), fs_(b), point_value()))
            solve_and_accept(start, Start::between_samples);
    }

    // A sign change between samples a and b holds a root (or a pole). The solver starts in the
    // middle of the interval; where that run lists no root between a and b (it ended at a root
    // listed before, left f's domain, or went astray on a steep or curved stretch), it starts
    // again from within the bracket narrowed by halving, where a method holds to the root
    // bracketed. The first run's evaluation failure is told only when the second finds nothing.
    void solve_sign_change(int a, int b)
    {
        const auto listed_between = [&] {
            return std::any_of(accepted_.begin(), accepted_.end(),
                               [&](double r) { return within_interval(r, xs_(a), xs_(b), settings_.tolx); });
        };
        const std::string failure =
            solve_and_accept(result_.lower + (a + 0.5) * span_ / kScanPoints, Start::sign_change);
        if (listed_between()) return;
        solve_and_accept(start_inside(xs_(a), fs_(a), xs_(b), point_value()), Start::between_samples);
        if (failure.empty() || listed_between()) return;
        show_evaluation_failure(QString::fromStdString(failure), false);
        last_attempt_failed_ = true;
    }

    // A sample where f cannot be evaluated beside one where it can: a root may lie between the one
    // that can and the limit of f's domain.
    void solve_beside_undefined(int valid, int undefined)
    {
        if (const std::optional<double> start = start_beside_undefined(xs_(valid), fs_(valid), xs_(undefined), point_value()))
            solve_and_accept(*start, Start::between_samples);
    }

    // A root beside a root within one sample interval (a double root 0.01 from a simple one)
    // shows in the samples only as the one the solver reached. With the roots found divided out,
    // f / ((x - r1) (x - r2) ...) changes sign or has its lowest |f| where the hidden one lies: the
    // samples around each root found are searched again so, until no new root turns up.
    void search_beside_roots()
    {
        for (std::size_t searched = 0, round = 0; searched < accepted_.size() && round < kBesideRootRounds; ++round) {
            const std::vector<double> known = accepted_;
            std::vector<int> times;
            for (const double r : known) times.push_back(times_to_divide(r, scan_interval_ / 64, point_value()));
            // f with the roots found within two samples of t divided out.
            const PointValue deflated = [&](double t) -> std::optional<double> {
                std::optional<double> value = f_at(t);
                for (std::size_t k = 0; k < known.size() && value; ++k) {
                    if (std::fabs(t - known[k]) > 2.0 * scan_interval_) continue;
                    value = t == known[k] ? std::nullopt : std::optional(*value / std::pow(t - known[k], times[k]));
                }
                return value && std::isfinite(*value) ? value : std::nullopt;
            };
            for (; searched < known.size(); ++searched) {
                const int at = std::clamp(
                    static_cast<int>(std::floor((known[searched] - result_.lower) / span_ * kScanPoints)), 0,
                    kScanPoints - 1);
                std::vector<double> x;
                std::vector<std::optional<double>> g;
                for (int i = std::max(at - 2, 0); i <= std::min(at + 3, kScanPoints); ++i) {
                    x.push_back(xs_(i));
                    g.push_back(usable(i) ? deflated(xs_(i)) : std::nullopt);
                }
                for (const double start : starts_among_samples(x, g, deflated))
                    solve_and_accept(start, Start::between_samples);
            }
        }
    }

    // Solves from `start` and keeps the result when it is a new root. A failure the solver
    // raises drops that candidate, except the fallback's, which ends the search. An evaluation
    // failure is told in its box for the fallback, and handed back for a sign change between
    // samples (which tells it when its second start finds nothing either); a start found between
    // the samples (near where f may be undefined) is only a try, and drops quietly, as does a
    // result it leads out of the search range. The evaluation failure's message, or "".
    std::string solve_and_accept(double start, Start kind)
    {
        const bool fallback = kind == Start::fallback;
        nle_values(1) = check_finite(start);
        eval_error_reported = false;
        MethodRun run;
        try {
            run = run_method(input_.method, settings_, 1);
        } catch (const RuntimeError& error) {
            if (!is_solver_failure(error)) throw;
            if (fallback) {
                // Where f kept one sign over the range, that is what the report tells, and the
                // method's stop from the guess one more thing it saw; else the stop ends the search.
                const std::optional<QString> message = told_failure_message(error);
                if (!message || !one_sign_seen()) throw;
                result_.fallback_stopped = *message;
            }
            last_attempt_failed_ = false;
            nr_error_message.clear();  // no later box is to show this candidate's message
            return {};
        }
        last_attempt_failed_ = eval_error_reported;
        if (eval_error_reported) {
            if (fallback && one_sign_seen()) {
                result_.fallback_unevaluated = QString::fromStdString(eval_error_message);
                last_attempt_failed_ = false;
            } else if (fallback) {
                show_evaluation_failure(QString::fromStdString(eval_error_message), false);
            }
            return kind == Start::sign_change ? eval_error_message : std::string();
        }
        // A root confirmed by the check's own Newton steps is shown where they led.
        double share = 0;
        // A root is confirmed only where f keeps a digit of the values it takes one sample away.
        const NleEnd end = judge_solver_end(run.end, nle_values, nle_fvec, 1, share, Vec{scan_interval_});
        const double r = nle_values(1);
        const double residual = nle_fvec(1);
        if (fallback)
            result_.fallback_end =
                end == NleEnd::root && !(share <= kResidualShareLimit) ? NleEnd::residuals_too_large : end;
        // A start between the samples looks for a root that lies there; one it leads out of the
        // range (by more than the step tolerance, within which a root at a bound is placed) is
        // none of those asked for.
        if (kind == Start::between_samples && !within_interval(r, result_.lower, result_.upper, settings_.tolx))
            return {};
        const auto same_root = [&](double p, double q) {
            const SideEvaluation side;
            return one_root(p, q, scan_interval_, point_value());
        };
        if (judge_root(r, end, share, accepted_, same_root) != RootVerdict::Accepted) return {};
        accepted_.push_back(r);
        NleSearchResult::Root root{r, residual, {}};
        Vec x(1);
        x(1) = r;
        explicit_values_->eval_explicit_at(x, root.explicit_values);
        result_.roots.push_back(std::move(root));
        return {};
    }

    // The roots in the order of the scan, those found beside others among them.
    void order_roots()
    {
        std::stable_sort(result_.roots.begin(), result_.roots.end(),
                         [&](const NleSearchResult::Root& p, const NleSearchResult::Root& q) {
                             return (p.value - q.value) * span_ < 0;
                         });
    }

    // f at one point, for the starts found between the samples and for telling roots apart;
    // nothing where it cannot be evaluated. What it reads inside the range is seen by the search.
    std::optional<double> f_at(double at)
    {
        at_x_(1) = at;
        eval_error_reported = false;
        eval_nle(at_x_, at_f_);
        if (eval_error_reported || !std::isfinite(at_f_(1))) return std::nullopt;
        if (within_interval(at, result_.lower, result_.upper, 0)) read_.emplace_back(at, at_f_(1));
        return at_f_(1);
    }
    PointValue point_value()
    {
        return [this](double at) { return f_at(at); };
    }

    // When f read one sign at every point of the range that the search tried: what it saw.
    std::optional<NleSearchResult::OneSign> one_sign_seen()
    {
        see_read_values();
        if (!seen_.any || seen_.zero || (seen_.positive && seen_.negative)) return std::nullopt;
        NleSearchResult::OneSign one;
        one.positive = seen_.positive;
        one.least = seen_.least;
        one.least_at = seen_.least_at;
        if (usable(0)) one.at_lower = fs_(0);
        if (usable(kScanPoints)) one.at_upper = fs_(kScanPoints);
        one.least_at_lower = usable(0) && seen_.least_at == xs_(0);
        one.least_at_upper = usable(kScanPoints) && seen_.least_at == xs_(kScanPoints);
        one.unevaluated = static_cast<int>(std::count(failed_.begin(), failed_.end(), true));
        return one;
    }

    // The values of f read inside the range that the evaluation keeps a digit of are what the
    // search saw: beside a removable 0/0 (x = 1e-16 in (exp(x) - 1)/x) every value read is rounding
    // noise, of any sign and size, and tells nothing of f there. Judged when the search is asked
    // what it saw (only where no root was found), from the size of the terms at each point.
    void see_read_values()
    {
        Vec x(1);
        Vec sizes;
        for (; judged_ < read_.size(); ++judged_) {
            const auto [at, f] = read_[judged_];
            x(1) = at;
            nle_term_sizes(x, sizes);
            if (rounding::keeps_a_digit(f, sizes(1))) seen_.take(at, f);
        }
    }

    // The values of f the search saw inside the range: their signs, and the least |f| and where.
    struct Seen {
        bool any = false;
        bool positive = false;
        bool negative = false;
        bool zero = false;
        double least = INFINITY;
        double least_at = 0;
        void take(double at, double f)
        {
            any = true;
            positive = positive || f > 0;
            negative = negative || f < 0;
            zero = zero || f == 0;
            if (std::fabs(f) < least) {
                least = std::fabs(f);
                least_at = at;
            }
        }
    };

    const NleSolveInput& input_;
    clsParse& window_parser_;
    NleSearchResult result_;
    std::optional<ExplicitValues> explicit_values_;
    MethodSettings settings_;
    double span_ = 0;           // upper - lower
    double scan_interval_ = 0;  // between two samples
    Vec xs_;                    // the scan's samples 0..kScanPoints and f there (0 where it failed)
    Vec fs_;
    std::vector<bool> failed_;  // where f could not be evaluated
    Vec at_x_ = Vec(1);         // f_at's point and value
    Vec at_f_ = Vec(1);
    std::vector<double> accepted_;  // the roots accepted so far, in order of acceptance
    bool last_attempt_failed_ = false;
    std::vector<std::pair<double, double>> read_;  // every value of f read inside the range, and where
    std::size_t judged_ = 0;                       // how many of them see_read_values has judged
    Seen seen_;
};

}  // namespace

NleSearchResult nle_search(const NleSolveInput& input, clsParse& window_parser)
{
    return RangeSearch(input, window_parser).run();
}

QStringList one_sign_sentences(const NleSearchResult& result, const QString& name)
{
    const NleSearchResult::OneSign& one = *result.one_sign;
    const QString f = QStringLiteral("f(") + trim_blanks(name) + u')';
    const auto number = [](double value) { return trim_blanks(format_number(value)); };
    const double low = std::min(result.lower, result.upper);
    const double high = std::max(result.lower, result.upper);
    QString searched = f + (one.positive ? QStringLiteral(" is positive") : QStringLiteral(" is negative")) +
                       QStringLiteral(" at every point searched from ") + number(low) + QStringLiteral(" to ") +
                       number(high);
    if (one.unevaluated > 0)
        searched += QStringLiteral(" where it can be evaluated (it cannot at %1 of the %2 points scanned)")
                        .arg(one.unevaluated)
                        .arg(kScanPoints + 1);
    QStringList sentences{searched + u'.'};

    QString seen = QStringLiteral("The least |") + f + QStringLiteral("| seen is ") + number(one.least) +
                   QStringLiteral(", at ") + trim_blanks(name) + QStringLiteral(" = ") + number(one.least_at);
    QStringList at_bounds;
    if (one.at_lower) at_bounds << number(*one.at_lower) + QStringLiteral(" at the lower bound ") + number(result.lower);
    if (one.at_upper) at_bounds << number(*one.at_upper) + QStringLiteral(" at the upper bound ") + number(result.upper);
    if (!at_bounds.isEmpty()) seen += QStringLiteral("; ") + f + QStringLiteral(" is ") + at_bounds.join(QStringLiteral(" and "));
    sentences << seen + u'.';

    const QString from_guess = QStringLiteral("From the initial guess ") + number(result.guess);
    if (!result.fallback_stopped.isEmpty())
        sentences << from_guess + QStringLiteral(" the method stopped: ") + result.fallback_stopped + u'.';
    if (!result.fallback_unevaluated.isEmpty())
        sentences << from_guess + QStringLiteral(" the method reached a point where ") + f +
                         QStringLiteral(" cannot be evaluated (") + result.fallback_unevaluated.simplified() +
                         QStringLiteral(").");

    // |f| least at a bound points beyond it; least inside the range, a root may still lie on
    // either side.
    const bool beyond_lower = one.least_at_lower;
    const bool beyond_upper = one.least_at_upper && !beyond_lower;
    if (beyond_lower || beyond_upper) {
        const double bound = beyond_lower ? result.lower : result.upper;
        sentences << QStringLiteral("|") + f + QStringLiteral("| is least at the ") +
                         (beyond_lower ? QStringLiteral("lower") : QStringLiteral("upper")) +
                         QStringLiteral(" bound: a root may lie ") +
                         (bound == low ? QStringLiteral("below ") : QStringLiteral("above ")) + number(bound) +
                         QStringLiteral(". Widen the range past it and solve again.");
    } else {
        sentences << QStringLiteral("A root may lie outside the range: widen it and solve again.");
    }
    return sentences;
}

QString nle_search_report(const NleSolveInput& input, const NleSearchResult& result)
{
    const NleReportProblem problem = NleReportProblem::from_tables();
    const auto root_table = [&](const NleSearchResult::Root& root) {
        return nle_value_table(kSolutionTableHeader, problem, {{root.value, root.residual, result.guess}},
                               root.explicit_values);
    };
    QString body = nle_solution_title(NleReportPath::Single);
    const std::size_t found = result.roots.size();
    if (found == 0 && result.one_sign) {
        body += QStringLiteral(R"({\b No solution was found.} )") + kParEnd;
        for (const QString& sentence : one_sign_sentences(result, problem.implicit_names.value(0)))
            body += rtf_escape(sentence) + kParEnd;
        body += kParEnd;
    } else if (found == 0) {
        body += QStringLiteral(R"({\b No solution was found. Please give better first estimates and try again.} )") +
                kParEnd + kParEnd;
    } else if (found == 1) {
        body += root_table(result.roots.front());
    } else {
        for (std::size_t k = 0; k < found; ++k) {
            body += QStringLiteral(R"({\f6  }{\cf2\f5 Solution #%1 of %2})").arg(k + 1).arg(found);
            body += kParEnd;
            body += root_table(result.roots[k]);
        }
    }
    body += nle_report_title(NleReportPath::Single, input.method_text);
    body += nle_heading_line(NleReportPath::Single, QStringLiteral("Nonlinear equations "));
    body += nle_implicit_listing(problem);
    if (!problem.explicit_names.isEmpty()) {
        body += nle_heading_line(NleReportPath::Single, QStringLiteral("Explicit equations "));
        body += nle_explicit_listing(problem);
    }
    body += nle_heading_line(NleReportPath::Single, QStringLiteral("Initial values data "));
    body += nle_value_table(kInitialValuesTableHeader, problem,
                            {{result.guess, result.residual_at_guess, result.guess}}, result.explicit_at_guess);
    body += nle_comments_block(NleReportPath::Single, input.rows, input.row_numbers);
    body += nle_settings_section(input.method);
    const SearchRange range{result.lower, result.upper, problem.implicit_names.value(0)};
    body += nle_general_section(NleReportPath::Single, range, 1, static_cast<int>(problem.explicit_names.size()),
                                input.path, result.start, result.end);
    return nle_report_document(input.title, body);
}

NleGraphHandOver nle_search_graph(const NleSearchResult& result)
{
    const QString name = QString::fromStdString(nle_var_names[1]);
    NleGraphHandOver graph;
    graph.y_values = Mat(1, kScanPoints);
    for (int i = 1; i <= kScanPoints; ++i) graph.y_values(1, i) = result.fs(i);
    graph.x_values = result.xs;
    graph.n_points = kScanPoints;
    graph.n_curves = 1;
    graph.caption = QStringLiteral("NLE Graph Solution #") + caption_number();
    graph.x_name = name;
    graph.y_names = {QString(), QStringLiteral("f(") + trim_blanks(name) + u')'};
    graph.n_functions = 1;
    graph.functions = {QString(), QStringLiteral("0")};
    graph.scatter_connected = true;
    graph.draw_points = false;
    return graph;
}

NleSolveOutcome single_equation_search(const NleSolveInput& input, clsParse& window_parser)
{
    const NleSearchResult result = nle_search(input, window_parser);
    NleSolveOutcome outcome;
    outcome.lower = result.lower;
    outcome.upper = result.upper;
    if (!result.completed) return outcome;
    outcome.report = nle_search_report(input, result);
    if (input.graph) outcome.graph = nle_search_graph(result);
    if (result.roots.empty() && result.one_sign) {
        outcome.notice = QStringLiteral("No solution was found.\r") +
                         one_sign_sentences(result, QString::fromStdString(nle_var_names[1])).join(u'\r');
    } else if (result.roots.empty()) {
        outcome.notice = QStringLiteral("No solution was found.\r");
        const QString reason = nle_end_reason(result.fallback_end, input.method, 0, kResidualShareLimit);
        if (!reason.isEmpty()) outcome.notice += reason + u'\r';
        outcome.notice += QStringLiteral("Give better first estimates and try again.");
    }
    return outcome;
}

// ---- A system

NleSystemResult nle_system_solve(const NleSolveInput& input, clsParse& window_parser)
{
    NleSystemResult result;
    eval_error_reported = false;
    fill_nle_tables(input.rows);
    const int n = nle_eq_count;
    if (n == 0) {
        guide_message(QStringLiteral("No nonlinear equations (Implicit equations) have been entered. Solution aborted."),
                      MsgIcon::Exclamation);
        return result;
    }
    result.implicit_rows.resize(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) result.implicit_rows[k - 1].guess = nle_values(k);
    if (!prepare_tables()) return result;

    MethodRun run;
    {
        eval_error_reported = false;
        const BusyCursor busy;
        result.start = clock().now();
        run = run_method(input.method, read_method_settings(input.method), n);
        result.end = clock().now();
    }
    if (eval_error_reported) {
        show_evaluation_failure(QString::fromStdString(eval_error_message), false);
        return result;
    }
    double share = 0;
    result.verdict = judge_solver_end(run.end, nle_values, nle_fvec, n, share);
    result.converged = system_converged(result.verdict, share);
    if (!result.converged && result.verdict == NleEnd::root) result.verdict = NleEnd::residuals_too_large;
    result.status = run.status;
    result.iterations = run.iterations;
    for (int k = 1; k <= n; ++k) {
        result.implicit_rows[k - 1].value = nle_values(k);
        result.implicit_rows[k - 1].residual = nle_fvec(k);
    }
    ExplicitValues(window_parser).eval_explicit_at(nle_values, result.explicit_values);
    result.completed = true;
    return result;
}

QString nle_system_report(const NleSolveInput& input, const NleSystemResult& result)
{
    const NleReportProblem problem = NleReportProblem::from_tables();
    QString body = nle_solution_title(NleReportPath::System);
    if (!result.converged)
        body += QStringLiteral(R"({\b  Solution did not converge !}\par {\b  Give better first estimates and try again.}\par \par )");
    if (input.method == kConstrained && result.status != kCnleConverged) {
        const QString sentence = cnle_status_sentence(result.status);
        if (!sentence.isEmpty()) body += sentence + kParEnd;
        body += kParEnd;
    }
    body += nle_value_table(kSolutionTableHeader, problem, result.implicit_rows, result.explicit_values);
    body += nle_report_title(NleReportPath::System, input.method_text);
    body += nle_heading_line(NleReportPath::System, QStringLiteral("Nonlinear equations "));
    body += nle_implicit_listing(problem);
    if (!problem.explicit_names.isEmpty()) {
        body += nle_heading_line(NleReportPath::System, QStringLiteral("Explicit equations "));
        body += nle_explicit_listing(problem);
    }
    body += nle_comments_block(NleReportPath::System, input.rows, input.row_numbers);
    if (input.method == kConstrained) {
        body += nle_heading_line(NleReportPath::System, QStringLiteral("Conditions for solution"));
        for (qsizetype k = 0; k < problem.implicit_names.size(); ++k) {
            body += QStringLiteral(R"({\cf3\f6  [%1] })").arg(k + 1);
            body += rtf_escape(problem.implicit_names.at(k));
            body += QStringLiteral(" : ");
            body += condition_text(nle_constraint_flags(static_cast<int>(k) + 1));
            body += kParEnd;
        }
        body += kParEnd;
    }
    body += nle_settings_section(input.method, result.iterations);
    body += nle_general_section(NleReportPath::System, std::nullopt, static_cast<int>(problem.implicit_names.size()),
                                static_cast<int>(problem.explicit_names.size()), input.path, result.start,
                                result.end);
    return nle_report_document(input.title, body);
}

NleSolveOutcome system_solution(const NleSolveInput& input, clsParse& window_parser)
{
    const NleSystemResult result = nle_system_solve(input, window_parser);
    NleSolveOutcome outcome;
    if (!result.completed) return outcome;
    outcome.report = nle_system_report(input, result);
    if (!result.converged)
        outcome.notice = QStringLiteral("The solution did not converge.\r") +
                         nle_end_reason(result.verdict, input.method, result.status, kResidualShareLimit) +
                         QStringLiteral("\rThe report shows the last point reached, not a solution.");
    return outcome;
}

}  // namespace kes
