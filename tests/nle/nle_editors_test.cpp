/*
 * Drives the nonlinear-equation window's two equation editors through the window's own commands
 * and checks what reaches the grid. frmNleNE handles implicit rows, written f(name) = expression
 * with a guess, and frmNleEE handles explicit rows, written name = value. Each test builds rows
 * either through the editors or directly with put_rows or fill_rows, then sets the grid's current
 * row and column and runs a command. It then inspects the rows, their numbers, the saved flag, the
 * status panels and the messages the scripted dialogs record. An editor is worked inside
 * with_editor's second callback while it is open, and that callback must close it with Done,
 * Cancel, Escape or the close box.
 */
#include "tests/nle/nle_test_support.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using kes::MsgResult;
using kes::frmNleEE;
using kes::frmNleNE;
using kes::test::press_key;

// Adds helpers that fill the grid through the editors or by hand; window, grid() and dialogs come
// from NleWindowTest.
class NleEditorsTest : public NleWindowTest {
protected:
    // Adds an implicit equation through its editor.
    void add_implicit(const QString& name, const QString& expression, const QString& guess, const QString& comment = {})
    {
        // ASSERT_TRUE stops the calling test at once if New Root opens no frmNleNE. All four boxes
        // are set before Done, so an empty comment is written as empty.
        ASSERT_TRUE(with_editor<frmNleNE>([this] { window->cmdNewRoot_Click(); }, [&](frmNleNE& e) {
            e.txtVar->setText(name);
            e.txtRoot->setText(expression);
            e.txtGuess->setText(guess);
            e.txtComments->setText(comment);
            e.cmdDone_Click();
        }));
    }

    // Adds an explicit row the same way through New Equation; frmNleEE has no guess box, and the
    // row's guess cell becomes n.a.
    void add_explicit(const QString& name, const QString& expression, const QString& comment = {})
    {
        ASSERT_TRUE(with_editor<frmNleEE>([this] { window->cmdNewEquation_Click(); }, [&](frmNleEE& e) {
            e.txtEVar->setText(name);
            e.txtExplicit->setText(expression);
            e.txtComments->setText(comment);
            e.cmdDone_Click();
        }));
    }

    // Writes count explicit rows straight into the grid, bypassing every editor check. Column 0
    // holds the number, 1 the equation v<i> = 1 and 2 the guess n.a. Row 0 is the header, hence
    // count + 1 rows, so fill_rows(10) leaves the default 11 rows with no empty one.
    void fill_rows(int count)
    {
        grid().setRows(count + 1);
        for (int i = 1; i <= count; ++i) {
            grid().setTextMatrix(i, 0, QString::number(i));
            grid().setTextMatrix(i, 1, QStringLiteral("v%1 = 1").arg(i));
            grid().setTextMatrix(i, 2, QStringLiteral("n.a."));
        }
    }
};

