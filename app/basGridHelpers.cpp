#include "app/basGridHelpers.h"

#include "app/basMain_Kes.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/TextFile.h"

#include <QStringList>

#include <exception>
#include <utility>

namespace kes {

namespace {

constexpr int kCut = 0, kCopy = 1, kPaste = 2, kClear = 3;

void select_block(Grid& grid, int r1, int c1, int r2, int c2)
{
    grid.setRow(r1);
    grid.setCol(c1);
    grid.setRowSel(r2);
    grid.setColSel(c2);
}

}  // namespace

void swap_grid_cells(Grid& grid, int col1, int row1, int col2, int row2)
{
    const QString first = grid.TextMatrix(row1, col1);
    const QString second = grid.TextMatrix(row2, col2);
    grid.setTextMatrix(row1, col1, second);
    grid.setTextMatrix(row2, col2, first);
}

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

void tell_illegal_edit_command()
{
    MessageBoxRequest request;
    request.text = QStringLiteral("Error : illegal Edit command.");
    request.title = QStringLiteral("Kestrane GUIDE");
    request.icon = MsgIcon::Critical;
    request.beep = true;
    dialogs().message_box(request);
}

void grid_clipboard(Grid& grid, int mode)
{
    if (mode < kCut || mode > kClear) return;

    int r1 = grid.Row(), c1 = grid.Col();
    int r2 = grid.RowSel(), c2 = grid.ColSel();
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);

    try {
        if (mode == kCut || mode == kCopy) {
            clipboard().clear();
            const QString text = grid_block_text(grid, r1, c1, r2, c2);
            if (mode == kCut)
                for (int r = r1; r <= r2; ++r)
                    for (int c = c1; c <= c2; ++c) grid.setTextMatrix(r, c, QString());
            clipboard().set_text(text);
            select_block(grid, r1, c1, r2, c2);
        } else if (mode == kPaste) {
            // The first line starts at the current cell, the others at the block's left column.
            // One line end at the very end adds no row; an empty clipboard still blanks the cell.
            QStringList lines = split_lines(clipboard().text());
            if (lines.isEmpty()) lines << QString();
            int row = grid.Row();
            int first_col = grid.Col();
            for (const QString& line : lines) {
                int col = first_col;
                for (const QString& field : line.split(QLatin1Char('\t'))) grid.setTextMatrix(row, col++, field);
                ++row;
                first_col = c1;
            }
            grid.setRow(r1);
            grid.setCol(c1);
        } else {
            for (int r = r1; r <= r2; ++r)
                for (int c = c1; c <= c2; ++c) grid.setTextMatrix(r, c, QString());
            grid.setRow(r1);
            grid.setCol(c1);
        }
    } catch (const std::exception&) {
        guide_message(QStringLiteral("Error: illegal Edit command."), MsgIcon::Critical, /*beep=*/true);
    }
}

}  // namespace kes
