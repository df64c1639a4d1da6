/*
 * Tests of the nonlinear equations window, driven the way a user drives it: through menu handlers,
 * keys sent to the grid, mouse handlers and modal editors. Each test gets from NleWindowTest a
 * main window with one active NLE window, plus scripted dialogs. Before running a command, a test
 * queues the answers that command's questions will get in dialogs.message_answers, input_answers
 * or save_answers. Afterwards it checks the grid rows, the saved flag, the status panels and the
 * requests recorded in dialogs. put_rows writes rows straight into the grid and refreshes the
 * variable count, so a test can start from a problem without going through the editors.
 */
#include "tests/nle/nle_test_support.h"

#include "app/RegKeys.h"
#include "platform/Help.h"
#include "platform/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using kes::MsgResult;
using kes::ScriptedDialogs;
using kes::test::press_key;

// The exact question asked when a window with an unsaved problem is closed, through File > Close
// or the main window's Exit.
const QString kNotSavedOnClose = QStringLiteral("NLE Problem not saved. Do you want to save it before closing ?");
// The question asked by Program > Clear before it discards the problem; it is compared only after
// without_work_name has processed the recorded text.
const QString kNotSaved = QStringLiteral("Problem not saved. Do you wish to save it now ?");

TEST_F(NleWindowTest, ANewWindowIsAnEmptyProblem)
{
    EXPECT_EQ(window->windowTitle(), "Nonlinear Equations Solver");
    // Row 0 is the header, so 11 rows hold the ten numbered rows 1 to 10 that numbers() reads.
    EXPECT_EQ(grid().Rows(), 11);
    EXPECT_EQ(grid().Cols(), 4);
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(grid().TextMatrix(0, 1), "Implicit equations / explicit equations");
    EXPECT_EQ(grid().TextMatrix(0, 2), "Initial guess");
    EXPECT_EQ(grid().TextMatrix(0, 3), "Comments");
    // Column widths are in twips; twips_to_pixels below turns them into pixels at the grid's DPI.
    EXPECT_EQ(grid().ColWidth(0), 400);
    // The guess column is at least the layout's width and shows its header whole.
    EXPECT_GE(grid().ColWidth(2), 1000);
    // Converts the guess column's width to pixels so it can be compared with the header text's
    // advance width in the grid's own font.
    EXPECT_GT(kes::twips_to_pixels(grid().ColWidth(2), grid().logicalDpiX()),
              grid().fontMetrics().horizontalAdvance(QStringLiteral("Initial guess")));
    EXPECT_EQ(grid().ColWidth(3), 3000);
    EXPECT_EQ(grid().ColAlignment(0), kes::GridAlign::CenterCenter);
    EXPECT_EQ(grid().ColAlignment(1), kes::GridAlign::LeftCenter);
    EXPECT_EQ(grid().Row(), 1);
    EXPECT_EQ(grid().Col(), 1);

    QStringList methods;
    for (int i = 0; i < window->cmbMethod->count(); ++i) methods << window->cmbMethod->itemText(i);
    EXPECT_EQ(methods, (QStringList{"fastnewt", "safenewt", "safebroydn", "constrained"}));
    // Index 1 is "safenewt", the default method.
    EXPECT_EQ(window->cmbMethod->currentIndex(), 1);
    EXPECT_TRUE(window->chkComments->isChecked());
    EXPECT_EQ(window->txtnle_min_ini_guess->text(), "");
    EXPECT_EQ(window->txtnle_max_ini_guess->text(), "");
    EXPECT_TRUE(window->problem_saved());
    // Opening the File menu refreshes its items' enabled state, so Save (item 1) is only
    // meaningful after this call; it is disabled while the problem is saved.
    window->mnuFile_Click();
    EXPECT_FALSE(window->mnuFileItem(1)->isEnabled());
    EXPECT_EQ(window->problem_title, "");
    EXPECT_EQ(window->problem_path, "");
    EXPECT_EQ(window->traffic_light(), "traffic_red");
    EXPECT_TRUE(window->cmdRun->isHidden());
    EXPECT_FALSE(window->cmdEdit->isEnabled());
    EXPECT_FALSE(window->cmdRemove->isEnabled());
    EXPECT_TRUE(window->Image1->isHidden());  // background pictures are off by default

    // The panel texts keep their trailing blanks, so they are compared exactly.
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(main_window->status_panel(2), "No Title ");
}