// The editor trims the name and the guess and collapses runs of blanks and tabs in the expression
// to single spaces, but keeps the comment's spaces. For example, " x1^2  -\t4 - k " becomes "x1^2
// - 4 - k".
TEST_F(NleEditorsTest, AddWritesRowsInTheirExactFormAndAnalysesThem)
{
    add_implicit(QStringLiteral("  x1 "), QStringLiteral(" x1^2  -\t4 - k "), QStringLiteral(" 2 "),
                 QStringLiteral("  root  "));
    add_explicit(QStringLiteral("k"), QStringLiteral("  2*a  "), QStringLiteral("gain"));
    add_explicit(QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_EQ(equations(), (QList<Row>{{"f(x1) = x1^2 - 4 - k", "2", "  root  "},
                                       {"k = 2*a", "n.a.", "gain"},
                                       {"a = 1", "n.a.", ""}}));
    EXPECT_EQ(numbers().mid(0, 3), (QStringList{"1", "2", "3"}));
    // Three rows fit in the default grid, so it stays at eleven rows.
    EXPECT_EQ(grid().Rows(), 11);
    EXPECT_FALSE(window->problem_saved());
    // The status bar counts the two explicit rows as auxiliary equations.
    EXPECT_EQ(window->stbNLE_panel(2), "Auxiliary Equations: 2 ");
    // None of the three adds shows a message box, though k and a are only defined by rows added
    // later.
    EXPECT_TRUE(dialogs.messages.empty());
}

// A new editor on a grid with no empty row first adds a row and makes it current. Cancel removes
// that row again and leaves the saved flag as it was.
TEST_F(NleEditorsTest, AddOnAFullGridGrowsItAndACancelledAddShrinksItBack)
{
    // Ten filled rows take all of the default eleven, so the next add has to grow the grid.
    fill_rows(10);
    window->set_problem_saved(true);
    EXPECT_TRUE(with_editor<frmNleEE>([this] { window->cmdNewEquation_Click(); }, [this](frmNleEE& e) {
        EXPECT_EQ(grid().Rows(), 12);
        EXPECT_EQ(grid().Row(), 11);
        e.cmdCancel_Click();
    }));
    EXPECT_EQ(grid().Rows(), 11);
    EXPECT_TRUE(window->problem_saved());  // a cancelled Add changes nothing

    // This leaves 200 rows with 199 filled, so the add goes to row 200, the last, and the grid
    // grows to 201 as it did above.
    fill_rows(199);
    add_explicit(QStringLiteral("last"), QStringLiteral("1"));
    EXPECT_EQ(window->count_equations(), 200);
    EXPECT_EQ(grid().Rows(), 201);
    // All three ways of adding a row, including duplicate_equation, meet the 200-equation limit
    // before any editor opens.
    const std::function<void()> refused[] = {[this] { window->cmdNewRoot_Click(); },
                                             [this] { window->cmdNewEquation_Click(); },
                                             [this] { window->duplicate_equation(); }};
    // with_editor<QDialog> accepts either editor type. Its false result means none opened, and the
    // reject runs only if one did.
    for (const auto& command : refused) EXPECT_FALSE(with_editor<QDialog>(command, [](QDialog& d) { d.reject(); }));
    EXPECT_EQ(message_texts(),
              QStringList(3, "Kestrane can not add new equation. Kestrane can solve up to 200 equations only."));
    // A refused command adds no spare row.
    EXPECT_EQ(grid().Rows(), 201);
}

// Each case fills one editor, presses Done, records whether the dialog is still visible, then
// cancels it. The check must show exactly that one message, keep the editor open and add no row to
// the two existing ones.
TEST_F(NleEditorsTest, EachCheckRefusesWithItsMessageAndTheEditorStaysOpen)
{
    put_rows({{"f(x) = x - 1", "1"}, {"y = 2", "n.a."}});
    grid().setRow(3);  // a new equation goes to the first empty row
    // implicit picks frmNleNE through New Root, otherwise frmNleEE through New Equation. The guess
    // field is used only by implicit cases.
    const struct {
        const char* name;
        bool implicit;
        const char* variable;
        const char* expression;
        const char* guess;
        const char* message;
    } cases[] = {
        {"syntax", true, "z", "", "1", "Syntax Error: No expression entered."},
        // An implicit equation's value is solved for 0: an equation or a comparison there is no
        // such value, and the message says what to write.
        {"an equation in the value", true, "z", "z^2 = 4", "1",
         "Syntax Error: '=' cannot stand in the value of f(z): the row already says that its value is 0 at the "
         "solution. Write f(z) = z^2 - 4"},
        {"a comparison as the value", true, "z", "z^2 == 4", "1",
         "The value of f(z), z^2 == 4, is a comparison: it is 1 where it holds and 0 where it does not, so every z "
         "where it does not hold would pass for a root. Write the expression that is 0 at the solution: f(z) = z^2 - 4"},
        // An explicit equation's value may be a truth value; "=" in it is a comparison mistyped.
        {"an equation in an explicit value", false, "w", "y = 2", "",
         "Syntax Error: only '==' is valid for equation conditioning operator ('=' is invalid)"},
        // Its own equation typed whole into the value: the row to write.
        {"the whole equation as the explicit value", false, "w", "w = y + 1", "",
         "Syntax Error: '=' cannot stand in the value of w: the row already says that w equals its value. Write "
         "w = y + 1"},
        {"guess", true, "z", "z-1", " ", "Please enter a valid numeric value for initial guess."},
        {"guess beyond a double", true, "z", "z-1", "1e400", "Please enter a valid numeric value for initial guess."},
        {"guess with a decimal comma", true, "z", "z-1", "2,5",
         "Please enter a valid numeric value for initial guess.\r\"2,5\" has a decimal comma; numbers are written with "
         "a point: 2.5."},
        {"name", true, "2z", "z-1", "1",
         "Variable format for '2z' not valid.\rAll variables must start with a string character and may contain the "
         "chars A..Z, a..z, 0..9, or underscore"},
        {"defined as explicit", true, "y", "y-1", "1", "The variable 'y' has already been defined."},
        {"defined as implicit", false, " x", "2", "", "The variable 'x' has already been defined."},
        {"circular", false, " y1 ", "y1 + 1", "",
         "Circular definition of ' y1 '\rThe explicit variable being defined can not appear on the left hand side of "
         "the equation."},
    };
    for (const auto& c : cases) {
        // Clearing per case makes message_texts() hold only this case's messages.
        dialogs.messages.clear();
        bool stayed_open = false;
        // Works for both editors through their shared kes::NleEquationDialog type. Visibility is
        // read between Done and Cancel because Cancel closes the dialog in any case.
        const auto done_then_cancel = [&](kes::NleEquationDialog& e) {
            e.cmdDone_Click();
            stayed_open = e.isVisible();
            e.cmdCancel_Click();
        };
        if (c.implicit) {
            with_editor<frmNleNE>([this] { window->cmdNewRoot_Click(); }, [&](frmNleNE& e) {
                e.txtVar->setText(c.variable);
                e.txtRoot->setText(c.expression);
                e.txtGuess->setText(c.guess);
                done_then_cancel(e);
            });
        } else {
            with_editor<frmNleEE>([this] { window->cmdNewEquation_Click(); }, [&](frmNleEE& e) {
                e.txtEVar->setText(c.variable);
                e.txtExplicit->setText(c.expression);
                done_then_cancel(e);
            });
        }
        // Compared with a one-element list, so a second message from the same Done also fails the
        // case.
        EXPECT_EQ(message_texts(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(stayed_open) << c.name;
        // Still the two rows put_rows wrote: a refused Done writes nothing.
        EXPECT_EQ(window->count_equations(), 2) << c.name;
    }
    // After the loop the list holds only the circular case's message, so the title and critical
    // icon are checked on that last refusal.
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Critical);

    // What passes: an implicit equation in its own variable, a name that only contains the
    // variable, another letter case, and a row keeping its own name.
    add_implicit(QStringLiteral("z"), QStringLiteral("(z > 1)*(z - 1)^2 - 4"), QStringLiteral("1"));
    // w1 and W are defined by no row, yet Done accepts them: an undefined name in a value is no
    // reason to refuse.
    add_explicit(QStringLiteral("w"), QStringLiteral("w1 + 1 + W"));
    // A comparison such as '>=' is accepted in an explicit value, while the cases above refuse
    // '==' in an implicit one.
    add_explicit(QStringLiteral("p"), QStringLiteral("y >= 2"));
    grid().setRow(2);
    // Done on row 2's own editor keeps its name y without the already-defined refusal.
    EXPECT_TRUE(with_editor<frmNleEE>([this] { window->cmdEdit_Click(); }, [](frmNleEE& e) { e.cmdDone_Click(); }));
    EXPECT_EQ(window->count_equations(), 5);
    EXPECT_EQ(dialogs.messages.size(), 1u);  // only the last refusal above
}

TEST_F(NleEditorsTest, EditOpensTheEditorOfTheRowsEquationWhicheverCellIsCurrent)
{
    put_rows({{"f(x) = x^2-4", "0.5 p", "  the root "}, {"a = 3", "n.a.", "gain"}});
    window->cmbMethod->setCurrentIndex(3);  // the constrained solver shows the options
    for (int col : {1, 2, 3}) {
        grid().setRow(1);
        grid().setCol(col);
        EXPECT_TRUE(with_editor<frmNleNE>([this] { window->cmdEdit_Click(); }, [](frmNleNE& e) {
            EXPECT_EQ(e.txtVar->text(), "x");
            EXPECT_EQ(e.txtRoot->text(), "x^2-4");
            EXPECT_EQ(e.txtGuess->text(), "0.5");
            EXPECT_EQ(e.txtComments->text(), "the root");
            EXPECT_EQ(e.lblGuess->text(), "x(0)");
            EXPECT_EQ(e.Label1->text(), "x solution should be:");
            // The " p" suffix checks optConstrained[1], and because it is checked,
            // optConstrained[2] is visible.
            EXPECT_TRUE(e.optConstrained[1]->isChecked());
            EXPECT_TRUE(e.optConstrained[2]->isVisible());
            e.cmdDone_Click();
        })) << col;
    }
    EXPECT_EQ(row(1), (Row{"f(x) = x^2-4", "0.5 p", "the root"}));  // the comment as the box shows it

    grid().setRow(2);
    grid().setCol(2);  // "n.a."
    EXPECT_TRUE(with_editor<frmNleEE>([this] { window->cmdEdit_Click(); }, [](frmNleEE& e) {
        EXPECT_EQ(e.txtEVar->text(), "a");
        EXPECT_EQ(e.txtExplicit->text(), "3");
        EXPECT_EQ(e.txtComments->text(), "gain");
        e.cmdCancel_Click();
    }));
    EXPECT_FALSE(window->problem_saved());

    // Rows only a file brings in open without failing.
    put_rows({{"f(x = 1", "1e400"}, {"nothing here", "n.a."}});
    grid().setRow(1);
    EXPECT_TRUE(with_editor<frmNleNE>([this] { window->cmdEdit_Click(); }, [](frmNleNE& e) {
        // With no closing parenthesis, the name is what follows "f(" up to " = ", trailing blank
        // kept, and the expression is what follows: "f(x = 1" gives "x " and "1".
        EXPECT_EQ(e.txtVar->text(), "x ");
        EXPECT_EQ(e.txtRoot->text(), "1");
        EXPECT_EQ(e.txtGuess->text(), "1e400");  // as it stands: the editor's check says what it is
        e.cmdCancel_Click();
    }));
    grid().setRow(2);
    EXPECT_TRUE(with_editor<frmNleEE>([this] { window->cmdEdit_Click(); }, [](frmNleEE& e) {
        // A row without '=' opens as an explicit one whose name box holds the whole text and whose
        // value is empty.
        EXPECT_EQ(e.txtEVar->text(), "nothing here");
        EXPECT_EQ(e.txtExplicit->text(), "");
        e.cmdCancel_Click();
    }));
}

// The editor proposes the guess with all its digits, so that Done without a change keeps it.
TEST_F(NleEditorsTest, TheGuessIsProposedWithAllItsDigits)
{
    // Done without a change must write the cell back as it was. The proposed text may therefore
    // only lose the suffix, since rounding 0.30000000000000004 to 0.3 would rewrite the row.
    const struct {
        const char* guess;     // the cell
        const char* proposed;  // the editor's box
    } cases[] = {{"0.30000000000000004", "0.30000000000000004"},
                 {"0.3333333333333333 ap", "0.3333333333333333"},
                 {"1000001.5", "1000001.5"},
                 {"-2.2250738585072014E-308", "-2.2250738585072014E-308"}};
    window->cmbMethod->setCurrentIndex(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guess);
        put_rows({{"f(x) = x - 1", c.guess}});
        grid().setRow(1);
        EXPECT_TRUE(with_editor<frmNleNE>([this] { window->cmdEdit_Click(); }, [&](frmNleNE& e) {
            EXPECT_EQ(e.txtGuess->text(), QLatin1String(c.proposed));
            e.cmdDone_Click();
        }));
        // The cell, suffix included, is what Done writes back.
        EXPECT_EQ(row(1).guess, QLatin1String(c.guess));
    }
}

// A guess that is no number (a file or a paste brings one) is proposed as it stands, without its
// constraint suffix, never as the number it begins with: Done on "3,26" must not store 3.
TEST_F(NleEditorsTest, AGuessThatIsNoNumberIsProposedAsItStands)
{
    const struct {
        const char* guess;
        const char* proposed;
    } cases[] = {{"3,26", "3,26"}, {"12abc", "12abc"}, {" 1.2.3 ap", "1.2.3"}, {"Pressure p", "Pressure"}, {"", ""}};
    window->cmbMethod->setCurrentIndex(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.guess);
        put_rows({{"f(x) = x - 1", c.guess}});
        grid().setRow(1);
        dialogs.messages.clear();
        EXPECT_TRUE(with_editor<frmNleNE>([this] { window->cmdEdit_Click(); }, [&](frmNleNE& e) {
            EXPECT_EQ(e.txtGuess->text(), QLatin1String(c.proposed));
            e.cmdCancel_Click();
        }));
        // Cancel writes nothing, so the cell keeps its text even when it is no number.
        EXPECT_EQ(row(1).guess, QLatin1String(c.guess));
    }
}

