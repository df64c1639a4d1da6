#include "deq/frmDeqDE.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "deq/frmDEQ.h"
#include "platform/Grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kes {

frmDeqDE::frmDeqDE(QWidget* parent)
    : DeqEquationDialog(parent),
      txtVar(new QLineEdit),
      lblDT(new QLabel(QStringLiteral("d (t)"))),
      txtExpression(new QLineEdit),
      lblIni(new QLabel(QStringLiteral("y0 "))),
      txtGuess(new QLineEdit),
      txtComments(new QLineEdit)
{
    // The left-hand side is drawn as a fraction: d (variable) over d (t).
    auto* numerator = new QHBoxLayout;
    numerator->addWidget(new QLabel(QStringLiteral("d (")));
    numerator->addWidget(txtVar);
    numerator->addWidget(new QLabel(QStringLiteral(")")));
    auto* Line1 = new QFrame;
    Line1->setFrameShape(QFrame::HLine);
    lblDT->setAlignment(Qt::AlignCenter);
    auto* fraction = new QVBoxLayout;
    fraction->addLayout(numerator);
    fraction->addWidget(Line1);
    fraction->addWidget(lblDT);

    auto* equation = new QGridLayout;
    equation->addLayout(fraction, 0, 0);
    equation->addWidget(new QLabel(QStringLiteral("=")), 0, 1);
    equation->addWidget(txtExpression, 0, 2);
    lblIni->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    equation->addWidget(lblIni, 1, 0);
    equation->addWidget(new QLabel(QStringLiteral("=")), 1, 1);
    equation->addWidget(txtGuess, 1, 2);
    equation->setColumnStretch(2, 1);

    txtExpression->setMinimumWidth(320);
    lay_out(QStringLiteral("Enter differential equation"), equation, txtComments);

    connect(txtVar, &QLineEdit::textChanged, this, &frmDeqDE::txtVar_Change);
}

void frmDeqDE::txtVar_Change() { lblIni->setText(trim_blanks(txtVar->text()) + QStringLiteral("(0)")); }

void frmDeqDE::cmdClear_Click()
{
    txtVar->clear();
    txtExpression->clear();
    txtGuess->clear();
    txtComments->clear();
    txtVar_Change();  // also when the box was already empty
}

bool frmDeqDE::validate_diff_eq()
{
    // The whole equation typed into the value is answered with the form to write.
    const QString independent = trim_blanks(owner_form()->txtIndVar->text());
    if (!value_accepted(differential_value_fault(trim_blanks(txtVar->text()), independent, txtExpression->text())))
        return false;
    if (!is_numeric_text(txtGuess->text())) {
        refuse(txtGuess, with_number_slip(QStringLiteral("Please enter a valid initial value."), txtGuess->text()));
        return false;
    }
    const QString name = trim_blanks(txtVar->text());
    if (name == independent) {
        refuse(txtVar, QStringLiteral("Differential var must be different than independent var."));
        return false;
    }
    return name_accepted(name) && name_free(name);
}

void frmDeqDE::write_row(int row) const
{
    Grid& grid = *owner_form()->grdDiffEq;
    grid.setTextMatrix(row, 0, QString::number(row));
    grid.setTextMatrix(row, 1,
                       differential_equation_row(trim_blanks(txtVar->text()),
                                                 trim_blanks(owner_form()->txtIndVar->text()),
                                                 trim_blanks(txtExpression->text())));
    grid.setTextMatrix(row, 2, trim_blanks(txtGuess->text()));
    grid.setTextMatrix(row, 3, txtComments->text());
}

}  // namespace kes
