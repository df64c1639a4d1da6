/*
 * These tests cover start-up through Main and the exit path of the main window frmMDIKestrane.
 * Window placement is stored in twips under the program's registry root, which the tests preset
 * with put_ini and read back with saved. Without a saved placement the window starts maximised,
 * with a restored size of 85 % of the screen centred on it. Unreadable or off-screen values fall
 * back or are moved. Exit closes child windows newest first and then writes the placement, and
 * writes the settings only when settings_changed is set. The tests also check the splash window,
 * tool words and document paths on the command line, and the hooks the numerical library uses for
 * messages and progress.
 */
#include "tests/app/main_test_support.h"

#include "app/RegKeys.h"
#include "app/frmStartup.h"
#include "kes_version.h"
#include "platform/MsgBox.h"
#include "platform/Twips.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace {

using kes::EventLoop;
using kes::frmMDIKestrane;
using kes::Main;
using kes::WindowKind;

// Window State 0 is the normal state. Several tests append a second Window State line, and their
// expectations show that the appended value is the one read.
const QByteArray kSavedNormalPlacement =
    "[Software\\WinKstr]\nWindow Width=9000\nWindow Height=6000\nWindow Top=300\nWindow Left=450\nWindow State=0\n";

QString saved(const char* name) { return kes::reg_read_string(kes::kRegistryRoot, QLatin1String(name)); }

// Only visible splashes count, so one that has closed drops out of the list.
QList<kes::frmStartup*> splashes()
{
    QList<kes::frmStartup*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* splash = qobject_cast<kes::frmStartup*>(w); splash && splash->isVisible()) found << splash;
    return found;
}

class StartupTest : public MainWindowTest {};

TEST_F(StartupTest, FirstRunWritesThePlacementOfTheFreshlyLoadedWindow)
{
    // No saved values exist here, so this is a first run; Main returns 0 and, with
    // EventLoop::Skip, hands control back for inspection.
    ASSERT_EQ(Main({}, EventLoop::Skip), 0);
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    ASSERT_NE(main_window, nullptr);

    // Maximised, restored size 85 % of the screen (whole twips), centred.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Integer arithmetic in twips: a 15001-twip screen gives a width of 15001 * 85 / 100 = 12750,
    // and a left edge of nearbyint(2251 / 2.0), where 1125.5 rounds to the even 1126.
    const int screen_width = kes::pixels_to_twips(screen.width());
    const int screen_height = kes::pixels_to_twips(screen.height());
    const int width = screen_width * 85 / 100;
    const int height = screen_height * 85 / 100;
    // State 2 is maximised, the state a first run saves.
    EXPECT_EQ(saved("Window State"), "2");
    EXPECT_EQ(saved("Window Width"), QString::number(width));
    EXPECT_EQ(saved("Window Height"), QString::number(height));
    EXPECT_EQ(saved("Window Top"), QString::number(std::nearbyint((screen_height - height) / 2.0)));
    EXPECT_EQ(saved("Window Left"), QString::number(std::nearbyint((screen_width - width) / 2.0)));

    EXPECT_TRUE(main_window->isVisible());
    EXPECT_TRUE(main_window->isMaximized());
    EXPECT_EQ(main_window->windowTitle(), "KESTRANE 5.1");
    const QList<kes::frmStartup*> shown = splashes();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front()->lblMain->text(), QStringLiteral("KESTRANE %1.%2").arg(kes::kVersionMajor).arg(kes::kVersionMinor));
    EXPECT_EQ(shown.front()->lblMain->palette().color(QPalette::WindowText), QColor(0xf4, 0xf1, 0xe4));
    EXPECT_TRUE(shown.front()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(message_texts().isEmpty());
}

TEST_F(StartupTest, SavedPlacementIsRestoredAndStateOneStartsMinimised)
{
    put_ini(kSavedNormalPlacement + "Window State=1\n");
    Main({}, EventLoop::Skip);
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    EXPECT_TRUE(main_window->isMinimized());
    // placement() reports the values in the same twips and state numbers as the stored keys.
    const kes::WindowPlacement placement = main_window->placement();
    EXPECT_EQ(placement.state, 1);
    EXPECT_EQ(placement.width, 9000);
    EXPECT_EQ(placement.height, 6000);
    EXPECT_EQ(placement.top, 300);
    EXPECT_EQ(placement.left, 450);
}

