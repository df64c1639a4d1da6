#pragma once

#include "graph/GraphState.h"

#include <QStringList>

#include <vector>

namespace kes {

// The axis bounds of the state's curves in data (shaped like curve_data): x over every point,
// y over the visible curves, each moved outward to a multiple of a power of ten that suits the
// tick count unless its axis is zoomed. With no visible curve the bounds are left alone. All x
// equal raises RuntimeError 8888 "Graph cannot be plotted when all x values are the same.";
// bounds that cannot be represented raise the overflow error.
void find_axis_ranges(const GraphState& state, const Mat& data, double& y_min, double& y_max, double& x_min,
                      double& x_max);

// The tick label formats after a range computation: an axis whose numbers are too large, too
// small or too close together for the fixed format gets "0.00E-0" (y first, then x). A format is
// never set back to a fixed one here.
void choose_label_formats(GraphState& state);

// The tick labels of an axis from lo to hi in `ticks` intervals, lowest first, in the axis's
// format. The formats the window gives an axis of its own accord ("0.00", "0.00E-0") take more
// decimals where theirs cannot tell neighbouring ticks apart (0.05 and 0.055 both "0.05"); any
// other format, the user's choice, is drawn as it stands. The format itself does not change.
QStringList axis_tick_labels(double lo, double hi, int ticks, const QString& format);

// Why an axis from one bound to the other cannot be drawn (`axis` is "x" or "y"): the bounds are
// equal, or the length between them is beyond the range of numbers. Empty for any other pair,
// in either order.
QString axis_bounds_refusal(const QString& axis, double one, double other);

// The order a selection sort by ascending x leaves the points in: at each position the first
// least x of the rest (strictly less replaces), exchanged with the point there. Points whose x is
// not a number never move. Element p (1-based) is the original index of the point that ends at p.
std::vector<int> selection_sort_order(const Mat& data, int n_points);

// Reorders whole points (x and every curve column) of data into that order.
void sort_data_by_x(Mat& data, int n_points, int n_curves);
// The same points in that order, data left as it was.
Mat sorted_by_x(const Mat& data, int n_points, int n_curves);

}  // namespace kes
