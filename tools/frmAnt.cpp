#include "tools/frmAnt.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "platform/Beep.h"
#include "platform/Help.h"
#include "platform/Twips.h"
#include "tools/ToolControls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace kes {

namespace {

struct PressureUnit {
    const char* caption;
    double per_atm;  // how many of the unit make one atmosphere
};
// From index 1, as the option buttons.
constexpr PressureUnit kPressureUnits[] = {
    {"", 0}, {"mmHg", 760}, {"atm", 1}, {"psi", 14.696}, {"kPa", 101.325}, {"bar", 1.01325}, {"Pa", 101325},
};
constexpr const char* kTemperatureUnits[] = {"", "deg C", "deg F", "K", "R"};

// log10(e) as the constants have always been converted with.
constexpr double kLog10E = 0.434294481903;

double pressure_per_atm(int unit) { return kPressureUnits[unit].per_atm; }

}  // namespace

frmAnt::frmAnt(QWidget* parent)
    : QWidget(parent, Qt::Window),
      LblDisplayed(new QLabel),
      fraPT{new QGroupBox(QStringLiteral("Pressure")), new QGroupBox(QStringLiteral("Temperature"))},
      fraLog(new QGroupBox),
      cmdABC(new QPushButton(QStringLiteral("&New..."))),
      cmdHelp(new QPushButton(QStringLiteral("&Help"))),
      cmdClose(new QPushButton(QStringLiteral("&Close"))),
      frameconstants(new QGroupBox),
      lblEquation(new QLabel),
      lblUnits(new QLabel),
      txtA(new QLineEdit),
      txtB(new QLineEdit),
      txtC(new QLineEdit),
      cmdOK(new QPushButton(QStringLiteral("&OK"))),
      cmdCancelABC(new QPushButton(QStringLiteral("Cancel")))
{
    setAttribute(Qt::WA_DeleteOnClose);  // the next opening starts from the first constants
    setWindowTitle(QStringLiteral("Antoine constants manipulator"));
    build_controls();
    if (tool_alone_start()) end_program_when_closed(*this);

    // Form_Load
    resize(twips_to_pixels(6600), height());
    frameconstants->hide();
    set_height(kHeight);
    show_equation();
}

