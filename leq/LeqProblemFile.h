#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/TextFile.h"

#include <optional>
#include <stdexcept>
#include <vector>

namespace kes {

// A linear equations problem as its file holds it: text lines ended by CR LF,
//   1      the title
//   2      the number of equations less one
//   3      "varsnames==" and the names of the unknowns, each followed by "," (current layout only)
//   then   one line per equation: its coefficients, each followed by a TAB
//   last   the constants: each followed by a TAB, then a CR (so the line ends CR CR LF)
// The 4.x layout is the same without the names line; the two are told apart by whether line 3
// begins with "varsnames==".
struct LeqProblemFile {
    static constexpr int kMinEquations = 2;
    static constexpr int kMaxEquations = 64;

    QString title;
    int n = 0;                            // equations and unknowns
    std::optional<QStringList> var_names;  // the names line split at ",", when the file has one
    std::vector<QStringList> rows;        // n rows of n coefficient texts
    QStringList beta;                     // n constant texts
};

enum class LeqLayout { Current, Version4 };

inline const QString kVarNamesPrefix = QStringLiteral("varsnames==");

// The file's bytes (UTF-8). A coefficient or constant is written as read_leq_file reads it back
// (a number as typed, without blanks around it; "-" or an empty cell as the number it reads as),
// the other texts as they stand, a line break in the title as a blank; var_names is joined with
// "," after its prefix (the current layout only, which needs it).
QByteArray leq_file_bytes(const LeqProblemFile& problem, LeqLayout layout);

// Why the problem cannot be written as a file that reads back, or none when it can: a coefficient
// or constant that is not a number (typing's unfinished "-" or "1e" counts as one) or that begins
// with a number beyond the range of numbers; an empty one is written as 0. Rows and columns are
// counted as the window's grid counts them, the constants in column n + 1.
std::optional<QString> leq_problem_not_writable(const LeqProblemFile& problem);

// Why the text of the cell in row `row`, column `col` (counted as the grid counts them) is no
// number the window can solve with or save, as a sentence without its period; none when it is
// one, and none when it is empty or blank (Solve refuses that as an empty cell). The same test as
// leq_problem_not_writable's.
std::optional<QString> leq_cell_fault(int row, int col, const QString& text);

// Why a file does not read as a linear equations problem; what() says it to the user.
class LeqFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads and checks the whole file text before anything is taken from it: the title (line 1
// whole), the number of equations (2 to 64), at least n names in a names line, n rows and the
// constants line with at least n fields each (a field ends at a TAB). Each coefficient and
// constant keeps its number as written, without blanks and tabs around it (1.50 stays 1.50);
// what typing leaves unfinished, or an empty field, becomes the general text of the number it
// reads as ("-" and "" give 0, "1e" gives 1); a field that is no number (a damaged byte, a word)
// is refused with its line and value, as a number beyond the range of numbers is. Throws LeqFileError naming the first fault. Line 2 must be numeric text; callers
// hand other files to the window of their kind.
LeqProblemFile read_leq_file(const TextFileLines& lines);

}  // namespace kes
