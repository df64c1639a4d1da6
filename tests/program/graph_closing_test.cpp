// A graph is never closed with a change lost: every way of closing a graph window asks about a
// changed graph (and one a window made and nobody saved), with the window in front and named;
// Cancel keeps it. The keys as the keyboard sends them, the commands as their items run them.

#include "tests/program/program_test_support.h"

#include "app/basGeneral_Lib.h"
#include "graph/GraphPicture.h"
#include "graph/frmGraph.h"

#include <QMenu>
#include <QtTest/QTest>

#include <functional>

namespace {

using kes::test::file_bytes;

class GraphClosing : public ProgramTest {
public:
    // A graph as a window hands one over: ten readings, never saved.
    kes::frmGraph* made_graph()
    {
        kes::frmGraph* graph = kes::show_new_graph_window();
        kes::Mat y(1, 10);
        kes::Vec x(10);
        for (int p = 1; p <= 10; ++p) {
            x(p) = p;
            y(1, p) = p * p;
        }
        graph->scatter_graph_form_startup(y, x, 10, 1, QStringLiteral("Readings"), QStringLiteral("x"),
                                          {QString(), QStringLiteral("y")}, 0, {QString()}, true, true);
        settle();
        return graph;
    }

    // The graph of the file, opened as File > Open opens it: the active window.
    kes::frmGraph* opened_graph(const QString& path)
    {
        kes::open_file(path);
        settle();
        return qobject_cast<kes::frmGraph*>(main_window->active_child());
    }

    // The graph brought to the front, a click on its picture as the desktop delivers it, then the
    // key to what has the focus.
    void key_on_graph(kes::frmGraph* graph, int key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        main_window->show_window(graph);
        settle();
        QWidget* top = graph->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          graph->PicGraph->mapTo(top, QPoint(graph->PicGraph->width() / 2, 4)));
        settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == graph || graph->isAncestorOf(focus))
            << (focus ? focus->metaObject()->className() : "no focus") << " " << (QApplication::activeWindow() ? "active" : "inactive");
        type_key(key, modifiers, text);
        settle();
    }

    void change_title(kes::frmGraph* graph, const QString& title)
    {
        dialogs.input_answers.push_back(title);
        graph->mnuInsertTitle->trigger();
    }

    QStringList questions() const { return kes::test::message_texts(dialogs); }
};

