/*
 * Drives the main MDI window through its toolbar, menus and status bar, with the window doubles
 * from the support header registered, and checks what the user sees: the ten-window and
 * three-table limits, where Open and Save go, Close All, the error boxes, window arrangement and
 * the throttled progress bar. MainWindowCommandsTest makes one shown main window per test. The
 * scripted dialogs record every message box and answer each file dialog from a queue, so a test
 * pushes an answer before each Open it presses. The last tests check the picture helpers and the
 * lock-key reader on their own, without a window.
 */
#include "tests/app/main_test_support.h"

#include "app/Pictures.h"
#include "app/frmAbout.h"
#include "expr/RuntimeError.h"
#include "platform/Clock.h"
#include "platform/Help.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cmath>

namespace {

using kes::frmMDIKestrane;
using kes::WindowKind;

// The refusals by the window limits, each saying which windows to close.
const QString kTenWindows = QStringLiteral(
    "Only 10 concurrent problem forms are allowed. \rClose 1 of the 10 problem windows (nonlinear, linear and "
    "differential equations, data tables, optimization) open to make room for a new one.");
// The text a user gets on asking for a fourth data table window; the other problem kinds are not
// held back by it.
const QString kThreeTables =
    QStringLiteral("Only 3 concurrent table regression and analysis problem forms are allowed. \rClose 1 of the 3 "
                   "data table windows open to make room for a new one.");
// The first line of every refusal by Open; the tests expect "\r" and a sentence naming the file
// and the windows to close after it.
const QString kRemoveSome = QStringLiteral("Please remove some Kestrane problem documents before choosing this option.");

// Toolbar indexes.
enum Button { Open = 1, Save = 2, LEQ = 4, NLE = 5, DEQ = 6, REG = 7, OPT = 8, Calculate = 10, Units = 11, Const = 12, SetupButton = 13 };

// Each test starts from a main window that is already shown and active, and has no child windows.
class MainWindowCommandsTest : public MainWindowTest {
protected:
    // The base setup runs first, so the settings folder, the doubles and the program-end hook are
    // all in place before the main window is built.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        main_window = shown_main_window();
    }

    // Triggering the action runs the same slot as a click, with no mouse events and no event loop
    // needed.
    void press(int button) { main_window->tbrKes_Button(button)->trigger(); }

    // count_problem_forms fills two counts through its out-parameters; only the total is returned,
    // and the table count is dropped.
    int problem_windows() const
    {
        int total = 0;
        int tables = 0;
        main_window->count_problem_forms(total, tables);
        return total;
    }

    // Made in SetUp; TearDown in the base fixture deletes it along with every other top-level
    // window.
    frmMDIKestrane* main_window = nullptr;
};

