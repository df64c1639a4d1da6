#include "tests/leq/leq_test_support.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QToolTip>

namespace {

using kes::MsgIcon;
using kes::MsgResult;
using kes::ScriptedDialogs;
using kes::test::press_key;

// Types each character of keys into the grid's current cell as the user would ("\r" Enter).
void type(kes::frmLEQ& leq, const QString& keys)
{
    for (const QChar key : keys) {
        const int code = key == u'\r' ? int(Qt::Key_Return) : int(key.toUpper().unicode());
        press_key(leq.grdMatrix->focusProxy(), code, Qt::NoModifier, QString(key));
    }
}

void select_cells(kes::frmLEQ& leq, int row, int col, int row_sel, int col_sel)
{
    leq.grdMatrix->setRow(row);
    leq.grdMatrix->setCol(col);
    leq.grdMatrix->setRowSel(row_sel);
    leq.grdMatrix->setColSel(col_sel);
}

using LeqWindow = LeqWindowTest;

TEST_F(LeqWindow, OpensWithAnEmptyFiveByFiveSystem)
{
    kes::frmLEQ* leq = new_leq();
    EXPECT_EQ(leq->windowTitle(), "Linear Equations Solver");
    EXPECT_EQ(headers(*leq), "x1|x2|x3|x4|x5|beta");
    EXPECT_EQ(cells(*leq), "|||||/|||||/|||||/|||||/|||||");
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(leq->grdMatrix->TextMatrix(r, 0), QString::number(r));
    EXPECT_EQ(leq->grdMatrix->Row(), 1);
    EXPECT_EQ(leq->grdMatrix->Col(), 1);
    EXPECT_EQ(leq->grdMatrix->ColWidth(0), 360);
    EXPECT_EQ(leq->grdMatrix->ColWidth(6), 900);
    EXPECT_EQ(leq->var_names(), (QStringList{"x1", "x2", "x3", "x4", "x5", ""}));
    EXPECT_TRUE(leq->problem_saved());
    EXPECT_TRUE(leq->problem_title().isEmpty());
    EXPECT_TRUE(leq->problem_path().isEmpty());

    ASSERT_EQ(leq->cmbNumEq->count(), 63);
    EXPECT_EQ(leq->cmbNumEq->itemText(0), " 2");
    EXPECT_EQ(leq->cmbNumEq->itemText(62), " 64");
    EXPECT_EQ(leq->cmbNumEq->currentText(), " 5");
    EXPECT_EQ(leq->cmdRun->toolTip(), "Solve it ...");
    EXPECT_EQ(panel(2), "No Title ");
    EXPECT_EQ(panel(1), "No File  ");
}

TEST_F(LeqWindow, MenusCarryTheirCaptionsIndexesAndShortcuts)
{
    kes::frmLEQ* leq = new_leq();
    const QList<QAction*> menus = leq->menuBar()->actions();
    ASSERT_EQ(menus.size(), 5);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Edit");
    EXPECT_EQ(menus[2]->text(), "&Program");
    EXPECT_EQ(menus[3]->text(), "&Window");
    EXPECT_EQ(menus[4]->text(), "&Help");

    const struct {
        QAction* item;
        const char* caption;
        const char* shortcut;
    } items[] = {
        {leq->mnuFileItem(0), "&Open", "Ctrl+O"},           {leq->mnuFileItem(1), "&Save", "Ctrl+S"},
        {leq->mnuFileItem(2), "Save &As...", ""},           {leq->mnuFileItem(4), "&Print", "Ctrl+P"},
        {leq->mnuFileItem(6), "&Close", ""},                {leq->mnuFileItem(7), "Close All", ""},
        {leq->mnuFileItem(14), "E&xit", ""},                {leq->mnuEditCoeffMatrixItem(0), "Cu&t", "Ctrl+X"},
        {leq->mnuEditCoeffMatrixItem(1), "&Copy", "Ctrl+C"}, {leq->mnuEditCoeffMatrixItem(2), "&Paste", "Ctrl+V"},
        {leq->mnuEditCoeffMatrixItem(3), "C&lear", ""},     {leq->mnuEditItem(5), "Enter Problem Title...", ""},
        {leq->mnuEditItem(6), "Fill All Empty Cells With Zeros", ""},
        {leq->mnuEditItem(7), "&Variable Name...", ""},     {leq->mnuSolutionItem(1), "Solve", "F5"},
        {leq->mnuSolutionItem(2), "Clear", ""},             {leq->mnuWindowItem(0), "&Cascade", ""},
        {leq->mnuWindowItem(1), "Tile &Horizontal", ""},    {leq->mnuWindowItem(2), "Tile &Vertical", ""},
        {leq->mnuWindowItem(3), "&Arrange Icons", ""},      {leq->mnuWindowItem(5), "Windows", ""},
        {leq->mnuHelpItem(0), "&Contents", "F3"},           {leq->mnuHelpItem(1), "&Sample Problem", "F2"},
        {leq->mnuHelpItem(2), "&About...", ""},
    };
    for (const auto& i : items) {
        ASSERT_NE(i.item, nullptr) << i.caption;
        EXPECT_EQ(i.item->text(), i.caption);
        EXPECT_EQ(i.item->shortcut().toString(), i.shortcut) << i.caption;
    }
    EXPECT_TRUE(leq->mnuEditItem(2)->isSeparator());
    // Printing is not offered, and no recent file is listed yet.
    for (const int hidden : {4, 5, 9, 10, 11, 12, 13}) EXPECT_FALSE(leq->mnuFileItem(hidden)->isVisible()) << hidden;

    // The right button released over the grid pops the Edit menu up, set for the current cell.
    select_cells(*leq, 1, 6, 1, 6);
    emit leq->grdMatrix->MouseUp(1, 0, 10, 10);
    EXPECT_FALSE(leq->mnuEdit->isVisible());
    emit leq->grdMatrix->MouseUp(2, 0, 10, 10);
    EXPECT_TRUE(leq->mnuEdit->isVisible());
    EXPECT_FALSE(leq->mnuEditItem(7)->isEnabled());
    leq->mnuEdit->hide();
}

TEST_F(LeqWindow, ChangingTheNumberOfEquationsKeepsTheCellsThatRemain)
{
    // From a 3 x 3 system whose cells hold row and column, with unknown 2 renamed T.
    const struct {
        int n;
        const char* headers;
        const char* cells;
    } cases[] = {
        // The former x3 column becomes the constants.
        {2, "x1|T|beta", "11|12|13/21|22|23"},
        // The former constants column becomes x4's, and new constants start empty.
        {4, "x1|T|x3|x4|beta", "11|12|13|14|/21|22|23|24|/31|32|33|34|/||||"},
    };
    for (const auto& c : cases) {
        kes::frmLEQ* leq = leq_with({{"11", "12", "13", "14"}, {"21", "22", "23", "24"}, {"31", "32", "33", "34"}});
        leq->grdMatrix->setTextMatrix(0, 2, "T");
        leq->cmbNumEq->setCurrentIndex(c.n - 2);
        EXPECT_EQ(headers(*leq), c.headers) << c.n;
        EXPECT_EQ(cells(*leq), c.cells) << c.n;
        EXPECT_EQ(leq->var_names(), QString(c.headers).replace("beta", "").split('|')) << c.n;
        EXPECT_EQ(leq->grdMatrix->TextMatrix(c.n, 0), QString::number(c.n));
        EXPECT_EQ(leq->grdMatrix->ColWidth(c.n + 1), 900);
        EXPECT_FALSE(leq->problem_saved()) << "the file holds the number of equations and the cells";
        leq->set_problem_saved(true);
        leq->cmbNumEq->setCurrentIndex(c.n - 2);
        EXPECT_TRUE(leq->problem_saved()) << "the same number again changes nothing";
        leq->close();
    }
}

TEST_F(LeqWindow, TypedKeysEditTheCellAndMarkTheProblemUnsaved)
{
    kes::frmLEQ* leq = new_leq();
    type(*leq, "1.5e-3.e");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), "1.5e-3.e") << "what no number holds stands as typed";
    type(*leq, "\b\b");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), "1.5e-3");
    EXPECT_FALSE(leq->problem_saved());

    type(*leq, "\r2e\r");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(2, 1), "2");
    EXPECT_EQ(leq->grdMatrix->Row(), 3);

    leq->grdMatrix->setRow(5);
    type(*leq, "7E\r");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(5, 1), "7");
    EXPECT_EQ(leq->grdMatrix->Row(), 5) << "Enter on the last row stays";
}

