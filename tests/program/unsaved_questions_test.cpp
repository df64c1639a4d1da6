// A question about one window's unsaved work is asked with that window in front (restored when it
// was minimised) and names the work by its title and file, whichever command closes it: File >
// Exit, Close All, or the window's own Close.

#include "tests/program/program_test_support.h"

#include "app/basSettings.h"
#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "table/frmRGT.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>

namespace {

template <typename Window>
Window& as(QWidget& w)
{
    return static_cast<Window&>(w);
}

// What the main window showed as each question was asked: the window in front, and whether it
// was minimised.
struct AskedWith {
    QString text;
    QWidget* in_front = nullptr;
    bool minimised = false;
};

class WatchedDialogs : public kes::ScriptedDialogs {
public:
    std::function<void(const kes::MessageBoxRequest&)> on_question;

    kes::MsgResult message_box(const kes::MessageBoxRequest& request) override
    {
        if (on_question) on_question(request);
        return ScriptedDialogs::message_box(request);
    }
};

// A document window kind: its toolbar button, a file of its kind, how the window opens it, and
// the title command, which leaves the work unsaved under a new title.
struct Kind {
    const char* button;
    const char* closing_question;
    const char* work;  // the noun the question names the work by
    QByteArray file;
    std::function<void(QWidget&, const QString&)> open;
    std::function<QAction*(QWidget&)> title_item;
};

std::vector<Kind> kinds()
{
    return {
        {"NLE", "NLE Problem not saved. Do you want to save it before closing ?", "Problem",
         "Pair |KESVER05_1\r\na = 1 #\r\nb = 2 #\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmNLE>(w).nles_open(true, path); },
         [](QWidget& w) { return as<kes::frmNLE>(w).mnuEditItem(1); }},
        {"DEQ", "DEQ Problem not saved. Do you want to save it before closing ?", "Problem",
         "Pair |KESVER05_0\r\nd(y)/d(t) = -y #\r\nd(z)/d(t) = -z #\r\nt(0)=0\r\ny(0)=1\r\nz(0)=2\r\nt(f)=1\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmDEQ>(w).open_deq(true, path); },
         [](QWidget& w) { return as<kes::frmDEQ>(w).mnuEditItem(1); }},
        {"LEQ", "LEQ Problem not saved. Do you want to save it before closing ?", "Problem",
         "Pair\r\n1\r\nvarsnames==x,y,\r\n1\t1\t\r\n1\t-1\t\r\n2\t0\t\r\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmLEQ>(w).leq_open(true, path); },
         [](QWidget& w) { return as<kes::frmLEQ>(w).mnuEditItem(5); }},
        {"REG", "Data table not saved. Do you want to save it before closing ?", "Data table",
         "Table\r\n2  2 \r\nx\ty\r\n1\t2\r\n3\t4\r\n*\r\n\r\n\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmRGT>(w).file_open(true, path); },
         [](QWidget& w) { return as<kes::frmRGT>(w).mnuEditItem(6); }},
        {"OPT", "Problem not saved. Do you wish to save it now ?", "Problem",
         "Pair\r\n(x-1)^2 + h\r\nx(0) = 2 #\r\nh = 3 #\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmOPT>(w).opt_open(true, path); },
         [](QWidget& w) { return as<kes::frmOPT>(w).mnuEditItem(5); }},
    };
}

class UnsavedQuestions : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        asked.on_question = [this](const kes::MessageBoxRequest& request) {
            QMdiSubWindow* frame = main_window->mdiArea->activeSubWindow();
            questions.push_back({request.text, frame ? frame->widget() : nullptr, frame && frame->isMinimized()});
        };
    }

    // A window of the kind holding its file under the title "Pipe flow", unsaved.
    QWidget* unsaved_window(const Kind& kind)
    {
        press_toolbar_button(kind.button);
        QWidget* window = main_window->active_child();
        const QString path = write_temp_file(QStringLiteral("pipe.kes"), kind.file);
        kind.open(*window, path);
        asked.input_answers.push_back(QStringLiteral("Pipe flow"));
        kind.title_item(*window)->trigger();
        settle();
        return window;
    }

    // A saved nonlinear window.
    QWidget* saved_window()
    {
        press_toolbar_button("NLE");
        return main_window->active_child();
    }

    // The window put in front, as a click on it does.
    void put_in_front(QWidget* window)
    {
        main_window->show_window(window);
        settle();
        ASSERT_EQ(main_window->active_child(), window);
    }

    WatchedDialogs asked;  // made after the fixture's own, so it is the one in use
    std::vector<AskedWith> questions;
};

