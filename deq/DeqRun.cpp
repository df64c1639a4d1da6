/*
 * Turns the integrators' output store and the equation tables that the last run left in globals
 * into everything the Solve command shows without a window: field checks, method settings and
 * integrator arguments, a per-variable summary, result-table texts, graph data, the RTF report
 * body and guidance after a failed run. None of the functions keeps state of its own. The store
 * readers (point_value and its users) are meaningful only after an integration has filled the
 * store. deq_method_settings fixes one order of settings that deq_integrator_arguments, the
 * record's setting_values and the report's Precision lines all index by.
 */
#include "deq/DeqRun.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basReport.h"
#include "app/SettingPlaces.h"
#include "expr/basParse.h"
#include "numerics/NR_ODE.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace kes {

namespace {

// The narrowest the report's name column gets; the Variable heading is widened by however much
// name_column_width exceeds it.
constexpr int kLeastSummaryNameWidth = 9;
// Bounds on the stored output points; kMostPoints also sets the finest spacing that
// deq_interval_length_refusal must still be able to divide.
constexpr int kFewestPoints = 20;
constexpr int kMostPoints = 500;

const QLatin1String line_end(rtf_line_end);
// An RTF group in font f6 holding a blank, put before each detail line of the report.
const QLatin1String indent(R"({\f6  })");

// Table cells get format_number's text with the surrounding blanks trimmed.
QString plain_number(double value) { return trim_blanks(format_number(value)); }

QString from_std(const std::string& text) { return QString::fromStdString(text); }

// The values of every variable at point k, in table order: x, the differential variables, the
// explicit ones.
double point_value(int column, int k)
{
    // Columns run 0 = x, then 1..deq_count the differential variables, then the explicit ones
    // re-based to 1. With deq_count = 2, column 3 reads explicit variable 1.
    if (column == 0) return ode_xp(k);
    if (column <= deq_count) return ode_yp(column, k);
    return ode_explicit_p(column - deq_count, k);
}

// One column for x plus one for each differential and each explicit variable.
int variable_count() { return 1 + deq_count + deq_explicit_count; }


// A bracketed number in colour 3 and font f6, e.g. numbered(2) gives " [2] ".
QString numbered(int number) { return QStringLiteral(R"({\cf3\f6  [%1] })").arg(number); }

// Each row becomes two report lines: the bracketed number with the equation, then the italic
// comment. The comment is indented by as many blanks as the trimmed number has characters, so it
// sits under the equation. An empty list gives an empty string, which is what makes the report
// omit its Comments section.
QString comments_text(const QList<DeqCommentRow>& rows)
{
    QString text;
    for (const DeqCommentRow& row : rows) {
        const QString number = trim_blanks(row.number);
        text += QLatin1String(R"({\cf3\f6  [)") + rtf_escape(row.number) + QLatin1String("] }") +
                rtf_escape(row.equation) + line_end + QLatin1String(R"({\f6     )") + QString(number.size(), u' ') +
                u'}' + QLatin1String(R"({\i\cf6 )") + rtf_escape(row.comment) + QLatin1String(" }") + line_end;
    }
    return text;
}

}  // namespace

QString deq_field_check_message(const QString& indep_var, const QString& initial_value, const QString& final_value,
                                DeqField* refused_field)
{
    // The field is recorded only for a non-empty refusal, so a final interval check that passes
    // reports DeqField::none.
    const auto refuse = [refused_field](DeqField field, const QString& refusal) {
        if (refused_field) *refused_field = refusal.isEmpty() ? DeqField::none : field;
        return refusal;
    };
    if (indep_var.isEmpty()) return refuse(DeqField::indep_var, QStringLiteral("Independent variable field empty"));
    // The name is validated as typed, without trimming, so surrounding blanks make it invalid.
    if (!is_valid_variable_name(indep_var.toStdString()))
        return refuse(DeqField::indep_var, QStringLiteral("Independent variable field '") + indep_var +
                                               QStringLiteral("' contains invalid variable name"));
    const std::optional<double> x1 = start_value_number(initial_value);
    if (!x1)
        return refuse(DeqField::initial_value,
                      box_number_refusal(QStringLiteral("Initial integration data variable"),
                                         QStringLiteral("Initial integration data variable is empty or is not numeric"),
                                         initial_value));
    const std::optional<double> x2 = start_value_number(final_value);
    if (!x2)
        return refuse(DeqField::final_value,
                      box_number_refusal(QStringLiteral("Final integration data variable"),
                                         QStringLiteral("Final integration data variable is empty or is not numeric"),
                                         final_value));
    // An interval refusal is attributed to the final-value box; an empty result from the check
    // means everything passed.
    return refuse(DeqField::final_value, deq_interval_length_refusal(*x1, *x2));
}