// Method 3 shows Label1 and the first two constraint options, while method 1 hides them. With
// either method the third option appears only after the second is clicked.
TEST_F(NleEditorsTest, ConstraintOptionsShowOnlyForTheConstrainedSolver)
{
    const struct {
        int method;
        bool options;
    } cases[] = {{3, true}, {1, false}};
    for (const auto& c : cases) {
        window->cmbMethod->setCurrentIndex(c.method);
        // Both cases start on row 1, but the second add lands in row 2, the first empty row.
        grid().setRow(1);
        EXPECT_TRUE(with_editor<frmNleNE>([this] { window->cmdNewRoot_Click(); }, [&](frmNleNE& e) {
            EXPECT_EQ(e.lblGuess->text(), "y0");
            EXPECT_EQ(e.Label1->isVisible(), c.options);
            EXPECT_EQ(e.optConstrained[0]->isVisible(), c.options);
            EXPECT_EQ(e.optConstrained[1]->isVisible(), c.options);
            EXPECT_FALSE(e.optConstrained[2]->isVisible());  // reached through "Positive"
            e.optConstrained[1]->click();
            EXPECT_EQ(e.optConstrained[2]->isVisible(), c.options);
            e.optConstrained[2]->click();
            // The names v3 and v1 differ, so the second add is not refused as already defined.
            e.txtVar->setText(QStringLiteral("v%1").arg(c.method));
            e.txtRoot->setText(QStringLiteral("1"));
            e.txtGuess->setText(QStringLiteral("3"));
            e.cmdDone_Click();
        }));
    }
    // The suffix of the chosen option is written whatever the method.
    EXPECT_EQ(row(1).guess, "3 ap");
    EXPECT_EQ(row(2).guess, "3 ap");
}

