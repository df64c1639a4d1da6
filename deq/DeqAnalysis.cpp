/*
 * Checks the text of a differential-equation problem (its rows, start values, independent variable
 * and interval) before Solve. analyse_deq_problem gathers every name the rows define or use into
 * one clsParse table, compares counts and sets, and fills a DeqAnalysis: undefined and multiply
 * defined names, the first faulty row or initial value, whether the problem is solvable, the
 * status panel's message and Solve's refusal. The panel message and the refusal are each the first
 * fault found in a fixed order of checks, and the two orders differ. deq_variable_listing writes
 * that analysis as RTF, one section per kind of name followed by warnings.
 */
#include "deq/DeqAnalysis.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "deq/DeqRun.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "platform/RichTextWriter.h"

#include <QHash>
#include <QSet>

#include <string>
#include <vector>

namespace kes {

namespace {

// The number of an interval box, read only once the box is known to hold one.
double interval_value(const QString& text) { return start_value_number(text).value_or(0.0); }

// Strictly greater, so equal values fail, e.g. 0 to 0; text that is not a number reads as 0
// through interval_value.
bool final_after_initial(const DeqProblemText& problem)
{
    return interval_value(problem.final_value) > interval_value(problem.initial_value);
}

bool valid_name(const QString& name) { return is_valid_variable_name(name.toStdString()); }

// "Undefined Variable: k " or "Undefined Variables: k, a ".
QString name_list_message(const QString& one, const QString& several, const QStringList& names)
{
    return (names.size() == 1 ? one : several) + names.join(QStringLiteral(", ")) + u' ';
}

// The first initial value of a differential row among the scanned rows that Solve cannot start
// from: what Solve (F5) says, in the words of every problem window, and what the status bar
// says. Both empty when there is none.
void find_initial_value_fault(const DeqProblemText& problem, const QStringList& scanned, DeqAnalysis& a)
{
    // Only the first faulty row is reported, since the loop returns once both messages are filled.
    // A row with no cell in values gets an empty string, which deq_initial_value reads as 0, so it
    // is never a fault.
    for (qsizetype k = 0; k < scanned.size(); ++k) {
        const QString& row = scanned.at(k);
        const QString cell = problem.values.value(k);
        // Rows that are not differential carry no initial value; a differential row is a fault
        // only when deq_initial_value gives no number.
        if (equation_row_kind(row) != EquationRowKind::Differential || deq_initial_value(cell)) continue;
        // Rows are numbered from 1 in the messages.
        const QString number = QString::number(k + 1);
        a.value_fault = equation_initial_value_refusal(number, defined_variable(row), cell);
        a.value_fault_panel = equation_initial_value_panel(number, QStringLiteral("initial value"), cell);
        return;
    }
}

// Why the interval is too long or too short to be integrated, as the fields' check says it.
QString interval_length_refusal(const DeqProblemText& problem)
{
    return deq_interval_length_refusal(interval_value(problem.initial_value), interval_value(problem.final_value));
}

// The status panel's message is the first that applies in this order: undefined names, names
// defined twice, initial values, variable count, then the interval fields. It is empty when none
// applies.
QString panel3_message(const DeqProblemText& problem, const DeqAnalysis& a, const QString& indep)
{
    if (!a.undefined_names.isEmpty())
        return name_list_message(QStringLiteral("Undefined Variable: "), QStringLiteral("Undefined Variables: "),
                                 a.undefined_names);
    if (!a.multiply_defined_names.isEmpty())
        return name_list_message(QStringLiteral("Variable defined more than once: "),
                                 QStringLiteral("Variables defined more than once: "), a.multiply_defined_names);
    if (!a.value_fault.isEmpty()) return a.value_fault_panel;
    const int equations = a.differential_count + a.explicit_count;
    // Each equation defines one variable and the independent variable is one more: 2 differential
    // rows and 1 explicit row with t need total 4. When the count is off, only a clash with the
    // independent variable is named, and the interval is not checked.
    if (a.total != equations + 1) {
        if (a.differential_names.contains(indep))
            return QStringLiteral("Warning: Independent variable symbol is also defined as an implicit variable");
        if (a.explicit_names.contains(indep))
            return QStringLiteral("Warning: Independent variable symbol is also defined as an explicit variable");
        return {};
    }
    // No rows at all leaves the panel empty; the refusal says so instead.
    if (equations == 0) return {};
    if (!is_numeric_text(problem.initial_value))
        return QStringLiteral("Warning: Initial integration value is empty or is not numeric");
    if (!is_numeric_text(problem.final_value))
        return QStringLiteral("Warning: Final integration value is empty or is not numeric");
    if (!final_after_initial(problem))
        return QStringLiteral("Warning: Final value of the integration variable must be greater than the initial value");
    if (!valid_name(problem.indep_var))
        return QStringLiteral("Warning: Independent variable symbol is not a valid variable name");
    if (const QString length = interval_length_refusal(problem); !length.isEmpty())
        return QStringLiteral("Warning: ") + length.chopped(1);  // without its period, as the other warnings
    return {};
}

// Solve's refusal checks row faults and initial values before names, unlike the panel. run_says_it
// is set for undefined names and the fields' check, and refused_field marks the final value box.
// It is only called for an unsolvable problem with at least one row.
QString refusal_of(const DeqProblemText& problem, DeqAnalysis& a, const QString& indep)
{
    if (!a.row_fault.isEmpty()) return a.row_fault;
    if (!a.value_fault.isEmpty()) return a.value_fault;
    if (!a.undefined_names.isEmpty()) {
        a.run_says_it = true;
        return undefined_variables_refusal(a.undefined_names);
    }
    if (!a.multiply_defined_names.isEmpty()) return variables_defined_twice_refusal(a.multiply_defined_names);
    const QString fields = deq_field_check_message(problem.indep_var, problem.initial_value, problem.final_value);
    if (!fields.isEmpty()) {
        a.run_says_it = true;
        return fields;
    }
    if (!final_after_initial(problem)) {
        a.refused_field = DeqField::final_value;
        return QStringLiteral("Final value of the integration variable must be greater than the initial value.");
    }
    if (a.differential_names.contains(indep))
        return QStringLiteral("The independent variable %1 is also defined as an implicit variable.").arg(indep);
    if (a.explicit_names.contains(indep))
        return QStringLiteral("The independent variable %1 is also defined as an explicit variable.").arg(indep);
    // Reached when no named fault applies, so the variable count is what is off.
    return variable_count_refusal();
}

}  // namespace

DeqAnalysis analyse_deq_problem(const DeqProblemText& problem)
{
    DeqAnalysis a;
    clsParse table;  // the run's own: it trims, refuses invalid names and keeps the first of each

    // Rows count only up to the first empty one, so rows after a gap are not scanned.
    QStringList scanned;
    for (const QString& row : problem.rows) {
        if (row.isEmpty()) break;
        scanned << row;
    }

    // Differential names go in first, so distinct_differential is the table's size after them.
    // Duplicates collapse: two rows for y give count 2 and distinct 1.
    for (const QString& row : scanned) {
        if (equation_row_kind(row) != EquationRowKind::Differential) continue;
        ++a.differential_count;
        const QString name = defined_variable(row);
        a.differential_names << name;
        table.Add_new_var(name.toStdString(), 0.0);
    }
    a.distinct_differential = table.count_variables();
    for (const QString& row : scanned) {
        if (equation_row_kind(row) == EquationRowKind::Differential) continue;
        ++a.explicit_count;
        const QString name = left_hand_side(row);
        a.explicit_names << name;
        // Add_new_var reports whether the name is new, so an explicit name already in the table is
        // not counted as distinct. This holds whether it came from a differential row or an
        // earlier explicit row.
        if (table.Add_new_var(name.toStdString(), 0.0)) ++a.distinct_explicit;
    }

    TokenList tokens;
    // Names used on right-hand sides enter the table too, so total counts every name in the
    // problem except function names. Tokens are read from index 1 to token_count.
    for (const QString& row : scanned) {
        tokenize(right_hand_side(row).toStdString(), tokens);
        for (int i = 1; i <= token_count; ++i) {
            const ParseToken& token = tokens[static_cast<std::size_t>(i)];
            if (token.token_type == kTokenName && !is_function_name(token.text)) table.Add_new_var(token.text, 0.0);
        }
    }

    const QString indep = trim_blanks(problem.indep_var);
    // The independent variable goes in last, trimmed; if a row already defines it, the count does
    // not grow.
    table.Add_new_var(indep.toStdString(), 0.0);
    a.total = table.count_variables();

    // Any name in the table that no row defines and that is not the independent variable is
    // undefined, listed in the table's order. Names from get_all_vars are indexed from 1.
    QSet<QString> defined(a.differential_names.cbegin(), a.differential_names.cend());
    defined.unite(QSet<QString>(a.explicit_names.cbegin(), a.explicit_names.cend()));
    defined.insert(indep);
    std::vector<std::string> names;
    table.get_all_vars(names);
    for (int i = 1; i <= a.total; ++i) {
        const QString name = QString::fromStdString(names[static_cast<std::size_t>(i)]);
        if (!defined.contains(name)) a.undefined_names << name;
    }

    // Counted over both kinds together, so a name defined once as differential and once as
    // explicit is multiply defined. Each name is listed once, in order of its first definition.
    QHash<QString, int> definitions;
    const QStringList all_defined = a.differential_names + a.explicit_names;
    for (const QString& name : all_defined) ++definitions[name];
    for (const QString& name : all_defined)
        if (definitions.value(name) > 1 && !a.multiply_defined_names.contains(name)) a.multiply_defined_names << name;

    a.interval_good = is_numeric_text(problem.initial_value) && is_numeric_text(problem.final_value) &&
                      final_after_initial(problem) && valid_name(problem.indep_var) &&
                      interval_length_refusal(problem).isEmpty();
    // An initial value Solve cannot read (a file can bring one) leaves a problem that cannot be
    // solved as it stands: Solve would start from 0 or stop inside the run instead.
    find_initial_value_fault(problem, scanned, a);
    const int equations = a.differential_count + a.explicit_count;
    // A row that reads well to the eye can still be refused by the parser (it is too long): the
    // light says so before Solve does.
    for (qsizetype k = 0; a.row_fault.isEmpty() && k < scanned.size(); ++k)
        a.row_fault = equation_row_fault(scanned.at(k));
    // Every check must pass together; with 0 equations the problem is never solvable.
    a.solvable = a.multiply_defined_names.isEmpty() && a.undefined_names.isEmpty() && a.total == equations + 1 &&
                 equations != 0 && a.interval_good && a.value_fault.isEmpty() && a.row_fault.isEmpty();
    a.panel3 = panel3_message(problem, a, indep);
    if (!a.solvable && equations > 0) a.refusal = refusal_of(problem, a, indep);
    // equations counts every scanned row, differential or not, so this is the case of no rows at
    // all.
    if (equations == 0) {
        // Solve says what is missing, after the fields' check, as it does for explicit rows alone.
        a.refusal = QStringLiteral("No differential equations have been entered. Solution aborted.");
        a.run_says_it = true;
    }
    return a;
}

// Empty text and n.a. read as 0. Any other text must be a number that start_value_number reads, or
// the result is empty and the row is a fault.
std::optional<double> deq_initial_value(const QString& cell)
{
    const QString text = trim_blanks(cell);
    if (text.isEmpty() || text == QLatin1String("n.a.")) return 0.0;
    return start_value_number(text);
}

// Each section is a bold heading in colour 1 with its count in parentheses, then the escaped names
// joined by commas, then a blank line. The undefined and multiply defined sections appear only
// when they hold names. Names are escaped; the fixed texts are not.
QString deq_variable_listing(const DeqProblemText& problem, const DeqAnalysis& a)
{
    const QString line_end = QStringLiteral("\\par ");
    QString text;
    const auto section = [&](const QString& heading, const QStringList& names) {
        text += QStringLiteral("{\\b\\cf1 ") + heading + QStringLiteral("} (") + QString::number(names.size()) +
                u')' + line_end;
        if (!names.isEmpty()) {
            QStringList escaped;
            for (const QString& name : names) escaped << rtf_escape(name);
            text += escaped.join(QStringLiteral(", ")) + line_end;
        }
        text += line_end;
    };
    section(QStringLiteral("Differential variables"), a.differential_names);
    section(QStringLiteral("Explicit variables"), a.explicit_names);
    if (!a.undefined_names.isEmpty()) section(QStringLiteral("Undefined variables"), a.undefined_names);
    if (!a.multiply_defined_names.isEmpty()) section(QStringLiteral("Multiply defined variables"), a.multiply_defined_names);
    text += QStringLiteral("{\\b\\cf1 Independent variable} = ") + rtf_escape(problem.indep_var) + line_end + line_end;

    // A warning is written only when its condition holds, in colour 7 with a bold label, in the
    // order below; several can appear at once.
    const auto warning = [&](bool condition, const QString& body) {
        if (condition) text += QStringLiteral("{\\cf7{\\b Warning:} ") + body + u'}' + line_end;
    };
    // Duplicates show as a count above the distinct names: two rows defining y give 2 against 1.
    warning(a.differential_count > a.distinct_differential, QStringLiteral("Duplicate implicit variable/s exist/s."));
    warning(a.explicit_count > a.distinct_explicit, QStringLiteral("Duplicate explicit variable/s exist/s."));
    warning(trim_blanks(problem.indep_var).isEmpty(), QStringLiteral("Independent variable field empty"));
    warning(!valid_name(problem.indep_var), QStringLiteral("Independent variable field '") +
                                                rtf_escape(problem.indep_var) +
                                                QStringLiteral("' contains invalid variable name"));
    warning(!is_numeric_text(problem.initial_value),
            QStringLiteral("Initial integration data variable is empty or is not numeric"));
    warning(!is_numeric_text(problem.final_value),
            QStringLiteral("Final integration data variable is empty or is not numeric"));
    warning(!a.undefined_names.isEmpty(), QStringLiteral("Undefined variable/s exist."));
    warning(!a.multiply_defined_names.isEmpty(), QStringLiteral("Multiply defined variable/s exist."));
    // Warned only when there are fewer variables than equations; the opposite case has no warning
    // here.
    warning(a.total < a.differential_count + a.explicit_count, QStringLiteral("More equations than variables exist."));
    // Non-numeric interval text reads as 0, so two unreadable fields give this warning as well.
    warning(!final_after_initial(problem),
            QStringLiteral("Final value of the integration variable must be greater than the initial value."));
    return text;
}

}  // namespace kes
