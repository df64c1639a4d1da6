#pragma once

#include "tools/ToolData.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kes {

// The unit converter: a number converted from one unit to another of the same category, with
// a history of the conversions. Categories, units, factors and offsets come from the data file
// cnvrtcfg.txt beside the program, read again at every opening. A window of its own; closing
// it discards it.
class frmUni : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 2050;             // twips, without the history
    static constexpr int kHeightWithHistory = 4230;  // with it

    // Form_Load: reads the data file. Without units the window closes as soon as it is shown.
    explicit frmUni(QWidget* parent = nullptr);

    // ---- Controls
    QComboBox* const cmbTypeOfUnits;
    QLineEdit* const txtNumToConvert;
    QComboBox* const cmbUnitBefore;
    QComboBox* const cmbUnitAfter;
    QPushButton* const cmdConvert;
    QLineEdit* const txtResult;
    QPushButton* const cmdCopy;
    QCheckBox* const chkHistory;
    QPlainTextEdit* const txtResults;
    QPushButton* const cmdCopyAll;
    QPushButton* const cmdClear;
    QCheckBox* const chkOnTop;
    QLabel* const lblAntoine;

    // ---- Event handlers
    void cmbTypeOfUnits_Click();
    void cmdConvert_Click();
    void chkHistory_Click();
    void cmdCopy_Click();
    void cmdCopyAll_Click();
    void cmdClear_Click();
    void chkOnTop_Click();
    void lblAntoine_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void put_data_in_combo();
    void fit_unit_lists();
    void find_conversion_factors();
    void set_height(int twips);

    QWidget* const history_panel_;  // txtResults and its buttons
    std::vector<UnitEntry> unit_entries_;
    bool data_loaded_ = false;
    const UnitEntry* from_ = nullptr;  // the units chosen in the two lists
    const UnitEntry* to_ = nullptr;
};

}  // namespace kes
