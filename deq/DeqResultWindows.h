#pragma once

// Where the differential equations window hands its results besides the report: a new data
// table window and a new graph window. The program's own windows stand behind it; tests install
// recorders to see what is handed over. A kind of window the program has not registered is
// skipped (the main window's status bar says so).

#include "deq/DeqRun.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kes {

class Grid;

// A new data table window for the results: shown, captioned, its grid sized rows x cols and
// every column a plain data column (no formulas). Both are null when the program has no data
// table window or the main window's limits leave no room for one (the user is told which windows
// to close), and become null when the user closes the window.
struct DeqResultTable {
    QPointer<QWidget> window;
    QPointer<Grid> grid;
};

struct DeqResultWindows {
    std::function<DeqResultTable(const QString& caption, int rows, int cols)> open_table;
    // A new graph window, shown, started with the data and no function curve, the points joined
    // by lines without markers. Nothing when the program has no graph window.
    std::function<void(const DeqResultGraph& graph)> show_graph;
};

// The hand-offs in use: the program's own windows unless a test installed others.
const DeqResultWindows& deq_result_windows();
// Installs hand-offs; an empty member stands for the program's own.
void set_deq_result_windows(DeqResultWindows windows);

}  // namespace kes
