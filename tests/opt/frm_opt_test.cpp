#include "tests/opt/opt_test_support.h"

#include "app/frmMDIKestrane.h"
#include "platform/Beep.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using kes::MsgIcon;
using kes::MsgResult;

class FrmOpt : public OptWindowTest {
protected:
    static QWidget* grid_keys(kes::frmOPT& w) { return w.grdOPT->focusProxy(); }
};

TEST_F(FrmOpt, ANewWindowHoldsAnEmptySavedProblem)
{
    kes::frmOPT* w = new_window();
    EXPECT_EQ(w->windowTitle(), "Optimization Problems Solver");
    const kes::Grid& grid = *w->grdOPT;
    EXPECT_EQ(grid.Rows(), 200);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 1), "Explicit equations / Initial value guess");
    EXPECT_EQ(grid.TextMatrix(0, 2), "Comments");
    EXPECT_EQ(grid.TextMatrix(1, 0), "");  // numbers come with the rows' texts
    EXPECT_EQ(grid.ColWidth(0), 400);
    EXPECT_EQ(grid.ColWidth(2), 2000);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(w->lblAll->text(), "Target Function:");
    ASSERT_EQ(w->cmbMethod->count(), 3);
    EXPECT_EQ(w->cmbMethod->itemText(0), "Conjugate Grad");
    EXPECT_EQ(w->cmbMethod->itemText(1), "Quasi-Newton");
    EXPECT_EQ(w->cmbMethod->itemText(2), "Dfpmin");
    EXPECT_EQ(w->cmbMethod->currentIndex(), 0);
    EXPECT_TRUE(w->chkComments->isChecked());
    EXPECT_TRUE(w->problem_saved());
    EXPECT_EQ(w->problem_title(), "");
    EXPECT_EQ(w->problem_path(), "");
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    EXPECT_EQ(w->stbOPT_panel(1), "Target Variables: 0 ");
    EXPECT_EQ(w->stbOPT_panel(2), "Auxiliary Equations: 0 ");
    EXPECT_EQ(w->stbOPT_panel(3), "");
    EXPECT_FALSE(w->cmdRun->isVisible());
    EXPECT_TRUE(w->mnuSolutionItem(1)->isEnabled());  // to say what is missing
    EXPECT_FALSE(w->txtGridCell->isVisible());
    EXPECT_EQ(w->variables_summary(), "");
    w->mnuFile_Click();
    EXPECT_FALSE(w->mnuFileItem(1)->isEnabled());
    for (int i = 9; i <= 13; ++i) EXPECT_FALSE(w->mnuFileItem(i)->isVisible()) << i;
}

TEST_F(FrmOpt, MenusCarryTheirIndexesCaptionsAndShortcuts)
{
    kes::frmOPT* w = new_window();
    struct Item {
        QAction* action;
        const char* caption;
        const char* shortcut;
    };
    const Item items[] = {
        {w->mnuFileItem(0), "&Open", "Ctrl+O"},        {w->mnuFileItem(1), "&Save", "Ctrl+S"},
        {w->mnuFileItem(2), "Save &As...", ""},        {w->mnuFileItem(4), "&Print", "Ctrl+P"},
        {w->mnuFileItem(6), "&Close", ""},             {w->mnuFileItem(7), "Close All", ""},
        {w->mnuFileItem(14), "E&xit", ""},             {w->mnuEditItem(0), "Cu&t", "Ctrl+X"},
        {w->mnuEditItem(1), "&Copy", "Ctrl+C"},        {w->mnuEditItem(2), "&Paste", "Ctrl+V"},
        {w->mnuEditItem(3), "Clear", ""},              {w->mnuEditItem(5), "Enter problem title...", ""},
        {w->mnuPopupItem(1), "Edit", ""},              {w->mnuPopupItem(2), "Remove", ""},
        {w->mnuSolutionItem(1), "&Solve", "F5"},       {w->mnuSolutionItem(2), "Clear", ""},
        {w->mnuWindowItem(0), "&Cascade", ""},         {w->mnuWindowItem(3), "&Arrange Icons", ""},
        {w->mnuWindowItem(5), "Windows", ""},          {w->mnuHelpItem(0), "&Contents", "F1"},
        {w->mnuHelpItem(1), "&Sample Problem", ""},    {w->mnuHelpItem(2), "&About...", ""},
        {w->mnuSample1, "&1 - Hyperbol extremum", "F2"}, {w->mnuSample2, "&2 - Simple parametric problem", ""},
        {w->mnuSample3, "&3 - Sample ", ""},
    };
    for (const Item& item : items) {
        ASSERT_NE(item.action, nullptr) << item.caption;
        EXPECT_EQ(item.action->text(), item.caption);
        EXPECT_EQ(item.action->shortcut().toString(), item.shortcut) << item.caption;
    }
    for (int separator : {3, 5, 8}) EXPECT_TRUE(w->mnuFileItem(separator)->isSeparator()) << separator;
    EXPECT_TRUE(w->mnuEditItem(4)->isSeparator());
    EXPECT_EQ(w->mnuSolution->title(), "&Program");
    // Only the first sample is offered.
    EXPECT_TRUE(w->mnuSample1->isVisible());
    EXPECT_FALSE(w->mnuSample2->isVisible());
    EXPECT_FALSE(w->mnuSample3->isVisible());
}

