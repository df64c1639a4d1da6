// Column formulas, their recomputation, and the Column menu.

#include "table/frmRGT.h"

#include "app/BoxRefusal.h"
#include "app/ProblemWindow.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "expr/basParse.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"
#include "table/CellTextGauge.h"
#include "table/TableFormulas.h"
#include "table/frmColTranspose.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace kes {

namespace {

const QColor kFormulaHeaderColor(0, 0, 128);
constexpr int kCellPadding = 10;  // pixels beside a cell's text, both sides together

}  // namespace

// ---- The formula store ------------------------------------------------------------------------

void frmRGT::redim_col_transpose_functions(int i, bool p)
{
    const int upper = std::max(i, 0);
    if (p)
        col_transpose_functions_.resize(static_cast<std::size_t>(upper) + 1);
    else
        col_transpose_functions_.assign(static_cast<std::size_t>(upper) + 1, QString());
}

QString frmRGT::get_col_transpose_functions(int col) const
{
    return col >= 1 && col <= col_transpose_count() ? col_transpose_functions_[static_cast<std::size_t>(col)]
                                                    : QString();
}

void frmRGT::set_col_transpose_functions(int col, const QString& formula)
{
    if (col < 1) return;
    if (col > col_transpose_count()) redim_col_transpose_functions(col, true);
    col_transpose_functions_[static_cast<std::size_t>(col)] = formula;
}

bool frmRGT::column_has_formula(int col) const { return !get_col_transpose_functions(col).isEmpty(); }

QString frmRGT::formula_cells_note(const QStringList& column_names, const QString& consequence)
{
    const bool one = column_names.size() == 1;
    QString names = column_names.last();
    if (!one) names = QStringList(column_names.mid(0, column_names.size() - 1)).join(QStringLiteral(", ")) +
                      QStringLiteral(" and ") + names;
    return (one ? QStringLiteral("The cells of column %1 are worked out from its formula; ")
                : QStringLiteral("The cells of columns %1 are worked out from their formulas; "))
               .arg(names) +
           consequence + u'.';
}

void frmRGT::put_underlines_for_formula_column_captions()
{
    reload_editor();
    grdMain->setRow(0);
    for (int c = 1; c < grdMain->Cols(); ++c) {
        grdMain->setCol(c);
        const bool formula = column_has_formula(c);  // an entry of blanks is a formula too
        grdMain->setCellForeColor(formula ? kFormulaHeaderColor : QColor(Qt::black));
        grdMain->setCellFontUnderline(formula);
    }
    reload_editor();
    grdMain->setCol(1);
    grdMain->setRow(1);
}

// ---- Recomputations ---------------------------------------------------------------------------

void frmRGT::check_other_transpose_columns(int cur_row, int cur_col)
{
    for (int i = 1; i < grdMain->Cols(); ++i) {
        if (i == cur_col || i > col_transpose_count()) continue;
        const QString& formula = col_transpose_functions_[static_cast<std::size_t>(i)];
        if (formula.isEmpty()) continue;
        const SubstitutedFormula::Result result = formulas_->get(i, formula, *grdMain).evaluate(*grdMain, cur_row);
        switch (result.outcome) {
        case SubstitutedFormula::Outcome::EmptyReference: grdMain->setTextMatrix(cur_row, i, QString()); break;
        case SubstitutedFormula::Outcome::Value: {
            const QString text = formula_cell_text(result.value, calc_num_digits_);
            widen_column_for_text(i, text);
            grdMain->setTextMatrix(cur_row, i, text);
            break;
        }
        default: grdMain->setTextMatrix(cur_row, i, kFormulaErrorText); break;
        }
    }
}

void frmRGT::recalculate_formula_columns()
{
    recalculate_formula_cells(*grdMain, col_transpose_functions_, calc_num_digits_);
    // More digits make longer texts.
    for (int c = 1; c < grdMain->Cols(); ++c)
        if (column_has_formula(c)) widen_columns_for_texts(c, c);
    reload_editor();
}

// ---- Column widths for the texts --------------------------------------------------------------

namespace {

// The pixels available for text in column col of the grid, and the width in twips that makes
// text of the given pixels fit.
int text_room(const Grid& grid, int col)
{
    return twips_to_pixels(grid.ColWidth(col), grid.logicalDpiX()) - kCellPadding;
}

int col_width_for(const Grid& grid, int text_pixels)
{
    return static_cast<int>(std::ceil((text_pixels + kCellPadding) * kTwipsPerInch / grid.logicalDpiX()));
}

}  // namespace

void frmRGT::widen_columns_for_texts() { widen_columns_for_texts(1, grdMain->Cols() - 1); }

void frmRGT::widen_columns_for_texts(int first, int last)
{
    if (!gauge_ || gauge_->font() != grdMain->font()) gauge_ = std::make_unique<CellTextGauge>(grdMain->font());
    for (int col = std::max(first, 1); col <= std::min(last, grdMain->Cols() - 1); ++col) {
        if (grdMain->ColWidth(col) == 0) continue;  // a hidden column stays hidden
        const int room = text_room(*grdMain, col);
        int widest = room;
        for (int row = 0; row < grdMain->Rows(); ++row) {
            const QAnyStringView text = grdMain->textView(row, col);
            if (gauge_->most_for(text) > widest) widest = std::max(widest, gauge_->width(text));
        }
        if (widest > room) grdMain->setColWidth(col, col_width_for(*grdMain, widest));
    }
}

