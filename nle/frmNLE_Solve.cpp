// The nonlinear equations window: the Program menu and the Solve button.

#include "nle/frmNLE.h"

namespace kes {

void frmNLE::cmdRun_Click() { mnuSolutionItem_Click(1); }

void frmNLE::mnuSolutionItem_Click(int index)
{
    switch (index) {
    case 1:
        // Solve: the solution paths are not part of the window yet, so the command does nothing.
        break;
    case 2:
        clear_problem();
        update_num_vars();
        break;
    default: break;
    }
}

}  // namespace kes