// The cell editor does not look like its cell: it is framed in a colour of its own, and its
// caret is wider than a hairline, so editing is told from showing at a glance, at any pixel ratio.
TEST_F(FrmOpt, TheCellEditorIsFramedAndItsCaretShows)
{
    kes::frmOPT* w = new_window();
    w->show();
    w->grdOPT->setFocus();
    type(grid_keys(*w), "x");
    ASSERT_TRUE(w->editing());
    QApplication::processEvents();
    EXPECT_TRUE(w->txtGridCell->hasFrame());
    EXPECT_GE(w->txtGridCell->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, w->txtGridCell), 2);
    // The frame is painted: the editor's edge has the selection's colour, its inside the base.
    const QImage shot = w->txtGridCell->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QColor edge = shot.pixelColor(0, shot.height() / 2);
    const QColor highlight = w->txtGridCell->palette().color(QPalette::Highlight);
    EXPECT_EQ(edge.rgb(), highlight.rgb());
}

TEST_F(FrmOpt, TypedRowsAreWrittenNumberedAndAnalysed)
{
    kes::frmOPT* w = new_window();
    w->txtTarget->setPlainText("(x - 2)^2 + h");
    w->grdOPT->setFocus();
    type(grid_keys(*w), "x");
    ASSERT_TRUE(w->editing());
    EXPECT_EQ(w->txtGridCell->text(), "x");
    type(w->txtGridCell, "(0)  =    2");
    kes::test::press_key(w->txtGridCell, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(w->editing());
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", "x(0) = 2", ""}));  // runs of blanks made single
    EXPECT_EQ(w->grdOPT->Row(), 2);
    EXPECT_FALSE(w->problem_saved());
    EXPECT_EQ(w->stbOPT_panel(3), "Undefined Variable: h");

    type(grid_keys(*w), "H");
    type(w->txtGridCell, " = 3 ");
    kes::test::press_key(w->txtGridCell, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "H = 3 ", ""}));  // a blank at an end stays
    EXPECT_EQ(w->stbOPT_panel(3), "Undefined Variable: h");

    // F4 opens the editor with the cell's text; Esc after typing brings the text back, a
    // second Esc closes the editor and writes the unchanged text.
    w->grdOPT->setRow(2);
    int f4 = 115;
    w->grdOPT_KeyDown(f4, 0);
    EXPECT_EQ(w->txtGridCell->text(), "H = 3 ");
    kes::test::press_key(w->txtGridCell, Qt::Key_Backspace, Qt::NoModifier, "\b");
    kes::test::press_key(w->txtGridCell, Qt::Key_Backspace, Qt::NoModifier, "\b");
    type(w->txtGridCell, "h");
    EXPECT_EQ(w->txtGridCell->text(), "H = h");
    kes::test::press_key(w->txtGridCell, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_TRUE(w->editing());
    EXPECT_EQ(w->txtGridCell->text(), "H = 3 ");
    w->txtGridCell->setText("h = 3");
    kes::test::press_key(w->txtGridCell, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(w->traffic_light(), "traffic_green");
    EXPECT_TRUE(w->cmdRun->isVisible());
    EXPECT_TRUE(w->mnuSolutionItem(1)->isEnabled());
    EXPECT_EQ(w->stbOPT_panel(1), "Initialized Target Variables: 1 ");
    EXPECT_EQ(w->stbOPT_panel(2), "Auxiliary Equations: 1 ");

    w->grdOPT->setRow(2);
    kes::test::press_key(grid_keys(*w), Qt::Key_F4);
    ASSERT_TRUE(w->editing());
    kes::test::press_key(w->txtGridCell, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(w->editing());
    EXPECT_EQ(w->grdOPT->TextMatrix(2, 1), "h = 3");
}

// Every character typed on the grid opens the editor with it, and the editor takes every
// character in both columns: no key is lost without a word (what a row cannot hold, its check
// says when the edit ends).
TEST_F(FrmOpt, EveryCharacterOpensTheEditorAndTheEditorTakesIt)
{
    const QString keys[] = {"x", "Q", "7", " ", "(", "+", "-", ".", "/", "^", "=", "<", ">", "_", ",",
                            "#", "\"", "!", ":", "{", "~", "$", "\u00e9"};
    kes::frmOPT* w = new_window();
    for (const QString& key_text : keys) {
        SCOPED_TRACE(key_text.toStdString());
        select(*w, 1, 1);
        int key = key_text.at(0).unicode();
        w->grdOPT_KeyPress(key);
        EXPECT_EQ(key, 0) << ": the grid never takes a typed key";
        EXPECT_TRUE(w->editing());
        EXPECT_EQ(w->txtGridCell->text(), key_text);
        w->start_cell_edit("a");
        type(w->txtGridCell, key_text);
        EXPECT_EQ(w->txtGridCell->text(), "a" + key_text);
        // The comments column takes every character.
        w->txtGridCell->setText("a");
        w->grdOPT->setCol(2);
        w->start_cell_edit("a");
        type(w->txtGridCell, key_text);
        EXPECT_EQ(w->txtGridCell->text(), "a" + key_text);
        w->txtGridCell->setText("");
        bool ok = true;
        w->end_cell_edit(ok);
        EXPECT_FALSE(ok) << "an empty text is written, but not reported as ok";
    }
    // Enter on the grid moves one row down, never past the last row.
    select(*w, 198, 1);
    int enter = 13;
    w->grdOPT_KeyPress(enter);
    EXPECT_EQ(w->grdOPT->Row(), 199);
    w->grdOPT_KeyPress(enter = 13);
    EXPECT_EQ(w->grdOPT->Row(), 199);
    EXPECT_FALSE(w->editing());
}

TEST_F(FrmOpt, TheEditorOpensOnlyWhereARowMayBeWritten)
{
    kes::frmOPT* w = window_with("x", {{"x(0) = 1"}, {"a = 2"}, {"b = 3"}});
    struct Case {
        const char* what;
        int row, col;
        bool opens;
    };
    const Case cases[] = {
        {"a filled row", 2, 1, true},   {"the first empty row", 4, 1, true}, {"below an empty row", 5, 1, false},
        {"a comment", 3, 2, true},      {"a row number", 2, 0, false},       {"the header", 0, 1, false},
    };
    for (const Case& c : cases) {
        select(*w, c.row, c.col);
        w->grdOPT_DblClick();
        EXPECT_EQ(w->editing(), c.opens) << c.what;
        if (c.opens) {
            EXPECT_EQ(w->txtGridCell->text(), w->grdOPT->TextMatrix(c.row, c.col)) << c.what;
            bool ok = false;
            w->end_cell_edit(ok);
        }
    }
    // The popup's Edit acts as a double click; a right click on an empty cell shows no popup.
    select(*w, 1, 1);
    w->mnuPopupItem_Click(1);
    EXPECT_TRUE(w->editing());
}

TEST_F(FrmOpt, ARefusedTextKeepsTheEditorOpenAndIsToldOnce)
{
    kes::frmOPT* w = loaded_window_with("x", {{"x(0) = 1"}});
    // The refusal box takes the focus from the editor while it is shown.
    class FocusTakingDialogs : public kes::ScriptedDialogs {
    public:
        explicit FocusTakingDialogs(QWidget* editor) : editor_(editor) {}
        kes::MsgResult message_box(const kes::MessageBoxRequest& request) override
        {
            QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
            QApplication::sendEvent(editor_, &out);
            return ScriptedDialogs::message_box(request);
        }

    private:
        QWidget* editor_;
    } boxes(w->txtGridCell);

    select(*w, 2, 1);
    w->start_cell_edit("x = 2");
    kes::test::press_key(w->txtGridCell, Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "The variable <x> has been already defined in equation 1.");
    EXPECT_EQ(boxes.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(boxes.messages[0].title, "Kestrane Guide");
    EXPECT_TRUE(w->editing());
    EXPECT_EQ(w->txtGridCell->text(), "x = 2");
    EXPECT_EQ(w->grdOPT->TextMatrix(2, 1), "");
    EXPECT_EQ(w->grdOPT->Row(), 2);
    EXPECT_TRUE(w->problem_saved());

    // Leaving the editor for another control checks again, and writes what passes.
    w->txtGridCell->setText("y = 2");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w->txtGridCell, &out);
    EXPECT_FALSE(w->editing());
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "y = 2", ""}));
}

