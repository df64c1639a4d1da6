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
