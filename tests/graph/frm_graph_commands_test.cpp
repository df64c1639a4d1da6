#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "graph/GraphPicture.h"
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
#include <QPushButton>
#include <QRadioButton>

namespace {

class GraphCommands : public GraphWindowTest {};

// ---- Menus

TEST_F(GraphCommands, MenuBarItemsWithTheirIndexesCaptionsShortcutsAndMarks)
{
    kes::frmGraph* g = started_graph();
    QStringList bar;
    for (const QAction* menu : g->menuBar()->actions()) bar << menu->text();
    EXPECT_EQ(bar, QStringList({"&Graph", "D&esign", "&Curves", "&Xaxis", "&Yaxis", "&Restore xy", "Gri&d", "&Window",
                                "&Help"}));
    using Item = QAction* (kes::frmGraph::*)(int) const;
    const struct {
        Item menu;
        int index;
        const char* caption;  // "-" for a separator
        const char* shortcut;
        int checked;  // -1 no mark
    } items[] = {
        {&kes::frmGraph::mnuG, 0, "&Refresh", "", -1},
        {&kes::frmGraph::mnuG, 1, "&Print", "Ctrl+P", -1},
        {&kes::frmGraph::mnuG, 2, "Copy", "Ctrl+C", -1},
        {&kes::frmGraph::mnuG, 3, "&Save", "Ctrl+S", -1},
        {&kes::frmGraph::mnuG, 4, "Save &As...", "", -1},
        {&kes::frmGraph::mnuG, 5, "-", "", -1},
        {&kes::frmGraph::mnuG, 14, "&Close", "Ctrl+X", -1},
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
        {&kes::frmGraph::mnuYItem, 4, "Sci Lables", "", -1},
        {&kes::frmGraph::mnuYItem, 5, "Eng Lables", "", -1},
        {&kes::frmGraph::mnuYItem, 7, "Zoom", "", 0},
        {&kes::frmGraph::mnuGrid, 1, "&Y axis", "", 0},
        {&kes::frmGraph::mnuGrid, 2, "&X axis", "", 0},
        {&kes::frmGraph::mnuGrid, 4, "Axis Ticks...", "", -1},
        {&kes::frmGraph::mnuWindowItem, 3, "&Arrange Icons", "", -1},
        {&kes::frmGraph::mnuWindowItem, 5, "Windows", "", -1},
        {&kes::frmGraph::mnuHelpItem, 1, "Contents", "F3", -1},
        {&kes::frmGraph::mnuHelpItem, 2, "&About...", "", -1},
    };
    for (const auto& item : items) {
        const QAction* action = (g->*item.menu)(item.index);
        ASSERT_NE(action, nullptr) << item.caption;
        if (QLatin1String(item.caption) == QLatin1String("-")) {
            EXPECT_TRUE(action->isSeparator()) << item.index;
            continue;
        }
        EXPECT_EQ(action->text(), item.caption);
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(item.shortcut))) << item.caption;
        EXPECT_EQ(action->isCheckable() ? int(action->isChecked()) : -1, item.checked) << item.caption;
    }
    EXPECT_EQ(g->mnuG(6), nullptr);
    EXPECT_EQ(g->mnuInsertTitle->text(), "Change...");
    EXPECT_EQ(g->mnuRemoveSubTitle->text(), "Remove");
    EXPECT_FALSE(g->menuBar()->actions().contains(g->mnuPopup->menuAction()));
}

