#pragma once

#include "tools/ToolData.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QToolButton;

namespace kes {

// The table of constants, listed by category from the data file constant.txt beside the
// program (read again at every opening). A line can be copied, and the separate property
// database program is started from here when it lies beside the program. A window of its own;
// closing it discards it.
class frmConstant : public QWidget {
    Q_OBJECT

public:
    // The property database: its data file and its program, beside this program.
    static constexpr char kDatabaseFile[] = "KesDB.mdb";
    static constexpr char kDatabaseProgram[] = "kesdata";

    // Form_Load: reads the data file. Without it the window closes as soon as it is shown.
    explicit frmConstant(QWidget* parent = nullptr);

    // ---- Controls
    QComboBox* const cmbConstType;
    QListWidget* const lstConst;
    QToolButton* const cmdCopy;
    QToolButton* const cmdKesData;
    QCheckBox* const chkOnTop;

    // ---- Event handlers
    void cmbConstType_Click();
    void cmdCopy_Click();
    void cmdKesData_Click();
    void chkOnTop_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_controls();
    void put_data_in_ui();
    // As wide as the longest line of any category needs, within the screen.
    void widen_for_every_line();

    std::vector<ConstantEntry> constant_entries_;
    bool data_loaded_ = false;
};

}  // namespace kes
