/*
 * Renders a linear system, held as the grid's texts, in two forms: the rich-text body of the
 * solution report and the lines of the printout. Both build the same table the same way:
 * number_fields turns each cell's leading number into report text, column_widths sizes each column
 * from its head name and its widest number, and values_line pads each row and sets a bar before
 * the constant. equation_text writes an equation out from its cells as typed. The report writes
 * the equations out only for small systems, while the printout always does. The helpers keep no
 * state, so each call works the fields and widths out again.
 */
#include "leq/LeqReport.h"

#include "app/basGeneral_Lib.h"
#include "app/basReport.h"

#include <algorithm>
#include <cmath>

namespace kes {

namespace {

// The report writes the equations out only up to this many; a larger system shows just the table.
// The printout ignores this limit.
constexpr int kEquationsShownUpTo = 6;
const QString kMiddleDot = QStringLiteral("\u00B7");
// Every rich-text paragraph below ends with this.
const QString kParEnd = QLatin1String(rtf_line_end);

// The table's head over column j, its name whole.
QString head_name(const LeqSystemText& system, int j) { return system.var_names.value(j - 1); }
// The width less the text's length in blanks, and never a negative count: "12.5" in a column 10
// wide gets 6 blanks, and a text longer than its column gets none.
QString padding(qsizetype used, int width) { return QString(std::max<qsizetype>(width - used, 0), u' '); }

// The coefficients and constants as report numbers, by row.
std::vector<QStringList> number_fields(const LeqSystemText& system)
{
    std::vector<QStringList> fields;
    for (const QStringList& row : system.rows) {
        QStringList numbers;
        // QStringList::value gives an empty string for a missing index, so a row shorter than n +
        // 1 still yields n + 1 texts.
        for (int j = 1; j <= system.n() + 1; ++j) numbers << format_number(leading_number(row.value(j - 1)));
        fields.push_back(numbers);
    }
    return fields;
}

// The width of each column 1..n + 1 (index j - 1): as wide as one number, or as its name or its
// widest number when that is longer.
std::vector<int> column_widths(const LeqSystemText& system, const std::vector<QStringList>& fields)
{
    std::vector<int> widths;
    for (int j = 1; j <= system.n() + 1; ++j) {
        // A coefficient column starts from the width its head name needs; the constant column has
        // no head, so it starts from one number's width.
        int width = j <= system.n() ? name_column_width({head_name(system, j)}, kReportNumberWidth) : kReportNumberWidth;
        // Relies on number_fields giving every row n + 1 texts.
        for (const QStringList& row : fields) width = std::max(width, static_cast<int>(row.at(j - 1).size()));
        widths.push_back(width);
    }
    return widths;
}

// One table row: every value as a report number, filling its column, and a blank; a bar before
// the constant.
QString values_line(const QStringList& numbers, const std::vector<int>& widths)
{
    // There are n + 1 widths, one for each coefficient column and one for the constant.
    const auto n = static_cast<int>(widths.size()) - 1;
    QString line;
    for (int j = 1; j <= n + 1; ++j) {
        const QString& number = numbers.at(j - 1);
        line += number + padding(number.size(), widths[static_cast<std::size_t>(j - 1)]) + u' ';
        // The bar comes after the n-th coefficient, so for n = 2 a row reads "a  b  | c ".
        if (j == n) line += QStringLiteral("| ");
    }
    return line;
}

}  // namespace

QString equation_text(const QStringList& names, const QStringList& row)
{
    const int n = static_cast<int>(names.size());
    QString terms;
    for (int j = 1; j <= n; ++j) {
        const QString cell = row.value(j - 1);
        const double v = leading_number(cell);
        // A zero coefficient leaves no term. When every coefficient is zero the text starts with "
        // = ", as in " = 7".
        if (v == 0) continue;
        QString sign = v < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ");
        if (terms.isEmpty()) sign = v < 0 ? QStringLiteral("-") : QString();
        // Compared exactly, so "1.0" and "-1" also give the name alone.
        if (std::fabs(v) == 1) {
            terms += sign + names.at(j - 1);
            continue;
        }
        QString coefficient = trim_blanks(cell);
        // The typed minus is dropped because the sign already carries it: "-2.5" in a later column
        // gives " - 2.5·x2".
        if (v < 0 && coefficient.startsWith(u'-')) coefficient = trim_blanks(coefficient.mid(1));
        terms += sign + coefficient + kMiddleDot + names.at(j - 1);
    }
    // The constant is cell n, the one after the n coefficients, kept as typed apart from its outer
    // blanks.
    return terms + QStringLiteral(" = ") + trim_blanks(row.value(n));
}

QString leq_report_body(const LeqSystemText& system, const Vec& x, const QString& head, const QDateTime& start,
                        const QDateTime& end, const QString& data_file, const QString& warning)
{
    const int n = system.n();
    QString body = head;

    // The solution lines use the grid's column headers (names), while the table below is headed
    // from var_names.
    body += QStringLiteral(R"({\b\cf1\f5\fs20\ul LEQ SOLUTION})") + kParEnd + kParEnd;
    for (int i = 1; i <= n; ++i)
        body += QStringLiteral(R"({\cf3  [%1] })").arg(i) + rtf_escape(system.names.at(i - 1)) + QStringLiteral(" = ") +
                format_number(x(i)) + kParEnd;
    if (!warning.isEmpty()) body += rtf_warning_line(warning);
    body += kParEnd;

    body += QStringLiteral(R"({\b\cf1\f5\fs20\ul LEQ REPORT})") + kParEnd + kParEnd;
    body += QStringLiteral(R"({\cf1  Coefficients matrix and beta matrix })") + kParEnd;
    // This group opens the table's font and is closed after the last row.
    body += QStringLiteral(R"({\f6\fs16 )");
    const std::vector<QStringList> fields = number_fields(system);
    const std::vector<int> widths = column_widths(system, fields);
    for (int j = 1; j <= n; ++j) {
        const QString name = head_name(system, j);
        // The padding counts the name before it is escaped, so the escape characters do not widen
        // the column.
        body += QStringLiteral(R"( {\cf6\ul )") + rtf_escape(name) + u'}' +
                padding(name.size(), widths[static_cast<std::size_t>(j - 1)]);
    }
    body += kParEnd;
    for (const QStringList& row : fields) body += values_line(row, widths) + kParEnd;
    body += u'}' + kParEnd;

    // Beyond kEquationsShownUpTo equations this section is left out entirely.
    if (n <= kEquationsShownUpTo) {
        body += QStringLiteral(R"({\cf1  The equations })") + kParEnd;
        for (int i = 1; i <= n; ++i)
            body += QStringLiteral(R"({\cf3  [%1] })").arg(i) +
                    rtf_escape(equation_text(system.names, system.rows.at(i - 1))) + kParEnd;
        body += kParEnd;
    }

    body += QStringLiteral(R"({\cf1  General})") + kParEnd;
    body += QStringLiteral(" Number of equations : ") + number_text_with_blank(n) + kParEnd;
    body += elapsed_time_line(start, end, ElapsedLabel::Blank, SameSecond::NoLine);
    // There is no data file line for a problem that has no file.
    if (!data_file.isEmpty()) body += QStringLiteral(" Data file: ") + rtf_escape(data_file) + kParEnd;
    return body;
}

// Plain text, not escaped, because it goes straight to the printer.
QStringList leq_printout_lines(const LeqSystemText& system, const QString& title, const QString& path)
{
    const int n = system.n();
    QStringList lines{QStringLiteral("Kestrane LEQ Program"), QString()};
    if (!trim_blanks(title).isEmpty()) lines << title;
    if (!trim_blanks(path).isEmpty()) lines << QStringLiteral("File: ") + path;
    lines << QString() << QStringLiteral("Coefficients matrix and beta vector");

    QString heads;
    const std::vector<QStringList> fields = number_fields(system);
    const std::vector<int> widths = column_widths(system, fields);
    for (int j = 1; j <= n; ++j) {
        const QString name = head_name(system, j);
        // Each head starts with a blank.
        heads += u' ' + name + padding(name.size(), widths[static_cast<std::size_t>(j - 1)]);
    }
    lines << heads;
    for (const QStringList& row : fields) lines << values_line(row, widths);

    lines << QString() << QStringLiteral("The equations");
    // Every equation is written out here, whatever n is.
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral(" [%1] ").arg(i) + equation_text(system.names, system.rows.at(i - 1));
    lines << QString() << QStringLiteral("Number of equations : ") + number_text_with_blank(n);
    return lines;
}

}  // namespace kes
