#pragma once

#include "app/ClosingQuestion.h"
#include "app/MenuItems.h"
#include "app/WorkingArea.h"
#include "expr/clsParse.h"
#include "graph/GraphState.h"
#include "numerics/NR_Types.h"

#include <QByteArray>
#include <QImage>
#include <QMainWindow>
#include <QSizeF>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPaintDevice;
class QPainter;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kes {

class GraphBox;
class GraphPicture;

// The graph window: scatter curves handed over by another window (or read from a graph file)
// and user function curves y = f(x), drawn with axes, ticks, grids, markers, legend, title and
// subtitle on one picture. The user formats the graph, chooses the x column, adds derived
// curves, and saves, reopens, prints and copies it. A child window of the main window, a new one
// for every graph; once filled it owns its data and is independent of the window that made it.
//
// How another window hands over a graph:
//
//     frmGraph* graph = show_new_graph_window();   // made, loaded with its defaults, shown
//     graph->set_axis_ticks(4);                    // optional, before the start-up
//     graph->set_x_label_format("0");              // optional, before the start-up
//     graph->scatter_graph_form_startup(y_values, x_values, n_points, n_curves, caption, x_name,
//                                       y_names, n_functions, functions, true, false);
//
// Matrices and vectors are 1-based: kes::Mat and kes::Vec carry their bounds, and the
// std::vector arguments hold element 0 unused. Everything is copied. When a start-up fails the
// window says why and closes itself (it is deleted later): the caller goes on and must not use
// the window again. All x values equal is told as it stands; the faults of a caller (more than
// 249 curves, more than 30 function curves, negative counts, arrays shorter than the counts)
// show "Internal Error trapped. " with the failure.
class frmGraph : public QMainWindow, public WorkingArea, public ClosingQuestion {
    Q_OBJECT

public:
    // Loaded: Form_Load has run (defaults from the settings), not shown.
    explicit frmGraph(QWidget* parent = nullptr);
    ~frmGraph() override;

    // Room for a graph of the usual size when first shown.
    QSize sizeHint() const override;
    // A plot to read, within the margins for its axes and labels, and the bottom panel when shown.
    QSize working_size() const override;

    // ---- Public members a window that hands over a graph may set between making the window
    // (which gives them 10 ticks and "0.00") and the start-up, which keeps them; a label format
    // still becomes "0.00E-0" when the axis's numbers call for it.
    int axis_ticks() const { return s_.axis_ticks; }
    void set_axis_ticks(int ticks) { s_.axis_ticks = ticks; }
    const QString& x_label_format() const { return s_.x_label_format; }
    void set_x_label_format(const QString& format) { s_.x_label_format = format; }
    const QString& y_label_format() const { return s_.y_label_format; }
    void set_y_label_format(const QString& format) { s_.y_label_format = format; }

    // The graph from an x vector and curves:
    //   y_values (curve 1..n_curves, point 1..n_points), x_values (point 1..n_points),
    //   y_names[1..n_curves] (a curve with an empty name is hidden),
    //   functions[1..n_functions] (expressions in x; functions is not read when n_functions is 0),
    //   scatter_connected: join successive points; draw_points: a marker at each point.
    void scatter_graph_form_startup(const Mat& y_values, const Vec& x_values, int n_points, int n_curves,
                                    const QString& caption, const QString& x_name, const std::vector<QString>& y_names,
                                    int n_functions, const std::vector<QString>& functions, bool scatter_connected,
                                    bool draw_points);

    // Fills the window from the graph file at path; true when the window holds the file's graph.
    // A file that cannot be read is told in a box ("Error while trying to open file." and what is
    // wrong) and changes nothing: the window made for it is the caller's to discard. One whose
    // graph cannot start closes the window as a failed start-up does.
    bool file_open(const QString& path);

    // The graph from a whole data matrix:
    //   data (column 1..n_curves + 1, point 1..n_points), x in column 1,
    //   names[1..n_curves + 1] (x first), visible[1..n_curves] (kept whatever the names),
    //   the rest as for scatter_graph_form_startup.
    void scatter_graph_form_startup2(const QString& caption, const Mat& data, const std::vector<QString>& names,
                                     int n_points, int n_curves, const std::vector<bool>& visible, int n_functions,
                                     const std::vector<QString>& functions, bool scatter_connected, bool draw_points);

    // The window's state: what is drawn and saved. Its commands change it; tests read it and may
    // set it up directly.
    const GraphState& state() const { return s_; }
    GraphState& state() { return s_; }

