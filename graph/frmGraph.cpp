#include "graph/frmGraph.h"

#include "app/ChildActivation.h"
#include "app/ChildShortcuts.h"
#include "app/ProblemFiles.h"
#include "app/ToldFailure.h"
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "expr/RuntimeError.h"
#include "graph/GraphDrawing.h"
#include "graph/GraphFile.h"
#include "graph/GraphPicture.h"
#include "graph/GraphRanges.h"
#include "platform/MsgBox.h"
#include "platform/PagePicture.h"
#include "platform/TextPrinter.h"
#include "platform/Twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kes {

namespace {

// The picture's font: the one every new graph's axis, title and subtitle fonts start from.
const font_spec kPictureFont{QStringLiteral("Arial"), false, false, 6.75};

// Default margins and the boxes' places before any layout (twips).
constexpr int kMarginTop = 180, kMarginLeft = 800, kMarginRight = 400, kMarginBottom = 520;
constexpr box_geometry kTitlePlace{1100, 260, 0, 0};
constexpr box_geometry kSubTitlePlace{1100, 520, 0, 0};
constexpr box_geometry kLegendPlace{5600, 300, 0, 0};

// The bottom panel and its controls (twips).
constexpr int kBottomHeight = 1900;
constexpr int kListLeft = 120;
constexpr int kListTop = 480;
constexpr int kCloseSize = 300;

// The window's client size when it is first shown (twips).
constexpr int kClientWidth = 9600;
constexpr int kClientHeight = 6600;

void set_panel(int panel, const QString& text)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->set_status_panel(panel, text);
}

int whole(double twips) { return static_cast<int>(round_half_even(twips)); }

// A run-time error's description is its what().
QString failure_description(const std::exception& failure) { return QString::fromUtf8(failure.what()); }

int failure_number(const std::exception& failure)
{
    const auto* error = dynamic_cast<const RuntimeError*>(&failure);
    return error ? error->number() : 0;
}

[[noreturn]] void subscript_out_of_range() { throw RuntimeError(9, "Subscript out of range"); }

// The counts a start-up is handed, checked against the limits and the arrays before anything
// is copied.
void check_counts(int n_points, int n_curves, int n_functions, std::size_t functions_size)
{
    if (n_points < 0 || n_curves < 0 || n_functions < 0) subscript_out_of_range();
    if (n_curves > kMaxGraphCurves || n_functions > kMaxFunctionCurves) subscript_out_of_range();
    if (n_functions > 0 && functions_size < static_cast<std::size_t>(n_functions) + 1) subscript_out_of_range();
}

bool covers(const Mat& m, int rows, int cols)
{
    return (rows == 0 || (m.row_lo() <= 1 && m.row_hi() >= rows)) && (cols == 0 || (m.col_lo() <= 1 && m.col_hi() >= cols));
}

}  // namespace

frmGraph::frmGraph(QWidget* parent)
    : QMainWindow(parent),
      PicGraph(new GraphPicture(this)),
      imgTitle(new GraphBox(this, PicGraph, QStringLiteral("Title"))),
      imgSubTitle(new GraphBox(this, PicGraph, QStringLiteral("SubTitle"))),
      picLegend(new GraphBox(this, PicGraph, QStringLiteral("legend"))),
      picBottom(new QWidget(this)),
      lstCurves(new QListWidget(picBottom)),
      optScatter(new QRadioButton(QStringLiteral("Scatters"), picBottom)),
      optFunction(new QRadioButton(QStringLiteral("Functions"), picBottom)),
      cmdAddFunc(new QPushButton(QStringLiteral("Add"), picBottom)),
      cmdEditFunc(new QPushButton(QStringLiteral("Edit"), picBottom)),
      cmdYTitle(new QPushButton(QStringLiteral("Label"), picBottom)),
      Label1(new QLabel(QStringLiteral("Indep Var:"), picBottom)),
      cmbX(new QComboBox(picBottom)),
      imgClose(new QToolButton(picBottom)),
      mnuGraphHeader(menuBar()->addMenu(QStringLiteral("&Graph"))),
      mnuFormat(menuBar()->addMenu(QStringLiteral("D&esign"))),
      mnuPopup(new QMenu(QStringLiteral("popup"), this)),
      mnuCurves(menuBar()->addMenu(QStringLiteral("&Curves"))),
      mnuXaxis(menuBar()->addMenu(QStringLiteral("&Xaxis"))),
      mnuYaxis(menuBar()->addMenu(QStringLiteral("&Yaxis"))),
      mnuRestore(menuBar()->addAction(QStringLiteral("&Restore xy"))),
      mnuFormatHeader(menuBar()->addMenu(QStringLiteral("Gri&d"))),
      mnuWindow(menuBar()->addMenu(QStringLiteral("&Window"))),
      mnuHelp(menuBar()->addMenu(QStringLiteral("&Help")))
{
    setAttribute(Qt::WA_DeleteOnClose);
    menuBar()->setNativeMenuBar(false);  // the menus belong to this window, not the desktop's bar
    auto* client = new QWidget(this);
    setCentralWidget(client);
    PicGraph->setParent(client);
    picBottom->setParent(client);
    client->installEventFilter(this);
    resize(sizeHint());
    build_panel();
    build_menus();
    give_own_shortcuts_priority(this);
    on_window_activation(this, [this] { Form_Activate(); });
    Form_Load();
}