TEST_F(NleWindowTest, MenusWithTheirIndexesCaptionsAndKeys)
{
    const QList<QAction*> menus = window->menuBar()->actions();
    QStringList titles;
    for (const QAction* m : menus) titles << m->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Program", "&Window", "E&xamples", "&Help"}));

    using Item = QAction* (kes::frmNLE::*)(int) const;
    // Each entry names the accessor of one menu through a member pointer, so one loop can check
    // items across every menu.
    const struct {
        Item menu;
        int index;
        const char* caption;  // "-" for a separator
        const char* key;
    } items[] = {
        {&kes::frmNLE::mnuFileItem, 0, "&Open", "Ctrl+O"},
        {&kes::frmNLE::mnuFileItem, 1, "&Save", "Ctrl+S"},
        {&kes::frmNLE::mnuFileItem, 2, "Save &As...", ""},
        {&kes::frmNLE::mnuFileItem, 3, "-", ""},
        {&kes::frmNLE::mnuFileItem, 6, "&Close", ""},
        {&kes::frmNLE::mnuFileItem, 7, "Close All", ""},
        {&kes::frmNLE::mnuFileItem, 8, "-", ""},
        {&kes::frmNLE::mnuFileItem, 13, "-", ""},
        {&kes::frmNLE::mnuFileItem, 14, "E&xit", ""},
        {&kes::frmNLE::mnuEditItem, 1, "Enter problem title...", ""},
        {&kes::frmNLE::mnuEditItem, 2, "&Duplicate Equation", "F8"},
        {&kes::frmNLE::mnuEditItem, 3, "Copy all", ""},
        {&kes::frmNLE::mnuPopupItem, 1, "Edit", ""},
        {&kes::frmNLE::mnuPopupItem, 2, "Remove", ""},
        {&kes::frmNLE::mnuSolutionItem, 1, "&Solve", "F5"},
        {&kes::frmNLE::mnuSolutionItem, 2, "Clear", ""},
        {&kes::frmNLE::mnuWindowItem, 0, "&Cascade", ""},
        {&kes::frmNLE::mnuWindowItem, 3, "&Arrange Icons", ""},
        {&kes::frmNLE::mnuWindowItem, 5, "Windows", ""},
        {&kes::frmNLE::mnuHelpItem, 0, "&Contents", "F3"},
        {&kes::frmNLE::mnuHelpItem, 2, "&About...", ""},
    };
    for (const auto& item : items) {
        const QAction* action = (window->*item.menu)(item.index);
        ASSERT_NE(action, nullptr) << item.caption;
        if (QLatin1String(item.caption) == QLatin1String("-")) {
            EXPECT_TRUE(action->isSeparator()) << item.index;
            continue;
        }
        EXPECT_EQ(action->text(), item.caption);
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(item.key))) << item.caption;
    }
    // The File indexes skip 4 and 5, and Help has no item 1; their accessors return nullptr.
    for (int index : {4, 5}) EXPECT_EQ(window->mnuFileItem(index), nullptr);
    EXPECT_EQ(window->mnuHelpItem(1), nullptr);
    EXPECT_EQ(window->mnuSample1->text(), "&1 - Solution of a quadratic equation");
    EXPECT_EQ(window->mnuSample1->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(window->mnuSample3->text(), "&3 - Calculation of pipe diameter ");
    EXPECT_EQ(window->mnuSample4->text(), "&4 - Three phase bubble point ");
    // Every command button must have a caption, not just the ones checked by text below.
    for (QPushButton* b : {window->cmdNewRoot, window->cmdNewEquation, window->cmdRemove, window->cmdEdit})
        EXPECT_FALSE(b->text().isEmpty());
    EXPECT_EQ(window->cmdNewRoot->text(), "Add &NLE");
    EXPECT_EQ(window->cmdNewEquation->text(), "&Add EE");
    EXPECT_EQ(window->cmdUpDwn[0]->toolTip(), "Move down");
    EXPECT_EQ(window->cmdUpDwn[1]->toolTip(), "Move up");
    EXPECT_EQ(window->cmdRun->toolTip(), "Solve it ...");
}

