#include "table/ReadingsLeftOut.h"

#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "platform/Grid.h"

#include <algorithm>

namespace kes {

namespace {

// A span of count items by its first and last: "11", "11 and 12" or "11 to 14".
QString span_text(const QString& first, const QString& last, qsizetype count)
{
    if (count == 1) return first;
    return first + (count == 2 ? QStringLiteral(" and ") : QStringLiteral(" to ")) + last;
}

// "row 11", "rows 11 and 12" or "rows 11 to 14".
QString rows_text(int first, int last)
{
    return (first == last ? QStringLiteral("row ") : QStringLiteral("rows ")) +
           span_text(QString::number(first), QString::number(last), last - first + 1);
}

// "f", "f and A", "f, A and B".
QString names_text(const QStringList& names)
{
    return names.size() < 2 ? names.join(QString())
                            : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                                  names.last();
}

// A run of rows, with the x values the x column gives them when it gives every one:
// "rows 11 and 12 (f = 31000 and 34000)".
QString run_text(const Grid& grid, int x_col, const QString& x_name, int first, int last)
{
    const QString rows = rows_text(first, last);
    if (x_col < 1 || x_col >= grid.Cols()) return rows;
    for (int r = first; r <= last; ++r)
        if (grid.textView(r, x_col).isEmpty()) return rows;
    return rows + QStringLiteral(" (") + x_name + QStringLiteral(" = ") +
           span_text(trim_blanks(grid.TextMatrix(first, x_col)), trim_blanks(grid.TextMatrix(last, x_col)),
                     last - first + 1) +
           u')';
}

// Each value column's filled cells below row n, by runs of rows: "B in row 11 (f = 31000)";
// the columns joined by "; ".
QString filled_below(const Grid& grid, int n, const ReadingColumns& columns)
{
    constexpr int kRunsNamed = 4;  // per column; the rest are counted
    QStringList left_out;
    for (std::size_t k = 0; k < columns.value_cols.size(); ++k) {
        const int col = columns.value_cols[k];
        if (col < 1 || col >= grid.Cols()) continue;
        const auto filled = [&](int row) { return row < grid.Rows() && !grid.textView(row, col).isEmpty(); };
        QStringList runs;
        int rows_not_named = 0;
        int row = n + 1;
        while (row < grid.Rows()) {
            if (!filled(row)) {
                ++row;
                continue;
            }
            int last = row;
            while (filled(last + 1)) ++last;
            if (runs.size() < kRunsNamed)
                runs << run_text(grid, columns.x_col, columns.x_name, row, last);
            else
                rows_not_named += last - row + 1;
            row = last + 1;
        }
        if (runs.isEmpty()) continue;
        if (rows_not_named > 0) runs << count_of(rows_not_named, QStringLiteral("more row"));
        left_out << columns.value_names.value(static_cast<qsizetype>(k)) + QStringLiteral(" in ") + names_text(runs);
    }
    return left_out.join(QStringLiteral("; "));
}

}  // namespace

QString readings_left_out(const Grid& grid, int n, const ReadingColumns& columns, ReadingsUse use)
{
    const int rows_read = std::max(n, 0);
    const QString left_out = filled_below(grid, rows_read, columns);
    if (left_out.isEmpty()) return {};
    struct Words {
        const char* plural_verb;    // after "Only rows 1 to 4, where ..."
        const char* singular_verb;  // after "Only row 1, where ..." and "No row"
        const char* reason;
        const char* named_as;
    };
    static constexpr Words kWords[] = {
        // A graph's curves share their rows: a shorter column ends them for every curve.
        {"can be drawn", "can be drawn", "the curves of a graph share one x column, and its readings end", "Not drawn"},
        {"are fitted", "is fitted", "the readings end", "Left out"},
        {"are used", "is used", "the readings end", "Left out"},
    };
    const Words& words = kWords[static_cast<int>(use)];
    QStringList names = columns.chosen_names;
    names.removeDuplicates();  // a column chosen twice (x and y alike) is filled once
    const QString filled = names.size() == 1   ? QStringLiteral("is filled")
                           : names.size() == 2 ? QStringLiteral("are both filled")
                                               : QStringLiteral("are all filled");
    const QString head = rows_read >= 1 ? QStringLiteral("Only %1, where %2 %3, %4")
                                              .arg(rows_text(1, rows_read), names_text(names), filled,
                                                   QLatin1String(rows_read == 1 ? words.singular_verb
                                                                                : words.plural_verb))
                                        : QStringLiteral("No row ") + QLatin1String(words.singular_verb);
    const QString one_empty =
        names.size() == 1 ? QStringLiteral("it is empty") : QStringLiteral("one of them is empty");
    return QStringLiteral("%1: %2 at the first row where %3 (row %4). %5: %6.")
        .arg(head, QLatin1String(words.reason), one_empty, QString::number(rows_read + 1),
             QLatin1String(words.named_as), left_out);
}

QString with_readings_left_out(const QString& message, const QString& left_out)
{
    return left_out.isEmpty() ? message : message + u'\r' + left_out;
}

}  // namespace kes