TEST_F(GraphCommands, MenuStatesFollowTheFlagsAsEachMenuOpens)
{
    kes::frmGraph* g = started_graph();
    g->mnuGraphHeader_Click();
    EXPECT_TRUE(g->mnuG(3)->isEnabled());
    g->state().graph_saved = true;
    g->mnuGraphHeader_Click();
    EXPECT_FALSE(g->mnuG(3)->isEnabled());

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
    const InputCase cases[] = {
        {"marker 301", marker, "301", m, 301, "", 0},
        {"marker 301.5", marker, "301.5", m, 40, not_legal, 0},
        {"marker 0", marker, "0", m, 40, not_legal, 0},
        {"marker 0.4", marker, "0.4", m, 0, "", 0},
        {"marker cancelled", marker, "", m, 40, not_legal, 0},
        {"marker text", marker, "big", m, 40, not_legal, 0},
        {"width 4", width, "4", w, 4, "", 0},
        {"width 1", width, "1", w, 1, "", 0},
        {"width 2.5 as typed", width, "2.5", w, 2.5, "", 0},
        {"width 4.5", width, "4.5", w, 1, "", 1},
        {"width 0.9", width, "0.9", w, 1, "", 1},
        {"width cancelled", width, "", w, 1, "", 1},
        {"border 2.5 rounded", border, "2.5", b, 2, "", 0},
        {"ticks 5", ticks, "5", t, 5, "", 0},
        {"ticks 200", ticks, "200", t, 200, "", 0},
        {"ticks 5.5", ticks, "5.5", t, 6, "", 0},
        {"ticks 4.9", ticks, "4.9", t, 10, ticks_message, 0},
        {"ticks 200.1", ticks, "200.1", t, 10, ticks_message, 0},
        {"ticks cancelled", ticks, "", t, 10, ticks_message, 0},
        {"margin 300abc", left, "300abc", l, 300, "", 0},
        {"margin as wide as the plot", left, "8400", l, 800, "Invalid data entry.", 0},
        {"margin cancelled", left, "", l, 800, "", 0},
        {"x max not a number", x_max, "top", xm, 4, not_legal, 0},
        {"x max below x min", x_max, "-7", xm, -7, "", 0},
    };
    for (const InputCase& c : cases) {
        kes::frmGraph* g = started_graph();
        ASSERT_EQ(g->state().plot_width, 8400) << "the plot box the margin case is written for";
        dialogs.messages.clear();
        beeps = 0;
        dialogs.input_answers.push_back(c.answer);
        c.command(g);
        EXPECT_EQ(c.read(g->state()), c.expected) << c.what;
        EXPECT_EQ(message_texts().join(""), c.message) << c.what;
        EXPECT_EQ(beeps, c.beeps) << c.what;
        if (QLatin1String(c.message) == QLatin1String(not_legal)) {
            EXPECT_TRUE(dialogs.messages[0].beep);
            EXPECT_EQ(dialogs.messages[0].title, "Kestrane GUIDE");
        }
        delete g->parentWidget();
    }
    // What each box asked.
    ASSERT_GE(dialogs.inputs.size(), 5u);
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter the data point marker size (value should be between 1-300).");
    EXPECT_EQ(dialogs.inputs[0].default_text, " 40");
}

TEST_F(GraphCommands, AnAxisBoundIsProposedWithAllItsDigits)
{
    // OK on the proposed text must keep the bound as it is, however small or long it is.
    for (const char* typed : {"0.000123456789", "-2.5e-7", "1234567.891"}) {
        kes::frmGraph* g = started_graph();
        dialogs.inputs.clear();
        dialogs.input_answers.push_back(typed);
        g->mnuYItem_Click(1);
        const double bound = g->state().y_max;
        ASSERT_EQ(bound, kes::leading_number(typed)) << typed;
        g->mnuYItem_Click(1);  // unscripted: cancelled, after the proposal was recorded
        ASSERT_EQ(dialogs.inputs.size(), 2u);
        EXPECT_EQ(kes::leading_number(dialogs.inputs[1].default_text), bound) << dialogs.inputs[1].default_text.toStdString();
        delete g->parentWidget();
    }
}

TEST_F(GraphCommands, AxisBoundsThatLeaveNoAxisToDrawAreRefusedAndTheOldBoundKept)
{
    kes::frmGraph* g = started_graph();
    kes::GraphState& s = g->state();
    const double x_max = s.x_max;
    dialogs.input_answers.push_back(kes::full_number_text(s.x_min));
    g->mnuXItem_Click(1);
    EXPECT_EQ(message_texts(), QStringList{"The x axis bounds are equal: enter two different bounds."});
    EXPECT_EQ(s.x_max, x_max);

    dialogs.messages.clear();
    dialogs.input_answers.push_back("1e308");
    g->mnuYItem_Click(1);
    EXPECT_TRUE(dialogs.messages.empty()) << "a large bound that leaves a length is drawn";
    dialogs.input_answers.push_back("-1e308");
    const double y_min = s.y_min;
    g->mnuYItem_Click(2);
    EXPECT_EQ(message_texts(), QStringList{"The y axis bounds are too far apart: the length between them is beyond "
                                           "the range of numbers."});
    EXPECT_EQ(s.y_min, y_min);
    EXPECT_EQ(g->windowTitle(), "Test Graph");
}

TEST_F(GraphCommands, FlagsSortGridsAndRestore)
{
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
    g->mnuXSciLables_Click(1);
    g->mnuYEngLables_Click(2);
    EXPECT_EQ(g->state().x_label_format, "0");
    EXPECT_EQ(g->state().y_label_format, "0.00e+0");
    dialogs.input_answers.push_back("time");
    g->mnuXItem_Click(6);
    EXPECT_EQ(g->state().curve_names[1], "time");
    EXPECT_EQ(g->cmbX->currentText(), "time");
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter x axis title.");
}