TEST_F(StartupTest, SavedNormalStateShowsTheSavedRectangle)
{
    put_ini(kSavedNormalPlacement);
    Main({}, EventLoop::Skip);
    const frmMDIKestrane* main_window = frmMDIKestrane::instance();
    EXPECT_FALSE(main_window->isMaximized());
    EXPECT_FALSE(main_window->isMinimized());
    // The saved twips are converted to pixels for the shown size.
    EXPECT_EQ(main_window->size(), QSize(kes::twips_to_pixels(9000), kes::twips_to_pixels(6000)));
}

TEST_F(StartupTest, UnusableSavedValuesKeepTheLoadedPlacement)
{
    // A state no window has, and a size beyond any number, as a damaged file might hold.
    put_ini("[Software\\WinKstr]\nWindow Width=1e999\nWindow Height=abc\nWindow Top=  2.5e3 twips\n"
            "Window Left=-120\nWindow State=7\n");
    // 1e999 overflows and "abc" reads as 0, so both sizes fall back; "  2.5e3 twips" reads its
    // leading number as 2500; -120 is kept; state 7 falls back to the loaded state 2.
    Main({}, EventLoop::Skip);
    const kes::WindowPlacement placement = frmMDIKestrane::instance()->placement();
    EXPECT_EQ(placement.state, 2);
    EXPECT_EQ(placement.width, kes::pixels_to_twips(QGuiApplication::primaryScreen()->geometry().width()) * 85 / 100);
    // Text that does not begin with a number reads as 0, a height no window has.
    EXPECT_EQ(placement.height, kes::pixels_to_twips(QGuiApplication::primaryScreen()->geometry().height()) * 85 / 100);
    EXPECT_EQ(placement.top, 2500);
    EXPECT_EQ(placement.left, -120);
    EXPECT_EQ(saved("Window State"), "7");  // nothing is rewritten at start-up
}

// Started maximised, the window is restored to the saved rectangle, not to a size of the
// toolkit's choosing.
TEST_F(StartupTest, MaximisedStartRestoresToTheSavedRectangle)
{
    put_ini(kSavedNormalPlacement + "Window State=2\n");
    Main({}, EventLoop::Skip);
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    // The events must run before the maximise takes effect and before the restore can be measured.
    QCoreApplication::processEvents();
    ASSERT_TRUE(main_window->isMaximized());
    main_window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(main_window->geometry(), QRect(kes::twips_to_pixels(450), kes::twips_to_pixels(300),
                                             kes::twips_to_pixels(9000), kes::twips_to_pixels(6000)));
}

TEST_F(StartupTest, ExitWhileMaximisedWritesOnlyTheState)
{
    put_ini(kSavedNormalPlacement + "Window State=2\n");
    Main({}, EventLoop::Skip);
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    ASSERT_TRUE(main_window->isMaximized());
    main_window->mnuFileItem(13)->trigger();  // File > Exit
    EXPECT_EQ(program_ends, 1);
    // The stored rectangle keeps its saved values instead of the maximised geometry.
    EXPECT_EQ(saved("Window State"), "2");
    EXPECT_EQ(saved("Window Width"), "9000");
    EXPECT_EQ(saved("Window Height"), "6000");
    EXPECT_EQ(saved("Window Top"), "300");
    EXPECT_EQ(saved("Window Left"), "450");
    EXPECT_FALSE(kes::test::file_bytes(ini()).contains("settings"));  // the settings window was not opened
}

TEST_F(StartupTest, ExitWhileNormalWritesThePlacementAndTheSettingsWhenTheyWereOpened)
{
    put_ini(kSavedNormalPlacement);
    Main({}, EventLoop::Skip);
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    // The saved rectangle is the client area's, as start-up restores it.
    main_window->setGeometry(kes::twips_to_pixels(600), kes::twips_to_pixels(750), kes::twips_to_pixels(7500),
                             kes::twips_to_pixels(4500));
    // Without this flag, exit writes no settings, as the previous test's check shows.
    kes::settings_changed = true;
    main_window->close();  // the close box
    EXPECT_EQ(program_ends, 1);
    EXPECT_EQ(saved("Window State"), "0");
    // The values written are those of the geometry set just above, converted back to twips.
    EXPECT_EQ(saved("Window Width"), "7500");
    EXPECT_EQ(saved("Window Height"), "4500");
    EXPECT_EQ(saved("Window Top"), "750");
    EXPECT_EQ(saved("Window Left"), "600");
    EXPECT_EQ(kes::reg_read_string(kes::kRegistryRoot + "\\settings\\table_cols", "value"), "30");
}

