#pragma once

#include "deq/DeqEquationDialog.h"

class QLabel;
class QLineEdit;

namespace kes {

// The editor of one differential equation: d(variable)/d(t) = expression, the initial value
// and a comment. Loaded afresh for each use and shown modally.
class frmDeqDE : public DeqEquationDialog {
    Q_OBJECT

public:
    explicit frmDeqDE(QWidget* parent = nullptr);

    QLineEdit* const txtVar;
    QLabel* const lblDT;  // "d (" independent variable ")", set by the caller
    QLineEdit* const txtExpression;
    QLabel* const lblIni;  // the variable's name + "(0)"
    QLineEdit* const txtGuess;
    QLineEdit* const txtComments;

    void cmdClear_Click() override;
    void txtVar_Change();

protected:
    QLineEdit* expression_box() const override { return txtExpression; }
    QLineEdit* name_box() const override { return txtVar; }
    bool validate() override { return validate_diff_eq(); }
    void write_row(int row) const override;

private:
    bool validate_diff_eq();
};

}  // namespace kes
