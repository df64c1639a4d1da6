// Editing the grid of the optimization window: typing and the in-cell editor, Remove, Move up
// and down, the clipboard commands and clearing the problem.

#include "opt/frmOPT.h"

#include "app/BoxRefusal.h"
#include "app/basGeneral_Lib.h"
#include "app/NumberCellKeys.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "numerics/NR_Hooks.h"
#include "platform/Beep.h"
#include "platform/Clipboard.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <algorithm>
#include <exception>

namespace kes {

namespace {

constexpr int kF4 = 115;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// The number a row-number cell holds; a text that is no number reads as 0.
double row_number_in(const QString& text) { return leading_number_in_range(text).value_or(0.0); }

}  // namespace

// ---- Typing on the grid and the editor

void frmOPT::grdOPT_KeyDown(int& key_code, int /*shift*/)
{
    if (key_code == kF4) start_cell_edit(grdOPT->Text());
    delete_key_removes_row(*grdOPT, key_code, [this] { cmdRemove_Click(); });
}

void frmOPT::grdOPT_KeyPress(int& key_ascii)
{
    // Every character opens the editor with it: what the row cannot hold, the row's check says
    // when the edit ends, so no key is lost without a word. As on every grid, the key typed on a
    // cell begins its new text (the editor takes the keys after it); F4 or a double click edit
    // the text as it stands.
    if (key_ascii >= ' ') {
        move_to_typing_cell();
        start_cell_edit(typed_over(grdOPT->Text(), key_ascii, true));
    } else if (key_ascii == kEnter && grdOPT->Row() < kGridRows - 1) {
        grdOPT->setRow(grdOPT->Row() + 1);
    }
    // The characters typing is for are used up; the control character of a Ctrl key travels on.
    if (key_ascii >= ' ' || key_ascii == kEnter) key_ascii = 0;
}

void frmOPT::grdOPT_DblClick() { start_cell_edit(grdOPT->Text()); }

void frmOPT::move_to_typing_cell()
{
    // Rows are filled from the top, so a row typed below the last one goes to the row after it;
    // on a row number, the typing is for the row's text.
    int row = grdOPT->Row();
    int col = std::max(grdOPT->Col(), 1);
    row = std::min(row, row_after_problem());
    if (row < 1) return;
    if (row != grdOPT->Row()) grdOPT->setRow(row);
    if (col != grdOPT->Col()) grdOPT->setCol(col);
}

int frmOPT::row_after_problem() const
{
    int last = kGridRows - 1;
    while (last >= 1 && grdOPT->TextMatrix(last, 1).isEmpty()) --last;
    return std::min(last + 1, kGridRows - 1);
}

void frmOPT::grdOPT_MouseUp(int button, int /*shift*/, int x, int y)
{
    if (button == 2 && !grdOPT->Text().isEmpty()) mnuPopup->popup(grdOPT->mapToGlobal(QPoint(x, y)));
}

void frmOPT::start_cell_edit(const QString& text)
{
    const int row = grdOPT->Row();
    const int col = grdOPT->Col();
    // The row numbers are the window's own; Move down can leave the current cell on one.
    if (row < 1 || col < 1) return;
    // Rows are filled from the top: any row of the problem (an emptied one too), or the one after.
    if (row > row_after_problem()) return;
    // A hidden comments column cannot be edited blind.
    if (grdOPT->cellRect(row, col).isEmpty()) return;
    edit_row = row;
    edit_col = col;
    editing_ = true;
    txtGridCell->setText(text);
    txtGridCell->setCursorPosition(static_cast<int>(text.size()));
    place_editor();
    txtGridCell->show();
    txtGridCell->raise();
    txtGridCell->setFocus();
}

void frmOPT::place_editor()
{
    txtGridCell->setGeometry(grdOPT->cellRect(edit_row, edit_col).translated(grdOPT->pos()));
}

void frmOPT::txtGridCell_KeyPress(int& key_ascii)
{
    if (key_ascii == kEnter) {
        key_ascii = 0;
        bool ok = false;
        end_cell_edit(ok);
        if (ok && grdOPT->Row() < kGridRows - 1) grdOPT->setRow(grdOPT->Row() + 1);
        return;
    }
    if (key_ascii == kEscape) {
        key_ascii = 0;
        if (editor_changed()) {
            txtGridCell->setText(grdOPT->TextMatrix(edit_row, edit_col));  // the typing is undone; editing goes on
        } else {
            close_cell_editor();  // nothing to write, so nothing to check
        }
        return;
    }
    // Every other key is the editor's own, its editing keys (Ctrl+A, Ctrl+C, Ctrl+V, ...)
    // included; what a row cannot hold, its check says when the edit ends.
}

void frmOPT::txtGridCell_Tab(bool backward)
{
    bool ok = false;
    if (editor_changed())
        end_cell_edit(ok);
    else
        close_cell_editor();
    if (editing_) return;  // refused: the editor stays with its text
    grdOPT->setFocus();
    grdOPT->tab_to_cell(backward);
}

void frmOPT::txtGridCell_LostFocus()
{
    // The editor's own refusal box takes the focus: the check must not run again under it.
    if (validating_) return;
    finish_cell_edit();
}

void frmOPT::finish_cell_edit()
{
    // An editor holding the cell's own text has nothing to write: it closes without the check,
    // so a cell that would not pass it (a pasted row) cannot hold up a command or the closing.
    if (!editor_changed()) {
        close_cell_editor();
        return;
    }
    bool written = false;
    end_cell_edit(written);
}

bool frmOPT::editor_changed() const
{
    return editing_ && txtGridCell->text() != grdOPT->TextMatrix(edit_row, edit_col);
}

void frmOPT::close_cell_editor()
{
    if (!editing_) return;
    editing_ = false;
    if (txtGridCell->hasFocus()) grdOPT->setFocus();
    txtGridCell->hide();
}

void frmOPT::end_cell_edit(bool& ok)
{
    ok = false;
    if (!editing_) return;
    // A cell is one line of the problem file: line breaks and tabs become blanks too.
    const QString text = normalize_spaces(txtGridCell->text());
    if (!text.isEmpty()) {
        ok = check_equation(text);
        if (!ok) {
            grdOPT->setRow(edit_row);
            grdOPT->setCol(edit_col);
            focus_for_correction(txtGridCell);
            return;
        }
    }
    const bool edited = changes_grid(*grdOPT, [&] {
        grdOPT->setTextMatrix(edit_row, edit_col, text);
        if (!text.isEmpty())
            grdOPT->setTextMatrix(edit_row, 0, number_text(row_number_in(grdOPT->TextMatrix(edit_row - 1, 0)) + 1));
    });
    if (edited) problem_saved_ = false;
    editing_ = false;
    if (txtGridCell->hasFocus()) grdOPT->setFocus();
    txtGridCell->hide();
    update_num_vars(false);
}

// ---- Remove and move

void frmOPT::cmdRemove_Click()
{
    if (grdOPT->Text().isEmpty()) {
        beep();
        return;
    }
    const MsgResult answer = msg_box(QStringLiteral("Are you sure you want to remove this equation ?"),
                                     MsgIcon::Question, QLatin1String(kGuideTitle), MsgButtons::YesNo, 2);
    if (answer != MsgResult::Yes) return;
    problem_saved_ = false;
    grdOPT->RemoveItem(grdOPT->Row());
    grdOPT->AddItem(QString());  // the grid keeps its rows
    for (int row = 1; row < kGridRows; ++row)
        if (!grdOPT->TextMatrix(row, 0).isEmpty()) grdOPT->setTextMatrix(row, 0, QString::number(row));
    // Without a target there is nothing yet to tell about the rows left: the analysis shows it.
    update_num_vars(!trim_blanks(target_text()).isEmpty());
}

void frmOPT::cmdUpDwn_Click(int index)
{
    grdOPT->setFocus();
    const int row = grdOPT->Row();
    if (grdOPT->Text().isEmpty()) return;
    int other = row;
    if (index == 0) {
        if (row == kGridRows - 1 || grdOPT->TextMatrix(row + 1, 1).isEmpty()) return;
        other = row + 1;
        grdOPT->setRow(other);
        grdOPT->setCol(0);
        if (grdOPT->Text().isEmpty()) return;  // a pasted row without its number stays put
    } else if (index == 1) {
        if (row == 1) return;
        other = row - 1;
    } else {
        return;
    }
    swap_grid_cells(*grdOPT, 1, row, 1, other);
    swap_grid_cells(*grdOPT, 2, row, 2, other);
    problem_saved_ = false;  // the file keeps the rows' order
    grdOPT->setRow(other);
    grdOPT->setCol(1);
}

// ---- Clipboard

void frmOPT::grid_clipboard_op(int mode)
{
    if (mode == 2)
        paste_clipboard_text();
    else
        grid_clipboard(*grdOPT, mode);
}

void frmOPT::paste_clipboard_text()
{
    const int r1 = std::min(grdOPT->Row(), grdOPT->RowSel());
    const int c1 = std::min(grdOPT->Col(), grdOPT->ColSel());
    const QString text = clipboard().text();
    if (text.isEmpty()) return;
    try {
        // From the current cell on: a TAB moves one column right, a line end (CR LF, a lone CR
        // or a lone LF) to the next row at the selection's left column. Pieces that a TAB or a
        // line end close lose their blanks at both ends; the last piece is written as it is.
        // The block is written whole or not at all.
        const PastedBlock pasted(text);
        const int first_row = grdOPT->Row();
        const auto first_col = [&](int i) { return i == 0 ? grdOPT->Col() : c1; };
        if (!paste_fits(pasted, *grdOPT, first_row, grdOPT->Col(), c1)) return;
        for (int i = 0; i < pasted.rows(); ++i) {
            for (int j = 0; j < pasted.width(i); ++j) {
                const QString piece = pasted.field(i, j).toString();
                grdOPT->setTextMatrix(first_row + i, first_col(i) + j,
                                      pasted.is_open_field(i, j) ? piece : trim_blanks(piece));
            }
        }
        // The selection ends where the next piece would go.
        const int last = pasted.rows() - 1;
        const bool open = pasted.ends_open();
        grdOPT->setRow(r1);
        grdOPT->setCol(c1);
        grdOPT->setRowSel(std::min(open ? first_row + last : first_row + last + 1, grdOPT->Rows() - 1));
        grdOPT->setColSel(open ? first_col(last) + pasted.width(last) - 1 : c1);
    } catch (const std::exception&) {
        tell_illegal_edit_command();
    }
}

// ---- Clearing

void frmOPT::clear_problem()
{
    if (!may_drop_unsaved(QStringLiteral("Problem not saved. Do you wish to save it now ?"))) return;
    clean_grid();
    problem_saved_ = true;
    // The empty problem is a new one: its Save must not write over the cleared problem's file.
    problem_path_.clear();
    update_status_panels();
}

void frmOPT::clean_grid()
{
    // A cell still under edit belongs to the problem that goes.
    editing_ = false;
    txtGridCell->hide();
    for (int row = 1; row < kGridRows; ++row)
        for (int col = 0; col <= 2; ++col) grdOPT->setTextMatrix(row, col, QString());
    txtTarget->clear();
    show_unanalysed_state();
}

}  // namespace kes
