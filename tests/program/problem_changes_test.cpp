// What counts as a change of a problem, and which file a window's Save writes to, the same in
// every problem window: the keys as the keyboard sends them, the commands as their menu items run
// them.

#include "tests/program/program_test_support.h"

#include "app/ProblemWindow.h"
#include "app/basGridHelpers.h"
#include "deq/frmDEQ.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "platform/Beep.h"
#include "platform/Grid.h"
#include "table/frmRGT.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest/QTest>

#include <functional>

namespace {

using kes::test::file_bytes;

// A problem window kind: its toolbar button, a file of its kind with two rows, how the window
// opens a file itself, the command that empties it (Program > Clear, or the table's File > New),
// and its title command, the one change every kind has.
struct Kind {
    const char* button;
    QByteArray file;
    std::function<void(QWidget&, const QString&)> open;
    std::function<QAction*(QWidget&)> clear_item;
    std::function<QAction*(QWidget&)> title_item;
};

std::vector<Kind> kinds()
{
    return {
        {"NLE", "Pair |KESVER05_1\r\na = 1 #\r\nb = 2 #\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmNLE>(w).nles_open(true, path); },
         [](QWidget& w) { return as<kes::frmNLE>(w).mnuSolutionItem(2); },
         [](QWidget& w) { return as<kes::frmNLE>(w).mnuEditItem(1); }},
        {"DEQ", "Pair |KESVER05_0\r\nd(y)/d(t) = -y #\r\nd(z)/d(t) = -z #\r\nt(0)=0\r\ny(0)=1\r\nz(0)=2\r\nt(f)=1\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmDEQ>(w).open_deq(true, path); },
         [](QWidget& w) { return as<kes::frmDEQ>(w).mnuSolutionItem(2); },
         [](QWidget& w) { return as<kes::frmDEQ>(w).mnuEditItem(1); }},
        {"LEQ", "Pair\r\n1\r\nvarsnames==x,y,\r\n1\t1\t\r\n1\t-1\t\r\n2\t0\t\r\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmLEQ>(w).leq_open(true, path); },
         [](QWidget& w) { return as<kes::frmLEQ>(w).mnuSolutionItem(2); },
         [](QWidget& w) { return as<kes::frmLEQ>(w).mnuEditItem(5); }},
        {"REG", "Table\r\n2  2 \r\nx\ty\r\n1\t2\r\n3\t4\r\n*\r\n\r\n\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmRGT>(w).file_open(true, path); },
         [](QWidget& w) { return as<kes::frmRGT>(w).mnuFileItem(0); },
         [](QWidget& w) { return as<kes::frmRGT>(w).mnuEditItem(6); }},
        {"OPT", "Pair\r\n(x-1)^2 + h\r\nx(0) = 2 #\r\nh = 3 #\r\n",
         [](QWidget& w, const QString& path) { as<kes::frmOPT>(w).opt_open(true, path); },
         [](QWidget& w) { return as<kes::frmOPT>(w).mnuSolutionItem(2); },
         [](QWidget& w) { return as<kes::frmOPT>(w).mnuEditItem(5); }},
    };
}

class ProblemChanges : public ProgramTest {
public:
    // A new window of the kind, holding the kind's file as opened from it.
    QWidget* window_with_file(const Kind& kind, const QString& path)
    {
        press_toolbar_button(QLatin1String(kind.button));
        QWidget* w = main_window->active_child();
        if (!w) return nullptr;
        kind.open(*w, path);
        settle();
        return w;
    }

    // A new window from the toolbar button with this caption; nullptr when none came.
    QWidget* new_window(const char* button)
    {
        press_toolbar_button(QLatin1String(button));
        return main_window->active_child();
    }