frmGraph::~frmGraph() = default;

QSize frmGraph::sizeHint() const
{
    return {twips_to_pixels(kClientWidth), twips_to_pixels(kClientHeight) + menuBar()->sizeHint().height()};
}

QSize frmGraph::working_size() const
{
    // A plot of 2.5 by 1.5 inches within the margins that hold the axes' labels and titles.
    constexpr int kWorkingPlotWidth = 3600, kWorkingPlotHeight = 2160;  // twips
    const QSize picture(twips_to_pixels(whole(s_.margin_left + kWorkingPlotWidth + s_.margin_right)),
                        twips_to_pixels(whole(s_.margin_top + kWorkingPlotHeight + s_.margin_bottom)));
    const int below = picBottom->isHidden() ? 0 : twips_to_pixels(kBottomHeight + 50);
    return working_size_around(*this, *PicGraph, picture, below);
}

// ---- Loading

void frmGraph::Form_Load()
{
    if (s_.margin_top == 0) s_.margin_top = kMarginTop;
    if (s_.margin_left == 0) s_.margin_left = kMarginLeft;
    if (s_.margin_right == 0) s_.margin_right = kMarginRight;
    if (s_.margin_bottom == 0) s_.margin_bottom = kMarginBottom;
    picBottom->hide();
    s_.border_width = 2;
    s_.curve_width = 1;
    s_.sort_by_x = false;
    if (s_.axis_ticks == 0) s_.axis_ticks = 10;
    if (s_.x_label_format.isEmpty()) s_.x_label_format = QStringLiteral("0.00");
    if (s_.y_label_format.isEmpty()) s_.y_label_format = QStringLiteral("0.00");
    s_.draw_points = true;
    s_.auto_scale = true;
    mnuCurvesItem(3)->setChecked(true);
    s_.x_zoom = true;
    s_.y_zoom = false;
    set_marker_size(s_, variant_to_int(setting_value(QStringLiteral("Graph_default_marker_size"))));
    s_.title_font = kPictureFont;
    s_.title_font.bold = true;
    s_.title_font.size = kPictureFont.size + 3;
    s_.axis_font = kPictureFont;
    s_.subtitle_font = kPictureFont;
    s_.graph_title = variant_to_text(setting_value(QStringLiteral("Graph_default_title")));
    s_.graph_subtitle =
        variant_to_text(setting_value(QStringLiteral("Graph_default_sub_title")));
    s_.title_box = kTitlePlace;
    s_.subtitle_box = kSubTitlePlace;
    s_.legend_box = kLegendPlace;
    // The boxes take their texts' sizes, measured as the picture will measure them.
    QImage measuring = picture_image(15, 15, screen_logical_dpi(), 1);
    QPainter painter(&measuring);
    PainterSurface pic(painter, 15, 15, screen_logical_dpi() / kTwipsPerInch, 1);
    fit_title_boxes(s_, pic);
}

