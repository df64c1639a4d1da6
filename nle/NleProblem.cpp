#include "nle/NleProblem.h"

#include "app/EquationRows.h"
#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "platform/TextFile.h"

#include <utility>

namespace kes {

namespace {

// Between the title and the method index on the first line of the current layout.
constexpr QLatin1StringView kMarker(kProblemVersionMark);
const QString kGuessMarker = QStringLiteral("(0)=");
const QString kLowerMarker = QStringLiteral("(min)=");
const QString kUpperMarker = QStringLiteral("(max)=");

bool is_blank(const QString& text) { return trim_blanks(text).isEmpty(); }

// The name a guess or range line gives before its marker, blanks trimmed.
QString marked_name(const QString& line, const QString& marker) { return trim_blanks(line.left(line.indexOf(marker))); }

// A guess or range line: the marker after a variable name, after the name of an implicit row
// read before it (whatever characters that name holds), or after nothing at all (the line of an
// implicit row whose name a hand-made file left out). The name test keeps the guess line of a
// variable called f ("f(0)=2") from being read as an implicit equation.
bool is_marked_line(const QString& line, const QString& marker, const QStringList& implicit_names)
{
    if (!line.contains(marker)) return false;
    const QString name = marked_name(line, marker);
    return name.isEmpty() || is_valid_variable_name(name.toStdString()) || implicit_names.contains(name);
}

struct Bound {
    double value = 0;
    QString text;  // what the bound box shows
};

// The bound after the marker: the text up to the comma before the next marker on the line (the
// upper bound's, or the guess's); without that marker up to the ", " the writer puts after a
// bound (a line cut inside the guess's name), else to the line's end. A comma inside a bound
// ("3,26") does not end it. A text that is no number ("3,26", "12abc", one beyond a double) is
// kept as the file wrote it, so the analysis calls it what it is instead of taking the number it
// begins with or a silent 0; nothing at all is 0.
Bound bound_after(const QString& line, const QString& marker, const QString& next_marker)
{
    const qsizetype at = line.indexOf(marker);
    if (at < 0) return {0, QStringLiteral("0")};
    const qsizetype start = at + marker.size();
    qsizetype end = line.size();
    if (const qsizetype next = line.indexOf(next_marker, start); next >= 0) {
        const qsizetype comma = line.lastIndexOf(u',', next);
        end = comma >= start ? comma : next;
    } else if (const qsizetype separator = line.indexOf(QLatin1String(", "), start); separator >= 0) {
        end = separator;
    }
    const QString field = trim_blanks_and_tabs(line.mid(start, end - start));
    if (field.isEmpty()) return {0, QStringLiteral("0")};
    if (const std::optional<double> value = start_value_number(field)) return {*value, full_number_text(*value)};
    return {0, field};
}

// The method index in the two characters after the marker, when it names one of the four.
std::optional<int> method_after_marker(const QString& line, qsizetype marker_at)
{
    const double index = lenient_number(line.mid(marker_at + kMarker.size(), 2));
    if (index >= 0 && index <= 3 && index == static_cast<int>(index)) return static_cast<int>(index);
    return std::nullopt;
}

// An equation line split at its first "#". The blank a save writes before the "#" is no part of
// the equation, so a problem read and saved again is written as it was.
NleRow row_of_line(const QString& line)
{
    NleRow row;
    const qsizetype hash = line.indexOf(u'#');
    row.equation = hash < 0 ? line : line.left(hash);
    if (hash >= 0) {
        if (row.equation.endsWith(u' ')) row.equation.chop(1);
        row.comment = line.mid(hash + 1);
    }
    if (!is_implicit_row(row.equation)) row.guess = QLatin1String(kNotApplicable);
    return row;
}

}  // namespace

// ---- Rows

bool is_implicit_row(const QString& equation) { return equation_row_kind(equation) == EquationRowKind::Implicit; }

QString nle_defined_name(const QString& equation)
{
    if (is_implicit_row(equation)) return defined_variable(equation);
    const qsizetype equals = equation.indexOf(u'=');
    return trim_blanks(equals < 0 ? equation : equation.left(equals));
}

QString implicit_name_text(const QString& equation)
{
    const QString rest = equation.mid(2);  // after "f("
    const qsizetype close = rest.indexOf(u')');
    if (close >= 0) return rest.left(close);
    const qsizetype equals = rest.indexOf(u'=');
    return equals < 0 ? rest : rest.left(equals);
}

// ---- Numbers

double lenient_number(const QString& text)
{
    try {
        return leading_number(text);
    } catch (const RuntimeError&) {
        return 0;
    }
}

// ---- Constraint suffixes

QString constraint_suffix(Constraint constraint)
{
    switch (constraint) {
    case Constraint::Positive: return QStringLiteral(" p");
    case Constraint::AlwaysPositive: return QStringLiteral(" ap");
    case Constraint::AnyValue: break;
    }
    return {};
}

Constraint constraint_of(const QString& guess)
{
    if (guess.endsWith(QLatin1String(" p"))) return Constraint::Positive;
    if (guess.contains(QLatin1String("ap"))) return Constraint::AlwaysPositive;
    return Constraint::AnyValue;
}

QString without_constraint_suffix(const QString& guess)
{
    // Everything before the suffix, so "2ap" keeps its 2 as "2 ap" does.
    qsizetype at = guess.indexOf(QLatin1String("ap"));
    if (at < 0) at = guess.indexOf(u'p');
    return at < 0 ? guess : trim_blanks(guess.left(at));
}

// ---- The problem file

namespace {

// A bound as the range line writes it: nle_problem_not_writable refuses any text but a number
// or nothing, and nothing is written 0.
double written_bound(const QString& text) { return start_value_number(text).value_or(0.0); }

// The range line is written for exactly one implicit equation.
bool has_range_line(const NleProblemFile& problem)
{
    int implicit = 0;
    for (const NleRow& row : problem.rows)
        if (is_implicit_row(row.equation)) ++implicit;
    return implicit == 1;
}

}  // namespace

std::optional<QString> nle_problem_not_writable(const NleProblemFile& problem)
{
    if (!has_range_line(problem)) return std::nullopt;
    const std::pair<const QString*, const char*> bounds[] = {{&problem.lower_text, "lower"},
                                                              {&problem.upper_text, "upper"}};
    for (const auto& [text, which] : bounds)
        if (!trim_blanks(*text).isEmpty() && !start_value_number(*text))
            return field_number_refusal(QStringLiteral("The %1 boundary guess is not a number: change it, then save again.")
                                            .arg(QLatin1String(which)),
                                        *text);
    return std::nullopt;
}

QByteArray nle_file_bytes(const NleProblemFile& problem, NleFileLayout layout)
{
    const bool current = layout == NleFileLayout::Current;
    std::vector<const NleRow*> implicit_rows;
    std::vector<const NleRow*> explicit_rows;
    for (const NleRow& row : problem.rows) {
        if (row.equation.isEmpty()) continue;
        (is_implicit_row(row.equation) ? implicit_rows : explicit_rows).push_back(&row);
    }

    QString text;
    // A line break inside a text (a paste can put one in a title or a comment) is written as a
    // blank, so that every line stays the line the reader takes it for.
    const auto line = [&text](const QString& content) { text += one_line(content) + QLatin1String("\r\n"); };
    line(current ? problem.title + kMarker + QString::number(problem.method) : problem.title);
    for (const auto* rows : {&implicit_rows, &explicit_rows})
        for (const NleRow* row : *rows) line(current ? row->equation + QLatin1String(" #") + row->comment : row->equation);
    // A guess is written as the reader takes it, without blanks and tabs around it, so that a
    // problem read and saved again is written as it was.
    const auto guess_part = [](const NleRow& row) {
        return implicit_name_text(row.equation) + kGuessMarker + trim_blanks_and_tabs(row.guess);
    };
    if (implicit_rows.size() == 1) {
        const NleRow& row = *implicit_rows.front();
        const QString name = implicit_name_text(row.equation);
        // All the bounds' digits: the file reads back the range the user gave. The guess the user
        // typed comes last on the line, where a reader that takes only the bounds does not look.
        line(name + kLowerMarker + full_number_text(written_bound(problem.lower_text)) + QLatin1String(", ") + name +
             kUpperMarker + full_number_text(written_bound(problem.upper_text)) + QLatin1String(", ") +
             guess_part(row));
    } else {
        for (const NleRow* row : implicit_rows) line(guess_part(*row));
    }
    return text.toUtf8();
}

bool is_nle_problem_line(const QString& second_line)
{
    const qsizetype equals = second_line.indexOf(u'=');
    if (equals < 0) return false;
    return is_implicit_row(second_line) || is_valid_variable_name(trim_blanks(second_line.left(equals)).toStdString());
}

NleFileContent read_nle_file(const TextFileLines& lines)
{
    NleFileContent content;
    const QString first = lines.value(0);
    const qsizetype marker_at = first.indexOf(kMarker);
    content.title = marker_at < 0 ? first : first.left(marker_at);
    if (marker_at >= 0) content.method = method_after_marker(first, marker_at);

    // A guess or range line always holds "=" after its variable's name: a last line that begins
    // with the name of an implicit row but holds no "=" was cut inside ("y(0"), and is no row or
    // guess of the problem.
    qsizetype count = lines.size();
    qsizetype last = count - 1;
    while (last >= 1 && is_blank(lines[last])) --last;
    bool last_line_cut = false;
    if (last >= 2) {
        const QString line = lines[last];
        if (!line.contains(u'=') && !is_implicit_row(line)) {
            const QString name = trim_blanks(line.left(line.indexOf(u'(')));
            // The rows come before the first guess or range line.
            for (qsizetype k = 1; k < last && !last_line_cut; ++k) {
                const QString row = lines[k];
                if (row.contains(kGuessMarker) || row.contains(kLowerMarker)) break;
                last_line_cut = is_implicit_row(row) && trim_blanks(implicit_name_text(row)) == name;
            }
        }
    }
    if (last_line_cut) count = last;

    qsizetype i = 1;
    QStringList implicit_names;  // of the implicit rows read so far, blanks trimmed
    for (; i < count; ++i) {
        const QString& line = lines[i];
        if (is_blank(line)) continue;
        if (const std::optional<QString> refusal = row_line_refusal(i + 1, line)) {
            content.fault = *refusal;
            return content;
        }
        if (is_marked_line(line, kLowerMarker, implicit_names) || is_marked_line(line, kGuessMarker, implicit_names))
            break;
        content.rows.push_back(row_of_line(line));
        if (is_implicit_row(content.rows.back().equation))
            implicit_names << trim_blanks(implicit_name_text(content.rows.back().equation));
    }

    // Guess lines belong to the implicit rows; an explicit row keeps its "n.a.".
    std::vector<NleRow*> implicit_rows;
    for (NleRow& row : content.rows)
        if (is_implicit_row(row.equation)) implicit_rows.push_back(&row);

    if (i < count && is_marked_line(lines[i], kLowerMarker, implicit_names)) {
        const QString& range = lines[i];
        if (const std::optional<QString> refusal = row_line_refusal(i + 1, range)) {
            content.fault = *refusal;
            return content;
        }
        const Bound lower = bound_after(range, kLowerMarker, kUpperMarker);
        qsizetype upper_line = i;
        if (!range.contains(kUpperMarker)) {
            do ++upper_line;
            while (upper_line < count && is_blank(lines[upper_line]));
            if (upper_line >= count)
                content.ends_early = QStringLiteral("it gives the lower search bound but not the upper one");
        }
        const QString upper_text = upper_line < count ? lines[upper_line] : QString();
        const Bound upper = upper_line < count ? bound_after(upper_text, kUpperMarker, kGuessMarker) : Bound{0, QStringLiteral("0")};
        content.has_range = true;
        content.lower = lower.value;
        content.upper = upper.value;
        content.lower_text = lower.text;
        content.upper_text = upper.text;
        // The guess follows the upper bound on its line; a file without it (as older saves wrote
        // them) starts from the middle of the range.
        const qsizetype upper_at = upper_text.indexOf(kUpperMarker);
        const qsizetype guess_at = upper_at < 0 ? -1 : upper_text.indexOf(kGuessMarker, upper_at);
        if (!implicit_rows.empty())
            implicit_rows.front()->guess = guess_at >= 0
                                               ? trim_blanks_and_tabs(upper_text.mid(guess_at + kGuessMarker.size()))
                                               : number_text_with_blank((lower.value + upper.value) / 2);
        // A last line that goes on after the upper bound without reaching the guess's "=" was cut.
        const bool guess_cut = guess_at < 0 && upper_at >= 0 && upper_line == lines.size() - 1 &&
                               !lines.last_line_ended() && upper_text.indexOf(u',', upper_at) >= 0;
        if (content.ends_early.isEmpty() && (guess_cut || last_line_value_cut(lines)))
            content.ends_early = cut_last_value_text();
        return content;
    }

    // The guess lines that follow, each given to the row it names or else to the row in its place.
    QStringList guess_lines;
    QStringList guess_names;
    for (; i < count && guess_lines.size() < static_cast<qsizetype>(implicit_rows.size()); ++i) {
        const QString& line = lines[i];
        if (is_blank(line)) continue;
        if (!is_marked_line(line, kGuessMarker, implicit_names)) break;
        if (const std::optional<QString> refusal = row_line_refusal(i + 1, line)) {
            content.fault = *refusal;
            return content;
        }
        guess_lines << line;
        guess_names << marked_name(line, kGuessMarker);
    }
    const std::vector<int> targets = rows_of_value_lines(implicit_names, guess_names);
    for (qsizetype k = 0; k < guess_lines.size(); ++k)
        if (const int row = targets[static_cast<std::size_t>(k)]; row >= 0)
            // After the marker that follows the name, not the first "=": a name may hold one.
            implicit_rows[static_cast<std::size_t>(row)]->guess =
                trim_blanks_and_tabs(guess_lines[k].mid(guess_lines[k].indexOf(kGuessMarker) + kGuessMarker.size()));
    // Every implicit row is followed by its guess line, or a single one by the range line: a file
    // that ends before them was cut short.
    const auto implicit_count = static_cast<qsizetype>(implicit_rows.size());
    if (i >= count && guess_lines.size() < implicit_count) {
        content.ends_early = implicit_count == 1
                                 ? QStringLiteral("it gives no search range for its nonlinear equation")
                                 : QStringLiteral("it gives the initial guesses of %1 of its %2 nonlinear equations")
                                       .arg(guess_lines.size())
                                       .arg(implicit_count);
    } else if (last_line_cut && i >= count) {
        content.ends_early = QStringLiteral("its last line breaks off before its \"=\"");
    } else if (last_line_value_cut(lines)) {
        content.ends_early = cut_last_value_text();
    }
    return content;
}

// ---- The listing

QString nle_problem_listing(const QString& title, const QString& path, const std::vector<NleRow>& rows,
                            const QString& lower_text, const QString& upper_text)
{
    QStringList lines{QStringLiteral("Kestrane NLE Program"), QString()};
    if (!is_blank(title)) lines << title;
    if (!is_blank(path)) lines << QStringLiteral("File: ") + path;
    lines << QString();
    int k = 0;
    for (const NleRow& row : rows) {
        if (is_blank(row.guess)) break;
        lines << QStringLiteral("[%1] ").arg(++k) + row.equation;
        if (is_numeric_text(row.guess)) lines << QStringLiteral("    Initial guess: ") + row.guess;
        if (!row.comment.isEmpty()) lines << QStringLiteral("    ") + row.comment;
    }
    lines << QString();
    if (is_numeric_text(lower_text)) lines << QStringLiteral("Lower limit: ") + lower_text;
    if (is_numeric_text(upper_text)) lines << QStringLiteral("Upper limit: ") + upper_text;
    return lines.join(QLatin1String("\r\n"));
}

}  // namespace kes