// A pasted row the checker refuses can be opened and left again: Escape (and a command, or a
// click elsewhere) closes an editor that holds the cell's own text without checking it, so no
// box is shown and the command runs.
TEST_F(FrmOpt, AnEditorHoldingItsCellsOwnTextClosesWithoutTheCheck)
{
    kes::frmOPT* w = window_with(kSampleTarget, kSampleRows);
    clipboard.set_text("z = 1 # c");
    select(*w, 5, 1);
    w->mnuEditItem_Click(2);
    ASSERT_EQ(w->grdOPT->TextMatrix(5, 1), "z = 1 # c");
    w->grdOPT->setFocus();
    dialogs.messages.clear();

    kes::test::press_key(grid_keys(*w), Qt::Key_F4);
    ASSERT_TRUE(w->editing());
    kes::test::press_key(w->txtGridCell, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(w->editing());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text.toStdString();
    EXPECT_EQ(w->grdOPT->TextMatrix(5, 1), "z = 1 # c");

    // Opened again, a command's key runs the command.
    kes::test::press_key(grid_keys(*w), Qt::Key_F4);
    ASSERT_TRUE(w->editing());
    dialogs.print_answers.push_back(temp_path("rows.pdf"));
    kes::test::press_key(w->txtGridCell, Qt::Key_P, Qt::ControlModifier, "\x10");
    EXPECT_EQ(dialogs.prints.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(w->editing());

    // Changed, the text is checked as before: refused, the editor stays with it.
    kes::test::press_key(grid_keys(*w), Qt::Key_F4);
    type(w->txtGridCell, "d");
    kes::test::press_key(w->txtGridCell, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(w->editing());
    kes::test::press_key(w->txtGridCell, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    kes::test::press_key(w->txtGridCell, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    EXPECT_FALSE(w->editing());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(FrmOpt, RemoveDeletesTheRowAndRenumbers)
{
    kes::frmOPT* w = loaded_window_with("x + a + b", {{"x(0) = 1", "one"}, {"a = 2"}, {"b = 3"}, {"c = 4"}});
    select(*w, 2, 1);
    dialogs.message_answers.push_back(MsgResult::No);
    w->cmdRemove_Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Are you sure you want to remove this equation ?");
    EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNo);
    EXPECT_EQ(dialogs.messages[0].default_button, 2);
    EXPECT_EQ(w->grdOPT->TextMatrix(2, 1), "a = 2");
    EXPECT_TRUE(w->problem_saved());

    dialogs.message_answers.push_back(MsgResult::Yes);
    w->mnuPopupItem_Click(2);
    EXPECT_EQ(w->grdOPT->Rows(), 200);
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", "x(0) = 1", "one"}));
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "b = 3", ""}));
    EXPECT_EQ(row_texts(*w, 3), QStringList({"3", "c = 4", ""}));
    EXPECT_EQ(row_texts(*w, 4), QStringList({"", "", ""}));
    EXPECT_EQ(row_texts(*w, 199), QStringList({"", "", ""}));
    EXPECT_FALSE(w->problem_saved());
    EXPECT_EQ(w->stbOPT_panel(3), "Undefined Variable: a");

    // An empty cell only beeps.
    int beeps = 0;
    kes::set_beeper([&beeps] { ++beeps; });
    dialogs.messages.clear();
    select(*w, 5, 1);
    w->cmdRemove_Click();
    kes::set_beeper({});
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dialogs.messages.empty());

    // Without a target a row is removed all the same, after the question, and nothing else is
    // said: there is no target yet to check the rows against.
    w->txtTarget->clear();
    w->grdOPT->setTextMatrix(4, 1, "d = 5");
    select(*w, 4, 1);
    dialogs.message_answers.push_back(MsgResult::Yes);
    w->cmdRemove_Click();
    EXPECT_EQ(message_texts(), QStringList{"Are you sure you want to remove this equation ?"});
    EXPECT_EQ(w->grdOPT->TextMatrix(4, 1), "");
    EXPECT_EQ(w->grdOPT->TextMatrix(1, 1), "x(0) = 1");
    dialogs.messages.clear();

    // The analysis after a removal tells its syntax errors.
    w->txtTarget->setPlainText("x +");
    dialogs.message_answers.push_back(MsgResult::Yes);
    select(*w, 3, 1);
    w->cmdRemove_Click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[1].text.startsWith("Target Function Error.\r")) << dialogs.messages[1].text.toStdString();
}

