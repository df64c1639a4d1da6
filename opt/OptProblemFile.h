#pragma once

#include "opt/OptAnalysis.h"

#include <QString>
#include <QStringList>

#include "platform/TextFile.h"

#include <optional>
#include <vector>

namespace kes {

// The optimization problem file, one item a line, no version marker:
//   title                 "No Title " when the problem has none
//   target function
//   row text " #" comment  each problem row, in grid order
// Only this window reads and writes it; the general file opening does not recognise it.

inline constexpr int kMaxOptFileRows = 199;  // the grid's rows below its header

// The file's lines (without line ends) for the problem rows given. A line break inside a text
// is written as a blank, so that every item stays on its own line; "#" is written as it is.
QStringList opt_problem_file_lines(const QString& title, const QString& target, const std::vector<OptGridRow>& rows);

// The grid rows a file keeps: every row up to the last whose text or comment is not empty, empty
// ones between them included, so that the file reads back as the window showed it. grid_rows are
// rows 1, 2, ... of the grid.
std::vector<OptGridRow> opt_rows_to_write(const std::vector<OptGridRow>& grid_rows);

// Why the rows cannot be written, or none when they can: a row text holding "#" (only a paste
// brings one) would read back cut there, the rest taken for its comment. The rows are those of
// grid rows 1, 2, ...
std::optional<QString> opt_rows_not_writable(const std::vector<OptGridRow>& rows);

struct OptFileProblem {
    std::optional<QString> title;   // none for an empty file
    std::optional<QString> target;  // none for a file of one line
    std::vector<OptGridRow> rows;   // numbered "1", "2", ...
    // Not empty when the file stops inside the value of its last row (last_value_cut): what
    // tell_file_ends_early says of it.
    QString ends_early;
};

// Reads a whole file's lines. A row line is split at its first "#": the row text before it,
// without the one blank the writer puts there, and the comment after it; a line without "#" is
// all row text. False, with a description of the fault, for more rows than the grid holds, a
// title longer than the title box takes, or a line longer than kMaxRowLineLength.
bool read_opt_problem(const TextFileLines& lines, OptFileProblem& problem, QString& fault);

}  // namespace kes
