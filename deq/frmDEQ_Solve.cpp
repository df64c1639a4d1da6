// The Solve command of the differential equations window: Program > Solve (F5), the Solve
// button, and Ctrl+C, which asks a running integration to stop.

#include "deq/frmDEQ.h"

#include "numerics/NR_ODE.h"

namespace kes {

void frmDEQ::cmdRun_Click() { mnuSolutionItem_Click(1); }

void frmDEQ::Form_KeyPress(int& key_ascii)
{
    if (key_ascii == 3) calc_aborted = true;
}

// The integration run is not part of the window yet: Solve offers itself when the analysis
// shows the problem complete, and does nothing more.
void frmDEQ::solve_command() {}

}  // namespace kes
