/*
 * Builds the pieces of the program's rich-text reports as strings: the whole document from the
 * shared header and closing, the report head with its title-and-date line, padded name and number
 * columns, and the elapsed-time and warning lines. Each function returns text for the caller to
 * join, and none writes a file. User text such as titles, names and warnings passes through
 * rtf_escape here, while number fields and table headings arrive already formatted.
 */
#include "app/basReport.h"

#include "app/basGeneral_Lib.h"
#include "kes_version.h"
#include "platform/Clock.h"

#include <algorithm>

namespace kes {

namespace {

QString version_text()
{
    // Three dotted parts, for example major 4, minor 2 and revision 7 give "4.2.7", which the
    // Solution head puts after "Rev".
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

}  // namespace

QString rtf_document(const QString& body) { return rtf_document({}, body); }

QString rtf_document(const QString& head, const QString& body)
{
    const QLatin1String header(rtf_header);
    const QLatin1String closing(rtf_closing);
    QString document;
    // One allocation covers all four parts, so the body, which can be long, is copied only once.
    document.reserve(header.size() + head.size() + body.size() + closing.size());
    document += header;
    document += head;
    document += body;
    document += closing;
    return document;
}

QString report_date(const QDate& date)
{
    // Month, day, then year, with month and day padded to two digits and the year to four; arg on
    // a number ignores regional settings, so the order never follows the user's locale.
    return QStringLiteral("%1-%2-%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString report_date()
{
    return report_date(clock().now().date());
}

QString report_head(ReportHeadForm form, const QString& title)
{
    const QString line_end = QLatin1String(rtf_line_end);
    // The blank before the date is a plain one, after the blank that ends the control word: a
    // word processor drops a control symbol "\ " it does not know, and runs title and date
    // together.
    QString head = QLatin1String(R"({\b\cf2\f5\fs24\ul KESTRANE Results})") + line_end;
    const QString escaped_title = rtf_escape(title);
    // MatrixCalculations adds only the empty line, and every other form adds its title-and-date
    // line followed by an empty line.
    switch (form) {
    case ReportHeadForm::Solution:
        head += QLatin1String(R"({\cf2\f5\fs20\b )") + escaped_title + u'}' +
                QLatin1String(R"({\cf2\f5\fs16  )") + report_date() + QLatin1String(",   Rev") +
                version_text() + QLatin1String(" }") + line_end + line_end;
        break;
    case ReportHeadForm::Optimization:
        head += QLatin1String(R"({\cf2\f5\fs20\b )") + escaped_title + u'}' +
                QLatin1String(R"(  {\cf2\f5\fs16  )") + report_date() + u'}' + line_end + line_end;
        break;
    case ReportHeadForm::Regression:
        head += QLatin1String(R"({\cf2\f5\fs16{\b )") + escaped_title + QLatin1String("} ") + report_date() +
                u'}' + line_end + line_end;
        break;
    case ReportHeadForm::ColumnStatistics:
        head += QLatin1String(R"({\cf2\f5\fs16\b )") + escaped_title + QLatin1String("} ") +
                QLatin1String(R"({\cf2\f5\fs16 )") + report_date() + u'}' + line_end + line_end;
        break;
    case ReportHeadForm::MatrixCalculations:
        head += line_end;
        break;
    }
    return head;
}

int name_column_width(const QStringList& names, int least)
{
    // Starts at least, so an empty list or only short names give least; names "x" and
    // "temperature" with least 8 give 11.
    qsizetype width = least;
    for (const QString& name : names) width = std::max(width, name.size());
    return static_cast<int>(width);
}

QString name_cell(const QString& name, int width)
{
    // Blanks are counted from the name as given, before escaping; a name already as wide as width
    // or wider gets no blanks and is never cut.
    return rtf_escape(name) + QString(std::max<qsizetype>(width - name.size(), 0), u' ');
}

QString widen_heading(const QString& header, QLatin1String heading, int extra)
{
    qsizetype at = header.indexOf(heading);
    // No widening asked, or a heading not found in the header, returns the header unchanged.
    if (extra <= 0 || at < 0) return header;
    at += heading.size();
    if (at < header.size() && header.at(at) == u'}') ++at;
    return QString(header).insert(at, QString(extra, u' '));
}

NumberColumn number_column(const QStringList& fields)
{
    NumberColumn column;
    // Width starts at the usual 10 and only grows: fields "1.5" and a 12-character field give
    // width 12, so extra() is 2.
    for (const QString& field : fields) column.width = std::max(column.width, static_cast<int>(field.size()));
    column.cells.reserve(fields.size());
    // leftJustified pads without cutting, so every cell comes out exactly width characters long.
    for (const QString& field : fields) column.cells << field.leftJustified(column.width, u' ');
    return column;
}

NumberColumn number_column(const std::vector<double>& values)
{
    QStringList fields;
    fields.reserve(static_cast<qsizetype>(values.size()));
    for (const double value : values) fields << format_number(value);
    return number_column(fields);
}

QString elapsed_time_line(const QDateTime& start, const QDateTime& end, ElapsedLabel label, SameSecond rule)
{
    const qint64 milliseconds = start.msecsTo(end);
    // msecsTo counts whole milliseconds and is negative when end precedes start; NoLine then
    // yields no line, while WriteZero still writes one.
    if (rule == SameSecond::NoLine && milliseconds <= 0)
        return {};
    const QLatin1String label_text = label == ElapsedLabel::CourierIndent
                                         ? QLatin1String(R"({\f6  }Elapsed time: )")
                                         : QLatin1String(" Elapsed time: ");
    // Milliseconds over 1000 with four decimals: 1250 ms gives "1.2500 sec".
    return label_text + format_pattern(static_cast<double>(milliseconds) / 1000.0, QStringLiteral("0.0000")) + QLatin1String(" sec") +
           QLatin1String(rtf_line_end);
}

QString rtf_warning_line(const QString& text)
{
    // Colour 7 is the red of rtf_header's colour table; only "Warning:" is bold, and the escaped
    // text follows in the same red group.
    return QLatin1String(R"({\cf7{\b Warning:} )") + rtf_escape(text) + u'}' + QLatin1String(rtf_line_end);
}

}  // namespace kes
