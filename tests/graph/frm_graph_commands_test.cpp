/*
 * Drives graph windows through their menu, mouse and control handlers and checks the GraphState,
 * widgets, dialogs and output that result. The GraphWindowTest fixture provides started_graph for
 * a window with data, scripted dialogs whose queued answers are used in order, message_texts, the
 * beep count, a clipboard, status panels, temp paths and settle to deliver pending events. A box
 * with no queued answer is taken as cancelled, and many tests depend on this. The print tests
 * write PDFs through the scripted print answer and read them back as pages or words with helpers
 * that rely on poppler tools. Windows are freed by deleting their parent widget.
 */
#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "graph/GraphPicture.h"
#include "platform/TextPrinter.h"
#include "platform/Twips.h"
#include "expr/RandomSequence.h"
#include "expr/clsParse.h"
#include "tests/graph/graph_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// All setup and helpers come from GraphWindowTest. This fixture adds nothing to it.
class GraphCommands : public GraphWindowTest {};

// ---- Menus

TEST_F(GraphCommands, MenuBarItemsWithTheirIndexesCaptionsShortcutsAndMarks)
{
    kes::frmGraph* g = started_graph();
    QStringList bar;
    for (const QAction* menu : g->menuBar()->actions()) bar << menu->text();
    // The popup menu's entry is absent from this list, which the last check below confirms.
    EXPECT_EQ(bar, QStringList({"&Graph", "D&esign", "&Curves", "&Xaxis", "&Yaxis", "&Restore xy", "Gri&d", "&Window",
                                "&Help"}));
    using Item = QAction* (kes::frmGraph::*)(int) const;
    const struct {
        Item menu;
        int index;
        const char* caption;  // "-" for a separator
        const char* shortcut;
        // -1 when the item is not checkable, otherwise its mark (0 or 1) as the window starts.
        int checked;  // -1 no mark
    } items[] = {
        {&kes::frmGraph::mnuG, 0, "&Refresh", "", -1},
        {&kes::frmGraph::mnuG, 1, "&Print", "Ctrl+P", -1},
        {&kes::frmGraph::mnuG, 2, "Copy", "Ctrl+C", -1},
        {&kes::frmGraph::mnuG, 3, "&Save", "Ctrl+S", -1},
        {&kes::frmGraph::mnuG, 4, "Save &As...", "", -1},
        {&kes::frmGraph::mnuG, 5, "-", "", -1},
        {&kes::frmGraph::mnuG, 14, "&Close", "Ctrl+W", -1},
        {&kes::frmGraph::mnuG, 15, "Close All", "", -1},
        {&kes::frmGraph::mnuG, 16, "-", "", -1},
        {&kes::frmGraph::mnuG, 17, "E&xit", "", -1},
        {&kes::frmGraph::mnuFormatItem, 1, "&Title", "", -1},
        {&kes::frmGraph::mnuFormatItem, 2, "S&ub Title", "", -1},
        {&kes::frmGraph::mnuFormatItem, 3, "-", "", -1},
        {&kes::frmGraph::mnuFormatItem, 4, "Marker Si&ze...", "", -1},
        {&kes::frmGraph::mnuFormatItem, 5, "Title Font...", "", -1},
        {&kes::frmGraph::mnuFormatItem, 6, "Sub Title Font...", "", -1},
        {&kes::frmGraph::mnuFormatItem, 7, "Font...", "", -1},
        {&kes::frmGraph::mnuFormatItem, 8, "Margins", "", -1},
        {&kes::frmGraph::mnuMarginesItem, 1, "Left", "", -1},
        {&kes::frmGraph::mnuMarginesItem, 4, "Bottom", "", -1},
        {&kes::frmGraph::mnuPopupItem, 1, "Max Y axis...", "", -1},
        {&kes::frmGraph::mnuPopupItem, 7, "Scatter Connected", "", 1},
        {&kes::frmGraph::mnuPopupItem, 8, "Draw Markers", "", 0},
        {&kes::frmGraph::mnuPopupItem, 11, "Curves and Functions", "", 0},
        {&kes::frmGraph::mnuPopupItem, 15, "Inverse Grid Lines", "", -1},
        {&kes::frmGraph::mnuCurvesItem, 1, "Scatter Connected", "", 1},
        {&kes::frmGraph::mnuCurvesItem, 2, "Draw Points", "", 1},
        {&kes::frmGraph::mnuCurvesItem, 3, "&Auto Scale", "", 1},
        {&kes::frmGraph::mnuCurvesItem, 4, "&Sort", "", 0},
        {&kes::frmGraph::mnuCurvesItem, 6, "Curves Width...", "", -1},
        {&kes::frmGraph::mnuCurvesItem, 7, "Graph Border Width...", "", -1},
        {&kes::frmGraph::mnuCurvesItem, 9, "Curves and Functions", "", 0},
        {&kes::frmGraph::mnuCurvesItem, 10, "Add derived scatter curve...", "", -1},
        {&kes::frmGraph::mnuCurvesItem, 12, "Show All Curves", "", -1},
        {&kes::frmGraph::mnuCurvesItem, 13, "Hide All Curves", "", -1},
        {&kes::frmGraph::mnuXItem, 4, "Sci Labels", "", -1},
        {&kes::frmGraph::mnuXItem, 5, "Eng Labels", "", -1},
        {&kes::frmGraph::mnuXItem, 6, "&Title", "", -1},
        {&kes::frmGraph::mnuXItem, 8, "Zoom", "", 1},
        {&kes::frmGraph::mnuXItem, 9, "&Restore xy", "", -1},
        {&kes::frmGraph::mnuXSciLables, 5, "0.0000", "", -1},
        {&kes::frmGraph::mnuXEngLables, 3, "0.000e+0", "", -1},
        {&kes::frmGraph::mnuYItem, 4, "Sci Labels", "", -1},
        {&kes::frmGraph::mnuYItem, 5, "Eng Labels", "", -1},
        {&kes::frmGraph::mnuYItem, 7, "Zoom", "", 0},
        {&kes::frmGraph::mnuGrid, 1, "&Y axis", "", 0},
        {&kes::frmGraph::mnuGrid, 2, "&X axis", "", 0},
        {&kes::frmGraph::mnuGrid, 4, "Axis Ticks...", "", -1},
        {&kes::frmGraph::mnuWindowItem, 3, "&Arrange Icons", "", -1},
        {&kes::frmGraph::mnuWindowItem, 5, "Windows", "", -1},
        {&kes::frmGraph::mnuHelpItem, 1, "Contents", "F3", -1},
        {&kes::frmGraph::mnuHelpItem, 2, "&About...", "", -1},
    };
    // Each row asks its menu accessor for the index. A separator row checks only that the action
    // is a separator and skips the caption, shortcut and mark.
    for (const auto& item : items) {
        const QAction* action = (g->*item.menu)(item.index);
        ASSERT_NE(action, nullptr) << item.caption;
        if (QLatin1String(item.caption) == QLatin1String("-")) {
            EXPECT_TRUE(action->isSeparator()) << item.index;
            continue;
        }
        EXPECT_EQ(action->text(), item.caption);
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(item.shortcut))) << item.caption;
        // Folds whether the item can be checked and its state into one value, so that it compares
        // against the row's -1, 0 or 1.
        EXPECT_EQ(action->isCheckable() ? int(action->isChecked()) : -1, item.checked) << item.caption;
    }
    // Index 6 of the Graph menu has no action, so mnuG does not return an action for every index
    // between 0 and 17.
    EXPECT_EQ(g->mnuG(6), nullptr);
    EXPECT_EQ(g->mnuInsertTitle->text(), "Change...");
    EXPECT_EQ(g->mnuRemoveSubTitle->text(), "Remove");
    // The popup exists as a menu of its own for the right button (see
    // RightButtonOnThePictureOpensThePopup), not as a bar entry.
    EXPECT_FALSE(g->menuBar()->actions().contains(g->mnuPopup->menuAction()));
}

