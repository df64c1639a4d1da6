#include "app/ToldFailure.h"

#include "app/SettingPlaces.h"
#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"

#include <cmath>

namespace kes {

std::optional<QString> told_failure_message(const std::exception& failure)
{
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    if (!error || error->number() != RuntimeError::kUserError) return std::nullopt;
    // nrerror raises its message as the description too; an 8888 raised elsewhere carries its text
    // only there, while nr_error_message may still hold an older run's.
    return QString::fromStdString(error->description());
}

QString told_failure_text(const QString& what, const QString& message, const QString& advice)
{
    QString text = what + QStringLiteral(" stopped: ") + message;
    if (!advice.isEmpty()) text += u'\r' + advice;
    return text;
}

bool is_circular_definition(const QString& message)
{
    return message.startsWith(QLatin1String("Circular definition of explicit variables not allowed."));
}

QString circular_definition_advice()
{
    return QStringLiteral("Define each explicit variable without using itself, directly or through the other "
                          "explicit equations.");
}

QString larger_limit_advice(const QString& setting_key)
{
    return QStringLiteral("a larger iteration limit (") + setting_place(setting_key) + u')';
}

bool is_overflow(const std::exception& failure)
{
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    return error && error->number() == RuntimeError::kOverflow;
}

clsParse table_at_evaluation_failure(const clsParse& table)
{
    clsParse at = table;
    for (const NamedValue& variable : eval_error_values) {
        bool found = false;
        at.get_var(variable.name, found);
        if (found) at.modify_add_var_value(variable.name, variable.value);
    }
    return at;
}

namespace {

// "x = 1000, y = 1" for the names the table holds, each once.
QString values_text(const clsParse& table, const QStringList& names)
{
    QStringList shown;
    QStringList parts;
    for (const QString& name : names) {
        if (shown.contains(name)) continue;
        bool found = false;
        const double value = table.get_var(name.toStdString(), found);
        if (!found) continue;
        shown << name;
        parts << name + QStringLiteral(" = ") + number_text(value);
    }
    return parts.join(QLatin1String(", "));
}

QStringList used_names(const std::string& expression)
{
    static const clsParse no_table;
    int count = 0;
    std::vector<std::string> names;
    bool ok = false;
    std::string message;
    check_syntax(expression, count, names, ok, message, no_table, false);
    QStringList used;
    for (int i = 1; ok && i <= count; ++i) used << QString::fromStdString(names[static_cast<std::size_t>(i)]);
    return used;
}

}  // namespace

QString overflow_failure_text(const QString& meaning, const clsParse& table,
                              const std::vector<EvaluatedEquation>& equations, const QStringList& first_names)
{
    clsParse at = table;  // the explicit values found on the way go into a copy
    QStringList defined;
    const EvaluatedEquation* largest = nullptr;  // the equation of the largest value, where all can be evaluated
    double largest_value = 0;
    for (const EvaluatedEquation& equation : equations) {
        bool ok = false;
        std::string message;
        double value = 0;
        at.Solve_expression(equation.expression, ok, message, value);
        if (!ok || !std::isfinite(value)) {
            const QString values = values_text(at, first_names + used_names(equation.expression));
            return QStringLiteral("The values went beyond the range of numbers in\r") + equation.row +
                   (values.isEmpty() ? QString() : QStringLiteral("\rat ") + values) + QStringLiteral(".\r") + meaning;
        }
        if (!equation.defined.empty()) {
            at.modify_add_var_value(equation.defined, value);
            defined << QString::fromStdString(equation.defined);
        }
        if (std::fabs(value) > std::fabs(largest_value)) {
            largest = &equation;
            largest_value = value;
        }
    }
    // Each value is a number there: the method's arithmetic on them ran over, the largest first.
    const QString values = values_text(table, first_names + defined);
    return QStringLiteral("The values went beyond the range of numbers") +
           (values.isEmpty() ? QString() : QStringLiteral(" at ") + values) +
           (largest ? QStringLiteral(", where\r") + largest->row + QStringLiteral("\ris ") + number_text(largest_value)
                    : QString()) +
           QStringLiteral(".\r") + meaning;
}

}  // namespace kes