// Correcting a coefficient as a user does: back on the cell, the typed value replaces the old one
// (4 corrected to 5 is 5, not 45); Delete empties the selected cells, so that Solve names the
// empty cell; a key no number can hold is told beside the cell.
TEST_F(LeqWindow, TypingOverACellReplacesItsValueAndDeleteEmptiesTheSelection)
{
    kes::frmLEQ* leq = new_leq();
    QWidget* grid = leq->grdMatrix->focusProxy();
    type(*leq, "4\r");
    press_key(grid, Qt::Key_Up);
    type(*leq, "5");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), "5");
    type(*leq, "0");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), "50") << "the keys after the first go on with it";
    press_key(grid, Qt::Key_Right);
    press_key(grid, Qt::Key_Left);
    type(*leq, "\b2");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), "52") << "Backspace first edits the value";

    type(*leq, ",4");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), "52,4") << "as typed, never 524";
    EXPECT_EQ(QToolTip::text(), kes::key_not_in_number_note(','));
    for (int row = 1; row <= 5; ++row)
        for (int col = row == 1 ? 2 : 1; col <= 6; ++col) leq->grdMatrix->setTextMatrix(row, col, row == col ? "2" : "1");
    press_key(grid, Qt::Key_F5);
    EXPECT_EQ(kes::test::message_texts(dialogs),
              QStringList({"Error: The cell in row 1, column 1 holds \"52,4\", which is not a number.\r\"52,4\" has a "
                           "decimal comma; numbers are written with a point: 52.4."}));
    dialogs.messages.clear();

    for (int row = 1; row <= 5; ++row)
        for (int col = 1; col <= 6; ++col) leq->grdMatrix->setTextMatrix(row, col, row == col ? "2" : "1");
    leq->set_problem_saved(true);
    select_cells(*leq, 2, 3, 3, 3);
    press_key(grid, Qt::Key_Delete);
    EXPECT_EQ(leq->grdMatrix->TextMatrix(2, 3), "");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(3, 3), "");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(2, 2), "2");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(4, 3), "1");
    EXPECT_FALSE(leq->problem_saved());
    press_key(grid, Qt::Key_F5);
    EXPECT_EQ(kes::test::message_texts(dialogs),
              QStringList({"Error: The coefficients matrix contains one or more empty cells (3,2)"}));
}