TEST_F(GraphCommands, FontsAreChosenInTheFontDialog)
{
    kes::frmGraph* g = started_graph();
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSizeF(12);
    chosen.setItalic(true);
    dialogs.font_answers.push_back(chosen);
    g->mnuFormatItem_Click(5);
    EXPECT_EQ(g->state().title_font, (kes::font_spec{"DejaVu Serif", false, true, 12}));
    g->state().graph_saved = true;
    g->mnuFormatItem_Click(7);  // cancelled: the font stays, the graph is drawn again
    EXPECT_EQ(g->state().axis_font, (kes::font_spec{"Arial", false, false, 6.75}));
    EXPECT_FALSE(g->state().graph_saved);
    EXPECT_EQ(dialogs.font_requests, 2);
}

// ---- Closing

TEST_F(GraphCommands, ClosingAnUnsavedGraphAsksAndYesClosesOnlyWhenSaved)
{
    set_setting("Graph_query_unload_save", true);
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
        dialogs.messages.clear();
        dialogs.message_answers.push_back(c.answer);
        if (!c.save_to.isEmpty()) dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(temp_path(c.save_to)));
        const QPointer<kes::frmGraph> window = g;
        g->mnuG_Click(14);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), c.closes) << c.what;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
        EXPECT_EQ(kes::test::without_work_name(dialogs.messages[0].text),
                  "The graph was not saved. Do you want to save it before closing ?");
        EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNoCancel);
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Question);
        if (window) delete window->parentWidget();
    }
    EXPECT_EQ(panel(1), "No File  ");
    EXPECT_EQ(panel(2), "No Title ");

    // Saved, or with the setting off: no question.
    kes::frmGraph* g = started_graph();
    g->state().graph_saved = true;
    dialogs.messages.clear();
    g->mnuG_Click(14);
    set_setting("Graph_query_unload_save", false);
    started_graph()->mnuG_Click(14);
    EXPECT_TRUE(dialogs.messages.empty());
}

// ---- Print and copy

TEST_F(GraphCommands, PrintsToThePrinterChosenAndCopiesThePicture)
{
    kes::frmGraph* g = started_graph(3, 50);
    const QString pdf = temp_path("graph.pdf");
    dialogs.print_answers.push_back(pdf);
    g->mnuG_Click(1);
    EXPECT_EQ(kes::test::pdf_page_count(pdf), 1);
    EXPECT_GT(kes::test::file_bytes(pdf).size(), 2000);
    g->mnuG_Click(1);  // cancelled: nothing printed, nothing said
    EXPECT_TRUE(dialogs.messages.empty());

    g->mnuG_Click(2);
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(clipboard.image.size(), g->PicGraph->size());
    // The copy shows what the window shows: the first curve's colour is on it.
    int navy = 0;
    for (int yy = 0; yy < clipboard.image.height(); ++yy) {
        for (int xx = 0; xx < clipboard.image.width(); ++xx) {
            const QColor c = clipboard.image.pixelColor(xx, yy);
            if (c.red() < 60 && c.green() < 60 && c.blue() > 90) ++navy;
        }
    }
    EXPECT_GT(navy, 100);
}

// ---- Titles and the boxes

TEST_F(GraphCommands, DraggedBoxesLandWhereTheirGrabPointIsReleased)
{
    kes::frmGraph* g = started_graph();
    kes::GraphState& s = g->state();
    g->picLegend_MouseDown(Qt::LeftButton, {}, 100, 50);
    g->PicGraph_DragDrop(g->picLegend, 2000, 1500);
    EXPECT_EQ(s.legend_box.left, 1900);
    EXPECT_EQ(s.legend_box.top, 1450);
    EXPECT_FALSE(s.graph_saved);

    // The title released over the legend moves to the point under the mouse.
    g->imgTitle_MouseDown(Qt::LeftButton, {}, 10, 5);
    g->picLegend_DragDrop(g->imgTitle, 30, 40);
    EXPECT_EQ(s.title_box.left, 1900 + 30 - 10);
    EXPECT_EQ(s.title_box.top, 1450 + 40 - 5);
    EXPECT_EQ(s.legend_box.left, 1900);

    // Anything else dropped moves nothing.
    const kes::box_geometry subtitle = s.subtitle_box;
    g->PicGraph_DragDrop(g->lstCurves, 10, 10);
    EXPECT_EQ(s.subtitle_box, subtitle);
    EXPECT_EQ(g->picLegend->pos(), QPoint(kes::twips_to_pixels(1900), kes::twips_to_pixels(1450)));
}

