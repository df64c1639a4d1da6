#pragma once

#include "numerics/NR_Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace kes {

// The system as the window's grid holds it: texts, read as numbers only where they are shown.
struct LeqSystemText {
    QStringList names;              // the unknowns' column headers, 1..n
    QStringList var_names;          // the window's name list (entry j - 1 heads column j's table)
    std::vector<QStringList> rows;  // n rows of n + 1 texts: the coefficients, then the constant
    int n() const { return static_cast<int>(names.size()); }
};

// One equation written out: its terms and " = " with the constant as typed. Coefficients +1 and
// -1 give the name alone; others stand as typed (without surrounding blanks, a negative one
// without its minus, which becomes the term's sign) before a middle dot and the name; zero
// coefficients are left out, and the first term carries no "+" and a minus without a blank.
// The cells 2, -1, 0.5 and 7 with x1, x2, x3 give "2·x1 - x2 + 0.5·x3 = 7".
QString equation_text(const QStringList& names, const QStringList& row);

// The rich-text body of the solution report (the document without the shared header and the
// closing): head, the solution x(1..n) under "LEQ SOLUTION" followed by the conditioning
// warning when there is one (the text after "Warning:"), then "LEQ REPORT" with the table of
// coefficients and constants, the equations written out for up to 6 equations, the number of
// equations, the elapsed time when the clock moved between start and end, and the data file
// when there is one. User texts are escaped.
QString leq_report_body(const LeqSystemText& system, const Vec& x, const QString& head, const QDateTime& start,
                        const QDateTime& end, const QString& data_file, const QString& warning = QString());

// The printed problem, line by line: the first line in the printer's own font, the others in a
// fixed-pitch font. A blank title or path gives no line of its own; every equation is written out.
QStringList leq_printout_lines(const LeqSystemText& system, const QString& title, const QString& path);

}  // namespace kes