void frmGraph::build_panel()
{
    lstCurves->setGeometry(twips_rect(kListLeft, kListTop, kClientWidth - 2 * kListLeft, kBottomHeight - kListTop - 90));
    optScatter->setGeometry(twips_rect(kListLeft, 90, 1100, 300));
    optFunction->setGeometry(twips_rect(1260, 90, 1200, 300));
    cmdAddFunc->setGeometry(twips_rect(2600, 60, 900, 340));
    cmdEditFunc->setGeometry(twips_rect(3600, 60, 900, 340));
    cmdYTitle->setGeometry(twips_rect(4700, 60, 900, 340));
    Label1->setGeometry(twips_rect(5500, 100, 1200, 280));
    cmbX->setGeometry(twips_rect(6750, 60, 1800, 340));
    imgClose->setGeometry(twips_rect(kClientWidth - kListLeft - kCloseSize - 20, 60, kCloseSize, kCloseSize));
    imgClose->setIcon(frmMDIKestrane::imglst(QStringLiteral("x_u")));
    imgClose->setAutoRaise(true);
    imgClose->setToolTip(QStringLiteral("Close C&F "));
    optScatter->setChecked(true);
    cmdEditFunc->hide();

    connect(optScatter, &QRadioButton::clicked, this, [this] { optScatter_Click(); });
    connect(optFunction, &QRadioButton::clicked, this, [this] { optFunction_Click(); });
    connect(cmdAddFunc, &QPushButton::clicked, this, [this] { cmdAddFunc_Click(); });
    connect(cmdEditFunc, &QPushButton::clicked, this, [this] { cmdEditFunc_Click(); });
    connect(cmdYTitle, &QPushButton::clicked, this, [this] { cmdYTitle_Click(); });
    connect(imgClose, &QToolButton::clicked, this, [this] { imgClose_Click(); });
    // The box the user toggles belongs to the item that is then current.
    connect(lstCurves, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        lstCurves->setCurrentItem(item);
        lstCurves_ItemCheck();
    });
    connect(cmbX, &QComboBox::activated, this, [this] { cmbX_Click(); });
}

// ---- Start-up

void frmGraph::scatter_graph_form_startup(const Mat& y_values, const Vec& x_values, int n_points, int n_curves,
                                          const QString& caption, const QString& x_name,
                                          const std::vector<QString>& y_names, int n_functions,
                                          const std::vector<QString>& functions, bool scatter_connected,
                                          bool draw_points)
{
    run_startup([&] {
        check_counts(n_points, n_curves, n_functions, functions.size());
        if (!covers(y_values, n_curves, n_points) || (n_points > 0 && (x_values.lo() > 1 || x_values.hi() < n_points)) ||
            y_names.size() < static_cast<std::size_t>(n_curves) + 1)
            subscript_out_of_range();

        store_handed_over(caption, n_points, n_curves, n_functions, functions, scatter_connected, draw_points);
        Mat points(n_curves + 1, n_points);
        for (int p = 1; p <= n_points; ++p) {
            points(1, p) = x_values(p);
            for (int i = 1; i <= n_curves; ++i) points(i + 1, p) = y_values(i, p);
        }
        store_orders(std::move(points));
        s_.curve_names.assign(static_cast<std::size_t>(n_curves) + 2, QString());
        s_.curve_visible.assign(static_cast<std::size_t>(n_curves) + 1, false);
        s_.curve_names[1] = x_name;
        for (int i = 1; i <= n_curves; ++i) {
            s_.curve_names[static_cast<std::size_t>(i) + 1] = y_names[static_cast<std::size_t>(i)];
            s_.curve_visible[static_cast<std::size_t>(i)] = true;
        }
        after_data_arrived(true);
    });
}

void frmGraph::scatter_graph_form_startup2(const QString& caption, const Mat& data, const std::vector<QString>& names,
                                           int n_points, int n_curves, const std::vector<bool>& visible,
                                           int n_functions, const std::vector<QString>& functions,
                                           bool scatter_connected, bool draw_points)
{
    run_startup([&] {
        check_counts(n_points, n_curves, n_functions, functions.size());
        if (!covers(data, n_curves + 1, n_points)) subscript_out_of_range();
        const bool exact_fit = data.row_lo() == 1 && data.col_lo() == 1 && data.rows() == n_curves + 1 &&
                               data.cols() == n_points;
        Mat points = exact_fit ? data : Mat(n_curves + 1, n_points);
        if (!exact_fit)
            for (int col = 1; col <= n_curves + 1; ++col)
                for (int p = 1; p <= n_points; ++p) points(col, p) = data(col, p);
        take_columns(caption, std::move(points), names, n_points, n_curves, visible, n_functions, functions,
                     scatter_connected, draw_points);
    });
}