void frmAnt::build_controls()
{
    QFont large = LblDisplayed->font();
    large.setPointSizeF(large.pointSizeF() * 1.4);
    large.setBold(true);
    LblDisplayed->setFont(large);
    LblDisplayed->setAlignment(Qt::AlignCenter);
    LblDisplayed->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* pressure = new QVBoxLayout(fraPT[0]);
    for (int i = 1; i <= 6; ++i) {
        optP[i] = new QRadioButton(QLatin1String(kPressureUnits[i].caption));
        pressure->addWidget(optP[i]);
        connect(optP[i], &QRadioButton::clicked, this, [this, i] { optP_Click(i); });
    }
    auto* temperature = new QVBoxLayout(fraPT[1]);
    for (int i = 1; i <= 4; ++i) {
        optT[i] = new QRadioButton(QLatin1String(kTemperatureUnits[i]));
        temperature->addWidget(optT[i]);
        connect(optT[i], &QRadioButton::clicked, this, [this, i] { optT_Click(i); });
    }
    temperature->addStretch();
    auto* logarithm = new QVBoxLayout(fraLog);
    optLog[1] = new QRadioButton(QStringLiteral("log"));
    optLog[2] = new QRadioButton(QStringLiteral("ln"));
    for (int i = 1; i <= 2; ++i) {
        logarithm->addWidget(optLog[i]);
        connect(optLog[i], &QRadioButton::clicked, this, [this, i] { optLog_Click(i); });
    }
    logarithm->addStretch();
    optP[1]->setChecked(true);
    optT[1]->setChecked(true);
    optLog[1]->setChecked(true);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdABC);
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* choices = new QHBoxLayout;
    choices->addWidget(fraPT[0]);
    choices->addWidget(fraPT[1]);
    choices->addWidget(fraLog);
    choices->addLayout(buttons);

    auto* entry = new QGridLayout(frameconstants);
    entry->addWidget(lblEquation, 0, 0, 1, 3);
    entry->addWidget(lblUnits, 0, 3, 1, 2, Qt::AlignRight);
    entry->addWidget(new QLabel(QStringLiteral("A")), 1, 0, Qt::AlignRight);
    entry->addWidget(txtA, 1, 1);
    entry->addWidget(new QLabel(QStringLiteral("B")), 2, 0, Qt::AlignRight);
    entry->addWidget(txtB, 2, 1);
    entry->addWidget(new QLabel(QStringLiteral("C")), 3, 0, Qt::AlignRight);
    entry->addWidget(txtC, 3, 1);
    entry->addWidget(cmdOK, 1, 4);
    entry->addWidget(cmdCancelABC, 2, 4);
    entry->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LblDisplayed);
    layout->addLayout(choices, 1);
    layout->addWidget(frameconstants);

    connect(cmdABC, &QPushButton::clicked, this, &frmAnt::cmdABC_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAnt::cmdOK_Click);
    connect(cmdCancelABC, &QPushButton::clicked, this, &frmAnt::cmdCancelABC_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmAnt::cmdHelp_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void frmAnt::set_height(int twips) { set_window_height(*this, twips); }

bool frmAnt::eventFilter(QObject* watched, QEvent* event)
{
    const bool in_entry = (watched == txtA || watched == txtB || watched == txtC) && frameconstants->isVisibleTo(this);
    // Escape in a box of new constants cancels the entry, as its Cancel does.
    if (in_entry && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        cmdCancelABC_Click();
        return true;
    }
    if (typed_char_of(event) != 13) return false;
    // Enter in a box of new constants accepts them, as OK does: constants typed and entered are
    // not lost with a window closed afterwards. Anywhere else Enter does nothing.
    if (in_entry) cmdOK_Click();
    return true;
}

double frmAnt::log_current_base(double x) const { return log_base_ == 1 ? std::log(x) / std::log(10.0) : std::log(x); }

void frmAnt::show_equation()
{
    const QString a = format_pattern(antoine_a_, QStringLiteral("0.00000"));
    const QString b = format_pattern(antoine_b_, QStringLiteral("0.0000"));
    const QString c = format_pattern(antoine_c_, QStringLiteral("0.0000"));
    // A negative B carries its own "-"; a blank keeps its place.
    const QString sign = antoine_b_ >= 0 ? QStringLiteral("+") : QStringLiteral(" ");
    LblDisplayed->setText((log_base_ == 1 ? QStringLiteral("log(P)=") : QStringLiteral("ln(P)=")) + a + sign + b +
                          QStringLiteral("/(") + c + QStringLiteral("+t)"));
}

// ---- Entry of new constants

void frmAnt::cmdABC_Click()
{
    set_height(kHeightWithEntry);
    frameconstants->show();
    lblUnits->setText(QLatin1String(kPressureUnits[pressure_unit_].caption) + QStringLiteral(" ; ") +
                      QLatin1String(kTemperatureUnits[temperature_unit_]));
    lblEquation->setText(log_base_ == 1 ? QStringLiteral("log(P)=A+B/(C+t)") : QStringLiteral("ln(P)=A+B/(C+t)"));
    // The constants entered belong to the units shown, which cannot change meanwhile.
    for (QGroupBox* frame : {fraPT[0], fraPT[1], fraLog}) frame->setEnabled(false);
    // The constants in full: OK without a change must keep them as they are.
    txtA->setText(full_number_text(antoine_a_));
    txtB->setText(full_number_text(antoine_b_));
    txtC->setText(full_number_text(antoine_c_));
    txtA->setFocus();
}

void frmAnt::cmdOK_Click()
{
    // A box that is not one number is named, with what it holds, and takes the focus: a beep
    // alone did not say which box, nor why.
    const std::pair<QLineEdit*, char> boxes[] = {{txtA, 'A'}, {txtB, 'B'}, {txtC, 'C'}};
    for (const auto& [box, name] : boxes) {
        if (is_numeric_text(box->text())) continue;
        refuse_box_text(box,
                        field_number_refusal(
                            QStringLiteral("Antoine constant %1 must be a number.").arg(QLatin1Char(name)), box->text()),
                        MsgIcon::Exclamation, /*beep=*/true);
        return;
    }
    antoine_a_ = leading_number(txtA->text());
    antoine_b_ = leading_number(txtB->text());
    antoine_c_ = leading_number(txtC->text());
    hide_constants_entry();
}

void frmAnt::cmdCancelABC_Click() { hide_constants_entry(); }

void frmAnt::hide_constants_entry()
{
    frameconstants->hide();
    set_height(kHeight);
    show_equation();
    for (QGroupBox* frame : {fraPT[0], fraPT[1], fraLog}) frame->setEnabled(true);
}

// ---- Conversions

void frmAnt::take_conversion(double a, double b, double c, int& choice, int index)
{
    if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) {
        antoine_a_ = a;
        antoine_b_ = b;
        antoine_c_ = c;
        choice = index;
    } else {
        beep();
    }
    // A refused choice gives way to the one still in force.
    optP[pressure_unit_]->setChecked(true);
    optT[temperature_unit_]->setChecked(true);
    optLog[log_base_]->setChecked(true);
    show_equation();
}

void frmAnt::optP_Click(int index)
{
    // A moves through mmHg; B and C do not depend on the pressure unit.
    double a = antoine_a_ - log_current_base(pressure_per_atm(pressure_unit_) / 760);
    a -= log_current_base(760 / pressure_per_atm(index));
    take_conversion(a, antoine_b_, antoine_c_, pressure_unit_, index);
}

void frmAnt::optT_Click(int index)
{
    // B and C go to their deg C form first, then to the new unit; A does not change.
    const double k = 1 / 1.8;
    double b = antoine_b_;
    double c = antoine_c_;
    switch (temperature_unit_) {
    case 2: b = k * b; c = k * c + 32 / 1.8; break;
    case 3: c = c + 273.15; break;
    case 4: b = k * b; c = k * c + 273.15; break;
    default: break;
    }
    switch (index) {
    case 2: b = b * 1.8; c = c * 1.8 - 32; break;
    case 3: b = b / 1; c = c / 1 - 273.15; break;
    case 4: b = b / k; c = c / k - 273.15 / k; break;
    default: break;
    }
    take_conversion(antoine_a_, b, c, temperature_unit_, index);
}

void frmAnt::optLog_Click(int index)
{
    double a = antoine_a_;
    double b = antoine_b_;
    if (index == 1 && log_base_ == 2) {
        a *= kLog10E;
        b *= kLog10E;
    } else if (index == 2 && log_base_ == 1) {
        a /= kLog10E;
        b /= kLog10E;
    }
    take_conversion(a, b, antoine_c_, log_base_, index);
}

void frmAnt::cmdHelp_Click() { show_help(help_file_path()); }

}  // namespace kes
