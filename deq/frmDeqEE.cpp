#include "deq/frmDeqEE.h"

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "deq/frmDEQ.h"
#include "expr/basParse.h"
#include "platform/Grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kes {

frmDeqEE::frmDeqEE(QWidget* parent)
    : DeqEquationDialog(parent), txtEVar(new QLineEdit), txtExplicit(new QLineEdit), txtComments(new QLineEdit)
{
    auto* equation = new QHBoxLayout;
    equation->addWidget(txtEVar);
    equation->addWidget(new QLabel(QStringLiteral(" = ")));
    equation->addWidget(txtExplicit, 1);
    txtEVar->setMaximumWidth(120);
    txtExplicit->setMinimumWidth(320);
    lay_out(QStringLiteral("Enter explicit equation"), equation, txtComments);
}

void frmDeqEE::cmdClear_Click()
{
    txtEVar->clear();
    txtExplicit->clear();
    txtComments->clear();
}

bool frmDeqEE::validate_explicit_eq()
{
    const QString name = trim_blanks(txtEVar->text());
    if (!value_accepted(explicit_value_fault(name, txtExplicit->text()))) return false;
    if (!name_accepted(name)) return false;
    TokenList tokens;
    tokenize(txtExplicit->text().toStdString(), tokens);
    const std::string wanted = name.toStdString();
    for (int i = 1; i <= token_count; ++i) {
        const ParseToken& token = tokens[static_cast<std::size_t>(i)];
        if (token.token_type != kTokenName || token.text != wanted) continue;
        // The name is read in the expression: that is where the definition goes round.
        refuse(txtExplicit, QStringLiteral("Circular definition of '") + txtEVar->text() + u'\'' + u'\r' +
                                QStringLiteral("The explicit variable being defined can not appear on the left hand "
                                               "side of the equation."));
        return false;
    }
    return name_free(name);
}

void frmDeqEE::write_row(int row) const
{
    Grid& grid = *owner_form()->grdDiffEq;
    grid.setTextMatrix(row, 0, QString::number(row));
    grid.setTextMatrix(row, 1, explicit_equation_row(trim_blanks(txtEVar->text()), trim_blanks(txtExplicit->text())));
    grid.setTextMatrix(row, 2, QStringLiteral("n.a."));
    grid.setTextMatrix(row, 3, txtComments->text());
}

}  // namespace kes
