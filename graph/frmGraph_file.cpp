// The graph window's file: opening, saving as a graph file or as a bitmap.

#include "graph/frmGraph.h"

#include "app/ProblemFiles.h"
#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "graph/GraphFile.h"
#include "graph/GraphPicture.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QMenu>

#include <algorithm>

namespace kes {

namespace {

// The least plot box, in twips each way, a graph opens with when its window allows it: an inch.
constexpr int kMinPlotTwips = 1440;

}  // namespace

bool frmGraph::file_open(const QString& path)
{
    GraphFileContents f;
    QString fault;
    {
        const BusyCursor busy;
        QByteArray bytes;
        if (!read_file_bytes(path, bytes)) {
            fault = read_refusal(path);
        } else {
            // The whole file is read and checked before the window takes any of it.
            try {
                f = read_graph_file(bytes);
            } catch (const RuntimeError& failure) {
                fault = QString::fromStdString(failure.description());
            }
        }
    }
    // The file's bytes are gone by now: a refused file of megabytes is not kept while its box is up.
    if (!fault.isEmpty()) {
        tell_open_failed(path, fault);
        return false;
    }
    s_.graph_title = f.title;
    s_.graph_subtitle = f.subtitle;
    s_.axis_ticks = f.axis_ticks;
    s_.border_width = f.border_width;
    s_.curve_width = f.curve_width;
    s_.margin_top = f.margin_top;
    s_.margin_left = f.margin_left;
    s_.margin_right = f.margin_right;
    s_.margin_bottom = f.margin_bottom;
    s_.x_label_format = f.x_label_format;
    s_.y_label_format = f.y_label_format;
    s_.axis_font = f.axis_font;
    s_.title_font = f.title_font;
    s_.subtitle_font = f.subtitle_font;
    s_.x_zoom = f.x_zoom;
    s_.y_zoom = f.y_zoom;
    s_.sort_by_x = f.sort_by_x;
    mnuXItem(8)->setChecked(s_.x_zoom);
    mnuYItem(7)->setChecked(s_.y_zoom);
    mnuCurvesItem(4)->setChecked(s_.sort_by_x);

    // One drawing, at the end, with the file's boxes, grids and bounds: the window is not shown yet.
    drawn_once([&] {
        run_startup([&] {
            take_columns(f.caption, std::move(f.data), f.names, f.n_points, f.n_curves, f.visible, f.n_functions,
                         f.functions, f.scatter_connected, f.draw_points);
        });
        if (startup_failed_) return;
        const BusyCursor busy;
        set_window_size_twips(f.window_width, f.window_height);
        call_form_resize();
        // A window saved too small to show its plot inside the margins (a file of a smaller
        // screen, or one shrunk by hand) opens large enough for a plot of kMinPlotTwips each way,
        // as far as the room that shows it allows.
        const QSize given = window_size_twips();
        const auto lacking = [](double plot) {
            return static_cast<int>(std::clamp<double>(kMinPlotTwips - plot, 0, 1 << 30));
        };
        const int more_width = lacking(s_.plot_width);
        const int more_height = lacking(s_.plot_height);
        if (more_width > 0 || more_height > 0) {
            set_window_size_twips(static_cast<int>(std::min<qint64>(qint64{given.width()} + more_width, 1 << 30)),
                                  static_cast<int>(std::min<qint64>(qint64{given.height()} + more_height, 1 << 30)));
            call_form_resize();
        }
        // The file's boxes lie on the plot box of the window as it was saved. A window made
        // smaller than that, to fit where it is shown, keeps them at the same places relative to
        // its plot box, as a resize does; one of the saved size has them as written.
        const QSize window = window_size_twips();
        const double saved_plot_width = s_.plot_width + (f.window_width - window.width());
        const double saved_plot_height = s_.plot_height + (f.window_height - window.height());
        const bool rescale = saved_plot_width > 0 && saved_plot_height > 0 && s_.plot_width > 0 && s_.plot_height > 0;
        const double x_scale = rescale ? s_.plot_width / saved_plot_width : 1;
        const double y_scale = rescale ? s_.plot_height / saved_plot_height : 1;
        s_.title_box.top = f.title_top * y_scale;
        s_.title_box.left = f.title_left * x_scale;
        s_.subtitle_box.top = f.subtitle_top * y_scale;
        s_.subtitle_box.left = f.subtitle_left * x_scale;
        s_.legend_box.top = f.legend_top * y_scale;
        s_.legend_box.left = f.legend_left * x_scale;
        // The places just set belong to this plot box, or else to the saved one.
        boxes_plot_ = rescale ? QSizeF(s_.plot_width, s_.plot_height) : QSizeF(saved_plot_width, saved_plot_height);
        s_.x_grid_lines = f.x_grid_lines;
        s_.y_grid_lines = f.y_grid_lines;
        mnuGrid(2)->setChecked(s_.x_grid_lines);
        mnuGrid(1)->setChecked(s_.y_grid_lines);
        s_.y_min = f.y_min;
        s_.y_max = f.y_max;
        s_.x_min = f.x_min;
        s_.x_max = f.x_max;
        redraw_graph();
    });
    if (startup_failed_) return false;
    s_.graph_path = path;
    s_.saved_title = s_.graph_title;
    s_.graph_saved = true;
    update_status_panels();
    note_saved_content();
    return true;
}

bool frmGraph::save_graph()
{
    if (s_.graph_saved) return true;
    if (!s_.graph_path.isEmpty()) return save_graph_file(s_.graph_path);
    return save_graph_as();
}

bool frmGraph::save_graph_as()
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Kestrane graph (*.kgf)|*.kgf|Bitmap file (*.bmp)|*.bmp|All files (*.*)|*.*");
    request.default_ext = QStringLiteral("kgf");
    request.ext_follows_filter = true;  // a bitmap named without an extension gets ".bmp"
    request.file_name = s_.graph_path;
    request.overwrite_prompt = true;
    const FileDialogResult chosen = dialogs().save_file(request);
    if (chosen.cancelled || chosen.path.isEmpty()) return false;
    if (chosen.filter_index == 2) {
        save_bitmap(chosen.path);
        return false;  // a picture is not the graph: the graph is as unsaved as before
    }
    return save_graph_file(chosen.path);
}

bool frmGraph::save_graph_file(const QString& path)
{
    const QSize window = window_size_twips();
    QByteArray bytes;
    try {
        bytes = graph_file_bytes(s_, window.height(), window.width(), graph_file_first_line());
    } catch (const RuntimeError& failure) {
        tell_save_failed(QString::fromStdString(failure.description()));
        return false;
    }
    QString reason;
    if (!save_file_atomically(path, bytes, reason)) {
        tell_save_failed(reason);
        return false;
    }
    s_.graph_path = path;
    s_.saved_title = s_.graph_title;
    s_.graph_saved = true;
    update_status_panels();
    note_saved_content();
    return true;
}

bool frmGraph::save_bitmap(const QString& path)
{
    QByteArray bytes;
    try {
        const QImage picture = picture_image_at(1.0).convertToFormat(QImage::Format_RGB888);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "BMP")) throw RuntimeError(RuntimeError::kUserError, "The picture could not be stored.");
    } catch (const std::exception& failure) {
        tell_save_failed(QString::fromUtf8(failure.what()));
        return false;
    }
    QString reason;
    if (!save_file_atomically(path, bytes, reason)) {
        tell_save_failed(reason);
        return false;
    }
    return true;
}

}  // namespace kes