// Start, exit, start again: the window comes back where it was, on every run.
TEST_F(StartupTest, PlacementRoundTripsThroughStartAndExit)
{
    put_ini(kSavedNormalPlacement);
    QRect first;
    // Each run deletes the window so that the next Main builds a new instance from what the last
    // exit wrote.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Main({}, EventLoop::Skip);
        frmMDIKestrane* main_window = frmMDIKestrane::instance();
        QCoreApplication::processEvents();
        if (run == 0) first = main_window->geometry();
        EXPECT_EQ(main_window->geometry(), first);
        main_window->close();
        EXPECT_EQ(saved("Window Width"), "9000");
        EXPECT_EQ(saved("Window Height"), "6000");
        EXPECT_EQ(saved("Window Top"), "300");
        EXPECT_EQ(saved("Window Left"), "450");
        delete main_window;
    }
    EXPECT_EQ(first, QRect(kes::twips_to_pixels(450), kes::twips_to_pixels(300), kes::twips_to_pixels(9000),
                           kes::twips_to_pixels(6000)));
}

// A damaged value once stopped every start with an overflow; now its default stands.
TEST_F(StartupTest, DamagedStoredValuesNeverStopTheStart)
{
    // The damaged forms are an overflowing exponent, a 300-character value starting with "&H", and
    // a word; each is stored both as a setting and as placement values.
    for (const QByteArray& damaged : {QByteArray("1e999"), "&H" + QByteArray(300, 'F'), QByteArray("banana")}) {
        SCOPED_TRACE(damaged.toStdString());
        put_ini("[Software\\WinKstr\\settings\\general_show_status_bar]\nvalue=" + damaged +
                "\n[Software\\WinKstr]\nWindow Width=" + damaged + "\nWindow State=" + damaged + "\n");
        ASSERT_EQ(Main({}, EventLoop::Skip), 0);
        frmMDIKestrane* main_window = frmMDIKestrane::instance();
        EXPECT_TRUE(main_window->isVisible());
        // The status-bar setting falls back to shown.
        EXPECT_TRUE(main_window->statusBar()->isVisibleTo(main_window));
        EXPECT_TRUE(message_texts().isEmpty());
        delete main_window;
    }
}

// A placement saved on a screen that is no longer there, or damaged, comes back with the title
// bar on a screen where the mouse can take hold of it; a size no window can have keeps the size the
// window was loaded with.
TEST_F(StartupTest, ThePlacedWindowsTitleBarIsOnAScreenWithinReach)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // geometry() gives the client area, so the title bar lies just above placed.top(); the grip is
    // its lower half.
    const int title_bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const auto twips = [](int pixels) { return QByteArray::number(kes::pixels_to_twips(pixels)); };
    // The fallback size after the round trip to twips and back, which the negative-size case
    // expects.
    const QSize loaded(kes::twips_to_pixels(kes::pixels_to_twips(QGuiApplication::primaryScreen()->geometry().width()) * 85 / 100),
                       kes::twips_to_pixels(kes::pixels_to_twips(QGuiApplication::primaryScreen()->geometry().height()) * 85 / 100));
    // The expected 400 x 300 for 6000 x 4500 twips implies 15 twips a pixel here. "17 pixels" puts
    // the left edge at screen.right() - 16, leaving 17 pixels visible, which is below the 120
    // required, so the window moves. "Half" leaves 200 of 400 pixels visible, so the window stays.
    const struct {
        const char* what;
        QByteArray width, height, top, left;
        QSize size;  // as shown
        bool moved;  // from where it was saved
    } cases[] = {
        {"wholly off every screen", "6000", "4500", "-30000", twips(screen.right() + 500), {400, 300}, true},
        {"a negative size far to the right", "-900", "-600", twips(screen.top() + 100), "2000000000", loaded, true},
        {"17 pixels of it on the screen", "6000", "4500", twips(screen.top() + 100), twips(screen.right() - 16),
         {400, 300}, true},
        {"its title bar above the screen", "6000", "4500", twips(screen.top() - 5), twips(screen.left() + 100),
         {400, 300}, true},
        {"half of it on the screen", "6000", "4500", twips(screen.top() + 100), twips(screen.right() - 199),
         {400, 300}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put_ini("[Software\\WinKstr]\nWindow Width=" + c.width + "\nWindow Height=" + c.height + "\nWindow Top=" +
                c.top + "\nWindow Left=" + c.left + "\nWindow State=0\n");
        Main({}, EventLoop::Skip);
        frmMDIKestrane* main_window = frmMDIKestrane::instance();
        const QRect placed = main_window->geometry();
        EXPECT_EQ(placed.size(), c.size);
        const QRect grip(placed.left(), placed.top() - title_bar / 2, placed.width(), title_bar / 2);  // its lower half
        const QRect reachable = grip & screen;
        EXPECT_EQ(reachable.height(), title_bar / 2) << placed.x() << "," << placed.y();
        // At least 120 pixels of the grip, or its whole width if the window is narrower, must be
        // on the screen.
        EXPECT_GE(reachable.width(), std::min(placed.width(), 120)) << placed.x() << "," << placed.y();
        EXPECT_EQ(placed.topLeft() != QPoint(kes::twips_to_pixels(c.left.toInt()), kes::twips_to_pixels(c.top.toInt())),
                  c.moved) << placed.x() << "," << placed.y();
        delete main_window;
    }
}

