#include "deq/DeqResultWindows.h"

#include "app/WindowKinds.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "graph/frmGraph.h"
#include "platform/Grid.h"
#include "table/frmRGT.h"

#include <utility>

namespace kes {

namespace {

// A new window of the kind, shown: inside the main window when there is one. Nothing when the
// program has no such window (the main window's status bar then says so).
QWidget* show_new_result_window(WindowKind kind)
{
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    // The result table is a data table window like any other: the limits on them hold for it too.
    if (const auto limit = main_window ? main_window->window_limit_reached(kind) : std::nullopt) {
        guide_message(QStringLiteral("The results are not shown in a table: close %1 and solve again to see them "
                                     "in one.")
                          .arg(limit->to_close()));
        return nullptr;
    }
    QWidget* window = main_window ? main_window->new_window(kind) : create_window(kind);
    if (!window) return nullptr;
    if (main_window)
        main_window->show_window(window);
    else
        window->show();
    return window;
}

DeqResultTable open_program_table(const QString& caption, int rows, int cols)
{
    auto* table = qobject_cast<frmRGT*>(show_new_result_window(WindowKind::RGT));
    if (!table) return {};
    table->setWindowTitle(caption);
    table->grdMain->setRows(rows);
    table->grdMain->setCols(cols);
    table->redim_col_transpose_functions(cols, false);
    return {table, table->grdMain};
}

void show_program_graph(const DeqResultGraph& g)
{
    auto* graph = qobject_cast<frmGraph*>(show_new_result_window(WindowKind::Graph));
    if (!graph) return;
    graph->scatter_graph_form_startup2(g.caption, g.data, g.names, g.n_points, g.n_curves, g.visible, 0, {}, true,
                                       false);
}

DeqResultWindows& installed()
{
    static DeqResultWindows windows{open_program_table, show_program_graph};
    return windows;
}

}  // namespace

const DeqResultWindows& deq_result_windows() { return installed(); }

void set_deq_result_windows(DeqResultWindows windows)
{
    if (!windows.open_table) windows.open_table = open_program_table;
    if (!windows.show_graph) windows.show_graph = show_program_graph;
    installed() = std::move(windows);
}

}  // namespace kes
