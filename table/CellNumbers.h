#pragma once

// How a figure computed from table cells treats a cell that holds no number ("$Err!" of a formula
// column, a pasted header "Pressure (Pa)", "3,26"): never as 0 or as its leading digits. A figure
// that needs every cell refuses and names the cell (CellNotNumber); one that can do without it
// leaves it out and says which cells it left out (LeftOutCells).

#include "expr/RuntimeError.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace kes {

// A cell whose text is no number where a number is needed: a type mismatch that knows its place,
// so the box can name it.
struct CellNotNumber : RuntimeError {
    CellNotNumber(int row_, const QString& column_, const QString& text_)
        : RuntimeError(kTypeMismatch, "Type mismatch"), row(row_), column(column_), text(text_) {}
    // "Row r of column 'c' holds "text", which is not a number: " and the consequence; a slip
    // that explains the text is named before the colon ("(it has a decimal comma; ...)").
    QString message(const QString& consequence) const;
    int row;
    QString column;
    QString text;
};

// The number a cell's text is, blanks around it allowed; none for a text that is not one (the
// empty text included). A text that begins with a number beyond the range of a double ("1e999")
// raises RuntimeError(kOverflow), as reading it does: it is too large, not a word.
std::optional<double> cell_number(const QString& text);

// The cells of one column that a figure left out because they hold no number, in row order.
class LeftOutCells {
public:
    void add(int row, const QString& text) { cells_.emplace_back(row, text); }
    int count() const { return static_cast<int>(cells_.size()); }
    bool empty() const { return cells_.empty(); }
    // Plain text for a report line: the count, then the first rows with their texts quoted
    // (a long text shortened), then how many more there are:
    // "1, not a number: row 1 "Pressure (Pa)"" or
    // "7, not numbers: rows 1 "a", 2 "b", 3 "c", 4 "d", 5 "e" and 2 more".
    QString description() const;

private:
    std::vector<std::pair<int, QString>> cells_;
};

}  // namespace kes