// Settings lost without a word are worse than a message: exit names the file and the reason.
TEST_F(StartupTest, ExitTellsWhenTheSettingsCannotBeSaved)
{
    Main({}, EventLoop::Skip);
    // The settings folder cannot be made: a plain file stands where it should be.
    ASSERT_TRUE(QDir(temp_path("kestrane")).removeRecursively());
    write_temp_file("kestrane", "not a folder");
    kes::settings_changed = true;
    frmMDIKestrane::instance()->close();
    EXPECT_EQ(program_ends, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("The settings could not be saved in " + ini()))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains("could not be made"));
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
}

TEST_F(StartupTest, ExitClosesTheChildWindowsFirstAndTheirCancelStopsIt)
{
    put_ini(kSavedNormalPlacement);
    Main({}, EventLoop::Skip);
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    main_window->tbrKes_Button(5)->trigger();  // NLE
    main_window->tbrKes_Button(4)->trigger();  // LEQ
    const QList<doubles::frmNLE*> nle = children<doubles::frmNLE>(*main_window);
    ASSERT_EQ(nle.size(), 1);
    // The NLE window refuses to close, so the first exit must stop there.
    nle.front()->refuse_close = true;
    const QByteArray before = kes::test::file_bytes(ini());

    main_window->mnuFileItem(13)->trigger();
    EXPECT_EQ(program_ends, 0);
    EXPECT_TRUE(main_window->isVisible());
    // A cancelled exit writes nothing, not even the placement.
    EXPECT_EQ(kes::test::file_bytes(ini()), before);
    EXPECT_TRUE(children<doubles::frmLEQ>(*main_window).isEmpty());  // the newer window closed first
    EXPECT_EQ(children<doubles::frmNLE>(*main_window).size(), 1);

    nle.front()->refuse_close = false;
    // Once the refusal is lifted, the same menu item ends the program and every child window is
    // gone.
    main_window->mnuFileItem(13)->trigger();
    EXPECT_EQ(program_ends, 1);
    EXPECT_TRUE(main_window->mdiArea->subWindowList().isEmpty());
}

struct ToolStart {
    const char* word;
    WindowKind kind;
};