QString deq_interval_length_refusal(double x1, double x2)
{
    // A reversed or empty interval, and a NaN bound, make this comparison false, so no refusal
    // comes from here.
    if (!(x2 > x1)) return {};
    const QString interval =
        QStringLiteral("The integration interval from ") + number_text(x1) + QStringLiteral(" to ") + number_text(x2);
    // The output points and the steps are parts of the interval's length, which must itself be
    // a number: an infinite one would never be covered.
    const double length = x2 - x1;
    if (!std::isfinite(length))
        return interval + QStringLiteral(" is too long: its length is beyond the range of numbers.");
    // Parts of a length this close to 0 are no longer numbers a step can be divided by.
    if (length / kMostPoints < std::numeric_limits<double>::min())
        return interval + QStringLiteral(" is too short: its length is too close to 0 to be divided into steps.");
    return {};
}

// The label goes into the report and the key into the settings store; the order matches the
// integrator's arguments.
std::vector<DeqMethodSetting> deq_method_settings(int method)
{
    static constexpr const char* kStep = "Step size guess. h = ";
    static constexpr const char* kTolerance = "Truncation error tolerance. eps = ";
    static constexpr const char* kAccuracy = "Independent variable accuracy. eps = ";
    static constexpr const char* kFirst = "First stepsize guess. h1 = ";
    static constexpr const char* kMinimum = "Minimum allowed stepsize. hmin = ";
    switch (method) {
    case kRkf45: return {{kStep, "RKF45_H"}, {kTolerance, "RKF45_TETOL"}};
    case kRkf56: return {{kStep, "RKF56_H"}, {kTolerance, "RKF56_TETOL"}};
    case kBulirschStoer: return {{kAccuracy, "bs_eps"}, {kFirst, "bs_h1"}, {kMinimum, "bs_hmin"}};
    case kStiff: return {{kAccuracy, "stiff_eps"}, {kFirst, "stiff_h1"}, {kMinimum, "stiff_hmin"}};
    case kStiffBs: return {{kAccuracy, "stiffbs_eps"}, {kFirst, "stiffbs_h1"}, {kMinimum, "stiffbs_hmin"}};
    default: return {};
    }
}

bool deq_method_counts_steps(int method)
{
    return method == kBulirschStoer || method == kStiff || method == kStiffBs;
}

DeqIntegratorArguments deq_integrator_arguments(int method, const std::vector<QVariant>& values, double x1,
                                                double x2)
{
    // A value missing from the list reads as 0.
    const auto value = [&values](std::size_t i) { return i < values.size() ? variant_to_double(values[i]) : 0.0; };
    DeqIntegratorArguments arguments;
    // The RKF pairs store (h, tolerance); the other methods store (eps, h1, hmin), so for them the
    // tolerance comes first.
    if (method == kRkf45 || method == kRkf56) {
        arguments.h = value(0);
        arguments.tolerance = value(1);
        return arguments;
    }
    arguments.tolerance = value(0);
    arguments.h = value(1);
    arguments.hmin = value(2);
    // Only BS scales by the interval length: h1 = 0.01 over 0..50 becomes a first step of 0.5.
    if (method == kBulirschStoer) {
        arguments.h *= x2 - x1;
        arguments.hmin *= x2 - x1;
    }
    return arguments;
}