TEST_F(LeqWindow, VariableNamesAreCheckedAndTheItemIsOfferedOnlyForOneUnknownsColumn)
{
    kes::frmLEQ* leq = new_leq();
    const struct {
        int col;
        const char* answer;
        const char* message;  // empty: accepted
        const char* headers;
    } cases[] = {
        {3, "x2", "x2 is already defined for different column.", "x1|x2|x3|x4|x5|beta"},
        {2, "2x", "2x is not a valid variable name.", "x1|x2|x3|x4|x5|beta"},
        {2, "x2", "", "x1|x2|x3|x4|x5|beta"},  // its own name again
        {2, "", "", "x1|x2|x3|x4|x5|beta"},    // Cancel
        {4, "Temp_1", "", "x1|x2|x3|Temp_1|x5|beta"},
        {3, "temp_1", "", "x1|x2|temp_1|Temp_1|x5|beta"},  // letter case tells names apart
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        select_cells(*leq, 1, c.col, 1, c.col);
        dialogs.input_answers.push_back(c.answer);
        leq->mnuEditItem_Click(7);
        EXPECT_EQ(dialogs.inputs.back().prompt, "Enter variable name.");
        EXPECT_EQ(dialogs.inputs.back().title, "KESTRANE");
        EXPECT_EQ(message_texts(), QString(c.message).isEmpty() ? QStringList() : QStringList{c.message}) << c.answer;
        if (!dialogs.messages.empty()) {
            EXPECT_EQ(dialogs.messages.back().icon, MsgIcon::Exclamation);
            // The refused name is asked again, proposed as typed (cancelled here).
            EXPECT_EQ(dialogs.inputs.back().default_text, c.answer);
        }
        EXPECT_EQ(headers(*leq), c.headers) << c.answer;
    }
    EXPECT_EQ(leq->var_names(), (QStringList{"x1", "x2", "temp_1", "Temp_1", "x5", ""}));
    EXPECT_EQ(dialogs.inputs[0].default_text, "x3");

    const struct {
        int col, col_sel;
        bool enabled;
    } offers[] = {{2, 2, true}, {6, 6, false}, {2, 3, false}, {5, 5, true}};
    for (const auto& o : offers) {
        select_cells(*leq, 1, o.col, 1, o.col_sel);
        leq->mnuEdit_Click();
        EXPECT_EQ(leq->mnuEditItem(7)->isEnabled(), o.enabled) << o.col << "-" << o.col_sel;
    }
}

