#pragma once

#include <QStringList>

namespace kes {

// The stored example tables of the Examples menu (1 vapour pressure, 2 heat capacity, 3 heat of
// hardening), as lines: the title; the number of rows, a blank, the number of columns and a
// blank; the header of column items (a name, or name "=" formula); one line per data row.
// Items are separated by single blanks. An empty list for any other number.
QStringList sample_table_lines(int n);

// The random example's columns: A and B hold data, C, D and E these formulas.
inline constexpr const char* kRandomSampleFormulas[] = {"(A - (B ^ 2) / (A ^ 0.5)) / 26 + 10", "3 * A - 4",
                                                        "A * sin(A)"};

}  // namespace kes