int deq_intermediate_points(const QVariant& value)
{
    // Read as a number first: a hand-edited store may hold anything, and neither 0 (a division
    // by zero) nor a negative count (points stored backwards) may reach the integrators.
    const double points = std::nearbyint(variant_to_double(value));
    // E.g. a stored 0 gives 20, 1000 gives 500, and 99.6 rounds to 100.
    return static_cast<int>(std::clamp(points, double(kFewestPoints), double(kMostPoints)));
}

std::vector<VarSummary> deq_var_summary(const QString& indep_name)
{
    // One element more than there are variables, because element 0 stays unused and variable
    // columns start at 1.
    std::vector<VarSummary> summary(static_cast<std::size_t>(variable_count()) + 1);
    for (int column = 0; column < variable_count(); ++column) {
        VarSummary& v = summary[static_cast<std::size_t>(column) + 1];
        if (column == 0)
            v.name = indep_name;
        else if (column <= deq_count)
            v.name = from_std(deq_var_names[static_cast<std::size_t>(column)]);
        else
            v.name = from_std(deq_explicit_names[static_cast<std::size_t>(column - deq_count)]);
        // Initial is stored point 1 and final is point ode_kount. Min and max start from the final
        // value, then every point is scanned.
        v.initial_value = point_value(column, 1);
        v.final_value = point_value(column, ode_kount);
        v.minimal_value = v.final_value;
        v.maximal_value = v.final_value;
        for (int k = 1; k <= ode_kount; ++k) {
            const double x = point_value(column, k);
            if (x < v.minimal_value) v.minimal_value = x;
            if (x > v.maximal_value) v.maximal_value = x;
        }
    }
    return summary;
}

QString deq_table_caption(const DeqRunRecord& record)
{
    return QStringLiteral("ODE Results: ") + record.method_text + QStringLiteral(", Solution #") +
           QString::number(record.solution_number);
}

QStringList deq_table_header(const DeqRunRecord& record)
{
    // Entry 0 is the independent variable as typed; the name arrays are 1-based, hence the loops
    // from 1.
    QStringList header{record.indep_text};
    for (int i = 1; i <= deq_count; ++i) header << from_std(deq_var_names[static_cast<std::size_t>(i)]);
    for (int j = 1; j <= deq_explicit_count; ++j) header << from_std(deq_explicit_names[static_cast<std::size_t>(j)]);
    return header;
}

QStringList deq_table_row(int k)
{
    QStringList row;
    row.reserve(variable_count() + 1);
    // Column 0 is the row number k, and the values start at column 1.
    row << QString::number(k);
    for (int column = 0; column < variable_count(); ++column) row << plain_number(point_value(column, k));
    return row;
}

DeqResultGraph deq_result_graph(const DeqRunRecord& record)
{
    DeqResultGraph graph;
    graph.caption = QStringLiteral("ODE Results Graph, Solution #") + QString::number(record.solution_number);
    // Every stored point becomes a graph point; the curves are all dependent variables,
    // differential and explicit.
    graph.n_points = ode_kount;
    graph.n_curves = deq_count + deq_explicit_count;
    graph.data.redim(graph.n_curves + 1, graph.n_points);
    for (int column = 0; column <= graph.n_curves; ++column)
        for (int k = 1; k <= graph.n_points; ++k) graph.data(column + 1, k) = point_value(column, k);
    graph.names.assign(static_cast<std::size_t>(graph.n_curves) + 2, QString());
    // The graph names x by the stored independent name, while the table header uses the text as
    // typed.
    graph.names[1] = from_std(deq_indep_name);
    const QStringList header = deq_table_header(record);
    // Header entry i is variable i, which becomes graph name i + 1, after x.
    for (int i = 1; i <= graph.n_curves; ++i) graph.names[static_cast<std::size_t>(i) + 1] = header.at(i);
    graph.visible.assign(static_cast<std::size_t>(graph.n_curves) + 1, false);
    // visible is indexed by curve 1..n_curves; only the first deq_count curves, the differential
    // ones, are shown.
    for (int i = 1; i <= deq_count; ++i) graph.visible[static_cast<std::size_t>(i)] = true;
    return graph;
}