// Checks positions 1 to 13 of the toolbar; the rows of nulls mark the separators at positions 3
// and 9.
TEST_F(MainWindowCommandsTest, MenusAndToolbarCarryTheirCaptions)
{
    const struct {
        const char* caption;
        const char* tooltip;
    } buttons[] = {{"Open", "Open new file"},
                   {"Save", "Save to file"},
                   {nullptr, nullptr},
                   {"LEQ", "Solve system of linear equations"},
                   {"NLE", "Solve system of nonlinear equations"},
                   {"DEQ", "Solve system of ordinary differential equations"},
                   {"REG", "Regress and analyze data"},
                   {"OPT", "Solve optimization problem"},
                   {nullptr, nullptr},
                   {"Calculate", "Calculator"},
                   {"Units", "Units converter"},
                   {"Const", "Useful constants"},
                   {"Setup", "Setup preferences and numerical parameters"}};
    // Exactly 13 actions, so the index i used below lines up with buttons[i - 1].
    ASSERT_EQ(main_window->tbrKes->actions().size(), 13);
    for (int i = 1; i <= 13; ++i) {
        const QAction* button = main_window->tbrKes_Button(i);
        SCOPED_TRACE(i);
        // A separator has neither a caption nor a tooltip, so only its kind is checked.
        if (!buttons[i - 1].caption) {
            EXPECT_TRUE(button->isSeparator());
            continue;
        }
        EXPECT_EQ(button->text(), buttons[i - 1].caption);
        EXPECT_EQ(button->toolTip(), buttons[i - 1].tooltip);
        EXPECT_FALSE(button->icon().isNull());
    }

    // Entries of the File menu by index; a "-" caption marks a separator. Indexes 3 and 4 are not
    // checked here.
    const struct {
        int index;
        const char* caption;
    } file_items[] = {{1, "&New"},         {2, "&Open"},           {5, "-"},          {6, "Calculator"},
                      {7, "Units Converter"}, {8, "Antoine Equation"}, {9, "Constants"}, {10, "-"},
                      {11, "Setup"},       {12, "-"},              {13, "E&xit"}};
    for (const auto& item : file_items) {
        const QAction* action = main_window->mnuFileItem(item.index);
        ASSERT_NE(action, nullptr) << item.index;
        // A separator is compared by its kind, since its text says nothing.
        if (QLatin1String(item.caption) == QLatin1String("-"))
            EXPECT_TRUE(action->isSeparator()) << item.index;
        else
            EXPECT_EQ(action->text(), item.caption);
    }
    // File > New holds a submenu of five entries, one per problem kind: mnuFileItemP(0) is LEQ and
    // mnuFileItemP(4) is OPT.
    EXPECT_EQ(main_window->mnuFileItem(1)->menu()->actions().size(), 5);
    EXPECT_EQ(main_window->mnuFileItemP(0)->text(), "&LEQ Linear Equations");
    EXPECT_EQ(main_window->mnuFileItemP(4)->text(), "&OPT Optimization");
    EXPECT_EQ(main_window->mnuHelpItem(0)->text(), "Contents");
    EXPECT_EQ(main_window->mnuHelpItem(0)->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(main_window->mnuHelpItem(1)->text(), "About...");
}

// Every problem kind counts towards the same limit of ten, and the tools, Save and Setup are not
// held back by it.
TEST_F(MainWindowCommandsTest, TenProblemWindowsStopTheProblemButtonsOnly)
{
    // 4 NLE + 2 LEQ + 2 DEQ + 1 OPT + 1 REG = 10 windows, which reaches the limit without a single
    // refusal.
    for (int button : {NLE, NLE, NLE, NLE, LEQ, LEQ, DEQ, DEQ, OPT, REG}) press(button);
    ASSERT_EQ(problem_windows(), 10);
    EXPECT_TRUE(message_texts().isEmpty());

    // Each of the five problem buttons is refused once, with the same text every time.
    for (int button : {LEQ, NLE, DEQ, REG, OPT}) press(button);
    EXPECT_EQ(message_texts(), QStringList(5, kTenWindows));
    EXPECT_EQ(dialogs.messages.back().title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages.back().icon, kes::MsgIcon::Critical);
    EXPECT_EQ(problem_windows(), 10);

    // Save, the tools and Setup work as usual.
    auto* active = qobject_cast<doubles::DoubleWindow*>(main_window->active_child());
    // The active child has to be a double so that its Save shortcut can be counted.
    ASSERT_NE(active, nullptr);
    // Save reaches the active child's own Ctrl+S action, which counts up saves.
    press(Save);
    EXPECT_EQ(active->saves, 1);
    // The calculator, the units converter, the constants and Setup are default windows and open
    // while ten problem windows are open.
    for (const auto& [button, kind] : {std::pair{Calculate, WindowKind::Cal}, std::pair{Units, WindowKind::Uni},
                                       std::pair{Const, WindowKind::Constant}, std::pair{SetupButton, WindowKind::Initials}}) {
        press(button);
        EXPECT_TRUE(kes::default_window(kind)->isVisible()) << button;
    }

    // Open refuses only a file that needs a new problem window: a report opens, and so does a
    // problem that the active window of its kind takes; another problem is told which windows to
    // close, naming the file.
    const QString report = write_temp_file("result.rtf", "{\\rtf1 x\\par }");
    // A table file would need a new data table window, so at ten windows it is refused.
    const QString table = write_temp_file("data.kes", "Data\r\n2 2\r\nx\ty\r\n");
    const QString nonlinear = write_temp_file("roots.kes", "Roots\r\nf(x) = x - 1\r\nx(0)=1\r\n");
    // Makes the oldest NLE window the active one, so the nonlinear file can go to it instead of to
    // a new window.
    main_window->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(children<doubles::frmNLE>(*main_window)
                                                                             .front()
                                                                             ->parentWidget()));
    // In this order: the nonlinear file goes to the active NLE window, the report opens in a
    // solution window, and the table is refused.
    for (const QString& path : {nonlinear, report, table}) {
        dialogs.open_answers.push_back(kes::ScriptedDialogs::chosen(path));
        press(Open);
    }
    // Each Open showed its dialog, including the one that was then refused.
    EXPECT_EQ(dialogs.opens.size(), 3u);
    EXPECT_EQ(children<doubles::frmSolution>(*main_window).size(), 1);
    EXPECT_EQ(children<doubles::frmNLE>(*main_window).front()->loaded, QStringList{nonlinear});
    // The five refusals by the buttons plus the one for the table make six messages.
    EXPECT_EQ(message_texts().size(), 6);
    // The message is kRemoveSome, then "\r", then "The file ", then the path and the sentence
    // about the ten windows.
    EXPECT_EQ(message_texts().back(),
              kRemoveSome + "\rThe file " + table +
                  " opens in a new data table window: close 1 of the 10 problem windows (nonlinear, linear and "
                  "differential equations, data tables, optimization) open to make room for it.");
    EXPECT_EQ(problem_windows(), 10);
}

