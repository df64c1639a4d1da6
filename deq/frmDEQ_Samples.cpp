// The Examples menu: four complete problems written straight into the window.

#include "deq/frmDEQ.h"

#include "deq/DeqSamples.h"
#include "platform/Grid.h"

#include <QLineEdit>

#include <algorithm>

namespace kes {

// Each Examples item runs the sample with the same number, 1 to 4.
void frmDEQ::mnuSample1_Click() { run_sample(1); }
void frmDEQ::mnuSample2_Click() { run_sample(2); }
void frmDEQ::mnuSample3_Click() { run_sample(3); }
void frmDEQ::mnuSample4_Click() { run_sample(4); }

void frmDEQ::run_sample(int number)
{
    // If the user refuses to drop unsaved work, the window keeps its problem.
    if (!may_drop_unsaved(QStringLiteral("Previous problem was not saved. Do you wish to save it now ?")))
        return;
    reset_problem_fields();
    switch (number) {
    case 1: load_sample_heat_exchange(); break;
    case 2: load_sample_baseball(); break;
    case 3: load_sample_stirred_tank(); break;
    // Any number other than 1 to 3 loads the diffusion problem.
    default: load_sample_diffusion(); break;
    }
    problem_title_ = deq_sample(number).title;
    // The loaded sample counts as saved and has no path, so save_problem returns true without
    // writing it.
    problem_saved_ = true;
    problem_path_.clear();
    update_status_panels();
    update_num_vars();
}

void frmDEQ::load_sample_heat_exchange() { load_sample(deq_sample(1)); }
void frmDEQ::load_sample_baseball() { load_sample(deq_sample(2)); }
void frmDEQ::load_sample_stirred_tank() { load_sample(deq_sample(3)); }
void frmDEQ::load_sample_diffusion() { load_sample(deq_sample(4)); }

void frmDEQ::load_sample(const DeqSample& sample)
{
    // The boxes first, while the grid is still empty: the rename then has no row to rewrite.
    txtIndVar->setText(sample.indep_var);
    txtInitVal->setText(sample.initial_value);
    txtFinalVal->setText(sample.final_value);
    const int rows = static_cast<int>(sample.rows.size());
    // Enough rows for every sample row plus an empty one, with at least 11: 7 sample rows give 11
    // rows.
    grdDiffEq->setRows(std::max(rows + 1, kMinGridRows));
    number_rows(1, grdDiffEq->Rows() - 1);
    for (int k = 0; k < rows; ++k) {
        const DeqGridRow& row = sample.rows[static_cast<std::size_t>(k)];
        // Sample row k goes to grid row k + 1 unchanged, with its initial value and comment cells
        // as given.
        grdDiffEq->setTextMatrix(k + 1, 1, row.equation);
        grdDiffEq->setTextMatrix(k + 1, 2, row.initial_value);
        grdDiffEq->setTextMatrix(k + 1, 3, row.comment);
    }
}

}  // namespace kes
