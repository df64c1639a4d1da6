#pragma once

#include "graph/GraphState.h"

#include <QColor>

namespace kes {

class clsParse;

// The 16-colour palette, 0 black to 15 white. Curve i takes index i mod 14; ticks and grid
// lines index 8; marker backgrounds index 15.
QColor palette_color(int index);

// Where a data point falls in the plot box. Building the mapping raises the division-by-zero
// error for an axis of zero span and the overflow error for one too wide to compute with.
class PointMapping {
public:
    explicit PointMapping(const GraphState& state);

    // True when the point is in range: within both bounds, a point beyond a bound by less than
    // 1e-8 of the span included (bounds rounded up by the axis scaling may lie that far inside
    // the data); sx, sy receive its picture position. A value that is not a number is out.
    bool place(double x, double y, double& sx, double& sy) const;

private:
    double x_min_, x_span_, y_min_, y_span_;
    double left_, bottom_, width_, height_;
};

// The picture of the graph, in the order the redraw paints it: the title boxes sized, the
// picture cleared, then axes, scatter curves, function curves, legend and titles. The plot box
// and the three boxes of the state are written on the way. function_parser evaluates the
// function curves.
void draw_graph(GraphState& state, DrawingSurface& pic, clsParse& function_parser);

// Sizes the title and subtitle boxes to their texts; leaves the axis font selected.
void fit_title_boxes(GraphState& state, DrawingSurface& pic);
// Sizes the legend box to the names of the visible curves in the selected font (none visible:
// the box keeps its size).
void fit_legend_box(GraphState& state, DrawingSurface& pic);

// Sets the plot box within the margins of a picture of the size given (twips), and keeps the
// title, subtitle and legend boxes where they were relative to a plot box of the previous size:
// their places scale with it. A plot box without room, before or after, moves no box.
void place_plot_box(GraphState& state, double picture_width, double picture_height, double previous_width,
                    double previous_height);

// Lays the picture out anew for a page, the surface, from its layout in the window, where its
// plot box had the size window_plot (twips). Texts keep their sizes in points, so the plot box
// takes what the page has beside the margins; margins that would leave it less than half the
// picture shrink in proportion. The boxes keep their places relative to the plot box, each held
// inside the picture. Leaves the axis font selected.
void lay_out_for_page(GraphState& state, DrawingSurface& page, double window_plot_width, double window_plot_height);

// Plot box, frame, tick marks or grid lines, tick labels and the x-axis title.
void draw_axes(GraphState& state, DrawingSurface& pic);
// The segments of every visible curve, then the markers of every visible curve.
void draw_scatter_curves(const GraphState& state, DrawingSurface& pic);
// The marker of the curve centred on (x, y), or its line sample.
void draw_marker(DrawingSurface& pic, const GraphState& state, double x, double y, int curve, bool line_sample);
// Every function curve in use, visible and not empty, sampled at 41 points over the x range.
void draw_function_curves(const GraphState& state, DrawingSurface& pic, clsParse& function_parser);
void plot_function_curve(const GraphState& state, DrawingSurface& pic, clsParse& function_parser,
                         const QString& expression);
// The legend (its position first pulled inside the plot box), the title and the subtitle.
void draw_legend_and_titles(GraphState& state, DrawingSurface& pic);

// The legend name of a curve: the text before the first blank of a name holding " = " (a
// derived curve's own name), else the whole name.
QString legend_name(const QString& curve_name);

}  // namespace kes
