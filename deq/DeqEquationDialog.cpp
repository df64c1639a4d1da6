/*
 * Shared base of the two equation editors: it builds and wires the Done, Cancel and Clear buttons,
 * lays out the common controls, and runs the name checks. Done normalizes the expression, calls
 * the subclass's validate, sets the Tag and accepts. Every close goes through done, which calls
 * Form_Unload. Form_Unload writes the row back and has the owner recount only when the Tag is
 * "done".
 */
#include "deq/DeqEquationDialog.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "deq/frmDEQ.h"
#include "expr/basParse.h"
#include "platform/Grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kes {

DeqEquationDialog::DeqEquationDialog(QWidget* parent)
    : QDialog(parent),
      cmdDone(new QPushButton(QStringLiteral("&Done"))),
      cmdCancel(new QPushButton(QStringLiteral("Cancel"))),
      cmdClear(new QPushButton(QStringLiteral("&Clear")))
{
    setWindowTitle(QStringLiteral("Differential equations solver"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Done is the default button so Enter finishes the edit; the others are not auto-default, so
    // focusing them does not take Enter away from Done.
    cmdDone->setDefault(true);
    cmdDone->setAutoDefault(true);
    cmdCancel->setAutoDefault(false);
    cmdClear->setAutoDefault(false);
    connect(cmdDone, &QPushButton::clicked, this, &DeqEquationDialog::cmdDone_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &DeqEquationDialog::cmdCancel_Click);
    connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
}

void DeqEquationDialog::lay_out(const QString& heading, QLayout* equation, QLineEdit* comments)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDone);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdClear);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(heading));
    layout->addLayout(equation);
    layout->addWidget(new QLabel(QStringLiteral("Comments")));
    layout->addWidget(comments);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DeqEquationDialog::cmdDone_Click()
{
    QLineEdit* expression = expression_box();
    // The text is put on one line before validate, so the check and the written row see the same
    // text.
    expression->setText(normalize_spaces(expression->text()));
    if (!validate()) return;
    // The Tag must be set before accept, because accept reaches done and Form_Unload, which read
    // it.
    tag_ = QStringLiteral("done");
    accept();
}

void DeqEquationDialog::cmdCancel_Click()
{
    tag_ = QStringLiteral("cancel");
    reject();
}

void DeqEquationDialog::done(int result)
{
    // Form_Unload runs before the base class closes the dialog, for Done, Cancel, Esc and the
    // close box alike.
    Form_Unload();
    QDialog::done(result);
}

void DeqEquationDialog::Form_Unload()
{
    // An empty Tag (close box, Esc) or no owner writes nothing.
    if (tag_ != QLatin1String("done") || !owner_) return;
    write_row(owner_->grdDiffEq->Row());
    owner_->update_num_vars();
}

void DeqEquationDialog::refuse(QLineEdit* box, const QString& message)
{
    refuse_box_text(box, message, MsgIcon::Exclamation);
}

bool DeqEquationDialog::value_accepted(const QString& fault) const
{
    if (!fault.isEmpty()) refuse(expression_box(), fault);
    return fault.isEmpty();
}

bool DeqEquationDialog::name_accepted(const QString& name) const
{
    if (is_valid_variable_name(name.toStdString())) return true;
    refuse(name_box(), variable_format_message(name));
    return false;
}

bool DeqEquationDialog::name_free(const QString& name) const
{
    const Grid& grid = *owner_->grdDiffEq;
    const int target = grid.Row();
    for (int row = 1; row < grid.Rows(); ++row) {
        const QString equation = grid.TextMatrix(row, 1);
        // The scan stops at the first empty equation, so later rows never count as defining a
        // name.
        if (equation.isEmpty()) break;
        // The edited row is skipped, so keeping a row's own name passes.
        if (row == target || defined_variable(equation) != name) continue;
        refuse(name_box(), QStringLiteral("The variable '") + name + QStringLiteral("' has already been defined."));
        return false;
    }
    return true;
}

}  // namespace kes