// With three tables open the REG button is refused, and the other problem kinds still open until
// the total reaches ten.
TEST_F(MainWindowCommandsTest, ThreeTablesStopOnlyTheRegressionButton)
{
    // Three tables are accepted; the fourth press is refused.
    for (int i = 0; i < 3; ++i) press(REG);
    press(REG);
    EXPECT_EQ(message_texts(), QStringList{kThreeTables});
    // 3 tables + 4 other problem windows = 7, with no further message.
    for (int button : {LEQ, NLE, DEQ, OPT}) press(button);
    EXPECT_EQ(message_texts().size(), 1);
    EXPECT_EQ(problem_windows(), 7);
    EXPECT_EQ(children<doubles::frmRGT>(*main_window).size(), 3);

    // Three tables stop Open only for a table, and File > New of a table as the button: a report
    // and another problem open.
    const QString report = write_temp_file("notes.txt", "plain\r\n");
    const QString linear = write_temp_file("lin.kes", "Lin\r\n1\r\n1\r\n");
    const QString table = write_temp_file("data.kes", "Data\r\n2 2\r\nx\ty\r\n");
    // Goes through File > Open, menu item 2, instead of the toolbar button.
    for (const QString& path : {report, linear, table}) {
        dialogs.open_answers.push_back(kes::ScriptedDialogs::chosen(path));
        main_window->mnuFileItem(2)->trigger();
    }
    // The text report opened in a solution window, and the linear problem opened a second LEQ
    // window.
    EXPECT_EQ(children<doubles::frmSolution>(*main_window).size(), 1);
    EXPECT_EQ(children<doubles::frmLEQ>(*main_window).size(), 2);
    // One message from the refused fourth button press and one for the table file.
    EXPECT_EQ(message_texts().size(), 2);
    EXPECT_EQ(message_texts().back(), kRemoveSome + "\rThe file " + table +
                                          " opens in a new data table window: close 1 of the 3 data table windows "
                                          "open to make room for it.");
    main_window->mnuFileItemP(3)->trigger();  // File > New > REG Regression
    // File > New for a table is refused with the same text as the REG button.
    EXPECT_EQ(message_texts().size(), 3);
    EXPECT_EQ(message_texts().back(), kThreeTables);
    EXPECT_EQ(children<doubles::frmRGT>(*main_window).size(), 3);
}

// A frame that has been closed stops counting at once, while its deletion is still pending; a
// minimised frame still counts.
TEST_F(MainWindowCommandsTest, AClosedWindowStopsCountingAtOnceAndAMinimisedOneStillCounts)
{
    for (int i = 0; i < 10; ++i) press(NLE);
    const QList<doubles::frmNLE*> windows = children<doubles::frmNLE>(*main_window);
    windows[3]->parentWidget()->close();  // its frame, as the close box does; deletion is pending
    // The count drops straight after close(), before any deferred deletion has run.
    EXPECT_EQ(problem_windows(), 9);
    windows[4]->parentWidget()->showMinimized();
    EXPECT_EQ(problem_windows(), 9);
    // With nine windows counted, an eleventh press is accepted and brings the total back to ten.
    press(NLE);
    EXPECT_TRUE(message_texts().isEmpty());
    EXPECT_EQ(problem_windows(), 10);
}

// A child's own close() removes its MDI frame too; a refused close keeps both the frame and the
// child.
TEST_F(MainWindowCommandsTest, AChildClosingItselfTakesItsFrameAlong)
{
    press(NLE);
    press(NLE);
    press(NLE);
    const QList<doubles::frmNLE*> windows = children<doubles::frmNLE>(*main_window);
    // The count and the frame list both drop from 3 to 2 without the frame being closed directly.
    windows[0]->close();  // its own Close command
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 2);
    EXPECT_EQ(problem_windows(), 2);

    // The double then rejects its close event, as it would after Cancel, so close() returns false.
    windows[1]->refuse_close = true;
    EXPECT_FALSE(windows[1]->close());
    QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(windows[1]->parentWidget());
    frame->showMinimized();  // hides the window inside, but closes nothing
    frame->showNormal();
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 2);
    // Showing the frame normally again shows the child that minimising had hidden.
    EXPECT_TRUE(windows[1]->isVisible());
    EXPECT_EQ(problem_windows(), 2);
}

