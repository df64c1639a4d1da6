#pragma once

#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kes {

// The Antoine constants manipulator: one set of constants A, B, C of log(P) = A + B/(C + t),
// rewritten whenever the pressure unit, the temperature unit or the logarithm changes. It
// computes no pressures; its product is the equation shown. A window of its own; every opening
// starts from A = B = C = 1 in mmHg, deg C and base 10.
class frmAnt : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 4695;           // twips, without the entry of new constants
    static constexpr int kHeightWithEntry = 6795;  // with it

    // Pressure units 1..6 (mmHg, atm, psi, kPa, bar, Pa), temperature units 1..4 (deg C, deg F,
    // K, R), logarithm 1 (base 10) or 2 (natural).
    explicit frmAnt(QWidget* parent = nullptr);  // Form_Load

    double antoine_a() const { return antoine_a_; }
    double antoine_b() const { return antoine_b_; }
    double antoine_c() const { return antoine_c_; }
    int pressure_unit() const { return pressure_unit_; }
    int temperature_unit() const { return temperature_unit_; }
    int log_base() const { return log_base_; }

    // log10(x) with the base-10 logarithm chosen, ln(x) with the natural one.
    double log_current_base(double x) const;

    // ---- Controls (option arrays from index 1)
    QLabel* const LblDisplayed;
    std::array<QGroupBox*, 2> fraPT;  // 0 "Pressure", 1 "Temperature"
    std::array<QRadioButton*, 7> optP{};
    std::array<QRadioButton*, 5> optT{};
    QGroupBox* const fraLog;
    std::array<QRadioButton*, 3> optLog{};
    QPushButton* const cmdABC;
    QPushButton* const cmdHelp;
    QPushButton* const cmdClose;
    QGroupBox* const frameconstants;
    QLabel* const lblEquation;
    QLabel* const lblUnits;
    QLineEdit* const txtA;
    QLineEdit* const txtB;
    QLineEdit* const txtC;
    QPushButton* const cmdOK;
    QPushButton* const cmdCancelABC;

    // ---- Event handlers
    void show_equation();
    void cmdABC_Click();
    void cmdOK_Click();
    void cmdCancelABC_Click();
    // A change whose constants would not be finite numbers is refused with a beep: the
    // constants and the choice shown stay as they were.
    void optP_Click(int index);
    void optT_Click(int index);
    void optLog_Click(int index);
    void cmdHelp_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void hide_constants_entry();
    void set_height(int twips);
    // Takes the converted constants and the new choice (index, into choice) when all three are
    // finite; otherwise beeps and keeps the constants and the choice in force.
    void take_conversion(double a, double b, double c, int& choice, int index);

    double antoine_a_ = 1;
    double antoine_b_ = 1;
    double antoine_c_ = 1;
    int pressure_unit_ = 1;
    int temperature_unit_ = 1;
    int log_base_ = 1;
};

}  // namespace kes
