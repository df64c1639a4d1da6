#include "deq/DeqResultWindows.h"

#include "app/frmMDIKestrane.h"

#include <utility>

namespace kes {

namespace {

// The data table and graph windows are not part of the program yet: the hand-offs are skipped
// and the status bar says so.
DeqResultTable open_program_table(const QString&, int, int)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->note_unavailable(WindowKind::RGT);
    return {};
}

void show_program_graph(const DeqResultGraph&)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->note_unavailable(WindowKind::Graph);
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