// Delete on a row asks whether to remove it, as Remove does and as Delete does in the other
// problem grids; on an empty row it does nothing. The key goes as a keyboard sends it.
TEST_F(FrmOpt, DeleteOnARowAsksToRemoveIt)
{
    kes::frmOPT* w = loaded_window_with("x + a + b", {{"x(0) = 1"}, {"a = 2", "two"}, {"b = 3"}});
    const auto press_delete = [&](int row, int col) {
        select(*w, row, col);
        w->grdOPT->setFocus();
        kes::test::press_key(grid_keys(*w), Qt::Key_Delete);
    };
    dialogs.message_answers.push_back(MsgResult::No);
    press_delete(2, 2);
    EXPECT_EQ(message_texts(), QStringList{"Are you sure you want to remove this equation ?"});
    EXPECT_EQ(w->grdOPT->TextMatrix(2, 1), "a = 2");
    EXPECT_TRUE(w->problem_saved());

    dialogs.message_answers.push_back(MsgResult::Yes);
    press_delete(2, 1);
    EXPECT_EQ(message_texts().size(), 2);
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "b = 3", ""}));
    EXPECT_EQ(w->grdOPT->Rows(), 200);
    EXPECT_FALSE(w->problem_saved());
    EXPECT_EQ(w->stbOPT_panel(3), "Undefined Variable: a");
    EXPECT_TRUE(w->grdOPT->hasFocus() || w->grdOPT->focusProxy()->hasFocus());

    press_delete(5, 1);  // an empty row
    EXPECT_EQ(message_texts().size(), 2);
    EXPECT_FALSE(w->editing());
}