TEST_F(GraphClosing, EveryWayOfClosingAsksAboutAChangeAndCancelKeepsTheGraph)
{
    const QString path = temp_path(QStringLiteral("readings.kgf"));
    {
        kes::frmGraph* graph = made_graph();
        ASSERT_TRUE(graph->save_graph_file(path));
        delete graph->parentWidget();
    }
    const QByteArray saved = file_bytes(path);
    // The question names the graph by its title and its file.
    const QString question = QStringLiteral("The graph was not saved. Do you want to save it before closing ?\r\r"
                                            "Graph: \"Changed\", file readings.kgf");

    const struct {
        const char* how;
        std::function<void(GraphClosing&, kes::frmGraph*)> close;
    } ways[] = {
        {"menu Close", [](GraphClosing&, kes::frmGraph* g) { g->mnuG(14)->trigger(); }},
        {"Ctrl+W", [](GraphClosing& t, kes::frmGraph* g) { t.key_on_graph(g, Qt::Key_W, Qt::ControlModifier, "\x17"); }},
        {"Ctrl+F4", [](GraphClosing& t, kes::frmGraph* g) { t.key_on_graph(g, Qt::Key_F4, Qt::ControlModifier, ""); }},
        {"close box", [](GraphClosing&, kes::frmGraph* g) { g->parentWidget()->close(); }},
        {"Close All", [](GraphClosing&, kes::frmGraph* g) { g->mnuG(15)->trigger(); }},
        {"Exit", [](GraphClosing&, kes::frmGraph* g) { g->mnuG(17)->trigger(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // The changed graph between two unchanged ones, an older one in front: Close All and Exit
        // close the newer one without a word and ask about the changed one, brought to the front.
        const QPointer<kes::frmGraph> older = opened_graph(path);
        const QPointer<kes::frmGraph> graph = opened_graph(path);
        ASSERT_TRUE(graph);
        change_title(graph, QStringLiteral("Changed"));
        const QPointer<kes::frmGraph> newer = opened_graph(path);
        ASSERT_TRUE(older && newer && older != graph && newer != graph);
        main_window->show_window(older);
        settle();
        dialogs.messages.clear();
        dialogs.message_answers = {kes::MsgResult::Cancel};
        way.close(*this, graph);
        settle();
        ASSERT_TRUE(graph) << "Cancel keeps the graph";
        EXPECT_EQ(questions(), QStringList{question});
        EXPECT_EQ(dialogs.messages.at(0).buttons, kes::MsgButtons::YesNoCancel);
        EXPECT_EQ(main_window->active_child(), graph.data()) << "the graph asked about is in front";
        EXPECT_EQ(graph->state().graph_title, "Changed");
        EXPECT_EQ(program_ends, 0);
        EXPECT_EQ(file_bytes(path), saved);
        for (const QPointer<kes::frmGraph>& g : {older, graph, newer})
            if (g) delete g->parentWidget();
    }

    // Ctrl+X is no close key: the window stays and nothing is asked.
    kes::frmGraph* graph = opened_graph(path);
    change_title(graph, QStringLiteral("Changed"));
    dialogs.messages.clear();
    const QPointer<kes::frmGraph> kept = graph;
    key_on_graph(graph, Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(dialogs.messages.empty());

    // No closes without saving; Yes saves the change and closes.
    dialogs.message_answers = {kes::MsgResult::No};
    key_on_graph(graph, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
    EXPECT_FALSE(kept);
    EXPECT_EQ(file_bytes(path), saved);
    graph = opened_graph(path);
    change_title(graph, QStringLiteral("Kept"));
    dialogs.message_answers = {kes::MsgResult::Yes};
    const QPointer<kes::frmGraph> saving = graph;
    graph->mnuG(14)->trigger();
    settle();
    EXPECT_FALSE(saving);
    EXPECT_TRUE(file_bytes(path).contains("\r\nKept\r\n"));
}

TEST_F(GraphClosing, OnlyWorkIsAskedAboutAndAGraphAWindowMadeIsNotLostWhole)
{
    const QString path = temp_path(QStringLiteral("readings.kgf"));
    {
        kes::frmGraph* graph = made_graph();
        ASSERT_TRUE(graph->save_graph_file(path));
        delete graph->parentWidget();
    }
    dialogs.messages.clear();

    // A graph opened and looked at, resized, redrawn, its boxes left unchanged: nothing to ask.
    QPointer<kes::frmGraph> graph = opened_graph(path);
    graph->parentWidget()->resize(graph->parentWidget()->size() + QSize(160, 90));
    settle();
    graph->mnuG(0)->trigger();           // Refresh
    graph->mnuFormatItem(7)->trigger();  // Font..., cancelled
    graph->mnuXItem(6)->trigger();       // x axis title, cancelled
    graph->mnuYItem(1)->trigger();       // y max, cancelled
    dialogs.input_answers.push_back(kes::trim_blanks(kes::format_number(graph->state().y_max)));
    graph->mnuYItem(1)->trigger();       // y max, OK on the proposal
    graph->mnuCurvesItem(1)->trigger();  // Scatter Connected off...
    graph->mnuCurvesItem(1)->trigger();  // ...and on again
    graph->mnuG(14)->trigger();
    settle();
    EXPECT_FALSE(graph);
    EXPECT_TRUE(dialogs.messages.empty()) << questions().join('\n').toStdString();

    // A graph a window made and nobody saved asks, by default; so does a changed one when the
    // user turned that question off.
    const struct {
        const char* what;
        bool query_setting;
        bool change;
        bool asks;
    } cases[] = {
        {"made, default setting", true, false, true},
        {"made, setting off", false, false, false},
        {"made and changed, setting off", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("Graph_query_unload_save"), c.query_setting);
        graph = made_graph();
        if (c.change) {
            dialogs.input_answers.push_back(QStringLiteral("200"));
            graph->mnuYItem(1)->trigger();
        }
        dialogs.messages.clear();
        dialogs.message_answers = {kes::MsgResult::Cancel};
        key_on_graph(graph, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
        EXPECT_EQ(!dialogs.messages.empty(), c.asks);
        EXPECT_EQ(graph.isNull(), !c.asks);
        if (c.asks) {
            EXPECT_EQ(questions(), QStringList{"The graph was not saved. Do you want to save it before closing ?\r\r"
                                               "Graph: \"Readings\", not saved to a file yet"});
        }
        if (graph) delete graph->parentWidget();
    }
}

}  // namespace