TEST_F(GraphCommands, MenuStatesFollowTheFlagsAsEachMenuOpens)
{
    kes::frmGraph* g = started_graph();
    // Save (item 3) is enabled or disabled as the Graph menu opens: enabled while the graph is
    // unsaved, disabled once graph_saved is true.
    g->mnuGraphHeader_Click();
    EXPECT_TRUE(g->mnuG(3)->isEnabled());
    g->state().graph_saved = true;
    g->mnuGraphHeader_Click();
    EXPECT_FALSE(g->mnuG(3)->isEnabled());

    // With both Scatter Connected and Draw Points off there is nothing to sort and no marker to
    // size. The menus set these states in their open handlers, so mnuCurves_Click and
    // mnuFormat_Click must run before the checks.
    g->mnuCurvesItem_Click(1);  // Scatter Connected off
    g->mnuCurvesItem_Click(2);  // Draw Points off
    EXPECT_FALSE(g->state().scatter_connected);
    EXPECT_FALSE(g->state().draw_points);
    g->mnuCurves_Click();
    g->mnuFormat_Click();
    EXPECT_FALSE(g->mnuCurvesItem(4)->isEnabled());
    EXPECT_FALSE(g->mnuFormatItem(4)->isEnabled());
    EXPECT_FALSE(g->mnuCurvesItem(9)->isChecked());
    EXPECT_TRUE(g->mnuCurvesItem(12)->isEnabled());

    // Showing the panel in function mode checks Curves and Functions (item 9) and disables Show
    // All Curves (item 12). The popup's marks follow the same flags once it opens.
    g->mnuCurvesItem_Click(9);  // the panel shows
    g->optFunction_Click();
    g->mnuCurves_Click();
    g->mnuPopup_Click();
    EXPECT_TRUE(g->mnuCurvesItem(9)->isChecked());
    EXPECT_FALSE(g->mnuCurvesItem(12)->isEnabled());
    EXPECT_FALSE(g->mnuPopupItem(7)->isChecked());
    EXPECT_FALSE(g->mnuPopupItem(8)->isChecked());
    EXPECT_TRUE(g->mnuPopupItem(9)->isChecked());
    EXPECT_TRUE(g->mnuPopupItem(11)->isChecked());

    // A menu item chosen by the user flips its own mark once, as the command says.
    g->mnuCurvesItem(1)->trigger();
    EXPECT_TRUE(g->state().scatter_connected);
    EXPECT_TRUE(g->mnuCurvesItem(1)->isChecked());
}

// One typed-value case. command opens the box, answer is queued for it, read pulls the affected
// field from the state, and expected is that field afterwards.
struct InputCase {
    const char* what;
    std::function<void(kes::frmGraph*)> command;
    const char* answer;
    std::function<double(const kes::GraphState&)> read;
    double expected;       // the value afterwards
    const char* message;   // the box shown, "" for none
    int beeps;             // beeps without a box
};

TEST_F(GraphCommands, TypedValuesAreTakenOrRefusedByTheirLimits)
{
    // Each command opens its box by menu index: marker size, curve width, border width, axis
    // ticks, left margin, x max.
    const auto marker = [](kes::frmGraph* g) { g->mnuFormatItem_Click(4); };
    const auto width = [](kes::frmGraph* g) { g->mnuCurvesItem_Click(6); };
    const auto border = [](kes::frmGraph* g) { g->mnuCurvesItem_Click(7); };
    const auto ticks = [](kes::frmGraph* g) { g->mnuGrid_Click(4); };
    const auto left = [](kes::frmGraph* g) { g->mnuMarginesItem_Click(1); };
    const auto x_max = [](kes::frmGraph* g) { g->mnuXItem_Click(1); };
    const auto m = [](const kes::GraphState& s) { return double(s.marker_size); };
    const auto w = [](const kes::GraphState& s) { return s.curve_width; };
    const auto b = [](const kes::GraphState& s) { return double(s.border_width); };
    const auto t = [](const kes::GraphState& s) { return double(s.axis_ticks); };
    const auto l = [](const kes::GraphState& s) { return double(s.margin_left); };
    const auto xm = [](const kes::GraphState& s) { return s.x_max; };
    const char* not_legal = "Data input not legal !";
    const char* ticks_message = "Number of axis ticks must be greater than 5 and smaller than 200.";
    const char* width_message = "The line width must be a number from 1 to 4.";
    // The expectations pin the conversions. The width keeps 2.5 as typed while the border rounds
    // 2.5 to 2, ticks round 5.5 to 6, and a box with a reason adds it after "\r", with a hint when
    // the answer has a decimal comma.
    const InputCase cases[] = {
        {"marker 301", marker, "301", m, 301, "", 0},
        {"marker 301.5", marker, "301.5", m, 40, not_legal, 0},
        {"marker 0", marker, "0", m, 40, not_legal, 0},
        {"marker 0.4", marker, "0.4", m, 0, "", 0},
        {"marker cancelled", marker, "", m, 40, "", 0},
        {"marker text", marker, "big", m, 40, "Data input not legal !\r<big> is not a valid number.", 0},
        {"marker 3,5", marker, "3,5", m, 40, "Data input not legal !\r<3,5> is not a valid number. "
         "\"3,5\" has a decimal comma; numbers are written with a point: 3.5.", 0},
        {"width 4", width, "4", w, 4, "", 0},
        {"width 1", width, "1", w, 1, "", 0},
        {"width 2.5 as typed", width, "2.5", w, 2.5, "", 0},
        {"width 4.5", width, "4.5", w, 1, width_message, 0},
        {"width 0.9", width, "0.9", w, 1, width_message, 0},
        {"width 2,5", width, "2,5", w, 1, "The line width must be a number from 1 to 4.\r<2,5> is not a valid number. "
         "\"2,5\" has a decimal comma; numbers are written with a point: 2.5.", 0},
        {"border 3px", border, "3px", b, 2, "The line width must be a number from 1 to 4.\r<3px> is not a valid number.",
         0},
        {"width cancelled", width, "", w, 1, "", 0},
        {"border 2.5 rounded", border, "2.5", b, 2, "", 0},
        {"ticks 5", ticks, "5", t, 5, "", 0},
        {"ticks 200", ticks, "200", t, 200, "", 0},
        {"ticks 5.5", ticks, "5.5", t, 6, "", 0},
        {"ticks 4.9", ticks, "4.9", t, 10, ticks_message, 0},
        {"ticks 200.1", ticks, "200.1", t, 10, ticks_message, 0},
        {"ticks cancelled", ticks, "", t, 10, "", 0},
        {"ticks 1.2.3", ticks, "1.2.3",
         t, 10, "Number of axis ticks must be greater than 5 and smaller than 200.\r<1.2.3> is not a valid number.", 0},
        // A margin is what the whole answer says, not the number it begins with.
        {"margin 300abc", left, "300abc", l, 800, "Invalid data entry.\r<300abc> is not a valid number.", 0},
        {"margin 3,26", left, "3,26", l, 800, "Invalid data entry.\r<3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26.", 0},
        {"margin 300", left, " 300 ", l, 300, "", 0},
        {"margin as wide as the plot", left, "8400", l, 800, "Invalid data entry.", 0},
        {"margin cancelled", left, "", l, 800, "", 0},
        {"x max not a number", x_max, "top", xm, 4, "Data input not legal !\r<top> is not a valid number.", 0},
        {"x max 1e999", x_max, "1e999", xm, 4, "Data input not legal !\r<1e999> is beyond the range of numbers.", 0},
        {"x max below x min", x_max, "-7", xm, -7, "", 0},
    };
    // Each case gets a fresh window, so a refused or cancelled answer leaves the defaults these
    // cases expect: marker 40, width 1, border 2, ticks 10, margin 800 and x max 4.
    for (const InputCase& c : cases) {
        kes::frmGraph* g = started_graph();
        // A left margin as wide as this 8400 plot box would leave no plot, which is why the 8400
        // case is refused.
        ASSERT_EQ(g->state().plot_width, 8400) << "the plot box the margin case is written for";
        dialogs.messages.clear();
        beeps = 0;
        // Only one answer is queued. When a refused answer is asked again, the second box finds
        // nothing queued and is cancelled.
        dialogs.input_answers.push_back(c.answer);
        const std::size_t asked_before = dialogs.inputs.size();
        c.command(g);
        EXPECT_EQ(c.read(g->state()), c.expected) << c.what;
        EXPECT_EQ(message_texts().join(""), c.message) << c.what;
        // A refused answer comes back in the box as typed, for its correction (cancelled here).
        const bool refused = *c.message != '\0';
        // A refused answer means two boxes, the original and the re-ask. An accepted or cancelled
        // answer means one.
        ASSERT_EQ(dialogs.inputs.size() - asked_before, refused ? 2u : 1u) << c.what;
        if (refused) {
            EXPECT_EQ(dialogs.inputs.back().default_text, c.answer) << c.what;
        }
        EXPECT_EQ(beeps, c.beeps) << c.what;
        // Boxes that begin "Data input not legal !" also beep and carry the application's title.
        if (QLatin1String(c.message).startsWith(QLatin1String(not_legal))) {
            EXPECT_TRUE(dialogs.messages[0].beep);
            EXPECT_EQ(dialogs.messages[0].title, "Kestrane GUIDE");
        }
        delete g->parentWidget();
    }
    // What each box asked.
    ASSERT_GE(dialogs.inputs.size(), 5u);
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter the data point marker size (value should be between 1-300).");
    EXPECT_EQ(dialogs.inputs[0].default_text, " 40");

    // The correction typed over a refused answer is taken.
    kes::frmGraph* g = started_graph();
    // The first answer is refused for its decimal comma and the re-ask takes the corrected 3.5.
    // The same happens for the unbalanced expression below, which becomes the function at
    // n_functions.
    dialogs.input_answers.assign({"3,5", "3.5"});
    g->mnuXItem_Click(1);
    EXPECT_EQ(g->state().x_max, 3.5);
    dialogs.input_answers.assign({"x*(sin(x)+2", "x*(sin(x)+2)"});
    g->optFunction_Click();
    g->cmdAddFunc_Click();
    EXPECT_EQ(g->state().func_curves[g->state().n_functions], "x*(sin(x)+2)");
    delete g->parentWidget();
}