TEST_F(FrmOpt, MoveExchangesRowTextsAndCommentsOnly)
{
    kes::frmOPT* w = loaded_window_with("x + a", {{"x(0) = 1", "first"}, {"a = 2", "second"}});
    struct Case {
        const char* what;
        int row, col, index;
        QStringList row1, row2;
        int current_row, current_col;
    };
    const Case cases[] = {
        {"down", 1, 1, 0, {"1", "a = 2", "second"}, {"2", "x(0) = 1", "first"}, 2, 1},
        {"up", 2, 2, 1, {"1", "x(0) = 1", "first"}, {"2", "a = 2", "second"}, 1, 1},
        {"up from row 1", 1, 1, 1, {"1", "x(0) = 1", "first"}, {"2", "a = 2", "second"}, 1, 1},
        {"down onto an empty row", 2, 1, 0, {"1", "x(0) = 1", "first"}, {"2", "a = 2", "second"}, 2, 1},
        {"from an empty cell", 3, 1, 1, {"1", "x(0) = 1", "first"}, {"2", "a = 2", "second"}, 3, 1},
    };
    for (const Case& c : cases) {
        w->set_problem_saved(true);
        const QStringList before{row_texts(*w, 1).join('|'), row_texts(*w, 2).join('|')};
        select(*w, c.row, c.col);
        w->cmdUpDwn_Click(c.index);
        EXPECT_EQ(row_texts(*w, 1), c.row1) << c.what;
        EXPECT_EQ(row_texts(*w, 2), c.row2) << c.what;
        EXPECT_EQ(w->grdOPT->Row(), c.current_row) << c.what;
        EXPECT_EQ(w->grdOPT->Col(), c.current_col) << c.what;
        // The file keeps the order: a move is a change, a refused one is none.
        const bool moved = before != QStringList{row_texts(*w, 1).join('|'), row_texts(*w, 2).join('|')};
        EXPECT_EQ(w->problem_saved(), !moved) << c.what;
    }

    // A pasted row has no number: Move down stops on that number's cell, where typing begins the
    // row's new text, as on any cell.
    w->grdOPT->setTextMatrix(3, 1, "b = 1");
    select(*w, 2, 1);
    w->cmdUpDwn_Click(0);
    EXPECT_EQ(w->grdOPT->Row(), 3);
    EXPECT_EQ(w->grdOPT->Col(), 0);
    EXPECT_EQ(w->grdOPT->TextMatrix(2, 1), "a = 2");
    int key = '0';
    w->grdOPT_KeyPress(key);
    ASSERT_TRUE(w->editing());
    EXPECT_EQ(w->grdOPT->Col(), 1);
    EXPECT_EQ(w->txtGridCell->text(), "0");
}