// Escape and the Cancel button leave the row as it was. The close box writes the boxes as they
// stand, skipping the checks that refuse Done: "x -" and "abc" are written and no message appears.
TEST_F(NleEditorsTest, CloseBoxWritesTheBoxesUncheckedWhileEscAndCancelWriteNothing)
{
    put_rows({{"f(x) = x - 1", "2", "c"}});
    const auto edit = [this](const std::function<void(frmNleNE&)>& close) {
        grid().setRow(1);
        // Column 2 is the guess cell; Edit opens the row from any column.
        grid().setCol(2);
        EXPECT_TRUE(with_editor<frmNleNE>([this] { window->cmdEdit_Click(); }, [&](frmNleNE& e) {
            e.txtRoot->setText(QStringLiteral("x -"));  // would fail the syntax check
            e.txtGuess->setText(QStringLiteral("abc"));
            close(e);
        }));
    };
    // press_key sends Escape to the dialog itself, the keyboard route rather than a slot call.
    edit([](frmNleNE& e) { press_key(&e, Qt::Key_Escape); });
    EXPECT_EQ(row(1), (Row{"f(x) = x - 1", "2", "c"}));
    edit([](frmNleNE& e) { e.cmdCancel->click(); });
    EXPECT_EQ(row(1), (Row{"f(x) = x - 1", "2", "c"}));
    edit([](frmNleNE& e) { e.close(); });
    EXPECT_EQ(row(1), (Row{"f(x) = x -", "abc", "c"}));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(window->traffic_light(), "traffic_red");  // the analysis ran after the close
}

