#pragma once

// The table file that the benchmarks of opening a big table read: 10^5 rows x 10 columns of
// number texts of about ten characters, column 10 a formula column, about 10.8 MB.

#include <QFile>
#include <QLatin1Char>
#include <QString>

namespace kes::bench {

constexpr int kBigTableRows = 100000;
constexpr int kBigTableCols = 10;
inline const QString kBigTableFormula = QStringLiteral("C01 * 2 + C02");

// The text of a plain cell (columns 1 to 9).
inline QString big_table_cell(int row, int col) { return QString::number(row * 0.5 + col * 1e-3, 'f', 4); }

// The value of the formula column's cell of a row: C01 * 2 + C02.
inline double big_table_formula_value(int row) { return (row * 0.5 + 1e-3) * 2 + (row * 0.5 + 2e-3); }

// Writes the file; false when it cannot be written.
inline bool write_big_table(const QString& path)
{
    QString text = QStringLiteral("Big table\r\n%1  %2 \r\n").arg(kBigTableRows).arg(kBigTableCols);
    for (int c = 1; c <= kBigTableCols; ++c) {
        if (c > 1) text += u'\t';
        text += QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'));
        if (c == kBigTableCols) text += u'=' + kBigTableFormula;
    }
    text += QStringLiteral("\r\n");
    for (int r = 1; r <= kBigTableRows; ++r) {
        for (int c = 1; c <= kBigTableCols; ++c) {
            if (c > 1) text += u'\t';
            text += c == kBigTableCols ? QString::number(big_table_formula_value(r), 'g', 10) : big_table_cell(r, c);
        }
        text += QStringLiteral("\r\n");
    }
    text += QStringLiteral("*\r\n\r\n\r\n");
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace kes::bench