void frmGraph::take_columns(const QString& caption, Mat&& points, const std::vector<QString>& names, int n_points,
                            int n_curves, const std::vector<bool>& visible, int n_functions,
                            const std::vector<QString>& functions, bool scatter_connected, bool draw_points)
{
    check_counts(n_points, n_curves, n_functions, functions.size());
    if (names.size() < static_cast<std::size_t>(n_curves) + 2 || visible.size() < static_cast<std::size_t>(n_curves) + 1)
        subscript_out_of_range();
    store_handed_over(caption, n_points, n_curves, n_functions, functions, scatter_connected, draw_points);
    s_.curve_names.assign(names.begin(), names.begin() + n_curves + 2);
    store_orders(std::move(points));
    s_.curve_visible.assign(visible.begin(), visible.begin() + n_curves + 1);
    s_.curve_visible[0] = false;
    after_data_arrived(false);
}

void frmGraph::store_handed_over(const QString& caption, int n_points, int n_curves, int n_functions,
                                 const std::vector<QString>& functions, bool scatter_connected, bool draw_points)
{
    s_.n_points = n_points;
    s_.graph_caption = caption;
    s_.n_curves = n_curves;
    s_.scatter_connected = scatter_connected;
    s_.draw_points = draw_points;
    s_.n_functions = n_functions;
    for (int f = 1; f <= kMaxFunctionCurves; ++f) {
        s_.func_curves[f] = f <= n_functions ? functions[static_cast<std::size_t>(f)] : QString();
        s_.func_visible[f] = f <= n_functions;
    }
}

void frmGraph::store_orders(Mat&& points)
{
    s_.sorted_data = sorted_by_x(points, s_.n_points, s_.n_curves);
    s_.curve_data = s_.sort_by_x ? s_.sorted_data : points;
    s_.unsorted_data = std::move(points);
}

// Steps 7 to 9 of both start-ups: ranges and formats, grid lines from the settings, visibility.
void frmGraph::after_data_arrived(bool hide_unnamed)
{
    find_axis_ranges(s_, s_.curve_data, s_.y_min, s_.y_max, s_.x_min, s_.x_max);
    choose_label_formats(s_);
    s_.y_grid_lines = variant_to_bool(setting_value(QStringLiteral("Graph_hor_gridline")));
    s_.x_grid_lines = variant_to_bool(setting_value(QStringLiteral("Graph_ver_gridline")));
    mnuGrid(1)->setChecked(s_.y_grid_lines);
    mnuGrid(2)->setChecked(s_.x_grid_lines);
    if (hide_unnamed)
        reset_curve_visibility();
    else
        sync_curve_menus();
}

void frmGraph::run_startup(const std::function<void()>& fill)
{
    try {
        fill();
    } catch (const std::exception& failure) {
        startup_failure(failure);
        return;
    }
    // Drawn once, when the x column is chosen: the layout's picture before it would be the same.
    drawn_once([this] {
        call_form_resize();
        optScatter_Click();
        fill_x_variable_list();
    });
    // The graph as handed over: what a close compares with to see whether the user changed it.
    if (!startup_failed_) note_saved_content();
}

void frmGraph::drawn_once(const std::function<void()>& steps)
{
    ++defer_drawing_;
    steps();
    if (--defer_drawing_ == 0 && draw_pending_ && !startup_failed_) {
        draw_pending_ = false;
        render(false);  // each deferred redraw has already marked the graph unsaved
    }
}

void frmGraph::startup_failure(const std::exception& failure)
{
    // The window goes without a question: there is no graph in it to lose. The box comes first:
    // its event loop (before the program's main loop starts, the first loop of all) would carry
    // out the delete that closing puts off, while this window's start-up is still on the stack.
    // Closed last, the window is deleted only after the caller has returned.
    startup_failed_ = true;
    // A refusal meant for the user (every x value the same) is told as it stands, not as a fault.
    if (const std::optional<QString> told = told_failure_message(failure)) {
        guide_message(*told);
        close();
        return;
    }
    guide_message(QStringLiteral("Internal Error trapped. \r%1 (%2). ")
                      .arg(failure_description(failure))
                      .arg(failure_number(failure)));
    close();
}

// ---- Choice of the x column

