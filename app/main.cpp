#include "app/basMain_Kes.h"
#include "app/frmInitials.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "regression/RegressionPart.h"
#include "table/frmRGT.h"
#include "tools/ToolWindows.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setWindowIcon(kes::frmMDIKestrane::program_icon());
    // Every window library registers its windows here before the program starts.
    kes::register_report_window_kind();
    kes::register_settings_window_kind();
    kes::register_deq_window_kind();
    kes::register_leq_window_kind();
    kes::register_tool_window_kinds();
    kes::register_nle_window_kind();
    kes::register_optimization_window_kind();
    kes::register_graph_window_kind();
    kes::register_rgt_window_kind();
    kes::install_regression_part();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();  // the program itself
    return kes::Main(arguments);
}
