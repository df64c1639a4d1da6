#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kes {

class frmRGT;

// The nonlinear model dialog: a table column as the dependent variable, " = ", and the model's
// right-hand side. Done checks the model and hands it to the data table window that opened the
// dialog, which sorts its names into parameters and columns; Cancel changes nothing.
class frmREGnlr : public QDialog {
    Q_OBJECT

public:
    explicit frmREGnlr(QWidget* parent = nullptr);

    QComboBox* const cmbDepVar;
    QLineEdit* const txtModel;
    QPushButton* const cmdDone;
    QPushButton* const cmdClear;
    QPushButton* const cmdCancel;
    frmRGT* owner_form = nullptr;  // set before the dialog is shown

    void cmdDone_Click();
    void cmdClear_Click();
    void cmdCancel_Click();
    // The dependent name must not occur in the model and the model must not be blank; with
    // show_message a refusal is shown (critical).
    void validate_model(bool show_message, bool& ok);
};

}  // namespace kes
