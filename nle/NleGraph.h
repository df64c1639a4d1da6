#pragma once

#include "numerics/NR_Types.h"

#include <QString>

#include <functional>
#include <vector>

namespace kes {

// The graph a range search draws: f at the scanned points, joined without markers, with the zero
// line as a function curve. Everything a new graph window's start-up takes, 1-based like it
// (element 0 of the name lists unused).
struct NleGraphHandOver {
    Mat y_values;  // curve 1..n_curves, point 1..n_points
    Vec x_values;  // point 1..n_points
    int n_points = 0;
    int n_curves = 0;
    QString caption;
    QString x_name;
    std::vector<QString> y_names;    // 1..n_curves
    int n_functions = 0;
    std::vector<QString> functions;  // 1..n_functions
    bool scatter_connected = false;
    bool draw_points = false;
};

// Opens a new graph window inside the main window and starts it with the hand-over.
void show_nle_graph(const NleGraphHandOver& graph);

// Replaces what show_nle_graph does (tests watch the hand-over); an empty function restores the
// graph window.
void set_nle_graph_startup(std::function<void(const NleGraphHandOver&)> startup);

}  // namespace kes
