// The nonlinear equations window: the Program menu and the Solve button.

#include "nle/frmNLE.h"

#include "app/BoxRefusal.h"
#include "app/ComputationGuard.h"
#include "app/SolutionCounters.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "expr/clsParse.h"
#include "graph/frmGraph.h"
#include "nle/NleAnalysis.h"
#include "nle/NleSolve.h"
#include "numerics/NR_Public.h"
#include "platform/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace kes {

void frmNLE::cmdRun_Click() { mnuSolutionItem_Click(1); }

void frmNLE::mnuSolutionItem_Click(int index)
{
    switch (index) {
    case 1: solve(); break;
    case 2:
        clear_problem();
        update_num_vars();
        break;
    default: break;
    }
}

void frmNLE::solve()
{
    if (refuse_while_computing()) return;
    if (!solve_refusal_.isEmpty()) {
        guide_message(solve_refusal_);
        return;
    }
    int implicit_rows = 0;
    int equations = 0;
    for (int i = 1; i < grdRoots->Rows(); ++i) {
        const QString equation = grdRoots->TextMatrix(i, 1);
        if (equation.isEmpty()) continue;
        ++equations;
        if (is_implicit_row(equation)) ++implicit_rows;
    }
    if (equations == 0) {
        guide_message(QStringLiteral("No equations have been entered. Enter a nonlinear equation f(x) = ..., or "
                                     "explicit equations alone, and solve again."),
                      MsgIcon::Exclamation);
        return;
    }
    // The constrained method is refused first, so a problem of explicit equations alone is too.
    if (cmbMethod->currentIndex() == kConstrainedMethod && implicit_rows < 2) {
        guide_message(QStringLiteral("Constrained NLE method may only be chosen for a system of nonlinear equations. "
                                     "Single NLE not allowed for this."));
        return;
    }
    if (equations > kMaxEquations) {
        guide_message(
            QStringLiteral("Too many equations entered. Kestrane can solve up to %1 equations only.").arg(kMaxEquations),
            MsgIcon::Exclamation);
        return;
    }
    // Numbered before it runs: a solve that fails uses up its number.
    ++nle_solution_count;
    if (!window_parser) window_parser = std::make_unique<clsParse>();
    window_parser->clear_memory();
    nr_error_message.clear();  // a failure box shows this solve's message or none

    // The solvers do not yield, but a box shown during the search runs the event loop: no other
    // solve may start, nor this window close, before the handler is done.
    const ComputationScope computing(this);
    try {
        if (implicit_rows == 0)
            solve_explicit_only();
        else if (implicit_rows == 1)
            solve_single_nle();
        else
            solve_nle_system();
    } catch (const std::exception& failure) {
        show_solve_failure(failure, cmbMethod->currentText());
    }
}

NleSolveInput frmNLE::solve_input() const
{
    NleSolveInput input;
    input.rows = grid_rows();
    for (int i = 1; i < grdRoots->Rows(); ++i) input.row_numbers << grdRoots->TextMatrix(i, 0);
    input.method = cmbMethod->currentIndex();
    input.method_text = cmbMethod->currentText();
    input.title = problem_title;
    input.path = problem_path;
    input.lower_text = txtnle_min_ini_guess->text();
    input.upper_text = txtnle_max_ini_guess->text();
    input.graph = chkGraph->isChecked();
    return input;
}

void frmNLE::solve_explicit_only() { show_solution(explicit_only_solution(solve_input(), *window_parser)); }

void frmNLE::solve_single_nle()
{
    // A bound the search cannot take is refused where it is corrected: in its box, text selected.
    NleBoundBox refused_box = NleBoundBox::lower;
    if (const QString refusal =
            nle_bounds_refusal(txtnle_min_ini_guess->text(), txtnle_max_ini_guess->text(), &refused_box);
        !refusal.isEmpty()) {
        refuse_box_text(refused_box == NleBoundBox::lower ? txtnle_min_ini_guess : txtnle_max_ini_guess, refusal);
        return;
    }
    const NleSolveOutcome outcome = single_equation_search(solve_input(), *window_parser);
    if (outcome.lower) nle_min_ini_guess = *outcome.lower;
    if (outcome.upper) nle_max_ini_guess = *outcome.upper;
    show_solution(outcome);
}

void frmNLE::solve_nle_system() { show_solution(system_solution(solve_input(), *window_parser)); }

void frmNLE::show_solution(const NleSolveOutcome& outcome)
{
    if (outcome.report.isEmpty()) return;
    // The window returns to its normal size as its results are shown, so that they show beside
    // it; a refusal or a failure told in a box leaves a maximised window as it is.
    show_normal_state(this);
    show_report(QStringLiteral("Nonlinear Equations Solution #%1").arg(nle_solution_count), outcome.report);
    if (outcome.graph) {
        const NleGraphHandOver& g = *outcome.graph;
        show_new_graph_window()->scatter_graph_form_startup(g.y_values, g.x_values, g.n_points, g.n_curves, g.caption,
                                                            g.x_name, g.y_names, g.n_functions, g.functions,
                                                            g.scatter_connected, g.draw_points);
    }
    if (!outcome.notice.isEmpty()) guide_message(outcome.notice, MsgIcon::Exclamation);
}

}  // namespace kes
