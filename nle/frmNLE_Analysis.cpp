// The nonlinear equations window: the variable analysis after every change.

#include "nle/frmNLE.h"

#include "app/frmMDIKestrane.h"
#include "app/frmMsg.h"
#include "nle/NleAnalysis.h"
#include "platform/Grid.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kes {

namespace {

// Column col of rows 1, 2, ...: the equations (1) or the guesses (2).
QStringList column_texts(const Grid& grid, int col)
{
    QStringList texts;
    texts.reserve(grid.Rows());
    for (int i = 1; i < grid.Rows(); ++i) texts << grid.TextMatrix(i, col);
    return texts;
}

QStringList equation_texts(const Grid& grid) { return column_texts(grid, 1); }

}  // namespace

void frmNLE::update_num_vars()
{
    const NleAnalysis a = analyse_nle_problem(equation_texts(*grdRoots), txtnle_min_ini_guess->text(),
                                              txtnle_max_ini_guess->text(), column_texts(*grdRoots, 2));
    set_traffic_light(a.solvable);
    // A red light keeps Solve offered, so that F5 can say what is wrong: the panel that names it
    // may be too narrow to show it whole. Search bounds are checked by the range search itself,
    // which says the same.
    solve_refusal_ = a.bounds_refused ? QString() : a.refusal;
    // An empty problem's Solve says what is missing.
    solution_items_.at(1)->setEnabled(a.solvable || !a.refusal.isEmpty() ||
                                      a.variables.implicit_count + a.variables.explicit_count == 0);
    panels_[0]->setText(a.panel1);
    panels_[1]->setText(a.panel2);
    panels_[2]->setText(a.panel3);
    panels_[2]->setToolTip(a.panel3);
    if (a.single) {
        nle_min_ini_guess = a.lower;
        nle_max_ini_guess = a.upper;
    }

    // The search range belongs to a single implicit equation only.
    const std::initializer_list<QWidget*> range_controls{chkGraph, lblGraph, txtnle_min_ini_guess,
                                                         txtnle_max_ini_guess, lblLower, lblUpper};
    for (QWidget* control : range_controls) control->setVisible(a.single);
    if (!a.single) {
        chkGraph->setChecked(false);
        // A box that held text changes, which marks the problem unsaved and analyses again;
        // that nested run finds both boxes empty and changes nothing more.
        txtnle_min_ini_guess->setText(QString());
        txtnle_max_ini_guess->setText(QString());
    }
    enable_edit_buttons();
}

void frmNLE::set_traffic_light(bool green)
{
    traffic_light_ = green ? QStringLiteral("traffic_green") : QStringLiteral("traffic_red");
    imgTraffic->setPixmap(frmMDIKestrane::imlTraffic(traffic_light_).pixmap(imgTraffic->size()));
    cmdRun->setVisible(green);
}

QString frmNLE::show_all_vars()
{
    const NleVariables variables = collect_nle_variables(equation_texts(*grdRoots));
    const QString lower = txtnle_min_ini_guess->text();
    const QString upper = txtnle_max_ini_guess->text();
    if (variables.implicit_count == 1) {
        nle_min_ini_guess = lenient_number(lower);
        nle_max_ini_guess = lenient_number(upper);
    }
    return nle_variable_list(variables, lower, upper);
}

void frmNLE::cmdShowallvars_Click()
{
    frmMsg::instance().display_msg(show_all_vars(), QStringLiteral("NLE variables"), false);
}

}  // namespace kes
