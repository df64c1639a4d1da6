#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kes {

class frmNLE;

// What the two equation editors of the nonlinear equations window share. An editor edits the
// owner's current grid row and is shown modally. Done checks the boxes and closes; Cancel and
// Esc close without writing; the close box writes the boxes back as they stand, unchecked.
// However it closes, the owner's variable analysis runs afterwards.
class NleEquationDialog : public QDialog {
    Q_OBJECT

public:
    frmNLE* owner_form = nullptr;  // set before the editor is shown
    QString Tag;                   // "done" after a checked Done, "cancel" after Cancel or Esc

    QLineEdit* const txtComments;
    QPushButton* const cmdClear;
    QPushButton* const cmdDone;
    QPushButton* const cmdCancel;

    // Empties every text box; the options keep their state.
    void cmdClear_Click();
    // Collapses the expression's white space, then closes when the checks pass.
    void cmdDone_Click();
    void cmdCancel_Click();

protected:
    explicit NleEquationDialog(QWidget* parent);

    static QLabel* bold_label(const QString& text);
    // Ends the editor's layout with the comments box and the three buttons; the editor keeps
    // the size its controls ask for.
    void add_comments_and_buttons(QVBoxLayout* layout);

    virtual QLineEdit* expression_box() const = 0;
    // The box of the variable's name.
    virtual QLineEdit* name_box() const = 0;
    virtual void clear_boxes() = 0;
    // The checks in their order; the first that fails shows its message and gives false.
    virtual bool validate_input() = 0;
    // Writes the boxes into the owner grid's row.
    virtual void write_row(int row) = 0;

    // The checks both editors make; each shows its message when it fails and leaves the focus,
    // with the text selected, in the box to correct. value_ok shows the fault the editor's check
    // of its value found (implicit_value_fault, explicit_value_fault).
    bool value_ok(const QString& fault) const;
    bool name_format_ok(const QString& name) const;
    bool not_defined_elsewhere(const QString& name) const;

    void reject() override;  // the close box
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Unload();

    bool unloaded_ = false;
};

}  // namespace kes
