#include "app/EquationRows.h"

#include "app/basGeneral_Lib.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"

#include <algorithm>
#include <cctype>
#include <cstring>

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
    const QString name = defined_variable(row);
    const QString expression = right_hand_side(row);
    QString fault;
    switch (row_kind(row)) {
    case EquationRowKind::Implicit: fault = implicit_value_fault(name, expression); break;
    case EquationRowKind::Differential:
        fault = differential_value_fault(name, independent_variable(row), expression);
        break;
    case EquationRowKind::Explicit: fault = explicit_value_fault(name, expression); break;
    case EquationRowKind::Empty: fault = syntax_fault(expression); break;
    }
    if (!fault.isEmpty()) return fault;
    return is_valid_variable_name(name.toStdString()) ? QString() : variable_format_message(name);
}

namespace {

// The two sides of the one comparison, or "=", at the top of an expression.
struct ComparisonSides {
    QString left;
    QString op;
    QString right;
};

bool is_comparison_char(QChar c) { return c == u'<' || c == u'>' || c == u'='; }

// The tokens outside any parentheses.
std::vector<std::string> top_tokens(const QString& expression)
{
    TokenList tokens;
    tokenize(expression.toStdString(), tokens);
    std::vector<std::string> top;
    int depth = 0;
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        const std::string& text = tokens[k].text;
        if (text == ")") --depth;
        if (depth == 0 && !text.empty()) top.push_back(text);
        if (text == "(") ++depth;
    }
    return top;
}

bool is_word(const std::string& text, const char* word)
{
    return text.size() == std::strlen(word) &&
           std::equal(text.begin(), text.end(), word, [](char a, char b) { return std::tolower(a) == b; });
}

// The sides of the expression's only comparison outside parentheses, when it has exactly one and
// neither "and", "or" nor a conditional at its top.
std::optional<ComparisonSides> comparison_sides(const QString& expression)
{
    for (const std::string& token : top_tokens(expression))
        if (is_word(token, "and") || is_word(token, "or") || is_word(token, "if")) return std::nullopt;
    int depth = 0;
    qsizetype start = -1;
    qsizetype end = -1;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        if (depth != 0 || !is_comparison_char(c)) continue;
        if (start >= 0 && i != end) return std::nullopt;  // a second comparison
        if (start < 0) start = i;
        end = i + 1;
    }
    if (start < 0) return std::nullopt;
    ComparisonSides sides{trim_blanks(expression.left(start)), expression.mid(start, end - start),
                          trim_blanks(expression.mid(end))};
    if (sides.left.isEmpty() || sides.right.isEmpty()) return std::nullopt;
    return sides;
}

bool is_zero_text(const QString& text) { return is_numeric_text(text) && leading_number(text) == 0; }

// left - right as an expression that is 0 where the two sides are equal; right in parentheses
// where a sign at its top would change.
QString difference_of(const ComparisonSides& sides)
{
    if (is_zero_text(sides.right)) return sides.left;
    if (is_zero_text(sides.left)) return sides.right;
    bool signs = false;
    for (const std::string& token : top_tokens(sides.right)) signs = signs || token == "+" || token == "-";
    return sides.left + QStringLiteral(" - ") + (signs ? u'(' + sides.right + u')' : sides.right);
}

const QString kOneOrZero = QStringLiteral("it is 1 where it holds and 0 where it does not");

// What is wrong with the value of an implicit equation that comparison_sides or top_comparison
// can tell: "=" at its top, or a comparison as the value.
enum class ImplicitValueKind { Fine, Equation, Comparison };
struct ImplicitValue {
    ImplicitValueKind kind = ImplicitValueKind::Fine;
    std::optional<ComparisonSides> sides;
};

ImplicitValue read_implicit_value(const QString& expression)
{
    ImplicitValue value{ImplicitValueKind::Fine, comparison_sides(expression)};
    if (value.sides && value.sides->op == u'=')
        value.kind = ImplicitValueKind::Equation;
    else if (syntax_fault(expression).isEmpty() && !top_comparison(expression.toStdString()).empty())
        value.kind = ImplicitValueKind::Comparison;
    return value;
}

}  // namespace

