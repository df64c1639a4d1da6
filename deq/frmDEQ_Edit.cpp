// The commands that edit the rows of the differential equations window: Edit, Add DE, Add EE,
// Remove, Move up and down, Duplicate Equation.

#include "deq/frmDEQ.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "deq/frmDeqDE.h"
#include "deq/frmDeqEE.h"
#include "numerics/NR_Hooks.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace kes {

namespace {

// Told from both add_equation and duplicate_equation once count_equations reaches kMaxEquations
// (200); the grid is left untouched.
void refuse_new_equation()
{
    guide_message(QStringLiteral("Kestrane can not add new equation. Kestrane can solve up to ") +
                  QString::number(frmDEQ::kMaxEquations) + QStringLiteral(" equations only."));
}

// Only '0' to '9' count, so any other digit character stays part of the stem.
bool is_ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// A variable name split before its trailing decimal digits: "T12" gives "T" and "12".
struct NumberedName {
    QString stem;
    QString digits;
};

NumberedName split_trailing_number(const QString& name)
{
    // Scans back from the end while the characters are digits: "T12" stops at 1, a name without
    // digits keeps all of itself as stem and gives empty digits, and an all-digit name gives an
    // empty stem.
    qsizetype stem_end = name.size();
    while (stem_end > 0 && is_ascii_digit(name.at(stem_end - 1))) --stem_end;
    return {name.left(stem_end), name.mid(stem_end)};
}

// Trailing numbers are compared and counted as decimal texts, so no length is too long.
QString without_leading_zeros(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0') ++first;
    // Both an empty text and an all-zero text become "0", so "", "0" and "000" compare as the same
    // number.
    return first == digits.size() ? QStringLiteral("0") : digits.mid(first);
}

bool number_less(const QString& a, const QString& b)
{
    const QString x = without_leading_zeros(a);
    const QString y = without_leading_zeros(b);
    // After leading zeros are dropped, a longer text is the larger number, and texts of equal
    // length compare as text, which for decimal digits is numeric order: "9" < "10" by length, and
    // "012" against "7" compares "12" with "7".
    return x.size() != y.size() ? x.size() < y.size() : x < y;
}

QString plus_one(const QString& digits)
{
    QString number = without_leading_zeros(digits);
    // Adds one from the last digit: each '9' becomes '0' and carries, and the first other digit is
    // raised, so "199" gives "200" and an empty text gives "1".
    for (qsizetype i = number.size() - 1; i >= 0; --i) {
        if (number.at(i) != u'9') {
            number[i] = QChar(number.at(i).unicode() + 1);
            return number;
        }
        number[i] = u'0';
    }
    // Every digit was '9': "99" has become "00" and gets a leading '1', giving "100".
    return u'1' + number;
}

}  // namespace

void frmDEQ::cmdEdit_Click()
{
    // The current cell's text and row are read before the change starts. A cell beginning "d("
    // opens the differential editor, any other non-empty cell opens the explicit one, and an empty
    // cell opens nothing.
    const QString cell = grdDiffEq->Text();
    const int row = grdDiffEq->Row();
    const bool edited = changes_grid(*grdDiffEq, [&] {
        if (cell.startsWith(QLatin1String("d(")))
            edit_differential(row);
        else if (!cell.isEmpty())
            edit_explicit(row);
    });
    // The problem is marked unsaved only when changes_grid returns true.
    if (edited) problem_saved_ = false;
}

void frmDEQ::edit_differential(int row)
{
    frmDeqDE dialog(this);
    dialog.set_owner_form(this);
    // The editor's label shows the trimmed independent variable, for example "d (t)" when the box
    // holds " t ".
    dialog.lblDT->setText(QStringLiteral("d (") + trim_blanks(txtIndVar->text()) + u')');
    const QString equation = grdDiffEq->TextMatrix(row, 1);
    dialog.txtVar->setText(defined_variable(equation));
    dialog.txtExpression->setText(right_hand_side(equation));
    // The value cell and the comment cell are passed untrimmed; edit_explicit trims its comment.
    dialog.txtGuess->setText(grdDiffEq->TextMatrix(row, 2));
    dialog.txtComments->setText(grdDiffEq->TextMatrix(row, 3));
    dialog.exec();
}

void frmDEQ::edit_explicit(int row)
{
    frmDeqEE dialog(this);
    dialog.set_owner_form(this);
    // The whole left-hand side: a differential row edited from its value or comment cell shows
    // "d(y)/d(t)" here, which the dialog then refuses as a name.
    const QString equation = grdDiffEq->TextMatrix(row, 1);
    dialog.txtEVar->setText(left_hand_side(equation));
    dialog.txtExplicit->setText(right_hand_side(equation));
    dialog.txtComments->setText(trim_blanks(grdDiffEq->TextMatrix(row, 3)));
    dialog.exec();
}

void frmDEQ::cmdNewDiffEq_Click() { add_equation(true); }

void frmDEQ::cmdNewEquation_Click() { add_equation(false); }

void frmDEQ::add_equation(bool differential)
{
    const int count = count_equations();
    if (count >= kMaxEquations) {
        refuse_new_equation();
        return;
    }
    const bool added = changes_grid(*grdDiffEq, [&] {
        // When every row below the header already holds an equation, a row is appended and
        // selected; otherwise the first empty row is selected. For example, 10 equations in 11
        // rows make 12 rows and select row 11.
        if (count == grdDiffEq->Rows() - 1) {
            grdDiffEq->setRows(grdDiffEq->Rows() + 1);
            grdDiffEq->setRow(grdDiffEq->Rows() - 1);
        } else {
            grdDiffEq->setRow(count + 1);
        }
        if (differential) {
            frmDeqDE dialog(this);
            dialog.set_owner_form(this);
            dialog.lblDT->setText(QStringLiteral("d (") + trim_blanks(txtIndVar->text()) + u')');
            dialog.exec();
        } else {
            frmDeqEE dialog(this);
            dialog.set_owner_form(this);
            dialog.exec();
        }
        // Brings Rows back to the larger of equations + 1 and 11, so a row appended for a dialog
        // that added nothing is removed again.
        fit_grid_rows();
    });
    if (added) problem_saved_ = false;
}