TEST_F(FrmOpt, CutCopyAndClearActOnTheSelection)
{
    kes::frmOPT* w = loaded_window_with("x", {{"a", "b"}, {"c", "d"}});
    w->grdOPT->setRow(2);
    w->grdOPT->setCol(2);
    w->grdOPT->setRowSel(1);
    w->grdOPT->setColSel(1);
    w->mnuEditItem_Click(1);
    EXPECT_EQ(clipboard.contents, "a\tb\r\nc\td");
    EXPECT_TRUE(w->problem_saved()) << "a copy changes nothing";

    w->mnuEditItem_Click(0);
    EXPECT_EQ(clipboard.contents, "a\tb\r\nc\td");
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", "", ""}));
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "", ""}));
    EXPECT_FALSE(w->problem_saved()) << "a cut does";

    put_problem(*w, "x", {{"a", "b"}, {"c", "d"}});
    select(*w, 2, 1);
    w->grdOPT->setColSel(2);
    w->mnuEditItem_Click(3);
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", "a", "b"}));
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "", ""}));
}

TEST_F(FrmOpt, PasteFillsCellsFromTheCurrentOne)
{
    struct Case {
        const char* what;
        QString text;
        int row, col;  // the current cell
        int left;      // the selection's left column
        std::vector<QStringList> rows;  // columns 1 and 2 of rows 3, 4, 5 afterwards
        int row_sel, col_sel;
    };
    const Case cases[] = {
        {"a copied block", "a\tb\r\nc\td", 3, 1, 1, {{"a", "b"}, {"c", "d"}, {"", "old"}}, 4, 2},
        {"one word and a line end", "word\r\n", 3, 1, 1, {{"word", ""}, {"", ""}, {"", "old"}}, 4, 1},
        {"a lone CR ends a row", "ab\rcd", 3, 1, 1, {{"ab", ""}, {"cd", ""}, {"", "old"}}, 4, 1},
        {"a lone LF ends a row", "ab\ncd\n", 3, 1, 1, {{"ab", ""}, {"cd", ""}, {"", "old"}}, 5, 1},
        {"pieces a separator closes are trimmed, the last is not", " a \t b ", 3, 1, 1,
         {{"a", " b "}, {"", ""}, {"", "old"}}, 3, 2},
        {"rows after the first start at the selection's left column", "p\r\nq", 3, 2, 1,
         {{"", "p"}, {"q", ""}, {"", "old"}}, 4, 1},
        {"an empty clipboard changes nothing", "", 3, 1, 1, {{"", ""}, {"", ""}, {"", "old"}}, 3, 1},
    };
    kes::frmOPT* w = new_window();
    for (const Case& c : cases) {
        w->clean_grid();
        w->grdOPT->setTextMatrix(5, 2, "old");
        clipboard.contents = c.text;
        select(*w, c.row, c.col);
        w->grdOPT->setColSel(c.left);
        w->mnuEditItem_Click(2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w->grdOPT->TextMatrix(3 + i, 1), c.rows[i][0]) << c.what << " row " << 3 + i;
            EXPECT_EQ(w->grdOPT->TextMatrix(3 + i, 2), c.rows[i][1]) << c.what << " row " << 3 + i;
        }
        EXPECT_EQ(w->grdOPT->RowSel(), c.row_sel) << c.what;
        EXPECT_EQ(w->grdOPT->ColSel(), c.col_sel) << c.what;
        EXPECT_EQ(w->grdOPT->TextMatrix(3, 0), "") << c.what << ": a paste numbers no row";
    }
    EXPECT_TRUE(dialogs.messages.empty());

    // A block past the last column is refused whole, with its size and the grid's room.
    clipboard.contents = "u\tv\tw";
    select(*w, 7, 1);
    w->mnuEditItem_Click(2);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The clipboard holds 1 row and 3 columns, but from the current "
                                                       "cell the grid has room for %1 rows and 2 columns. Nothing was "
                                                       "pasted.")
                                            .arg(w->grdOPT->Rows() - 7));
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(w->grdOPT->TextMatrix(7, 1), "");
    EXPECT_EQ(w->grdOPT->TextMatrix(7, 2), "");

    // A block that ends with a line end on the last row fits.
    dialogs.messages.clear();
    clipboard.contents = "last\r\n";
    select(*w, w->grdOPT->Rows() - 1, 1);
    w->mnuEditItem_Click(2);
    EXPECT_EQ(w->grdOPT->TextMatrix(w->grdOPT->Rows() - 1, 1), "last");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FrmOpt, TheTargetBoxHoldsOneLine)
{
    kes::frmOPT* w = new_window();
    w->txtTarget->setPlainText("x +\ny\t+ z\n");
    EXPECT_EQ(w->target_text(), "x + y + z ");
    EXPECT_FALSE(w->problem_saved());
    // Leaving the box analyses the problem.
    put_problem(*w, "x", {{"x(0) = 1"}});
    w->txtTarget->setPlainText("x + y");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w->txtTarget, &out);
    EXPECT_EQ(w->stbOPT_panel(3), "Undefined Variable: y");
}

