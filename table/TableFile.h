#pragma once

#include "platform/GridColumnTexts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace kes {

class Grid;

// The data table file, one item a line, each line ending CR LF:
//   the title ("No Title " for an untitled table)
//   R "  " C " "          the last row and the last column that hold a non-empty cell
//   the header            for columns 1 .. C: the name, or name "=" formula; TAB between fields
//   R data lines          the cell texts of columns 1 .. C as shown, TAB-separated; a line that
//                         would be a lone "*" is written "*" TAB, so it does not end the data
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
    // After the "*" line the model and the guesses line, each when the file holds it.
    bool has_model_part = false;
    std::optional<QString> model;
    std::optional<QString> guesses;

    // The data lines (up to a line "*" or the end), split at TABs: columns[j] holds the fields
    // of column j + 1, its row i the field of data line i (from 1, as the grid numbers its rows),
    // ready to be handed to a grid whole.
    std::vector<GridColumnTexts> columns;
    int rows() const { return data_lines; }
    // The field of data line row in column col (both from 1); empty beyond the line's fields.
    QString field(int row, int col) const
    {
        return col >= 1 && col <= static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(col) - 1].text(row)
                                                                    : QString();
    }
    // The columns the file fills: the widest of the header and the data lines.
    int width() const { return std::max(static_cast<int>(names.size()), widest_line); }

    int data_lines = 0;
    int widest_line = 0;  // fields of the widest data line
    // The rows the size line gives: a file with fewer data lines was cut short.
    double declared_rows = 0;
    // Not empty when the file was cut short: what it holds, as "it holds 2 of the 5 rows its
    // second line gives". Every save writes every row's fields and "=" in each guess, and ends
    // its last line; a file with fewer rows, a last row short of fields, a guess without "=" or a
    // last line that stops inside its value (last_value_cut) ended early.
    QString ends_early;
};

// Tables of more cells than this are refused on reading: a damaged file must not make a grid
// that would take more memory than the machine has. It is far beyond any table typed or pasted.
inline constexpr qsizetype kMaxTableCells = qsizetype{1} << 24;

// The most characters of a cell, a column's name, the model or the guesses line: as many as a
// cell's editor takes. A text of megabytes would hold the window while it is measured and drawn.
inline constexpr int kMaxTableText = 32767;

enum class TableFileRead {
    Table,     // content holds the file
    NotATable, // its second line gives no table size: a document of another kind
    Failed,    // fault says why
};

// Reads a whole file's bytes, decoded as every text file is (UTF-8, else Windows-1252); line ends
// CR LF, a lone CR or a lone LF. A file of fewer than three lines fails; a longer one is a table
// file when its second line passes is_table_size_line and its first line is no report's
// (report_kind_of), and fails then with a size line whose
// numbers overflow, a header or a cell text longer than kMaxTableText, a header naming more
// columns than the size line and the data lines give room for, or when the table would exceed
// kMaxTableCells cells. Nothing is kept on failure.
// With formula_digits > 0, a formula column's cells that hold numbers take the text a window
// that computes with formula_digits digits shows (formula_cell_text_of); other texts ("$Err!")
// stay as written, as do all cells with formula_digits 0.
TableFileRead read_table_file(const QByteArray& bytes, TableFileContent& content, QString& fault,
                              int formula_digits = 0);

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