TEST_F(StartupTest, ToolWordShowsTheToolAloneAndClosingItEndsWithoutTheExitSteps)
{
    // Each tool word is lower case; the later test shows that "Calc" is treated as a document name
    // instead.
    const ToolStart starts[] = {{"calc", WindowKind::Cal},
                                {"units", WindowKind::Uni},
                                {"const", WindowKind::Constant},
                                {"ant", WindowKind::Ant}};
    put_ini(kSavedNormalPlacement);
    const QByteArray before = kes::test::file_bytes(ini());
    for (const ToolStart& start : starts) {
        SCOPED_TRACE(start.word);
        // Reset for each word so that the count reflects this tool alone.
        program_ends = 0;
        Main({QLatin1String(start.word)}, EventLoop::Skip);
        EXPECT_EQ(kes::command_line(), QLatin1String(start.word));
        QWidget* tool = kes::default_window(start.kind);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->isVisible());
        EXPECT_FALSE(frmMDIKestrane::instance()->isVisible());
        EXPECT_TRUE(splashes().isEmpty());

        kes::settings_changed = true;  // even so, nothing is written
        tool->showMinimized();         // the desktop hiding it does not end the program
        EXPECT_EQ(program_ends, 0);
        tool->close();
        EXPECT_EQ(program_ends, 1);
        // Closing a tool skips the exit steps, so neither the placement nor the settings reach the
        // file.
        EXPECT_EQ(kes::test::file_bytes(ini()), before);
        // Deleting the instance lets the next Main build a fresh one.
        delete frmMDIKestrane::instance();
    }
}

TEST_F(StartupTest, AToolWordForAToolNotInThisProgramSaysSoAndReturns)
{
    // With the Ant kind removed, "ant" names a tool this build lacks; Main returns 1 without
    // ending the program.
    kes::unregister_window_kind(WindowKind::Ant);
    EXPECT_EQ(Main({QStringLiteral("ant")}, EventLoop::Skip), 1);
    EXPECT_EQ(message_texts(), QStringList{"Antoine equation is not available in this version of Kestrane."});
    EXPECT_FALSE(frmMDIKestrane::instance()->isVisible());
    EXPECT_EQ(program_ends, 0);
}

TEST_F(StartupTest, OtherCommandLinesShowTheMainWindowAndOpenTheDocument)
{
    // A tool word in another letter case is a document name; no such file exists, which the
    // user is told, with the folder it was looked for in.
    Main({QStringLiteral("Calc")}, EventLoop::Skip);
    EXPECT_TRUE(frmMDIKestrane::instance()->isVisible());
    // Only the main window and the splash may be visible; no tool opened.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            EXPECT_TRUE(qobject_cast<const frmMDIKestrane*>(w) || qobject_cast<const kes::frmStartup*>(w))
                << w->metaObject()->className();
        }
    }
    EXPECT_TRUE(frmMDIKestrane::instance()->mdiArea->subWindowList().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The name is resolved against the current folder for the message.
    EXPECT_EQ(dialogs.messages[0].text, "File not found: " + QDir::current().absoluteFilePath("Calc"));
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
}

TEST_F(StartupTest, CommandLinePathWithBlanksOpens)
{
    const QString path = write_temp_file("my docs/root finding.kes", "Roots |KESVER05_0\r\nf(x) = x^2 - 4\r\n2\r\n");
    // The shell splits an unquoted path at its blanks; the arguments are joined again.
    const QStringList split = path.split(u' ');
    // The path holds two blanks, so it splits into three pieces.
    ASSERT_EQ(split.size(), 3);
    // The path is given as shell-split pieces, as one argument, and wrapped in double quotes; each
    // form must load the same file.
    const QStringList command_lines[] = {split, {path}, {QStringLiteral("\"") + path + QStringLiteral("\"")}};
    for (const QStringList& arguments : command_lines) {
        SCOPED_TRACE(arguments.join(u'|').toStdString());
        Main(arguments, EventLoop::Skip);
        const QList<doubles::frmNLE*> opened = children<doubles::frmNLE>(*frmMDIKestrane::instance());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.front()->loaded, QStringList{path});
        delete frmMDIKestrane::instance();
    }
    // A name relative to the folder the program was started in reaches the window whole.
    const QString started_in = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp_path("my docs")));
    Main({QStringLiteral("root"), QStringLiteral("finding.kes")}, EventLoop::Skip);
    // The folder is restored before any ASSERT can return early and leave later tests in it.
    QDir::setCurrent(started_in);
    const QList<doubles::frmNLE*> opened = children<doubles::frmNLE>(*frmMDIKestrane::instance());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front()->loaded, QStringList{path});

    // A missing file or a folder opens nothing and says which it is.
    const struct {
        QString path;
        QString message;
    } refused[] = {
        {temp_path("my docs/gone.kes"), "File not found: " + temp_path("my docs/gone.kes")},
        {temp_path("my docs"), temp_path("my docs") + " is a folder, not a file."},
    };
    for (const auto& r : refused) {
        dialogs.messages.clear();
        // Each refused path starts from a fresh main window.
        delete frmMDIKestrane::instance();
        Main({r.path}, EventLoop::Skip);
        EXPECT_TRUE(frmMDIKestrane::instance()->mdiArea->subWindowList().isEmpty());
        EXPECT_EQ(message_texts(), QStringList{r.message});
    }
}

