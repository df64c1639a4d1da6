/*
 * Tests of the data table window itself: its starting grid and menus, keys typed on formula
 * columns, inserting and deleting rows, the width of the row-number column, closing a table that
 * is not saved, and the regression tabs. Further fixtures derive from FrmRgt and, in SetUp before
 * any window exists, either install fake regression tabs or register the window kind and open a
 * main window. Answers for message boxes and save dialogs are queued in dialogs ahead of the call
 * that shows them, and the tests read back the dialogs, the clipboard, tooltips and the grid's
 * cells.
 */
#include "tests/table/table_test_support.h"

#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"
#include "platform/Twips.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

namespace {

using kes::frmRGT;
using kes::MsgResult;
using kes::ScriptedDialogs;

// Shares TableWindowTest's helpers and adds nothing of its own.
class FrmRgt : public TableWindowTest {};

TEST_F(FrmRgt, ANewWindowHoldsAnEmptyTableOfTheSettingsSize)
{
    // The settings give 30 columns and 300 rows; the header row and the row-number column bring
    // this to 31 by 301.
    frmRGT* w = new_window();
    EXPECT_EQ(w->windowTitle(), "Data Table");
    EXPECT_EQ(w->grdMain->Cols(), 31);
    EXPECT_EQ(w->grdMain->Rows(), 301);
    EXPECT_EQ(w->grdMain->TextMatrix(0, 1), "C01");
    EXPECT_EQ(w->grdMain->TextMatrix(0, 30), "C30");
    // Row numbers below 100 are padded to two digits ("01", "99"), while 300 is shown as it is.
    EXPECT_EQ(w->grdMain->TextMatrix(1, 0), "01");
    EXPECT_EQ(w->grdMain->TextMatrix(99, 0), "99");
    EXPECT_EQ(w->grdMain->TextMatrix(300, 0), "300");
    EXPECT_EQ(w->grdMain->Row(), 1);
    EXPECT_EQ(w->grdMain->Col(), 1);
    // Column widths are in twips, as the conversion to pixels in a later test shows.
    EXPECT_EQ(w->grdMain->ColWidth(0), 460);
    EXPECT_EQ(w->grdMain->ColWidth(1), 1100);
    EXPECT_EQ(w->col_transpose_count(), 30);
    EXPECT_TRUE(w->table_saved());
    EXPECT_EQ(w->table_title(), "");
    EXPECT_EQ(w->table_path(), "");
    EXPECT_EQ(w->calc_num_digits(), 10);
    EXPECT_FALSE(w->analy_was_initialized());
    EXPECT_FALSE(w->regre_was_initialized());
    EXPECT_TRUE(w->cmdSolve->isHidden());
    EXPECT_TRUE(w->Image1->isHidden());
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ(w->sstMainTable->tabText(tab),
                  QStringList({"Data &Table", "Regres&sion", "A&nalysis", "Prepare &Graph"})[tab]);

    // Column names go past two digits (C120), and ten rows plus the header make 11.
    w->init_grid(120, 10);
    EXPECT_EQ(w->grdMain->TextMatrix(0, 120), "C120");
    EXPECT_EQ(w->grdMain->Rows(), 11);
}

TEST_F(FrmRgt, MenusCarryTheirCaptionsIndexesAndShortcuts)
{
    frmRGT* w = new_window();
    QStringList bar;
    for (QAction* menu : w->menuBar()->actions()) bar << menu->text();
    EXPECT_EQ(bar, QStringList({"&File", "&Edit", "&Row", "&Column", "&Align", "For&mat", "Matri&x", "&Window",
                                "E&xamples", "&Help"}));
    // Each item is looked up by its index in its menu. An empty QKeySequence means the item must
    // have no shortcut.
    const struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    } items[] = {
        {w->mnuFileItem(0), "&New", {}},
        {w->mnuFileItem(1), "&Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {w->mnuFileItem(2), "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {w->mnuFileItem(3), "Save &As...", {}},
        {w->mnuFileItem(5), "&Copy Table", {}},
        {w->mnuFileItem(7), "&Close", {}},
        {w->mnuFileItem(8), "Close All", {}},
        {w->mnuFileItem(15), "E&xit", {}},
        {w->mnuEditItem(0), "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {w->mnuEditItem(1), "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {w->mnuEditItem(2), "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {w->mnuEditItem(3), "C&lear", {}},
        {w->mnuEditItem(5), "Copy with headers", {}},
        {w->mnuEditItem(6), "Enter problem title...", {}},
        {w->mnuPopupItem(6), "Column name ...", {}},
        {w->mnuPopupItem(7), "Column definition ...", {}},
        {w->mnuPopupItem(9), "Insert row", {}},
        {w->mnuPopupItem(10), "Delete row", {}},
        {w->mnuRowsItem(3), "&Insert", {}},
        {w->mnuRowsItem(4), "&Delete", {}},
        {w->mnuColsItem(4), "&Add...", {}},
        {w->mnuColsItem(6), "Column &Definition...", {}},
        {w->mnuColsItem(7), "&Column Name...", {}},
        {w->mnuColsItem(9), "&Statistics...", {}},
        {w->mnuAlignItem(2), "Center", {}},
        {w->mnuFormatItem(4), "Calc digits...", {}},
        {w->mnuFormatItem(12), "0.00000E+00", {}},
        {w->mnuMatrixItem(1), "Store selection as matrix A", {}},
        {w->mnuMatrixItem(3), "Solve matrix", {}},
        {w->mnuMatrixSolveItem(4), "A x B", {}},
        {w->mnuMatrixSolveItem(6), "Inverse(A)", {}},
        {w->mnuSamplesItem(1), "&1: Random data", QKeySequence(Qt::Key_F2)},
        {w->mnuSamplesItem(4), "&4: Heat of hardening", {}},
        {w->mnuHelpItem(0), "&Contents", QKeySequence(Qt::Key_F3)},
        {w->mnuHelpItem(1), "&About...", {}},
    };
    for (const Item& item : items) {
        ASSERT_NE(item.action, nullptr) << item.caption;
        EXPECT_EQ(item.action->text(), item.caption);
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
    }
    // Column item 3 stays hidden, and the right-click menu must not show as an entry on the menu
    // bar.
    EXPECT_FALSE(w->mnuColsItem(3)->isVisible());
    EXPECT_FALSE(w->mnuPopup->menuAction()->isVisible() && w->menuBar()->actions().contains(w->mnuPopup->menuAction()));
}

// Keys on a formula column's cell, sent as the keyboard sends them to the grid: none is dropped
// without a word. Delete (Clear) and Ctrl+X (Cut) leave the cell to its formula and say so in a
// box, as their menu items do; Backspace, typing, is told beside the cell; Ctrl+V says so in the
// paste's box and writes the fields meant for data columns; Enter moves down as it does in any
// column.
TEST_F(FrmRgt, NoKeyOnAFormulaColumnIsDroppedWithoutAWord)
{
    // The box text for Delete and Ctrl+X on a formula cell. The paste notice below splits its two
    // sentences with a bare \r.
    const QString kept = "The cells of column F are worked out from its formula; they keep their values.";
    const QString formula_notice = "Some destination cells contain formulas that can not be modified.\rNote that "
                                   "some data has not been pasted in this action.";
    frmRGT* w = new_window();
    columns(*w, {"A", "F", "B"}, {"", "A * 2", ""});
    put(*w, 1, 1, {{"1", "2.", "b"}, {"3", "6.", ""}});
    // Keys go to the grid's focus proxy, the widget that receives real keystrokes.
    QWidget* grid = w->grdMain->focusProxy();
    // Hides any tooltip first, so that QToolTip::text afterwards can only come from this key.
    const auto press = [grid](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QToolTip::hideText();
        kes::test::press_key(grid, key, modifiers, text);
    };
    // Selects cell F1 alone and forgets earlier messages, so each key below is judged on its own.
    const auto at_f1 = [&] {
        select(*w, 1, 2, 1, 2);
        dialogs.messages.clear();
    };

    at_f1();
    press(Qt::Key_Delete, Qt::NoModifier, QString());
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "2.");
    EXPECT_EQ(message_texts(), QStringList{kept});
    EXPECT_EQ(dialogs.messages.at(0).icon, kes::MsgIcon::Exclamation);

    at_f1();
    clipboard.contents = "before";
    // The text is what the keyboard sends with Ctrl held. Cut still copies "2." to the clipboard
    // but leaves the cell filled and shows the box.
    press(Qt::Key_X, Qt::ControlModifier, "\x18");
    EXPECT_EQ(clipboard.contents, "2.");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "2.");
    EXPECT_EQ(message_texts(), QStringList{kept});

    at_f1();
    press(Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "2.");
    EXPECT_EQ(QToolTip::text(), "The cells of column F are worked out from its formula; they are not typed.");

    // One value copied without a line end, and a row of two.
    for (const QString& pasted : {QStringLiteral("5"), QStringLiteral("5\t7")}) {
        at_f1();
        clipboard.contents = pasted;
        press(Qt::Key_V, Qt::ControlModifier, "\x16");
        EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "2.") << pasted.toStdString();
        EXPECT_EQ(message_texts(), QStringList{formula_notice}) << pasted.toStdString();
    }
    EXPECT_EQ(w->grdMain->TextMatrix(1, 3), "7");

