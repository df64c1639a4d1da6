#pragma once

// The runs of the regression, analysis and graph tabs, and the table's column statistics, read
// rows 1, 2, ... of their columns up to the first row where one of them is empty; readings below
// that row take no part. They are
// never left out without a word: this names them, by column and runs of rows, with the x values
// of those rows where the run has an x column ("T in rows 6 to 10 (t = 5 to 9)").

#include <QString>
#include <QStringList>

#include <vector>

namespace kes {

class Grid;

// The columns of one run.
struct ReadingColumns {
    QStringList chosen_names;    // every column a row must have filled, as the sentence names them
    std::vector<int> value_cols;  // the columns whose filled cells below the rows read are readings
    QStringList value_names;      // their names, in the same order
    int x_col = 0;                // the column whose values tell the rows left out apart, or 0
    QString x_name;
};

// What the run does with the rows it reads: the sentence's words.
enum class ReadingsUse { drawn, fitted, used };

// The sentence that names the readings below rows 1..n, for the run's box and its report: "Only
// rows 1 to 4, where t and T are both filled, are fitted: the readings end at the first row where
// one of them is empty (row 5). Left out: T in rows 6 to 10 (t = 5 to 9)." Empty when no value
// column holds anything below row n.
QString readings_left_out(const Grid& grid, int n, const ReadingColumns& columns, ReadingsUse use);

// A box's message with the sentence of readings_left_out on a line of its own after it, when
// there is one: a refusal or a failure may be owed to the readings left out.
QString with_readings_left_out(const QString& message, const QString& left_out);

}  // namespace kes