QString deq_report_body(const DeqRunRecord& record, const std::vector<VarSummary>& summary,
                        const DeqRunFigures& figures)
{
    const QString indep = rtf_escape(from_std(deq_indep_name));
    QString body = QLatin1String(R"({\b\cf1\f5\fs20\ul Calculated values of the DEQ variables})") + line_end + line_end;
    QStringList names;
    // Summary element 0 is unused, so names and the number vectors below start at element 1.
    for (std::size_t i = 1; i < summary.size(); ++i) names << summary[i].name;
    const int name_width = name_column_width(names, kLeastSummaryNameWidth);
    // Each column of numbers as wide as its widest number, the headings after it moved as far.
    std::vector<double> initial, minimal, maximal, final;
    for (std::size_t i = 1; i < summary.size(); ++i) {
        initial.push_back(summary[i].initial_value);
        minimal.push_back(summary[i].minimal_value);
        maximal.push_back(summary[i].maximal_value);
        final.push_back(summary[i].final_value);
    }
    // Each number column gives padded cells and, through extra(), how much wider it is than its
    // heading; that widens the heading that follows.
    const NumberColumn columns[] = {number_column(initial), number_column(minimal), number_column(maximal),
                                    number_column(final)};
    QString heading = widen_heading(QLatin1String(R"( {\f6\cf1 {\ul Variable}  {\ul initial value}  {\ul minimal value}  )"
                                                 R"({\ul maximal value}  {\ul final value}})"),
                                    QLatin1String("Variable"), name_width - kLeastSummaryNameWidth);
    heading = widen_heading(heading, QLatin1String("initial value"), columns[0].extra());
    heading = widen_heading(heading, QLatin1String("minimal value"), columns[1].extra());
    heading = widen_heading(heading, QLatin1String("maximal value"), columns[2].extra());
    body += heading + line_end;
    const QLatin1String gaps[] = {QLatin1String("  "), QLatin1String("     "), QLatin1String("     "),
                                  QLatin1String("    ")};
    for (std::size_t i = 1; i < summary.size(); ++i) {
        body += QLatin1String(" {\\f6 ") + name_cell(summary[i].name, name_width);
        // summary is 1-based, while the cells are 0-based, hence i - 1.
        for (int c = 0; c < 4; ++c) body += gaps[c] + columns[c].cells.at(static_cast<qsizetype>(i) - 1);
        body += u'}' + line_end;
    }

    body += line_end + QLatin1String(R"({\b\cf1\f5\fs20\ul ODE Report ()") + rtf_escape(record.method_text) +
            QLatin1String(")}") + line_end + line_end;
    body += QLatin1String(R"({\cf1  Differential equations as entered by the user})") + line_end;
    for (int i = 1; i <= deq_count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        body += numbered(i) + QLatin1String("d(") + rtf_escape(from_std(deq_var_names[k])) + QLatin1String(")/d(") +
                indep + QLatin1String(") = ") + rtf_escape(from_std(deq_rhs_texts[k])) + line_end;
    }
    body += line_end + QLatin1String(R"({\cf1  Explicit equations as entered by the user})") + line_end;
    for (int j = 1; j <= deq_explicit_count; ++j) {
        const auto k = static_cast<std::size_t>(j);
        body += numbered(j) + rtf_escape(from_std(deq_explicit_names[k])) + QLatin1String(" = ") +
                rtf_escape(from_std(deq_explicit_texts[k])) + line_end;
    }
    body += line_end;

    const QString comments = comments_text(record.comment_rows);
    // The Comments heading appears only when some row has a comment.
    if (!comments.isEmpty()) body += QLatin1String(R"({\cf1  Comments})") + line_end + comments + line_end;

    body += QLatin1String(R"({\cf1  Independent variable })") + line_end;
    body += indent + QLatin1String("variable name : ") + indep + line_end;
    body += indent + QLatin1String("initial value : ") + number_text(record.x_initial) + line_end;
    body += indent + QLatin1String("final value : ") + number_text(record.x_final) + line_end;

    body += line_end + QLatin1String(R"({\cf1  Precision })") + line_end;
    const std::vector<DeqMethodSetting> settings = deq_method_settings(record.method);
    for (std::size_t i = 0; i < settings.size(); ++i) {
        // A setting with no stored value prints as an empty QVariant's text.
        const QVariant value = i < record.setting_values.size() ? record.setting_values[i] : QVariant();
        body += indent + QLatin1String(settings[i].label) + rtf_escape(variant_to_text(value)) + line_end;
    }
    // Good and bad step counts are printed only for BS, STIFF and STIFFBS.
    if (deq_method_counts_steps(record.method)) {
        body += indent + QLatin1String("Good steps = ") + QString::number(figures.good_steps) + line_end;
        body += indent + QLatin1String("Bad steps = ") + QString::number(figures.bad_steps) + line_end;
    }

    body += line_end + QLatin1String(R"({\cf1  General})") + line_end;
    body += indent + QLatin1String("number of differential equations: ") + QString::number(deq_count) + line_end;
    body += indent + QLatin1String("number of explicit equations: ") + QString::number(deq_explicit_count) + line_end;
    body += elapsed_time_line(figures.start, figures.end, ElapsedLabel::CourierIndent, SameSecond::NoLine);
    // A problem never saved has an empty path and gets no data-file line.
    if (!record.path.isEmpty()) body += indent + QLatin1String("Data file: ") + rtf_escape(record.path) + line_end;
    return body;
}

