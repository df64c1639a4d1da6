/*
 * Tests how a graph window is started from caller arrays, how the x column is chosen, and how
 * graphs are saved, reopened and laid out. Each test makes windows through
 * kes::show_new_graph_window or the fixture's started_graph, drives them through menu handlers and
 * scripted dialogs, then checks the window's GraphState, its widgets and the messages collected in
 * dialogs. Tests that reopen a saved file call kes::register_graph_window_kind first, so
 * kes::open_file makes a graph window, and settle() afterwards to let the window show. Matrices
 * index rows and columns from 1, and the first row of curve_data holds the x values.
 */
#include <gtest/gtest.h>

#include "app/basMain_Kes.h"
#include "graph/GraphFile.h"
#include "graph/GraphPicture.h"
#include "platform/Twips.h"
#include "tests/graph/graph_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>

#include <cmath>
#include <limits>

namespace {

using kes::test::file_bytes;
using kes::test::put_file;

// Adds nothing to GraphWindowTest; it only gives these tests their own suite name.
class GraphStartUp : public GraphWindowTest {};

TEST_F(GraphStartUp, CopiesTheDataKeepsItsOrderAndHidesUnnamedCurves)
{
    // Set before the window exists, so the startup reads it; it shows up as y_grid_lines and the
    // checked first grid menu entry.
    set_setting("Graph_hor_gridline", true);
    set_setting("Graph_default_marker_size", 30);
    kes::frmGraph* g = kes::show_new_graph_window();
    kes::Mat y{{30, 10, 20}, {-3, -1, -2}, {900, 100, 500}};
    kes::Vec x{3, 1, 2};
    std::vector<QString> names{"", "up", "down", ""};
    std::vector<QString> functions{"", "0"};
    // Three curves of three points, with x named "t" and one function curve; the two flags come
    // out as scatter_connected true and draw_points false.
    g->scatter_graph_form_startup(y, x, 3, 3, "NLE Graph Solution #1", "t", names, 1, functions, true, false);
    // Changing the caller's arrays after the call must leave the window's state alone, which shows
    // that the startup copied them.
    y(1, 1) = 0;  // the caller's arrays are its own again
    x(1) = 0;
    names[1] = "changed";
    QCoreApplication::processEvents();

    const kes::GraphState& s = g->state();
    EXPECT_EQ(g->windowTitle(), "NLE Graph Solution #1");
    // The x name goes in at index 1 and the curve names move up by one, so curve i's name sits at
    // index i + 1.
    EXPECT_EQ(s.curve_names, (std::vector<QString>{"", "t", "up", "down", ""}));
    // curve_visible is indexed by curve number and index 0 is unused; the unnamed third curve
    // starts hidden.
    EXPECT_EQ(s.curve_visible, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(s.curve_data, (kes::Mat{{3, 1, 2}, {30, 10, 20}, {-3, -1, -2}, {900, 100, 500}}));
    EXPECT_EQ(s.unsorted_data, s.curve_data);
    // Every row is reordered by ascending x: x {3, 1, 2} becomes {1, 2, 3}, so curve 1 {30, 10,
    // 20} becomes {10, 20, 30}.
    EXPECT_EQ(s.sorted_data, (kes::Mat{{1, 2, 3}, {10, 20, 30}, {-1, -2, -3}, {100, 500, 900}}));
    // The hidden curve leaves the y axis alone.
    EXPECT_EQ(s.y_min, -3);
    // The minimum comes from curve 2 (-3) and the maximum from curve 1 (30); the hidden row's 100
    // to 900 is left out.
    EXPECT_EQ(s.y_max, 30);
    EXPECT_EQ(s.func_curves[1], "0");
    EXPECT_TRUE(s.func_visible[1]);
    EXPECT_TRUE(s.scatter_connected);
    EXPECT_FALSE(s.draw_points);
    EXPECT_TRUE(s.y_grid_lines);
    EXPECT_FALSE(s.x_grid_lines);
    EXPECT_TRUE(g->mnuGrid(1)->isChecked());
    EXPECT_FALSE(g->mnuGrid(2)->isChecked());
    // Both marker sizes come from the marker size setting of 30 made above.
    EXPECT_EQ(s.marker_half_size, 25);
    EXPECT_EQ(s.marker_dot_size, 8);
    EXPECT_FALSE(s.graph_saved);
    // The list shows the named curves; the x list offers every column that varies.
    ASSERT_EQ(g->lstCurves->count(), 2);
    EXPECT_EQ(g->lstCurves->item(1)->text(), "down");
    // x plus all three curves, the hidden unnamed one included, because each has values that
    // differ.
    EXPECT_EQ(g->cmbX->count(), 4);
}

TEST_F(GraphStartUp, SecondStartUpKeepsTheCallersVisibilityAndNames)
{
    kes::frmGraph* g = kes::show_new_graph_window();
    const kes::Mat data{{0, 1, 2}, {5, 5, 5}, {1, 4, 9}};
    // The data already holds x in its first row, and the caller gives the visibility flags, curve
    // 1 shown and curve 2 hidden.
    g->scatter_graph_form_startup2("ODE Results Graph, Solution #1", data, {"", "t", "", "y"}, 3, 2, {false, true, false},
                                   0, {""}, true, false);
    QCoreApplication::processEvents();
    const kes::GraphState& s = g->state();
    EXPECT_EQ(s.curve_visible, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(s.curve_names[3], "y");
    // Only the constant row {5, 5, 5} is visible, and an equal minimum and maximum is widened to 4
    // and 6.
    EXPECT_EQ(s.y_min, 4);  // the visible constant curve, widened by one each way
    EXPECT_EQ(s.y_max, 6);
    // A column whose values are all equal is drawn but never offered as x.
    ASSERT_EQ(g->cmbX->count(), 2);
    // The hidden curve "y" is still offered as x; only the unnamed constant column is left out.
    EXPECT_EQ(g->cmbX->itemText(0), "t");
    EXPECT_EQ(g->cmbX->itemText(1), "y");
}

TEST_F(GraphStartUp, TicksAndFormatSetBeforeTheStartUpStay)
{
    kes::frmGraph* g = kes::show_new_graph_window();
    // These are the defaults of a new window, before any startup.
    EXPECT_EQ(g->axis_ticks(), 10);
    EXPECT_EQ(g->x_label_format(), "0.00");
    g->set_axis_ticks(5);
    g->set_x_label_format("0");
    // Called after the setters, so the test shows the startup keeps these values and does not
    // reset them.
    g->scatter_graph_form_startup(kes::Mat{{1, 2, 3}}, kes::Vec{1, 2, 3}, 3, 1, "c", "n", {"", "y"}, 0, {""}, false,
                                  true);
    EXPECT_EQ(g->axis_ticks(), 5);
    EXPECT_EQ(g->x_label_format(), "0");

    kes::frmGraph* wide = kes::show_new_graph_window();
    wide->set_x_label_format("0");
    // An x range of 0 to 20000 makes the startup change the set format "0" to the exponent format
    // checked below.
    wide->scatter_graph_form_startup(kes::Mat{{1, 2}}, kes::Vec{0, 20000}, 2, 1, "c", "n", {"", "y"}, 0, {""}, false,
                                     true);
    EXPECT_EQ(wide->x_label_format(), "0.00E-0");
}

TEST_F(GraphStartUp, FailuresAreShownAndLeaveNoWindowAndAskNothing)
{
    // With this setting on, a window that failed must still close without asking to be saved: each
    // case expects exactly one message.
    set_setting("Graph_query_unload_save", true);
    const kes::Mat one_curve{{1, 2, 3}};
    const kes::Vec x{1, 2, 3};
    const struct {
        const char* what;
        std::function<void(kes::frmGraph*)> start;
        const char* text;
    } cases[] = {
        {"all x equal",
         [&](kes::frmGraph* g) {
             // Three equal x values leave no x range, which the startup refuses.
             g->scatter_graph_form_startup(one_curve, kes::Vec{2, 2, 2}, 3, 1, "c", "x", {"", "y"}, 0, {""}, true, true);
         },
         "Graph cannot be plotted when all x values are the same."},
        {"250 curves",
         [&](kes::frmGraph* g) {
             // 250 curves is one more than the 249 a graph holds (see the last check in this
             // test).
             g->scatter_graph_form_startup(kes::Mat(250, 3), x, 3, 250, "c", "x", std::vector<QString>(251), 0, {""},
                                           true, true);
         },
         "Internal Error trapped. \rSubscript out of range (9). "},
        {"x shorter than the count",
         [&](kes::frmGraph* g) { g->scatter_graph_form_startup(one_curve, x, 4, 1, "c", "x", {"", "y"}, 0, {""}, true, true); },
         "Internal Error trapped. \rSubscript out of range (9). "},
        {"names shorter than the count",
         [&](kes::frmGraph* g) { g->scatter_graph_form_startup2("c", kes::Mat(3, 3), {"", "x"}, 3, 2, {false, true, true}, 0, {""}, true, true); },
         "Internal Error trapped. \rSubscript out of range (9). "},
        {"negative count",
         [&](kes::frmGraph* g) { g->scatter_graph_form_startup(one_curve, x, -1, 1, "c", "x", {"", "y"}, 0, {""}, true, true); },
         "Internal Error trapped. \rSubscript out of range (9). "},
        {"31 functions",
         [&](kes::frmGraph* g) {
             // 31 function curves is one more than the 30 that the file rules below also give as
             // the maximum.
             g->scatter_graph_form_startup(one_curve, x, 3, 1, "c", "x", {"", "y"}, 31, std::vector<QString>(32, "x"),
                                           true, true);
         },
         "Internal Error trapped. \rSubscript out of range (9). "},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        // Each case gets a new window, because a failing startup takes its window away.
        kes::frmGraph* g = kes::show_new_graph_window();
        c.start(g);
        // The failed window is closed by a deferred delete, so those events are delivered before
        // graphs() is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(graphs().isEmpty()) << c.what;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.messages[0].text, c.text) << c.what;
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    }
    // 249 curves are the most a graph holds.
    dialogs.messages.clear();
    kes::frmGraph* g = kes::show_new_graph_window();
    kes::Mat many(249, 3);
    // Gives row i the value i in its second point, so the curves are not all zero and their y
    // range runs from 0 to 249.
    for (int i = 1; i <= 249; ++i) many(i, 2) = i;
    g->scatter_graph_form_startup(many, x, 3, 249, "c", "x", std::vector<QString>(250, "y"), 0, {""}, true, true);
    EXPECT_EQ(graphs().size(), 1);
    // 249 curves plus the x row.
    EXPECT_EQ(g->state().curve_data.rows(), 250);
    EXPECT_TRUE(dialogs.messages.empty());
}

// ---- The x column

TEST_F(GraphStartUp, ChoosingAnXColumnExchangesItWithTheFirstCurveOfThatName)
{
    kes::frmGraph* g = kes::show_new_graph_window();
    const kes::Mat y{{10, 30, 20}, {7, 8, 9}, {1, 2, 3}};
    // Two curves are named "b", so the choice below must pick one of them.
    g->scatter_graph_form_startup(y, kes::Vec{1, 2, 3}, 3, 3, "c", "x", {"", "a", "b", "b"}, 0, {""}, true, true);
    kes::GraphState& s = g->state();
    // Hides curve 2, the first "b", so the test can show the flag stays with its position after
    // the exchange.
    s.curve_visible[2] = false;

    // The entry of the current x column exchanges nothing.
    ASSERT_EQ(g->cmbX->currentText(), "x");
    const kes::Mat before = s.curve_data;
    // With the current x column still selected, the click must leave the data as it was.
    g->cmbX_Click();
    EXPECT_EQ(s.curve_data, before);

    g->cmbX->setCurrentIndex(g->cmbX->findText("b"));
    // "b" is exchanged with curve 2, the first curve of that name: x row {1, 2, 3} and curve 2's
    // {7, 8, 9} change places, and so do their names.
    g->cmbX_Click();
    EXPECT_EQ(s.curve_names, (std::vector<QString>{"", "b", "a", "x", "b"}));
    EXPECT_EQ(s.curve_data, (kes::Mat{{7, 8, 9}, {10, 30, 20}, {1, 2, 3}, {1, 2, 3}}));
    EXPECT_FALSE(s.curve_visible[2]) << "the flag stays with the curve, now holding the former x";
    // The new x range comes from the former curve 2, {7, 8, 9}.
    EXPECT_EQ(s.x_min, 7);
    EXPECT_EQ(s.x_max, 9);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GraphStartUp, AFailedXChoiceFallsBackOnceToTheCurrentColumn)
{
    // A graph from the fixture with 2 curves of 4 points, whose x column is named "x" and whose
    // curves include one named "y2".
    kes::frmGraph* g = started_graph(2, 4);
    kes::GraphState& s = g->state();
    ASSERT_FALSE(s.y_zoom);  // the y bounds are rounded, which needs finite values
    // A visible curve that no axis can hold makes every range computation fail.
    s.curve_data(2, 1) = std::numeric_limits<double>::infinity();
    dialogs.messages.clear();
    g->cmbX->setCurrentIndex(g->cmbX->findText("y2"));
    // The choice fails, the handler reselects the current column once, and that try fails too,
    // which gives two messages and no loop.
    g->cmbX_Click();
    EXPECT_EQ(g->cmbX->currentText(), "x") << "the current column's entry is chosen again";
    ASSERT_EQ(dialogs.messages.size(), 2u) << "the choice and its one fallback";
    EXPECT_EQ(dialogs.messages[0].text, "Internal Error trapped. \rOverflow");
}

// ---- The graph file

TEST_F(GraphStartUp, SavedGraphReopensAlikeAndStaysSavedWhenShown)
{
    kes::register_graph_window_kind();
    // The third argument gives the function curves: two after an empty first entry, matching
    // n_functions of 2 after reopening.
    kes::frmGraph* g = started_graph(2, 4, {"", "x^2", "1"});
    kes::GraphState& s = g->state();
    s.curve_visible[2] = false;
    s.margin_left = 1000;
    s.legend_box.left = 2345;
    s.legend_box.top = 1234;
    // Menu entry 2 turns on the x grid lines, which the reopened graph must keep.
    g->mnuGrid_Click(2);
    // Entry 4 turns on sort_by_x, which the reopened file must keep.
    g->mnuCurvesItem_Click(4);  // sorted (already in order)
    s.y_max = 99.5;
    // Draws the graph again with the changed state before it is saved.
    g->redraw_graph();
    const QString path = temp_path("graph.kgf");
    // The scripted answer picks this path in the save dialog that save_graph opens for a graph
    // that has no path yet.
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    ASSERT_TRUE(g->save_graph());
    EXPECT_TRUE(s.graph_saved);
    // The status panels show the file name and the graph title once the save is done.
    EXPECT_EQ(panel(1), "graph.kgf ");
    EXPECT_EQ(panel(2), "Graph Title");
    EXPECT_EQ(dialogs.saves.at(0).filter, "Kestrane graph (*.kgf)|*.kgf|Bitmap file (*.bmp)|*.bmp|All files (*.*)|*.*");
    EXPECT_EQ(dialogs.saves.at(0).default_ext, "kgf");
    EXPECT_TRUE(dialogs.saves.at(0).overwrite_prompt);
    // The file starts with the graph file's first line, ended by a carriage return and a line feed
    // like every line of the file.
    EXPECT_TRUE(file_bytes(path).startsWith((kes::graph_file_first_line() + "\r\n").toUtf8()));

    // Opened while the active child is maximised, the graph is shown maximised too: drawn again
    // at that size, still saved.
    const QSize saved_frame = g->parentWidget()->size();
    // Maximising the active child makes the next opened graph open maximised too.
    g->parentWidget()->showMaximized();
    settle();
    kes::open_file(path);
    settle();
    ASSERT_EQ(graphs().size(), 2);
    kes::frmGraph* reopened = graphs().at(1);
    const kes::GraphState& r = reopened->state();
    EXPECT_EQ(r.curve_data, s.curve_data);
    EXPECT_EQ(r.curve_names, s.curve_names);
    EXPECT_EQ(r.curve_visible, s.curve_visible);
    EXPECT_EQ(r.func_curves, s.func_curves);
    // Two function curves, as given by {"", "x^2", "1"}.
    EXPECT_EQ(r.n_functions, 2);
    EXPECT_EQ(r.margin_left, 1000);
    EXPECT_TRUE(r.x_grid_lines);
    EXPECT_TRUE(reopened->mnuGrid(2)->isChecked());
    EXPECT_TRUE(r.sort_by_x);
    EXPECT_EQ(r.y_max, 99.5);
    EXPECT_EQ(r.x_min, s.x_min);
    // The font size is stored with its fraction and not rounded to a whole number.
    EXPECT_EQ(r.title_font.size, 9.75);  // as saved, fraction and all
    const QWidget* frame = reopened->parentWidget();
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_NE(frame->size(), saved_frame);
    // The picture was drawn again at the maximised size, in device pixels.
    EXPECT_EQ(reopened->PicGraph->image().size(), reopened->PicGraph->size() * reopened->devicePixelRatio());
    EXPECT_TRUE(r.graph_saved) << "showing the opened graph changes nothing";
    // Its size is the one the file gives, and the boxes lie where they were saved, relative to
    // the plot box at every size.
    reopened->parentWidget()->showNormal();
    settle();
    EXPECT_EQ(reopened->parentWidget()->size(), saved_frame);
    // Box positions are in twips, so a difference of up to half a twip is allowed.
    EXPECT_NEAR(r.legend_box.left, 2345, 0.5);
    EXPECT_NEAR(r.legend_box.top, 1234, 0.5);
    EXPECT_EQ(r.graph_path, path);
    EXPECT_EQ(reopened->windowTitle(), "Test Graph");
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(" | ").toStdString();
}

TEST_F(GraphStartUp, AGraphSavedMaximisedReopensAsItWasSavedAndInSight)
{
    // The window that handed the graph over stays, and is maximised with it.
    kes::register_graph_window_kind();
    // A first graph that stays open, so the maximised graph is not the only window.
    started_graph(1, 3);
    kes::frmGraph* g = started_graph(2, 5);
    g->parentWidget()->showMaximized();
    settle();
    dialogs.input_answers.push_back("Pressure drop along the whole length of the pipe");
    // Double-clicking the title opens an input dialog, which gets a long title from the scripted
    // answer.
    g->imgTitle_DblClick();
    dialogs.input_answers.push_back("12.5");
    // X menu entry 1, answered "12.5", sets x_max; Y menu entry 2, answered "-3", sets y_min (both
    // checked after reopening).
    g->mnuXItem_Click(1);
    dialogs.input_answers.push_back("-3");
    g->mnuYItem_Click(2);
    // A copy of the state, so it stays usable after the window closes below.
    const kes::GraphState saved = g->state();
    const QSize saved_size = g->parentWidget()->size();
    const QString path = temp_path("maximised.kgf");
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    // Entry 4 saves through the scripted dialog; entry 14 closes the window, which leaves only the
    // first graph once deferred deletes are run.
    g->mnuG_Click(4);
    g->mnuG_Click(14);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(graphs().size(), 1);

    kes::open_file(path);
    settle();
    ASSERT_EQ(graphs().size(), 2);
    kes::frmGraph* reopened = graphs().at(1);
    const kes::GraphState& r = reopened->state();
    QWidget* frame = reopened->parentWidget();
    ASSERT_TRUE(frame->isMaximized());
    EXPECT_EQ(r.graph_title, saved.graph_title);
    EXPECT_EQ(r.x_max, 12.5);
    EXPECT_EQ(r.y_min, -3);
    // Maximised again, the boxes lie where they lay on the plot box (up to the frame's border,
    // which the window opened with and the saved one did not have).
    for (const auto& [now, then] : {std::pair{r.title_box, saved.title_box}, std::pair{r.legend_box, saved.legend_box}}) {
        // The positions are compared as fractions of the plot box, because the maximised plot box
        // size differs between the two windows.
        EXPECT_NEAR(now.left / r.plot_width, then.left / saved.plot_width, 0.01);
        EXPECT_NEAR(now.top / r.plot_height, then.top / saved.plot_height, 0.01);
    }
    // Un-maximised, the window has the size it was saved with, in sight, and the boxes their
    // places as saved.
    frame->showNormal();
    settle();
    EXPECT_EQ(frame->size(), saved_size);
    // The un-maximised frame must lie entirely inside the main window's MDI viewport.
    EXPECT_TRUE(QRect(QPoint(0, 0), main_window->mdiArea->viewport()->size()).contains(frame->geometry()))
        << frame->x() << "," << frame->y();
    EXPECT_NEAR(r.title_box.left, saved.title_box.left, 0.5);
    EXPECT_NEAR(r.title_box.top, saved.title_box.top, 0.5);
    EXPECT_NEAR(r.legend_box.left, saved.legend_box.left, 0.5);
    EXPECT_NEAR(r.legend_box.top, saved.legend_box.top, 0.5);
    EXPECT_TRUE(dialogs.messages.empty()) << message_texts().join(" | ").toStdString();
}

TEST_F(GraphStartUp, AWindowWiderThanSixteenBitsOfTwipsReopens)
{
    kes::register_graph_window_kind();
    kes::frmGraph* g = started_graph(1, 3);
    const QString path = temp_path("wide.kgf");
    ASSERT_TRUE(g->save_graph_file(path));
    QStringList lines = QString::fromUtf8(file_bytes(path)).split("\r\n");
    // 40005 twips is more than a signed 16-bit value can hold.
    lines[21] = " 40005 ";  // width
    put_file(path, lines.join("\r\n").toUtf8());
    kes::open_file(path);
    settle();
    ASSERT_EQ(graphs().size(), 2);
    // The window still counts as saved, even though the main window fits it into its area.
    EXPECT_TRUE(graphs().at(1)->state().graph_saved);  // the main window fits it into its area
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GraphStartUp, AWindowSavedTooSmallReopensLargeEnoughForItsFrameAndItsPlot)
{
    kes::register_graph_window_kind();
    kes::frmGraph* g = started_graph(1, 3);
    const QString path = temp_path("tiny.kgf");
    ASSERT_TRUE(g->save_graph_file(path));
    QStringList lines = QString::fromUtf8(file_bytes(path)).split("\r\n");
    // Indexes 20 and 21 are the height and width lines, 21 and 22, set here to one twip each.
    lines[20] = " 1 ";  // height
    lines[21] = " 1 ";  // width
    put_file(path, lines.join("\r\n").toUtf8());
    kes::open_file(path);
    settle();
    ASSERT_EQ(graphs().size(), 2);
    const QWidget* frame = graphs().at(1)->parentWidget();
    EXPECT_GE(frame->width(), frame->minimumSizeHint().width());
    EXPECT_GE(frame->height(), frame->minimumSizeHint().height());
    // Not just the height of a title bar.
    EXPECT_GT(frame->height(), 20);
    EXPECT_TRUE(dialogs.messages.empty());
    // Large enough for its plot inside the margins, not a title bar over nothing.
    const kes::GraphState& opened = graphs().at(1)->state();
    // 1440 twips is an inch, so the plot box is at least an inch each way inside the margins.
    EXPECT_GE(opened.plot_width, 1440);
    EXPECT_GE(opened.plot_height, 1440);
}

TEST_F(GraphStartUp, DamagedFileIsToldAndChangesNothing)
{
    kes::frmGraph* g = started_graph(1, 3);
    const QString path = temp_path("damaged.kgf");
    ASSERT_TRUE(g->save_graph_file(path));
    QStringList lines = QString::fromUtf8(file_bytes(path)).split("\r\n");
    lines[48] = "1,oops,3";
    put_file(path, lines.join("\r\n").toUtf8());

    kes::frmGraph* fresh = kes::show_new_graph_window();
    // Opened into an existing window and not through open_file, so this window must survive the
    // failed read.
    fresh->file_open(path);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Error while trying to open file " + path +
                                            ".\rLine 49 (the values of curve 1): a number within the range of numbers "
                                            "was expected, not \"oops\".");
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    // Nothing from the damaged file was taken on: no curves and no path.
    EXPECT_EQ(fresh->state().n_curves, 0);
    EXPECT_TRUE(fresh->state().graph_path.isEmpty());
    // A window holding no graph yet saves and reads back all the same.
    const QString empty_path = temp_path("empty.kgf");
    // A window with no graph still writes a file that read_graph_file reads back as zero curves of
    // zero points.
    ASSERT_TRUE(fresh->save_graph_file(empty_path));
    const kes::GraphFileContents empty = kes::read_graph_file(file_bytes(empty_path));
    EXPECT_EQ(empty.n_curves, 0);
    EXPECT_EQ(empty.n_points, 0);
    // Filter 2 is the bitmap entry of the save filter, and the extension follows the filter, so
    // the picture is written as empty.bmp.
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(temp_path("empty"), 2));
    // Saving as a picture returns false, meaning the graph is not saved as a graph file.
    EXPECT_FALSE(fresh->save_graph_as());  // as a picture
    EXPECT_TRUE(QFile::exists(temp_path("empty.bmp")));
    // The window is still good for a graph.
    fresh->scatter_graph_form_startup(kes::Mat{{1, 2}}, kes::Vec{1, 2}, 2, 1, "c", "x", {"", "y"}, 0, {""}, true, true);
    EXPECT_EQ(fresh->state().n_curves, 1);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(GraphStartUp, AFileThatCannotBeReadSaysWhatIsWrongAndLeavesNoWindow)
{
    kes::register_graph_window_kind();
    // With this on, a window left by a failed open must close without asking to save it; each case
    // expects exactly one message.
    set_setting("Graph_query_unload_save", true);
    const QString good_path = temp_path("good.kgf");
    // One good file made from the fixture graph; each case changes one line of a copy.
    ASSERT_TRUE(started_graph(1, 3)->save_graph_file(good_path));
    const QStringList good = QString::fromUtf8(file_bytes(good_path)).split("\r\n");
    const struct {
        const char* what;
        int line;          // 1-based line to replace, or 0 to keep only the first three lines
        QString text;      // its new text
        const char* why;   // after "Error while trying to open file ", the path, "." and a line break
        // Set for the two axis cases, so the bound on the line before makes the pair of bounds the
        // case needs.
        const char* lower_bound = nullptr;  // when given, the text of the line before, an axis's lower bound
    } cases[] = {
        {"equal bounds of the y axis", 24, " 2 ",
         "Line 24: the y axis cannot end where it begins, at 2; its upper bound must differ from its lower bound.", " 2 "},
        {"an x axis wider than the range of numbers", 26, " 1.7e308 ",
         "Line 26: the x axis from -1.7e+308 to 1.7e+308 spans more than the range of numbers.", "-1.7e308 "},
        {"three lines", 0, "", "Line 4 (the number of curves): the file ends before this line."},
        {"negative point count", 3, "-4", "Line 3: a graph cannot have -4 points."},
        {"too many curves", 4, "250", "Line 4: a graph cannot have 250 curves; it holds at most 249."},
        {"negative curve count", 4, "-1", "Line 4: a graph cannot have -1 curves; it holds at most 249."},
        {"too many function curves", 5, "2147483647",
         "Line 5: a graph cannot have 2147483647 function curves; it holds at most 30."},
        {"axis font too large to draw", 32, " 99999999 ",
         "Line 32: a font of 99999999 points cannot be drawn; fonts are 1 to 512 points."},
        {"title font of no size", 36, " 0 ", "Line 36: a font of 0 points cannot be drawn; fonts are 1 to 512 points."},
        // Values no command of the window gives: drawn, they would freeze it on a black picture,
        // or leave a window too small to see.
        {"curve line too wide", 10, "100000", "Line 10: a curve line 100000 wide cannot be drawn; lines are 1 to 4 wide."},
        {"border line too wide", 9, "2000000000",
         "Line 9: a border line 2000000000 wide cannot be drawn; lines are 1 to 4 wide."},
        {"border line of no width", 9, "0", "Line 9: a border line 0 wide cannot be drawn; lines are 1 to 4 wide."},
        {"negative margin", 13, "-400 ", "Line 13: a margin of -400 twips cannot be drawn; margins are 0 to 144000 twips."},
        {"a margin wider than any screen", 11, " 2147483647 ",
         "Line 11: a margin of 2147483647 twips cannot be drawn; margins are 0 to 144000 twips."},
        {"a bound beyond the range of numbers", 23, " 1e999 ",
         "Line 23 (the lower bound of the y axis): a number within the range of numbers was expected, not \"1e999\"."},
        {"more curves than data lines", 4, "40",
         "Line 53 (the values of curve 5): the file ends before this line; line 4 gives 40 curves, whose values take "
         "41 lines from line 48."},
        {"window of no height", 21, " 0 ", "Line 21: a window 0 twips high cannot be shown."},
        {"window of negative width", 22, "-500 ", "Line 22: a window -500 twips wide cannot be shown."},
        {"axis bound that is no number", 24, " nan ", "Line 24: an axis cannot end at nan."},
        {"infinite axis bound", 25, "-inf ", "Line 25: an axis cannot end at -inf."},
        {"more points than the data lines hold", 3, "2147483647",
         "Line 48: 3 values for the 2147483647 points of line 3."},
        {"a value that is no number", 26, " wide ",
         "Line 26 (the upper bound of the x axis): a number within the range of numbers was expected, not \"wide\"."},
        {"a flag that is no flag", 41, "Maybe", "Line 41 (the x zoom flag): True or False was expected, not \"Maybe\"."},
        {"a label format the axes cannot be labelled with", 28, "0.00 x",
         "Line 28: \"0.00 x\" is no format for the axis labels; a format is written like 0.00 or 0.00E-0."},
        {"a window size beyond an int", 21, " 1e12 ",
         "Line 21 (the window's height): a whole number from -2147483648 to 2147483647 was expected, not \"1e12\"."},
        // Texts of megabytes, which would hold the window while they are drawn.
        {"a title longer than a box takes", 6, QString(32768, u'T'),
         "Line 6 (the title): a text of at most 32767 characters was expected, not one of 32768."},
        {"a curve's name longer than a box takes", 50, "x," + QString(1 << 20, u'y'),
         "Line 50 (the curves' names): texts of at most 32767 characters were expected, not one of 1048576 (text 2)."},
    };
    // Each case writes the changed text over the same damaged path and opens it, expecting one
    // message and no new window.
    for (const auto& c : cases) {
        QStringList lines = good;
        if (c.line > 0)
            lines[c.line - 1] = c.text;
        else
            lines = {"KESGRF/V500//51", "Caption", "3"};
        if (c.lower_bound) lines[c.line - 2] = c.lower_bound;
        const QString path = temp_path("damaged.kgf");
        put_file(path, lines.join("\r\n").toUtf8());
        dialogs.messages.clear();
        kes::open_file(path);
        settle();
        // The only graph left is the one made for the good file.
        EXPECT_EQ(graphs().size(), 1) << c.what << ": only the graph made for the good file";
        EXPECT_EQ(message_texts(), QStringList{"Error while trying to open file " + path + ".\r" + c.why})
            << c.what << ": " << message_texts().join(u'|').toStdString();
    }

    // A path that is there but cannot be read is not said to be missing.
    kes::frmGraph* fresh = kes::show_new_graph_window();
    const QString folder = temp_path("folder.kgf");
    // A folder with the graph extension exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString gone = temp_path("gone.kgf");
    for (const auto& [path, why] :
         {std::pair{folder, folder + " is a folder, not a file."}, std::pair{gone, "File not found: " + gone}}) {
        dialogs.messages.clear();
        EXPECT_FALSE(fresh->file_open(path));
        // Here the message has no path after "file" and gives the reason on the second line.
        EXPECT_EQ(message_texts(), QStringList{QStringLiteral("Error while trying to open file.\r") + why});
    }
}

// A hand-edited file with a blank or a tab after a label format opens as without it, and draws.
TEST_F(GraphStartUp, LabelFormatsWithBlanksOrTabsAroundThemOpenQuietly)
{
    kes::register_graph_window_kind();
    const QString path = temp_path("formats.kgf");
    ASSERT_TRUE(started_graph(1, 3)->save_graph_file(path));
    QStringList lines = QString::fromUtf8(file_bytes(path)).split("\r\n");
    lines[26] = "0.00 ";
    lines[27] = "\t0.00E-0\t";
    put_file(path, lines.join("\r\n").toUtf8());
    dialogs.messages.clear();
    kes::open_file(path);
    settle();
    EXPECT_EQ(message_texts(), QStringList());
    ASSERT_EQ(graphs().size(), 2);
    const kes::GraphState& opened = graphs().back()->state();
    EXPECT_EQ(opened.graph_path, path);
    EXPECT_EQ(opened.x_label_format, "0.00");
    EXPECT_EQ(opened.y_label_format, "0.00E-0");
}

TEST_F(GraphStartUp, AFileWhoseGraphCannotStartLeavesNoWindow)
{
    kes::register_graph_window_kind();
    set_setting("Graph_query_unload_save", true);
    kes::frmGraph* g = started_graph(1, 3);
    const QString path = temp_path("flat.kgf");
    ASSERT_TRUE(g->save_graph_file(path));
    QStringList lines = QString::fromUtf8(file_bytes(path)).split("\r\n");
    lines[47] = "1,1,1";  // every x the same
    put_file(path, lines.join("\r\n").toUtf8());
    kes::open_file(path);
    settle();
    EXPECT_EQ(graphs().size(), 1);
    // No empty MDI subwindow is left behind either.
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(message_texts(),
              QStringList{"Graph cannot be plotted when all x values are the same."});
}

TEST_F(GraphStartUp, SaveWritesOnlyWhatIsUnsavedAndAsksForANameOnce)
{
    kes::frmGraph* g = started_graph(1, 3);
    // With no scripted answer the save dialog is cancelled, so nothing is saved and one dialog was
    // shown.
    EXPECT_FALSE(g->save_graph()) << "the unscripted dialog is cancelled";
    ASSERT_EQ(dialogs.saves.size(), 1u);
    EXPECT_FALSE(g->state().graph_saved);

    const QString path = temp_path("once.kgf");
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    ASSERT_TRUE(g->save_graph());
    // Overwrites the saved file behind the window's back, to find out whether the next save writes
    // anything.
    put_file(path, "untouched");
    EXPECT_TRUE(g->save_graph());  // saved already: nothing is written
    EXPECT_EQ(file_bytes(path), "untouched");
    // Redrawing marks the graph as changed, so the next save writes to the path it already has,
    // with no new dialog.
    g->redraw_graph();
    EXPECT_TRUE(g->save_graph());  // to the same file, without a dialog
    EXPECT_EQ(dialogs.saves.size(), 2u);
    EXPECT_NE(file_bytes(path), "untouched");
}

TEST_F(GraphStartUp, BitmapSaveWritesAPictureAndLeavesTheGraphAsItWas)
{
    kes::frmGraph* g = started_graph(2, 5);
    const QString named = temp_path("picture");
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(named, 2));
    // Returns false because the graph itself stays unsaved and keeps no path.
    EXPECT_FALSE(g->save_graph_as());
    EXPECT_TRUE(dialogs.saves.at(0).ext_follows_filter);
    QImage picture;
    ASSERT_TRUE(picture.load(named + ".bmp", "BMP"));
    EXPECT_EQ(picture.size(), g->PicGraph->size());
    // A pixel near the corner is white, the background of the picture.
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_TRUE(g->state().graph_path.isEmpty());
    EXPECT_FALSE(g->state().graph_saved);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GraphStartUp, FailedSaveKeepsTheOldFileAndTheWindowsIdentity)
{
    kes::frmGraph* g = started_graph(3, 200);
    const QString first = temp_path("first.kgf");
    ASSERT_TRUE(g->save_graph_file(first));
    // Marks the graph unsaved again after the first save.
    g->redraw_graph();
    const QString old_file = temp_path("old.kgf");
    put_file(old_file, "old graph\r\n");
    {
        // Limits the size of files written within this block, so writing 3 curves of 200 points
        // fails.
        const kes::test::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(g->save_graph_file(old_file));
    }
    // The failed save leaves the existing file's contents untouched.
    EXPECT_EQ(file_bytes(old_file), "old graph\r\n");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Error while trying to save file.\r"));
    // The path and unsaved state from before the failed save stay.
    EXPECT_EQ(g->state().graph_path, first);
    EXPECT_FALSE(g->state().graph_saved);
    // Only first.kgf and old.kgf are in the folder.
    EXPECT_EQ(QDir(temp_path(QString())).entryList(QDir::Files).size(), 2) << "no temporary file is left";
}

// ---- Layout

TEST_F(GraphStartUp, ResizingKeepsTheBoxesInPlaceRelativeToThePlotBox)
{
    kes::frmGraph* g = started_graph(1, 3);
    kes::GraphState& s = g->state();
    // Marked saved so the test can see the resize clear the flag.
    s.graph_saved = true;
    const double width = s.plot_width, height = s.plot_height;
    const double left = s.legend_box.left, top = s.legend_box.top;
    g->parentWidget()->resize(g->parentWidget()->size() + QSize(150, 90));
    settle();
    EXPECT_FALSE(s.graph_saved) << "a resize by the user is a change";
    // The width grows by 150 pixels in twips; 15 twips of slack allow for rounding.
    EXPECT_NEAR(s.plot_width, width + kes::pixels_to_twips(150), 15);
    // The legend keeps its position as a fraction of the plot box: left / width stays the same.
    EXPECT_NEAR(s.legend_box.left, left / width * s.plot_width, 1e-9);
    EXPECT_NEAR(s.legend_box.top, top / height * s.plot_height, 1e-9);

    // A plot box of no size has no place to keep: the boxes stay put.
    const kes::box_geometry title = s.title_box;
    // A bottom margin larger than the window makes the plot height negative.
    s.margin_bottom = 100000;
    g->call_form_resize();
    EXPECT_LT(s.plot_height, 0);
    EXPECT_EQ(s.title_box, title);
    // Back to a normal margin, the boxes must still be where they were and not moved by the
    // negative size.
    s.margin_bottom = 520;
    g->call_form_resize();
    EXPECT_EQ(s.title_box, title);
}

// Made a strip too low for a plot (as a tile of many windows makes it) and enlarged again, by
// way of sizes of every kind, the graph shows its title and legend where they were.
TEST_F(GraphStartUp, TheBoxesComeBackInPlaceAfterTheWindowWasAStrip)
{
    kes::frmGraph* g = started_graph(1, 3);
    QWidget* frame = g->parentWidget();
    const QSize size = frame->size();
    const kes::GraphState& s = g->state();
    const kes::box_geometry title = s.title_box, subtitle = s.subtitle_box, legend = s.legend_box;
    ASSERT_GT(legend.top, 0);
    // Heights of 45 to 120 pixels, one narrow size and one twice as wide, each applied and settled
    // in turn.
    for (const QSize strip : {QSize(size.width(), 45), QSize(size.width(), 80), QSize(60, 45), QSize(size.width() * 2, 70),
                              QSize(size.width(), 120)}) {
        frame->resize(strip);
        settle();
    }
    // Restores the first size; each box must come back to its first position.
    frame->resize(size);
    settle();
    ASSERT_EQ(frame->size(), size);
    for (const auto& [name, now, was] : {std::tuple{"title", s.title_box, title}, std::tuple{"subtitle", s.subtitle_box, subtitle},
                                         std::tuple{"legend", s.legend_box, legend}}) {
        EXPECT_NEAR(now.left, was.left, 1e-6) << name;
        EXPECT_NEAR(now.top, was.top, 1e-6) << name;
    }
}

}  // namespace
