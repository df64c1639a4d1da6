/*
 * The nonlinear model dialog: a row of dependent-variable combo box, " = " and model line edit,
 * above Done, Clear and Cancel. Done normalises the model's spaces, refuses it on a syntax fault,
 * then on an entry problem from validate_model. Only when both pass does it write the normalised
 * text back and hand the model to owner_form, if one is set, before accepting.
 */
#include "regression/frmREGnlr.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "platform/Twips.h"
#include "regression/NlrModel.h"
#include "table/frmRGT.h"

namespace kes {

// The widget members are const pointers, so they are created here; each gets its parent when added
// to the layouts below.
frmREGnlr::frmREGnlr(QWidget* parent)
    : QDialog(parent),
      cmbDepVar(new QComboBox),
      txtModel(new QLineEdit),
      cmdDone(new QPushButton(QStringLiteral("&Done"))),
      cmdClear(new QPushButton(QStringLiteral("&Clear"))),
      cmdCancel(new QPushButton(QStringLiteral("Cancel")))
{
    setWindowTitle(QStringLiteral("Nonlinear Regression"));
    auto* heading = new QLabel(QStringLiteral("Enter Nonlinear Model"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    cmbDepVar->setMinimumWidth(twips_to_pixels(1400));
    txtModel->setMinimumWidth(twips_to_pixels(5400));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    auto* model = new QHBoxLayout;
    model->addWidget(cmbDepVar);
    model->addWidget(new QLabel(QStringLiteral(" = ")));
    model->addWidget(txtModel, 1);
    layout->addLayout(model);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // With autoDefault off, no button becomes the default on gaining focus, so Enter in the model
    // box presses none of them.
    for (QPushButton* button : {cmdDone, cmdClear, cmdCancel}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(cmdDone, &QPushButton::clicked, this, &frmREGnlr::cmdDone_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmREGnlr::cmdClear_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmREGnlr::cmdCancel_Click);
}

void frmREGnlr::cmdDone_Click()
{
    const QString model = normalize_spaces(txtModel->text());
    if (const QString fault = syntax_fault(model); !fault.isEmpty()) {
        refuse_box_text(txtModel, fault);
        return;
    }
    bool ok = true;
    // This check reads the box's own text, not the normalised model above.
    validate_model(true, ok);
    if (!ok) {
        focus_for_correction(txtModel);
        return;
    }
    txtModel->setText(model);
    // Without an owner the dialog still accepts, but the model goes nowhere.
    if (owner_form != nullptr) {
        owner_form->build_grdNlrGuess(model, cmbDepVar->currentText());
        owner_form->txtNoneLinearModel->setText(cmbDepVar->currentText() + QStringLiteral(" = ") + model);
    }
    accept();
}

void frmREGnlr::cmdClear_Click()
{
    txtModel->clear();
}

void frmREGnlr::cmdCancel_Click()
{
    reject();
}

void frmREGnlr::validate_model(bool show_message, bool& ok)
{
    // An empty problem string means the pair is accepted.
    const QString problem = model_entry_problem(cmbDepVar->currentText(), txtModel->text());
    ok = problem.isEmpty();
    if (!ok && show_message) guide_message(problem);
}

}  // namespace kes