TEST_F(NleWindowTest, ChoosingAMethodDropsTheSuffixesUnlessItIsTheConstrainedSolver)
{
    // The guesses carry suffixes with and without a space, an explicit equation with "n.a.", an
    // empty guess in row 5 and another suffix after it in row 6.
    put_rows({{"f(x) = x", "2.5 ap"}, {"f(y) = y", "2ap"}, {"f(z) = z", "0.5 p"}, {"a = 1", "n.a."},
              {"f(w) = w", ""}, {"f(v) = v", "7 ap"}});
    // Marks the problem saved first, so that a change of method shows up as unsaved.
    window->set_problem_saved(true);
    // Does what a user's pick does: sets the index, then runs the click handler that reacts to it.
    const auto choose = [this](int index) {
        window->cmbMethod->setCurrentIndex(index);
        window->cmbMethod_Click();
    };
    // Switching to the constrained solver (index 3) keeps every suffix, but it is still a change
    // and marks the problem unsaved.
    choose(3);
    EXPECT_EQ(row(1).guess, "2.5 ap");
    EXPECT_FALSE(window->problem_saved());

    window->set_problem_saved(true);
    // Back to safenewt strips the suffixes: "2.5 ap" becomes "2.5", "2ap" becomes "2" and "0.5 p"
    // becomes "0.5".
    choose(1);
    EXPECT_FALSE(window->problem_saved());
    EXPECT_TRUE(window->mnuFileItem(1)->isEnabled());
    window->set_problem_saved(true);
    choose(1);  // the method it has, chosen again, changes nothing
    EXPECT_TRUE(window->problem_saved());
    QStringList guesses;
    for (int i = 1; i <= 6; ++i) guesses << row(i).guess;
    // The walk stops at the first empty guess: row 6 keeps its suffix.
    EXPECT_EQ(guesses, (QStringList{"2.5", "2", "0.5", "n.a.", "", "7 ap"}));
}

TEST_F(NleWindowTest, CommentsColumnFollowsItsBoxAndLabel)
{
    main_window->show_window(window);
    window->resize(900, 500);
    QCoreApplication::processEvents();
    const int wide = grid().ColWidth(1);
    // The equation column takes what is left of the central widget: its width in twips, minus the
    // 400 number column, the guess column, the 3000 comments column and a further 260.
    EXPECT_EQ(wide, kes::pixels_to_twips(window->centralWidget()->width()) - 400 - grid().ColWidth(2) - 3000 - 260);

    // A left-button release at (2, 2), inside the label, stands in for a click.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window->lblComments, &release);  // the label clicks the box
    EXPECT_FALSE(window->chkComments->isChecked());
    EXPECT_EQ(grid().ColWidth(3), 0);
    // The hidden comments column's 3000 twips go to the equation column.
    EXPECT_EQ(grid().ColWidth(1), wide + 3000);
    window->chkComments->setChecked(true);
    EXPECT_EQ(grid().ColWidth(3), 3000);
    EXPECT_EQ(grid().ColWidth(1), wide);
}

