#pragma once

#include "nle/NleEquationDialog.h"
#include "nle/NleProblem.h"

class QLabel;
class QRadioButton;

namespace kes {

// The editor of one implicit equation f(name) = expression with its initial guess, the guess's
// constraint for the constrained solver, and a comment.
class frmNleNE : public NleEquationDialog {
    Q_OBJECT

public:
    explicit frmNleNE(QWidget* parent = nullptr);

    // True when the owner's method is the constrained solver: only then the options show.
    bool constrained_method = false;

    QLineEdit* const txtVar;
    QLineEdit* const txtRoot;
    QLabel* const lblGuess;
    QLineEdit* const txtGuess;
    QLabel* const Label1;  // the options' caption
    QRadioButton* const optConstrained[3];  // Any value, Positive, Always positive

    // Selects the option of the constraint, as a click on it does.
    void select_constraint(Constraint constraint);
    Constraint selected_constraint() const;

    void txtVar_Change();
    void optConstrained_Click(int index);
    void Form_Activate();

protected:
    QLineEdit* expression_box() const override { return txtRoot; }
    QLineEdit* name_box() const override { return txtVar; }
    void clear_boxes() override;
    bool validate_input() override;
    void write_row(int row) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace kes
