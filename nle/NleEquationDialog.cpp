/*
 * The shared base of the two equation editors, which own the comments box and the Clear, Done and
 * Cancel buttons while subclasses supply the expression and name boxes, their checks and the row
 * write. Done collapses the expression's blanks, runs the subclass's checks in order and only then
 * tags the editor "done"; Cancel and Esc tag it "cancel". Every closing path ends in Form_Unload,
 * which writes the owner's current grid row unless the tag is "cancel", reruns the owner's
 * variable count and ends the modal loop.
 */
#include "nle/NleEquationDialog.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "expr/basParse.h"
#include "nle/NleProblem.h"
#include "nle/frmNLE.h"
#include "platform/Grid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kes {

NleEquationDialog::NleEquationDialog(QWidget* parent)
    : QDialog(parent),
      txtComments(new QLineEdit),
      cmdClear(new QPushButton(QStringLiteral("&Clear"))),
      cmdDone(new QPushButton(QStringLiteral("&Done"))),
      cmdCancel(new QPushButton(QStringLiteral("Cancel")))
{
    setWindowTitle(QStringLiteral("Nonlinear equations solver"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Only Done may be the default button; with auto-default off on Clear and Cancel, Enter in a
    // text box presses Done even when another button last had the focus.
    cmdDone->setDefault(true);  // Enter
    cmdClear->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    connect(cmdClear, &QPushButton::clicked, this, &NleEquationDialog::cmdClear_Click);
    connect(cmdDone, &QPushButton::clicked, this, &NleEquationDialog::cmdDone_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &NleEquationDialog::cmdCancel_Click);
}

QLabel* NleEquationDialog::bold_label(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

void NleEquationDialog::add_comments_and_buttons(QVBoxLayout* layout)
{
    layout->addWidget(bold_label(QStringLiteral("Comments")));
    layout->addWidget(txtComments);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClear);
    buttons->addWidget(cmdDone);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    // A fixed size constraint makes the dialog take its layout's size hint, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void NleEquationDialog::cmdClear_Click() { clear_boxes(); }

void NleEquationDialog::cmdDone_Click()
{
    // The collapsed text stays in the box even when a check then fails, so the user corrects the
    // normalized form.
    expression_box()->setText(normalize_spaces(expression_box()->text()));
    if (!validate_input()) return;
    Tag = QStringLiteral("done");
    Form_Unload();
}

void NleEquationDialog::cmdCancel_Click()
{
    Tag = QStringLiteral("cancel");
    Form_Unload();
}

void NleEquationDialog::reject() { Form_Unload(); }

void NleEquationDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_Click();  // Esc is Cancel, not the close box
        return;
    }
    QDialog::keyPressEvent(event);
}

void NleEquationDialog::Form_Unload()
{
    // The flag makes the row write and the owner's update run at most once, whichever closing
    // paths reach here.
    if (unloaded_) return;
    unloaded_ = true;
    if (owner_form) {
        // After the close box Tag is still empty, so the boxes are written as they stand,
        // unchecked; only "cancel" skips the write, and only "done" gives Accepted.
        if (Tag != QLatin1String("cancel")) write_row(owner_form->grdRoots->Row());
        owner_form->update_num_vars();
    }
    done(Tag == QLatin1String("done") ? Accepted : Rejected);
}

bool NleEquationDialog::value_ok(const QString& fault) const
{
    // refuse_box_text shows the message and leaves the expression box to correct; an empty fault
    // passes silently.
    if (!fault.isEmpty()) refuse_box_text(expression_box(), fault);
    return fault.isEmpty();
}

bool NleEquationDialog::name_format_ok(const QString& name) const
{
    if (is_valid_variable_name(name.toStdString())) return true;
    refuse_box_text(name_box(), variable_format_message(name));
    return false;
}

bool NleEquationDialog::not_defined_elsewhere(const QString& name) const
{
    const Grid& grid = *owner_form->grdRoots;
    // The scan starts at grid row 1 and stops at the first row with an empty equation, so rows
    // after a gap are never compared; the edited row itself is skipped, so saving a row under its
    // own name passes.
    for (int i = 1; i < grid.Rows(); ++i) {
        const QString equation = grid.TextMatrix(i, 1);
        if (equation.isEmpty()) break;
        if (i == grid.Row() || nle_defined_name(equation) != name) continue;
        refuse_box_text(name_box(),
                        QStringLiteral("The variable '") + name + QStringLiteral("' has already been defined."));
        return false;
    }
    return true;
}

}  // namespace kes
