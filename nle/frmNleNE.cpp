#include "nle/frmNleNE.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "nle/frmNLE.h"
#include "platform/Grid.h"
#include "platform/Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kes {

frmNleNE::frmNleNE(QWidget* parent)
    : NleEquationDialog(parent),
      txtVar(new QLineEdit),
      txtRoot(new QLineEdit),
      lblGuess(new QLabel(QStringLiteral("y0"))),
      txtGuess(new QLineEdit),
      Label1(new QLabel(QStringLiteral("Solution should be:"))),
      optConstrained{new QRadioButton(QStringLiteral("Any value")), new QRadioButton(QStringLiteral("Positive")),
                     new QRadioButton(QStringLiteral("Always positive"))}
{
    optConstrained[0]->setToolTip(QStringLiteral("Variable can be positive or negative"));
    optConstrained[1]->setToolTip(QStringLiteral("Variable should be positive at the solution point"));
    optConstrained[2]->setToolTip(QStringLiteral("Variable must be positive during iterations and at the solution point"));
    optConstrained[0]->setChecked(true);
    txtVar->setMaximumWidth(twips_to_pixels(1800));
    txtRoot->setMinimumWidth(twips_to_pixels(5400));
    txtGuess->setMaximumWidth(twips_to_pixels(1800));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bold_label(QStringLiteral("Enter nonlinear equation")));
    auto* equation = new QHBoxLayout;
    equation->addWidget(new QLabel(QStringLiteral("f (")));
    equation->addWidget(txtVar);
    equation->addWidget(new QLabel(QStringLiteral(")")));
    equation->addWidget(new QLabel(QStringLiteral("=")));
    equation->addWidget(txtRoot, 1);
    equation->addWidget(new QLabel(QStringLiteral("= 0 ")));
    layout->addLayout(equation);
    layout->addWidget(new QLabel(QStringLiteral("Initial guess: ")));
    auto* guess = new QHBoxLayout;
    guess->addWidget(lblGuess);
    guess->addWidget(new QLabel(QStringLiteral("=")));
    guess->addWidget(txtGuess);
    guess->addStretch(1);
    layout->addLayout(guess);
    auto* options = new QHBoxLayout;
    options->addWidget(Label1);
    for (QRadioButton* option : optConstrained) options->addWidget(option);
    options->addStretch(1);
    layout->addLayout(options);
    add_comments_and_buttons(layout);

    connect(txtVar, &QLineEdit::textChanged, this, &frmNleNE::txtVar_Change);
    for (int index = 0; index < 3; ++index)
        connect(optConstrained[index], &QRadioButton::clicked, this, [this, index] { optConstrained_Click(index); });
}

void frmNleNE::txtVar_Change()
{
    const QString name = trim_blanks(txtVar->text());
    lblGuess->setText(name + QStringLiteral("(0)"));
    Label1->setText(name + QStringLiteral(" solution should be:"));
}

// "Always positive" is reached through "Positive": it hides while "Any value" is chosen, and
// with the other options while they are hidden.
void frmNleNE::optConstrained_Click(int index) { optConstrained[2]->setVisible(constrained_method && index != 0); }

void frmNleNE::select_constraint(Constraint constraint)
{
    const int index = static_cast<int>(constraint);
    optConstrained[index]->setChecked(true);
    optConstrained_Click(index);
}

Constraint frmNleNE::selected_constraint() const
{
    if (optConstrained[2]->isChecked()) return Constraint::AlwaysPositive;
    if (optConstrained[1]->isChecked()) return Constraint::Positive;
    return Constraint::AnyValue;
}

void frmNleNE::showEvent(QShowEvent* event)
{
    NleEquationDialog::showEvent(event);
    Form_Activate();
}

void frmNleNE::Form_Activate()
{
    // The constraints mean something to the constrained solver only.
    Label1->setVisible(constrained_method);
    for (QRadioButton* option : optConstrained) option->setVisible(constrained_method);
    if (constrained_method) optConstrained[2]->setVisible(!optConstrained[0]->isChecked());
}

void frmNleNE::clear_boxes()
{
    for (QLineEdit* box : {txtVar, txtRoot, txtGuess, txtComments}) box->clear();
}

bool frmNleNE::validate_input()
{
    // Its value is solved for 0: a comparison, or "=", there is refused with the form to write.
    if (!value_ok(implicit_value_fault(trim_blanks(txtVar->text()), txtRoot->text()))) return false;
    if (!is_numeric_text(txtGuess->text())) {
        refuse_box_text(txtGuess,
                        with_number_slip(QStringLiteral("Please enter a valid numeric value for initial guess."),
                                         txtGuess->text()));
        return false;
    }
    const QString name = trim_blanks(txtVar->text());
    return name_format_ok(name) && not_defined_elsewhere(name);
}

void frmNleNE::write_row(int row)
{
    Grid& grid = *owner_form->grdRoots;
    grid.setTextMatrix(row, 0, QString::number(row));
    grid.setTextMatrix(row, 1, implicit_equation_row(trim_blanks(txtVar->text()), trim_blanks(txtRoot->text())));
    grid.setTextMatrix(row, 2, trim_blanks(txtGuess->text()) + constraint_suffix(selected_constraint()));
    grid.setTextMatrix(row, 3, txtComments->text());
}

}  // namespace kes
