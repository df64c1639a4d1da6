/*
 * Runs the column-definition dialog. Choosing a column in cmbCol loads that column's stored
 * formula from the owning table. Evaluate may first rename the column. It then refuses
 * self-references and direct two-column cycles, syntax-checks the formula with every column
 * reference replaced by 1, writes each row's result through SubstitutedFormula, and finally stores
 * the formula on the table. The owner is held through a QPointer, and the handlers that use it
 * first check it. chosen_index_ is a 0-based list index, so the table column is one higher.
 */
#include "table/frmColTranspose.h"

#include "app/BoxRefusal.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "expr/RandomSequence.h"
#include "expr/basParse.h"
#include "numerics/NR_Hooks.h"
#include "platform/AlwaysOnTop.h"
#include "platform/BusyCursor.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "table/TableFormulas.h"
#include "table/frmRGT.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kes {

namespace {

// Shown at cmbCol when the chosen column no longer exists or the rename is refused.
const QString kNotChanged = QStringLiteral("Column definition was not changed.");
// Shown at the formula box when the formula names its own column, or names a column whose formula
// names this one.
const QString kCircular = QStringLiteral("Circular column definitions not allowed.");

}  // namespace

// Builds the controls and wiring only; Form_Load fills the column list and the formula and then
// shows the dialog.
frmColTranspose::frmColTranspose(frmRGT* owner)
    : QWidget(owner, Qt::Tool),
      cmbCol(new QComboBox),
      txtTranspose(new QLineEdit),
      lblColName(new QLabel),
      cmdOK(new QPushButton(QStringLiteral("E&valuate"))),
      cmdClear(new QPushButton(QStringLiteral("&Clear"))),
      cmdClearMemory(new QPushButton(QStringLiteral("Clear all"))),
      cmdExit(new QPushButton(QStringLiteral("E&xit"))),
      owner_form_(owner)
{
    // Closing the dialog deletes it, so no pointer to it stays valid after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Column definition"));
    // Editable so that a new name can be typed for the chosen column. NoInsert keeps typed text
    // out of the list, and cmdOK_Click tells a rename by comparing the typed text with lblColName.
    cmbCol->setEditable(true);
    cmbCol->setInsertPolicy(QComboBox::NoInsert);
    cmbCol->setMinimumContentsLength(10);
    txtTranspose->setMinimumWidth(320);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Define a column as function of other columns: ")), 0, 0, 1, 3);
    layout->addWidget(cmbCol, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("=")), 1, 1);
    layout->addWidget(txtTranspose, 1, 2);
    auto* example = new QHBoxLayout;
    example->addWidget(new QLabel(QStringLiteral("Example:")));
    example->addWidget(new QLabel(QStringLiteral("C03 = C01 - (C01+2*C02)/2")));
    example->addStretch();
    layout->addLayout(example, 2, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Note: Column names are case sensitive.")), 3, 0, 1, 2);
    layout->addWidget(lblColName, 3, 2, Qt::AlignRight);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {cmdOK, cmdClear, cmdClearMemory, cmdExit}) buttons->addWidget(button);
    layout->addLayout(buttons, 4, 0, 1, 3);

    // activated fires only on the user's choice, not on setCurrentIndex; that is why choose calls
    // cmbCol_Click itself.
    connect(cmbCol, &QComboBox::activated, this, [this] { cmbCol_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmColTranspose::cmdOK_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmColTranspose::cmdClear_Click);
    connect(cmdClearMemory, &QPushButton::clicked, this, &frmColTranspose::cmdClearMemory_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmColTranspose::cmdExit_Click);
}

frmColTranspose::~frmColTranspose() = default;

void frmColTranspose::Form_Load()
{
    randomize_rand();  // formulas may draw random numbers
    if (owner_form_) {
        fill_column_list();
        // Sizes the table's formula store to its data columns. true keeps the formulas already
        // stored, whereas Clear all passes false to drop them. This runs before choose reads the
        // current column's formula.
        owner_form_->redim_col_transpose_functions(owner_form_->grdMain->Cols() - 1, true);
        // Col() is the table's current 1-based column; minus one gives its index in the list.
        choose(owner_form_->grdMain->Col() - 1);
        // Makes the Regression tab run its setup again the next time fill_current_tab meets it,
        // since columns may be redefined here.
        owner_form_->set_regre_was_initialized(false);
    }
    // The formula is what the user came to type: the box takes the keys as the dialog comes up
    // active, like every other editor, not the table behind it.
    txtTranspose->setFocus(Qt::OtherFocusReason);
    // Filled first, so that it is placed at the size it shows.
    show_always_on_top_over(*this, owner_form_);
}