    // ---- Controls
    GraphPicture* const PicGraph;
    GraphBox* const imgTitle;
    GraphBox* const imgSubTitle;
    GraphBox* const picLegend;
    QWidget* const picBottom;  // the "Curves and Functions" panel
    QListWidget* const lstCurves;
    QRadioButton* const optScatter;
    QRadioButton* const optFunction;
    QPushButton* const cmdAddFunc;
    QPushButton* const cmdEditFunc;
    QPushButton* const cmdYTitle;
    QLabel* const Label1;
    QComboBox* const cmbX;
    QToolButton* const imgClose;

    QMenu* const mnuGraphHeader;   // "&Graph"
    QMenu* const mnuFormat;        // "D&esign"
    QMenu* const mnuPopup;         // the right-button menu, never in the bar
    QMenu* const mnuCurves;        // "&Curves"
    QMenu* const mnuXaxis;         // "&Xaxis"
    QMenu* const mnuYaxis;         // "&Yaxis"
    QAction* const mnuRestore;     // "&Restore xy", a command in the bar itself
    QMenu* const mnuFormatHeader;  // "Gri&d"
    QMenu* const mnuWindow;
    QMenu* const mnuHelp;
    QAction* mnuInsertTitle = nullptr;
    QAction* mnuRemoveTitle = nullptr;
    QAction* mnuInsertSubTitle = nullptr;
    QAction* mnuRemoveSubTitle = nullptr;

    // Menu items by their index in the menu's control array; nullptr for an unused index.
    QAction* mnuG(int index) const;
    QAction* mnuFormatItem(int index) const;
    QAction* mnuMarginesItem(int index) const;
    QAction* mnuPopupItem(int index) const;
    QAction* mnuCurvesItem(int index) const;
    QAction* mnuXItem(int index) const;
    QAction* mnuXSciLables(int index) const;
    QAction* mnuXEngLables(int index) const;
    QAction* mnuYItem(int index) const;
    QAction* mnuYSciLables(int index) const;
    QAction* mnuYEngLables(int index) const;
    QAction* mnuGrid(int index) const;
    QAction* mnuWindowItem(int index) const;
    QAction* mnuHelpItem(int index) const;

    // ---- Drawing and layout
    // Draws the whole graph again from the state and marks it unsaved; a failure is shown in one
    // box ("Kestrane can not create the requested graph. Error: ...") and ends the redraw.
    void redraw_graph();
    // The layout of a resize (marks the graph unsaved and redraws).
    void call_form_resize();
    // Renders the picture again at its present device size without calling the graph changed
    // (a size or pixel ratio no command caused: the first show, another screen).
    void call_device_render();
    // The picture as it is drawn now, at the given pixel ratio.
    QImage picture_image_at(double pixel_ratio);

    // ---- Operations of the window
    void fill_x_variable_list();
    void reset_curve_visibility();
    void sync_curve_menus();
    void update_status_panels();
    // The Save command; true when the graph is saved afterwards.
    bool save_graph();
    // The Save As command; true when a graph file was written.
    bool save_graph_as();
    // Writes the graph file; true on success (a failure is shown and changes nothing).
    bool save_graph_file(const QString& path);
    void add_derived_scatter_curve();

    // ---- Event handlers
    void Form_Activate();
    // Asks to save a graph the user changed since it was made, opened or saved; cancel is set
    // when the window is to stay open. A graph the program drew and nobody changed can be drawn
    // again: it closes without a question.
    void Form_QueryUnload(bool& cancel);
    // Form_QueryUnload: true when the window may close.
    bool ask_before_closing() override;
    void Form_Resize();
    void cmbX_Click();
    void mnuG_Click(int index);
    void mnuGraphHeader_Click();
    void mnuFormat_Click();
    void mnuFormatItem_Click(int index);
    void mnuInsertTitle_Click();
    void mnuRemoveTitle_Click();
    void mnuInsertSubTitle_Click();
    void mnuRemoveSubTitle_Click();
    void mnuMarginesItem_Click(int index);
    void mnuPopup_Click();
    void mnuPopupItem_Click(int index);
    void mnuCurves_Click();
    void mnuCurvesItem_Click(int index);
    void mnuXItem_Click(int index);
    void mnuXSciLables_Click(int index);
    void mnuXEngLables_Click(int index);
    void mnuYItem_Click(int index);
    void mnuYSciLables_Click(int index);
    void mnuYEngLables_Click(int index);
    void mnuRestore_Click();
    void mnuGrid_Click(int index);
    void mnuWindowItem_Click(int index);
    void mnuHelpItem_Click(int index);