void frmDEQ::cmdRemove_Click()
{
    // A blank current cell ends the command without asking anything.
    if (trim_blanks(grdDiffEq->Text()).isEmpty()) return;
    const MsgResult answer = msg_box(QStringLiteral("Are you sure you want to remove this equation ?"),
                                     MsgIcon::Question, QLatin1String(kGuideTitle), MsgButtons::YesNo, 2);
    if (answer == MsgResult::Yes) {
        grdDiffEq->RemoveItem(grdDiffEq->Row());
        problem_saved_ = false;
    }
    // Runs whether or not the row was removed: the rows that still carry a number are renumbered
    // by position, closing the gap. The analysis is then run again.
    for (int row = 1; row < grdDiffEq->Rows(); ++row)
        if (!grdDiffEq->TextMatrix(row, 0).isEmpty()) grdDiffEq->setTextMatrix(row, 0, QString::number(row));
    fit_grid_rows();
    update_num_vars();
}

void frmDEQ::cmdUpDwn_Click(int index)
{
    grdDiffEq->setFocus();
    const int row = grdDiffEq->Row();
    // An empty current cell, such as a row below the list, does not move.
    if (grdDiffEq->Text().isEmpty()) return;
    int target = row;
    if (index == 0) {
        // Moving down is refused on the last row and when the row below holds no equation, so an
        // equation never leaves the list. Moving up is refused on row 1, so the header never
        // moves.
        if (row == grdDiffEq->Rows() - 1 || grdDiffEq->TextMatrix(row + 1, 1).isEmpty()) return;
        target = row + 1;
    } else if (index == 1) {
        if (row == 1) return;
        target = row - 1;
    } else {
        return;
    }
    // Only columns 1 to 3 are swapped; the numbers in column 0 stay with their positions.
    for (int col = 1; col <= 3; ++col) swap_grid_cells(*grdDiffEq, col, row, col, target);
    problem_saved_ = false;  // the file keeps the rows' order
    // The selection follows the moved equation, so repeated clicks keep moving the same one.
    grdDiffEq->setRow(target);
    grdDiffEq->setCol(1);
}

void frmDEQ::duplicate_equation()
{
    if (trim_blanks(grdDiffEq->Text()).isEmpty()) return;
    if (count_equations() >= kMaxEquations) {
        refuse_new_equation();
        return;
    }
    const int row = grdDiffEq->Row();
    const int last = grdDiffEq->Rows() - 1;
    // An empty last row other than the current one is dropped before the copy is inserted, so the
    // row count stays the same. For example, with 11 rows and the copy made of row 2, row 10 goes
    // and the copy becomes row 3.
    if (last != row && grdDiffEq->TextMatrix(last, 1).isEmpty()) grdDiffEq->RemoveItem(last);
    const int copy = row + 1;
    grdDiffEq->AddItem(QString(), copy);
    grdDiffEq->setRow(copy);
    // All four cells are copied, the number included. The loop below then renumbers from row 1
    // until it reaches a row without a number.
    for (int col = 0; col <= 3; ++col) grdDiffEq->setTextMatrix(copy, col, grdDiffEq->TextMatrix(row, col));
    for (int r = 1; r < grdDiffEq->Rows() && !grdDiffEq->TextMatrix(r, 0).isEmpty(); ++r)
        grdDiffEq->setTextMatrix(r, 0, QString::number(r));

    const QString equation = grdDiffEq->TextMatrix(copy, 1);
    const QString old_name = defined_variable(equation);
    // A row whose equation defines no name is left as an exact copy.
    if (!old_name.isEmpty()) {
        // The next free number of the name's stem among the listed rows (T1..T3 give T4).
        const NumberedName own = split_trailing_number(old_name);
        QString highest = own.digits;
        for (int r = 1; r < grdDiffEq->Rows(); ++r) {
            const QString other = grdDiffEq->TextMatrix(r, 1);
            if (trim_blanks(other).isEmpty()) break;
            if (r == copy) continue;
            const NumberedName numbered = split_trailing_number(defined_variable(other));
            // Only rows up to the first blank equation are searched, and rows of another stem are
            // ignored. A name without digits counts as 0, so copying "Flow" while "Flow1" is
            // listed gives "Flow2".
            if (numbered.stem == own.stem && number_less(highest, numbered.digits)) highest = numbered.digits;
        }
        const QString new_name = own.stem + plus_one(highest);
        // The row is rebuilt from its parts: only the name and its uses in the right-hand side
        // change, never the "d(" marker or the independent variable.
        const QString expression = trim_blanks(replace_whole_word(right_hand_side(equation), old_name, new_name));
        grdDiffEq->setTextMatrix(copy, 1,
                                 equation_row_kind(equation) == EquationRowKind::Differential
                                     ? differential_equation_row(new_name, independent_variable(equation), expression)
                                     : explicit_equation_row(new_name, expression));
    }
    problem_saved_ = false;  // the copy stays, whatever its editor does
    // Row is already the copy's row, so the editor opens on the copy.
    cmdEdit_Click();
    fit_grid_rows();
}

}  // namespace kes