void frmRGT::widen_column_for_text(int col, QAnyStringView text)
{
    if (col < 1 || col >= grdMain->Cols() || grdMain->ColWidth(col) == 0) return;
    if (!gauge_ || gauge_->font() != grdMain->font()) gauge_ = std::make_unique<CellTextGauge>(grdMain->font());
    const int room = text_room(*grdMain, col);
    if (gauge_->most_for(text) <= room) return;
    const int pixels = gauge_->width(text);
    if (pixels > room) grdMain->setColWidth(col, col_width_for(*grdMain, pixels));
}

// ---- Column menu ------------------------------------------------------------------------------

void frmRGT::mnuColsItem_Click(int index)
{
    switch (index) {
    case 4: add_columns(); break;
    case 6: open_column_dialog(); break;
    case 7: rename_current_column(); break;
    case 9: column_statistics(); break;
    default: break;
    }
}

void frmRGT::add_columns()
{
    double count = 0;
    // Cancel, Escape and an empty answer add nothing; a number from 1 to 20 goes on; any other
    // answer is told and asked again, proposed as it was typed.
    const std::optional<QString> answer = ask_until_accepted(
        QStringLiteral("How many columns to add? (1-20)"), QStringLiteral("KESTRANE"), QStringLiteral("2"),
        [&](const QString& text) {
            count = is_numeric_text(text) ? leading_number(text) : 0;
            if (count > 0 && count <= 20) return true;
            guide_message(QStringLiteral("\"") + text + QStringLiteral("\" is no number of columns from 1 to 20."),
                          MsgIcon::Exclamation);
            return false;
        });
    if (!answer) return;
    const int old_cols = grdMain->Cols();
    const int added = static_cast<int>(round_half_even(count));
    table_saved_ = false;
    ensure_table_size(grdMain->Rows() - 1, old_cols - 1 + added);
    reload_editor();
}

void frmRGT::rename_current_column()
{
    const int col = grdMain->Col();
    analy_was_initialized_ = false;
    regre_was_initialized_ = false;
    if (col < 1 || col >= grdMain->Cols()) return;
    // A rename cancelled leaves the table as it was; a refused name is asked again.
    if (ask_until_accepted(QStringLiteral("Enter column name."), QStringLiteral("KESTRANE"), grdMain->TextMatrix(0, col),
                           [&](const QString& name) { return change_column_name(name, col); }))
        table_saved_ = false;
}

bool frmRGT::change_column_name(const QString& new_name, int col)
{
    if (new_name.isEmpty()) return false;
    if (col < 1 || col >= grdMain->Cols()) return false;
    QString refusal;
    const QString wanted = trim_blanks(new_name);
    for (int c = 1; c < grdMain->Cols(); ++c) {
        if (c != col && trim_blanks(grdMain->TextMatrix(0, c)) == wanted) {
            refusal = QStringLiteral("Column name must be unique.");
            break;
        }
    }
    // The nonlinear model follows the new name; a name the model gives a parameter would turn
    // that parameter into the column.
    if (refusal.isEmpty() && model_params.contains(wanted) && wanted != trim_blanks(grdMain->TextMatrix(0, col)))
        refusal = QStringLiteral("The nonlinear model uses %1 as a parameter: a column of that name would take its "
                                 "place in the model.")
                      .arg(wanted);
    if (!is_valid_variable_name(new_name.toStdString()))
        refusal = QStringLiteral("The variable name must start with a letter and may contain only a combination of "
                                 "letters, numbers and \"_\" sign.");
    if (!refusal.isEmpty()) {
        guide_message(QStringLiteral("Error: ") + refusal);
        return false;
    }
    const QString old_name = grdMain->TextMatrix(0, col);
    for (int c = 1; c < grdMain->Cols(); ++c) {
        const QString formula = get_col_transpose_functions(c);
        // A column without a name of its own is referred to by no formula.
        if (!formula.isEmpty() && !old_name.isEmpty())
            set_col_transpose_functions(c, replace_whole_word(formula, old_name, new_name));
    }
    // The nonlinear model names the columns it reads as its variables: it follows the rename as
    // the formulas do, whole names only (C01 is not part of C010, nor of a parameter C01x). A
    // name the model takes for a parameter (a column of no numbers) stays the parameter's.
    const QString renamed = trim_blanks(old_name);
    const QString model = txtNoneLinearModel->text();
    if (!renamed.isEmpty() && !model.isEmpty() && !model_params.contains(renamed)) {
        txtNoneLinearModel->setText(QString::fromStdString(
            replace_name_tokens(model.toStdString(), renamed.toStdString(), new_name.toStdString())));
        for (QString& name : model_indep_vars)
            if (name == renamed) name = new_name;
    }
    grdMain->setTextMatrix(0, col, new_name);
    grdMain->setColWidth(col, col_width_for_header(*grdMain, new_name, grdMain->ColWidth(col)));
    return true;
}

void frmRGT::open_column_dialog()
{
    // The dialog marks the table unsaved when it changes a formula or a name, not for looking.
    analy_was_initialized_ = false;
    regre_was_initialized_ = false;
    auto* dialog = new frmColTranspose(this);
    dialog->Form_Load();
}

}  // namespace kes
