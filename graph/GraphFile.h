#pragma once

#include "graph/GraphState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace kes {

// The graph file: text, one item per line, each ended by CR LF. Lines 1 to 47 hold the marker
// line, caption, counts, titles, sizes, margins, box positions, window size, bounds, formats,
// fonts and flags; then one line of values per column (x first), the names, the visibility flags
// and the function curves, each a list joined by ",".

// What a graph file holds, as read.
struct GraphFileContents {
    QString caption;
    int n_points = 0;
    int n_curves = 0;
    int n_functions = 0;
    QString title;
    QString subtitle;
    int axis_ticks = 0;
    int border_width = 0;
    int curve_width = 0;
    int margin_top = 0, margin_left = 0, margin_right = 0, margin_bottom = 0;
    int title_top = 0, title_left = 0;
    int subtitle_top = 0, subtitle_left = 0;
    int legend_top = 0, legend_left = 0;
    int window_height = 0, window_width = 0;
    double y_min = 0, y_max = 0, x_min = 0, x_max = 0;
    QString x_label_format;
    QString y_label_format;
    font_spec axis_font, title_font, subtitle_font;
    bool x_zoom = false, y_zoom = false, sort_by_x = false;
    bool x_grid_lines = false, y_grid_lines = false;
    bool scatter_connected = false, draw_points = false;
    Mat data;                        // (column 1..n_curves + 1, point 1..n_points)
    std::vector<QString> names;      // 1..n_curves + 1
    std::vector<bool> visible;       // 1..n_curves
    std::vector<QString> functions;  // 1..n_functions
};

// The file of the window's state; window_height and window_width are the window's outer size in
// twips, first_line the marker line with the program's version tag. Names and visibility flags the
// state does not hold (a window that holds no graph yet) are written empty and False; a line
// break inside a text is written as a blank.
QByteArray graph_file_bytes(const GraphState& state, double window_height, double window_width,
                            const QString& first_line);

// Reads a graph file's bytes (line 1 is not looked at). Any fault (a missing line, a data line
// with fewer values than the points, text that does not convert, a number beyond an int) raises
// a RuntimeError whose description says what. So does a value no window can take or draw: a
// negative count, more curves or function curves than a graph holds, more axis ticks or a wider
// line than the window's commands allow, a negative margin, a font size outside 1 to kMaxFontPoints, a window of no
// size, an axis bound that is no finite number, a text (a text line, or a name or function curve
// that is kept) longer than kMaxTitleLength. Except for a missing line, the description names
// the line. Nothing is sized from the counts before the lines that hold that many values have
// been seen.
GraphFileContents read_graph_file(const QByteArray& bytes);

// ---- The text forms

// The shortest text that reads back as the same double ("0.5", "1e-05", "nan", "-inf").
QString shortest_number_text(double value);
// " 180 ", "-4 ": a blank or a minus sign, the magnitude, a blank.
QString printed_number(double value);
// Values joined by ","; a text holding "," or beginning with a double quote is written inside
// double quotes with its own quotes doubled.
QString text_list(const std::vector<QString>& values, int first, int last);
// The fields of a list line, quoted fields unquoted.
std::vector<QString> split_text_list(QStringView line);

}  // namespace kes
