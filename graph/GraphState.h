#pragma once

#include "numerics/NR_Types.h"
#include "platform/DrawingSurface.h"

#include <QString>

#include <array>
#include <vector>

namespace kes {

// A graph holds at most this many y curves beside its x column, and this many function curves.
inline constexpr int kMaxGraphCurves = 249;
inline constexpr int kMaxFunctionCurves = 30;
// The most tick intervals an axis takes, as its command allows.
inline constexpr int kMaxAxisTicks = 200;
// The widths of the curve lines and of the plot frame, as their commands allow.
inline constexpr int kMinLineWidth = 1;
inline constexpr int kMaxLineWidth = 4;
// Font sizes in points that every device draws, the printer's included; the font dialog offers
// no larger ones.
inline constexpr int kMaxFontPoints = 512;
// The widest margin a graph file may give, in twips: 100 inches, wider than any screen. A larger
// one leaves the plot no room in any window.
inline constexpr int kMaxMarginTwips = 144000;

// The place and size of a box that lies over the picture (title, subtitle, legend), in twips.
struct box_geometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    bool operator==(const box_geometry&) const = default;
};

// Everything a graph window draws from and saves: its data, names, visibility, function curves,
// axis bounds and formats, margins, plot box, fonts, boxes and drawing flags, and its file
// identity. Vectors and matrices are 1-based (element 0 of a vector unused).
struct GraphState {
    int axis_ticks = 0;      // tick intervals on each axis; below 1 counts as 10 when drawing
    QString x_label_format;  // tick label patterns ("0.00", "0.00E-0", ...)
    QString y_label_format;
    QString graph_caption;

    // curve_data(column, point): column 1 is x, column i + 1 curve i; columns 1..n_curves + 1,
    // points 1..n_points. sorted_data and unsorted_data are shaped alike; curve_data equals one
    // of them (sort_by_x says which) after a start-up and every choice of the x column.
    Mat curve_data;
    Mat sorted_data;
    Mat unsorted_data;
    std::vector<QString> curve_names;  // 1..n_curves + 1; 1 is the x column's name
    std::vector<bool> curve_visible;   // 1..n_curves
    int n_curves = 0;
    int n_points = 0;

    int n_functions = 0;
    std::array<QString, kMaxFunctionCurves + 1> func_curves;  // 1..30, "" for a free slot
    std::array<bool, kMaxFunctionCurves + 1> func_visible{};

    double y_min = 0, y_max = 0, x_min = 0, x_max = 0;
    int plot_top = 0, plot_left = 0, plot_width = 0, plot_height = 0;
    int margin_top = 0, margin_left = 0, margin_right = 0, margin_bottom = 0;

    QString graph_title;
    QString graph_subtitle;
    bool scatter_connected = false;
    bool draw_points = true;
    bool auto_scale = true;
    bool x_zoom = true;
    bool y_zoom = false;
    bool sort_by_x = false;
    bool x_grid_lines = false;  // vertical lines at the x ticks
    bool y_grid_lines = false;  // horizontal lines at the y ticks

    int marker_size = 0;  // twips; the two below follow from it
    int marker_half_size = 0;
    int marker_dot_size = 0;
    int border_width = 2;
    double curve_width = 1;  // kept as typed; pens round it

    font_spec axis_font;  // tick labels, x-axis title and legend
    font_spec title_font;
    font_spec subtitle_font;

    box_geometry title_box;     // imgTitle
    box_geometry subtitle_box;  // imgSubTitle
    box_geometry legend_box;    // picLegend

    QString saved_title;
    QString graph_path;
    bool graph_saved = false;
};

// Sets marker_size and derives the half size (5/6 of it) and the dot size (a third of that),
// each rounded half to even.
void set_marker_size(GraphState& state, int size);

// The tick count drawing and scaling use: axis_ticks, or 10 when it is below 1.
int tick_count(const GraphState& state);

// The number of curves whose visibility flag is set.
int count_visible_curves(const GraphState& state);

}  // namespace kes