    void press_ctrl_s() { type_key(Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13")); }

    // Types the text into whatever has the focus, one key a character (plain ASCII: a key's code
    // is its upper-case character).
    void type_text(const QString& text)
    {
        for (const QChar c : text) type_key(c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
    void press_enter() { type_key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); }
    void press_tab() { type_key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")); }
    void press_shift_tab() { type_key(Qt::Key_Backtab, Qt::ShiftModifier); }

    static bool saved(QWidget& w)
    {
        if (auto* table = qobject_cast<kes::frmRGT*>(&w)) return table->table_saved();
        return as<kes::ProblemWindow>(w).problem_saved();
    }
};

// After Clear (the table: New) the window has no file: the status bar says so, and the next Save
// of the new problem asks for a name instead of writing over the file the cleared problem came
// from.
TEST_F(ProblemChanges, ClearLeavesTheWindowWithoutAFile)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.button);
        const QString path = write_temp_file(QStringLiteral("%1.kes").arg(QLatin1String(kind.button)), kind.file);
        QWidget* w = window_with_file(kind, path);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(saved(*w));
        EXPECT_EQ(main_window->status_panel(1), QStringLiteral("%1.kes ").arg(QLatin1String(kind.button)));

        kind.clear_item(*w)->trigger();
        settle();
        EXPECT_TRUE(saved(*w)) << "an empty problem has nothing to save";
        EXPECT_EQ(main_window->status_panel(1), "No File  ");

        // The new problem: a change, then Ctrl+S.
        dialogs.input_answers.push_back(QStringLiteral("Another problem"));
        kind.title_item(*w)->trigger();
        settle();
        ASSERT_FALSE(saved(*w));
        dialogs.saves.clear();
        press_ctrl_s();
        EXPECT_EQ(dialogs.saves.size(), 1u) << "Save asks for a name";
        EXPECT_EQ(file_bytes(path), kind.file) << "the cleared problem's file is left alone";

    }
}

// The status bar shows the file and title of the window in front, whichever window kind it is:
// a new window without a file in front of one with a file, and that window put in front again.
TEST_F(ProblemChanges, TheStatusBarFollowsTheWindowInFront)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.button);
        const QString path = write_temp_file(QStringLiteral("%1.kes").arg(QLatin1String(kind.button)), kind.file);
        QWidget* with_file = window_with_file(kind, path);
        ASSERT_NE(with_file, nullptr);
        const QStringList panels{main_window->status_panel(1), main_window->status_panel(2)};
        ASSERT_EQ(panels.front(), QStringLiteral("%1.kes ").arg(QLatin1String(kind.button)));
        for (const Kind& other : kinds()) {
            SCOPED_TRACE(other.button);
            QWidget* without_file = new_window(other.button);
            ASSERT_NE(without_file, nullptr);
            settle();
            EXPECT_EQ(QStringList({main_window->status_panel(1), main_window->status_panel(2)}),
                      QStringList({"No File  ", "No Title "}));
            main_window->show_window(with_file);
            settle();
            EXPECT_EQ(QStringList({main_window->status_panel(1), main_window->status_panel(2)}), panels);
            without_file->close();
            settle();
        }
        main_window->close_all();
        settle();
    }
}

// Moving a row changes the problem its file stores: the window asks about it on closing, and
// Ctrl+S writes the new order.
TEST_F(ProblemChanges, MovingARowIsAChange)
{
    const struct {
        const char* button;
        kes::Grid* (*grid)(QWidget&);
        QPushButton* (*move_up)(QWidget&);
        const char* first;   // the rows in the file, before
        const char* second;
    } cases[] = {
        {"NLE", [](QWidget& w) { return as<kes::frmNLE>(w).grdRoots; },
         [](QWidget& w) { return as<kes::frmNLE>(w).cmdUpDwn[1]; }, "a = 1", "b = 2"},
        {"DEQ", [](QWidget& w) { return as<kes::frmDEQ>(w).grdDiffEq; },
         [](QWidget& w) { return as<kes::frmDEQ>(w).cmdUpDwn[1]; }, "d(y)/d(t) = -y", "d(z)/d(t) = -z"},
        {"OPT", [](QWidget& w) { return as<kes::frmOPT>(w).grdOPT; },
         [](QWidget& w) { return as<kes::frmOPT>(w).cmdUpDwn[1]; }, "x(0) = 2", "h = 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const Kind* kind = nullptr;
        const std::vector<Kind> all = kinds();
        for (const Kind& k : all)
            if (QLatin1String(k.button) == QLatin1String(c.button)) kind = &k;
        ASSERT_NE(kind, nullptr);
        const QString path = write_temp_file(QStringLiteral("move %1.kes").arg(QLatin1String(c.button)), kind->file);
        QWidget* w = window_with_file(*kind, path);
        ASSERT_NE(w, nullptr);
        kes::Grid& grid = *c.grid(*w);
        ASSERT_EQ(grid.TextMatrix(2, 1).trimmed(), QLatin1String(c.second));
        grid.setRow(2);
        grid.setCol(1);
        c.move_up(*w)->click();
        settle();
        ASSERT_EQ(grid.TextMatrix(1, 1).trimmed(), QLatin1String(c.second));
        EXPECT_FALSE(saved(*w));

        press_ctrl_s();
        const QByteArray written = file_bytes(path);
        EXPECT_LT(written.indexOf(c.second), written.indexOf(c.first)) << written.toStdString();
        EXPECT_TRUE(saved(*w));

        // Moved again and closed: the closing asks.
        grid.setRow(2);
        grid.setCol(1);
        c.move_up(*w)->click();
        settle();
        dialogs.messages.clear();
        dialogs.message_answers.push_back(kes::MsgResult::No);
        w->close();
        settle();
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
}

// Tab and Shift+Tab go from cell to cell in the coefficient grid: what is typed next lands in the
// grid, not in another control.
TEST_F(ProblemChanges, TabMovesFromCellToCellInTheLinearEquationsGrid)
{
    press_toolbar_button(QStringLiteral("LEQ"));
    auto* leq = active<kes::frmLEQ>();
    ASSERT_NE(leq, nullptr);
    click_cell(*leq->grdMatrix, 1, 1);
    type_text(QStringLiteral("4"));
    press_tab();
    type_text(QStringLiteral("5"));
    press_tab();
    type_text(QStringLiteral("6"));
    press_shift_tab();
    type_text(QStringLiteral("7"));
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 1), "4");
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 2), "7") << "a cell come back to takes a new value";
    EXPECT_EQ(leq->grdMatrix->TextMatrix(1, 3), "6");
    EXPECT_EQ(leq->cmbNumEq->currentText(), " 5");
    EXPECT_EQ(QApplication::focusWidget(), leq->grdMatrix->focusProxy());
}

