/*
 * Writes and reads the optimization problem file. The writer lays out a title line, a target line,
 * and one line per row: its text, " #", then its comment. The reader does the reverse, splitting
 * each row line at its first "#". opt_rows_to_write drops trailing rows that are empty in both
 * text and comment. opt_rows_not_writable refuses any row text holding "#", since the reader would
 * split it there. read_opt_problem checks the row count, then the title, then every later line,
 * and leaves the problem empty on any refusal.
 */
#include "opt/OptProblemFile.h"

#include "app/ProblemFiles.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace kes {

QStringList opt_problem_file_lines(const QString& title, const QString& target, const std::vector<OptGridRow>& rows)
{
    QStringList lines;
    // An empty title is still written as "No Title ", so the target always lands on the second
    // line.
    lines << (title.isEmpty() ? QStringLiteral("No Title ") : one_line(title)) << one_line(target);
    for (const OptGridRow& row : rows) lines << one_line(row.text) + QStringLiteral(" #") + one_line(row.comment);
    return lines;
}

std::vector<OptGridRow> opt_rows_to_write(const std::vector<OptGridRow>& grid_rows)
{
    // Searching from the end finds the last row with text or a comment, and base() points just
    // past it, so empty rows in between are kept. With rows 3 and 7 of 10 filled, seven rows are
    // returned; with none filled, the search reaches rend and the result is empty.
    const auto last = std::find_if(grid_rows.rbegin(), grid_rows.rend(), [](const OptGridRow& row) {
        return !row.text.isEmpty() || !row.comment.isEmpty();
    });
    return {grid_rows.begin(), last.base()};
}

std::optional<QString> opt_rows_not_writable(const std::vector<OptGridRow>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].text.contains(u'#'))
            return QStringLiteral("Row %1 holds a \"#\", which in a problem file begins the row's comment: remove it, "
                                  "then save again.")
                .arg(i + 1);
    return std::nullopt;
}

bool read_opt_problem(const TextFileLines& lines, OptFileProblem& problem, QString& fault)
{
    problem = {};
    // The first two lines are the title and the target, so a file of 201 lines holds 199 rows,
    // just within the limit. A file of fewer than two lines counts zero rows rather than a
    // negative number.
    const qsizetype row_count = std::max<qsizetype>(lines.size() - 2, 0);
    if (row_count > kMaxOptFileRows) {
        fault = QStringLiteral("the file holds %1 problem rows, more than the %2 of the grid").arg(row_count).arg(
            kMaxOptFileRows);
        return false;
    }
    if (!lines.isEmpty()) {
        if (const std::optional<QString> refusal = title_line_refusal(lines.at(0))) {
            fault = *refusal;
            return false;
        }
        problem.title = lines.at(0);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        if (const std::optional<QString> refusal = row_line_refusal(i + 1, line)) {
            fault = *refusal;
            problem = {};
            return false;
        }
        if (i == 1) {
            problem.target = line;
            continue;
        }
        OptGridRow row;
        // The third file line becomes row "1", the second row of the file "2", and so on.
        row.number = QString::number(i - 1);
        const qsizetype hash = line.indexOf(u'#');
        if (hash < 0) {
            row.text = line;
        } else {
            row.text = line.left(hash);
            // Only the one blank the writer puts before "#" is removed, so blanks typed at the end
            // of a text survive: "x = 1  " is written as "x = 1   #" and reads back as "x = 1  ".
            if (row.text.endsWith(u' ')) row.text.chop(1);
            row.comment = line.mid(hash + 1);
        }
        problem.rows.push_back(row);
    }
    // Every row a save writes ends in " #" and its comment: a last row without "#" has its value
    // last, and the file may have stopped inside it.
    if (!problem.rows.empty() && last_line_value_cut(lines)) problem.ends_early = cut_last_value_text();
    return true;
}

}  // namespace kes
