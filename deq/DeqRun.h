#pragma once

// The pieces of the differential equations Solve command that need no window: the checks of the
// independent-variable fields, the methods and their settings, the record a run keeps of the
// problem it integrates, and the results built from the integrators' output store (per-variable
// summary, result-table texts, graph data, report body).

#include "numerics/NR_Types.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace kes {

// The three boxes of the independent variable and the interval.
enum class DeqField { none, indep_var, initial_value, final_value };

// The refusal of the independent-variable and interval fields, as typed; empty when they pass.
// The first failing check decides: empty name, invalid name (not trimmed), initial value, final
// value (a value that is text is named, an empty one called empty), an interval too long or too
// short to be integrated. refused_field, when given, tells the box to correct (the final value's
// for the interval).
QString deq_field_check_message(const QString& indep_var, const QString& initial_value, const QString& final_value,
                                DeqField* refused_field = nullptr);

// The refusal of an interval from x1 up to x2 whose length is beyond the range of numbers, or so
// close to 0 that its parts (the output spacing, the steps) are not; empty for any other, and for
// an interval that does not go up.
QString deq_interval_length_refusal(double x1, double x2);

// The methods, by their index in the window's list.
enum DeqMethod { kRkf45 = 0, kRkf56 = 1, kBulirschStoer = 2, kStiff = 3, kStiffBs = 4 };
// The methods' names, by DeqMethod, as the method list shows them.
inline constexpr const char* kDeqMethodTexts[] = {"RKF45", "RKF56", "BS", "STIFF", "STIFFBS"};
inline constexpr int kDeqMethodCount = 5;

// One setting of a method as the report names it.
struct DeqMethodSetting {
    const char* label;  // "Step size guess. h = "
    const char* key;    // settings key
};

// The settings a method reads, in the order of its integrator's arguments and of the report's
// Precision lines: (h, tetol) for the Runge-Kutta-Fehlberg pairs, (eps, h1, hmin) for the
// others.
std::vector<DeqMethodSetting> deq_method_settings(int method);

// BS, STIFF and STIFFBS count good and bad steps.
bool deq_method_counts_steps(int method);

// The numbers a method's integrator receives from its settings' values over the interval
// x1..x2. Only BS takes its first and minimum steps as fractions of the interval.
struct DeqIntegratorArguments {
    double h = 0.0;       // step size guess (RKF) or first step h1
    double tolerance = 0.0;  // tetol (RKF) or eps
    double hmin = 0.0;    // minimum step; unused by RKF
};
DeqIntegratorArguments deq_integrator_arguments(int method, const std::vector<QVariant>& values, double x1,
                                                double x2);

// The number of stored output points the settings ask for, within 20..500 whatever the stored
// value: the output spacing is the interval divided by it.
int deq_intermediate_points(const QVariant& value);

// A row of the problem grid that has a comment, for the report.
struct DeqCommentRow {
    QString number;    // the row-number column as shown
    QString equation;  // blanks trimmed
    QString comment;   // as typed
};

// What the results of a run say about the window: taken when the problem tables are built, so
// that edits and settings changed while the run lets events through never mislabel them.
struct DeqRunRecord {
    int solution_number = 0;
    int method = kRkf45;
    QString method_text;
    QString indep_text;  // the independent variable as typed
    double x_initial = 0.0;  // the interval's numbers
    double x_final = 0.0;
    QString title;
    QString path;
    QList<DeqCommentRow> comment_rows;
    std::vector<QVariant> setting_values;  // the method's settings, as deq_method_settings lists them
    int intermediate_points = 100;
    bool table = false;
    bool graph = false;
    bool report = true;
};

// What the integration itself gave besides the output store.
struct DeqRunFigures {
    int good_steps = 0;
    int bad_steps = 0;
    QDateTime start;
    QDateTime end;
};

// Initial, smallest, largest and final value of one variable over the stored points.
struct VarSummary {
    QString name;
    double initial_value = 0.0;
    double minimal_value = 0.0;
    double maximal_value = 0.0;
    double final_value = 0.0;
};

// The summary of every variable of the store, 1-based (element 0 unused): the independent
// variable (named indep_name), the differential variables, then the explicit ones in
// evaluation order.
std::vector<VarSummary> deq_var_summary(const QString& indep_name);

// The result table: "ODE Results: " method ", Solution #" number.
QString deq_table_caption(const DeqRunRecord& record);
// The header of columns 1 .. deq_count + deq_explicit_count + 1.
QStringList deq_table_header(const DeqRunRecord& record);
// Row k of the result table, columns 0 onwards: the row number, then every value of point k as
// format_number writes it, blanks trimmed.
QStringList deq_table_row(int k);

// The arguments of the graph window's start-up with a whole data matrix.
struct DeqResultGraph {
    QString caption;
    Mat data;                    // (column 1..n_curves + 1, point 1..n_points): x, then the curves
    std::vector<QString> names;  // 1..n_curves + 1, x first; element 0 unused
    int n_points = 0;
    int n_curves = 0;
    std::vector<bool> visible;   // 1..n_curves; element 0 unused
};
// The differential variables shown, the explicit ones present but hidden.
DeqResultGraph deq_result_graph(const DeqRunRecord& record);

// The report body: summary table, equations, comments, independent variable, precision,
// general figures. User text is escaped.
QString deq_report_body(const DeqRunRecord& record, const std::vector<VarSummary>& summary,
                        const DeqRunFigures& figures);

// Where a run that failed had got to: the independent variable at its last evaluation and, when
// the solution grows without bound there, the dependent variable that grows most and its value.
// It grows without bound when that value is 100 times or more the largest of the dependent
// variables at the last stored point half a spacing or more before: an exponential that grew so
// within one spacing would leave the range of numbers long before the interval's end.
struct DeqStop {
    double x = 0;
    QString growing;  // empty when nothing grows without bound
    double value = 0;
};
// From the store and the last evaluation of the integration just run; none before any evaluation.
std::optional<DeqStop> deq_stop_point();

// What a run that the integrator of `method` ended with the numerical message `stored` tells the
// user, when that message means the method could not go on (more steps than it allows, a step
// too small to move the independent variable or below BS's minimum, no step STIFF accepts)
// rather than a fault: what happened, where the run stopped (stop, when known) and where the
// interval ends (indep = x_final), and what to try, on two lines. A solution that grows without
// bound where the run stopped is told so, whatever the message: no method or tolerance passes a
// pole, a shorter interval ends before it. Empty for any other message.
QString deq_failure_guide(int method, const QString& stored, const QString& indep, double x_final,
                          const std::optional<DeqStop>& stop = std::nullopt);

}  // namespace kes
