// The Edit, Format and Align menus: clipboard blocks, the title, cell fonts, colours and
// alignment, the digits of computed values and number patterns.

#include "table/frmRGT.h"

#include "app/ProblemWindow.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "table/TableFormulas.h"

#include <QLineEdit>

#include <algorithm>
#include <exception>

namespace kes {

namespace {

constexpr int kCut = 0, kCopy = 1, kPaste = 2, kClear = 3;
constexpr int kMinDigits = 8, kMaxDigits = 22;

struct Block {
    int top, left, bottom, right;
};

Block normalised_selection(const Grid& grid)
{
    return {std::min(grid.Row(), grid.RowSel()), std::min(grid.Col(), grid.ColSel()),
            std::max(grid.Row(), grid.RowSel()), std::max(grid.Col(), grid.ColSel())};
}

void select(Grid& grid, int row, int col, int row_sel, int col_sel)
{
    grid.setRow(row);
    grid.setCol(col);
    grid.setRowSel(row_sel);
    grid.setColSel(col_sel);
}

}  // namespace

// ---- Edit menu --------------------------------------------------------------------------------

void frmRGT::mnuEdit_Click()
{
    const bool enabled = !selection_has_formula_column();
    for (int index : {0, 2, 3}) mnuEditItem(index)->setEnabled(enabled);
}

void frmRGT::mnuEditItem_Click(int index)
{
    switch (index) {
    case kCut:
    case kCopy:
    case kPaste:
    case kClear:
        table_saved_ = false;
        grid_edit(index);
        invalidate_tab_setup(true);
        break;
    case 5: {
        mnuEditItem_Click(kCopy);
        const Block block = normalised_selection(*grdMain);
        QStringList names;
        for (int c = block.left; c <= block.right; ++c) names << grdMain->TextMatrix(0, c);
        clipboard().set_text(names.join(u'\t') + QStringLiteral("\r\n") + clipboard().text());
        break;
    }
    case 6:
        if (const std::optional<QString> title = ask_problem_title(table_title_)) {
            table_title_ = *title;
            table_saved_ = false;
        }
        break;
    default: break;
    }
    reload_editor();
}

void frmRGT::grid_edit(int action)
{
    if (action < kCut || action > kClear) return;
    const int row = grdMain->Row(), col = grdMain->Col();
    const int row_sel = grdMain->RowSel(), col_sel = grdMain->ColSel();
    const FormulaCache::Batch batch(*formulas_);
    try {
        const Block block = normalised_selection(*grdMain);
        if (action == kCopy) {
            clipboard().clear();
            clipboard().set_text(grid_block_text(*grdMain, block.top, block.left, block.bottom, block.right));
        } else if (action == kCut) {
            // Each data cell is emptied right after it was copied, so a formula cell further
            // on in the row is copied as its recomputation left it.
            clipboard().clear();
            QString text;
            for (int r = block.top; r <= block.bottom; ++r) {
                for (int c = block.left; c <= block.right; ++c) {
                    text += grdMain->TextMatrix(r, c);
                    if (!column_has_formula(c)) {
                        grdMain->setTextMatrix(r, c, QString());
                        check_other_transpose_columns(r, c);
                    }
                    if (c < block.right) text += u'\t';
                }
                if (r < block.bottom) text += QStringLiteral("\r\n");
            }
            clipboard().set_text(text);
        } else if (action == kClear) {
            for (int r = block.top; r <= block.bottom; ++r) {
                for (int c = block.left; c <= block.right; ++c) {
                    if (column_has_formula(c)) continue;
                    grdMain->setTextMatrix(r, c, QString());
                    check_other_transpose_columns(r, c);
                }
            }
        } else {
            paste_into_grid();
        }
    } catch (const std::exception&) {
        select(*grdMain, row, col, row_sel, col_sel);
        tell_illegal_edit_command();
    }
}

// The clipboard's text laid out as a block from the selection's top-left corner: TAB ends a
// field, and a line end (CR LF, a lone CR or a lone LF) ends a field and a row. Formula cells
// are left as they are. The grid never grows: a field beyond its edge ends the paste with an
// error, the cells written before it keeping their new texts.
void frmRGT::paste_into_grid()
{
    const Block block = normalised_selection(*grdMain);
    const QString text = clipboard().text();
    int row = block.top;
    int col = block.left;
    int last_row = row, last_col = col;
    bool invalid_data = false;
    bool formula_cells = false;
    qsizetype field_start = 0;
    QString field;

    const auto store = [&](bool last_field) {
        if (!column_has_formula(col)) {
            if (!last_field && !field.isEmpty() && !is_numeric_text(field)) invalid_data = true;
            grdMain->setTextMatrix(row, col, last_field ? field : trim_blanks(field));
        } else {
            grdMain->TextMatrix(row, col);  // a cell beyond the grid ends the paste here too
            if (!last_field) formula_cells = true;
        }
        check_other_transpose_columns(row, col);
        last_row = row;
        last_col = col;
        field.clear();
    };

    bool ended_with_line_end = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\t' && c != u'\r' && c != u'\n') continue;
        field = text.mid(field_start, i - field_start);
        store(false);
        if (c == u'\t') {
            ++col;
        } else {
            ++row;
            col = block.left;
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        }
        field_start = i + 1;
        ended_with_line_end = c != u'\t' && field_start == text.size();
    }
    if (!ended_with_line_end) {
        field = text.mid(field_start);
        store(true);
    }