TEST_F(NleWindowTest, TitlePromptProposesTheShownTitleAndIgnoresAnEmptyAnswer)
{
    // The three prompts get, in order: an empty answer, the status panel's placeholder text, and a
    // real title.
    dialogs.input_answers = {QString(), QStringLiteral("No Title "), QStringLiteral("Flash drum")};
    // An empty answer changes neither the title nor the saved flag.
    window->mnuEditItem_Click(1);
    EXPECT_TRUE(window->problem_saved());
    EXPECT_EQ(window->problem_title, "");

    // The placeholder text is taken as a title like any other, and it marks the problem unsaved.
    window->mnuEditItem_Click(1);
    EXPECT_EQ(window->problem_title, "No Title ");
    EXPECT_FALSE(window->problem_saved());

    window->mnuEditItem_Click(1);
    ASSERT_EQ(dialogs.inputs.size(), 3u);
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter problem title.");
    EXPECT_EQ(dialogs.inputs[0].title, "Kestrane");
    // The first prompt, shown while the title was still empty, proposed the status panel's "No
    // Title ".
    EXPECT_EQ(dialogs.inputs[0].default_text, "No Title ");
    EXPECT_EQ(window->problem_title, "Flash drum");
    EXPECT_EQ(main_window->status_panel(2), "Flash drum");
}

TEST_F(NleWindowTest, UnsavedProblemQuestionsGoOnOnlyAfterASave)
{
    // Program > Clear, closing and an example all ask; Yes goes on only when Save As wrote a
    // file, so a cancelled dialog or a failed write leaves the problem where it is.
    const QString saved_path = temp_path(QStringLiteral("kept.kes"));
    const QString bad_path = temp_path(QStringLiteral("no folder/kept.kes"));
    // Each case gives the answer to the unsaved question, the Save As answer, and whether the
    // command should discard the problem.
    const struct {
        const char* name;
        MsgResult answer;
        std::optional<QString> save_as;  // the Save As dialog's answer; none: cancelled
        bool goes_on;
    } cases[] = {
        {"cancel", MsgResult::Cancel, std::nullopt, false},
        {"yes, save as cancelled", MsgResult::Yes, std::nullopt, false},
        {"yes, write failed", MsgResult::Yes, bad_path, false},
        {"no", MsgResult::No, std::nullopt, true},
        {"yes, saved", MsgResult::Yes, saved_path, true},
    };
    // Both commands run through every case: Program > Clear and the first example.
    const std::function<void()> commands[] = {
        [this] { window->mnuSolutionItem_Click(2); },
        [this] { window->mnuSample1_Click(); },
    };
    for (const auto& command : commands) {
        for (const auto& c : cases) {
            // With no path, Yes has to go through Save As to write the file.
            window->problem_path.clear();
            put_rows({{"a = 1", "n.a."}});
            window->set_problem_saved(false);
            dialogs.message_answers = {c.answer};
            // A case without a Save As answer queues none, which the table's comment treats as a
            // cancelled dialog.
            if (c.save_as) dialogs.save_answers = {ScriptedDialogs::chosen(*c.save_as)};
            command();
            // The command went on exactly when row 1 no longer holds "a = 1".
            EXPECT_EQ(row(1).equation != "a = 1", c.goes_on) << c.name;
            EXPECT_EQ(window->problem_saved(), c.goes_on) << c.name;
            // Any queued Save As answer must have been used up by the command.
            EXPECT_TRUE(dialogs.save_answers.empty()) << c.name;
            // Removing the file is true only when the save wrote it; removing it also keeps the
            // next case from finding it.
            EXPECT_EQ(QFile::remove(saved_path), c.save_as == saved_path) << c.name;
            // Empties the grid so each case starts from the same one-row problem.
            window->clear_roots_grid();
        }
    }
    // The first message comes from Clear's first case; the last comes from the example command,
    // which words its question differently.
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.front().text), kNotSaved);
    EXPECT_EQ(dialogs.messages.front().buttons, kes::MsgButtons::YesNoCancel);
    EXPECT_EQ(dialogs.messages.front().icon, kes::MsgIcon::Question);
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "Previous problem was not saved. Do you wish to save it now ?");

    // Clear keeps the title; the empty problem has no file, so its Save asks for a name.
    window->problem_path = saved_path;
    window->problem_title = QStringLiteral("Kept");
    window->set_problem_saved(false);
    dialogs.message_answers = {MsgResult::No};
    window->mnuSolutionItem_Click(2);
    window->Form_Activate();
    EXPECT_EQ(main_window->status_panel(2), "Kept");
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_TRUE(window->problem_path.isEmpty());
}

