// The nonlinear equations window: the commands that add, edit, remove, move and duplicate
// equation rows. Every row text is written by the two editors; the grid is never typed into.

#include "nle/frmNLE.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "nle/frmNleEE.h"
#include "nle/frmNleNE.h"
#include "numerics/NR_Hooks.h"
#include "platform/MsgBox.h"
#include "platform/Grid.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <optional>

namespace kes {

namespace {

void refuse_at_equation_limit()
{
    guide_message(QStringLiteral("Kestrane can not add new equation. Kestrane can solve up to %1 equations only.")
                      .arg(frmNLE::kMaxEquations));
}

// A name's trailing digits, and the name without them.
qsizetype digits_start(const QString& name)
{
    qsizetype start = name.size();
    while (start > 0 && name.at(start - 1) >= u'0' && name.at(start - 1) <= u'9') --start;
    return start;
}

// Whole numbers as their decimal digits, without leading zeros ("0" for none), so that a
// suffix of any length counts.
QString decimal_digits(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0') ++first;
    return first == digits.size() ? QStringLiteral("0") : digits.mid(first);
}

bool decimal_less(const QString& a, const QString& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

QString decimal_plus_one(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != u'9') {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    return u'1' + digits;
}

// The row with every whole-word use of name renamed. The leading "f" of an implicit row stays
// what it is even when the variable itself is called f.
QString renamed_row(const QString& equation, const QString& name, const QString& new_name)
{
    if (is_implicit_row(equation)) return u'f' + trim_blanks(replace_whole_word(equation.mid(1), name, new_name));
    return trim_blanks(replace_whole_word(equation, name, new_name));
}

}  // namespace

// ---- Add

void frmNLE::cmdNewRoot_Click() { add_equation(true); }

void frmNLE::cmdNewEquation_Click() { add_equation(false); }

void frmNLE::add_equation(bool implicit)
{
    const int count = count_equations();
    if (count >= kMaxEquations) {
        refuse_at_equation_limit();
        return;
    }
    const bool added = changes_grid(*grdRoots, [&] {
        if (count == grdRoots->Rows() - 1) set_row_count(grdRoots->Rows() + 1);
        grdRoots->setRow(count + 1);  // the first row without an equation
        if (implicit)
            open_implicit_editor(count + 1, false);
        else
            open_explicit_editor(count + 1, false);
        fit_rows_to_equations();
    });
    if (added) set_problem_saved(false);
}

// ---- Edit

void frmNLE::cmdEdit_Click()
{
    const int row = grdRoots->Row();
    // The row's equation decides the editor, whichever of its cells is current.
    const QString equation = grdRoots->TextMatrix(row, 1);
    const bool edited = changes_grid(*grdRoots, [&] {
        if (is_implicit_row(equation))
            open_implicit_editor(row, true);
        else if (!equation.isEmpty())
            open_explicit_editor(row, true);
    });
    if (edited) set_problem_saved(false);
}

void frmNLE::open_implicit_editor(int row, bool fill_from_row)
{
    frmNleNE editor(this);
    editor.owner_form = this;
    editor.constrained_method = cmbMethod->currentIndex() == kConstrainedMethod;
    if (fill_from_row) {
        const QString equation = grdRoots->TextMatrix(row, 1);
        const QString guess = grdRoots->TextMatrix(row, 2);
        editor.txtVar->setText(implicit_name_text(equation));
        editor.txtRoot->setText(right_hand_side(equation));
        // The guess as it stands, never the suffix: a text that is no number ("3,26") is shown as
        // it is, for the editor's check to name, not as the number it begins with.
        editor.txtGuess->setText(trim_blanks(without_constraint_suffix(guess)));
        editor.txtComments->setText(trim_blanks(grdRoots->TextMatrix(row, 3)));
        editor.select_constraint(constraint_of(guess));
    }
    editor.exec();
}

void frmNLE::open_explicit_editor(int row, bool fill_from_row)
{
    frmNleEE editor(this);
    editor.owner_form = this;
    if (fill_from_row) {
        const QString equation = grdRoots->TextMatrix(row, 1);
        editor.txtEVar->setText(nle_defined_name(equation));
        editor.txtExplicit->setText(right_hand_side(equation));
        editor.txtComments->setText(trim_blanks(grdRoots->TextMatrix(row, 3)));
    }
    editor.exec();
}

// ---- Remove

void frmNLE::cmdRemove_Click()
{
    if (trim_blanks(grdRoots->Text()).isEmpty()) return;
    if (grdRoots->Rows() <= 2) {
        guide_message(QStringLiteral("Can not remove last equation."), MsgIcon::Exclamation);
        return;
    }
    if (msg_box(QStringLiteral("Are you sure you want to remove this equation ?"), MsgIcon::Question,
                QLatin1String(kGuideTitle), MsgButtons::YesNo, 2) == MsgResult::Yes) {
        grdRoots->RemoveItem(grdRoots->Row());
        set_problem_saved(false);
    }

    int last_numbered = grdRoots->Rows() - 1;
    while (last_numbered >= 1 && grdRoots->TextMatrix(last_numbered, 0).isEmpty()) --last_numbered;
    for (int i = 1; i <= last_numbered; ++i) grdRoots->setTextMatrix(i, 0, QString::number(i));
    fit_rows_to_equations();
    update_num_vars();
}

// ---- Move up and down

void frmNLE::cmdUpDwn_Click(int index)
{
    grdRoots->setFocus();
    const int row = grdRoots->Row();
    if (grdRoots->Text().isEmpty()) return;
    int target = 0;
    if (index == 0) {
        if (row >= grdRoots->Rows() - 1 || grdRoots->TextMatrix(row + 1, 1).isEmpty() ||
            grdRoots->TextMatrix(row + 1, 0).isEmpty())
            return;
        target = row + 1;
    } else if (index == 1) {
        if (row <= 1) return;
        target = row - 1;
    } else {
        return;
    }
    // The numbers in column 0 stay where they are.
    for (int col = 1; col <= 3; ++col) swap_grid_cells(*grdRoots, col, row, col, target);
    set_problem_saved(false);  // the file keeps the rows' order
    grdRoots->setRow(target);
    grdRoots->setCol(1);
}

// ---- Duplicate

void frmNLE::duplicate_equation()
{
    if (count_equations() >= kMaxEquations) {
        refuse_at_equation_limit();
        return;
    }
    const int last = grdRoots->Rows() - 1;
    if (last > 1 && grdRoots->TextMatrix(last, 1).isEmpty()) set_row_count(last);  // room below stays the same
    const int source = std::min(grdRoots->Row(), grdRoots->Rows() - 1);
    const int copy = source + 1;
    grdRoots->AddItem(QString(), copy);
    grdRoots->setRow(copy);
    for (int col = 0; col <= 3; ++col) grdRoots->setTextMatrix(copy, col, grdRoots->TextMatrix(source, col));
    for (int i = 1; i < grdRoots->Rows() && !grdRoots->TextMatrix(i, 0).isEmpty(); ++i)
        grdRoots->setTextMatrix(i, 0, QString::number(i));

    // The copy's variable is renamed to the stem with the next free number: x gives x1, and
    // with k, k1 and k3 defined any of them gives k4.
    const QString name = nle_defined_name(grdRoots->TextMatrix(copy, 1));
    const QString stem = name.left(digits_start(name));
    std::optional<QString> largest;
    for (int i = 1; i < grdRoots->Rows(); ++i) {
        const QString equation = grdRoots->TextMatrix(i, 1);
        if (trim_blanks(equation).isEmpty()) break;
        if (i == copy) continue;
        const QString defined = nle_defined_name(equation);
        const qsizetype start = digits_start(defined);
        if (defined.left(start) != stem) continue;
        const QString suffix = decimal_digits(defined.mid(start));
        if (!largest || decimal_less(*largest, suffix)) largest = suffix;
    }
    const QString new_name = stem + (largest ? decimal_plus_one(*largest) : QStringLiteral("0"));
    // A row without a name (only a hand-made file brings one) is copied as it is.
    if (!name.isEmpty()) grdRoots->setTextMatrix(copy, 1, renamed_row(grdRoots->TextMatrix(copy, 1), name, new_name));
    set_problem_saved(false);  // the copy stays, whatever its editor does

    cmdEdit_Click();
    fit_rows_to_equations();
}

}  // namespace kes