TEST_F(GraphCommands, AnAxisBoundIsProposedAsTheDisplayShowsItAndOkOnThatKeepsItExactly)
{
    using Bound = double kes::GraphState::*;
    // Each box is opened by its command and writes the GraphState member named by its member
    // pointer.
    const struct {
        const char* box;
        std::function<void(kes::frmGraph*)> open;
        Bound bound;
        double typed;  // a new bound typed over the proposal
    } boxes[] = {
        {"x max", [](kes::frmGraph* g) { g->mnuXItem_Click(1); }, &kes::GraphState::x_max, 6.10000001},
        {"x min", [](kes::frmGraph* g) { g->mnuXItem_Click(2); }, &kes::GraphState::x_min, -6.10000001},
        {"y max (popup)", [](kes::frmGraph* g) { g->mnuPopupItem_Click(1); }, &kes::GraphState::y_max, 6.10000001},
        {"y min", [](kes::frmGraph* g) { g->mnuYItem_Click(2); }, &kes::GraphState::y_min, -6.10000001},
    };
    // A bound as arithmetic leaves it, and the 8 significant digits the display gives it.
    const struct {
        // A bound's exact value and the text the box must propose for it, at 8 significant digits.
        double value;
        const char* proposed;
    } bounds[] = {
        {0.1 * 61, "6.1"},  // 6.1000000000000005
        {1.0 / 3, "0.33333333"},
        {-1234567.891, "-1234567.9"},
        {0.000123456789, "1.2345679E-04"},
        {-2.5e-7 * 3, "-7.5E-07"},
    };
    // The first row only tests anything if 0.1 * 61 is not the double 6.1, so that proposing "6.1"
    // rounds it.
    ASSERT_NE(0.1 * 61, 6.1);
    kes::frmGraph* g = started_graph();
    kes::GraphState& s = g->state();
    for (const auto& box : boxes) {
        for (const auto& b : bounds) {
            SCOPED_TRACE(std::string(box.box) + " " + b.proposed);
            // The bound is set directly. Accepting the unchanged proposal must leave its bytes
            // identical (memcmp), not replace it with the rounded value of the text shown.
            s.*box.bound = b.value;
            dialogs.inputs.clear();
            // OK on the proposal as it stands (blanks around it too) keeps the bound to the last bit.
            dialogs.input_answers.push_back(QStringLiteral(" %1 ").arg(QLatin1String(b.proposed)));
            box.open(g);
            ASSERT_EQ(dialogs.inputs.size(), 1u);
            EXPECT_EQ(dialogs.inputs[0].default_text, b.proposed);
            EXPECT_EQ(std::memcmp(&(s.*box.bound), &b.value, sizeof(double)), 0) << s.*box.bound;
        }
        // A changed text is the new bound; Cancel leaves it.
        s.*box.bound = 0.1 * 61;
        // The typed text differs from the proposal, so it is taken as the new bound. The second
        // open has no answer queued and is cancelled.
        dialogs.input_answers.push_back(kes::number_text(box.typed));
        box.open(g);
        EXPECT_EQ(s.*box.bound, box.typed);
        box.open(g);  // unscripted: Cancel
        EXPECT_EQ(s.*box.bound, box.typed);
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(GraphCommands, AxisBoundsThatLeaveNoAxisToDrawAreRefusedAndTheOldBoundKept)
{
    kes::frmGraph* g = started_graph();
    kes::GraphState& s = g->state();
    const double x_max = s.x_max;
    // Typing x min as x max would make the axis length zero. The answer is refused with a message
    // and the old x max is kept.
    dialogs.input_answers.push_back(kes::full_number_text(s.x_min));
    g->mnuXItem_Click(1);
    EXPECT_EQ(message_texts(), QStringList{"The x axis bounds are equal: enter two different bounds."});
    EXPECT_EQ(s.x_max, x_max);

    dialogs.messages.clear();
    // 1e308 leaves a finite length and is accepted. A y min of -1e308 then makes the length about
    // 2e308, past the largest double, so it is refused and y_min is kept.
    dialogs.input_answers.push_back("1e308");
    g->mnuYItem_Click(1);
    EXPECT_TRUE(dialogs.messages.empty()) << "a large bound that leaves a length is drawn";
    dialogs.input_answers.push_back("-1e308");
    const double y_min = s.y_min;
    g->mnuYItem_Click(2);
    EXPECT_EQ(message_texts(), QStringList{"The y axis bounds are too far apart: the length between them is beyond "
                                           "the range of numbers."});
    EXPECT_EQ(s.y_min, y_min);
    // A refused bound leaves the window title as it was.
    EXPECT_EQ(g->windowTitle(), "Test Graph");
}

TEST_F(GraphCommands, FlagsSortGridsAndRestore)
{
    // In this test's calls the first argument is the curve count and the second the point count,
    // so there are two curves of four points plus the x column.
    kes::frmGraph* g = started_graph(2, 4);
    kes::GraphState& s = g->state();
    // Inverse Grid Lines with only the y grid on.
    g->mnuGrid_Click(1);
    g->mnuPopupItem_Click(15);
    EXPECT_FALSE(s.y_grid_lines);
    EXPECT_TRUE(s.x_grid_lines);
    EXPECT_TRUE(g->mnuGrid(2)->isChecked());

    // Sort switches between the two saved orders.
    s.unsorted_data(2, 1) = -5;
    g->mnuCurvesItem_Click(4);
    EXPECT_TRUE(s.sort_by_x);
    EXPECT_EQ(s.curve_data, s.sorted_data);
    g->mnuCurvesItem_Click(4);
    EXPECT_EQ(s.curve_data(2, 1), -5);

    // Hide All leaves the axes; Restore brings every named curve back and rescales.
    g->mnuXItem_Click(8);  // x zoom off
    const double y_max = s.y_max;
    g->mnuCurvesItem_Click(13);
    EXPECT_EQ(s.curve_visible, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(g->lstCurves->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(s.y_max, y_max);
    // Marker size and x_max are changed so the test can see what Restore resets. The marker
    // returns to 40 (dot size 11) and the named curves are shown again. The x column's entry stays
    // false and x_max stays 77 until Restore xy (item 9) recomputes it as 3.
    kes::set_marker_size(s, 100);
    s.x_max = 77;
    g->mnuRestore_Click();
    EXPECT_EQ(s.marker_size, 40);
    EXPECT_EQ(s.marker_dot_size, 11);
    EXPECT_EQ(s.curve_visible, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(g->lstCurves->item(0)->checkState(), Qt::Unchecked) << "Restore does not refill the list";
    EXPECT_EQ(s.x_max, 77) << "the ranges were worked out while every curve was hidden";
    g->mnuXItem_Click(9);
    EXPECT_DOUBLE_EQ(s.x_max, 3);
}

TEST_F(GraphCommands, LabelPatternsAndTheXTitle)
{
    kes::frmGraph* g = started_graph();
    // The label submenus map their index to a format pattern: Sci 1 gives "0" and Eng 2 gives
    // "0.00e+0".
    g->mnuXSciLables_Click(1);
    g->mnuYEngLables_Click(2);
    EXPECT_EQ(g->state().x_label_format, "0");
    EXPECT_EQ(g->state().y_label_format, "0.00e+0");
    // The x title is stored as curve_names[1], the x column's name, and the x combo shows it too.
    dialogs.input_answers.push_back("time");
    g->mnuXItem_Click(6);
    EXPECT_EQ(g->state().curve_names[1], "time");
    EXPECT_EQ(g->cmbX->currentText(), "time");
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter x axis title.");
}

TEST_F(GraphCommands, FontsAreChosenInTheFontDialog)
{
    kes::frmGraph* g = started_graph();
    // The queued font answer becomes the title font's spec. Going by this font, the fields are its
    // name, two flags (italic true here) and its point size.
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(12);
    chosen.setItalic(true);
    dialogs.font_answers.push_back(chosen);
    g->mnuFormatItem_Click(5);
    EXPECT_EQ(g->state().title_font, (kes::font_spec{"DejaVu Serif", false, true, 12}));
    g->state().graph_saved = true;
    // No font is queued, so the dialog is cancelled. The axis font keeps its Arial 6.75 default
    // and the graph stays saved.
    g->mnuFormatItem_Click(7);  // cancelled: the command ends, nothing changes
    EXPECT_EQ(g->state().axis_font, (kes::font_spec{"Arial", false, false, 6.75}));
    EXPECT_TRUE(g->state().graph_saved);
    EXPECT_EQ(dialogs.font_requests, 2);
}

// ---- Closing

TEST_F(GraphCommands, ClosingAChangedGraphAsksAndYesClosesOnlyWhenSaved)
{
    // Each answer to the save-before-closing question, and whether the window ends up closed.
    const struct {
        const char* what;
        kes::MsgResult answer;
        QString save_to;  // "" cancels the save dialog
        bool closes;
    } cases[] = {
        {"cancel", kes::MsgResult::Cancel, "", false},
        {"no", kes::MsgResult::No, "", true},
        {"yes, save cancelled", kes::MsgResult::Yes, "", false},
        {"yes, saved", kes::MsgResult::Yes, "saved.kgf", true},
    };
    for (const auto& c : cases) {
        kes::frmGraph* g = started_graph();
        // Toggling the x grid is a change the graph file keeps, so closing asks about it.
        g->mnuGrid_Click(2);  // the user's change: grid lines across the x ticks
        dialogs.messages.clear();
        dialogs.message_answers.push_back(c.answer);
        // Yes opens a save dialog. A queued path saves the graph and lets the close go on, while
        // an empty one leaves the save dialog unanswered.
        if (!c.save_to.isEmpty()) dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(temp_path(c.save_to)));
        const QPointer<kes::frmGraph> window = g;
        g->mnuG_Click(14);
        settle();
        // Deferred deletes are delivered so that the QPointer is null exactly when the close
        // destroyed the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), c.closes) << c.what;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.messages[0].text, "The graph was not saved. Do you want to save it before closing ?\r\r"
                                            "Graph: \"Test Graph\", not saved to a file yet");
        EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNoCancel);
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Question);
        if (window) delete window->parentWidget();
    }
    // Once every window is closed, the status panels fall back to these texts, trailing blanks
    // included.
    EXPECT_EQ(panel(1), "No File  ");
    EXPECT_EQ(panel(2), "No Title ");

    // A graph as it was made, never saved, can be drawn again: no question by default; the
    // setting "Query for save on close" asks about it too.
    for (const bool query_setting : {false, true}) {
        dialogs.messages.clear();
        dialogs.message_answers = {kes::MsgResult::No};
        // The setting decides whether a graph that was never saved and never changed is asked
        // about on close. Without it the close is silent.
        set_setting("Graph_query_unload_save", query_setting);
        const QPointer<kes::frmGraph> made = started_graph();
        made->mnuG_Click(14);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(made.isNull()) << query_setting;
        EXPECT_EQ(dialogs.messages.size(), query_setting ? 1u : 0u) << query_setting;
    }
}

// What a close asks about: every change the graph file would keep, and nothing else (a resize,
// a redraw, a command cancelled or undone, what the file holds nowhere).
TEST_F(GraphCommands, AChangeTheFileWouldKeepIsAskedAboutAndNothingElse)
{
    // Each action and whether a close after it must ask, which depends only on whether the saved
    // file would differ.
    const struct {
        const char* what;
        std::function<void(kes::frmGraph*, kes::ScriptedDialogs&)> act;
        bool asks;
    } cases[] = {
        {"nothing", [](kes::frmGraph*, kes::ScriptedDialogs&) {}, false},
        {"resized, the panel shown, refreshed",
         [](kes::frmGraph* g, kes::ScriptedDialogs&) {
             g->parentWidget()->resize(g->parentWidget()->size() + QSize(200, 100));
             settle();
             g->mnuCurvesItem_Click(9);
             g->mnuG_Click(0);
         },
         false},
        {"sorted and unsorted again",
         [](kes::frmGraph* g, kes::ScriptedDialogs&) {
             g->mnuCurvesItem_Click(4);
             g->mnuCurvesItem_Click(4);
         },
         false},
        {"marker size (no file keeps it)",
         [](kes::frmGraph* g, kes::ScriptedDialogs& d) {
             d.input_answers.push_back("80");
             g->mnuFormatItem_Click(4);
         },
         false},
        {"the legend dragged",
         [](kes::frmGraph* g, kes::ScriptedDialogs&) {
             g->picLegend_MouseDown(Qt::LeftButton, {}, 0, 0);
             g->PicGraph_DragDrop(g->picLegend, 1500, 1500);
         },
         true},
        {"a curve hidden", [](kes::frmGraph* g, kes::ScriptedDialogs&) { g->lstCurves->item(1)->setCheckState(Qt::Unchecked); },
         true},
        {"another x column",
         [](kes::frmGraph* g, kes::ScriptedDialogs&) {
             g->cmbX->setCurrentIndex(1);
             g->cmbX_Click();
         },
         true},
        {"sorted", [](kes::frmGraph* g, kes::ScriptedDialogs&) { g->mnuCurvesItem_Click(4); }, true},
        {"a derived curve",
         [](kes::frmGraph* g, kes::ScriptedDialogs& d) {
             d.input_answers = {"d", "y1 + 1"};
             g->mnuCurvesItem_Click(10);
         },
         true},
        {"a function curve",
         [](kes::frmGraph* g, kes::ScriptedDialogs& d) {
             g->optFunction->setChecked(true);
             g->optFunction_Click();
             d.input_answers.push_back("2*x");
             g->cmdAddFunc_Click();
         },
         true},
        {"the left margin",
         [](kes::frmGraph* g, kes::ScriptedDialogs& d) {
             d.input_answers.push_back("900");
             g->mnuMarginesItem_Click(1);
         },
         true},
        {"the y grid", [](kes::frmGraph* g, kes::ScriptedDialogs&) { g->mnuGrid_Click(1); }, true},
        {"the x axis title",
         [](kes::frmGraph* g, kes::ScriptedDialogs& d) {
             d.input_answers.push_back("time");
             g->mnuXItem_Click(6);
         },
         true},
    };
    // Each case saves first so the graph starts saved. The answer Cancel keeps the window whenever
    // the close asks, so the window survives exactly when a question was asked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::frmGraph* g = started_graph(2, 6);
        ASSERT_TRUE(g->save_graph_file(temp_path("graph.kgf")));
        c.act(g, dialogs);
        settle();
        dialogs.messages.clear();
        dialogs.message_answers = {kes::MsgResult::Cancel};
        const QPointer<kes::frmGraph> window = g;
        g->parentWidget()->close();
        settle();
        EXPECT_EQ(dialogs.messages.size(), c.asks ? 1u : 0u) << message_texts().join('\n').toStdString();
        EXPECT_EQ(window.isNull(), !c.asks);
        if (window) delete window->parentWidget();
    }
}