TEST_F(NleEditorsTest, ClearEmptiesTheBoxesAndKeepsTheOption)
{
    EXPECT_TRUE(with_editor<frmNleNE>([this] { window->cmdNewRoot_Click(); }, [](frmNleNE& e) {
        e.txtVar->setText(QStringLiteral("x"));
        e.txtRoot->setText(QStringLiteral("x"));
        e.txtGuess->setText(QStringLiteral("1"));
        e.txtComments->setText(QStringLiteral("c"));
        e.select_constraint(kes::Constraint::Positive);
        e.cmdClear_Click();
        for (QLineEdit* box : {e.txtVar, e.txtRoot, e.txtGuess, e.txtComments}) EXPECT_EQ(box->text(), "");
        // optConstrained[1] is the Positive option select_constraint checked before Clear.
        EXPECT_TRUE(e.optConstrained[1]->isChecked());
        e.cmdCancel_Click();
    }));
}

// Remove asks Yes or No. No leaves the rows and the saved flag unchanged. Yes removes the row,
// renumbers, keeps eleven rows and runs the analysis again, so c = b now reports b as undefined.
TEST_F(NleEditorsTest, RemoveAsksAndAlwaysRenumbersAndAnalyses)
{
    put_rows({{"a = 1", "n.a."}, {"b = a", "n.a."}, {"c = b", "n.a."}});
    window->set_problem_saved(true);
    grid().setRow(2);
    // message_answers scripts the reply to the next message box.
    dialogs.message_answers = {MsgResult::No};
    window->cmdRemove_Click();
    EXPECT_EQ(window->count_equations(), 3);
    EXPECT_TRUE(window->problem_saved());  // No removes nothing
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Are you sure you want to remove this equation ?");
    EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNo);
    EXPECT_EQ(dialogs.messages[0].default_button, 2);

    dialogs.message_answers = {MsgResult::Yes};
    window->cmdRemove_Click();
    EXPECT_EQ(equations(), (QList<Row>{{"a = 1", "n.a.", ""}, {"c = b", "n.a.", ""}}));
    EXPECT_EQ(grid().Rows(), 11);
    // Rows 1 to 9 keep their numbers; the row that restores the eleven has none yet.
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", ""}));
    EXPECT_EQ(window->stbNLE_panel(3), "Undefined Variable: b ");

    grid().setRow(5);  // an empty row: nothing to remove
    window->cmdRemove_Click();
    // The empty row brings one more message, and nothing is removed.
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