QString implicit_value_fault(const QString& name, const QString& expression)
{
    const QString row_start = QStringLiteral("f(") + name + QStringLiteral(") = ");
    const ImplicitValue value = read_implicit_value(expression);
    switch (value.kind) {
    case ImplicitValueKind::Fine: return syntax_fault(expression);
    case ImplicitValueKind::Equation:
        return QStringLiteral("Syntax Error: '=' cannot stand in the value of f(") + name +
               QStringLiteral("): the row already says that its value is 0 at the solution. Write ") + row_start +
               difference_of(*value.sides);
    case ImplicitValueKind::Comparison: break;
    }
    const QString text = QStringLiteral("The value of f(") + name + QStringLiteral("), ") + expression +
                         QStringLiteral(", is a comparison: ") + kOneOrZero + QStringLiteral(", so every ") + name +
                         QStringLiteral(" where it does not hold would pass for a root. ");
    if (value.sides)
        return text + QStringLiteral("Write the expression that is 0 at the solution: ") + row_start +
               difference_of(*value.sides);
    return text + QStringLiteral("Write ") + row_start +
           QStringLiteral("and an expression that is 0 at the solution (for x^2 == 4: ") + row_start +
           QStringLiteral("x^2 - 4).");
}

QString implicit_value_panel(const QString& equation_number, const QString& name, const QString& expression)
{
    const ImplicitValue value = read_implicit_value(expression);
    if (value.kind == ImplicitValueKind::Fine) return {};
    const QString row_start = QStringLiteral("f(") + name + QStringLiteral(") = ");
    const QString what = value.kind == ImplicitValueKind::Equation ? QStringLiteral(" holds '=' in its value; write ")
                                                                    : QStringLiteral(" is a comparison; write ");
    return QStringLiteral("Equation ") + equation_number + what + row_start +
           (value.sides ? difference_of(*value.sides) : QStringLiteral("an expression that is 0 at the solution"));
}

namespace {

// The variable whose rate of change text writes, and the variable it is taken by: y and t for
// dy/dt, d(y)/d(t), d y / d t or dy/d(t); y and none for y'. None for any other text.
struct WrittenDerivative {
    QString variable;
    QString by;
};

std::optional<WrittenDerivative> written_derivative(const QString& text)
{
    QString bare;
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'(' && c != u')') bare += c;
    const auto name = [](const QString& part) { return is_valid_variable_name(part.toStdString()); };
    if (bare.endsWith(u'\'') && name(bare.chopped(1))) return WrittenDerivative{bare.chopped(1), QString()};
    const qsizetype slash = bare.indexOf(QLatin1String("/d"));
    if (!bare.startsWith(u'd') || slash < 0) return std::nullopt;
    const QString variable = bare.mid(1, slash - 1);
    const QString by = bare.mid(slash + 2);
    if (!name(variable) || !name(by)) return std::nullopt;
    return WrittenDerivative{variable, by};
}

// What the value of the row "lhs = value" says when the whole equation was typed into it (sides
// are the value's): "=" cannot stand there, or a comparison of the row's own left side is no
// value; then the row to write.
QString whole_equation_in_value(const QString& lhs, const QString& expression, const ComparisonSides& sides,
                                const QString& row_to_write)
{
    const QString why =
        sides.op == u'='
            ? QStringLiteral("Syntax Error: '=' cannot stand in the value of ") + lhs +
                  QStringLiteral(": the row already says that ") + lhs + QStringLiteral(" equals its value. ")
            : QStringLiteral("The value of ") + lhs + QStringLiteral(", ") + expression + QStringLiteral(", compares ") +
                  sides.left + QStringLiteral(" with ") + sides.right +
                  QStringLiteral(": it is 1 where they are equal and 0 elsewhere. ");
    return why + QStringLiteral("Write ") + row_to_write;
}

bool is_equation_or_equality(const std::optional<ComparisonSides>& sides)
{
    return sides && (sides->op == u'=' || sides->op == QLatin1String("=="));
}

}  // namespace