TEST_F(FrmOpt, TheCommentsLabelHidesAndShowsTheCommentsColumn)
{
    kes::frmOPT* w = new_window();
    w->resize(800, 500);
    QCoreApplication::processEvents();
    const int text_width = w->grdOPT->ColWidth(1);
    const auto click_label = [w] {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w->lblComments, &release);
    };
    click_label();
    EXPECT_FALSE(w->chkComments->isChecked());
    EXPECT_EQ(w->grdOPT->ColWidth(2), 0);
    EXPECT_EQ(w->grdOPT->ColWidth(1), text_width + 2000);
    // A hidden comment cannot be edited.
    select(*w, 1, 2);
    w->grdOPT_DblClick();
    EXPECT_FALSE(w->editing());
    click_label();
    EXPECT_EQ(w->grdOPT->ColWidth(2), 2000);
    EXPECT_EQ(w->grdOPT->ColWidth(1), text_width);
}

TEST_F(FrmOpt, TheVariableListIsShownInAnInformationBox)
{
    kes::frmOPT* w = window_with("2*x + y", {{"x(0) = 1"}});
    w->cmdShowallvars->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_TRUE(dialogs.messages[0].text.endsWith("Not Initialized variables:\r\n  y\r\n\r\nWarning: Undefined variables exist."));

    // An analysis that fails keeps what the last complete one showed.
    w->txtTarget->setPlainText("2*x +");
    EXPECT_FALSE(w->update_num_vars(false));
    EXPECT_EQ(w->stbOPT_panel(3), "Undefined Variable: y");
    EXPECT_TRUE(w->variables_summary().endsWith("Warning: Undefined variables exist."));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Closing with unsaved work asks first, whichever way the window is closed.
TEST_F(FrmOpt, ClosingAsksAboutUnsavedWork)
{
    kes::frmOPT* saved = new_window();
    EXPECT_TRUE(saved->close());
    EXPECT_TRUE(dialogs.messages.empty());

    struct Case {
        MsgResult answer;
        bool closes;
    };
    for (const Case c : {Case{MsgResult::Cancel, false}, Case{MsgResult::Yes, false}, Case{MsgResult::No, true}}) {
        QPointer<kes::frmOPT> w = window_with("x", {{"x(0) = 1"}});
        w->txtTarget->setPlainText("x + 1");
        dialogs.message_answers.push_back(c.answer);  // Yes: and the Save As dialog is cancelled
        w->mnuFileItem_Click(6);
        EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
                  "OPT Problem not saved. Do you want to save it before closing ?");
        EXPECT_EQ(dialogs.messages.back().icon, MsgIcon::Question);
        EXPECT_EQ(w->isVisible(), !c.closes);
        delete w.data();
    }
}