TEST_F(StartupTest, NumericalLibraryHooksReachTheDialogsAndTheProgressBar)
{
    Main({}, EventLoop::Skip);
    // An empty title is replaced by the application title, as the first recorded message shows.
    kes::nr_message_box("LUDCMP: Singular matrix in routine ludcmp", "", kes::MessageIcon::critical);
    kes::nr_message_box("Calculations aborted.", kes::kGuideTitle, kes::MessageIcon::exclamation);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "LUDCMP: Singular matrix in routine ludcmp");
    EXPECT_EQ(dialogs.messages[0].title, kes::application_title());
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);
    EXPECT_EQ(dialogs.messages[1].title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages[1].icon, kes::MsgIcon::Exclamation);

    const QProgressBar* bar = frmMDIKestrane::instance()->prgMain;
    const struct {
        double fraction;
        double shown;
    } steps[] = {{0.25, 0.25}, {1.0, 1.0}, {1.7, 1.0}, {-0.3, 0.0}};
    for (const auto& step : steps) {
        kes::nr_progress(step.fraction);
        EXPECT_EQ(bar->value(), std::nearbyint(step.shown * bar->maximum())) << step.fraction;
    }

    // Pending events run inside the progress report, so a deferred call gets its turn.
    bool ran = false;
    // A zero-delay timer fires only if events are processed, which nr_progress must do before
    // returning.
    QTimer::singleShot(0, [&ran] { ran = true; });
    kes::nr_progress(0.5);
    EXPECT_TRUE(ran);
}

TEST_F(StartupTest, SplashClosesOnAClickOrWhenItsTimerRunsOut)
{
    Main({}, EventLoop::Skip);
    QList<kes::frmStartup*> shown = splashes();
    ASSERT_EQ(shown.size(), 1);
    kes::frmStartup* splash = shown.front();
    EXPECT_TRUE(splash->tmrStartup->isActive());
    EXPECT_TRUE(splash->tmrStartup->isSingleShot());
    // A single-shot timer of 7000 ms closes the splash if nothing else does first.
    EXPECT_EQ(splash->tmrStartup->interval(), 7000);
    EXPECT_EQ(splash->size(), splash->Picture1->size());

    // A left-button release on the picture is enough to close the splash.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(splash->Picture1, &release);
    EXPECT_TRUE(splashes().isEmpty());
    EXPECT_TRUE(frmMDIKestrane::instance()->isVisible());  // closing the splash leaves the main window

    // A second splash is made here so that its timer slot can be called directly instead of
    // waiting 7 seconds.
    auto* timed = new kes::frmStartup(frmMDIKestrane::instance());
    timed->show();
    timed->tmrStartup_Timer();
    EXPECT_TRUE(splashes().isEmpty());
}

// The splash stays on top of everything: a box under it would leave the program looking frozen.
TEST_F(StartupTest, SplashClosesAsSoonAsABoxOrDialogIsShown)
{
    Main({}, EventLoop::Skip);
    ASSERT_EQ(splashes().size(), 1);
    QMessageBox box(QMessageBox::Critical, "Kestrane Guide", "The file x.kes is unreadable to KESTRANE.");
    // Opening a message box must close the splash, which is marked to stay on top.
    box.open();
    EXPECT_TRUE(splashes().isEmpty());
    box.close();

    // Other windows, such as a child window inside the main window, leave it alone.
    auto* splash = new kes::frmStartup(frmMDIKestrane::instance());
    splash->show();
    frmMDIKestrane::instance()->tbrKes_Button(5)->trigger();  // NLE
    EXPECT_EQ(splashes().size(), 1);
    QFileDialog dialog;
    dialog.open();
    EXPECT_TRUE(splashes().isEmpty());
}

}  // namespace