    select(*grdMain, block.top, block.left, block.top, block.left);
    if (invalid_data) guide_message(QStringLiteral("Invalid numerical data cells were detected."), MsgIcon::Exclamation);
    if (formula_cells)
        guide_message(QStringLiteral("Some destination cells contain formulas that can not be modified.") + u'\r' +
                          QStringLiteral("Note that some data has not been pasted in this action."),
                      MsgIcon::Exclamation);
    grdMain->setRowSel(last_row);
    grdMain->setColSel(last_col);
}

// ---- Format menu ------------------------------------------------------------------------------

void frmRGT::mnuFormatItem_Click(int index)
{
    switch (index) {
    case 0: choose_cell_font(); break;
    case 1: choose_cell_color(true); break;
    case 2: choose_cell_color(false); break;
    case 4: ask_calc_digits(); break;
    default:
        if (index >= 6 && index <= 12) {
            const MsgResult answer =
                msg_box(QStringLiteral("Data values may change or loose accuracy ! Do you want to continue ?"),
                        MsgIcon::Question, QStringLiteral("KESTRANE"), MsgButtons::YesNo, 2);
            if (answer == MsgResult::Yes) format_selection(mnuFormatItem(index)->text());
        }
        break;
    }
}

void frmRGT::choose_cell_font()
{
    QFont font(grdMain->CellFontName(), 9);
    font.setPointSizeF(grdMain->CellFontSize());
    font.setBold(grdMain->CellFontBold());
    font.setItalic(grdMain->CellFontItalic());
    // A cancelled dialog leaves the cell as it is.
    if (!dialogs().choose_font(font, QStringLiteral("Font"))) return;
    if (trim_blanks(font.family()).isEmpty()) return;
    grdMain->setFillStyle(GridFillStyle::Single);
    grdMain->setCellFontName(font.family());
    grdMain->setCellFontBold(font.bold());
    grdMain->setCellFontItalic(font.italic());
    if (font.pointSizeF() > 0) grdMain->setCellFontSize(font.pointSizeF());
}

void frmRGT::choose_cell_color(bool back)
{
    QColor color = back ? grdMain->CellBackColor() : grdMain->CellForeColor();
    if (!dialogs().choose_color(color, back ? QStringLiteral("Back color") : QStringLiteral("Fore color"))) return;
    grdMain->setFillStyle(GridFillStyle::Repeat);
    if (back)
        grdMain->setCellBackColor(color);
    else
        grdMain->setCellForeColor(color);
    grdMain->setFillStyle(GridFillStyle::Single);
}

void frmRGT::ask_calc_digits()
{
    const QString range = QString::number(kMinDigits) + QStringLiteral(" < n < ") + QString::number(kMaxDigits);
    const QString answer = dialogs().input_box(
        QStringLiteral("Enter number of digits to represent calculated values. ") + u'\r' + range,
        QStringLiteral("KESTRANE"), QString::number(calc_num_digits_));
    if (!answer.isEmpty()) {
        double n = 0;
        try {
            n = leading_number(answer);
        } catch (const RuntimeError& failure) {
            guide_message(QString::fromStdString(failure.description()));
            return;
        }
        if (n >= kMinDigits && n <= kMaxDigits)
            calc_num_digits_ = static_cast<int>(round_half_even(n));
        else
            guide_message(QStringLiteral("Numer of digits must be in the interval: ") + range);
    }
    recalculate_formula_columns();
}

void frmRGT::format_selection(const QString& pattern)
{
    const Block block = normalised_selection(*grdMain);
    for (int r = block.top; r <= block.bottom; ++r) {
        for (int c = block.left; c <= block.right; ++c) {
            const QString text = grdMain->TextMatrix(r, c);
            if (is_numeric_text(text)) grdMain->setTextMatrix(r, c, format_pattern(leading_number(text), pattern));
        }
    }
    reload_editor();
}

// ---- Align menu -------------------------------------------------------------------------------

void frmRGT::mnuAlignItem_Click(int index) { align_selection(index); }

void frmRGT::align_selection(int index)
{
    GridAlign align = GridAlign::LeftCenter;
    switch (index) {
    case 1: align = GridAlign::LeftCenter; break;
    case 2: align = GridAlign::CenterCenter; break;
    case 3: align = GridAlign::RightCenter; break;
    default: return;
    }
    grdMain->setFillStyle(GridFillStyle::Repeat);
    grdMain->setCellAlignment(align);
    grdMain->setFillStyle(GridFillStyle::Single);
}

}  // namespace kes
