#include "nle/NleAnalysis.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "nle/NleProblem.h"
#include "platform/RichTextWriter.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kes {

namespace {

// The table refuses a name that is no valid variable name or is there already, so it serves
// as the ordered set of distinct valid names.
void add_name(clsParse& table, const QString& name) { table.Add_new_var(name.toStdString(), 0.0); }

// The names the expression uses: name tokens that are not functions. Keywords and numbers are
// tokens of other kinds.
void add_used_names(clsParse& table, const QString& expression)
{
    TokenList tokens;
    tokenize(expression.toStdString(), tokens);
    for (std::size_t k = 1; k < tokens.size(); ++k)
        if (tokens[k].token_type == kTokenName && !is_function_name(tokens[k].text))
            table.Add_new_var(tokens[k].text, 0.0);
}

// A list of names for the variable list: the names joined by ", " and ended by a line end;
// nothing for no names.
QString name_lines(const QStringList& names)
{
    if (names.isEmpty()) return {};
    QStringList escaped;
    for (const QString& name : names) escaped << rtf_escape(name);
    return escaped.join(QLatin1String(", ")) + QLatin1String("\\par ");
}

QString warning(const char* text) { return QStringLiteral("{\\cf7{\\b Warning:} %1}\\par ").arg(QLatin1String(text)); }

// The first guess of an implicit row among the rows read that Solve cannot start from: what Solve
// (F5) says of it, in the words of every problem window, and what the status bar says. Empty
// when there is none.
struct GuessFault {
    QString refusal;
    QString panel;
};
GuessFault first_guess_fault(const QStringList& equations, int rows_read, const QStringList& guesses)
{
    for (int k = 0; k < rows_read && k < equations.size(); ++k) {
        const QString& equation = equations.at(k);
        if (!is_implicit_row(equation) || nle_guess_value(guesses.value(k))) continue;
        const QString number = QString::number(k + 1);
        return {equation_initial_value_refusal(number, nle_defined_name(equation), guesses.value(k)),
                equation_initial_value_panel(number, QStringLiteral("initial guess"), guesses.value(k))};
    }
    return {};
}

}  // namespace

std::optional<double> nle_guess_value(const QString& guess)
{
    QString number = trim_blanks(guess);
    if (number.isEmpty()) return 0.0;
    if (number.endsWith(QLatin1String("ap")))
        number.chop(2);
    else if (number.endsWith(u'p'))
        number.chop(1);
    return start_value_number(number);
}

QString nle_bounds_refusal(const QString& lower_text, const QString& upper_text, NleBoundBox* refused_box)
{
    const auto refuse = [refused_box](NleBoundBox box, const QString& refusal) {
        if (refused_box) *refused_box = box;
        return refusal;
    };
    const std::optional<double> lower = start_value_number(lower_text);
    if (!lower)
        return refuse(NleBoundBox::lower, box_number_refusal(QStringLiteral("Lower boundary guess for NLE"),
                                                             QStringLiteral("Lower boundary guess for NLE is not a "
                                                                            "valid number."),
                                                             lower_text));
    const std::optional<double> upper = start_value_number(upper_text);
    if (!upper)
        return refuse(NleBoundBox::upper, box_number_refusal(QStringLiteral("Upper boundary guess for NLE"),
                                                             QStringLiteral("Upper boundary guess for NLE is not a "
                                                                            "valid number."),
                                                             upper_text));
    if (refused_box) *refused_box = NleBoundBox::upper;
    if (*lower == *upper) return QStringLiteral("Upper boundary guess is equal to Lower boundary guess.");
    // The scan steps by a part of the width, which must itself be a number.
    if (!std::isfinite(*upper - *lower))
        return QStringLiteral("The range from the lower to the upper boundary guess is too wide to be searched: its "
                              "width is beyond the range of numbers.");
    return {};
}