std::optional<DeqStop> deq_stop_point()
{
    // Empty before any evaluation: nothing is known about where a run got to.
    if (ode_last_y.empty()) return std::nullopt;
    DeqStop stop;
    stop.x = ode_last_x;
    // ode_last_y is 0-based: index i holds differential variable i + 1, which is why the name
    // below takes largest + 1.
    int largest = 0;
    for (int i = 1; i < static_cast<int>(ode_last_y.size()); ++i)
        if (std::fabs(ode_last_y[static_cast<std::size_t>(i)]) > std::fabs(ode_last_y[static_cast<std::size_t>(largest)]))
            largest = i;
    const double value = ode_last_y[static_cast<std::size_t>(largest)];
    // The last stored point clearly before the stop. BS stores the point it stopped at, which its
    // last trial steps may have passed.
    int before = ode_kount;
    // Walks back past stored points within half a spacing of the stop. If the last stored point is
    // one of them, the stop takes its x. E.g. dxsav = 0.1 and a stop at 2.03 with a last point at
    // 2.0: the stop becomes 2.0 and before moves to the point at 1.9.
    while (before >= 1 && std::fabs(ode_xp(before) - stop.x) < 0.5 * std::fabs(ode_dxsav)) {
        if (before == ode_kount) stop.x = ode_xp(before);
        --before;
    }
    // With no stored point clearly earlier there is nothing to compare against, so no growth is
    // reported.
    if (before < 1) return stop;
    double earlier = 0;
    for (int i = 1; i <= static_cast<int>(ode_last_y.size()) && i <= deq_count; ++i)
        earlier = std::max(earlier, std::fabs(ode_yp(i, before)));
    // E.g. earlier largest 3 and value 450 counts as growth; a value of 90 does not, being below
    // 100 however small earlier is. A NaN value fails the first test.
    if (!(std::fabs(value) >= 100.0 * earlier) || std::fabs(value) < 100.0) return stop;
    stop.growing = QString::fromStdString(deq_var_names[static_cast<std::size_t>(largest + 1)]);
    stop.value = value;
    return stop;
}