// File > New shows the one default window of its kind, bringing it forward once open; only making
// it anew opens a window, which the limits count as any other.
TEST_F(MainWindowCommandsTest, FileNewShowsTheOneDefaultWindowAndMakesItWithinTheLimits)
{
    // Nine LEQ windows; the default NLE window opened next is the tenth.
    for (int i = 0; i < 9; ++i) press(LEQ);
    main_window->mnuFileItemP(1)->trigger();  // NLE
    // A second trigger shows the same default window again: no eleventh window and no message.
    main_window->mnuFileItemP(1)->trigger();
    EXPECT_TRUE(message_texts().isEmpty());
    main_window->mnuFileItemP(2)->trigger();  // DEQ: an eleventh window
    EXPECT_EQ(message_texts(), QStringList{kTenWindows});
    EXPECT_TRUE(children<doubles::frmDEQ>(*main_window).isEmpty());
    const QList<doubles::frmNLE*> nle = children<doubles::frmNLE>(*main_window);
    ASSERT_EQ(nle.size(), 1);
    // The NLE window that exists is the registered default window for that kind.
    EXPECT_EQ(nle.front(), kes::default_window(WindowKind::NLE));
    EXPECT_EQ(main_window->active_child(), nle.front());

    // Brought forward again after another window became active.
    main_window->mdiArea->activateNextSubWindow();
    // Triggering File > New again makes the default window active once more.
    main_window->mnuFileItemP(1)->trigger();
    EXPECT_EQ(main_window->active_child(), nle.front());
}

// A cancelled Open does nothing; a chosen file goes to the loader of the window that takes it.
TEST_F(MainWindowCommandsTest, OpenRoutesTheChosenFileAndCancelDoesNothing)
{
    // No answer is queued, so the scripted dialog answers as if Cancel had been pressed.
    press(Open);  // cancelled: no script
    EXPECT_TRUE(message_texts().isEmpty());
    EXPECT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
    ASSERT_EQ(dialogs.opens.size(), 1u);
    // Pairs of caption and pattern, separated by "|", with the combined pattern for all the
    // program's files first.
    EXPECT_EQ(dialogs.opens[0].filter,
              "All Kestrane files (*.kes; *.kgf; *.rtf)|*.kes; *.kgf; *.rtf|Kestrane Problems (*.kes)|*.kes|"
              "Kestrane Graphs (*.kgf)|*.kgf|Kestrane Reports (*.rtf)|*.rtf|Text (*.txt)|*.txt|All file (*.*)|*.*");
    // The dialog opens with no file name filled in.
    EXPECT_TRUE(dialogs.opens[0].file_name.isEmpty());

    // The test expects this problem file to go to a new linear equations window.
    const QString problem = write_temp_file("lin.kes", "Three unknowns\r\n3\r\n1\r\n");
    dialogs.open_answers.push_back(kes::ScriptedDialogs::chosen(problem));
    press(Open);
    const QList<doubles::frmLEQ*> opened = children<doubles::frmLEQ>(*main_window);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front()->loaded, QStringList{problem});
}

// Save goes only to the active child; with no child open it shows nothing.
TEST_F(MainWindowCommandsTest, SaveGoesToTheActiveChildOnly)
{
    press(Save);  // no child: nothing happens
    EXPECT_TRUE(message_texts().isEmpty());

    press(NLE);
    press(DEQ);
    const auto nle = children<doubles::frmNLE>(*main_window);
    const auto deq = children<doubles::frmDEQ>(*main_window);
    // The DEQ window, made last, is the active one, so only it saves.
    press(Save);
    EXPECT_EQ(deq.front()->saves, 1);
    EXPECT_EQ(nle.front()->saves, 0);

    main_window->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(nle.front()->parentWidget()));
    press(Save);
    EXPECT_EQ(nle.front()->saves, 1);
    EXPECT_EQ(deq.front()->saves, 1);
}

// Close All asks every problem child to close and goes on past one that refuses; tool windows stay
// open and the program keeps running.
TEST_F(MainWindowCommandsTest, CloseAllClosesEveryChildThatAgreesAndLeavesTheTools)
{
    press(NLE);
    press(LEQ);
    press(REG);
    press(Calculate);
    // The LEQ double rejects its close event.
    children<doubles::frmLEQ>(*main_window).front()->refuse_close = true;
    main_window->close_all();
    EXPECT_TRUE(children<doubles::frmNLE>(*main_window).isEmpty());
    EXPECT_TRUE(children<doubles::frmRGT>(*main_window).isEmpty());  // the walk went on past the refusal
    EXPECT_EQ(children<doubles::frmLEQ>(*main_window).size(), 1);
    // The calculator is still visible after Close All.
    EXPECT_TRUE(kes::default_window(WindowKind::Cal)->isVisible());
    // Closing all the windows does not end the program.
    EXPECT_EQ(program_ends, 0);
}

