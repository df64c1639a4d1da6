#include "leq/LeqProblemFile.h"

#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "platform/TextFile.h"

#include <QRegularExpression>

namespace kes {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// The general text of the field's leading number; none beyond the range of numbers.
std::optional<QString> general_number_text(const QString& field)
{
    const std::optional<double> value = leading_number_in_range(field);
    return value ? std::optional<QString>(number_text(*value)) : std::nullopt;
}

// A coefficient or constant as the file holds it: a number as it was typed, without the blanks
// around it (1.50 stays 1.50, every digit of it kept); what typing leaves before Enter ("-", "1e",
// nothing) as the general text of the number it reads as. The reader and the writer both keep
// values so, so a problem read and saved again is written as it was. None for a number beyond
// the range of numbers.
std::optional<QString> value_text(const QString& text)
{
    const QString number = trim_blanks_and_tabs(text);
    if (is_numeric_text(number)) return number;
    return general_number_text(number);
}

// Each value followed by a TAB.
QString tab_ended(const QStringList& texts)
{
    QString line;
    for (const QString& text : texts) line += value_text(text).value_or(text) + u'\t';
    return line;
}

// Hands out the file's lines in order; a missing one ends the reading.
class LineReader {
public:
    explicit LineReader(const TextFileLines& lines) : lines_(lines) {}

    QString next()
    {
        if (index_ >= lines_.size())
            throw LeqFileError(QStringLiteral("The file ends before line %1.").arg(index_ + 1).toStdString());
        QString line = lines_.at(index_++);
        // No line of a system of at most 64 equations is that long (the title has a limit of its own).
        if (const std::optional<QString> refusal = index_ > 1 ? row_line_refusal(index_, line) : std::nullopt)
            throw LeqFileError((refusal->left(1).toUpper() + refusal->mid(1) + u'.').toStdString());
        return line;
    }
    std::optional<QString> peek() const
    {
        return index_ < lines_.size() ? std::optional<QString>(lines_.at(index_)) : std::nullopt;
    }
    qsizetype number() const { return index_; }  // of the line last handed out

private:
    const TextFileLines& lines_;
    qsizetype index_ = 0;
};

// Whether a cell's text is one the window reads as a number: a number, or what typing a number
// leaves in a cell before Enter ("-", ".", "1e"), or nothing, each with blanks around it. Any
// other text (a damaged byte, a word) the reader refuses rather than take as 0, so the writer
// refuses it too.
bool is_cell_number_text(const QString& text)
{
    static const QRegularExpression typed(QStringLiteral("^ *[+-]?[0-9]*\\.?[0-9]*([Ee][+-]?[0-9]*)? *$"));
    return is_numeric_text(text) || typed.match(text).hasMatch();
}

// A value as a message shows it: whole, or its beginning when it is long.
QString shown_value(const QString& text)
{
    constexpr qsizetype kShown = 40;
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

// The first n fields of a line, each as value_text keeps it.
QStringList number_fields(const QString& line, int n, qsizetype line_number)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() - 1 < n)
        throw LeqFileError(QStringLiteral("Line %1 holds %2 of the %3 values a row needs.")
                               .arg(line_number)
                               .arg(fields.size() - 1)
                               .arg(n)
                               .toStdString());
    QStringList texts;
    for (int j = 0; j < n; ++j) {
        if (!is_cell_number_text(fields.at(j)))
            throw LeqFileError(with_number_slip(QStringLiteral("Value %1 of line %2, \"%3\", is not a number.")
                                                    .arg(j + 1)
                                                    .arg(line_number)
                                                    .arg(shown_value(fields.at(j))),
                                                fields.at(j))
                                   .toStdString());
        const std::optional<QString> text = value_text(fields.at(j));
        if (!text)
            throw LeqFileError(QStringLiteral("Value %1 of line %2 is beyond the range of numbers.")
                                   .arg(j + 1)
                                   .arg(line_number)
                                   .toStdString());
        texts << *text;
    }
    return texts;
}

}  // namespace

std::optional<QString> leq_cell_fault(int row, int col, const QString& text)
{
    // Nothing typed is no fault here: Solve names an empty cell, and a file writes it as 0. What
    // typing leaves before Enter ("-", "1e") is no number: it is never solved with, nor saved,
    // as the number it begins with.
    const QString number = trim_blanks_and_tabs(text);
    if (number.isEmpty() || is_numeric_text(number)) return std::nullopt;
    if (leading_number_in_range(number))
        return QStringLiteral("The cell in row %1, column %2 holds \"%3\", which is not a number")
            .arg(row)
            .arg(col)
            .arg(shown_value(text));
    return QStringLiteral("The cell in row %1, column %2 holds a number beyond the range of numbers").arg(row).arg(col);
}

std::optional<QString> leq_problem_not_writable(const LeqProblemFile& problem)
{
    for (int i = 1; i <= problem.n; ++i)
        for (int j = 1; j <= problem.n + 1; ++j) {
            const QString& text = j <= problem.n ? problem.rows.at(i - 1).at(j - 1) : problem.beta.at(i - 1);
            if (const std::optional<QString> fault = leq_cell_fault(i, j, text))
                return with_number_slip(*fault + QStringLiteral(": change it, then save again."), text);
        }
    return std::nullopt;
}

QByteArray leq_file_bytes(const LeqProblemFile& problem, LeqLayout layout)
{
    QString text = one_line(problem.title) + kLineEnd + number_text(problem.n - 1) + kLineEnd;
    if (layout == LeqLayout::Current)
        text += kVarNamesPrefix + problem.var_names.value_or(QStringList()).join(u',') + kLineEnd;
    for (const QStringList& row : problem.rows) text += tab_ended(row) + kLineEnd;
    text += tab_ended(problem.beta) + u'\r' + kLineEnd;
    return text.toUtf8();
}

LeqProblemFile read_leq_file(const TextFileLines& lines)
{
    LeqProblemFile problem;
    LineReader reader(lines);
    problem.title = reader.next();
    if (const std::optional<QString> refusal = title_line_refusal(problem.title)) throw LeqFileError(refusal->toStdString());

    const QString count = trim_blanks_and_tabs(reader.next());
    if (!is_numeric_text(count))
        throw LeqFileError("Line 2 does not give the number of equations.");
    const double equations = round_half_even(leading_number(count) + 1);
    if (equations < LeqProblemFile::kMinEquations || equations > LeqProblemFile::kMaxEquations)
        throw LeqFileError(QStringLiteral("The file gives %1 equations; a system has %2 to %3.")
                               .arg(number_text(equations))
                               .arg(LeqProblemFile::kMinEquations)
                               .arg(LeqProblemFile::kMaxEquations)
                               .toStdString());
    problem.n = static_cast<int>(equations);

    if (const std::optional<QString> names_line = reader.peek(); names_line && names_line->startsWith(kVarNamesPrefix)) {
        reader.next();
        QStringList names = names_line->mid(kVarNamesPrefix.size()).split(u',');
        if (names.size() < problem.n)
            throw LeqFileError(QStringLiteral("Line 3 names %1 unknowns for %2 equations.")
                                   .arg(names.size())
                                   .arg(problem.n)
                                   .toStdString());
        problem.var_names = std::move(names);
    }

    for (int i = 1; i <= problem.n; ++i) {
        const QString row = reader.next();
        problem.rows.push_back(number_fields(row, problem.n, reader.number()));
    }
    const QString beta = reader.next();
    problem.beta = number_fields(beta, problem.n, reader.number());
    return problem;
}

}  // namespace kes