// cmdUpDwn_Click swaps the current row with the one below (0) or above (1) and moves the current
// row with it. Column 0's numbers stay in place. A move past row 1, onto an empty row or from an
// empty cell is refused.
TEST_F(NleEditorsTest, MovingExchangesRowsButNotTheirNumbers)
{
    put_rows({{"a = 1", "n.a.", "A"}, {"f(x) = x - a", "2", "X"}, {"b = 2", "n.a.", ""}});
    window->set_problem_saved(true);
    const struct {
        int row;
        int col;
        int button;  // 0 down, 1 up
        int current_after;
        QStringList order;
    } cases[] = {
        {1, 1, 0, 2, {"f(x) = x - a", "a = 1", "b = 2"}},
        {2, 3, 1, 1, {"a = 1", "f(x) = x - a", "b = 2"}},  // a comment cell moves its row
        {1, 1, 1, 1, {"a = 1", "f(x) = x - a", "b = 2"}},  // up on row 1
        {3, 1, 0, 3, {"a = 1", "f(x) = x - a", "b = 2"}},  // down onto an empty row
        {3, 3, 1, 3, {"a = 1", "f(x) = x - a", "b = 2"}},  // an empty cell moves nothing
        {3, 1, 1, 2, {"a = 1", "b = 2", "f(x) = x - a"}},
    };
    // before holds the order left by the previous case, so each case is compared with the one
    // before it. The second case restores the original order, yet it was a move and clears the
    // flag.
    QStringList before{"a = 1", "f(x) = x - a", "b = 2"};
    for (const auto& c : cases) {
        window->set_problem_saved(true);
        grid().setRow(c.row);
        grid().setCol(c.col);
        window->cmdUpDwn_Click(c.button);
        QStringList order;
        for (const Row& r : equations()) order << r.equation;
        EXPECT_EQ(order, c.order) << c.row << "/" << c.button;
        EXPECT_EQ(grid().Row(), c.current_after) << c.row << "/" << c.button;
        // The file keeps the order: a move is a change, a refused one is none.
        EXPECT_EQ(window->problem_saved(), order == before) << c.row << "/" << c.button;
        before = order;
    }
    // The implicit row ends in row 3, its guess and comment having moved with it.
    EXPECT_EQ(row(3), (Row{"f(x) = x - a", "2", "X"}));
    // The numbers in column 0 were never swapped.
    EXPECT_EQ(numbers().mid(0, 3), (QStringList{"1", "2", "3"}));
}

