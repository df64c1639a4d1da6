// A question about one window's unsaved work is asked with that window in front (restored when it
// was minimised) and names the work by its title and file, whichever command closes it: File >
// Exit, Close All, or the window's own Close.

#include "tests/program/program_test_support.h"

#include "app/basSettings.h"
#include "app/frmSolution.h"
#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "table/frmRGT.h"

#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

namespace {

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
struct QuestionedKind {
    const char* button;
    const char* closing_question;
    const char* work;  // the noun the question names the work by
    QByteArray file;
    std::function<void(QWidget&, const QString&)> open;
    std::function<QAction*(QWidget&)> title_item;
};

std::vector<QuestionedKind> kinds()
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
        {"OPT", "OPT Problem not saved. Do you want to save it before closing ?", "Problem",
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
    QWidget* unsaved_window(const QuestionedKind& kind)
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
    for (const QuestionedKind& kind : kinds()) {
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

// A file written for work without a title holds "No Title " in its place; opened again, the work
// still has none, and the closing question says so as it does before the first save.
TEST_F(UnsavedQuestions, AnUntitledWorkReadFromItsFileIsNamedAsHavingNoTitle)
{
    for (const QuestionedKind& kind : kinds()) {
        SCOPED_TRACE(kind.button);
        press_toolbar_button(kind.button);
        QWidget* window = main_window->active_child();
        QByteArray file = kind.file;
        const qsizetype first_end = file.indexOf("\r\n");
        const qsizetype marker = file.left(first_end).indexOf(" |KESVER05_");
        file.replace(0, marker >= 0 ? marker : first_end, "No Title ");
        kind.open(*window, write_temp_file(QStringLiteral("untitled.kes"), file));
        if (auto* problem = qobject_cast<kes::ProblemWindow*>(window))
            problem->set_problem_saved(false);
        else
            as<kes::frmRGT>(*window).set_table_saved(false);
        questions.clear();
        asked.message_answers.push_back(kes::MsgResult::No);
        window->close();
        settle();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, QString(kind.closing_question) + "\r\r" + kind.work + ": no title, file untitled.kes");
    }
}

// Close All from another window, and a window's own Close from its Window list while minimised:
// the window is restored and in front when asked about, and a problem never saved says so.
TEST_F(UnsavedQuestions, AMinimisedWindowIsRestoredBeforeTheQuestion)
{
    const QuestionedKind nle = kinds().front();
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
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 2) << "Cancel closed neither window";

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
              "OPT Problem not saved. Do you want to save it before closing ?\r\rProblem: \"Fresh\", not saved to a file "
              "yet");
}

// Closing every window together, by any command that does it, asks every question before it
// closes anything: after a Cancel (or a Yes whose save did not happen) every window is still
// open as it was, the report, the graph and the saved window opened after the unsaved ones
// included, and so is the unsaved window already answered No.
class ClosingTogether : public UnsavedQuestions {
public:
    // In the order opened: an unsaved problem never saved to a file, an unsaved table with its
    // file, a saved problem, a report and a graph, none of them changed by the user.
    void open_windows()
    {
        press_toolbar_button("NLE");
        draft = main_window->active_child();
        asked.input_answers.push_back(QStringLiteral("Draft"));
        as<kes::frmNLE>(*draft).mnuEditItem(1)->trigger();
        table = unsaved_window(kinds()[3]);
        saved = saved_window();
        report = kes::show_report(QStringLiteral("Column Statistics"), QStringLiteral("{\\rtf1 Mean\\par }"));
        graph = kes::show_new_graph_window();
        graph->scatter_graph_form_startup(kes::Mat{{1, 4, 9}}, kes::Vec{1, 2, 3}, 3, 1, "Growth", "x", {"", "y"}, 0,
                                          {""}, true, true);
        settle();
        questions.clear();
    }

    QList<QPointer<QWidget>> windows() const { return {draft, table, saved, report.data(), graph.data()}; }

