#pragma once

#include "app/frmInitials.h"
#include "app/frmSolution.h"
#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "regression/RegressionPart.h"
#include "table/frmRGT.h"
#include "tools/ToolWindows.h"

namespace kes {

// Every window library registers its windows here before the program starts (main.cpp); the
// tests that run the windows together start the same way. Only the program itself, which links
// every window library, includes this.
inline void register_program_windows()
{
    register_report_window_kind();
    register_settings_window_kind();
    register_deq_window_kind();
    register_leq_window_kind();
    register_tool_window_kinds();
    register_nle_window_kind();
    register_optimization_window_kind();
    register_graph_window_kind();
    register_rgt_window_kind();
    install_regression_part();
}

}  // namespace kes