TEST_F(FrmOpt, TheTitleIsAskedFor)
{
    kes::frmOPT* w = new_window();
    dialogs.input_answers.push_back("");
    w->mnuEditItem_Click(5);
    ASSERT_EQ(dialogs.inputs.size(), 1u);
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter problem title.");
    EXPECT_EQ(dialogs.inputs[0].title, "Kestrane");
    EXPECT_EQ(dialogs.inputs[0].default_text, "No Title ");
    EXPECT_TRUE(w->problem_saved());
    dialogs.input_answers.push_back("Tank design");
    w->mnuEditItem_Click(5);
    EXPECT_EQ(w->problem_title(), "Tank design");
    EXPECT_FALSE(w->problem_saved());
}

// Inside the main window: File > New reaches the window, which writes the main window's file
// and title panels only after a load, a save, a sample, a new title and when it closes.
class FrmOptInMainWindow : public OptWindowTest {
protected:
    void SetUp() override
    {
        OptWindowTest::SetUp();
        kes::register_optimization_window_kind();
        main_window = new kes::frmMDIKestrane;
        main_window->show();
        QCoreApplication::processEvents();
    }

    kes::frmMDIKestrane* main_window = nullptr;
};

TEST_F(FrmOptInMainWindow, PanelsFollowTheProblemAndExitStopsAtCancel)
{
    auto* w = qobject_cast<kes::frmOPT*>(main_window->new_window(kes::WindowKind::OPT));
    ASSERT_NE(w, nullptr);
    main_window->show_window(w);
    QCoreApplication::processEvents();
    main_window->set_status_panel(2, "Other window");
    w->grdOPT->setFocus();
    QCoreApplication::processEvents();
    kes::test::press_key(w->grdOPT->focusProxy(), Qt::Key_F2);
    EXPECT_EQ(w->problem_title(), "Sample problem 1");
    EXPECT_EQ(main_window->status_panel(2), "Sample problem 1");
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(w->traffic_light(), "traffic_green");

    dialogs.input_answers.push_back("Renamed");
    w->mnuEditItem_Click(5);
    EXPECT_EQ(dialogs.inputs.back().default_text, "Sample problem 1");
    EXPECT_EQ(main_window->status_panel(2), "Renamed");

    dialogs.message_answers.push_back(MsgResult::Cancel);
    w->mnuFileItem_Click(14);  // Exit
    EXPECT_TRUE(main_window->isVisible());
    EXPECT_TRUE(w->isVisible());

    dialogs.message_answers.push_back(MsgResult::No);
    w->mnuFileItem_Click(6);
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(main_window->status_panel(2), "No Title ");
}

// A closed window leaves no memory behind: the pictures it shows are shared, not made again for
// every window.
TEST_F(FrmOpt, AClosedWindowLeavesNoMemoryBehind)
{
    const double left = kes::test::heap_left_per_run([&] {
        new_window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_LT(left, 2000) << "bytes a window";
}

}  // namespace