    at_f1();
    press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(w->grdMain->Row(), 2);
    EXPECT_EQ(w->grdMain->Col(), 2);

    // Delete over data and formula columns empties the data; formula cells that their emptied
    // inputs left empty need no word, one still showing a value is told of.
    select(*w, 1, 1, 2, 2);
    // Deleting A1:A2 empties F's input, so F1:F2 become empty as well and no message is shown.
    dialogs.messages.clear();
    press(Qt::Key_Delete, Qt::NoModifier, QString());
    EXPECT_EQ(row_texts(*w, 1, 1, 2), QStringList({"", ""}));
    EXPECT_EQ(row_texts(*w, 2, 1, 2), QStringList({"", ""}));
    EXPECT_TRUE(dialogs.messages.empty());
    // Now F depends on B, which keeps its 2, so after the Delete F1 still shows "3." and the box
    // is shown.
    columns(*w, {"A", "F", "B"}, {"", "B + 1", ""});
    put(*w, 1, 1, {{"1", "3.", "2"}});
    select(*w, 1, 1, 1, 2);
    press(Qt::Key_Delete, Qt::NoModifier, QString());
    EXPECT_EQ(row_texts(*w, 1, 1, 2), QStringList({"", "3."}));
    EXPECT_EQ(message_texts(), QStringList{kept});
}

