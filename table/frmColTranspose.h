#pragma once

#include "expr/clsParse.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kes {

class frmRGT;

// The column-definition dialog: makes a column of its table a formula column. The user chooses
// a column (and may type a new name for it), types an expression over other columns' names,
// and Evaluate checks the definition, computes the column in every row and stores the formula.
// A new dialog per use, shown over its table and above every window; the table stays usable
// meanwhile, and the dialog closes with its table.
class frmColTranspose : public QWidget {
    Q_OBJECT

public:
    // Made for owner, not shown; Form_Load shows it.
    explicit frmColTranspose(frmRGT* owner);
    ~frmColTranspose() override;

    // The table the dialog works on; nullptr once it has gone.
    frmRGT* owner_form() const { return owner_form_; }
    // The column Evaluate works on (1-based), as last chosen in cmbCol.
    int chosen_column() const { return chosen_index_ + 1; }

    // ---- Controls
    QComboBox* const cmbCol;
    QLineEdit* const txtTranspose;
    QLabel* const lblColName;
    QPushButton* const cmdOK;  // "E&valuate"
    QPushButton* const cmdClear;
    QPushButton* const cmdClearMemory;  // "Clear all"
    QPushButton* const cmdExit;

    // ---- Event handlers
    void Form_Load();
    void cmbCol_Click();
    void cmdOK_Click();
    void cmdClear_Click();
    void cmdClearMemory_Click();
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc is Exit, as it is Cancel in every dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill_column_list();
    void choose(int index);
    void Form_Unload();
    // Evaluate's checks and computation once the name is settled; false when it refused.
    bool evaluate_formula(int col, const QString& formula);

    QPointer<frmRGT> owner_form_;
    int chosen_index_ = -1;
    clsParse parser_;  // the syntax check's: it holds no variables
};

}  // namespace kes
