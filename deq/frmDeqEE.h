#pragma once

#include "deq/DeqEquationDialog.h"

class QLineEdit;

namespace kes {

// The editor of one explicit equation: variable = expression and a comment. Loaded afresh for
// each use and shown modally.
class frmDeqEE : public DeqEquationDialog {
    Q_OBJECT

public:
    explicit frmDeqEE(QWidget* parent = nullptr);

    QLineEdit* const txtEVar;
    QLineEdit* const txtExplicit;
    QLineEdit* const txtComments;

    void cmdClear_Click() override;

protected:
    QLineEdit* expression_box() const override { return txtExplicit; }
    QLineEdit* name_box() const override { return txtEVar; }
    bool validate() override { return validate_explicit_eq(); }
    void write_row(int row) const override;

private:
    bool validate_explicit_eq();
};

}  // namespace kes
