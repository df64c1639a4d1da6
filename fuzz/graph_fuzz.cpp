// The graph file, read as the graph window reads it: the file's bytes straight to
// read_graph_file, then the same file through open_file into a graph window (offscreen, scripted
// dialogs). A damaged file raises the documented RuntimeError with a description, and nothing
// else; what is read is sized as the counts say, yet never larger than the file's own values
// allow, and holds only what a window can take and draw; a graph read, put in the window's state
// and written reads back the same. A refused file leaves no window behind, and the window made
// for it takes nothing from it and still saves a file that reads back; an accepted one gives a
// window (or the start-up's own refusal), and that window saves a file that reads back with the
// file's counts, texts, fonts, flags and bounds; that file opened and saved again is written with
// the same bytes. An empty file is told as empty by the opening, before a window is made.
#include "app/ProblemFiles.h"
#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "fuzz/FuzzSupport.h"
#include "graph/GraphFile.h"
#include "graph/frmGraph.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>
#include <cstdint>

namespace {

bool same_double(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same_data(const kes::Mat& a, const kes::Mat& b)
{
    if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
    for (int col = 1; col <= a.rows(); ++col)
        for (int point = 1; point <= a.cols(); ++point)
            if (!same_double(a(col, point), b(col, point))) return false;
    return true;
}

// The window's state after taking the file, as far as the writer looks at it.
kes::GraphState state_of(const kes::GraphFileContents& f)
{
    kes::GraphState s;
    s.graph_caption = f.caption;
    s.n_points = f.n_points;
    s.n_curves = f.n_curves;
    s.n_functions = f.n_functions;
    s.graph_title = f.title;
    s.graph_subtitle = f.subtitle;
    s.axis_ticks = f.axis_ticks;
    s.border_width = f.border_width;
    s.curve_width = f.curve_width;
    s.margin_top = f.margin_top, s.margin_left = f.margin_left;
    s.margin_right = f.margin_right, s.margin_bottom = f.margin_bottom;
    s.title_box.top = f.title_top, s.title_box.left = f.title_left;
    s.subtitle_box.top = f.subtitle_top, s.subtitle_box.left = f.subtitle_left;
    s.legend_box.top = f.legend_top, s.legend_box.left = f.legend_left;
    s.y_min = f.y_min, s.y_max = f.y_max, s.x_min = f.x_min, s.x_max = f.x_max;
    s.x_label_format = f.x_label_format;
    s.y_label_format = f.y_label_format;
    s.axis_font = f.axis_font, s.title_font = f.title_font, s.subtitle_font = f.subtitle_font;
    s.x_zoom = f.x_zoom, s.y_zoom = f.y_zoom, s.sort_by_x = f.sort_by_x;
    s.x_grid_lines = f.x_grid_lines, s.y_grid_lines = f.y_grid_lines;
    s.scatter_connected = f.scatter_connected, s.draw_points = f.draw_points;
    s.curve_data = f.data;
    s.curve_names = f.names;
    s.curve_visible = f.visible;
    for (std::size_t i = 1; i < f.functions.size(); ++i) s.func_curves[i] = f.functions[i];
    return s;
}

// What a window keeps of the file it opened, whatever its layout, x column and sort order.
void check_kept(const kes::GraphFileContents& a, const kes::GraphFileContents& b)
{
    KES_CONTRACT(a.caption == b.caption && a.title == b.title && a.subtitle == b.subtitle);
    KES_CONTRACT(a.n_points == b.n_points && a.n_curves == b.n_curves && a.n_functions == b.n_functions);
    KES_CONTRACT(a.axis_ticks == b.axis_ticks && a.border_width == b.border_width && a.curve_width == b.curve_width);
    KES_CONTRACT(a.margin_top == b.margin_top && a.margin_left == b.margin_left && a.margin_right == b.margin_right &&
                 a.margin_bottom == b.margin_bottom);
    KES_CONTRACT(same_double(a.y_min, b.y_min) && same_double(a.y_max, b.y_max) && same_double(a.x_min, b.x_min) &&
                 same_double(a.x_max, b.x_max));
    KES_CONTRACT(a.axis_font == b.axis_font && a.title_font == b.title_font && a.subtitle_font == b.subtitle_font);
    KES_CONTRACT(a.x_zoom == b.x_zoom && a.y_zoom == b.y_zoom && a.sort_by_x == b.sort_by_x &&
                 a.x_grid_lines == b.x_grid_lines && a.y_grid_lines == b.y_grid_lines &&
                 a.scatter_connected == b.scatter_connected && a.draw_points == b.draw_points);
    KES_CONTRACT(a.functions == b.functions);
}

void check_same(const kes::GraphFileContents& a, const kes::GraphFileContents& b)
{
    check_kept(a, b);
    KES_CONTRACT(a.title_top == b.title_top && a.title_left == b.title_left && a.subtitle_top == b.subtitle_top &&
                 a.subtitle_left == b.subtitle_left && a.legend_top == b.legend_top && a.legend_left == b.legend_left);
    KES_CONTRACT(a.window_height == b.window_height && a.window_width == b.window_width);
    KES_CONTRACT(a.x_label_format == b.x_label_format && a.y_label_format == b.y_label_format);
    KES_CONTRACT(same_data(a.data, b.data));
    KES_CONTRACT(a.names == b.names && a.visible == b.visible);
}

// What a graph file holds is what a window can take and draw.
void check_takeable(const kes::GraphFileContents& f, qsizetype file_size)
{
    KES_CONTRACT(f.n_points >= 0 && f.n_curves >= 0 && f.n_curves <= kes::kMaxGraphCurves);
    KES_CONTRACT(f.n_functions >= 0 && f.n_functions <= kes::kMaxFunctionCurves);
    KES_CONTRACT(f.axis_ticks <= kes::kMaxAxisTicks);
    for (const kes::font_spec* font : {&f.axis_font, &f.title_font, &f.subtitle_font})
        KES_CONTRACT(font->size >= 1 && font->size <= kes::kMaxFontPoints);
    const int columns = f.n_curves + 1;
    KES_CONTRACT(f.data.rows() == columns && f.data.cols() == f.n_points);
    KES_CONTRACT(qint64{columns} * f.n_points <= file_size);
    KES_CONTRACT(f.names.size() == static_cast<std::size_t>(columns) + 1);
    KES_CONTRACT(f.visible.size() == static_cast<std::size_t>(f.n_curves) + 1);
    KES_CONTRACT(f.functions.size() == static_cast<std::size_t>(f.n_functions) + 1);
    for (const QString* text : {&f.caption, &f.title, &f.subtitle, &f.x_label_format, &f.y_label_format,
                                &f.axis_font.name, &f.title_font.name, &f.subtitle_font.name})
        KES_CONTRACT(text->size() <= kes::kMaxTitleLength);
    for (const std::vector<QString>* texts : {&f.names, &f.functions})
        for (const QString& text : *texts) KES_CONTRACT(text.size() <= kes::kMaxTitleLength);
}

// The file a window saves, read back; a window writes only files that read.
kes::GraphFileContents saved_and_read(kes::frmGraph& window, const QString& path)
{
    KES_CONTRACT(window.save_graph_file(path));
    try {
        return kes::read_graph_file(kes::fuzz::written_bytes(path));
    } catch (const kes::RuntimeError& failure) {
        std::fprintf(stderr, "Saved graph not read back: %s\n", failure.description().c_str());
        KES_CONTRACT(!"a saved graph reads back");
    }
    return {};
}

QList<kes::frmGraph*> graph_windows(const kes::frmMDIKestrane& main_window)
{
    QList<kes::frmGraph*> found;
    for (QMdiSubWindow* frame : main_window.mdiArea->subWindowList())
        if (auto* graph = qobject_cast<kes::frmGraph*>(frame->widget())) found << graph;
    return found;
}

bool starts_with(const std::vector<kes::MessageBoxRequest>& messages, const char* text)
{
    return !messages.empty() && messages.front().text.startsWith(QLatin1String(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536) return 0;
    kes::frmMDIKestrane& main_window = kes::fuzz::shown_main_window(kes::register_graph_window_kind);
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();
    // A window as the file-opening routine makes one, before it takes its file.
    static kes::frmGraph* unfilled = new kes::frmGraph;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = kes::fuzz::written_file(QStringLiteral("graph.kgf"), bytes);
    const QString saved_path = kes::fuzz::temp_file_path(QStringLiteral("saved.kgf"));
    kes::GraphFileContents f;
    bool refused = false;
    try {
        f = kes::read_graph_file(bytes);
    } catch (const kes::RuntimeError& failure) {
        KES_CONTRACT(!failure.description().empty());
        refused = true;
    }

    if (refused) {
        // The window takes nothing of a refused file, and what it holds saves all the same.
        const kes::GraphState before = unfilled->state();
        dialogs->messages.clear();
        KES_CONTRACT(!unfilled->file_open(path));
        // Told with the file it is about.
        KES_CONTRACT(starts_with(dialogs->messages, "Error while trying to open file ") &&
                     dialogs->messages.front().text.contains(path));
        const kes::GraphState& after = unfilled->state();
        KES_CONTRACT(after.n_curves == before.n_curves && after.n_points == before.n_points);
        KES_CONTRACT(after.graph_title == before.graph_title && after.graph_path == before.graph_path);
        KES_CONTRACT(after.graph_saved == before.graph_saved && after.curve_names == before.curve_names);
        saved_and_read(*unfilled, saved_path);
    } else {
        check_takeable(f, bytes.size());
        const QByteArray written = kes::graph_file_bytes(state_of(f), f.window_height, f.window_width,
                                                         QStringLiteral("KESGRF/V500//51"));
        try {
            check_same(f, kes::read_graph_file(written));
        } catch (const kes::RuntimeError& failure) {
            std::fprintf(stderr, "Written graph not read back: %s\n", failure.description().c_str());
            KES_CONTRACT(!"a written graph reads back");
        }
    }

    // The whole way a user opens it: a window for a graph that starts, nothing for the others.
    dialogs->messages.clear();
    kes::open_file(path);
    const QList<kes::frmGraph*> opened = graph_windows(main_window);
    if (refused && bytes.isEmpty()) {
        // An empty file has no kind: the opening says so before any window reads it.
        KES_CONTRACT(opened.isEmpty());
        KES_CONTRACT(dialogs->messages.size() == 1 &&
                     dialogs->messages.front().text == QStringLiteral("The file ") + path + QStringLiteral(" is empty."));
    } else if (refused) {
        KES_CONTRACT(opened.isEmpty());
        KES_CONTRACT(dialogs->messages.size() == 1 && starts_with(dialogs->messages, "Error while trying to open file ") &&
                     dialogs->messages.front().text.contains(path));
    } else if (opened.isEmpty()) {
        KES_CONTRACT(starts_with(dialogs->messages, "Internal Error trapped. \r") ||
                     starts_with(dialogs->messages, "Graph cannot be plotted when all x values are the same."));
    } else {
        KES_CONTRACT(opened.size() == 1);
        check_kept(f, saved_and_read(*opened.front(), saved_path));
        // What was saved, opened and saved again, is written the same.
        dialogs->messages.clear();
        kes::open_file(saved_path);
        const QList<kes::frmGraph*> reopened = graph_windows(main_window);
        KES_CONTRACT(reopened.size() == 2 && dialogs->messages.empty());
        const QString again_path = kes::fuzz::temp_file_path(QStringLiteral("saved_again.kgf"));
        saved_and_read(*reopened.back(), again_path);
        KES_CONTRACT(kes::fuzz::written_bytes(again_path) == kes::fuzz::written_bytes(saved_path));
    }
    for (QMdiSubWindow* frame : main_window.mdiArea->subWindowList()) delete frame;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
