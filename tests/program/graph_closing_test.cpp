// A graph is never closed with a change lost: every way of closing a graph window asks about a
// changed graph, with the window in front and named; Cancel keeps it. A graph the program drew
// and nobody changed can be drawn again: it closes without a question. The keys as the keyboard
// sends them, the commands as their items run them.

#include "tests/program/program_test_support.h"
#include "tests/program/result_windows_support.h"

#include "app/basGeneral_Lib.h"
#include "app/frmSolution.h"
#include "deq/frmDEQ.h"
#include "graph/GraphPicture.h"
#include "graph/frmGraph.h"
#include "nle/frmNLE.h"
#include "regression/DegreeList.h"
#include "regression/RegressionPart.h"
#include "table/frmRGT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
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

TEST_F(GraphClosing, OnlyTheUsersWorkIsAskedAbout)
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

    // A graph a window made and nobody changed closes without a question unless the user set
    // "Query for save on close"; any change of what it draws asks, a reading changed in place
    // included.
    const struct {
        const char* what;
        bool query_setting;
        std::function<void(GraphClosing&, kes::frmGraph*)> change;
        bool asks;
    } cases[] = {
        {"made, setting on", true, nullptr, true},
        {"made, setting off", false, nullptr, false},
        {"a bound changed, setting off", false,
         [](GraphClosing& t, kes::frmGraph* g) {
             t.dialogs.input_answers.push_back(QStringLiteral("200"));
             g->mnuYItem(1)->trigger();
         },
         true},
        {"a title given, setting on", true, [](GraphClosing& t, kes::frmGraph* g) { t.change_title(g, "Readings"); },
         true},
        {"a reading changed in place", true,
         [](GraphClosing&, kes::frmGraph* g) {
             for (kes::Mat* data : {&g->state().curve_data, &g->state().sorted_data, &g->state().unsorted_data})
                 (*data)(2, 5) += 1;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("Graph_query_unload_save"), c.query_setting);
        graph = made_graph();
        if (c.change) c.change(*this, graph);
        dialogs.messages.clear();
        dialogs.message_answers = {kes::MsgResult::Cancel};
        key_on_graph(graph, Qt::Key_W, Qt::ControlModifier, QStringLiteral("\x17"));
        EXPECT_EQ(!dialogs.messages.empty(), c.asks);
        EXPECT_EQ(graph.isNull(), !c.asks);
        if (c.asks) {
            ASSERT_EQ(questions().size(), 1);
            EXPECT_TRUE(questions()[0].startsWith("The graph was not saved. Do you want to save it before closing ?\r\r"
                                                  "Graph: \""));
        }
        if (graph) delete graph->parentWidget();
    }
}

// Every window the program drew for the user and nobody changed can be drawn again: a range
// search's graph and report, an integration's table, graph and report, three fits with their
// graphs, residuals and reports, and a scatter graph all close at Exit without a question.
TEST_F(GraphClosing, WindowsTheProgramDrewCloseAtExitWithoutAQuestion)
{
    kes::install_numerics_hooks();

    press_toolbar_button("NLE");
    auto* nle = active<kes::frmNLE>();
    ask_range_search_with_graph(*nle);
    nle->set_problem_saved(true);  // as opened from its file
    nle->mnuSolutionItem_Click(1);
    settle();

    press_toolbar_button("DEQ");
    auto* deq = active<kes::frmDEQ>();
    ask_integration_with_every_output(*deq);
    deq->mnuSolutionItem_Click(1);
    settle();

    press_toolbar_button("REG");
    auto* table = active<kes::frmRGT>();
    table->file_open(true, write_temp_file(QStringLiteral("line.kes"), kLineReadingsTable));
    auto* part = dynamic_cast<kes::RegressionPart*>(table->regression_tabs());
    ASSERT_NE(part, nullptr);
    table->sstMainTable->setCurrentIndex(1);
    for (QCheckBox* output : {part->chkReport, part->chkGraph, part->chkResiduals}) output->setChecked(true);
    for (int page = 0; page < 3; ++page) {
        part->sstReg->setCurrentIndex(page);
        if (page == 0) {
            part->cmbPolDepVar->setCurrentText(QStringLiteral("y"));
            part->cmbPolIndepVar->setCurrentText(QStringLiteral("x"));
            part->lstPolDegree->clearSelection();
            part->lstPolDegree->setSelected(0, true);
        } else if (page == 1) {
            part->cmbMLDepVar->setCurrentText(QStringLiteral("y"));
            part->cmbMLDepVar_Click();
        }
        table->cmdSolve_Click();
        settle();
    }
    table->sstMainTable->setCurrentIndex(3);
    part->cmbGraphXVar->setCurrentText(QStringLiteral("x"));
    part->cmbGraphXVar_Click();
    part->lstGraphYVars->item(0)->setSelected(true);
    table->cmdSolve_Click();
    settle();

    int graphs = 0;
    int reports = 0;
    for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList()) {
        graphs += qobject_cast<kes::frmGraph*>(frame->widget()) ? 1 : 0;
        reports += qobject_cast<kes::frmSolution*>(frame->widget()) ? 1 : 0;
    }
    ASSERT_EQ(graphs, 1 + 1 + 2 + 2 + 3 + 1) << questions().join('\n').toStdString();
    ASSERT_EQ(reports, 1 + 1 + 3);
    dialogs.messages.clear();
    dialogs.message_answers = {kes::MsgResult::Cancel};
    main_window->mnuFileItem(13)->trigger();
    settle();
    EXPECT_EQ(questions(), QStringList());
    EXPECT_EQ(program_ends, 1);
}

}  // namespace

namespace {

// A graph saved after its window was resized writes its boxes' places as whole twips, as the file
// reads them and the window shows them; opened and saved again unchanged, it writes the same bytes.
TEST_F(GraphClosing, ABoxMovedByAResizeIsWrittenAsItReadsBack)
{
    kes::frmGraph* graph = made_graph();
    QWidget* frame = graph->parentWidget();
    frame->resize(frame->width() * 7 / 9 + 3, frame->height() * 5 / 7 + 1);
    settle();
    const QString first = temp_path(QStringLiteral("resized.kgf"));
    ASSERT_TRUE(graph->save_graph_file(first));
    const QByteArray bytes = file_bytes(first);
    const QList<QByteArray> lines = bytes.split('\n');
    for (int line = 15; line <= 22; ++line) {
        // Lines 15 to 20 the boxes' tops and lefts, 21 and 22 the window's height and width.
        const QByteArray field = lines.at(line - 1).trimmed();
        bool whole = false;
        field.toInt(&whole);
        EXPECT_TRUE(whole) << "line " << line << ": " << field.toStdString();
    }
    const kes::box_geometry& legend = graph->state().legend_box;
    EXPECT_EQ(lines.at(19).trimmed().toInt(), static_cast<int>(kes::round_half_even(legend.left)));

    kes::frmGraph* reopened = opened_graph(first);
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened, graph);
    const QString second = temp_path(QStringLiteral("again.kgf"));
    ASSERT_TRUE(reopened->save_graph_file(second));
    EXPECT_EQ(file_bytes(second), bytes);
}

}  // namespace