TEST_F(FrmRgt, RowsAreInsertedAndDeletedAtTheCurrentRowAndRenumbered)
{
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"a"}, {"b"}});
    // Rows item 3 inserts an empty row at the current row 1: "a" moves to row 2, the rows are
    // renumbered and the table is marked unsaved.
    w->mnuRowsItem_Click(3);
    EXPECT_EQ(w->grdMain->Rows(), 302);
    EXPECT_EQ(row_texts(*w, 1, 0, 1), QStringList({"01", ""}));
    EXPECT_EQ(row_texts(*w, 2, 0, 1), QStringList({"02", "a"}));
    EXPECT_EQ(w->grdMain->TextMatrix(301, 0), "301");
    EXPECT_FALSE(w->table_saved());
    // Two deletions at row 1, one from the right-click menu and one from the Row menu, remove the
    // inserted row and "a". This leaves "b" first and 299 rows of data.
    w->mnuPopupItem_Click(10);  // delete row
    w->mnuRowsItem_Click(4);
    EXPECT_EQ(w->grdMain->Rows(), 300);
    EXPECT_EQ(row_texts(*w, 1, 0, 1), QStringList({"01", "b"}));
    EXPECT_EQ(w->grdMain->TextMatrix(299, 0), "299");

    // With a single data row, Delete keeps it, so the grid stays at header plus one row.
    w->init_grid(30, 1);
    w->mnuRowsItem_Click(4);  // the last data row stays
    EXPECT_EQ(w->grdMain->Rows(), 2);
}

// The row-number column shows the largest row number whole, however many rows a file, a paste or
// the Row menu gives the table; a short table keeps the layout's width.
TEST_F(FrmRgt, TheRowNumberColumnShowsTheLargestRowNumberWhole)
{
    frmRGT* w = new_window();
    // Converts the width of column 0 from twips to pixels at the grid's DPI. The last row number
    // plus 6 pixels of cell margin must fit within it.
    const auto last_number_fits = [w] {
        const kes::Grid& grid = *w->grdMain;
        const QString last = grid.TextMatrix(grid.Rows() - 1, 0);
        return kes::twips_to_pixels(grid.ColWidth(0), grid.logicalDpiX()) >=
               grid.fontMetrics().horizontalAdvance(last) + 6;  // the cell's margins
    };
    EXPECT_EQ(w->grdMain->ColWidth(0), 460);
    EXPECT_TRUE(last_number_fits());  // 300
    // 99999 and 100000 cross from five to six digits. 1000 then checks the width after the table
    // shrinks again.
    for (const int rows : {99999, 100000, 1000}) {
        SCOPED_TRACE(rows);
        w->init_grid(3, rows);
        EXPECT_EQ(w->grdMain->TextMatrix(rows, 0), QString::number(rows));
        EXPECT_TRUE(last_number_fits());
    }
    w->mnuRowsItem_Click(3);  // a row inserted: 1001
    EXPECT_TRUE(last_number_fits());
    put(*w, 1, 1, {{"1"}});
    // A ten-row table returns column 0 to the 460 of the layout.
    w->init_grid(3, 10);
    EXPECT_EQ(w->grdMain->ColWidth(0), 460);

    // A paste at row 9 of 99995 lines needs rows 9 to 100003, so the grid grows to 100004 with the
    // header.
    w->grdMain->setRow(9);
    w->grdMain->setCol(1);
    clipboard.contents = QStringLiteral("1\r\n").repeated(99995);
    w->mnuEditItem_Click(2);  // the paste grows the table to 100003 rows
    EXPECT_EQ(w->grdMain->Rows(), 100004);
    EXPECT_TRUE(last_number_fits());
}