// Duplicate inserts a copy under the source and renames its variable to the base name plus one
// more than the highest number any row of that base carries. The digit run is read at any length.
// For example, with k, k1 and k3, copying k1 gives k4, and p007 counts as 7, so its copy is p8.
TEST_F(NleEditorsTest, DuplicateRenamesTheCopyToTheNextFreeNumber)
{
    const struct {
        const char* name;
        std::initializer_list<Row> rows;
        int source;
        const char* copy;
    } cases[] = {
        {"implicit", {{"f(x) = x^2-4", "1 ap", "root"}}, 1, "f(x1) = x1^2-4"},
        {"explicit", {{"T = 300", "n.a."}}, 1, "T1 = 300"},
        {"k, k1, k3", {{"k = 1", "n.a."}, {"k1 = k", "n.a."}, {"k3 = k1", "n.a."}}, 2, "k4 = k"},
        {"past 16 bits", {{"x32767 = 1", "n.a."}}, 1, "x32768 = 1"},
        {"a long digit run", {{"r99999999999999999999 = 2", "n.a."}}, 1, "r100000000000000000000 = 2"},
        {"leading zeros", {{"p007 = 1", "n.a."}, {"p = 2", "n.a."}}, 1, "p8 = 1"},
        {"a variable called f", {{"f(f) = f^2-4", "1"}}, 1, "f(f1) = f1^2-4"},
        {"a row without a name is copied as it is", {{"f() = 1", "1"}}, 1, "f() = 1"},
    };
    for (const auto& c : cases) {
        // Emptying the grid per case keeps earlier names from raising the next number.
        window->clear_roots_grid();
        put_rows(c.rows);
        window->set_problem_saved(true);
        grid().setRow(c.source);
        const Row source = row(c.source);
        const int count = window->count_equations();
        // Cancel in the editor does not undo the copy: the count still rises by one.
        const bool opened = with_editor<QDialog>([this] { window->duplicate_equation(); }, [](QDialog& e) {
            // Either editor type is a kes::NleEquationDialog, which provides cmdCancel_Click.
            static_cast<kes::NleEquationDialog&>(e).cmdCancel_Click();
        });
        EXPECT_TRUE(opened) << c.name;
        EXPECT_EQ(window->count_equations(), count + 1) << c.name;
        EXPECT_EQ(row(c.source), source) << c.name;
        EXPECT_EQ(row(c.source + 1), (Row{c.copy, source.guess, source.comment})) << c.name;
        EXPECT_EQ(grid().Row(), c.source + 1) << c.name;
        // An insert into a grid that still has empty rows leaves it at eleven rows.
        EXPECT_EQ(grid().Rows(), 11) << c.name;
        EXPECT_FALSE(window->problem_saved()) << c.name;
    }
    // After the last insert the rows are still numbered 1, 2, 3 in grid order.
    EXPECT_EQ(numbers().mid(0, 3), (QStringList{"1", "2", "3"}));
}

}  // namespace