// ---- Print and copy

TEST_F(GraphCommands, PrintsToThePrinterChosenAndCopiesThePicture)
{
    kes::frmGraph* g = started_graph(3, 50);
    const QString pdf = temp_path("graph.pdf");
    // The print dialog's scripted answer is a PDF path, so Print writes a one-page PDF there. The
    // next Print has no answer and is cancelled silently.
    dialogs.print_answers.push_back(pdf);
    g->mnuG_Click(1);
    EXPECT_EQ(kes::test::pdf_page_count(pdf), 1);
    EXPECT_GT(kes::test::file_bytes(pdf).size(), 2000);
    g->mnuG_Click(1);  // cancelled: nothing printed, nothing said
    EXPECT_TRUE(dialogs.messages.empty());

    // Copy clears the clipboard once and puts an image the size of the picture box on it.
    g->mnuG_Click(2);
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(clipboard.image.size(), g->PicGraph->size());
    // The copy shows what the window shows: the first curve's colour is on it.
    int navy = 0;
    // Counts dark blue pixels (low red and green, high blue) to show the first curve was drawn
    // into the copy.
    for (int yy = 0; yy < clipboard.image.height(); ++yy) {
        for (int xx = 0; xx < clipboard.image.width(); ++xx) {
            const QColor c = clipboard.image.pixelColor(xx, yy);
            if (c.red() < 60 && c.green() < 60 && c.blue() > 90) ++navy;
        }
    }
    EXPECT_GT(navy, 100);
}

