// Cell editing: typing into the grid, the editor box with its accept and cancel pictures.

#include "table/frmRGT.h"

#include "app/NumberCellKeys.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "expr/RuntimeError.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"

#include <QLabel>
#include <QLineEdit>

namespace kes {

namespace {

QString position_caption(int row, int col)
{
    return QStringLiteral(" R%1 : C%2 = ").arg(row, 3, 10, QLatin1Char('0')).arg(col, 3, 10, QLatin1Char('0'));
}

}  // namespace

void frmRGT::reload_editor() { txtGridCell->setText(grdMain->Text()); }

void frmRGT::set_imgXV_picture(int index, const QString& key)
{
    img_pictures_[static_cast<std::size_t>(index)] = key;
    QLabel* picture = imgXV[static_cast<std::size_t>(index)];
    picture->setPixmap(frmMDIKestrane::imglst(key).pixmap(picture->size()));
}

void frmRGT::show_imgXV(bool shown)
{
    for (QLabel* picture : imgXV) picture->setVisible(shown);
}

void frmRGT::move_to_row(int row)
{
    grdMain->setRow(row);
    grdMain->setRowSel(row);
}

// ---- The grid's cell events -------------------------------------------------------------------

void frmRGT::grdMain_EnterCell()
{
    edit_old_text_ = grdMain->Text();
    edit_row_ = grdMain->Row();
    edit_col_ = grdMain->Col();
}

void frmRGT::grdMain_RowColChange()
{
    const int row = grdMain->Row();
    const int col = grdMain->Col();
    if (row == 0 || col == 0) return;  // reached from code only, while styling
    txtGridCell->setText(grdMain->Text());
    lblGridCellPos->setText(position_caption(row, col));
    const QString formula = get_col_transpose_functions(col);
    const bool on_table = sstMainTable->currentIndex() == 0;
    if (!formula.isEmpty()) {
        lblFormula->setText(trim_blanks(formula));
        txtGridCell->hide();
    } else {
        lblFormula->setText(QStringLiteral("  "));
        txtGridCell->setVisible(on_table);
    }
    end_typed_edit();
}

void frmRGT::grdMain_LeaveCell()
{
    show_imgXV(false);
    end_typed_edit();
}

void frmRGT::end_typed_edit()
{
    if (!cell_changed_) return;
    check_other_transpose_columns(edit_row_, edit_col_);
    cell_changed_ = false;
}

void frmRGT::grdMain_KeyPress(int& key_ascii)
{
    const int col = grdMain->Col();
    if (column_has_formula(col)) {
        // Its formula writes the cells: a character typed (Backspace too) is told so, not dropped
        // unseen; Enter moves down, as it does in any column.
        if (key_ascii == 13) {
            if (grdMain->Row() < grdMain->Rows() - 1) move_to_row(grdMain->Row() + 1);
            key_ascii = 0;
        } else if (key_ascii >= ' ' || key_ascii == 8) {
            tell_at_cell(*grdMain, formula_cells_note({grdMain->TextMatrix(0, col)}, QStringLiteral("they are not typed")));
        }
        return;
    }
    const bool rule_key = key_ascii >= ' ' || key_ascii == 8 || key_ascii == 13;
    invalidate_tab_setup(true);
    if (key_ascii == 13) {
        // A dangling exponent letter goes; the edit ends, on the last row too, where Enter
        // does not move on.
        const NumberCellKey enter = number_cell_key(grdMain->Text(), key_ascii);
        first_key_.typed(key_ascii, true);
        if (enter.text != grdMain->Text()) {
            grdMain->setText(enter.text);
            table_saved_ = false;
        }
        if (grdMain->Row() < grdMain->Rows() - 1)
            move_to_row(grdMain->Row() + 1);
        else
            end_typed_edit();
    } else {
        // The first key of an edit, typed into a cell just come to, begins a new value.
        const QString t = grdMain->Text();
        const bool first_key = first_key_.first();
        const NumberCellKey typed = number_cell_key(t, key_ascii, first_key);
        if (!typed.taken && key_ascii >= ' ') {
            continue_in_box(typed_over(t, key_ascii, first_key));
            // Told once the box has the focus: a change of focus takes a note away.
            tell_at_cell(*grdMain, key_goes_on_in_box_note(key_ascii));
            key_ascii = 0;
            return;
        }
        first_key_.typed(key_ascii, typed.taken);
        if (typed.taken && !cell_changed_) {
            edit_old_text_ = t;
            edit_row_ = grdMain->Row();
            edit_col_ = col;
            cell_changed_ = true;
        }
        const bool digit_or_point = (key_ascii >= '0' && key_ascii <= '9') || key_ascii == '.';
        if (typed.text != t || digit_or_point) table_saved_ = false;
        if (typed.text != t) {
            grdMain->setText(typed.text);
            // The column grows with the number as it is typed, as it does for the editor box's.
            widen_column_for_text(col, typed.text);
        }
    }
    if (rule_key) key_ascii = 0;
    reload_editor();
}

// A character the cell's number rule cannot take ("3,14", "=2*3", "1/2", "5%") is not dropped:
// the typing goes on in the editor box, which takes any text, shows it whole, and says on
// accepting what is wrong with it (or cancels back to the cell's earlier text).
void frmRGT::continue_in_box(const QString& text)
{
    if (!cell_changed_) {
        edit_old_text_ = grdMain->Text();
        edit_row_ = grdMain->Row();
        edit_col_ = grdMain->Col();
        cell_changed_ = true;
    }
    table_saved_ = false;
    txtGridCell->setText(text);
    txtGridCell->setFocus(Qt::OtherFocusReason);
    txtGridCell_GotFocus();  // the caret after the text, the accept and cancel pictures shown
}

void frmRGT::grdMain_KeyDown(int& key_code, int /*shift*/)
{
    if (key_code == 46) mnuEditItem_Click(3);
}

// ---- The editor box ---------------------------------------------------------------------------

void frmRGT::txtGridCell_GotFocus()
{
    show_imgXV(true);
    txtGridCell->setCursorPosition(static_cast<int>(txtGridCell->text().size()));
}

void frmRGT::txtGridCell_KeyPress(int& key_ascii)
{
    if (column_has_formula(grdMain->Col())) {
        key_ascii = 0;
        return;
    }
    invalidate_tab_setup(true);
    if (key_ascii == 27) {
        key_ascii = 0;
        cancel_edit();
    } else if (key_ascii == 13) {
        key_ascii = 0;
        accept_edit();
        if (grdMain->Row() < grdMain->Rows() - 1) move_to_row(grdMain->Row() + 1);
    }
}

void frmRGT::txtGridCell_KeyUp(int& key_code, int /*shift*/)
{
    switch (key_code) {
    case 37:
    case 39: return;
    case 38:
        accept_edit();
        if (grdMain->Row() >= 2) move_to_row(grdMain->Row() - 1);
        return;
    case 40:
        accept_edit();
        if (grdMain->Row() < grdMain->Rows() - 1) move_to_row(grdMain->Row() + 1);
        return;
    default: break;
    }
    // The grid shows the value being typed, as a number; a text that is no number yet ("-",
    // "1e") leaves the cell as it was.
    cell_changed_ = true;
    const QString typed = txtGridCell->text();
    if (is_numeric_text(typed)) grdMain->setText(number_text(leading_number(typed)));
}

void frmRGT::imgXV_Click(int index)
{
    if (index == 1) accept_edit();
    else if (index == 0) cancel_edit();
    else end_edit();
}

void frmRGT::accept_edit()
{
    const QString s = txtGridCell->text();
    try {
        if (is_numeric_text(s)) {
            grdMain->setText(number_text(leading_number(s)));
        } else if (trim_blanks(s).isEmpty()) {
            grdMain->setText(QString());
            txtGridCell->clear();
        } else {
            // The box says what OK keeps ("3,14" keeps 3), so that the choice is made knowingly,
            // and names a slip that explains the text (a decimal comma), so that it can be mended.
            const QString converted = number_text(leading_number(s));
            const QString slip = number_slip_sentence(s);
            const MsgResult answer = msg_box(
                QStringLiteral("Data entered is not a numeric value. Press OK to convert to numeric value.") + u'\r' +
                    (slip.isEmpty() ? QString() : slip + u'\r') + QStringLiteral("OK keeps ") + converted + u'.' +
                    u'\r' +
                    QStringLiteral("Press Cancel to return to previous value."),
                MsgIcon::Information, QStringLiteral("Kestrane Guide"), MsgButtons::OKCancel, 2);
            const QString kept = answer == MsgResult::OK ? converted : edit_old_text_;
            grdMain->setText(kept);
            txtGridCell->setText(kept);
        }
    } catch (const RuntimeError& failure) {
        // A number beyond the range of a double: nothing is written.
        guide_message(QString::fromStdString(failure.description()));
    }
    widen_column_for_text(grdMain->Col(), grdMain->Text());
    check_other_transpose_columns(grdMain->Row(), grdMain->Col());
    end_edit();
}

void frmRGT::cancel_edit()
{
    grdMain->setText(edit_old_text_);
    reload_editor();
    end_edit();
}

void frmRGT::end_edit()
{
    grdMain->setFocus();
    show_imgXV(false);
    cell_changed_ = false;
    first_key_.restart();
}

void frmRGT::imgXV_MouseDown(int index)
{
    if (index == 0) set_imgXV_picture(0, QStringLiteral("x_d"));
    if (index == 1) set_imgXV_picture(1, QStringLiteral("v_d"));
}

void frmRGT::imgXV_MouseUp(int index)
{
    if (index == 0) set_imgXV_picture(0, QStringLiteral("x_u"));
    if (index == 1) set_imgXV_picture(1, QStringLiteral("v_u"));
}

}  // namespace kes