// Lists the header texts of columns 1 to Cols()-1, so list index i stands for column i+1; column 0
// holds the row numbers.
void frmColTranspose::fill_column_list()
{
    cmbCol->clear();
    const Grid& grid = *owner_form_->grdMain;
    for (int c = 1; c < grid.Cols(); ++c) cmbCol->addItem(grid.TextMatrix(0, c));
}

void frmColTranspose::choose(int index)
{
    cmbCol->setCurrentIndex(index);
    cmbCol_Click();
}

// An index of -1 (empty list, or nothing chosen) changes nothing, and chosen_index_ keeps its last
// value.
void frmColTranspose::cmbCol_Click()
{
    const int index = cmbCol->currentIndex();
    if (index < 0 || !owner_form_) return;
    chosen_index_ = index;
    txtTranspose->setText(owner_form_->get_col_transpose_functions(index + 1));
    lblColName->setText(cmbCol->itemText(index));
    lblColName->setProperty("tag", QString::number(index));
}

void frmColTranspose::cmdOK_Click()
{
    // The busy cursor is held for the whole handler, on every return path.
    const BusyCursor busy;
    if (!owner_form_) return;
    const int col = chosen_column();
    // The table may have lost the column since it was chosen (a new or opened table).
    if (col < 1 || col >= owner_form_->grdMain->Cols()) {
        refuse_box_text(cmbCol, kNotChanged);
        return;
    }
    // Read before a rename, because choose reloads the box with the stored formula; the typed
    // formula is put back after the list is refilled.
    const QString formula = txtTranspose->text();
    // A combo text that differs from the label means the user typed a new name for the chosen
    // column.
    if (cmbCol->currentText() != lblColName->text()) {
        if (!owner_form_->change_column_name(cmbCol->currentText(), col)) {
            refuse_box_text(cmbCol, kNotChanged);
            return;
        }
        // The list is rebuilt to show the new name, and the same column is chosen again, which
        // overwrites txtTranspose.
        fill_column_list();
        choose(col - 1);
        txtTranspose->setText(formula);
    }
    evaluate_formula(col, formula);
}