// Every command that changes the system marks it unsaved, so that closing asks about it; one that
// changes nothing leaves it as it was.
TEST_F(LeqWindow, EditCommandsThatChangeTheSystemMarkItUnsaved)
{
    const struct {
        const char* what;
        std::function<void(kes::frmLEQ&, ScriptedDialogs&)> run;
        bool unsaved;
    } cases[] = {
        {"copy", [](kes::frmLEQ& l, ScriptedDialogs&) { l.mnuEditCoeffMatrixItem_Click(1); }, false},
        {"cut", [](kes::frmLEQ& l, ScriptedDialogs&) { l.mnuEditCoeffMatrixItem_Click(0); }, true},
        {"paste", [](kes::frmLEQ& l, ScriptedDialogs&) { l.mnuEditCoeffMatrixItem_Click(2); }, true},
        {"clear", [](kes::frmLEQ& l, ScriptedDialogs&) { l.mnuEditCoeffMatrixItem_Click(3); }, true},
        {"a paste refused for want of room",
         [](kes::frmLEQ& l, ScriptedDialogs&) {
             select_cells(l, 2, 3, 2, 3);
             l.mnuEditCoeffMatrixItem_Click(2);
         },
         false},
        {"clear of an empty cell",
         [](kes::frmLEQ& l, ScriptedDialogs&) {
             select_cells(l, 2, 2, 2, 2);
             l.mnuEditCoeffMatrixItem_Click(3);
         },
         false},
        {"fill with zeros", [](kes::frmLEQ& l, ScriptedDialogs&) { l.mnuEditItem_Click(6); }, true},
        {"rename",
         [](kes::frmLEQ& l, ScriptedDialogs& d) {
             d.input_answers.push_back("y");
             l.mnuEditItem_Click(7);
         },
         true},
        {"title",
         [](kes::frmLEQ& l, ScriptedDialogs& d) {
             d.input_answers.push_back("Beams");
             l.mnuEditItem_Click(5);
         },
         true},
        {"cancelled title", [](kes::frmLEQ& l, ScriptedDialogs&) { l.mnuEditItem_Click(5); }, false},
    };
    for (const auto& c : cases) {
        kes::frmLEQ* leq = leq_with({{"1", "2", "3"}, {"4", "", "6"}});
        clipboard.contents = "9\t8";
        c.run(*leq, dialogs);
        EXPECT_EQ(!leq->problem_saved(), c.unsaved) << c.what;
        dialogs.message_answers.assign({MsgResult::No});
        leq->close();
        dialogs.message_answers.clear();
    }
}

TEST_F(LeqWindow, FillAndTitleCommands)
{
    kes::frmLEQ* leq = leq_with({{"1", " ", ""}, {"", "5", "  6 "}});
    leq->mnuEditItem_Click(6);
    EXPECT_EQ(cells(*leq), "1|0|0/0|5|  6 ");

    dialogs.input_answers.push_back("Truss, joint A");
    leq->mnuEditItem_Click(5);
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter problem title.");
    EXPECT_EQ(dialogs.inputs.back().title, "Kestrane");
    EXPECT_EQ(dialogs.inputs.back().default_text, "No Title ");
    EXPECT_EQ(leq->problem_title(), "Truss, joint A");
    EXPECT_EQ(panel(2), "Truss, joint A");
    leq->mnuEditItem_Click(5);  // cancelled
    EXPECT_EQ(dialogs.inputs.back().default_text, "Truss, joint A");
    EXPECT_EQ(leq->problem_title(), "Truss, joint A");
}

TEST_F(LeqWindow, ClearAsksForAnUnsavedProblemAndGoesOnOnlyWhenItWasSaved)
{
    const struct {
        const char* what;
        std::vector<MsgResult> answers;
        bool save_dialog_cancelled;
        bool cleared;
    } cases[] = {
        {"no", {MsgResult::No}, false, true},
        {"cancel", {MsgResult::Cancel}, false, false},
        {"yes, saved", {MsgResult::Yes}, false, true},
        {"yes, save as cancelled", {MsgResult::Yes}, true, false},
    };
    for (const auto& c : cases) {
        kes::frmLEQ* leq = leq_with({{"1", "2", "3"}, {"4", "5", "6"}});
        leq->grdMatrix->setTextMatrix(0, 1, "a");
        leq->mnuEditItem_Click(6);  // nothing empty: still saved
        EXPECT_TRUE(leq->problem_saved());
        type(*leq, "7");
        dialogs.messages.clear();
        for (const MsgResult a : c.answers) dialogs.message_answers.push_back(a);
        if (!c.save_dialog_cancelled) dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path("clear.kes")));
        leq->mnuSolutionItem_Click(2);
        ASSERT_EQ(kes::test::message_words(dialogs),
                  QStringList{"Problem not saved. Do you wish to save it now ?"}) << c.what;
        EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNoCancel);
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Question);
        EXPECT_EQ(cells(*leq) == "||/||", c.cleared) << c.what;
        EXPECT_EQ(headers(*leq) == "x1|x2|beta", c.cleared) << c.what;
        EXPECT_EQ(leq->problem_saved(), c.cleared) << c.what;
        dialogs.save_answers.clear();
        dialogs.message_answers.assign({MsgResult::No});
        leq->close();
        dialogs.message_answers.clear();
    }
}