// The markers of the first curve's colour (navy) on a picture, its legend's sample included: the
// groups of touching blue pixels (anti-aliased edges included) nearly as large as the largest,
// which leaves out the smaller glyphs of the legend's text.
int navy_marks(const QImage& picture)
{
    // Pixels are read in RGB32 so that the blue test sees the colour the same way whatever format
    // the picture came in.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
    // A pixel counts as blue when its blue exceeds both red and green by more than 40, which takes
    // in the pale, anti-aliased edges of a mark.
    const auto blue = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        return qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 40;
    };
    std::vector<int> extents;
    std::vector<QPoint> stack;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            // Each blue pixel not yet seen starts a flood fill. An explicit stack is used instead
            // of recursion so a large mark cannot overflow the call stack.
            if (seen[static_cast<std::size_t>(y0) * w + x0] || !blue(x0, y0)) continue;
            QRect box(x0, y0, 1, 1);
            stack = {QPoint(x0, y0)};
            seen[static_cast<std::size_t>(y0) * w + x0] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                box |= QRect(p, QSize(1, 1));
                // Neighbours are the 8 pixels around p, so diagonal touches join a group. A pixel
                // is marked seen when pushed, which keeps it from being pushed twice.
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x() + dx;
                        const int y = p.y() + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h || seen[static_cast<std::size_t>(y) * w + x] || !blue(x, y))
                            continue;
                        seen[static_cast<std::size_t>(y) * w + x] = 1;
                        stack.emplace_back(x, y);
                    }
                }
            }
            // A group's size is the longer side of its bounding box, which treats a wide, flat
            // glyph like a tall one.
            extents.push_back(std::max(box.width(), box.height()));
        }
    }
    // Groups at least 0.6 of the largest count as marks. With 20-pixel markers the threshold is
    // 12, so an 8-pixel glyph is left out. With no blue at all the count is 0.
    const int largest = extents.empty() ? 0 : *std::max_element(extents.begin(), extents.end());
    return static_cast<int>(std::count_if(extents.begin(), extents.end(), [&](int e) { return e >= 0.6 * largest; }));
}

// The non-white part of a page: the box around everything printed, in the image's pixels.
QRect printed_extent(const QImage& page)
{
    // The extremes start inverted so that the first non-white pixel sets all four. If every pixel
    // is white, right stays below left and an empty QRect comes back.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int yy = 0; yy < page.height(); ++yy) {
        for (int xx = 0; xx < page.width(); ++xx) {
            if (page.pixel(xx, yy) == qRgb(255, 255, 255)) continue;
            left = std::min(left, xx), right = std::max(right, xx);
            top = std::min(top, yy), bottom = std::max(bottom, yy);
        }
    }
    return right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A graph window as wide as a maximised one on a large screen, as a middling one and as a small
