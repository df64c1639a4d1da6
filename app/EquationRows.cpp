#include "app/EquationRows.h"

#include "app/basGeneral_Lib.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"

namespace kes {

namespace {

EquationRowKind row_kind(QStringView row)
{
    if (row.startsWith(u"f(")) return EquationRowKind::Implicit;
    if (row.startsWith(u"d(")) return EquationRowKind::Differential;
    return row.isEmpty() ? EquationRowKind::Empty : EquationRowKind::Explicit;
}

}  // namespace

EquationRowKind equation_row_kind(const QString& row) { return row_kind(row); }

QString defined_variable(const QString& row) { return defined_variable_view(row).toString(); }

QString left_hand_side(const QString& row) { return left_hand_side_view(row).toString(); }

QString right_hand_side(const QString& row) { return right_hand_side_view(row).toString(); }

QStringView defined_variable_view(QStringView row)
{
    switch (row_kind(row)) {
    case EquationRowKind::Empty:
        return {};
    case EquationRowKind::Explicit:
        return left_hand_side_view(row);
    case EquationRowKind::Implicit:
    case EquationRowKind::Differential:
        break;
    }
    const qsizetype open = row.indexOf(u'(');
    const qsizetype close = row.indexOf(u')', open);
    return close < 0 ? QStringView() : trim_blanks_view(row.mid(open + 1, close - open - 1));
}

QStringView left_hand_side_view(QStringView row)
{
    const qsizetype equals = row.indexOf(u'=');
    return trim_blanks_view(equals < 0 ? row : row.left(equals));
}

QStringView right_hand_side_view(QStringView row)
{
    const qsizetype equals = row.indexOf(u'=');
    return equals < 0 ? QStringView() : trim_blanks_view(row.mid(equals + 1));
}

QString independent_variable(const QString& row)
{
    const qsizetype close = row.indexOf(u')', row.indexOf(u'('));
    if (close < 0) return {};
    const qsizetype open = row.indexOf(u'(', close);
    const qsizetype end = open < 0 ? -1 : row.indexOf(u')', open);
    return end < 0 ? QString() : trim_blanks(row.mid(open + 1, end - open - 1));
}

QString variable_format_message(const QString& name)
{
    return QStringLiteral("Variable format for '") + name + QStringLiteral("' not valid.") + u'\r' +
           QStringLiteral("All variables must start with a string character and may contain the chars A..Z, "
                          "a..z, 0..9, or underscore");
}

QString grammar_fault(const QString& expression)
{
    static const clsParse no_table;
    int count = 0;
    std::vector<std::string> names;
    bool ok = false;
    std::string message;
    check_syntax(expression.toStdString(), count, names, ok, message, no_table, false);
    return ok ? QString() : QString::fromStdString(message);
}

QString syntax_fault(const QString& expression)
{
    if (QString fault = grammar_fault(expression); !fault.isEmpty()) return fault;
    const std::string text = expression.toStdString();
    std::string message;
    // A text that reads well can still hold more than a parse tree does: Solve would refuse it,
    // so the editors and the variable analyses refuse it here, with the parser's reason.
    TokenList tokens;
    tokenize(text, tokens);
    ParseTree tree;
    message.clear();
    parse_tokens(1, tree, tokens, message);
    return QString::fromStdString(message);
}

QString equation_row_fault(const QString& row)
{
    if (QString fault = syntax_fault(right_hand_side(row)); !fault.isEmpty()) return fault;
    const QString name = defined_variable(row);
    return is_valid_variable_name(name.toStdString()) ? QString() : variable_format_message(name);
}

namespace {

QString variables_sentence(const QStringList& names, const char* one, const char* several)
{
    return QLatin1String(names.size() == 1 ? one : several).arg(names.join(QLatin1String(", ")));
}

}  // namespace

QString undefined_variables_refusal(const QStringList& names)
{
    return variables_sentence(names, "The variable %1 is used but not defined.",
                              "The variables %1 are used but not defined.");
}

QString variables_defined_twice_refusal(const QStringList& names)
{
    return variables_sentence(names, "The variable %1 is defined more than once.",
                              "The variables %1 are defined more than once.");
}

QString variable_count_refusal()
{
    return QStringLiteral("The equations do not define as many variables as they use: show the list of variables to "
                          "see which.");
}

std::optional<double> start_value_number(const QString& text)
{
    if (!is_numeric_text(text)) return std::nullopt;
    return leading_number_in_range(text);
}

QString number_fault(const QString& text)
{
    const QString shown = QLatin1Char('<') + trim_blanks(text) + QLatin1Char('>');
    // A number that is whole but too large (is_numeric_text refuses it too) says so, since it
    // reads as a number to the one who typed it.
    if (!leading_number_in_range(text)) return shown + QStringLiteral(" is beyond the range of numbers.");
    return shown + QStringLiteral(" is not a valid number.");
}

QString field_number_refusal(const QString& sentence, const QString& text)
{
    return trim_blanks(text).isEmpty() ? sentence : sentence + u'\r' + number_fault(text);
}

QString initial_value_refusal(const QString& name, const QString& value_text)
{
    return QStringLiteral("Initialization value for <") + name + QStringLiteral("> must be a valid number.\r") +
           number_fault(value_text);
}

QString equation_initial_value_refusal(const QString& equation_number, const QString& name,
                                       const QString& value_text)
{
    return QStringLiteral("Error in Equation ") + equation_number + QStringLiteral(".\r") +
           initial_value_refusal(name, value_text);
}

QString equation_initial_value_panel(const QString& equation_number, const QString& what, const QString& value_text)
{
    return QStringLiteral("Equation ") + equation_number + QStringLiteral(": the ") + what + u' ' +
           number_fault(value_text);
}

std::vector<int> rows_of_value_lines(const QStringList& row_names, const QStringList& line_names)
{
    std::vector<int> rows(static_cast<std::size_t>(line_names.size()), -1);
    std::vector<bool> given(static_cast<std::size_t>(row_names.size()), false);
    const auto give = [&](qsizetype line, qsizetype row) {
        rows[static_cast<std::size_t>(line)] = static_cast<int>(row);
        given[static_cast<std::size_t>(row)] = true;
    };
    // Every line that names a row takes it first, so that no line before it takes it by place.
    for (qsizetype k = 0; k < line_names.size(); ++k)
        for (qsizetype r = 0; r < row_names.size() && !line_names.at(k).isEmpty(); ++r)
            if (!given[static_cast<std::size_t>(r)] && row_names.at(r) == line_names.at(k)) {
                give(k, r);
                break;
            }
    for (qsizetype k = 0; k < line_names.size(); ++k) {
        if (rows[static_cast<std::size_t>(k)] >= 0) continue;
        if (k < row_names.size() && !given[static_cast<std::size_t>(k)]) {
            give(k, k);
            continue;
        }
        for (qsizetype r = 0; r < row_names.size(); ++r)
            if (!given[static_cast<std::size_t>(r)]) {
                give(k, r);
                break;
            }
    }
    return rows;
}

QString implicit_equation_row(const QString& name, const QString& expression)
{
    return QStringLiteral("f(") + name + QStringLiteral(") = ") + expression;
}

QString differential_equation_row(const QString& name, const QString& independent, const QString& expression)
{
    return QStringLiteral("d(") + name + QStringLiteral(")/d(") + independent + QStringLiteral(") = ") + expression;
}

QString explicit_equation_row(const QString& name, const QString& expression)
{
    return name + QStringLiteral(" = ") + expression;
}

}  // namespace kes