TEST_F(LeqWindow, ClosingAnUnsavedProblemAsksAndStaysUnlessItWasSavedOrDropped)
{
    const struct {
        const char* what;
        MsgResult answer;
        QString save_to;  // empty: the Save As dialog is cancelled
        bool closes;
    } cases[] = {
        {"no", MsgResult::No, {}, true},
        {"cancel", MsgResult::Cancel, {}, false},
        {"yes, saved", MsgResult::Yes, "closing.kes", true},
        {"yes, save as cancelled", MsgResult::Yes, {}, false},
        {"yes, write failed", MsgResult::Yes, "no such folder/closing.kes", false},
    };
    for (const auto& c : cases) {
        QPointer<kes::frmLEQ> leq = new_leq();
        type(*leq, "3");
        dialogs.messages.clear();
        dialogs.message_answers.push_back(c.answer);
        if (!c.save_to.isEmpty()) dialogs.save_answers.push_back(ScriptedDialogs::chosen(temp_path(c.save_to)));
        leq->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(kes::test::without_work_name(dialogs.messages[0].text),
                  "LEQ Problem not saved. Do you want to save it before closing ?");
        EXPECT_EQ(leq.isNull(), c.closes) << c.what;
        if (leq) {
            EXPECT_EQ(cells(*leq).left(2), "3|") << c.what;
            leq->grdMatrix->setTextMatrix(1, 1, "");
            dialogs.message_answers.push_back(MsgResult::No);
            leq->close();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(temp_path("closing.kes")));
}

TEST_F(LeqWindow, ActivationAndClosingKeepTheStatusPanelsInStep)
{
    kes::frmLEQ* first = new_leq();
    dialogs.input_answers.push_back("First");
    first->mnuEditItem_Click(5);
    kes::frmLEQ* second = new_leq();
    EXPECT_EQ(panel(2), "No Title ");
    main_window->show_window(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(2), "First");
    EXPECT_EQ(panel(1), "No File  ");

    second->close();
    dialogs.message_answers.push_back(MsgResult::No);
    first->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(2), "No Title ");
    EXPECT_EQ(panel(1), "No File  ");
}

TEST_F(LeqWindow, FileNewAndTheToolbarMakeLinearEquationsWindows)
{
    main_window->mnuFileItemP_Click(0);
    main_window->tbrKes_ButtonClick(main_window->tbrKes_Button(4));
    QList<kes::frmLEQ*> made;
    for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList())
        if (auto* leq = qobject_cast<kes::frmLEQ*>(frame->widget())) made << leq;
    EXPECT_EQ(made.size(), 2);
}

// A closed window leaves no memory behind: the pictures it shows are shared, not made again for
// every window.
TEST_F(LeqWindow, AClosedWindowLeavesNoMemoryBehind)
{
    const double left = kes::test::heap_left_per_run([&] {
        new_leq()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_LT(left, 2000) << "bytes a window";
}

}  // namespace

// A matrix copied from a text editor as lines of comma or semicolon separated values is kept as
// pasted, one line to a cell, and told at once that columns are separated by tabs; one decimal
// comma or a tabbed block is no such sign.
TEST_F(LeqWindow, APasteWithoutTabsSaysColumnsAreSeparatedByTabs)
{
    const struct {
        const char* pasted;
        const char* marks;  // empty: nothing told
    } cases[] = {
        {"1,2,3\r\n4,5,6", "commas"},
        {"1;2;3\n4;5;6\n", "semicolons"},
        {"1,5;2", "commas and semicolons"},
        {"3,26", ""},
        {"9\t8\r\n7\t6", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        kes::frmLEQ* leq = leq_with({{"1", "2", "3"}, {"4", "5", "6"}});
        select_cells(*leq, 1, 1, 1, 1);
        clipboard.contents = c.pasted;
        dialogs.messages.clear();
        leq->mnuEditCoeffMatrixItem_Click(2);
        const QString first_line = QString(c.pasted).split(QRegularExpression("[\r\n]+")).first().split('\t').first();
        EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), first_line);
        if (QString(c.marks).isEmpty()) {
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text,
                      QStringLiteral("Columns are separated by tabs: the pasted text holds none, so each of its lines "
                                     "went whole into one cell (its %1 do not separate columns).")
                          .arg(c.marks));
        }
        dialogs.message_answers.assign({MsgResult::No});
        leq->close();
        dialogs.message_answers.clear();
    }
}
