/*
 * Clipboard and editing helpers for a Grid. grid_clipboard sorts the corners of the selected block
 * and then cuts, copies, pastes or clears it. Copied text puts tabs between columns and CR LF
 * between rows. A paste first parses the clipboard into a PastedBlock, then checks paste_fits, and
 * writes nothing when the block does not fit. The other helpers tell the user things: a note when
 * commas or semicolons were used instead of tabs, a tooltip and beep at the current cell, and
 * message boxes. changes_grid compares snapshots of every cell to tell whether a command altered
 * the grid.
 */
#include "app/basGridHelpers.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "platform/Beep.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"

#include <QStringList>
#include <QToolTip>

#include <algorithm>
#include <exception>
#include <utility>

namespace kes {

namespace {

// The mode codes grid_clipboard accepts; any other value makes it do nothing.
constexpr int kCut = 0, kCopy = 1, kPaste = 2, kClear = 3;

// The current cell is set before the selection end, so the block spans from (r1, c1) to (r2, c2).
void select_block(Grid& grid, int r1, int c1, int r2, int c2)
{
    grid.setRow(r1);
    grid.setCol(c1);
    grid.setRowSel(r2);
    grid.setColSel(c2);
}

// Row by row, every cell's text; each call copies the whole grid.
QStringList all_texts(const Grid& grid)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(grid.Rows()) * grid.Cols());
    for (int row = 0; row < grid.Rows(); ++row)
        for (int col = 0; col < grid.Cols(); ++col) texts << grid.TextMatrix(row, col);
    return texts;
}

}  // namespace

void swap_grid_cells(Grid& grid, int col1, int row1, int col2, int row2)
{
    const QString first = grid.TextMatrix(row1, col1);
    const QString second = grid.TextMatrix(row2, col2);
    grid.setTextMatrix(row1, col1, second);
    grid.setTextMatrix(row2, col2, first);
}

// True only when some cell's text differs afterwards; a command that rewrites cells with the same
// text counts as no change.
bool changes_grid(const Grid& grid, const std::function<void()>& command)
{
    const QStringList before = all_texts(grid);
    command();
    return all_texts(grid) != before;
}

// Bounds are inclusive, and nothing follows the last cell: a 2x2 block gives "a\tb\r\nc\td".
QString grid_block_text(const Grid& grid, int top, int left, int bottom, int right)
{
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            text += grid.TextMatrix(r, c);
            if (c < right) text += QLatin1Char('\t');
        }
        if (r < bottom) text += QStringLiteral("\r\n");
    }
    return text;
}

// A tab ends a field; CR, LF or CR LF end both the field and the row. Fields are views into the
// stored copy text_. "1\t2\r\n3" gives rows [1, 2] and [3] with widest 2. A trailing line end adds
// no empty row, and an empty text gives one row holding one empty field.
PastedBlock::PastedBlock(const QString& text) : text_(text)
{
    const QStringView all(text_);
    qsizetype field_start = 0;
    const auto end_row = [this] {
        row_start_.push_back(fields_.size());
        widest_ = std::max(widest_, width(rows() - 1));
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c != u'\t' && c != u'\r' && c != u'\n') continue;
        fields_.push_back(all.mid(field_start, i - field_start));
        if (c != u'\t') {
            end_row();
            // A CR directly followed by LF counts as one line end.
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n') ++i;
        }
        field_start = i + 1;
    }
    // ends_open_ is set only when the text does not end with a line end.
    const bool ended_by_line_end = !all.isEmpty() && (all.back() == u'\r' || all.back() == u'\n');
    if (!ended_by_line_end) {
        fields_.push_back(all.mid(field_start));
        end_row();
        ends_open_ = true;
    }
}

// The first row starts at col and the others at left. With col 3, left 1 and widths 2 and 4, the
// result is max(4, 4) = 4.
int PastedBlock::last_col(int col, int left) const
{
    int last = col + width(0) - 1;
    for (int i = 1; i < rows(); ++i) last = std::max(last, left + width(i) - 1);
    return last;
}