NleVariables collect_nle_variables(const QStringList& equations)
{
    NleVariables v;
    for (const QString& equation : equations) {
        if (equation.isEmpty()) continue;
        ++(is_implicit_row(equation) ? v.implicit_count : v.explicit_count);
    }
    const QStringList rows = equations.mid(0, v.implicit_count + v.explicit_count);

    clsParse table;
    for (const QString& equation : rows) {
        if (!is_implicit_row(equation)) continue;
        v.implicit_names << nle_defined_name(equation);
        add_name(table, v.implicit_names.back());
    }
    v.distinct_implicit = table.count_variables();
    for (const QString& equation : rows) {
        if (equation.isEmpty() || is_implicit_row(equation)) continue;
        v.explicit_names << nle_defined_name(equation);
        add_name(table, v.explicit_names.back());
    }
    v.distinct_defined = table.count_variables();
    for (const QString& equation : rows) add_used_names(table, right_hand_side(equation));

    std::vector<std::string> names;
    table.get_all_vars(names);
    const QSet<QString> defined(v.implicit_names.begin(), v.implicit_names.end());
    const QSet<QString> defined_explicit(v.explicit_names.begin(), v.explicit_names.end());
    for (int k = 1; k <= table.count_variables(); ++k) {
        const QString name = QString::fromStdString(names[k]);
        v.all_names << name;
        if (!defined.contains(name) && !defined_explicit.contains(name)) v.undefined << name;
    }
    return v;
}

QStringList names_defined_twice(const NleVariables& variables)
{
    const QStringList defined = variables.implicit_names + variables.explicit_names;
    QHash<QString, int> times;
    for (const QString& name : defined) ++times[name];
    QStringList twice;
    for (const QString& name : defined) {
        int& count = times[name];
        if (count < 2) continue;
        twice << name;
        count = 0;  // listed once, at its first place
    }
    return twice;
}

NleAnalysis analyse_nle_problem(const QStringList& equations, const QString& lower_text, const QString& upper_text,
                                const QStringList& guesses)
{
    NleAnalysis a;
    a.variables = collect_nle_variables(equations);
    const NleVariables& v = a.variables;
    const QStringList twice = names_defined_twice(v);
    a.single = v.implicit_count == 1;

    const bool bounds_are_numbers = is_numeric_text(lower_text) && is_numeric_text(upper_text);
    if (a.single) {
        a.lower = lenient_number(lower_text);
        a.upper = lenient_number(upper_text);
    }
    // A lower bound above the upper one passes: the range search takes the bounds either way.
    const QString bounds_refusal = a.single ? nle_bounds_refusal(lower_text, upper_text) : QString();
    // A guess Solve cannot read (a file can bring one) leaves a problem that cannot be solved as
    // it stands: Solve would start from 0 or stop inside the solve instead.
    const GuessFault guess = first_guess_fault(equations, v.implicit_count + v.explicit_count, guesses);
    const QString& guess_fault = guess.refusal;
    // A row that reads well to the eye can still be refused by the parser (it is too long): the
    // light says so before Solve does.
    QString row_fault_panel;
    for (qsizetype k = 0; a.row_fault.isEmpty() && k < equations.size(); ++k) {
        const QString& equation = equations.at(k);
        if (equation.isEmpty()) continue;
        a.row_fault = equation_row_fault(equation);
        // An equation typed as a comparison is told in the status bar too, with what to write.
        if (!a.row_fault.isEmpty() && is_implicit_row(equation))
            row_fault_panel = implicit_value_panel(QString::number(k + 1), defined_variable(equation),
                                                   right_hand_side(equation));
    }
    a.solvable = v.implicit_count + v.explicit_count > 0 &&
                 v.all_names.size() == v.distinct_implicit + v.explicit_count && v.undefined.isEmpty() &&
                 bounds_refusal.isEmpty() && guess_fault.isEmpty() && a.row_fault.isEmpty();

    if (!a.solvable && v.implicit_count + v.explicit_count > 0) {
        if (!a.row_fault.isEmpty())
            a.refusal = a.row_fault;
        else if (!guess_fault.isEmpty())
            a.refusal = guess_fault;
        else if (!v.undefined.isEmpty())
            a.refusal = undefined_variables_refusal(v.undefined);
        else if (!twice.isEmpty())
            a.refusal = variables_defined_twice_refusal(twice);
        else if ((a.bounds_refused = !bounds_refusal.isEmpty()))
            a.refusal = bounds_refusal;
        else
            a.refusal = variable_count_refusal();
    }

    a.panel1 = QStringLiteral("Nonlinear Equations: %1 ").arg(v.implicit_count);
    a.panel2 = QStringLiteral("Auxiliary Equations: %1 ").arg(v.explicit_count);
    if (!row_fault_panel.isEmpty()) {
        a.panel3 = row_fault_panel;
    } else if (!v.undefined.isEmpty()) {
        a.panel3 = (v.undefined.size() == 1 ? QStringLiteral("Undefined Variable: ") : QStringLiteral("Undefined Variables: ")) +
                   v.undefined.join(QLatin1String(", ")) + u' ';
    } else if (!twice.isEmpty()) {
        a.panel3 = (twice.size() == 1 ? QStringLiteral("Variable defined more than once: ")
                                      : QStringLiteral("Variables defined more than once: ")) +
                   twice.join(QLatin1String(", ")) + u' ';
    } else if (!guess_fault.isEmpty()) {
        a.panel3 = guess.panel;
    } else if (a.single && !bounds_are_numbers) {
        a.panel3 = QStringLiteral("Warning: Lower/upper boundary guess is not a valid number");
    } else if (a.single && a.lower == a.upper) {
        a.panel3 = QStringLiteral("Warning: Lower/upper boundary guess are equal or not ascending");
    } else if (!bounds_refusal.isEmpty()) {
        a.panel3 = QStringLiteral("Warning: Lower/upper boundary guess are too far apart to be searched");
    }
    return a;
}