// one prints whole: every point and the legend are on the sheet, inside its margins, and the
// picture fills the printable width.
TEST_F(GraphCommands, PrintsTheWholePictureScaledToThePageAtAnyWindowSize)
{
    // The main window is made large first so that each graph window can take the widest size
    // listed.
    main_window->resize(2200, 1400);
    settle();
    constexpr int kDpi = 150;
    // Converts the margin from millimetres to page dots: 25.4 mm per inch, times the dots per inch
    // at which the page is rasterised.
    constexpr double kMarginDots = kes::kPrintMarginMm / 25.4 * kDpi;
    const QSize windows[] = {{1920, 1000}, {900, 600}, {300, 230}};
    for (const QSize& size : windows) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        // Ten points from x = -0.2 to 4.7, apart from each other and from the frame, with markers only.
        kes::frmGraph* g = kes::show_new_graph_window();
        kes::Mat y(1, 10);
        kes::Vec x(10);
        for (int p = 1; p <= 10; ++p) {
            // x runs from -0.2 in steps of 4.9 / 9 to 4.7 at p = 10. (7p) mod 10 gives 7, 4, 1, 8,
            // 5, 2, 9, 6, 3, 0, ten different heights, so no two markers touch.
            x(p) = -0.2 + (p - 1) * 4.9 / 9;
            y(1, p) = (p * 7) % 10;
        }
        g->scatter_graph_form_startup(y, x, 10, 1, "Readings", "x", {"", "y1"}, 0, {""}, false, true);
        kes::GraphState& s = g->state();
        // Markers are made large so that each stays a group well above the size of the legend's
        // text when rasterised.
        kes::set_marker_size(s, 150);
        s.x_min = -0.5, s.x_max = 5, s.y_min = -1, s.y_max = 14;  // the legend above the points
        g->parentWidget()->resize(size);
        settle();
        // A window that could not reach the width asked for would not test that size, so the test
        // stops there.
        ASSERT_GE(g->parentWidget()->width(), size.width() - 1);
        const int on_screen = navy_marks(g->picture_image_at(1.0));
        // The count taken on screen is the reference for the printed page: ten markers plus the
        // legend's sample.
        ASSERT_EQ(on_screen, 11) << "ten markers and the legend's sample";

        const QString pdf = temp_path(QStringLiteral("graph%1.pdf").arg(size.width()));
        dialogs.print_answers.push_back(pdf);
        g->mnuG_Click(1);
        ASSERT_EQ(kes::test::pdf_page_count(pdf), 1);
        const QImage page = kes::test::pdf_page_image(pdf, kDpi);
        ASSERT_FALSE(page.isNull()) << "pdftoppm (poppler-utils) rasterises the printout";
        EXPECT_EQ(navy_marks(page), on_screen) << "every point and the legend are on the sheet";

        // Whatever is printed lies within the margins, and the picture spans the printable width.
        const QRect extent = printed_extent(page);
        // Each edge of what is printed must lie inside the margin, with 2 dots of slack for
        // rasterising.
        EXPECT_GE(extent.left(), kMarginDots - 2);
        EXPECT_GE(extent.top(), kMarginDots - 2);
        EXPECT_LE(extent.right(), page.width() - kMarginDots + 2);
        EXPECT_LE(extent.bottom(), page.height() - kMarginDots + 2);
        // The printed content must be at least 85% as wide as the page less both margins.
        EXPECT_GE(extent.right() - extent.left(), 0.85 * (page.width() - 2 * kMarginDots));

        // The legend's name and the x label at the right edge are there, inside the margins.
        const std::vector<kes::test::PdfWord> words = kes::test::pdf_words(pdf);
        QStringList texts;
        for (const kes::test::PdfWord& word : words) texts << word.text;
        EXPECT_TRUE(texts.contains("y1")) << texts.join(' ').toStdString();
        // "5.00" is the label of the x bound at the right edge, the text most likely to be cut
        // off.
        EXPECT_TRUE(texts.contains("5.00")) << texts.join(' ').toStdString();
        kes::test::expect_within_margins(words, kes::kPrintMarginMm);
        delete g->parentWidget();
    }
}

// The height pdftotext gives a word set in the font, per point of the font's size: a word's
// height on paper tells its size. Measured on a PDF printed here at the font's own size.
double word_height_per_point(const QFont& font, const QString& pdf)
{
    // A 20-point word is printed and its word-box height is divided by 20. The inner block ends
    // the painter and printer so the PDF is written before it is read.
    constexpr double kPoints = 20;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QPainter painter(&printer);
        QFont measured = font;
        measured.setPointSizeF(kPoints);
        painter.setFont(measured);
        painter.drawText(QPointF(100, 1000), QStringLiteral("Measure"));
    }
    const std::vector<kes::test::PdfWord> words = kes::test::pdf_words(pdf);
    // Anything other than exactly one word, such as pdftotext missing or failing, gives 0, which
    // the caller treats as the tool being unavailable.
    return words.size() == 1 ? words.front().box.height() / kPoints : 0;
}

// A graph printed from a maximised window and from a small one is laid out for the page: every
// text, the ticks' labels in the window's small font included, is at least 7 points high on
// paper and is text (its words are read off the PDF); a wide picture gets a landscape page and
// takes most of its printable area, inside the margins.
TEST_F(GraphCommands, PrintedTextIsAtLeastSevenPointsAndThePictureUsesThePage)
{
    main_window->resize(2200, 1400);
    settle();
    constexpr int kDpi = 40;
    const QSize windows[] = {{1600, 1000}, {420, 300}};
    for (const QSize& size : windows) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        kes::frmGraph* g = kes::show_new_graph_window();
        kes::Mat y(2, 12);
        kes::Vec x(12);
        for (int p = 1; p <= 12; ++p) {
            // x is 1000 to 12000. "rise" is sqrt(3p) and "fall" is 6 - 0.4p, falling from 5.6 to
            // 1.2.
            x(p) = p * 1000.0;
            y(1, p) = std::sqrt(p * 3.0);
            y(2, p) = 6 - p * 0.4;
        }
        g->scatter_graph_form_startup(y, x, 12, 2, "Readings", "time", {"", "rise", "fall"}, 0, {""}, true, true);
        kes::GraphState& s = g->state();
        s.graph_title = "Readings";
        g->parentWidget()->resize(size);
        settle();
        // The window's axis font must be below 7 points for the test to show that printing
        // enlarges it.
        ASSERT_LT(s.axis_font.size, 7) << "the window's own labels are smaller than a printout may set";
        ASSERT_EQ(s.title_font.name, s.axis_font.name);
        // The ratio is measured in the axis font. The title shares its face, so the same ratio
        // turns the title's word height into points.
        const double per_point = word_height_per_point(kes::qt_font(s.axis_font), temp_path("measure.pdf"));
        ASSERT_GT(per_point, 0) << "pdftotext (poppler-utils) is needed to read the printout";

        const QString pdf = temp_path(QStringLiteral("graph%1.pdf").arg(size.width()));
        dialogs.print_answers.push_back(pdf);
        g->mnuG_Click(1);
        ASSERT_EQ(kes::test::pdf_page_count(pdf), 1);
        const std::vector<kes::test::PdfWord> words = kes::test::pdf_words(pdf);
        kes::test::expect_within_margins(words, kes::kPrintMarginMm);
        QStringList texts;
        for (const kes::test::PdfWord& word : words) texts << word.text;
        for (const char* text : {"Readings", "time", "rise", "fall"})
            EXPECT_TRUE(texts.contains(text)) << text << " in " << texts.join(' ').toStdString();
        // Words that parse as numbers are taken as tick labels. Eight or more show that the labels
        // printed as text.
        const auto numbers = std::count_if(texts.begin(), texts.end(), [](const QString& text) {
            bool number = false;
            text.toDouble(&number);
            return number;
        });
        EXPECT_GE(numbers, 8) << "the ticks' labels: " << texts.join(' ').toStdString();
        for (const kes::test::PdfWord& word : words) {
            // A word's height in points is its box height over the measured ratio. It must reach
            // the least printed size, less 0.05 for the measurement.
            const double points = word.box.height() / per_point;
            EXPECT_GE(points, kes::kLeastPrintedPoints - 0.05) << word.text.toStdString();
            if (word.text == "Readings") {
                EXPECT_NEAR(points, s.title_font.size, 0.1) << "the title keeps its own size";
            }
        }

        // A landscape page, whose printable area the picture mostly fills.
        const QSizeF page = words.front().page_size;
        EXPECT_GT(page.width(), page.height());
        const QImage sheet = kes::test::pdf_page_image(pdf, kDpi);
        ASSERT_FALSE(sheet.isNull()) << "pdftoppm (poppler-utils) rasterises the printout";
        const double margin = kes::kPrintMarginMm / 25.4 * kDpi;
        const QSizeF area(sheet.width() - 2 * margin, sheet.height() - 2 * margin);
        const QRect printed = printed_extent(sheet);
        // The box around what is printed must cover at least 75% of the page area inside the
        // margins.
        EXPECT_GE(printed.width() * printed.height(), 0.75 * area.width() * area.height())
            << printed.width() << " x " << printed.height() << " of " << area.width() << " x " << area.height();
        delete g->parentWidget();
    }
}

// ---- Titles and the boxes