TEST_F(UnsavedQuestions, ExitAsksAboutAWindowBehindTheOthersWithItInFrontAndNamed)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.button);
        // The windows close the last opened first: the unsaved one is asked about while the
        // saved one, opened before it, is in front.
        QWidget* saved = saved_window();
        QWidget* unsaved = unsaved_window(kind);
        put_in_front(saved);
        questions.clear();
        asked.message_answers.push_back(kes::MsgResult::Cancel);
        main_window->mnuFileItem(13)->trigger();  // File > Exit
        settle();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].in_front, unsaved);
        EXPECT_EQ(questions[0].text, QString(kind.closing_question) + "\r\r" + kind.work +
                                         ": \"Pipe flow\", file pipe.kes");
        // Cancel keeps the program and both windows.
        EXPECT_EQ(program_ends, 0);
        EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 2);
        asked.message_answers.push_back(kes::MsgResult::No);
        main_window->close_all();
        settle();
        ASSERT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
    }
}

// Close All from another window, and a window's own Close from its Window list while minimised:
// the window is restored and in front when asked about, and a problem never saved says so.
TEST_F(UnsavedQuestions, AMinimisedWindowIsRestoredBeforeTheQuestion)
{
    const Kind nle = kinds().front();
    QWidget* saved = saved_window();
    QWidget* unsaved = unsaved_window(nle);
    auto* frame = qobject_cast<QMdiSubWindow*>(unsaved->parentWidget());
    frame->showMinimized();
    put_in_front(saved);
    asked.message_answers.push_back(kes::MsgResult::Cancel);
    as<kes::frmNLE>(*main_window->active_child()).mnuFileItem_Click(7);  // Close All
    settle();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].in_front, unsaved);
    EXPECT_FALSE(questions[0].minimised);
    settle();
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1) << "the saved window closed, the unsaved one stayed";

    // A new problem, never saved, closed on its own while minimised.
    questions.clear();
    press_toolbar_button("OPT");
    auto* opt = active<kes::frmOPT>();
    asked.input_answers.push_back(QStringLiteral("Fresh"));
    opt->mnuEditItem(5)->trigger();
    qobject_cast<QMdiSubWindow*>(opt->parentWidget())->showMinimized();
    settle();
    asked.message_answers.push_back(kes::MsgResult::No);
    opt->close();
    settle();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].in_front, opt);
    EXPECT_FALSE(questions[0].minimised);
    EXPECT_EQ(questions[0].text,
              "Problem not saved. Do you wish to save it now ?\r\rProblem: \"Fresh\", not saved to a file yet");
}

// A graph asks about its work the same way, when the setting has it ask.
TEST_F(UnsavedQuestions, AnUnsavedGraphIsBroughtForwardAndNamed)
{
    kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("Graph_query_unload_save"), true);
    QWidget* saved = saved_window();
    kes::frmGraph* graph = kes::show_new_graph_window();
    graph->scatter_graph_form_startup(kes::Mat{{1, 4, 9}}, kes::Vec{1, 2, 3}, 3, 1, "Growth", "x", {"", "y"}, 0,
                                      {""}, true, true);
    put_in_front(saved);
    asked.message_answers.push_back(kes::MsgResult::Cancel);
    main_window->mnuFileItem(13)->trigger();
    settle();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].in_front, graph);
    EXPECT_TRUE(questions[0].text.startsWith(
        "The graph was not saved. Do you want to save it before closing ?\r\rGraph: "))
        << questions[0].text.toStdString();
    EXPECT_TRUE(questions[0].text.endsWith(", not saved to a file yet")) << questions[0].text.toStdString();
    EXPECT_EQ(program_ends, 0);
}

}  // namespace