TEST_F(FrmRgt, ClosingAnUnsavedTableAsksAndGoesOnOnlyWhenAllowed)
{
    frmRGT* w = new_window();
    w->set_table_saved(false);
    dialogs.message_answers = {MsgResult::Cancel};
    // close() returns false when Cancel keeps the window open; the box offers Yes, No and Cancel.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages[0].text),
              "Data table not saved. Do you want to save it before closing ?");
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNoCancel);

    // Yes with the Save As dialog cancelled: nothing was saved, so the table stays open.
    dialogs.message_answers = {MsgResult::Yes};
    // No save answer is queued, so the Save As dialog counts as cancelled. One save dialog was
    // shown and close still refuses.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(dialogs.saves.size(), 1u);

    dialogs.message_answers = {MsgResult::Yes};
    const QString path = temp_path("closing.kes");
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    // With a path chosen, the table is written there before the window closes.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(QFile::exists(path));

    frmRGT* other = new_window();
    other->set_table_saved(false);
    // No closes the window without saving.
    dialogs.message_answers = {MsgResult::No};
    EXPECT_TRUE(other->close());
}

class FrmRgtWithRegression : public FrmRgt {
protected:
    // The factory is installed before new_window, so every window built in these tests holds a
    // FakeRegressionTabs; tabs() relies on this for its cast.
    void SetUp() override
    {
        FrmRgt::SetUp();
        kes::install_regression_tabs([](frmRGT& window) { return std::make_unique<FakeRegressionTabs>(window); });
    }

    static FakeRegressionTabs& tabs(frmRGT& w) { return static_cast<FakeRegressionTabs&>(*w.regression_tabs()); }
};

TEST_F(FrmRgtWithRegression, TabsAreFilledWhenShownAfterTheTableChanged)
{
    frmRGT* w = new_window();
    // The tabs are loaded once when the window is built.
    EXPECT_EQ(tabs(*w).loads, 1);
    w->sstMainTable->setCurrentIndex(1);
    // The regression tab hides the Edit menu and Copy Table and shows the Solve button; back on
    // the table tab, the Matrix menu shows again.
    EXPECT_TRUE(w->mnuEdit->menuAction()->isVisible() == false);
    EXPECT_FALSE(w->cmdSolve->isHidden());
    EXPECT_FALSE(w->mnuFileItem(5)->isVisible());
    w->sstMainTable->setCurrentIndex(0);
    EXPECT_TRUE(w->cmdSolve->isHidden());
    EXPECT_TRUE(w->mnuMatrix->menuAction()->isVisible());
    w->sstMainTable->setCurrentIndex(1);
    // The regression tab is filled again only when the table changed since it was last filled.
    EXPECT_EQ(tabs(*w).regression_fills, 1);  // nothing changed in between

    w->sstMainTable->setCurrentIndex(0);
    // A typed "5" changes the table, so the next visit to tab 1 fills it a second time. Showing
    // tab 2 fills the analysis for the first time.
    kes::test::press_key(w->grdMain->focusProxy(), Qt::Key_5, Qt::NoModifier, "5");
    w->sstMainTable->setCurrentIndex(1);
    EXPECT_EQ(tabs(*w).regression_fills, 2);
    w->sstMainTable->setCurrentIndex(3);
    w->sstMainTable->setCurrentIndex(2);
    EXPECT_EQ(tabs(*w).analysis_fills, 1);
}