void frmGraph::fill_x_variable_list()
{
    {
        const QSignalBlocker quiet(cmbX);
        cmbX->clear();
        for (int col = 1; col <= s_.n_curves + 1; ++col) {
            double lo = 1e300;
            double hi = -1e300;
            for (int p = 1; p <= s_.n_points; ++p) {
                const double v = s_.curve_data(col, p);
                if (v < lo) lo = v;
                if (v > hi) hi = v;
            }
            if (lo != hi) cmbX->addItem(s_.curve_names[static_cast<std::size_t>(col)]);
        }
    }
    if (cmbX->count() == 0) return;
    cmbX->setCurrentIndex(0);
    cmbX_Click();
}

void frmGraph::cmbX_Click() { choose_x_column(); }

void frmGraph::choose_x_column()
{
    const QString chosen = cmbX->currentText();
    int k = 0;
    for (int i = 1; i <= s_.n_curves; ++i) {
        if (s_.curve_names[static_cast<std::size_t>(i) + 1] == chosen) {
            k = i;
            break;
        }
    }
    const int current_entry = cmbX->findText(s_.curve_names.size() > 1 ? s_.curve_names[1] : QString(), Qt::MatchExactly);
    try {
        if (k > 0) {
            for (int p = 1; p <= s_.n_points; ++p) std::swap(s_.curve_data(1, p), s_.curve_data(k + 1, p));
            std::swap(s_.curve_names[1], s_.curve_names[static_cast<std::size_t>(k) + 1]);
        }
        if (k == 0 && s_.curve_data == (s_.sort_by_x ? s_.sorted_data : s_.unsorted_data)) {
            // Nothing exchanged: sorting again would give the same two orders, except that with
            // the sort on the order as handed over gives way to the sorted one.
            if (s_.sort_by_x) s_.unsorted_data = s_.sorted_data;
        } else {
            store_orders(Mat(s_.curve_data));
        }
        find_axis_ranges(s_, s_.curve_data, s_.y_min, s_.y_max, s_.x_min, s_.x_max);
        choose_label_formats(s_);
        optScatter_Click();
        redraw_graph();
    } catch (const std::exception& failure) {
        // Back to the entry of the x column the window had; that choice runs once, even when it
        // fails in its turn.
        if (!in_x_fallback_ && current_entry >= 0) {
            in_x_fallback_ = true;
            cmbX->setCurrentIndex(current_entry);
            choose_x_column();
            in_x_fallback_ = false;
        }
        const std::optional<QString> told = told_failure_message(failure);
        guide_message(told ? *told : QStringLiteral("Internal Error trapped. \r%1").arg(failure_description(failure)));
    }
}

void frmGraph::reset_curve_visibility()
{
    for (std::size_t i = 1; i + 1 < s_.curve_names.size() && i < s_.curve_visible.size(); ++i)
        s_.curve_visible[i] = !s_.curve_names[i + 1].isEmpty();
    for (int f = 1; f <= kMaxFunctionCurves; ++f) s_.func_visible[f] = !s_.func_curves[f].isEmpty();
    sync_curve_menus();
}

void frmGraph::sync_curve_menus()
{
    mnuCurvesItem(1)->setChecked(s_.scatter_connected);
    mnuCurvesItem(2)->setChecked(s_.draw_points);
}

// ---- Layout and drawing

bool frmGraph::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize && centralWidget()->size() != laid_out_size_) {
        if (!layout_started_) {
            // The first resize after loading (the window being shown) lays out nothing of the
            // graph; the start-up does.
            place_controls();
        } else if (shown_settled_) {
            Form_Resize();
        } else {
            lay_out(false);  // sized while being shown: the graph has not changed
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmGraph::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_settled_) return;
    // Resizes that come with the first showing (a child shown maximised) are not the user's.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { shown_settled_ = true; }); });
}

void frmGraph::Form_Resize() { lay_out(true); }

void frmGraph::call_form_resize() { lay_out(true); }

void frmGraph::call_device_render() { render(false); }

void frmGraph::place_controls()
{
    const QWidget* client = centralWidget();
    const double inner_width = twips_from_pixels(client->width());
    const double inner_height = twips_from_pixels(client->height());
    lstCurves->setGeometry(twips_rect(kListLeft, kListTop, whole(inner_width - 2 * kListLeft), kBottomHeight - kListTop - 90));
    const double close_left = inner_width - kListLeft - kCloseSize - 20;
    imgClose->move(twips_to_pixels(close_left > 0 ? whole(close_left) : 10), imgClose->y());
    double picture_height = inner_height;
    if (!picBottom->isHidden()) {
        const double rest = inner_height - kBottomHeight - 50;
        picture_height = rest > 0 ? whole(rest) : 10;
    }
    PicGraph->setGeometry(0, 0, client->width(), twips_to_pixels(whole(picture_height)));
    picBottom->setGeometry(0, client->height() - twips_to_pixels(kBottomHeight), client->width(),
                           twips_to_pixels(kBottomHeight));
    laid_out_size_ = client->size();
    layout_started_ = true;  // a layout has run: every resize from now on is one
}