    void optScatter_Click();
    void optFunction_Click();
    void lstCurves_ItemCheck();
    void cmdAddFunc_Click();
    void cmdEditFunc_Click();
    void cmdYTitle_Click();

    // Mouse and drag handlers: positions in twips, in the coordinates of the control.
    void imgTitle_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
    void imgSubTitle_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
    void picLegend_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
    void imgTitle_DragDrop(QWidget* source, double x, double y);
    void imgSubTitle_DragDrop(QWidget* source, double x, double y);
    void picLegend_DragDrop(QWidget* source, double x, double y);
    void PicGraph_DragDrop(QWidget* source, double x, double y);
    void imgTitle_DblClick();
    void imgSubTitle_DblClick();
    void picLegend_DblClick();
    void imgClose_Click();
    void PicGraph_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
    void picLegend_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Terminate();
    void build_panel();
    void build_menus();
    void run_startup(const std::function<void()>& fill);
    void after_data_arrived(bool hide_unnamed);
    // The second start-up's work on columns already copied (or read from a file).
    void take_columns(const QString& caption, Mat&& points, const std::vector<QString>& names, int n_points,
                      int n_curves, const std::vector<bool>& visible, int n_functions,
                      const std::vector<QString>& functions, bool scatter_connected, bool draw_points);
    // The caption, counts, flags and function curves a start-up is handed.
    void store_handed_over(const QString& caption, int n_points, int n_curves, int n_functions,
                           const std::vector<QString>& functions, bool scatter_connected, bool draw_points);
    // The points as handed over become the unsorted order; the sorted order and curve_data follow.
    void store_orders(Mat&& points);
    // Runs steps that redraw the graph, and draws it once at their end.
    void drawn_once(const std::function<void()>& steps);
    void startup_failure(const std::exception& failure);
    void choose_x_column();
    void place_controls();
    void lay_out(bool part_trigger);
    void render(bool mark_unsaved);
    // Draws the picture on the printer's page, laid out for its printable area.
    void render_on_printer(QPainter& painter, const QPaintDevice& printer);
    // The picture's width and height on the screen (twips).
    QSizeF picture_shape() const;
    void place_boxes();
    // A digest of what the graph file would hold of the user's work (not the window's size).
    QByteArray content_fingerprint();
    void note_saved_content();
    // True when the graph differs from what it was when made, opened or last saved.
    bool graph_changed();
    bool ask_bound(const QString& prompt, const QString& axis, double& bound, double other);
    void set_label_format(QString& format, const QAction* item);
    void print_picture();
    void copy_picture();
    bool save_bitmap(const QString& path);
    void set_flag_from_mark(QAction* item, bool& flag);
    // Window size in twips: the frame's outer size inside the main window.
    QSize window_size_twips() const;
    void set_window_size_twips(int width, int height);
    int current_scatter_curve() const;
    int current_function_slot() const;
    bool check_function_expression(const QString& expression);
    // Fills column n + 1 from the expression over the first n columns; false at the first point
    // that cannot be evaluated (the rest stays 0).
    bool compute_derived_column(const std::string& expression, int n);

    GraphState s_;
    clsParse function_parser_;
    clsParse derived_curve_parser_;
    bool layout_started_ = false;
    bool shown_settled_ = false;
    bool startup_failed_ = false;  // a start-up failed: the window is closing and takes no further part
    bool in_x_fallback_ = false;
    QSize laid_out_size_;  // the client size the controls were last placed for
    // The plot box (twips) the title, subtitle and legend boxes have their places on; empty
    // before a plot box with room was drawn.
    QSizeF boxes_plot_;
    int defer_drawing_ = 0;  // while above 0, redraws only note that one is due
    bool draw_pending_ = false;
    float grab_x_ = 0;
    float grab_y_ = 0;
    QByteArray saved_content_;  // content_fingerprint when made, opened or last saved
    QString last_derived_name_;
    QString last_derived_expression_;

    MenuItems g_items_, format_items_, margin_items_, popup_items_, curves_items_, x_items_, x_sci_items_,
        x_eng_items_, y_items_, y_sci_items_, y_eng_items_, grid_items_, window_items_, help_items_;
};

// A new graph window inside the main window (on its own when there is none), loaded with its
// defaults, shown and active: ready for set_axis_ticks / set_x_label_format and one start-up
// call. Every window that draws a graph makes it here.
frmGraph* show_new_graph_window();

// Registers the graph window with the window-kind registry: graph files open in a new one.
void register_graph_window_kind();

}  // namespace kes