// "1 row", and "0 rows" or "3 rows" otherwise.
QString count_of(qsizetype count, const QString& noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

// The room and column counts in the message are measured from left, the block's left column, not
// from the current cell.
bool paste_fits(const PastedBlock& pasted, const Grid& grid, int row, int col, int left)
{
    const int last_col = pasted.last_col(col, left);
    if (row + pasted.rows() <= grid.Rows() && last_col < grid.Cols()) return true;
    guide_message(QStringLiteral("The clipboard holds %1 and %2, but from the current cell the grid has room for %3 "
                                 "and %4. Nothing was pasted.")
                      .arg(count_of(pasted.rows(), QStringLiteral("row")),
                           count_of(last_col - left + 1, QStringLiteral("column")),
                           count_of(grid.Rows() - row, QStringLiteral("row")),
                           count_of(grid.Cols() - left, QStringLiteral("column"))),
                  MsgIcon::Exclamation);
    return false;
}

// Applies only when every row went into one cell. Empty and numeric fields are skipped. A single
// comma on a one-line paste is ignored, so "3,26" raises no note while "a,b,c" does.
QString tabs_separate_columns_note(const PastedBlock& pasted)
{
    if (pasted.widest() != 1) return {};
    bool commas = false, semicolons = false;
    for (int i = 0; i < pasted.rows(); ++i) {
        const QStringView field = pasted.field(i, 0);
        if (field.isEmpty() || is_numeric_text(trim_blanks_view(field).toString())) continue;
        // A semicolon, two commas or commas on several lines separate values.
        if (field.contains(u';') || field.count(u',') >= 2 || (pasted.rows() > 1 && field.contains(u','))) {
            commas = commas || field.contains(u',');
            semicolons = semicolons || field.contains(u';');
        }
    }
    if (!commas && !semicolons) return {};
    const QString marks = commas && semicolons ? QStringLiteral("commas and semicolons")
                          : commas             ? QStringLiteral("commas")
                                               : QStringLiteral("semicolons");
    return QStringLiteral("Columns are separated by tabs: the pasted text holds none, so each of its lines went whole "
                          "into one cell (its %1 do not separate columns).")
        .arg(marks);
}

void tell_illegal_edit_command()
{
    MessageBoxRequest request;
    request.text = QStringLiteral("Error : illegal Edit command.");
    request.title = QStringLiteral("Kestrane GUIDE");
    request.icon = MsgIcon::Critical;
    request.beep = true;
    dialogs().message_box(request);
}

QString rows_are_not_typed_note(const QString& add_commands)
{
    return QStringLiteral("Equations are not typed into this table: %1 adds one, Edit (or Enter) changes the "
                          "current one.")
        .arg(add_commands);
}

// The tooltip appears at the bottom-left of the current cell, or at the grid's own origin when the
// cell's rectangle is empty.
void tell_at_cell(Grid& grid, const QString& note)
{
    beep();
    const QRect cell = grid.cellRect(grid.Row(), grid.Col());
    QToolTip::showText(grid.mapToGlobal(cell.isEmpty() ? QPoint() : cell.bottomLeft()), note, &grid);
}

void tell_rows_are_not_typed(Grid& grid, const QString& add_commands)
{
    tell_at_cell(grid, rows_are_not_typed_note(add_commands));
}

// Returns true only when it handled the key: the key is kDelete and the current cell holds more
// than blanks. Focus then returns to the grid.
bool delete_key_removes_row(Grid& grid, int key_code, const std::function<void()>& remove)
{
    constexpr int kDelete = 46;
    if (key_code != kDelete || trim_blanks(grid.Text()).isEmpty()) return false;
    remove();
    grid.setFocus();
    return true;
}

void grid_clipboard(Grid& grid, int mode)
{
    if (mode < kCut || mode > kClear) return;

    // Row and Col can lie below or right of RowSel and ColSel when the selection was made
    // backwards; the swaps make r1 <= r2 and c1 <= c2.
    int r1 = grid.Row(), c1 = grid.Col();
    int r2 = grid.RowSel(), c2 = grid.ColSel();
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);

    try {
        if (mode == kCut || mode == kCopy) {
            // The text is gathered before a cut blanks the cells, and set on the clipboard only
            // after that.
            clipboard().clear();
            const QString text = grid_block_text(grid, r1, c1, r2, c2);
            if (mode == kCut)
                for (int r = r1; r <= r2; ++r)
                    for (int c = c1; c <= c2; ++c) grid.setTextMatrix(r, c, QString());
            clipboard().set_text(text);
            select_block(grid, r1, c1, r2, c2);
        } else if (mode == kPaste) {
            // The first line starts at the current cell, the others at the block's left column;
            // an empty clipboard still blanks the cell. The block is written whole or not at all.
            const PastedBlock pasted(clipboard().text());
            const int first_row = grid.Row();
            // paste_fits shows its own message when the block does not fit.
            if (!paste_fits(pasted, grid, first_row, grid.Col(), c1)) return;
            for (int i = 0; i < pasted.rows(); ++i) {
                const int first_col = i == 0 ? grid.Col() : c1;
                for (int j = 0; j < pasted.width(i); ++j)
                    grid.setTextMatrix(first_row + i, first_col + j, pasted.field(i, j).toString());
            }
            // After a paste, the current cell moves to the top-left of the former selection, not
            // to where pasting began.
            grid.setRow(r1);
            grid.setCol(c1);
        } else {
            for (int r = r1; r <= r2; ++r)
                for (int c = c1; c <= c2; ++c) grid.setTextMatrix(r, c, QString());
            grid.setRow(r1);
            grid.setCol(c1);
        }
    } catch (const std::exception&) {
        // Any std::exception from the clipboard or the grid ends in this one message.
        guide_message(QStringLiteral("Error: illegal Edit command."), MsgIcon::Critical, /*beep=*/true);
    }
}

}  // namespace kes