// With the NLE and Cal kinds unregistered, their commands open no window and no message box; the
// status bar names the kind instead.
TEST_F(MainWindowCommandsTest, AKindNotRegisteredOpensNothingAndSaysSoInTheStatusBar)
{
    kes::unregister_window_kind(WindowKind::NLE);
    kes::unregister_window_kind(WindowKind::Cal);
    press(NLE);
    EXPECT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
    EXPECT_TRUE(main_window->statusBar()->currentMessage().contains("Nonlinear equations"));
    // File menu item 6, Calculator, takes the same path as the button.
    main_window->mnuFileItem(6)->trigger();  // Calculator
    EXPECT_TRUE(main_window->statusBar()->currentMessage().contains("Calculator"));
    EXPECT_TRUE(message_texts().isEmpty());
}

// An exception thrown while a window is made is caught by the button's handler and shown to the
// user.
TEST_F(MainWindowCommandsTest, ARunTimeFailureOfAButtonIsShownWithItsNumber)
{
    kes::WindowKindEntry failing;
    // create throws before returning, so no window is made at all.
    failing.create = []() -> QWidget* { throw kes::RuntimeError(kes::RuntimeError::kOverflow, "Overflow"); };
    kes::register_window_kind(WindowKind::OPT, failing);
    press(OPT);
    // The text is "Error ", then the error's number, then ". " and its description.
    EXPECT_EQ(message_texts(), QStringList{"Error 6. Overflow"});
    EXPECT_EQ(dialogs.messages.back().title, "Kestrane Guide");
}

TEST_F(MainWindowCommandsTest, AFailureOfTheOpenCommandIsShownWithItsDescription)
{
    // A dialog object whose open_file throws instead of answering.
    struct FailingOpenDialog : kes::ScriptedDialogs {
        kes::FileDialogResult open_file(const kes::FileDialogRequest&) override
        {
            throw kes::RuntimeError(kes::RuntimeError::kUserError, "The drive is not ready.");
        }
    } failing;
    // The test expects the message to be recorded by failing, not by the fixture's dialogs.
    press(Open);
    ASSERT_EQ(failing.messages.size(), 1u);
    // A fixed first line, "\r", then the description of the error.
    EXPECT_EQ(failing.messages[0].text, "Error while trying to open file.\rThe drive is not ready.");
    EXPECT_EQ(failing.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(failing.messages[0].icon, kes::MsgIcon::Critical);
}

// About is shown modally and closed by its OK button; Help > Contents hands the help file's local
// URL to the URL opener.
TEST_F(MainWindowCommandsTest, AboutIsModalAndHelpContentsOpensTheHelpFile)
{
    bool shown_modal = false;
    // A zero timer runs inside the modal box's own event loop, because trigger() does not return
    // until the box is closed.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<kes::frmAbout*>(QApplication::activeModalWidget());
        shown_modal = box != nullptr;
        if (box) box->cmdOK->click();
    });
    main_window->mnuHelpItem(1)->trigger();  // returns once the box is closed
    EXPECT_TRUE(shown_modal);

    QList<QUrl> opened;
    // The hook records URLs instead of opening them and reports success.
    kes::set_url_opener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    const QString help = kes::help_file_path();
    // The help file is made only when it is missing and is removed afterwards, so a help file that
    // is already there is left alone.
    const bool made = !QFile::exists(help);
    if (made) kes::test::put_file(help);
    main_window->mnuHelpItem(0)->trigger();
    if (made) QFile::remove(help);
    // Resets the hook so the lambda's reference to opened does not outlive this test.
    kes::set_url_opener(nullptr);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(help)});
}

// Panels 1 to 6 start with their fixed texts; panel 7 reads as empty.
TEST_F(MainWindowCommandsTest, StatusBarPanelsAndTheirSetters)
{
    EXPECT_EQ(main_window->status_panel(1), "No File");
    EXPECT_EQ(main_window->status_panel(2), "No Title");
    EXPECT_EQ(main_window->status_panel(5), "CAPS");
    EXPECT_EQ(main_window->status_panel(6), "NUM");
    main_window->set_status_panel(1, "roots.kes ");
    main_window->set_status_panel(2, "KESTRANE Report ");
    EXPECT_EQ(main_window->status_panel(1), "roots.kes ");
    EXPECT_EQ(main_window->status_panel(2), "KESTRANE Report ");
    EXPECT_TRUE(main_window->status_panel(7).isEmpty());
    EXPECT_TRUE(main_window->statusBar()->isVisible());
}

