#include "deq/DeqProblemFile.h"

#include "app/EquationRows.h"
#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "expr/basParse.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <limits>

namespace kes {

namespace {

// Between the title and the method digit on the first line of the current layout.
constexpr QLatin1StringView kMarker(kProblemVersionMark);

bool is_differential(const QString& equation)
{
    return equation_row_kind(equation) == EquationRowKind::Differential;
}

// The value after the line's first "=" (the whole line when there is none), without the blanks
// and tabs a hand-edited file may have around it.
QString after_equals(const QString& line) { return trim_blanks_and_tabs(line.mid(line.indexOf(u'=') + 1)); }

// The value of a value line after its marker ("(0)=", "(f)="), where the name before it ends:
// a name may hold an "=" of its own. After the first "=" when the line has no marker.
QString value_after(const QString& line, QLatin1StringView marker)
{
    const qsizetype at = line.indexOf(marker);
    return at < 0 ? after_equals(line) : trim_blanks_and_tabs(line.mid(at + marker.size()));
}

// The expression of a differential equation: the text after the "=" that follows its header
// "d(y)/d(t)", so that a name holding an "=" of its own is not taken for part of it.
QString differential_expression(const QString& equation)
{
    const qsizetype name_end = equation.indexOf(u')', equation.indexOf(u'('));
    const qsizetype indep_open = name_end < 0 ? -1 : equation.indexOf(u'(', name_end);
    const qsizetype indep_end = indep_open < 0 ? -1 : equation.indexOf(u')', indep_open);
    const qsizetype header_end = indep_end >= 0 ? indep_end : name_end;
    const qsizetype equals = equation.indexOf(u'=', std::max<qsizetype>(header_end, 0));
    return equals < 0 ? QString() : trim_blanks(equation.mid(equals + 1));
}

// An equation line split at its first "#": the equation before it, the comment after it.
struct CommentedLine {
    QString equation;
    QString comment;
};

CommentedLine split_comment(const QString& line)
{
    const qsizetype hash = line.indexOf(u'#');
    if (hash < 0) return {line, {}};
    return {line.left(hash), line.mid(hash + 1)};
}

// An equation row as the window shows it once its file is read again: a differential equation
// of the independent variable indep, or an explicit one, in the editors' form ("d(y)/d(t) = -y",
// "k = 2"). A row the reader refuses is kept as it is. Written so, a problem read and saved again
// is written as it was.
QString row_as_read_back(const QString& equation, const QString& indep)
{
    if (is_differential(equation))
        return equation.contains(u')') ? differential_equation_row(defined_variable(equation), indep,
                                                                   differential_expression(equation))
                                       : equation;
    return equation.contains(u'=') ? explicit_equation_row(left_hand_side(equation), right_hand_side(equation))
                                   : equation;
}

QString line_fault(int line_number, const QString& what)
{
    return QStringLiteral("Line %1: %2").arg(line_number).arg(what);
}

// A line as a message quotes it: whole, or its beginning when it is long.
QString shown_line(const QString& line)
{
    constexpr qsizetype kShown = 60;
    return line.size() <= kShown ? line : line.left(kShown) + QStringLiteral("...");
}

}  // namespace

QStringList deq_problem_file_lines(const DeqProblemContent& problem, DeqFileLayout layout)
{
    const bool current = layout == DeqFileLayout::Current;
    const QString title = problem.title.isEmpty() ? QStringLiteral("No Title ") : one_line(problem.title);
    QStringList lines;
    lines << (current ? title + kMarker + QString::number(problem.method) : title);

    const QString indep = one_line(problem.indep_var);
    const auto equation_line = [current, &indep](const DeqGridRow& row) {
        const QString equation = row_as_read_back(one_line(row.equation), indep);
        return current ? equation + QStringLiteral(" #") + one_line(row.comment) : equation;
    };
    for (const DeqGridRow& row : problem.rows)
        if (is_differential(row.equation)) lines << equation_line(row);
    for (const DeqGridRow& row : problem.rows)
        if (!row.equation.isEmpty() && !is_differential(row.equation)) lines << equation_line(row);

    // A value is written as the reader takes it, without blanks and tabs around it, so that a
    // problem read and saved again is written as it was.
    const auto value = [](const QString& text) { return trim_blanks_and_tabs(one_line(text)); };
    lines << indep + QStringLiteral("(0)=") + value(problem.initial_value);
    for (const DeqGridRow& row : problem.rows)
        if (is_differential(row.equation))
            lines << one_line(defined_variable(row.equation)) + QStringLiteral("(0)=") + value(row.initial_value);
    lines << indep + QStringLiteral("(f)=") + value(problem.final_value);
    return lines;
}

bool read_deq_problem(const TextFileLines& lines, DeqFileProblem& problem, QString& fault)
{
    problem = {};
    if (lines.size() < 2) {
        fault = QStringLiteral("Input past end of file: the file holds no equation.");
        return false;
    }

    const QString& title_line = lines.at(0);
    const qsizetype marker = title_line.indexOf(kMarker);
    if (marker < 0) {
        problem.title = title_line;
    } else {
        problem.title = title_line.left(marker);
        // The character after the marker: a digit names the method; any other character reads as 0.
        const qsizetype at = marker + kMarker.size();
        const QChar digit = at < title_line.size() ? title_line.at(at) : QChar();
        const int method = digit >= u'0' && digit <= u'9' ? digit.digitValue() : 0;
        if (method >= 0 && method <= 4) problem.method = method;
    }
    if (const std::optional<QString> refusal = title_line_refusal(problem.title)) {
        fault = *refusal;
        problem = {};
        return false;
    }

    // Every line a save writes holds "=" after a variable's name (or after "d(" ... ")"): a last
    // line that begins so but holds no "=" was cut inside ("t(f", "y(0"), and is no part of the
    // problem. Any other line without "=" is a damaged line, refused below.
    int count = static_cast<int>(std::min<qsizetype>(lines.size(), std::numeric_limits<int>::max()));
    bool last_line_cut = false;
    if (count > 2) {
        const QString last = lines.at(count - 1);
        const QString name = trim_blanks(last.left(last.indexOf(u'(')));
        last_line_cut = !last.contains(u'=') && (last.startsWith(QLatin1String("d(")) || name.isEmpty() ||
                                                  is_valid_variable_name(name.toStdString()));
    }
    if (last_line_cut) --count;
    // The lines the problem uses are at most its equations, its initial values and the two of its
    // interval; longer ones are refused, as no row of a problem is that long.
    const auto too_long = [&](int i, const QString& text) {
        const std::optional<QString> refusal = row_line_refusal(i + 1, text);
        if (refusal) fault = *refusal;
        return refusal.has_value();
    };
    int i = 1;
    for (; i < count; ++i) {
        const QString text = lines.at(i);
        if (!text.startsWith(QLatin1String("d("))) break;
        if (too_long(i, text)) return false;
        const CommentedLine line = split_comment(text);
        if (line.equation.indexOf(u')') < 0) {
            fault = line_fault(i + 1, QStringLiteral("a differential equation without \")\"."));
            return false;
        }
        if (static_cast<int>(problem.differential.size()) == kMaxDeqEquationsOfAKind) {
            fault = line_fault(i + 1, QStringLiteral("more than 200 differential equations."));
            return false;
        }
        problem.differential.push_back(
            {defined_variable(line.equation), differential_expression(line.equation), line.comment, {}});
    }

    // A comment may mention an initial value ("T(0)=20"): only the equation part says where
    // the explicit equations end.
    for (; i < count; ++i) {
        const QString text = lines.at(i);
        const CommentedLine line = split_comment(text);
        if (line.equation.contains(QLatin1String("(0)="))) break;
        if (too_long(i, text)) return false;
        if (!line.equation.contains(u'=')) {
            fault = line_fault(i + 1, QStringLiteral("an explicit equation without \"=\"."));
            return false;
        }
        if (static_cast<int>(problem.explicit_equations.size()) == kMaxDeqEquationsOfAKind) {
            fault = line_fault(i + 1, QStringLiteral("more than 200 explicit equations."));
            return false;
        }
        problem.explicit_equations.push_back(
            {left_hand_side(line.equation), right_hand_side(line.equation), line.comment, {}});
    }

    // The equations are written of one independent variable ("d(y)/d(t)"), whose start opens the
    // value lines: a file that names another there (its "t(0)=" line lost, so that the first
    // initial value would be taken for it) or equations of two does not read as it was written.
    QString equations_indep;
    int equations_indep_line = 0;
    for (int k = 1; k <= static_cast<int>(problem.differential.size()); ++k) {
        const QString indep = independent_variable(split_comment(lines.at(k)).equation);
        if (indep.isEmpty()) continue;
        if (equations_indep.isEmpty()) {
            equations_indep = indep;
            equations_indep_line = k + 1;
        } else if (indep != equations_indep) {
            fault = line_fault(k + 1, QStringLiteral("\"%1\" is an equation of %2, line %3 one of %4: the equations "
                                                     "have one independent variable.")
                                          .arg(shown_line(lines.at(k)), indep)
                                          .arg(equations_indep_line)
                                          .arg(equations_indep));
            return false;
        }
    }

    int value_lines_read = 0;
    if (i < count) {
        const QString start = lines.at(i);
        if (too_long(i, start)) return false;
        ++i;
        problem.indep_var = start.left(start.indexOf(u'('));
        if (!equations_indep.isEmpty() && trim_blanks(*problem.indep_var) != equations_indep) {
            fault = line_fault(i, QStringLiteral("\"%1\" stands where the start of %2, the equations' independent "
                                                 "variable, belongs (\"%2(0)=\").")
                                      .arg(shown_line(start), equations_indep));
            return false;
        }
        problem.initial_value = value_after(start, QLatin1StringView("(0)="));
        // Each value goes to the equation whose variable its line names, else to the one in its place.
        QStringList value_lines;
        QStringList line_names;
        for (; i < count; ++i) {
            const QString text = lines.at(i);
            if (!text.contains(QLatin1String("(0)="))) break;
            if (value_lines.size() == kMaxDeqEquationsOfAKind) {
                fault = line_fault(i + 1, QStringLiteral("more than 200 initial values."));
                return false;
            }
            if (too_long(i, text)) return false;
            value_lines << text;
            line_names << trim_blanks(text.left(text.indexOf(QLatin1String("(0)="))));
        }
        QStringList names;
        for (const DeqFileEquation& equation : problem.differential) names << equation.name;
        value_lines_read = static_cast<int>(value_lines.size());
        const std::vector<int> targets = rows_of_value_lines(names, line_names);
        for (qsizetype k = 0; k < value_lines.size(); ++k)
            if (const int row = targets[static_cast<std::size_t>(k)]; row >= 0)
                problem.differential[static_cast<std::size_t>(row)].initial_value =
                    value_after(value_lines.at(k), QLatin1StringView("(0)="));
    }
    if (i < count) {
        const QString end = lines.at(i);
        if (too_long(i, end)) return false;
        problem.final_value = value_after(end, QLatin1StringView("(f)="));
        // The final value is the last line a save writes: a file cut inside it is no whole file.
        if (last_line_value_cut(lines)) problem.ends_early = cut_last_value_text();
    }
    if (!problem.final_value) {
        // The start of the independent variable, one initial value per differential equation and
        // the end: the lines a file cut short lacks.
        const int expected = static_cast<int>(problem.differential.size()) + 2;
        const int held = (problem.indep_var ? 1 : 0) + value_lines_read;
        problem.ends_early = QStringLiteral("it holds %1 of the %2 lines that give the integration interval and the "
                                            "initial values")
                                 .arg(held)
                                 .arg(expected);
    }
    return true;
}

}  // namespace kes