TEST_F(NleWindowTest, ClosingAsksAboutAnUnsavedProblem)
{
    put_rows({{"a = 1", "n.a."}});
    window->set_problem_saved(false);
    // The QPointer turns null once the window is deleted, so the test can check that it is gone.
    const QPointer<kes::frmNLE> w = window;

    dialogs.message_answers = {MsgResult::Cancel};
    main_window->mnuFileItem_Click(13);  // Exit: the child may stop it
    EXPECT_TRUE(w && w->isVisible());
    dialogs.message_answers = {MsgResult::Yes};  // Save As cancelled: the window stays
    window->mnuFileItem_Click(6);
    EXPECT_TRUE(w && w->isVisible());
    // Both Exit and Close asked the same question.
    EXPECT_EQ(kes::test::message_words(dialogs), (QStringList{kNotSavedOnClose, kNotSavedOnClose}));

    dialogs.message_answers = {MsgResult::No};
    window->mnuFileItem_Click(6);
    // Closing deletes the window later; flushing deferred deletes lets the QPointer observe it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    // With no child left, the status panels go back to their placeholders.
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(main_window->status_panel(2), "No Title ");
}

TEST_F(NleWindowTest, GridKeysAndMouseReachTheCommands)
{
    // Row 1 has a comment, and row 3's equation is only blanks.
    put_rows({{"a = 1", "n.a.", "first"}, {"b = 2", "n.a."}, {"  ", "n.a."}});
    window->set_problem_saved(true);
    // Makes row 2's equation the current cell, which is what enables Edit and Duplicate.
    grid().setRow(2);
    grid().setCol(1);
    EXPECT_TRUE(window->cmdEdit->isEnabled());
    EXPECT_TRUE(window->mnuEditItem(2)->isEnabled());

    // Enter opens the editor of the current row.
    EXPECT_TRUE(with_editor<kes::frmNleEE>([&] { press_key(grid().focusProxy(), Qt::Key_Return, Qt::NoModifier, "\r"); },
                                           [](kes::frmNleEE& e) {
                                               // The editor shows the variable of row 2's "b = 2".
                                               EXPECT_EQ(e.txtEVar->text(), "b");
                                               e.cmdCancel_Click();
                                           }));
    // The right button pops up Edit and Remove over an equation.
    window->grdRoots_MouseUp(2, 0, 5, 5);
    EXPECT_TRUE(window->mnuPopup->isVisible());
    window->mnuPopup->hide();
    // Button 1 pops up nothing.
    window->grdRoots_MouseUp(1, 0, 5, 5);
    EXPECT_FALSE(window->mnuPopup->isVisible());

    // Delete removes it after the question.
    dialogs.message_answers = {MsgResult::Yes};
    // With Yes queued, Delete removes "b = 2" and row 3's blanks move up into row 2.
    press_key(grid().focusProxy(), Qt::Key_Delete);
    EXPECT_EQ(row(2).equation, "  ");

    // A cell of blanks is no equation to Delete or to Edit and Duplicate.
    EXPECT_FALSE(window->cmdEdit->isEnabled());
    // Opening the Edit menu refreshes its items before Duplicate's state is read.
    window->mnuEdit_Click();
    EXPECT_FALSE(window->mnuEditItem(2)->isEnabled());
    // Counts the questions so far, to show that the keys below ask nothing more.
    const int asked = static_cast<int>(dialogs.messages.size());
    press_key(grid().focusProxy(), Qt::Key_Delete);
    press_key(grid().focusProxy(), Qt::Key_F8);
    EXPECT_EQ(static_cast<int>(dialogs.messages.size()), asked);
    EXPECT_EQ(row(2).equation, "  ");
}