TEST_F(GraphCommands, ABoxCountsOnlyWhenDroppedInItsOwnWindow)
{
    kes::frmGraph* first = started_graph();
    kes::frmGraph* second = started_graph();
    for (kes::frmGraph* g : {first, second}) g->state().graph_saved = true;
    const kes::GraphState before = second->state();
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
    g->Form_Activate();
    g->imgTitle_DblClick();  // cancelled
    EXPECT_EQ(g->state().graph_title, "Graph Title");
    EXPECT_EQ(panel(2), "No Title ");
    dialogs.input_answers.push_back("Flash drum");
    g->mnuPopupItem_Click(13);
    EXPECT_EQ(g->state().graph_title, "Flash drum");
    EXPECT_EQ(panel(2), "Flash drum");
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter new title.");
    EXPECT_EQ(dialogs.inputs.back().title, "Kestrane Graph");
    dialogs.input_answers.push_back("second line");
    g->imgSubTitle_DblClick();
    EXPECT_EQ(g->state().graph_subtitle, "second line");
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter new sub title. ");
    g->mnuRemoveTitle_Click();
    EXPECT_TRUE(g->state().graph_title.isEmpty());
    EXPECT_EQ(g->state().title_box.width, 0);
}

TEST_F(GraphCommands, RightButtonOnThePictureOpensThePopup)
{
    kes::frmGraph* g = started_graph();
    g->PicGraph_MouseUp(Qt::LeftButton, {}, 100, 100);
    EXPECT_FALSE(g->mnuPopup->isVisible());
    g->PicGraph_MouseUp(Qt::RightButton, {}, 100, 100);
    EXPECT_TRUE(g->mnuPopup->isVisible());
    g->mnuPopup->hide();
    g->picLegend_DblClick();
    EXPECT_TRUE(g->picBottom->isVisible());
    g->imgClose_Click();
    EXPECT_FALSE(g->picBottom->isVisible());
}

// ---- The curve list

TEST_F(GraphCommands, FunctionCurvesAreCheckedAndLimitedToThirty)
{
    kes::frmGraph* g = started_graph();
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
    g->cmdEditFunc_Click();  // cancelled
    EXPECT_EQ(dialogs.inputs.size(), asked + 1);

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
    dialogs.input_answers = {"x", "a b", "Y1", "q*2", "(y1", "y1*2 "};
    g->mnuCurvesItem_Click(10);
    EXPECT_EQ(message_texts(), QStringList({"'x' is not a unique variable name", "'a b' is not a valid variable name",
                                            "'q' is not a known scatter curve name",
                                            dialogs.messages[3].text}));
    EXPECT_TRUE(dialogs.messages[3].text.startsWith("Syntax Error: "));
    EXPECT_EQ(dialogs.inputs[1].default_text, "x") << "asked again with the refused answer";
    EXPECT_EQ(dialogs.inputs[0].title, "Add derived scatter curve");
    const kes::GraphState& s = g->state();
    ASSERT_EQ(s.n_curves, 3);
    EXPECT_EQ(s.curve_names[4], "Y1 = y1*2");
    EXPECT_TRUE(s.curve_visible[3]);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(s.curve_data(4, p), 2 * s.curve_data(2, p));
    EXPECT_EQ(s.sorted_data.rows(), 4);
    EXPECT_EQ(s.y_max, 18);
    EXPECT_EQ(g->lstCurves->count(), 3);

    // A derived curve cannot serve as a variable by its short name.
    dialogs.messages.clear();
    dialogs.input_answers = {"d2", "Y1 + x"};
    g->mnuCurvesItem_Click(10);
    EXPECT_EQ(message_texts(), QStringList{"'Y1' is not a known scatter curve name"});
    EXPECT_EQ(s.n_curves, 3);
}

TEST_F(GraphCommands, ADerivedCurveThatFailsPartWayKeepsItsZerosAndTheOrdersAsWide)
{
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
        const double next_draw = kes::rand_value(1);

        kes::reseed_rand(5);
        dialogs.input_answers = {"d", expression};
        g->mnuCurvesItem_Click(10);
        EXPECT_EQ(message_texts().size(), failed ? 1 : 0) << expression;
        ASSERT_EQ(s.n_curves, 3) << expression;
        for (int p = 1; p <= 700; ++p) ASSERT_EQ(s.curve_data(4, p), expected[p]) << expression << " at point " << p;
        EXPECT_EQ(kes::rand_value(1), next_draw) << expression;
    }
}

}  // namespace