QString nle_variable_list(const NleVariables& v, const QString& lower_text, const QString& upper_text)
{
    QString body = QStringLiteral("{\\cf1\\b Implicit variables} (%1)\\par ").arg(v.implicit_count) +
                   name_lines(v.implicit_names) + QLatin1String("\\par ");
    body += QStringLiteral("{\\cf1\\b Explicit variables } (%1)\\par ").arg(v.explicit_count) +
            name_lines(v.explicit_names) + QLatin1String("\\par ");
    if (!v.undefined.isEmpty())
        body += QStringLiteral("{\\b\\cf1 Undefined variables} (%1)\\par ").arg(v.undefined.size()) +
                name_lines(v.undefined) + QLatin1String("\\par ");

    if (v.distinct_implicit < v.implicit_count) body += warning("Duplicate implicit variable/s exist/s.");
    if (v.distinct_defined - v.distinct_implicit < v.explicit_count) body += warning("Duplicate explicit variable/s exist/s.");
    if (v.all_names.size() < v.implicit_count + v.explicit_count) body += warning("More equations than variables exist.");
    if (v.implicit_count == 1) {
        const bool lower_ok = is_numeric_text(lower_text);
        const bool upper_ok = is_numeric_text(upper_text);
        if (!lower_ok)
            body += warning(trim_blanks(lower_text).isEmpty() ? "Lower boundary guess for NLE is empty."
                                                      : "Lower boundary guess for NLE is not a valid number.");
        if (!upper_ok)
            body += warning(trim_blanks(upper_text).isEmpty() ? "Upper boundary guess for NLE is empty."
                                                      : "Upper boundary guess for NLE is not a valid number.");
        if (lower_ok && upper_ok && lenient_number(lower_text) == lenient_number(upper_text))
            body += warning("Upper boundary guess is equal to Lower boundary guess.");
        if (!v.undefined.isEmpty()) body += warning("Undefined variable/s exist.");
    }
    return body;
}

}  // namespace kes