TEST_F(NleWindowTest, SaveAndDuplicateKeysActAsTheirItemsShow)
{
    const QString path = temp_path(QStringLiteral("keys.kes"));
    put_rows({{"a = 1", "n.a."}});
    window->problem_path = path;
    window->set_problem_saved(true);
    // Ctrl+S on a problem marked saved writes no file.
    press_key(grid().focusProxy(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(QFile::exists(path)) << "an unchanged problem is not written";

    window->set_problem_saved(false);
    press_key(grid().focusProxy(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(window->problem_saved());

    grid().setRow(1);
    // F8 duplicates row 1 through the editor; cancelling the editor still leaves the copy "a1 = 1"
    // in row 2.
    EXPECT_TRUE(with_editor<kes::frmNleEE>([&] { press_key(grid().focusProxy(), Qt::Key_F8); },
                                           [](kes::frmNleEE& e) { e.cmdCancel_Click(); }));
    EXPECT_EQ(row(2).equation, "a1 = 1");
}

TEST_F(NleWindowTest, RecentFilesFollowOpeningAndSaving)
{
    QStringList paths;
    // Five small problem files, each with a header line and one equation.
    for (const char* name : {"a.kes", "b.kes", "c.kes", "d.kes", "e.kes"})
        paths << write_temp_file(QLatin1String(name), "T |KESVER05_1\r\na = 1 #\r\n");
    // Opens D, C, B, then A, so A, the last opened, heads the list.
    for (int i = 3; i >= 0; --i) window->nles_open(true, paths[i]);  // A, B, C, D
    window->mnuFile_Click();
    // File item 9 holds the first recent entry.
    EXPECT_EQ(window->mnuFileItem(9)->text(), kes::recent_file_caption(1, paths[0]));
    // Item 13, the separator after the list, shows once there are entries.
    EXPECT_TRUE(window->mnuFileItem(13)->isVisible());

    // Item 11 is the third entry, C.
    window->open_recent_file(11);  // C goes first, the others move down
    QStringList listed;
    for (const auto& [key, path] : window->recent_files().files()) listed << path;
    EXPECT_EQ(listed, (QStringList{paths[2], paths[0], paths[1], paths[3]}));

    window->set_problem_saved(false);
    dialogs.save_answers = {ScriptedDialogs::chosen(paths[4])};
    // Saving as E puts it first; the list keeps four entries, so D drops off.
    window->save_problem_as();  // E, a new file for the list
    listed.clear();
    for (const auto& [key, path] : window->recent_files().files()) listed << path;
    EXPECT_EQ(listed, (QStringList{paths[4], paths[2], paths[0], paths[1]}));

    // The list is stored as it changes; the next window reads it.
    EXPECT_EQ(kes::reg_read_string(kes::kRegistryRoot + "\\files_nle", "1"), paths[4]);
    // Closes this window so the next one starts from the stored list alone.
    window->close();
    kes::frmNLE* next = new_window();
    next->mnuFile_Click();
    EXPECT_EQ(next->mnuFileItem(9)->text(), kes::recent_file_caption(1, paths[4]));
}

TEST_F(NleWindowTest, HelpContentsTakesF3)
{
    // F3 is the main window's Help Contents key too; this window's own item takes it. The help
    // file beside the program is missing in the tests, which the user is told.
    press_key(grid().focusProxy(), Qt::Key_F3);
    // Exactly one message: F3 reached only this window's Help Contents.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(kes::help_file_path())) << dialogs.messages[0].text.toStdString();
}

// A closed window leaves no memory behind: the pictures it shows are shared, not made again for
// every window.
TEST_F(NleWindowTest, AClosedWindowLeavesNoMemoryBehind)
{
    // Measures the heap left behind per run of opening a window, closing it and flushing its
    // deferred deletion.
    const double left = kes::test::heap_left_per_run([&] {
        new_window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    // Each window may leave fewer than 2000 bytes behind.
    EXPECT_LT(left, 2000) << "bytes a window";
}

}  // namespace