TEST_F(GraphCommands, DraggedBoxesLandWhereTheirGrabPointIsReleased)
{
    kes::frmGraph* g = started_graph();
    kes::GraphState& s = g->state();
    // The grab point is 100, 50 inside the legend. Dropping at 2000, 1500 on the picture puts the
    // legend's corner at the drop point less the grab point, 1900, 1450, in twips.
    g->picLegend_MouseDown(Qt::LeftButton, {}, 100, 50);
    g->PicGraph_DragDrop(g->picLegend, 2000, 1500);
    EXPECT_EQ(s.legend_box.left, 1900);
    EXPECT_EQ(s.legend_box.top, 1450);
    EXPECT_FALSE(s.graph_saved);

    // The title released over the legend moves to the point under the mouse.
    g->imgTitle_MouseDown(Qt::LeftButton, {}, 10, 5);
    // The drop is at 30, 40 within the legend, so it is first moved by the legend's corner and
    // then by the title's grab point: 1900 + 30 - 10 = 1920 and 1450 + 40 - 5 = 1485.
    g->picLegend_DragDrop(g->imgTitle, 30, 40);
    EXPECT_EQ(s.title_box.left, 1900 + 30 - 10);
    EXPECT_EQ(s.title_box.top, 1450 + 40 - 5);
    EXPECT_EQ(s.legend_box.left, 1900);

    // Anything else dropped moves nothing.
    const kes::box_geometry subtitle = s.subtitle_box;
    // Dropping a widget that is not a box (the curve list) moves nothing. The legend widget sits
    // at its twip position converted to pixels.
    g->PicGraph_DragDrop(g->lstCurves, 10, 10);
    EXPECT_EQ(s.subtitle_box, subtitle);
    EXPECT_EQ(g->picLegend->pos(), QPoint(kes::twips_to_pixels(1900), kes::twips_to_pixels(1450)));
}

TEST_F(GraphCommands, ABoxCountsOnlyWhenDroppedInItsOwnWindow)
{
    kes::frmGraph* first = started_graph();
    kes::frmGraph* second = started_graph();
    for (kes::frmGraph* g : {first, second}) g->state().graph_saved = true;
    // A copy of the second window's state, taken before any drop, against which both windows are
    // compared.
    const kes::GraphState before = second->state();
    // The legend was grabbed in the first window and every drop lands in the second. No box moves
    // in either window and both stay saved.
    first->picLegend_MouseDown(Qt::LeftButton, {}, 100, 50);
    second->PicGraph_DragDrop(first->picLegend, 2000, 1500);
    second->picLegend_DragDrop(first->imgTitle, 30, 40);
    second->imgTitle_DragDrop(first->imgSubTitle, 30, 40);
    for (kes::frmGraph* g : {first, second}) {
        const kes::GraphState& s = g->state();
        EXPECT_EQ(s.title_box, before.title_box);
        EXPECT_EQ(s.subtitle_box, before.subtitle_box);
        EXPECT_EQ(s.legend_box, before.legend_box);
        EXPECT_TRUE(s.graph_saved);
    }

    // A box's drag that does not come from this window is not taken at all.
    QMimeData data;
    // Data carrying the box's mime type but not started by a grab in this window is refused
    // already at drag enter, on the picture and on the legend.
    data.setData(kes::GraphBox::mime_type(), "legend");
    for (QWidget* target : {static_cast<QWidget*>(second->PicGraph), static_cast<QWidget*>(second->picLegend)}) {
        QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_FALSE(enter.isAccepted()) << target->metaObject()->className();
    }
}

TEST_F(GraphCommands, TitleByDoubleClickAndTheStatusBar)
{
    kes::frmGraph* g = started_graph();
    // Activation makes the status bar show this window's title, which the panel checks below read.
    g->Form_Activate();
    g->imgTitle_DblClick();  // cancelled
    EXPECT_EQ(g->state().graph_title, "Graph Title");
    EXPECT_EQ(panel(2), "No Title ");
    dialogs.input_answers.push_back("Flash drum");
    // Popup item 13 asks for the title. The status panel follows the new one.
    g->mnuPopupItem_Click(13);
    EXPECT_EQ(g->state().graph_title, "Flash drum");
    EXPECT_EQ(panel(2), "Flash drum");
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter new title.");
    EXPECT_EQ(dialogs.inputs.back().title, "Kestrane Graph");
    dialogs.input_answers.push_back("second line");
    g->imgSubTitle_DblClick();
    EXPECT_EQ(g->state().graph_subtitle, "second line");
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter new sub title. ");
    // Removing the title empties it and gives its box zero width.
    g->mnuRemoveTitle_Click();
    EXPECT_TRUE(g->state().graph_title.isEmpty());
    EXPECT_EQ(g->state().title_box.width, 0);
}

TEST_F(GraphCommands, RightButtonOnThePictureOpensThePopup)
{
    kes::frmGraph* g = started_graph();
    // Only the right button's release opens the popup.
    g->PicGraph_MouseUp(Qt::LeftButton, {}, 100, 100);
    EXPECT_FALSE(g->mnuPopup->isVisible());
    g->PicGraph_MouseUp(Qt::RightButton, {}, 100, 100);
    EXPECT_TRUE(g->mnuPopup->isVisible());
    g->mnuPopup->hide();
    // A double click on the legend shows the bottom panel, and the close image hides it.
    g->picLegend_DblClick();
    EXPECT_TRUE(g->picBottom->isVisible());
    g->imgClose_Click();
    EXPECT_FALSE(g->picBottom->isVisible());
}

// ---- The curve list

TEST_F(GraphCommands, FunctionCurvesAreCheckedAndLimitedToThirty)
{
    kes::frmGraph* g = started_graph();
    // Puts the panel in function mode, in which Add asks for an expression in x.
    g->optFunction_Click();
    const struct {
        const char* answer;
        const char* message;
    } cases[] = {
        {"2*X + 1", ""},
        {"x*y", "Only 'x' variable is allowed in the algebraic expression."},
        {"t^2", "Only 'x' variable is allowed in the algebraic expression."},
        {"5", ""},
        {"2*X + 1", ""},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        dialogs.input_answers.push_back(c.answer);
        g->cmdAddFunc_Click();
        EXPECT_EQ(message_texts().join(""), c.message) << c.answer;
    }
    // A text the checker reads but the parser finds too long would draw nothing.
    const std::pair<QString, const char*> refusals[] = {
        {QStringLiteral("(x"), "Syntax Error: "},
        {QStringLiteral("x") + QStringLiteral("+x").repeated(150), "The expression is too long"},
    };
    for (const auto& [answer, told] : refusals) {
        dialogs.messages.clear();
        dialogs.input_answers.push_back(answer);
        g->cmdAddFunc_Click();
        ASSERT_EQ(dialogs.messages.size(), 1u) << told;
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(QLatin1String(told))) << dialogs.messages[0].text.toStdString();
    }
    const kes::GraphState& s = g->state();
    EXPECT_EQ(s.n_functions, 3);
    EXPECT_EQ(g->lstCurves->count(), 3);
    EXPECT_FALSE(g->cmdEditFunc->isHidden());
    EXPECT_TRUE(g->cmdYTitle->isHidden());

    // Edit always takes the first of two equal expressions.
    g->lstCurves->setCurrentRow(2);
    dialogs.input_answers.push_back("x/2");
    g->cmdEditFunc_Click();
    EXPECT_EQ(s.func_curves[1], "x/2");
    EXPECT_EQ(s.func_curves[3], "2*X + 1");
    const std::size_t asked = dialogs.inputs.size();
    // A cancelled edit still opens its box once and changes nothing.
    g->cmdEditFunc_Click();  // cancelled
    EXPECT_EQ(dialogs.inputs.size(), asked + 1);

    // Adding x until there are 30 functions asks 27 more boxes. The next Add is refused before any
    // box opens, so the count stays asked + 1 + 27.
    for (int f = s.n_functions + 1; f <= 30; ++f) {
        dialogs.input_answers.push_back("x");
        g->cmdAddFunc_Click();
    }
    dialogs.messages.clear();
    g->cmdAddFunc_Click();
    EXPECT_EQ(message_texts(), QStringList{"You can not use more than  30 user function curves. Selection aborted."});
    EXPECT_EQ(dialogs.inputs.size(), asked + 1 + 27);
}

