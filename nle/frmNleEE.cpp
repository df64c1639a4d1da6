#include "nle/frmNleEE.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "expr/basParse.h"
#include "nle/NleProblem.h"
#include "nle/frmNLE.h"
#include "platform/Grid.h"
#include "platform/Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kes {

frmNleEE::frmNleEE(QWidget* parent) : NleEquationDialog(parent), txtEVar(new QLineEdit), txtExplicit(new QLineEdit)
{
    txtEVar->setMaximumWidth(twips_to_pixels(1800));
    txtExplicit->setMinimumWidth(twips_to_pixels(5400));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bold_label(QStringLiteral("Enter explicit equation")));
    auto* equation = new QHBoxLayout;
    equation->addWidget(txtEVar);
    equation->addWidget(new QLabel(QStringLiteral(" = ")));
    equation->addWidget(txtExplicit, 1);
    layout->addLayout(equation);
    add_comments_and_buttons(layout);
}

void frmNleEE::clear_boxes()
{
    for (QLineEdit* box : {txtEVar, txtExplicit, txtComments}) box->clear();
}

bool frmNleEE::validate_input()
{
    const QString name = trim_blanks(txtEVar->text());
    return value_ok(explicit_value_fault(name, txtExplicit->text())) && name_format_ok(name) &&
           not_defined_elsewhere(name) && not_circular(name);
}

bool frmNleEE::not_circular(const QString& name) const
{
    TokenList tokens;
    tokenize(txtExplicit->text().toStdString(), tokens);
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        if (tokens[k].token_type != kTokenName || trim_blanks(QString::fromStdString(tokens[k].text)) != name) continue;
        // The name is read in the expression: that is where the definition goes round.
        refuse_box_text(txtExplicit,
                        QStringLiteral("Circular definition of '") + txtEVar->text() + QStringLiteral("'") + u'\r' +
                            QStringLiteral("The explicit variable being defined can not appear on the left hand side "
                                           "of the equation."));
        return false;
    }
    return true;
}

void frmNleEE::write_row(int row)
{
    Grid& grid = *owner_form->grdRoots;
    grid.setTextMatrix(row, 0, QString::number(row));
    grid.setTextMatrix(row, 1, explicit_equation_row(trim_blanks(txtEVar->text()), trim_blanks(txtExplicit->text())));
    grid.setTextMatrix(row, 2, QLatin1String(kNotApplicable));
    grid.setTextMatrix(row, 3, txtComments->text());
}

}  // namespace kes