void frmGraph::lay_out(bool part_trigger)
{
    if (part_trigger) s_.graph_saved = false;
    // The window may have been sized while hidden: its frame and client take that size first.
    for (QWidget* widget : {parentWidget(), static_cast<QWidget*>(this)}) {
        if (!widget || !widget->layout()) continue;
        widget->layout()->invalidate();
        widget->layout()->activate();
    }
    place_controls();

    const double picture_width = PicGraph->scale_width();
    const double picture_height = PicGraph->scale_height();
    // The boxes' places belong to the last plot box that had room: a window made a strip too low
    // for a plot (a tile of many windows) keeps them for the size it will have again.
    const bool placed = boxes_plot_.width() > 0 && boxes_plot_.height() > 0;
    const double previous_width = placed ? boxes_plot_.width() : s_.plot_width != 0 ? s_.plot_width : picture_width - 1200;
    const double previous_height =
        placed ? boxes_plot_.height() : s_.plot_height != 0 ? s_.plot_height : picture_height - 700;
    place_plot_box(s_, picture_width, picture_height, previous_width, previous_height);
    render(part_trigger);
}

void frmGraph::redraw_graph() { render(true); }

void frmGraph::render(bool mark_unsaved)
{
    if (startup_failed_) return;  // half started and going away: nothing sound to draw
    if (defer_drawing_ > 0) {
        if (mark_unsaved) s_.graph_saved = false;
        draw_pending_ = true;
        return;
    }
    const double ratio = PicGraph->devicePixelRatioF();
    const double dpi = screen_logical_dpi();
    const double width = PicGraph->scale_width();
    const double height = PicGraph->scale_height();
    QImage image = picture_image(width, height, dpi, ratio, PicGraph->take_image());
    QString failure;
    {
        QPainter painter(&image);
        PainterSurface pic(painter, width, height, dpi * ratio / kTwipsPerInch, ratio);
        try {
            fit_title_boxes(s_, pic);
            if (mark_unsaved) s_.graph_saved = false;
            pic.clear();
            draw_axes(s_, pic);
            draw_scatter_curves(s_, pic);
            draw_function_curves(s_, pic, function_parser_);
            draw_legend_and_titles(s_, pic);
            setWindowTitle(s_.graph_caption);
        } catch (const std::exception& error) {
            failure = failure_description(error);
        }
    }
    image.setDevicePixelRatio(ratio);
    PicGraph->set_image(image);
    if (s_.plot_width > 0 && s_.plot_height > 0) boxes_plot_ = QSizeF(s_.plot_width, s_.plot_height);
    place_boxes();
    if (failure.isNull()) return;
    MessageBoxRequest request;
    request.text = QStringLiteral("Kestrane can not create the requested graph. Error: ") + failure;
    request.title = QStringLiteral("Kestrane Graph");
    request.icon = MsgIcon::Critical;
    request.beep = true;
    dialogs().message_box(request);
}

void frmGraph::place_boxes()
{
    const auto place = [](GraphBox* box, const box_geometry& g) {
        box->setGeometry(twips_to_pixels(whole(g.left)), twips_to_pixels(whole(g.top)),
                         std::max(1, twips_to_pixels(whole(g.width))), std::max(1, twips_to_pixels(whole(g.height))));
    };
    place(imgTitle, s_.title_box);
    place(imgSubTitle, s_.subtitle_box);
    place(picLegend, s_.legend_box);
    picLegend->setVisible(count_visible_curves(s_) > 0);
}