TEST_F(FrmRgtWithRegression, F5RunsTheSolveCommandOnlyOffTheTableTab)
{
    frmRGT* w = new_window();
    w->activateWindow();
    // Form_KeyDown takes the key code by reference. On the table tab it leaves 116 untouched and
    // runs no solve; on another tab it runs the solve and sets the code to 0.
    int f5 = 116;
    w->Form_KeyDown(f5, 0);
    EXPECT_EQ(tabs(*w).solves, 0);
    EXPECT_EQ(f5, 116);
    w->sstMainTable->setCurrentIndex(2);
    w->Form_KeyDown(f5, 0);
    EXPECT_EQ(tabs(*w).solves, 1);
    EXPECT_EQ(f5, 0);  // consumed
    // The key reaches the window before the control that has the focus.
    w->tab_page(2)->setFocusPolicy(Qt::StrongFocus);
    w->tab_page(2)->setFocus();
    kes::test::press_key(w->tab_page(2), Qt::Key_F5);
    EXPECT_EQ(tabs(*w).solves, 2);
}

TEST_F(FrmRgtWithRegression, TheRegressionTabKeepsTheWindowLargeEnoughForItsTabSet)
{
    frmRGT* w = new_window();
    w->resize(200, 150);
    QCoreApplication::processEvents();
    w->sstMainTable->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // After the tab change has been processed, the window has grown to at least these sums of twip
    // sizes, less 15.
    EXPECT_GE(kes::pixels_to_twips(w->width()), 6000 + 1800 + 100 - 15);
    EXPECT_GE(kes::pixels_to_twips(w->height()), 4000 + 800 + 100 + 640 - 15);
    // The table tab has no minimum width.
    w->sstMainTable->setCurrentIndex(0);
    // Back on the table tab, the window may be narrowed again below 300 pixels.
    w->resize(200, w->height());
    QCoreApplication::processEvents();
    EXPECT_LT(w->width(), 300);
}

// Inside the main window: the router reaches the window, which keeps the file and title panels.
class FrmRgtInMainWindow : public FrmRgt {
protected:
    // The RGT window kind is registered before the main window is made, so that
    // new_window(WindowKind::RGT) can build a table window.
    void SetUp() override
    {
        FrmRgt::SetUp();
        kes::register_rgt_window_kind();
        main_window = new kes::frmMDIKestrane;
        main_window->show();
        QCoreApplication::processEvents();
    }

    kes::frmMDIKestrane* main_window = nullptr;
};

TEST_F(FrmRgtInMainWindow, TheStatusPanelsFollowTheTable)
{
    auto* w = qobject_cast<frmRGT*>(main_window->new_window(kes::WindowKind::RGT));
    ASSERT_NE(w, nullptr);
    main_window->show_window(w);
    QCoreApplication::processEvents();
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(main_window->status_panel(2), "No Title ");

    // Opening a file loads it into the open empty table (the area still holds one window). The
    // status panels then show the file name and the title read from the file.
    const QString path = write_temp_file("lab.kes", "Lab\r\n1  1 \r\nx\r\n5\r\n*\r\n\r\n\r\n");
    kes::open_file(path);
    EXPECT_EQ(w->table_path(), path);
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main_window->status_panel(1), "lab.kes ");
    EXPECT_EQ(main_window->status_panel(2), "Lab");

    dialogs.input_answers.push_back("Runs");
    // The title prompt offers the current title as its default. The new title reaches the status
    // panel at once and marks the table unsaved.
    w->mnuEditItem_Click(6);
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter problem title.");
    EXPECT_EQ(dialogs.inputs.back().title, "Kestrane");
    EXPECT_EQ(dialogs.inputs.back().default_text, "Lab");
    EXPECT_EQ(main_window->status_panel(2), "Runs");
    EXPECT_EQ(w->table_title(), "Runs");
    EXPECT_FALSE(w->table_saved());

    // Marked saved so that closing asks nothing; closing resets both panels to their empty texts.
    w->set_table_saved(true);
    w->close();
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(main_window->status_panel(2), "No Title ");
}

// A closed window leaves no memory behind: the pictures it shows are shared, not made again for
// every window.
TEST_F(FrmRgt, AClosedWindowLeavesNoMemoryBehind)
{
    // Ten rows keep each run short.
    kes::set_item_in_settings("value", "table_rows", 10);  // quick to make; the pictures are the same
    // Counts the heap bytes left per create-and-close run. The DeferredDelete events are sent so
    // that windows released with deleteLater are freed within the run.
    const double left = kes::test::heap_left_per_run([&] {
        new_window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_LT(left, 2000) << "bytes a window";
}

}  // namespace
