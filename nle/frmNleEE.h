#pragma once

#include "nle/NleEquationDialog.h"

namespace kes {

// The editor of one explicit equation name = expression with a comment.
class frmNleEE : public NleEquationDialog {
    Q_OBJECT

public:
    explicit frmNleEE(QWidget* parent = nullptr);

    QLineEdit* const txtEVar;
    QLineEdit* const txtExplicit;

protected:
    QLineEdit* expression_box() const override { return txtExplicit; }
    QLineEdit* name_box() const override { return txtEVar; }
    void clear_boxes() override;
    bool validate_input() override;
    void write_row(int row) override;

private:
    // The variable must not define itself: none of the expression's names may be it.
    bool not_circular(const QString& name) const;
};

}  // namespace kes