namespace {

// Drawing on another device measures texts there, and a page lays the picture out anew: the
// window's own margins, boxes and plot box stay as its picture has them.
class LayoutKeeper {
public:
    explicit LayoutKeeper(GraphState& state)
        : state_(state), plot_{state.plot_top, state.plot_left, state.plot_width, state.plot_height},
          margins_{state.margin_top, state.margin_left, state.margin_right, state.margin_bottom},
          boxes_{state.title_box, state.subtitle_box, state.legend_box}
    {
    }
    ~LayoutKeeper()
    {
        state_.plot_top = plot_[0], state_.plot_left = plot_[1], state_.plot_width = plot_[2], state_.plot_height = plot_[3];
        state_.margin_top = margins_[0], state_.margin_left = margins_[1], state_.margin_right = margins_[2],
        state_.margin_bottom = margins_[3];
        state_.title_box = boxes_[0], state_.subtitle_box = boxes_[1], state_.legend_box = boxes_[2];
    }
    LayoutKeeper(const LayoutKeeper&) = delete;
    LayoutKeeper& operator=(const LayoutKeeper&) = delete;

private:
    GraphState& state_;
    int plot_[4];
    int margins_[4];
    box_geometry boxes_[3];
};

}  // namespace

QImage frmGraph::picture_image_at(double pixel_ratio)
{
    const double dpi = screen_logical_dpi();
    const double width = PicGraph->scale_width();
    const double height = PicGraph->scale_height();
    QImage image = picture_image(width, height, dpi, pixel_ratio);
    const LayoutKeeper keep(s_);
    QPainter painter(&image);
    PainterSurface pic(painter, width, height, dpi * pixel_ratio / kTwipsPerInch, pixel_ratio);
    draw_graph(s_, pic, function_parser_);
    return image;
}

QSizeF frmGraph::picture_shape() const { return {PicGraph->scale_width(), PicGraph->scale_height()}; }

void frmGraph::render_on_printer(QPainter& painter, const QPaintDevice& printer)
{
    const LayoutKeeper keep(s_);
    // The picture is laid out for the page at the paper's own scale, in the window's proportions
    // (within reason), rather than shrunk from the window: a maximised window's texts would come
    // out a few points high. Text stays text, and none is smaller than kLeastPrintedPoints.
    const double resolution = printer.logicalDpiX();
    const double device_per_twip = resolution / kTwipsPerInch;
    const QSizeF page =
        picture_size_on_page(picture_shape(), QSizeF(printer.width(), printer.height()) / device_per_twip);
    fit_picture_to_page(painter, printer, page * device_per_twip);
    PainterSurface pic(painter, page.width(), page.height(), device_per_twip, resolution / screen_logical_dpi());
    pic.set_vector_figures(true);
    pic.set_least_text_points(kLeastPrintedPoints);
    // The plot box the boxes were placed for: the last one that had room.
    const QSizeF window_plot = boxes_plot_.isEmpty() ? QSizeF(s_.plot_width, s_.plot_height) : boxes_plot_;
    lay_out_for_page(s_, pic, window_plot.width(), window_plot.height());
    draw_graph(s_, pic, function_parser_);
}

// ---- Status, activation and closing

void frmGraph::update_status_panels()
{
    set_panel(2, s_.saved_title.isEmpty() ? QStringLiteral("No Title ") : s_.saved_title);
    set_panel(1, s_.graph_path.isEmpty() ? QStringLiteral("No File  ") : file_title(s_.graph_path));
}

void frmGraph::Form_Activate() { update_status_panels(); }

QByteArray frmGraph::content_fingerprint()
{
    // What the graph file would hold of the user's work. The window's size is left out, and the
    // boxes' places are taken relative to the plot box they lie on: a resize moves them with it.
    // The readings are not written out as text (a million of them would take a second): the bits
    // of every x and y value are hashed in, so that a command that changes points in place, and
    // nothing beside them, still counts as a change.
    const LayoutKeeper keep(s_);
    const bool placed = boxes_plot_.width() > 0 && boxes_plot_.height() > 0;
    const QSizeF plot = placed ? boxes_plot_ : QSizeF(1, 1);
    for (box_geometry* box : {&s_.title_box, &s_.subtitle_box, &s_.legend_box}) {
        box->left = std::round(box->left / plot.width() * 1e6);
        box->top = std::round(box->top / plot.height() * 1e6);
    }
    struct PointsLeftOut {
        GraphState& state;
        const int n_points;
        ~PointsLeftOut() { state.n_points = n_points; }
    } points{s_, std::exchange(s_.n_points, 0)};
    QByteArray fingerprint;
    try {
        fingerprint = graph_file_bytes(s_, 0, 0, QString());
    } catch (const std::exception&) {
        return {};  // a state no file can hold counts as changed
    }
    std::uint64_t readings_hash = 14695981039346656037ull;  // FNV-1a over the values' bits
    for (int col = 1; col <= s_.n_curves + 1; ++col) {
        for (int p = 1; p <= points.n_points; ++p) {
            std::uint64_t bits = 0;
            const double value = s_.curve_data(col, p);
            std::memcpy(&bits, &value, sizeof bits);
            readings_hash = (readings_hash ^ bits) * 1099511628211ull;
        }
    }
    fingerprint += QByteArray::number(points.n_points) + ' ' + QByteArray::number(readings_hash);
    return fingerprint;
}