TEST_F(GraphCommands, CheckBoxesShowAndHideCurvesAndRescaleWithAutoScale)
{
    // Both curves give y_max 18. Hiding y2 rescales it to 9. With Auto Scale off, showing y2 again
    // leaves 9.
    kes::frmGraph* g = started_graph(2, 4);
    kes::GraphState& s = g->state();
    EXPECT_EQ(s.y_max, 18);
    g->lstCurves->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(s.curve_visible[2]);
    EXPECT_EQ(s.y_max, 9);
    g->mnuCurvesItem_Click(3);  // Auto Scale off
    g->lstCurves->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(s.curve_visible[2]);
    EXPECT_EQ(s.y_max, 9);
}

TEST_F(GraphCommands, RenamingACurveKeepsWhatIsTypedUnlessItIsBlank)
{
    kes::frmGraph* g = started_graph();
    g->lstCurves->setCurrentRow(1);
    // curve_names[1] is x, so list row 1 is curve_names[3]. A blank answer keeps "y2", while a
    // name with blanks is kept as typed in the names, the combo and the list.
    dialogs.input_answers.push_back("   ");
    g->cmdYTitle_Click();
    EXPECT_EQ(g->state().curve_names[3], "y2");
    g->lstCurves->setCurrentRow(1);
    dialogs.input_answers.push_back(" flow ");
    g->cmdYTitle_Click();
    EXPECT_EQ(g->state().curve_names[3], " flow ");
    EXPECT_EQ(g->cmbX->itemText(2), " flow ");
    EXPECT_EQ(g->lstCurves->item(1)->text(), " flow ");
    EXPECT_EQ(dialogs.inputs.back().title, "Kestrane Guide");
}

TEST_F(GraphCommands, DerivedCurveAsksForANameAndAnExpressionUntilBothAreGood)
{
    kes::frmGraph* g = started_graph(2, 4);
    // The answers are used in order. The name is refused as a duplicate of x and as invalid, then
    // Y1 is taken. The expression is refused for the unknown q and for a syntax error, then "y1*2
    // " is taken. The curve is named from both, with the trailing blank dropped.
    dialogs.input_answers = {"x", "a b", "Y1", "q*2", "(y1", "y1*2 "};
    g->mnuCurvesItem_Click(10);
    EXPECT_EQ(message_texts(), QStringList({"'x' is not a unique variable name", "'a b' is not a valid variable name",
                                            "'q' is not a known scatter curve name",
                                            dialogs.messages[3].text}));
    EXPECT_TRUE(dialogs.messages[3].text.startsWith("Syntax Error: "));
    // Each re-ask proposes the refused answer as its default text.
    EXPECT_EQ(dialogs.inputs[1].default_text, "x") << "asked again with the refused answer";
    EXPECT_EQ(dialogs.inputs[0].title, "Add derived scatter curve");
    const kes::GraphState& s = g->state();
    ASSERT_EQ(s.n_curves, 3);
    EXPECT_EQ(s.curve_names[4], "Y1 = y1*2");
    EXPECT_TRUE(s.curve_visible[3]);
    // The new curve is row 4 of curve_data, point for point twice y1 (row 2). The sorted copy
    // grows to four rows with it.
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(s.curve_data(4, p), 2 * s.curve_data(2, p));
    EXPECT_EQ(s.sorted_data.rows(), 4);
    EXPECT_EQ(s.y_max, 18);
    EXPECT_EQ(g->lstCurves->count(), 3);

    // A derived curve cannot serve as a variable by its short name.
    dialogs.messages.clear();
    // Y1 is known only as the derived curve's full name, so Y1 + x is refused as an unknown
    // variable.
    dialogs.input_answers = {"d2", "Y1 + x"};
    g->mnuCurvesItem_Click(10);
    EXPECT_EQ(message_texts(), QStringList{"'Y1' is not a known scatter curve name"});
    EXPECT_EQ(s.n_curves, 3);
}

TEST_F(GraphCommands, ADerivedCurveThatFailsPartWayKeepsItsZerosAndTheOrdersAsWide)
{
    // y1 = 0, 1, 4, 9, so point 3 divides by zero. Points 1 and 2 are 1 / -4 = -0.25 and 1 / -3,
    // points 3 and 4 stay 0, n_curves stays 2, and both orders still grow to three rows.
    kes::frmGraph* g = started_graph(1, 4);  // y1 = 0, 1, 4, 9
    dialogs.input_answers = {"r", "1/(y1 - 4)"};
    g->mnuCurvesItem_Click(10);
    ASSERT_EQ(message_texts(),
              QStringList{"Error found while evaluating derived curve.\rPlease close the current graph window."});
    EXPECT_EQ(dialogs.messages[0].title, "Fatal Error");
    const kes::GraphState& s = g->state();
    EXPECT_EQ(s.n_curves, 2);
    EXPECT_EQ(s.curve_data(3, 1), -0.25);
    EXPECT_EQ(s.curve_data(3, 2), -1.0 / 3);
    EXPECT_EQ(s.curve_data(3, 3), 0);
    EXPECT_EQ(s.curve_data(3, 4), 0);
    EXPECT_EQ(s.sorted_data.rows(), 3);
    EXPECT_EQ(s.unsorted_data.rows(), 3);
    EXPECT_EQ(s.sorted_data(3, 1), 0);
    // The window goes on working: the x list and a redraw.
    g->cmbX_Click();
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// A derived curve is computed in columns: over several blocks of points it gives, point for
// point, what each point evaluated in turn gives, stopping at the same first failure (beyond
// the first block too), with rand drawn in the same order.
TEST_F(GraphCommands, ADerivedCurveGivesWhatEachPointEvaluatedInTurnGives)
{
    // The expressions cover divisions, logs, roots, exponentials, conditionals, rand and a
    // constant. Some fail on the generated data, possibly only after the first block of points.
    const char* expressions[] = {"y1 / y2 + x",          "ln(x) + y1",           "1/(x - 650) + y2",
                                 "sqrt(y1 - 40000)",     "if x > 300 then y1 / y2 else x", "exp(x + 50) - y1",
                                 "rand(1) * x + y2",     "if x < 400 then y1 else 1/(x - 555)", "2"};
    for (const char* expression : expressions) {
        dialogs.messages.clear();
        kes::frmGraph* g = started_graph(2, 700);
        const kes::GraphState& s = g->state();
        // Each point in turn, from the expression's text.
        kes::reseed_rand(5);
        kes::clsParse reference;
        // Expected values are indexed 1 to 700. After the first failure the loop stops and those
        // points stay 0.
        std::vector<double> expected(701, 0.0);
        bool failed = false;
        for (int p = 1; p <= 700 && !failed; ++p) {
            reference.modify_add_var_value("x", s.curve_data(1, p));
            reference.modify_add_var_value("y1", s.curve_data(2, p));
            reference.modify_add_var_value("y2", s.curve_data(3, p));
            bool ok = false;
            std::string message;
            reference.Solve_expression(expression, ok, message, expected[p]);
            failed = !ok;
            if (failed) expected[p] = 0;
        }
        // The draw after the reference run is compared with the draw after the window's run, to
        // check both drew rand the same number of times.
        const double next_draw = kes::rand_value(1);

        kes::reseed_rand(5);
        dialogs.input_answers = {"d", expression};
        g->mnuCurvesItem_Click(10);
        EXPECT_EQ(message_texts().size(), failed ? 1 : 0) << expression;
        ASSERT_EQ(s.n_curves, 3) << expression;
        // Every point, failed ones included, must equal the one-at-a-time result bit for bit.
        for (int p = 1; p <= 700; ++p) ASSERT_EQ(s.curve_data(4, p), expected[p]) << expression << " at point " << p;
        EXPECT_EQ(kes::rand_value(1), next_draw) << expression;
    }
}

}  // namespace