QString deq_failure_guide(int method, const QString& stored, const QString& indep, double x_final,
                          const std::optional<DeqStop>& stop)
{
    // An index outside the method list gives an empty method name in the text.
    const QString method_text = method >= 0 && method < static_cast<int>(std::size(kDeqMethodTexts))
                                    ? QLatin1String(kDeqMethodTexts[method])
                                    : QString();
    // Where it stopped, to as many digits as a reader takes in.
    const auto short_text = [](double x) { return number_text(QString::number(x, 'g', 8).toDouble()); };
    // Without a stop the text simply omits where the run stopped.
    const QString at = stop ? QStringLiteral(" at ") + indep + QStringLiteral(" = ") + short_text(stop->x) : QString();
    // Growth without bound overrides whatever message the integrator left.
    if (stop && !stop->growing.isEmpty())
        return QStringLiteral("The ") + method_text + QStringLiteral(" integration stopped") + at +
               QStringLiteral(", before ") + indep + QStringLiteral(" = ") + number_text(x_final) +
               QStringLiteral(": the solution grows without bound there (") + stop->growing + QStringLiteral(" = ") +
               short_text(stop->value) + QStringLiteral(").\rNo method or tolerance passes such a point: try a "
                                                        "shorter interval, one that ends before ") +
               indep + QStringLiteral(" = ") + short_text(stop->x) + u'.';
    // Where a looser tolerance is set, as the settings window shows it.
    const auto looser = [](const char* tolerance_key) {
        return QStringLiteral("a looser tolerance (a larger ") + setting_place(QLatin1String(tolerance_key)) + u')';
    };
    // With a stop place the sentence reads "stopped at x = 2, before x = 10."; without one it
    // reads "stopped before x = 10.".
    const QString end = QStringLiteral(" and stopped") + at + (stop ? QStringLiteral(", before ") : QStringLiteral(" before ")) +
                        indep + QStringLiteral(" = ") + number_text(x_final) + u'.';
    // Messages are matched exactly, except the too-many-steps one, which is matched by its ending
    // so that a prefix can differ between integrators.
    if (stored == QLatin1String("RKF: step size too small to move x in rkf"))
        return QStringLiteral("The ") + method_text + QStringLiteral(" integration needed a step too small to move ") +
               indep + end + QStringLiteral("\rTry another method.");
    const bool too_many_steps = stored.endsWith(QLatin1String("Too many steps in routine odeint"));
    if (method == kBulirschStoer && too_many_steps)
        return QStringLiteral("The integration needed more steps than the BS method allows") + end + u'\r' +
               QStringLiteral("The problem may be stiff: try the STIFF or STIFFBS method, or ") + looser("BS_eps") + u'.';
    if (method == kBulirschStoer && stored == QLatin1String("ODEINT_BS: Step size too small in odeint"))
        return QStringLiteral("The integration needed a step below the smallest the BS method allows") + end +
               u'\r' + QStringLiteral("The problem may be stiff: try the STIFF or STIFFBS method, or ") + looser("BS_eps") +
               u'.';
    if (method == kStiff && too_many_steps)
        return QStringLiteral("The integration needed more steps than the STIFF method allows") + end + u'\r' +
               QStringLiteral("Try the STIFFBS method, or ") + looser("Stiff_eps") + u'.';
    if (method == kStiff && (stored == QLatin1String("STIFF: exceeded MAXTRY in stiff") ||
                             stored == QLatin1String("STIFF: stepsize not significant in stiff")))
        return QStringLiteral("The integration found no step that the STIFF method accepts") + end + u'\r' +
               QStringLiteral("Try the STIFFBS method, or ") + looser("Stiff_eps") + u'.';
    if (method == kStiffBs && too_many_steps)
        return QStringLiteral("The integration needed more steps than the STIFFBS method allows") + end + u'\r' +
               QStringLiteral("Try ") + looser("StiffBS_eps") + QStringLiteral(", or a shorter interval.");
    // Any other message, or a known message from a method it does not belong to, gets no guidance.
    return {};
}

}  // namespace kes