void frmGraph::note_saved_content() { saved_content_ = content_fingerprint(); }

bool frmGraph::graph_changed() { return content_fingerprint() != saved_content_; }

void frmGraph::Form_QueryUnload(bool& cancel)
{
    cancel = false;
    // A change of the graph is never lost without a question, by any command or key that closes
    // the window. A graph as it was made, opened or saved asks nothing: one the program drew can
    // be drawn again, and the question is only about the user's work; with the setting on, one
    // never saved asks too, as the user chose.
    if (startup_failed_) return;
    const bool never_saved = s_.graph_path.isEmpty() && !s_.graph_saved;
    if (!graph_changed() &&
        !(never_saved && variant_to_bool(setting_value(QStringLiteral("Graph_query_unload_save")))))
        return;
    // The question is about this window: it comes to the front (Close All and Exit ask window by
    // window) and names the graph. Yes closes only when the graph really was saved; Cancel, Escape
    // and the box's close button keep the window open.
    // A graph a window made and nobody saved is known by its caption ("NLE Graph Solution #3").
    const QString title = s_.saved_title.isEmpty() ? s_.graph_caption : s_.saved_title;
    cancel = !may_drop_unsaved_work(*this, {QStringLiteral("Graph"), title, s_.graph_path}, false,
                                    QStringLiteral("The graph was not saved. Do you want to save it before closing ?"),
                                    [this] {
                                        s_.graph_saved = false;  // written even where a command left the flag set
                                        return save_graph();
                                    });
}

bool frmGraph::ask_before_closing()
{
    bool cancel = false;
    Form_QueryUnload(cancel);
    return !cancel;
}

void frmGraph::closeEvent(QCloseEvent* event)
{
    if (!may_close()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    Form_Terminate();
}

void frmGraph::Form_Terminate()
{
    s_.saved_title.clear();
    s_.graph_path.clear();
    update_status_panels();
}

QSize frmGraph::window_size_twips() const
{
    const QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    const QSize size = frame ? frame->size() : frameGeometry().size();
    return {pixels_to_twips(size.width()), pixels_to_twips(size.height())};
}

void frmGraph::set_window_size_twips(int width, int height)
{
    // Never larger than the room that shows it: a window of any other size would be drawn at a
    // size nobody sees (and a damaged file could ask for a picture beyond any memory).
    // Nor smaller than its frame can be made by hand: title bar and menus stay whole.
    QSize size(std::max(1, twips_to_pixels(width)), std::max(1, twips_to_pixels(height)));
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        size = size.expandedTo(frame->minimumSizeHint());
        if (const QMdiArea* area = frame->mdiArea(); area && !area->viewport()->size().isEmpty())
            size = size.boundedTo(area->viewport()->size());
        frame->resize(size);
        return;
    }
    size = size.expandedTo(minimumSizeHint());
    if (const QScreen* screen = this->screen()) size = size.boundedTo(screen->availableSize());
    resize(size - (frameGeometry().size() - this->size()));
}

// ---- Making graph windows

frmGraph* show_new_graph_window()
{
    auto* graph = new frmGraph;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) {
        main_window->add_child(graph);
        main_window->show_window(graph);
    } else {
        graph->show();
    }
    return graph;
}

void register_graph_window_kind()
{
    WindowKindEntry entry;
    entry.create = [] { return new frmGraph; };
    // A graph that cannot be read is discarded by open_file with the window made for it.
    entry.load = [](QWidget* window, const QString& path) {
        auto* graph = qobject_cast<frmGraph*>(window);
        return graph && graph->file_open(path);
    };
    register_window_kind(WindowKind::Graph, std::move(entry));
}

}  // namespace kes