// The toolbar's panel, drawn in strips, has the pixels the application's style gives it whole,
// with a last strip of less than the full width.
TEST_F(MainWindowTest, TheToolbarIsDrawnAsTheApplicationStyleDrawsIt)
{
    // A fresh main window, as in the other tests, without the commands fixture around it.
    frmMDIKestrane* main_window = shown_main_window();
    main_window->resize(1000, 600);
    QCoreApplication::processEvents();
    // The test needs a width that is not a multiple of 64, so the last strip is narrower than the
    // others.
    ASSERT_NE(main_window->tbrKes->width() % 64, 0);
    const QImage in_strips = main_window->tbrKes->grab().toImage();
    // Setting the application style directly replaces the strip drawing, and the two grabs must
    // match pixel for pixel.
    main_window->tbrKes->setStyle(QApplication::style());
    EXPECT_EQ(main_window->tbrKes->grab().toImage(), in_strips);
}

TEST_F(MainWindowTest, StatusBarShowsTheClockAndFollowsTheSetting)
{
    // The clock reads this fixed time for as long as fixed exists.
    const kes::FixedClock fixed(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 30)));
    kes::init_settings(false);
    // The setting is changed before the window is built, so the window reads it while starting up.
    kes::set_item_in_settings("value", "general_show_status_bar", QStringLiteral("False"));
    auto* main_window = new frmMDIKestrane;
    main_window->show();
    // Panel 3 shows hours and minutes; panel 4 shows the date as month-day-year.
    EXPECT_EQ(main_window->status_panel(3), "09:05");
    EXPECT_EQ(main_window->status_panel(4), "03-04-2026");
    EXPECT_FALSE(main_window->statusBar()->isVisible());
}

TEST_F(MainWindowCommandsTest, LockKeyPressesReachTheStatusBar)
{
    // Pointers to the status panels for CAPS and NUM, so their enabled state can be read.
    const QLabel* caps = main_window->status_panel_label(5);
    const QLabel* num = main_window->status_panel_label(6);
    const bool caps_before = main_window->lock_keys().caps_lock();
    ASSERT_NE(main_window->windowHandle(), nullptr);
    // The key event is sent to the native window handle, not to the widget itself.
    QKeyEvent press_caps(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    QApplication::sendEvent(main_window->windowHandle(), &press_caps);
    // Each label is enabled exactly when its lock is on.
    EXPECT_EQ(caps->isEnabled(), main_window->lock_keys().caps_lock());
    EXPECT_EQ(num->isEnabled(), main_window->lock_keys().num_lock());
    // Only when there are no lights to read does a key press toggle the state; with lights, the
    // lights decide.
    if (!main_window->lock_keys().reads_lights()) {
        EXPECT_NE(main_window->lock_keys().caps_lock(), caps_before);
    }
}

// arrange(0) to arrange(3) cascade, tile one above the other, tile side by side and line up icons;
// any other value changes nothing.
TEST_F(MainWindowCommandsTest, ArrangementCommands)
{
    press(NLE);
    press(LEQ);
    press(DEQ);
    const QList<QMdiSubWindow*> frames = main_window->mdiArea->subWindowList(QMdiArea::CreationOrder);
    // Positions are checked against the viewport, inside the MDI area's frame.
    const QRect area = main_window->mdiArea->viewport()->rect();

    // Frame i starts at width * i / 3; with a width of 900 the frames start at 0, 300 and 600.
    main_window->arrange(2);  // tile vertically: side by side
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i]->geometry().top(), 0);
        EXPECT_EQ(frames[i]->height(), area.height());
        EXPECT_EQ(frames[i]->geometry().left(), area.width() * i / 3);
    }
    main_window->arrange(1);  // tile horizontally: one above the other
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i]->geometry().left(), 0);
        EXPECT_EQ(frames[i]->width(), area.width());
        EXPECT_EQ(frames[i]->geometry().top(), area.height() * i / 3);
    }
    main_window->arrange(0);  // cascade: each window down and to the right of the one before
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(frames[i]->geometry().left(), frames[i - 1]->geometry().left());
        EXPECT_GT(frames[i]->geometry().top(), frames[i - 1]->geometry().top());
    }
    const QRect before = frames[0]->geometry();
    // The frame keeps the geometry the cascade gave it.
    main_window->arrange(4);  // not an arrangement
    EXPECT_EQ(frames[0]->geometry(), before);

    frames[0]->showMinimized();
    frames[2]->showMinimized();
    // Only the two minimised frames are lined up, so frames[2] sits right after frames[0], because
    // frames[1] is not an icon.
    main_window->arrange(3);  // icons along the bottom, side by side
    EXPECT_EQ(frames[0]->geometry().bottom(), area.bottom());
    EXPECT_EQ(frames[2]->geometry().bottom(), area.bottom());
    EXPECT_EQ(frames[0]->geometry().left(), 0);
    EXPECT_EQ(frames[2]->geometry().left(), frames[0]->width());
}