bool frmColTranspose::evaluate_formula(int col, const QString& formula)
{
    frmRGT& owner = *owner_form_;
    Grid& grid = *owner.grdMain;
    // Header of the column being defined. An empty name skips both circularity checks.
    const QString name = grid.TextMatrix(0, col);

    // Only direct pairs of columns that use each other are found; a name that is empty occurs
    // in no formula.
    for (int j = 1; j < grid.Cols() && !name.isEmpty(); ++j) {
        const QString other = grid.TextMatrix(0, j);
        if (j == col || other.isEmpty()) continue;
        // Substring tests: a name counts even inside a longer one. For example, defining C03 as
        // C01-2 while C01's formula contains C03 is refused.
        if (owner.get_col_transpose_functions(j).contains(name) && formula.contains(other)) {
            refuse_box_text(txtTranspose, kCircular);
            return false;
        }
    }
    if (!name.isEmpty() && formula.contains(name)) {
        refuse_box_text(txtTranspose, kCircular);
        return false;
    }

    // Every column reference reads (1); any other name is undefined, as the parser holds none.
    QString test = formula;
    // Whole-word occurrences of each named column are first wrapped in parentheses and then the
    // name is replaced by 1. For example, C01*2+C02 becomes (1)*2+(1), so only the syntax and any
    // unknown names are tested.
    for (int j = 1; j < grid.Cols(); ++j) {
        const QString other = grid.TextMatrix(0, j);
        if (other.isEmpty() || !test.contains(other)) continue;
        test = replace_whole_word(replace_whole_word(test, other, u'(' + other + u')'), other, QStringLiteral("1"));
    }
    int var_count = 0;
    std::vector<std::string> var_names;
    bool ok = false;
    std::string message;
    // On failure the parser's message is shown and the formula box gets the focus for correction;
    // nothing in the table changes.
    check_syntax(test.toStdString(), var_count, var_names, ok, message, parser_, true);
    if (!ok) {
        msg_box(QString::fromStdString(message), MsgIcon::Critical, QStringLiteral("Error"));
        focus_for_correction(txtTranspose);
        return false;
    }

    // Prepared against the current header names, with the same substitution rules as when the
    // whole table is recomputed.
    SubstitutedFormula prepared(formula, header_names(grid));
    // The batch lasts for the whole loop, so the table's cached formulas, used in
    // check_other_transpose_columns, compare the column names once rather than at every cell.
    const FormulaCache::Batch batch(owner.formula_cache());
    // A row's own results change only that row's cells: every row's result can be worked out
    // before the first is written.
    const std::vector<std::optional<SubstitutedFormula::Result>> ahead = prepared.evaluate_rows(grid, name);
    // ahead is indexed by grid row, with row 0 the header. A nullopt entry, meaning the text must
    // be substituted or the formula draws from rand, is evaluated here in row order, so random
    // draws still come row by row.
    for (int r = 1; r < grid.Rows(); ++r) {
        const std::optional<SubstitutedFormula::Result>& known = ahead[static_cast<std::size_t>(r)];
        const SubstitutedFormula::Result result = known ? *known : prepared.evaluate(grid, r, name);
        // A row with an empty reference, or whose text still names the column, keeps its cell.
        if (result.outcome == SubstitutedFormula::Outcome::Value) {
            grid.setTextMatrix(r, col, formula_cell_text(result.value, owner.calc_num_digits()));
            // After the cell is written, the other formula columns of this row that draw on col
            // are brought up to date.
            owner.check_other_transpose_columns(r, col);
        } else if (result.outcome == SubstitutedFormula::Outcome::Failed) {
            // A failed row shows $Err!; EmptyReference and OwnNameLeft leave the cell's old text.
            grid.setTextMatrix(r, col, kFormulaErrorText);
        }
    }
    // Stored only after every row is written, even when some rows failed.
    owner.set_col_transpose_functions(col, formula);
    owner.widen_columns_for_texts(col, col);
    owner.put_underlines_for_formula_column_captions();
    owner.set_table_saved(false);
    return true;
}

void frmColTranspose::cmdClear_Click()
{
    const int index = cmbCol->currentIndex();
    // While the typed text names no entry, no column is chosen.
    if (!owner_form_ || index < 0 || cmbCol->currentText() != cmbCol->itemText(index)) return;
    txtTranspose->clear();
    // The table is marked unsaved only if a formula was actually there to clear.
    if (!owner_form_->get_col_transpose_functions(index + 1).isEmpty()) owner_form_->set_table_saved(false);
    owner_form_->set_col_transpose_functions(index + 1, QString());
    owner_form_->put_underlines_for_formula_column_captions();
}

void frmColTranspose::cmdClearMemory_Click()
{
    const MsgResult answer =
        msg_box(QStringLiteral("All formulas for column transpose will be deleted. Do you want to continue ?"),
                MsgIcon::Question, QLatin1String(kGuideTitle), MsgButtons::YesNo, 2);
    if (answer != MsgResult::Yes || !owner_form_) return;
    // Checked before the store is cleared, so any stored formula marks the table unsaved.
    for (int col = 1; col <= owner_form_->col_transpose_count(); ++col)
        if (!owner_form_->get_col_transpose_functions(col).isEmpty()) owner_form_->set_table_saved(false);
    // false drops every formula while sizing the store to the data columns.
    owner_form_->redim_col_transpose_functions(owner_form_->grdMain->Cols() - 1, false);
    owner_form_->put_underlines_for_formula_column_captions();
    txtTranspose->clear();
}

void frmColTranspose::cmdExit_Click() { close(); }

void frmColTranspose::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Esc closes the dialog; Esc with modifiers goes on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdExit_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmColTranspose::closeEvent(QCloseEvent* event)
{
    // The base handler runs first; Form_Unload then refreshes the owner's caption underlines,
    // since formulas may have been added or cleared.
    QWidget::closeEvent(event);
    Form_Unload();
}

void frmColTranspose::Form_Unload()
{
    if (owner_form_) owner_form_->put_underlines_for_formula_column_captions();
}

}  // namespace kes
