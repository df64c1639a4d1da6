#pragma once

#include <QDialog>
#include <QString>

class QLayout;
class QLineEdit;
class QPushButton;

namespace kes {

class frmDEQ;

// What the two equation editors of the differential equations window share: the owner window,
// the Tag, the buttons Done, Cancel and Clear, and the checks of a variable name. An editor
// edits the owner grid's current row; it writes the row back and has the owner analyse the
// problem again only after Done has passed its check (the close box and Esc cancel, as Cancel).
class DeqEquationDialog : public QDialog {
    Q_OBJECT

public:
    // Must be set before the dialog is shown.
    void set_owner_form(frmDEQ* owner) { owner_ = owner; }
    frmDEQ* owner_form() const { return owner_; }

    // "" when loaded, "cancel" after Cancel, "done" after Done with a passed check.
    const QString& Tag() const { return tag_; }

    QPushButton* const cmdDone;
    QPushButton* const cmdCancel;
    QPushButton* const cmdClear;

    void cmdDone_Click();
    void cmdCancel_Click();
    virtual void cmdClear_Click() = 0;

protected:
    explicit DeqEquationDialog(QWidget* parent);

    // The right-hand side box, which Done puts on one line first.
    virtual QLineEdit* expression_box() const = 0;
    // The box of the variable's name.
    virtual QLineEdit* name_box() const = 0;
    // True when the fields may be written back; a refusal has been shown.
    virtual bool validate() = 0;
    // Writes the fields into the owner grid's current row.
    virtual void write_row(int row) const = 0;

    // Lays the dialog out: the heading, the equation's controls, the comment box under its
    // label, and the buttons.
    void lay_out(const QString& heading, QLayout* equation, QLineEdit* comments);

    // Each refusal: the message with OK and the exclamation icon, titled "Kestrane Guide", then
    // the focus, with the text selected, in the box to correct.
    static void refuse(QLineEdit* box, const QString& message);
    // False, after the refusal, when the value's check found a fault (explicit_value_fault of an
    // explicit value, differential_value_fault of a rate).
    bool value_accepted(const QString& fault) const;
    // False, after the refusal, when name is not a valid variable name.
    bool name_accepted(const QString& name) const;
    // False, after the refusal, when a row other than the edited one defines name. Only the rows
    // up to the first empty equation are seen.
    bool name_free(const QString& name) const;

    void done(int result) override;

private:
    // Writes the row back after Done; nothing after Cancel or the close box.
    void Form_Unload();

    frmDEQ* owner_ = nullptr;
    QString tag_;
};

}  // namespace kes