    void expect_every_window_open() const
    {
        for (const QPointer<QWidget>& window : windows()) {
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isVisible()) << window->metaObject()->className();
        }
        EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 5);
        EXPECT_EQ(program_ends, 0);
    }

    QStringList question_texts() const
    {
        QStringList texts;
        for (const AskedWith& question : questions) texts << question.text;
        return texts;
    }

    static QString table_question()
    {
        return QStringLiteral("Data table not saved. Do you want to save it before closing ?\r\r"
                              "Data table: \"Pipe flow\", file pipe.kes");
    }
    static QString draft_question()
    {
        return QStringLiteral("NLE Problem not saved. Do you want to save it before closing ?\r\r"
                              "Problem: \"Draft\", not saved to a file yet");
    }

    QPointer<QWidget> draft, table, saved;
    QPointer<kes::frmSolution> report;
    QPointer<kes::frmGraph> graph;
};

TEST_F(ClosingTogether, EveryWayAsksEveryQuestionFirstAndCancelClosesNothing)
{
    const struct {
        const char* how;
        std::function<void(ClosingTogether&)> close;
        bool ends_program;
    } ways[] = {
        {"File > Exit", [](ClosingTogether& t) { t.main_window->mnuFileItem(13)->trigger(); }, true},
        {"the main window's close box", [](ClosingTogether& t) { t.main_window->close(); }, true},
        {"a problem window's Close All", [](ClosingTogether& t) { as<kes::frmNLE>(*t.saved).mnuFileItem(7)->trigger(); },
         false},
        {"a problem window's Exit", [](ClosingTogether& t) { as<kes::frmNLE>(*t.saved).mnuFileItem(14)->trigger(); },
         true},
        {"the table's Close All", [](ClosingTogether& t) { as<kes::frmRGT>(*t.table).mnuFileItem(8)->trigger(); },
         false},
        {"the report's Close All", [](ClosingTogether& t) { t.report->mnuFileItem(6)->trigger(); }, false},
        {"the report's Exit", [](ClosingTogether& t) { t.report->mnuFileItem(8)->trigger(); }, true},
        {"the graph's Close All", [](ClosingTogether& t) { t.graph->mnuG(15)->trigger(); }, false},
        {"the graph's Exit", [](ClosingTogether& t) { t.graph->mnuG(17)->trigger(); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        open_windows();
        // The windows are asked about the last opened first: No for the table, Cancel for the draft.
        asked.message_answers = {kes::MsgResult::No, kes::MsgResult::Cancel};
        way.close(*this);
        settle();
        EXPECT_EQ(question_texts(), (QStringList{table_question(), draft_question()}));
        if (questions.size() == 2) {
            EXPECT_EQ(questions[0].in_front, table.data());
            EXPECT_EQ(questions[1].in_front, draft.data());
        }
        expect_every_window_open();

        // Answered No both times, every window closes, and Exit ends the program.
        questions.clear();
        asked.message_answers = {kes::MsgResult::No, kes::MsgResult::No};
        way.close(*this);
        settle();
        EXPECT_EQ(question_texts(), (QStringList{table_question(), draft_question()}));
        EXPECT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
        for (const QPointer<QWidget>& window : windows()) EXPECT_FALSE(window && window->isVisible());
        EXPECT_EQ(program_ends, way.ends_program ? 1 : 0);
        // The test's program goes on after its ending: its main window shows again.
        program_ends = 0;
        main_window->show();
        settle();
    }
}

// A Yes goes on only once the work was saved: a Save As cancelled, or a write that failed, stops
// the closing as Cancel does.
TEST_F(ClosingTogether, AYesWhoseSaveDidNotHappenClosesNothing)
{
    open_windows();
    asked.message_answers = {kes::MsgResult::No, kes::MsgResult::Yes};  // the draft's Save As is cancelled
    main_window->mnuFileItem(13)->trigger();
    settle();
    EXPECT_EQ(question_texts(), (QStringList{table_question(), draft_question()}));
    ASSERT_EQ(asked.saves.size(), 1u);
    expect_every_window_open();

    // The table's file can no longer be written where it was: its folder is gone.
    const QString folder = temp_path(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/pipe.kes");
    kes::test::put_file(path, kinds()[3].file);
    asked.message_answers = {kes::MsgResult::No};  // the table's earlier change is dropped
    as<kes::frmRGT>(*table).file_open(true, path);
    asked.input_answers.push_back(QStringLiteral("Pipe flow"));
    as<kes::frmRGT>(*table).mnuEditItem(6)->trigger();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    questions.clear();
    asked.messages.clear();
    asked.message_answers = {kes::MsgResult::Yes};
    main_window->close();
    settle();
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions[0].text, table_question());
    EXPECT_FALSE(question_texts().contains(draft_question())) << "the closing stopped at the failed save";
    expect_every_window_open();
}

// Escape on the question box itself cancels, whichever kind of work it asks about: the windows
// opened after the one asked about are still open.
TEST_F(ClosingTogether, EscapeAtEveryKindOfQuestionClosesNothing)
{
    std::vector<std::pair<QString, std::function<QWidget*()>>> unsaved;
    for (const QuestionedKind& kind : kinds()) unsaved.emplace_back(kind.button, [this, kind] { return unsaved_window(kind); });
    unsaved.emplace_back(QStringLiteral("graph"), [this]() -> QWidget* {
        kes::frmGraph* changed = kes::show_new_graph_window();
        changed->scatter_graph_form_startup(kes::Mat{{1, 4, 9}}, kes::Vec{1, 2, 3}, 3, 1, "Growth", "x", {"", "y"}, 0,
                                            {""}, true, true);
        asked.input_answers.push_back(QStringLiteral("Growth"));
        changed->mnuInsertTitle->trigger();
        return changed;
    });
    for (const auto& [what, open_unsaved] : unsaved) {
        SCOPED_TRACE(what.toStdString());
        const QPointer<QWidget> asked_about = open_unsaved();
        const QPointer<QWidget> opened_after = saved_window();
        const QPointer<kes::frmSolution> report_after =
            kes::show_report(QStringLiteral("Column Statistics"), QStringLiteral("{\\rtf1 Mean\\par }"));
        settle();
        kes::set_dialogs(nullptr);
        QString question;
        const auto watch = when_modal_shown([&question](QWidget& box) {
            question = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            kes::test::press_key(&box, Qt::Key_Escape);
        });
        main_window->mnuFileItem(13)->trigger();
        settle();
        kes::set_dialogs(&asked);
        EXPECT_TRUE(question.contains(QStringLiteral("not saved"))) << question.toStdString();
        for (const QPointer<QWidget>& window : {asked_about, opened_after, QPointer<QWidget>(report_after.data())}) {
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->isVisible()) << window->metaObject()->className();
        }
        EXPECT_EQ(program_ends, 0);
        asked.message_answers.assign(1, kes::MsgResult::No);
        main_window->close_all();
        settle();
        ASSERT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
    }
}

// A graph asks about the user's work on it the same way.
TEST_F(UnsavedQuestions, AChangedGraphIsBroughtForwardAndNamed)
{
    QWidget* saved = saved_window();
    kes::frmGraph* graph = kes::show_new_graph_window();
    graph->scatter_graph_form_startup(kes::Mat{{1, 4, 9}}, kes::Vec{1, 2, 3}, 3, 1, "Growth", "x", {"", "y"}, 0,
                                      {""}, true, true);
    asked.input_answers.push_back(QStringLiteral("Growth"));
    graph->mnuInsertTitle->trigger();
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

// The questions bring their windows in front, out of their icons; a Cancel leaves the window it
// answered in front and puts every other window back as it was: minimised ones minimised again.
TEST_F(ClosingTogether, CancelLeavesItsWindowInFrontAndPutsTheOthersBack)
{
    open_windows();
    const auto frame = [](QWidget* window) { return qobject_cast<QMdiSubWindow*>(window->parentWidget()); };
    frame(draft)->showMinimized();
    frame(table)->showMinimized();
    put_in_front(saved);
    asked.message_answers = {kes::MsgResult::No, kes::MsgResult::Cancel};
    main_window->mnuFileItem(13)->trigger();  // File > Exit
    settle();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_FALSE(questions[0].minimised);
    EXPECT_FALSE(questions[1].minimised);
    for (const QPointer<QWidget>& window : windows()) ASSERT_TRUE(window);
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 5);
    EXPECT_EQ(program_ends, 0);
    EXPECT_FALSE(frame(draft)->isMinimized());
    EXPECT_EQ(main_window->active_child(), draft.data());
    EXPECT_TRUE(frame(table)->isMinimized());
    EXPECT_FALSE(frame(saved)->isMinimized());
}