// Rows are filled from the top: a row typed below an empty one goes to the first empty row
// instead of being dropped. Tab in the cell editor writes the cell and moves on as in the grid.
TEST_F(ProblemChanges, TypedOptimizationRowsAreKept)
{
    press_toolbar_button(QStringLiteral("OPT"));
    auto* opt = active<kes::frmOPT>();
    ASSERT_NE(opt, nullptr);
    kes::Grid& grid = *opt->grdOPT;
    click_cell(grid, 1, 1);
    type_text(QStringLiteral("x(0) = 0"));
    press_enter();
    type_key(Qt::Key_Down);
    ASSERT_EQ(grid.Row(), 3);
    type_text(QStringLiteral("y(0) = 0"));
    press_enter();
    EXPECT_EQ(grid.TextMatrix(1, 1), "x(0) = 0");
    EXPECT_EQ(grid.TextMatrix(2, 1), "y(0) = 0");
    EXPECT_EQ(grid.TextMatrix(3, 1), "");
    EXPECT_EQ(grid.Row(), 3);

    type_text(QStringLiteral("z(0) = 1"));
    press_tab();
    type_text(QStringLiteral("start"));
    press_tab();
    EXPECT_EQ(grid.TextMatrix(3, 1), "z(0) = 1");
    EXPECT_EQ(grid.TextMatrix(3, 2), "start");
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_FALSE(opt->editing());
    EXPECT_EQ(QApplication::focusWidget(), grid.focusProxy());
    press_shift_tab();
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 2);
}

