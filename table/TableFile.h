#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kes {

class Grid;

// The data table file, one item a line, each line ending CR LF:
//   the title ("No Title " for an untitled table)
//   R "  " C " "          the last row and the last column that hold a non-empty cell
//   the header            for columns 1 .. C: the name, or name "=" formula; TAB between fields
//   R data lines          the cell texts of columns 1 .. C as shown, TAB-separated
//   "*"
//   the nonlinear model   as typed (may be empty)
//   the guesses           name "=" guess for each parameter, TAB-separated (may be empty)
// A table without a filled cell is written "0  0 " with an empty header and no data lines.
// A file is a table file when its second line passes is_table_size_line.

// A table file as read, before any of it reaches a window.
struct TableFileContent {
    QString title;
    // The header's fields split at their first "=": name and formula ("" for a plain column);
    // element 0 is column 1.
    QStringList names;
    QStringList formulas;
    // The data lines (up to a line "*" or the end), each split at TABs; element 0 is row 1.
    QList<QStringList> rows;
    // After the "*" line the model and the guesses line, each when the file holds it.
    bool has_model_part = false;
    std::optional<QString> model;
    std::optional<QString> guesses;

    // The columns the file fills: the widest of the header and the data lines.
    int width() const;
};

// Tables of more cells than this are refused on reading: a damaged file must not make a grid
// that would take more memory than the machine has. It is far beyond any table typed or pasted.
inline constexpr qsizetype kMaxTableCells = qsizetype{1} << 24;

// Reads the lines of a file already recognised as a table file. False, with a description of
// the fault, for fewer than three lines or a table beyond kMaxTableCells cells (counting
// columns grid_cols wide at least).
bool read_table_file(const QStringList& lines, int grid_cols, TableFileContent& content, QString& fault);

// What a window writes besides its grid.
struct TableFileExtras {
    QString title;
    QString model;
    QStringList guesses;  // name "=" guess, one field per parameter
};

// The whole file for the data cells of grid (rows and columns from 1) and the formula of each
// column (formulas[c], "" for a plain column; entries beyond the vector are plain). A TAB or a
// line break inside a text would break the file's lines, so it is written as a blank.
QByteArray table_file_bytes(const Grid& grid, const std::vector<QString>& formulas, const TableFileExtras& extras);

// The last row and the last column of grid that hold a non-empty data cell (0 and 0 when none).
void used_block(const Grid& grid, int& last_row, int& last_col);

}  // namespace kes