// A progress report comes at every output step of a long computation; the bar's repaint costs
// far more than such a step, so it follows at most every 40 ms, while events run at every report.
TEST_F(MainWindowCommandsTest, ProgressRedrawsTheBarAtMostEvery40msButLetsEventsRunEachTime)
{
    // The progress bar is hidden until a computation shows it, and it keeps its place in the
    // layout while hidden.
    QProgressBar* bar = main_window->prgMain;
    EXPECT_FALSE(bar->isVisible());  // until a computation shows it
    QCoreApplication::processEvents();
    const QRect area = main_window->mdiArea->geometry();
    bar->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(main_window->mdiArea->geometry(), area);  // its room was kept: nothing else moves
    // Counts the paint events the bar receives from here on.
    kes::test::EventCount paints(bar, QEvent::Paint);

    constexpr int kReports = 2000;
    int events_run = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    // Each report first queues a zero timer; events_run reaching kReports shows that every call to
    // show_progress let queued events run.
    for (int i = 0; i < kReports; ++i) {
        QTimer::singleShot(0, [&events_run] { ++events_run; });
        // Values rise from 0.1 towards 0.9.
        main_window->show_progress(0.1 + 0.8 * i / kReports);
    }
    const qint64 ms = elapsed.elapsed();
    EXPECT_EQ(events_run, kReports);
    EXPECT_GE(paints.count, 1);  // the first report is drawn
    // One repaint per 40 ms window plus two; for example, 200 ms allows at most 2 + 5 = 7 paints.
    EXPECT_LE(paints.count, 2 + ms / frmMDIKestrane::kProgressRedrawMs) << ms << " ms";

    paints.count = 0;
    main_window->show_progress(1.0);  // the end is drawn at once
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GE(paints.count, 1);
    paints.count = 0;
    // A value above 1 also fills the bar, so nothing changes and nothing is painted.
    main_window->show_progress(1.3);  // the same value on the bar
    EXPECT_EQ(paints.count, 0);
    main_window->show_progress(0.0);  // a new computation starts lower: drawn at once
    EXPECT_EQ(bar->value(), 0);
    EXPECT_GE(paints.count, 1);
    // NaN leaves the bar where it was, at 0.
    main_window->show_progress(std::nan(""));
    EXPECT_EQ(bar->value(), 0);
}

// Each picture list knows only its own keys, and keys are case-sensitive.
TEST(MainWindowPictures, EachListHoldsItsOwnKeys)
{
    for (const char* key : {"traffic_green", "traffic_red"}) EXPECT_FALSE(frmMDIKestrane::imlTraffic(key).isNull()) << key;
    for (const char* key : {"open", "save", "leq", "nle", "deq", "reg", "opt", "calc", "units", "const", "setup", "copy"})
        EXPECT_FALSE(frmMDIKestrane::imlToolbar(key).isNull()) << key;
    for (const char* key : {"folder", "folder_open", "data"}) EXPECT_FALSE(frmMDIKestrane::imlTree(key).isNull()) << key;
    for (const char* key : {"x_u", "v_u", "x_d", "v_d"}) EXPECT_FALSE(frmMDIKestrane::imglst(key).isNull()) << key;
    // "open" belongs to the toolbar list and not to the traffic list, and "Open" with a capital
    // letter is in neither.
    EXPECT_TRUE(frmMDIKestrane::imlTraffic("open").isNull());
    EXPECT_TRUE(frmMDIKestrane::imlToolbar("Open").isNull());
    EXPECT_FALSE(frmMDIKestrane::product_picture().isNull());
}

// The splash picture, its pixels taken as they lie, is the picture the image decoder reads; a
// picture of another kind is decoded.
TEST(MainWindowPictures, PicturesShownOnceAreTheDecodedPictures)
{
    // Reads a program picture from its file through QImage and converts it to ARGB32, so pictures
    // loaded in different formats compare equal.
    const auto decoded = [](const char* name, const char* suffix) {
        return QImage(kes::program_picture_path(QLatin1String(name), QLatin1StringView(suffix)))
            .convertToFormat(QImage::Format_ARGB32);
    };
    ASSERT_FALSE(decoded("splash", "ppm").isNull());
    // The product picture must match what the PPM decoder makes of the splash file.
    EXPECT_EQ(frmMDIKestrane::product_picture().toImage().convertToFormat(QImage::Format_ARGB32),
              decoded("splash", "ppm"));
    // A PNG goes through program_pixmap and must match the decoder's reading of it.
    EXPECT_EQ(kes::program_pixmap(QStringLiteral("kestrane"), QLatin1StringView("png"))
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32),
              decoded("kestrane", "png"));
}