QString differential_value_fault(const QString& name, const QString& independent, const QString& expression)
{
    const std::optional<ComparisonSides> sides = comparison_sides(expression);
    std::optional<WrittenDerivative> derivative =
        is_equation_or_equality(sides) ? written_derivative(sides->left) : std::nullopt;
    const bool equation = sides && sides->op == u'=';
    // A comparison is a valid rate (one that switches) unless it compares the row's own rate.
    if (!equation && derivative && derivative->variable != name) derivative.reset();
    if (!equation && !derivative) return syntax_fault(expression);
    const QString variable = !name.isEmpty() ? name : derivative ? derivative->variable : QStringLiteral("y");
    const QString lhs = trim_blanks(differential_equation_row(variable, independent, QString()).chopped(2));
    if (!derivative)
        return QStringLiteral("Syntax Error: '=' cannot stand in the value of ") + lhs +
               QStringLiteral(": the row already says that ") + lhs +
               QStringLiteral(" equals its value. Write the rate of change of ") + variable +
               QStringLiteral(" alone after it (for dy/dt = 2*y: d(y)/d(t) = 2*y); inside the value, two values are "
                              "compared with ==.");
    // The whole equation typed into the value: its right side is the value.
    QString text = whole_equation_in_value(
        lhs, expression, *sides, differential_equation_row(derivative->variable, independent, sides->right));
    if (derivative->variable != name)
        text += QStringLiteral(", with ") + derivative->variable + QStringLiteral(" as the variable");
    if (!derivative->by.isEmpty() && derivative->by != independent)
        text += QStringLiteral(" (the independent variable is ") + independent + u')';
    return text;
}

QString explicit_value_fault(const QString& name, const QString& expression)
{
    const std::optional<ComparisonSides> sides = comparison_sides(expression);
    // "w = 2" typed into the value of w: the "==" the checker would advise makes w read itself.
    if (is_equation_or_equality(sides) && !name.isEmpty() && sides->left == name)
        return whole_equation_in_value(name, expression, *sides, explicit_equation_row(name, sides->right));
    return syntax_fault(expression);
}

QString target_value_fault(const QString& expression)
{
    const std::optional<ComparisonSides> sides = comparison_sides(expression);
    const auto squared_difference = [&] {
        return QStringLiteral("to make ") + sides->left + QStringLiteral(" equal ") + sides->right +
               QStringLiteral(", minimise (") + difference_of(*sides) + QStringLiteral(")^2");
    };
    if (sides && sides->op == u'=') {
        // name = quantity, where the quantity alone was meant.
        const std::string left = sides->left.toStdString();
        TokenList right;
        tokenize(sides->right.toStdString(), right);
        const bool reads_left = std::any_of(right.begin(), right.end(), [&](const ParseToken& t) { return t.text == left; });
        if (is_valid_variable_name(left) && !reads_left && grammar_fault(sides->right).isEmpty())
            return QStringLiteral("Syntax Error: '=' cannot stand in the target: it is the expression to minimise "
                                  "alone. Write ") +
                   sides->right;
        return QStringLiteral("Syntax Error: '=' cannot stand in the target, the expression to minimise: ") +
               squared_difference();
    }
    if (!grammar_fault(expression).isEmpty()) return {};
    const std::string op = top_comparison(expression.toStdString());
    if (op.empty()) return {};
    QString text = QStringLiteral("The target, ") + expression + QStringLiteral(", is a comparison: ") + kOneOrZero +
                   QStringLiteral(", so it has no minimum to find. ");
    if (sides && op == "==") return text + QStringLiteral("The target is the expression to minimise: ") + squared_difference();
    return text + QStringLiteral("The target is the quantity to minimise, without a comparison at its top (inside "
                                 "it one may stand, as in (x > 3)*(x - 3)^2, a penalty for x above 3).");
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
    // On the same line: the fault is shown on a status bar's one line too.
    const QString slip = number_slip_sentence(text);
    return shown + QStringLiteral(" is not a valid number.") + (slip.isEmpty() ? QString() : u' ' + slip);
}

QString field_number_refusal(const QString& sentence, const QString& text)
{
    return trim_blanks(text).isEmpty() || start_value_number(text) ? sentence : sentence + u'\r' + number_fault(text);
}

QString box_number_refusal(const QString& box_name, const QString& sentence, const QString& text)
{
    if (trim_blanks(text).isEmpty()) return box_name + QStringLiteral(" is empty.");
    return field_number_refusal(sentence, text);
}

QString initial_value_refusal(const QString& name, const QString& value_text)
{
    if (trim_blanks(value_text).isEmpty())
        return QStringLiteral("Initialization value for <") + name + QStringLiteral("> is empty.");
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
