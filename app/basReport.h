#pragma once

#include "app/basGeneral_Lib.h"
#include "platform/RichTextWriter.h"  // rtf_escape and rtf_file_bytes, for every report writer

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace kes {

// The shared header of every rich-text document of the program: seven fonts, eight colours,
// and plain Arial at 9 points as the ordinary text.
inline constexpr char rtf_header[] =
    R"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f0\fnil MS Sans Serif;}{\f1\froman\fcharset2{\*\fname Symbol;}MT Symbol;}{\f2\fswiss\fcharset177 MS Sans Serif;}{\f3\fswiss\fprq2 Arial;}{\f4\froman Times New Roman;}{\f5\fswiss\fprq2 Times New Roman;}{\f6\fmodern\fprq1 Courier New;}}{\colortbl\red0\green0\blue0;\red0\green0\blue160;\red150\green0\blue0;\red0\green128\blue0;\red128\green128\blue0;\red0\green128\blue128;\red128\green0\blue128;\red254\green0\blue0;}\plain\f3\fs18)";

// Every line of a body ends with this mark; an empty line is one of its own.
inline constexpr char rtf_line_end[] = R"(\par )";
// Ends the last line and the document.
inline constexpr char rtf_closing[] = R"(\par })";

// The whole document: rtf_header, the body, rtf_closing.
QString rtf_document(const QString& body);
// The same with a report head before the body, the body copied once.
QString rtf_document(const QString& head, const QString& body);

// The title-and-date line that follows the report head's "KESTRANE Results" line; each kind of
// report has its own form.
enum class ReportHeadForm {
    Solution,           // nonlinear, linear and differential equations: title, date and version
    Optimization,       // title and date
    Regression,         // table title and date in one 8-point group
    ColumnStatistics,   // table title and date in two 8-point groups
    MatrixCalculations  // no title-and-date line
};

// The report head: the "KESTRANE Results" line, the title-and-date line and an empty line.
// The title is user text and is escaped here; the date is today's on the installed clock.
QString report_head(ReportHeadForm form, const QString& title);

// "mm-dd-yyyy", whatever the user's regional settings.
QString report_date(const QDate& date);
// Today's report date on the installed clock.
QString report_date();

// The elapsed-time line of the solution reports.
enum class ElapsedLabel {
    CourierIndent,  // "{\f6  }Elapsed time: " (nonlinear and differential equations)
    Blank           // " Elapsed time: " (linear equations and optimization)
};
enum class SameSecond {
    NoLine,     // nonlinear, linear and differential equations: no line unless time passed
    WriteZero   // optimization: always a line, 0.0000 when the stamps are equal
};

// ---- Tables of names

// The width of a table's column of variable names: the longest name's, and never less than
// `least`, the width the column has always had. A name is never cut, so names that differ stay
// different in every report; short names keep the table's usual layout.
int name_column_width(const QStringList& names, int least);

// A name in a column of `width` characters: escaped for the report, then blanks up to the width.
QString name_cell(const QString& name, int width);

// A table's header line for a name column widened by `extra` characters: the blanks go after the
// column's heading text, or after the group that underlines it when that group closes there.
QString widen_heading(const QString& header, QLatin1String heading, int extra);

// ---- Columns of numbers

// One column of numbers of a report table: its fields (format_number's texts, or those of
// format_number_beside) padded with blanks to the widest of them and never narrower than the
// usual 10 characters, so that a number which needs more room widens its column rather than
// pushing the rest of its row out of line.
struct NumberColumn {
    QStringList cells;
    int width = kReportNumberWidth;
    // How much wider than usual: how far the headings of the columns after it move.
    int extra() const { return width - kReportNumberWidth; }
};
NumberColumn number_column(const QStringList& fields);
// The column of format_number's fields of the values.
NumberColumn number_column(const std::vector<double>& values);

// The time between the two stamps in seconds, to the millisecond the four decimals show
// ("0.2500 sec"), not the count of whole seconds between them.
// Returns the empty text when `rule` is NoLine and the end is not later than the start.
QString elapsed_time_line(const QDateTime& start, const QDateTime& end, ElapsedLabel label, SameSecond rule);

// A warning of a report on a line of its own, in red after a bold "Warning:": for a result shown
// with a reservation (a conditioning that costs most of its digits). The text is escaped here.
QString rtf_warning_line(const QString& text);

}  // namespace kes
