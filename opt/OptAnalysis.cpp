#include "opt/OptAnalysis.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_OPT.h"

#include <QSet>

#include <string>

namespace kes {

namespace {

const QString kInitialisationMark = QStringLiteral("(0)=");

// Run-time errors of a solve that the tables cannot take.
constexpr int kTypeMismatch = 13;
constexpr int kInvalidRow = 5;

// Names in order of first appearance, each once.
class NameSet {
public:
    void add(const QString& name)
    {
        if (!seen_.contains(name)) {
            seen_.insert(name);
            names_ << name;
        }
    }
    void add(const QStringList& names)
    {
        for (const QString& name : names) add(name);
    }
    const QStringList& names() const { return names_; }

private:
    QSet<QString> seen_;
    QStringList names_;
};

// The variables an expression uses, or the checker's message when its syntax is wrong. No
// variable table is consulted: an undefined name is the analysis' business, not a syntax error.
struct SyntaxCheck {
    bool ok = false;
    QStringList variables;
    QString message;
};

SyntaxCheck check_expression(const QString& expression)
{
    static const clsParse no_table;
    int count = 0;
    std::vector<std::string> names;
    std::string message;
    SyntaxCheck result;
    check_syntax(expression.toStdString(), count, names, result.ok, message, no_table, false);
    if (!result.ok) {
        result.message = QString::fromStdString(message);
        return result;
    }
    // A text that reads well can still hold more than a parse tree does: Solve would refuse it.
    if (const QString too_long = syntax_fault(expression); !too_long.isEmpty()) {
        result.ok = false;
        result.message = too_long;
        return result;
    }
    for (int i = 1; i <= count; ++i) result.variables << QString::fromStdString(names[static_cast<std::size_t>(i)]);
    return result;
}

// The text after the first "=", without blanks at its ends.
QString after_equals(const QString& text) { return trim_blanks(text.mid(text.indexOf(u'=') + 1)); }

// The variable the editor's duplicate search compares, read from a blank-free text: before the
// first "(" of an initialisation, before the first "=" of an explicit equation.
std::optional<QString> compared_variable(const QString& bare)
{
    if (bare.contains(kInitialisationMark)) return bare.left(bare.indexOf(u'('));
    if (bare.contains(u'=')) return bare.left(bare.indexOf(u'='));
    return std::nullopt;
}

// Why the initialisation row text cannot be taken: its value (the text after its first "=") is
// not a number Solve can read.
QString row_initial_value_refusal(const QString& text)
{
    return initial_value_refusal(trim_blanks(text.left(text.indexOf(u'('))), after_equals(text));
}

QString no_equals_message()
{
    return QStringLiteral("No \"=\" sign entered. \r"
                          "You must enter either an explicit equation or a variable initialization expression.\r"
                          "\r"
                          "<var name> = <math expression>\r"
                          "   OR \r"
                          "<var name>(0) = <initialization number>");
}

}  // namespace

std::vector<OptGridRow> opt_problem_rows(const std::vector<OptGridRow>& grid_rows)
{
    std::vector<OptGridRow> rows;
    for (const OptGridRow& row : grid_rows)
        if (!row.text.isEmpty()) rows.push_back(row);
    return rows;
}

bool is_initialisation_row(const QString& text) { return strip_whitespace(text).contains(kInitialisationMark); }

std::optional<QString> opt_row_variable(const QString& text)
{
    const QString bare = strip_whitespace(text);
    const qsizetype mark = bare.indexOf(kInitialisationMark);
    if (mark >= 0) return bare.left(mark);
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    return trim_blanks(text.left(equals));
}

OptAnalysis analyse_opt_problem(const std::vector<OptGridRow>& rows, const QString& target)
{
    OptAnalysis a;
    NameSet initialised, explicit_names, target_names, all_names;
    QSet<QString> defined;

    for (const OptGridRow& row : rows) {
        const std::optional<QString> variable = opt_row_variable(row.text);
        if (!variable) continue;  // no "=": it defines nothing and uses nothing
        defined.insert(*variable);
        if (is_initialisation_row(row.text)) {
            // A value Solve cannot read (a file or a paste can bring one) leaves a problem that
            // cannot be solved as it stands.
            const QString bare = strip_whitespace(row.text);
            if (!opt_initial_value(bare.mid(bare.indexOf(kInitialisationMark) + kInitialisationMark.size()))) {
                a.failure = QStringLiteral("Error in Equation ") + row.number + QStringLiteral(".\r") +
                            row_initial_value_refusal(row.text);
                return a;
            }
            initialised.add(*variable);
            continue;
        }
        const QString right = after_equals(row.text);
        // In the editor's words: "w = w = 2" gets the row to write, not the checker's "==".
        if (const QString fault = explicit_value_fault(*variable, right); !fault.isEmpty()) {
            a.failure = QStringLiteral("Error in Equation ") + row.number + QStringLiteral(".\r") + fault;
            return a;
        }
        all_names.add(check_expression(right).variables);
        all_names.add(*variable);
        explicit_names.add(*variable);
        // x = -1.2 where x(0) = -1.2 was meant.
        if (a.initial_value_suggestion.isEmpty() && is_numeric_text(right))
            a.initial_value_suggestion = *variable + QStringLiteral("(0) = ") + right;
    }

    const SyntaxCheck check = check_expression(trim_blanks(target));
    // Its value is minimised: a comparison, or "=", there is refused with the form to write.
    const QString value_fault = target_value_fault(trim_blanks(target));
    if (!check.ok || !value_fault.isEmpty()) {
        a.failure = QStringLiteral("Target Function Error.\r") + (value_fault.isEmpty() ? check.message : value_fault);
        return a;
    }
    target_names.add(check.variables);

    all_names.add(initialised.names());
    all_names.add(explicit_names.names());
    all_names.add(target_names.names());

    a.checked = true;
    a.initialised = initialised.names();
    a.explicit_names = explicit_names.names();
    a.target_names = target_names.names();
    a.all_names = all_names.names();
    for (const QString& name : a.all_names)
        if (!defined.contains(name)) a.undefined << name;
    // A name both initialised and defined explicitly counts twice, so it never adds up. Without
    // a decision variable there is nothing to minimise over.
    a.complete = a.initialised.size() + a.explicit_names.size() == a.all_names.size() && !a.all_names.isEmpty() &&
                 a.undefined.isEmpty() && !a.initialised.isEmpty();
    return a;
}

std::vector<double> fill_opt_tables(const std::vector<OptGridRow>& rows)
{
    std::vector<double> guesses;
    opt_var_count = 0;
    opt_explicit_count = 0;
    for (const OptGridRow& row : rows) {
        if (is_initialisation_row(row.text)) {
            const QString bare = strip_whitespace(row.text);
            const qsizetype mark = bare.indexOf(kInitialisationMark);
            const QString name = bare.left(mark);
            const std::optional<double> value = opt_initial_value(bare.mid(mark + kInitialisationMark.size()));
            if (!value)
                throw RuntimeError(kTypeMismatch,
                                   "Type mismatch: the initial value of " + name.toStdString() + " is not a number.");
            ++opt_var_count;
            opt_var_names(opt_var_count) = name.toStdString();
            opt_initial_values(opt_var_count) = *value;
            guesses.push_back(*value);
        } else {
            if (!row.text.contains(u'='))
                throw RuntimeError(kInvalidRow, "Equation " + row.number.toStdString() + " has no \"=\" sign.");
            ++opt_explicit_count;
            opt_split_explicit_row(row.text.toStdString(), opt_explicit_names(opt_explicit_count),
                                   opt_explicit_texts(opt_explicit_count));
        }
    }
    return guesses;
}

QString opt_missing_initial_value(const OptAnalysis& a)
{
    if (a.initial_value_suggestion.isEmpty())
        return QStringLiteral("No initial value: write each variable to vary as name(0) = value");
    return QStringLiteral("No initial value: write it as ") + a.initial_value_suggestion;
}

QString opt_status_panel(const OptAnalysis& a, int panel)
{
    switch (panel) {
    case 1: return QStringLiteral("Initialized Target Variables: %1 ").arg(a.initialised.size());
    case 2: return QStringLiteral("Auxiliary Equations: %1 ").arg(a.explicit_names.size());
    case 3:
        if (a.complete) return {};
        if (a.all_names.isEmpty()) return QStringLiteral("No Variables entered.");
        if (a.undefined.isEmpty()) return a.initialised.isEmpty() ? opt_missing_initial_value(a) : QString();
        if (a.undefined.size() == 1) return QStringLiteral("Undefined Variable: ") + a.undefined.first();
        return QStringLiteral("Undefined Variables: ") + a.undefined.join(QStringLiteral(", "));
    default: return {};
    }
}

QString opt_variables_summary(const OptAnalysis& a)
{
    const QString nl = QStringLiteral("\r\n");
    const auto section = [&nl](const QString& heading, const QStringList& names) {
        return heading + nl + QStringLiteral("  ") + names.join(QStringLiteral(", ")) + nl;
    };
    QString text = section(QStringLiteral("Initialized variables:"), a.initialised) +
                   section(QStringLiteral("Target Function variables:"), a.target_names) +
                   section(QStringLiteral("Explicit variables:"), a.explicit_names);
    if (!a.undefined.isEmpty())
        return text + section(QStringLiteral("Not Initialized variables:"), a.undefined) + nl +
               QStringLiteral("Warning: Undefined variables exist.");
    if (a.initialised.isEmpty()) return text + nl + opt_missing_initial_value(a);
    return text + nl + QStringLiteral("All the variables have been properly initialized.") + nl;
}

std::optional<QString> refuse_opt_equation(const QString& text, const std::vector<OptGridRow>& grid_rows,
                                           int edit_row)
{
    const QString bare = strip_whitespace(text);
    const std::optional<QString> candidate = compared_variable(bare);
    if (!candidate) return no_equals_message();
    // The editor takes any character: a name that is no variable name is refused here, as the
    // variable analysis will read it.
    if (const std::optional<QString> name = opt_row_variable(text); name && !is_valid_variable_name(name->toStdString()))
        return variable_format_message(*name);

    for (int row = 1; row <= static_cast<int>(grid_rows.size()); ++row) {
        if (row == edit_row) continue;
        const OptGridRow& other = grid_rows[static_cast<std::size_t>(row - 1)];
        if (compared_variable(strip_whitespace(other.text)) == candidate)
            return QStringLiteral("The variable <") + *candidate +
                   QStringLiteral("> has been already defined in equation ") + other.number + u'.';
    }

    if (!bare.contains(kInitialisationMark)) {
        // The whole equation typed after the name ("w = w = 2") is answered with the row to write,
        // as every editor of an explicit equation answers it.
        const QString fault = explicit_value_fault(opt_row_variable(text).value_or(QString()), after_equals(text));
        return fault.isEmpty() ? std::nullopt : std::optional<QString>(fault);
    }
    if (opt_initial_value(after_equals(text))) return std::nullopt;
    return row_initial_value_refusal(text);
}

std::optional<double> opt_initial_value(const QString& value)
{
    return start_value_number(strip_whitespace(value));
}

}  // namespace kes