// The equation grids of the nonlinear and differential windows change only through their
// dialogs: what is typed on them changes no row, and instead of vanishing without a word it
// beeps and names the commands that add and change a row.
TEST_F(ProblemChanges, TypingOnAnEquationGridSaysHowRowsAreEntered)
{
    struct Case {
        const char* button;
        std::function<kes::Grid&(QWidget&)> grid;
        const char* add_commands;
    };
    const Case cases[] = {
        {"NLE", [](QWidget& w) -> kes::Grid& { return *as<kes::frmNLE>(w).grdRoots; }, "Add NLE or Add EE"},
        {"DEQ", [](QWidget& w) -> kes::Grid& { return *as<kes::frmDEQ>(w).grdDiffEq; }, "Add DE or Add EE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QWidget* w = new_window(c.button);
        ASSERT_NE(w, nullptr);
        kes::Grid& grid = c.grid(*w);
        click_cell(grid, 1, 1);
        int beeps = 0;
        kes::set_beeper([&beeps] { ++beeps; });
        type_text(QStringLiteral("y = 1"));
        kes::set_beeper({});
        EXPECT_EQ(beeps, 5);
        EXPECT_EQ(grid.TextMatrix(1, 1), "");
        EXPECT_TRUE(saved(*w));
        EXPECT_EQ(QToolTip::text(), kes::rows_are_not_typed_note(QLatin1String(c.add_commands)));
        EXPECT_TRUE(QToolTip::text().contains(QLatin1String(c.add_commands)));
        QToolTip::hideText();
    }
}

// The first key typed on a cell just clicked begins its new value in every grid that takes typing
// (5 over 4 is 5, not 45), and a key a number cell cannot take is kept as typed and told beside
// the cell (3,14 never passes for 314); the optimization rows follow the same rule.
TEST_F(ProblemChanges, TheFirstKeyOnACellReplacesItInEveryGridThatTakesTyping)
{
    struct Case {
        const char* button;
        std::function<kes::Grid&(QWidget&)> grid;
        const char* before;
        const char* typed;
        const char* after;
    };
    const Case cases[] = {
        {"LEQ", [](QWidget& w) -> kes::Grid& { return *as<kes::frmLEQ>(w).grdMatrix; }, "4", "5", "5"},
        {"REG", [](QWidget& w) -> kes::Grid& { return *as<kes::frmRGT>(w).grdMain; }, "4", "5", "5"},
        {"OPT", [](QWidget& w) -> kes::Grid& { return *as<kes::frmOPT>(w).grdOPT; }, "x(0) = 4", "x(0) = 5",
         "x(0) = 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QWidget* w = new_window(c.button);
        ASSERT_NE(w, nullptr);
        kes::Grid& grid = c.grid(*w);
        const bool numbers = QLatin1String(c.button) != QLatin1String("OPT");  // its rows are no numbers
        grid.setTextMatrix(1, 1, QLatin1String(c.before));
        if (numbers) grid.setTextMatrix(2, 1, QLatin1String(c.before));
        click_cell(grid, 1, 1);
        type_text(QLatin1String(c.typed));
        press_enter();
        EXPECT_EQ(grid.TextMatrix(1, 1), QLatin1String(c.after));
        EXPECT_EQ(grid.Row(), 2);
        if (!numbers) continue;

        // A comma in a number: kept where the typing goes on, and told beside the cell.
        int beeps = 0;
        kes::set_beeper([&beeps] { ++beeps; });
        type_text(QStringLiteral("3,"));
        EXPECT_TRUE(QToolTip::text().startsWith("\",\" is no part of a number: ")) << QToolTip::text().toStdString();
        type_text(QStringLiteral("14"));
        kes::set_beeper({});
        EXPECT_EQ(beeps, 1);
        auto* table = qobject_cast<kes::frmRGT*>(w);
        EXPECT_EQ(table ? table->txtGridCell->text() : grid.TextMatrix(2, 1), "3,14");
        QToolTip::hideText();
    }
}

// Delete on a row of an equation grid asks whether to remove it, in the nonlinear, differential
// and optimization windows alike; on an empty row it does nothing.
TEST_F(ProblemChanges, DeleteOnARowAsksToRemoveItInEveryEquationGrid)
{
    struct Case {
        Kind kind;
        std::function<kes::Grid&(QWidget&)> grid;
    };
    const std::vector<Kind> all = kinds();
    const Case cases[] = {
        {all[0], [](QWidget& w) -> kes::Grid& { return *as<kes::frmNLE>(w).grdRoots; }},
        {all[1], [](QWidget& w) -> kes::Grid& { return *as<kes::frmDEQ>(w).grdDiffEq; }},
        {all[4], [](QWidget& w) -> kes::Grid& { return *as<kes::frmOPT>(w).grdOPT; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.button);
        const QString path = write_temp_file(QStringLiteral("rows.kes"), c.kind.file);
        QWidget* w = window_with_file(c.kind, path);
        ASSERT_NE(w, nullptr);
        kes::Grid& grid = c.grid(*w);
        const QString second = grid.TextMatrix(2, 1);
        dialogs.messages.clear();
        click_cell(grid, 1, 1);
        dialogs.message_answers.push_back(kes::MsgResult::Yes);
        type_key(Qt::Key_Delete);
        settle();
        EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{"Are you sure you want to remove this equation ?"});
        EXPECT_EQ(grid.TextMatrix(1, 1), second);
        EXPECT_FALSE(saved(*w));

        click_cell(grid, 5, 1);  // an empty row
        type_key(Qt::Key_Delete);
        settle();
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
}

// A file that ends before what its own lines promise opens with what it holds and a message that
// says what that is, and the problem stays unsaved: a Save is the user's, not the file's own.
TEST_F(ProblemChanges, AFileCutShortOpensWithAMessageAndStaysUnsaved)
{
    const struct {
        const char* button;
        QByteArray file;
        const char* holds;
        std::function<QString(QWidget&)> read;  // a sign of what was taken from the file
        const char* read_text;
    } cases[] = {
        {"NLE", "Pair |KESVER05_1\r\nf(x) = x - y #\r\nf(y) = y - 1 #\r\nx(0)=3\r\n",
         "it gives the initial guesses of 1 of its 2 nonlinear equations. What it holds is shown, and the problem is "
         "marked unsaved.",
         [](QWidget& w) { return as<kes::frmNLE>(w).grdRoots->TextMatrix(1, 2); }, "3"},
        {"NLE", "Root |KESVER05_1\r\nf(x) = x - 1 #\r\n",
         "it gives no search range for its nonlinear equation. What it holds is shown, and the problem is marked "
         "unsaved.",
         [](QWidget& w) { return as<kes::frmNLE>(w).grdRoots->TextMatrix(1, 1); }, "f(x) = x - 1"},
        {"NLE", "Root |KESVER05_1\r\nf(x) = x - 1 #\r\nx(min)=0\r\n",
         "it gives the lower search bound but not the upper one. What it holds is shown, and the problem is marked "
         "unsaved.",
         [](QWidget& w) { return as<kes::frmNLE>(w).grdRoots->TextMatrix(1, 1); }, "f(x) = x - 1"},
        {"DEQ", "Pair |KESVER05_0\r\nd(y)/d(t) = -y #\r\nd(z)/d(t) = -z #\r\nt(0)=0\r\ny(0)=1\r\n",
         "it holds 2 of the 4 lines that give the integration interval and the initial values. What it holds is "
         "shown, and the problem is marked unsaved.",
         [](QWidget& w) { return as<kes::frmDEQ>(w).grdDiffEq->TextMatrix(1, 2); }, "1"},
        {"REG", "Table\r\n3  2 \r\nx\ty\r\n1\t2\r\n",
         "it holds 1 of the 3 rows its second line gives. What it holds is shown, and the table is marked unsaved.",
         [](QWidget& w) { return as<kes::frmRGT>(w).grdMain->TextMatrix(1, 2); }, "2"},
        // Cut inside a line: all the rows or equations are there, but what every save writes after
        // them, or the "=" of the last guess, is not.
        {"NLE", "Pair |KESVER05_1\r\nf(x) = x - y #\r\nf(y) = y - 1 #\r\nx(0)=3\r\ny(0",
         "it gives the initial guesses of 1 of its 2 nonlinear equations. What it holds is shown, and the problem is "
         "marked unsaved.",
         [](QWidget& w) { return as<kes::frmNLE>(w).grdRoots->TextMatrix(3, 1); }, ""},
        {"NLE", "Pair |KESVER05_1\r\nf(x) = x - y #\r\nf(y) = y - 1 #\r\ny",
         "it gives the initial guesses of 0 of its 2 nonlinear equations. What it holds is shown, and the problem is "
         "marked unsaved.",
         [](QWidget& w) { return as<kes::frmNLE>(w).grdRoots->TextMatrix(3, 1); }, ""},
        {"DEQ", "Decay |KESVER05_0\r\nd(y)/d(t) = -y #\r\nt(0)=0\r\ny(0)=1\r\nt(f",
         "it holds 2 of the 3 lines that give the integration interval and the initial values. What it holds is "
         "shown, and the problem is marked unsaved.",
         [](QWidget& w) { return as<kes::frmDEQ>(w).grdDiffEq->TextMatrix(1, 2); }, "1"},
        {"DEQ", "Decay |KESVER05_0\r\nd(y)/d(t) = -y #\r\nt(0)=0\r\ny(0",
         "it holds 1 of the 3 lines that give the integration interval and the initial values. What it holds is "
         "shown, and the problem is marked unsaved.",
         [](QWidget& w) { return as<kes::frmDEQ>(w).grdDiffEq->TextMatrix(1, 2); }, ""},
        {"REG", "Table\r\n2  2 \r\nx\ty\r\n4\t10.0\r\n5\t1.",
         "its last line breaks off inside its value. What it holds is shown, and the table is marked unsaved.",
         [](QWidget& w) { return as<kes::frmRGT>(w).grdMain->TextMatrix(2, 2); }, "1."},
        {"REG", "Table\r\n2  2 \r\nx\ty\r\n4\t10.0\r\n5",
         "its last row holds 1 of the 2 fields of its header. What it holds is shown, and the table is marked "
         "unsaved.",
         [](QWidget& w) { return as<kes::frmRGT>(w).grdMain->TextMatrix(2, 1); }, "5"},
        {"REG", "Table\r\n2  2 \r\nx\ty\r\n4\t10.0\r\n5\t11.0\r\n*\r\ny = a*x + b\r\na=2\tb",
         "its last guess has no \"=\". What it holds is shown, and the table is marked unsaved.",
         [](QWidget& w) { return as<kes::frmRGT>(w).grdMain->TextMatrix(2, 2); }, "11.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = write_temp_file(QStringLiteral("cut.kes"), c.file);
        dialogs.messages.clear();
        Kind kind;
        for (const Kind& k : kinds())
            if (QLatin1String(k.button) == QLatin1String(c.button)) kind = k;
        QWidget* w = window_with_file(kind, path);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The file cut.kes ends early: ") + c.holds);
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
        EXPECT_EQ(c.read(*w), c.read_text);
        EXPECT_FALSE(saved(*w));
        EXPECT_EQ(main_window->status_panel(1), "cut.kes ");
        w->deleteLater();
        settle();
    }

    // A whole file opens saved and without a word.
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.button);
        dialogs.messages.clear();
        QWidget* w = window_with_file(kind, write_temp_file(QStringLiteral("whole.kes"), kind.file));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(saved(*w));
    }
}

// F5 on a red light says why the problem cannot be solved, in a box, whatever the status bar's
// panel shows of it; the problem windows alike. A refused box (a search bound, an end of the
// interval) takes the focus with its text selected, and an empty one is called empty.
TEST_F(ProblemChanges, F5OnARedLightSaysWhy)
{
    const auto nle = [](const QString& equation, const QString& guess) {
        return [=](QWidget& w) {
            auto& window = as<kes::frmNLE>(w);
            window.grdRoots->setTextMatrix(1, 1, equation);
            window.grdRoots->setTextMatrix(1, 2, guess);
            window.update_num_vars();
        };
    };
    const auto nle_range = [](const QString& lower, const QString& upper) {
        return [=](QWidget& w) {
            auto& window = as<kes::frmNLE>(w);
            window.grdRoots->setTextMatrix(1, 1, QStringLiteral("f(x) = x - 1"));
            window.grdRoots->setTextMatrix(1, 2, QStringLiteral("1"));
            window.txtnle_min_ini_guess->setText(lower);
            window.txtnle_max_ini_guess->setText(upper);
            window.update_num_vars();
        };
    };
    const auto deq = [](const QString& equation, const QString& start, const QString& end) {
        return [=](QWidget& w) {
            auto& window = as<kes::frmDEQ>(w);
            window.grdDiffEq->setTextMatrix(1, 1, equation);
            window.grdDiffEq->setTextMatrix(1, 2, QStringLiteral("1"));
            window.txtIndVar->setText(QStringLiteral("t"));
            window.txtInitVal->setText(start);
            window.txtFinalVal->setText(end);
            window.update_num_vars();
        };
    };
    const auto opt = [](const QString& target, const QStringList& rows) {
        return [=](QWidget& w) {
            auto& window = as<kes::frmOPT>(w);
            window.txtTarget->setPlainText(target);
            for (int r = 1; r <= rows.size(); ++r) {
                window.grdOPT->setTextMatrix(r, 0, QString::number(r));
                window.grdOPT->setTextMatrix(r, 1, rows.at(r - 1));
            }
            window.update_num_vars(false);
        };
    };
    const auto nle_box = [](QWidget& w) -> QLineEdit* { return as<kes::frmNLE>(w).txtnle_min_ini_guess; };
    const auto nle_upper = [](QWidget& w) -> QLineEdit* { return as<kes::frmNLE>(w).txtnle_max_ini_guess; };
    const auto deq_initial = [](QWidget& w) -> QLineEdit* { return as<kes::frmDEQ>(w).txtInitVal; };
    const auto deq_final = [](QWidget& w) -> QLineEdit* { return as<kes::frmDEQ>(w).txtFinalVal; };
    const struct {
        const char* button;
        std::function<void(QWidget&)> fill;
        const char* message;
        std::function<QLineEdit*(QWidget&)> box = {};  // the box to correct, if any
    } cases[] = {
        {"NLE", nle("f(x) = x - 1", "1"), "Lower boundary guess for NLE is empty.", nle_box},
        {"NLE", nle_range("0", "2,5"),
         "Upper boundary guess for NLE is not a valid number.\r<2,5> is not a valid number. \"2,5\" has a decimal "
         "comma; numbers are written with a point: 2.5.",
         nle_upper},
        {"NLE", nle("f(x) = x - k", "1"), "The variable k is used but not defined."},
        {"DEQ", deq("d(y)/d(t) = -y", "0", ""), "Final integration data variable is empty.", deq_final},
        {"DEQ", deq("d(y)/d(t) = -y", " ", "1"), "Initial integration data variable is empty.", deq_initial},
        {"DEQ", deq("d(y)/d(t) = -y", "0,5", "1"),
         "Initial integration data variable is empty or is not numeric\r<0,5> is not a valid number. \"0,5\" has a "
         "decimal comma; numbers are written with a point: 0.5.",
         deq_initial},
        {"DEQ", deq("d(y)/d(t) = -y", "2", "1"), "Final value of the integration variable must be greater than the "
         "initial value.", deq_final},
        {"DEQ", deq("d(y)/d(t) = -k*y", "0", "1"), "Differential equation # 1\rSyntax Error: variable name not defined 'k'"},
        {"DEQ", deq("d(t)/d(t) = 1", "0", "1"), "The independent variable t is also defined as an implicit variable."},
        {"OPT", opt("(x - 1)^2 + k", {"x(0) = 2"}), "Target function error.\rSyntax Error: variable name not defined 'k'"},
        {"OPT", opt("(x - 1)^2", {"x = 2"}), "No initial value: write it as x(0) = 2"},
        {"OPT", opt("(x - 1)^2", {"x(0) = 2", "x = 3"}),
         "The variable x is given an initial value and defined by an equation too."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        QWidget* w = new_window(c.button);
        ASSERT_NE(w, nullptr);
        c.fill(*w);
        dialogs.messages.clear();
        type_key(Qt::Key_F5);
        settle();
        EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{c.message});
        if (c.box) {
            QLineEdit* box = c.box(*w);
            EXPECT_EQ(QApplication::focusWidget(), box);
            EXPECT_EQ(box->selectedText(), box->text());
            // What is typed next goes into it.
            type_key(Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
            EXPECT_EQ(box->text(), QStringLiteral("3"));
        }
        as<kes::ProblemWindow>(*w).set_problem_saved(true);
        w->close();
        settle();
    }

    // The linear system, with one cell to correct.
    auto& leq = as<kes::frmLEQ>(*new_window("LEQ"));
    const int n = leq.equation_count();
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n + 1; ++c)
            if (r != 2 || c != 3) leq.grdMatrix->setTextMatrix(r, c, QString::number(r == c ? 2 : 1));
    // F5 from elsewhere: the cell to correct becomes the current one, the grid with the focus. An
    // empty cell is named; a cell written with a decimal comma is told as the slip it is.
    const struct {
        const char* text;
        const char* message;
    } refused_cells[] = {
        {"", "Error: The coefficients matrix contains one or more empty cells (3,2)"},
        {"3,26", "Error: The cell in row 2, column 3 holds \"3,26\", which is not a number.\r\"3,26\" has a decimal "
                 "comma; numbers are written with a point: 3.26."},
    };
    for (const auto& cell : refused_cells) {
        SCOPED_TRACE(cell.text);
        leq.grdMatrix->setTextMatrix(2, 3, QString::fromUtf8(cell.text));
        leq.grdMatrix->setRow(1);
        leq.grdMatrix->setCol(1);
        leq.cmbNumEq->setFocus();
        dialogs.messages.clear();
        type_key(Qt::Key_F5);
        settle();
        EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{QString::fromUtf8(cell.message)});
        EXPECT_TRUE(leq.grdMatrix->hasFocus());
        EXPECT_EQ(leq.grdMatrix->Row(), 2);
        EXPECT_EQ(leq.grdMatrix->Col(), 3);
    }
}

}  // namespace