TEST(MainWindowPictures, ABinaryPpmIsTakenAsTheDecoderReadsItAndAnyOtherIsLeftToTheDecoder)
{
    // Two pixels of three bytes each; the second pixel is 250, 251, 252.
    const QByteArray pixels("\x01\x02\x03\xfa\xfb\xfc", 6);
    // Both headers must be accepted: one split by newlines, and one mixing spaces, a tab and CRLF.
    for (const QByteArray& header : {QByteArray("P6\n2 1\n255\n"), QByteArray("P6 2\t1\r\n255 ")}) {
        SCOPED_TRACE(header.toStdString());
        const QImage view = kes::binary_ppm_view(header + pixels);
        ASSERT_EQ(view.size(), QSize(2, 1));
        EXPECT_EQ(view.pixel(1, 0), qRgb(250, 251, 252));
        // The view matches Qt's own PPM reader on the same bytes.
        EXPECT_EQ(view.convertToFormat(QImage::Format_RGB32),
                  QImage::fromData(header + pixels, "ppm").convertToFormat(QImage::Format_RGB32));
    }
    // For every one of these byte strings binary_ppm_view returns a null image, leaving the bytes
    // to the image decoder.
    const struct {
        const char* what;
        QByteArray bytes;
    } others[] = {
        {"text pixels", "P3\n2 1\n255\n1 2 3 250 251 252\n"},
        {"a comment in the header", "P6\n# by hand\n2 1\n255\n" + pixels},
        {"two bytes a channel", "P6\n2 1\n65535\n" + pixels + pixels},
        {"pixels missing", "P6\n2 1\n255\n" + pixels.left(5)},
        {"no white space before the pixels", "P6\n2 1\n255" + pixels},
        {"no white space after the mark", "P62 1\n255\n" + pixels},
        {"no width", "P6\n\n"},
        {"a width of nothing", "P6\n0 1\n255\n" + pixels},
        {"a width beyond any number", "P6\n99999999999999999999999 1\n255\n" + pixels},
        {"nothing", ""},
    };
    for (const auto& other : others) EXPECT_TRUE(kes::binary_ppm_view(other.bytes).isNull()) << other.what;
}

// When the LED folder lists lock lights, their brightness files decide the state, and a lock is on
// if any keyboard's light is lit.
TEST(MainWindowLockKeys, LightsAreReadWhenTheKernelListsThem)
{
    // A temporary folder that takes the place of the kernel's LED folder.
    QTemporaryDir leds;
    const auto light = [&leds](const QString& name, const char* brightness) {
        kes::test::put_file(leds.filePath(name + "/brightness"), brightness);
    };
    light("input3::capslock", "0\n");
    // The first keyboard's caps light is off and the second one's is lit, and caps_lock is
    // expected to be on.
    light("input7::capslock", "1\n");  // a second keyboard
    light("input3::numlock", "0\n");
    light("input3::scrolllock", "1\n");
    // The reader is given the folder to look in.
    kes::LockKeys keys(leds.path());
    EXPECT_TRUE(keys.reads_lights());
    EXPECT_TRUE(keys.caps_lock());
    EXPECT_FALSE(keys.num_lock());
    // While the lights are being read, a key press does not change the state.
    keys.key_pressed(Qt::Key_NumLock);  // the lights decide, not the key
    EXPECT_FALSE(keys.num_lock());
    light("input3::numlock", "1\n");
    // refresh() reads the brightness files again.
    keys.refresh();
    EXPECT_TRUE(keys.num_lock());
}

// With no lights listed, each lock toggles on its own key, and other keys change nothing.
TEST(MainWindowLockKeys, WithoutLightsTheKeyPressesAreFollowed)
{
    // An empty folder, so there are no lights to read.
    QTemporaryDir empty;
    kes::LockKeys keys(empty.path());
    EXPECT_FALSE(keys.reads_lights());
    EXPECT_FALSE(keys.caps_lock());
    keys.key_pressed(Qt::Key_CapsLock);
    // A letter key leaves both locks as they are.
    keys.key_pressed(Qt::Key_A);
    EXPECT_TRUE(keys.caps_lock());
    EXPECT_FALSE(keys.num_lock());
    keys.key_pressed(Qt::Key_CapsLock);
    keys.key_pressed(Qt::Key_NumLock);
    EXPECT_FALSE(keys.caps_lock());
    EXPECT_TRUE(keys.num_lock());
}

}  // namespace
