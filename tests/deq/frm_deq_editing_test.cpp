#include "tests/deq/deq_test_support.h"

#include "app/EquationRows.h"
#include "deq/frmDeqDE.h"
#include "deq/frmDeqEE.h"

#include <QLabel>
#include <QPushButton>

namespace {

using kes::MsgResult;
using kes::frmDeqDE;
using kes::frmDeqEE;

class FrmDeqEditing : public DeqWindowTest {
protected:
    // A problem of n explicit equations a1 = 1 .. an = n.
    static std::vector<Row> explicit_rows(int n)
    {
        std::vector<Row> rows;
        for (int i = 1; i <= n; ++i) rows.push_back({QStringLiteral("a%1 = %1").arg(i), "n.a.", ""});
        return rows;
    }
};

TEST_F(FrmDeqEditing, AddDifferentialEquationWritesTheFirstFreeRow)
{
    kes::frmDEQ* w = window_with({{"k = 2", "n.a.", ""}}, "time");
    QString shown_dt;
    on_next_dialog<frmDeqDE>([&](frmDeqDE& d) {
        shown_dt = d.lblDT->text();
        d.txtVar->setText(" y ");
        EXPECT_EQ(d.lblIni->text(), "y(0)");
        d.txtExpression->setText("-k\t*\ny  ");
        d.txtGuess->setText(" 1e-3 ");
        d.txtComments->setText(" first ");
        d.cmdDone_Click();
        EXPECT_EQ(d.Tag(), "done");
    });
    w->cmdNewDiffEq_Click();
    EXPECT_EQ(dialogs_seen_, 1);
    EXPECT_EQ(shown_dt, "d (time)");
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "d(y)/d(time) = -k * y", "1e-3", " first "}));
    EXPECT_EQ(w->grdDiffEq->Rows(), 11);
    EXPECT_EQ(w->stbDEQ_panel(1), "Differential Equations: 1 ");  // analysed after the write
    EXPECT_FALSE(w->problem_saved());
}

// The name a new window offers counts as accepted: Program > Clear, which empties the box, gives
// it back, and the rows added afterwards name it in their headers.
TEST_F(FrmDeqEditing, AfterClearNewRowsNameTheIndependentVariableAgain)
{
    kes::frmDEQ* w = new_window();
    const auto add_decay = [&](QString& shown_dt) {
        on_next_dialog<frmDeqDE>([&](frmDeqDE& d) {
            shown_dt = d.lblDT->text();
            d.txtVar->setText("x");
            d.txtExpression->setText("-x");
            d.txtGuess->setText("1");
            d.cmdDone_Click();
        });
        w->cmdNewDiffEq_Click();
    };
    QString shown_dt;
    add_decay(shown_dt);
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 1), "d(x)/d(t) = -x");

    dialogs.message_answers.push_back(kes::MsgResult::No);  // not saved
    w->mnuSolutionItem_Click(2);
    EXPECT_EQ(w->count_equations(), 0);
    EXPECT_EQ(w->txtIndVar->text(), "t");
    add_decay(shown_dt);
    EXPECT_EQ(shown_dt, "d (t)");
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 1), "d(x)/d(t) = -x");

    // Emptying the box by hand gives the name back as well.
    w->txtIndVar->setText("");
    EXPECT_EQ(w->txtIndVar->text(), "t");
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 1), "d(x)/d(t) = -x");
}

TEST_F(FrmDeqEditing, AddExplicitEquationGrowsAFullGridByOneRow)
{
    kes::frmDEQ* w = window_with(explicit_rows(10));
    on_next_dialog<frmDeqEE>([](frmDeqEE& d) {
        d.txtEVar->setText("b");
        d.txtExplicit->setText("a1 + 1");
        d.txtComments->setText("x ");
        d.cmdDone_Click();
    });
    w->cmdNewEquation_Click();
    ASSERT_EQ(w->grdDiffEq->Rows(), 12);
    EXPECT_EQ(row_texts(*w, 11), QStringList({"11", "b = a1 + 1", "n.a.", "x "}));
}

TEST_F(FrmDeqEditing, CancelledAddsLeaveTheGridAsItWas)
{
    kes::frmDEQ* w = window_with(explicit_rows(10));
    on_next_dialog<frmDeqDE>([](frmDeqDE& d) { d.cmdCancel_Click(); });
    w->cmdNewDiffEq_Click();
    // The close box writes nothing either: the empty fields never become a row.
    on_next_dialog<frmDeqEE>([](frmDeqEE& d) { d.close(); });
    w->cmdNewEquation_Click();
    EXPECT_EQ(dialogs_seen_, 2);
    EXPECT_EQ(w->grdDiffEq->Rows(), 11);
    EXPECT_FALSE(w->problem_saved());

    kes::frmDEQ* fresh = new_window();
    on_next_dialog<frmDeqDE>([](frmDeqDE& d) { d.close(); });
    fresh->cmdNewDiffEq_Click();
    EXPECT_EQ(row_texts(*fresh, 1), QStringList({"1", "", "", ""}));
    EXPECT_EQ(fresh->stbDEQ_panel(1), "Differential Equations: 0 ");
}

TEST_F(FrmDeqEditing, TheTwoHundredthEquationIsTheLast)
{
    kes::frmDEQ* w = window_with(explicit_rows(199));
    on_next_dialog<frmDeqEE>([](frmDeqEE& d) {
        d.txtEVar->setText("b");
        d.txtExplicit->setText("1");
        d.cmdDone_Click();
    });
    w->cmdNewEquation_Click();
    EXPECT_EQ(w->count_equations(), 200);
    EXPECT_EQ(w->grdDiffEq->Rows(), 201);

    // Saved now, so that the refusals are seen to leave the problem unchanged.
    w->write_problem_file(temp_path("200.kes"));
    ASSERT_TRUE(w->problem_saved());
    const QString limit = "Kestrane can not add new equation. Kestrane can solve up to 200 equations only.";
    w->cmdNewDiffEq_Click();
    w->cmdNewEquation_Click();
    select(*w, 5, 1);
    w->duplicate_equation();
    EXPECT_EQ(message_texts(), QStringList({limit, limit, limit}));
    EXPECT_EQ(dialogs.messages.back().icon, kes::MsgIcon::Critical);
    EXPECT_EQ(w->count_equations(), 200);
    EXPECT_TRUE(w->problem_saved());
}

TEST_F(FrmDeqEditing, EditorsRefuseWhatCannotBeSolved)
{
    const std::vector<Row> problem = {{"d(y)/d(t) = -k*y", "1", ""}, {"k = 2", "n.a.", ""}, {""}, {"late = 1"}};
    const QString format_tail = QStringLiteral("' not valid.\rAll variables must start with a string character and "
                                               "may contain the chars A..Z, a..z, 0..9, or underscore");
    struct DeCase {
        const char* var;
        const char* expression;
        const char* guess;
        const char* indep;
        QString message;
    };
    const DeCase de_cases[] = {
        {"z", "", "0", "t", "Syntax Error: No expression entered."},
        {"z", "1 +", "0", "t", ""},  // the checker's own reason; any "Syntax Error: " text
        {"z", "1", "", "t", "Please enter a valid initial value."},
        {"z", "1", "1,5", "t",
         "Please enter a valid initial value.\r\"1,5\" has a decimal comma; numbers are written with a point: 1.5."},
        {"t", "1", "0", "t", "Differential var must be different than independent var."},
        {"2z", "1", "0", "t", "Variable format for '2z" + format_tail},
        {"k", "1", "0", "t", "The variable 'k' has already been defined."},
    };
    for (const DeCase& c : de_cases) {
        kes::frmDEQ* w = window_with(problem, c.indep);
        dialogs.messages.clear();
        bool stayed_open = false;
        on_next_dialog<frmDeqDE>([&](frmDeqDE& d) {
            d.txtVar->setText(c.var);
            d.txtExpression->setText(c.expression);
            d.txtGuess->setText(c.guess);
            d.cmdDone_Click();
            stayed_open = d.isVisible() && d.Tag().isEmpty();
        });
        w->cmdNewDiffEq_Click();
        EXPECT_TRUE(stayed_open) << c.var << " = " << c.expression;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.var << " = " << c.expression;
        if (c.message.isEmpty())
            EXPECT_TRUE(dialogs.messages[0].text.startsWith("Syntax Error: ")) << dialogs.messages[0].text.toStdString();
        else
            EXPECT_EQ(dialogs.messages[0].text, c.message);
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(w->grdDiffEq->TextMatrix(3, 1), "");
        delete w;
    }

    struct EeCase {
        const char* var;
        const char* expression;
        QString message;  // empty: accepted
    };
    const EeCase ee_cases[] = {
        {" x ", "x + 1", "Circular definition of ' x '\rThe explicit variable being defined can not appear on the left "
                         "hand side of the equation."},
        {"x", "X + 1", ""},
        {"x", "sin(x1)", ""},
        {"t", "2", ""},      // the independent variable's name is not refused here
        {"late", "2", ""},   // defined only below an empty equation row
        {"y", "2", "The variable 'y' has already been defined."},
        // The whole equation typed into the value: the row to write, not the checker's "==",
        // which would make x read itself.
        {"x", "x = 2*t", "Syntax Error: '=' cannot stand in the value of x: the row already says that x equals its "
                         "value. Write x = 2*t"},
        {"x", "k = 2*t", "Syntax Error: only '==' is valid for equation conditioning operator ('=' is invalid)"},
        {"x y", "2", "Variable format for 'x y" + format_tail},
    };
    for (const EeCase& c : ee_cases) {
        kes::frmDEQ* w = window_with(problem);
        dialogs.messages.clear();
        on_next_dialog<frmDeqEE>([&](frmDeqEE& d) {
            d.txtEVar->setText(c.var);
            d.txtExplicit->setText(c.expression);
            d.cmdDone_Click();
        });
        w->cmdNewEquation_Click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.empty()) << c.var;
            EXPECT_EQ(w->grdDiffEq->TextMatrix(3, 1), QString(c.var).trimmed() + " = " + c.expression);
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u) << c.var;
            EXPECT_EQ(dialogs.messages[0].text, c.message);
            EXPECT_EQ(w->grdDiffEq->TextMatrix(3, 1), "");
        }
        delete w;
    }
}

// A whole equation typed into the value of a differential equation is answered with the row to
// write, never with the checker's "==" (which gives a comparison no run can use); following the
// answer gives a row that is written and solved.
TEST_F(FrmDeqEditing, AnEquationTypedIntoTheRateIsAnsweredWithTheRowToWrite)
{
    const std::vector<Row> problem = {{"d(y)/d(t) = -k*y", "1", ""}, {"k = 2", "n.a.", ""}};
    const QString equals = QStringLiteral("Syntax Error: '=' cannot stand in the value of d(z)/d(t): the row already "
                                          "says that d(z)/d(t) equals its value. ");
    const struct {
        const char* var;
        const char* typed;
        QString message;
    } cases[] = {
        {"z", "dz/dt = 2*z", equals + "Write d(z)/d(t) = 2*z"},
        {"z", "d(z)/d(t)=2*z - k", equals + "Write d(z)/d(t) = 2*z - k"},
        {"z", "z' = (z > 1)*k", equals + "Write d(z)/d(t) = (z > 1)*k"},
        // What the old advice led to: the rate compared with its value.
        {"z", "dz/dt == 2*z",
         "The value of d(z)/d(t), dz/dt == 2*z, compares dz/dt with 2*z: it is 1 where they are equal and 0 "
         "elsewhere. Write d(z)/d(t) = 2*z"},
        // Another variable's equation, by another independent variable: both are named.
        {"z", "dw/dx = -w",
         equals + "Write d(w)/d(t) = -w, with w as the variable (the independent variable is t)"},
        {"", "dw/dt = -w",
         "Syntax Error: '=' cannot stand in the value of d(w)/d(t): the row already says that d(w)/d(t) equals its "
         "value. Write d(w)/d(t) = -w, with w as the variable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        kes::frmDEQ* w = window_with(problem);
        dialogs.messages.clear();
        QString advised;
        on_next_dialog<frmDeqDE>([&](frmDeqDE& d) {
            d.txtVar->setText(c.var);
            d.txtExpression->setText(c.typed);
            d.txtGuess->setText("0.5");
            d.cmdDone_Click();
            ASSERT_EQ(message_texts(), QStringList{c.message});
            // Following the answer: the row it names, its variable in the box and its value after "=".
            const QString row = c.message.mid(c.message.lastIndexOf("Write ") + 6).section(", with", 0, 0);
            advised = row;
            d.txtVar->setText(kes::defined_variable(row));
            d.txtExpression->setText(kes::right_hand_side(row));
            d.cmdDone_Click();
        });
        w->cmdNewDiffEq_Click();
        EXPECT_EQ(message_texts().size(), 1) << message_texts().join("|").toStdString();
        EXPECT_EQ(w->grdDiffEq->TextMatrix(3, 1), advised);
        EXPECT_EQ(w->traffic_light(), "traffic_green") << w->stbDEQ_panel(3).toStdString();
        delete w;
    }

    // A comparison inside the rate, or as the rate (a rate that switches), stays a valid value.
    for (const char* rate : {"(z > 1)*2", "z < 3", "if z == 1 then 0 else -z"}) {
        kes::frmDEQ* w = window_with(problem);
        dialogs.messages.clear();
        on_next_dialog<frmDeqDE>([&](frmDeqDE& d) {
            d.txtVar->setText("z");
            d.txtExpression->setText(rate);
            d.txtGuess->setText("0");
            d.cmdDone_Click();
        });
        w->cmdNewDiffEq_Click();
        EXPECT_TRUE(dialogs.messages.empty()) << rate << ": " << message_texts().join("|").toStdString();
        EXPECT_EQ(w->grdDiffEq->TextMatrix(3, 1), QStringLiteral("d(z)/d(t) = ") + rate);
        delete w;
    }
}

TEST_F(FrmDeqEditing, EditOpensTheEditorOfTheCellsKindFilledFromTheRow)
{
    kes::frmDEQ* w = window_with({{"d(y)/d(t) = -k*y", "1", " hot "}, {"k = 2", "n.a.", " rate "}}, " t");
    select(*w, 1, 1);
    on_next_dialog<frmDeqDE>([](frmDeqDE& d) {
        EXPECT_EQ(d.txtVar->text(), "y");
        EXPECT_EQ(d.txtExpression->text(), "-k*y");
        EXPECT_EQ(d.txtGuess->text(), "1");
        EXPECT_EQ(d.txtComments->text(), " hot ");
        EXPECT_EQ(d.lblDT->text(), "d (t)");
        d.txtExpression->setText("-2*k*y");
        d.cmdDone_Click();  // its own name is no duplicate
    });
    w->cmdEdit_Click();
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", "d(y)/d(t) = -2*k*y", "1", " hot "}));

    select(*w, 2, 3);
    on_next_dialog<frmDeqEE>([](frmDeqEE& d) {
        EXPECT_EQ(d.txtEVar->text(), "k");
        EXPECT_EQ(d.txtExplicit->text(), "2");
        EXPECT_EQ(d.txtComments->text(), "rate");
    });
    w->cmdEdit_Click();
    EXPECT_EQ(dialogs_seen_, 2);

    // An empty cell opens nothing and changes nothing.
    w->write_problem_file(temp_path("p.kes"));
    select(*w, 4, 2);
    w->cmdEdit_Click();
    EXPECT_EQ(dialogs_seen_, 2);
    EXPECT_TRUE(w->problem_saved());
}

// From the initial-value cell of a differential row, Edit opens the explicit editor on the whole
// left-hand side. Done refuses that name, and neither Cancel nor the close box writes anything:
// the initial value never becomes "n.a.".
TEST_F(FrmDeqEditing, EditFromTheValueCellOfADifferentialRowLeavesTheRow)
{
    kes::frmDEQ* w = window_with({{"d(y)/d(t) = -y", "1", ""}});
    select(*w, 1, 2);
    on_next_dialog<frmDeqEE>([](frmDeqEE& d) {
        EXPECT_EQ(d.txtEVar->text(), "d(y)/d(t)");
        d.cmdDone_Click();
        d.close();
    });
    w->cmdEdit_Click();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith("Variable format for 'd(y)/d(t)' not valid."));
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", "d(y)/d(t) = -y", "1", ""}));
}

TEST_F(FrmDeqEditing, RemoveAsksAndRenumbersEitherWay)
{
    kes::frmDEQ* w = window_with({{"a = 1"}, {"b = 2"}, {"c = 3"}});
    w->write_problem_file(temp_path("p.kes"));
    select(*w, 2, 1);
    dialogs.message_answers.push_back(MsgResult::No);
    w->cmdRemove_Click();
    EXPECT_EQ(dialogs.messages.back().buttons, kes::MsgButtons::YesNo);
    EXPECT_EQ(dialogs.messages.back().default_button, 2);
    EXPECT_EQ(equations(*w).mid(0, 3), QStringList({"a = 1", "b = 2", "c = 3"}));
    EXPECT_TRUE(w->problem_saved());  // No removes nothing

    dialogs.message_answers.push_back(MsgResult::Yes);
    w->cmdRemove_Click();
    EXPECT_EQ(equations(*w).mid(0, 3), QStringList({"a = 1", "c = 3", ""}));
    EXPECT_EQ(w->grdDiffEq->Rows(), 11);
    EXPECT_EQ(w->grdDiffEq->TextMatrix(2, 0), "2");
    EXPECT_EQ(w->grdDiffEq->TextMatrix(9, 0), "9");
    EXPECT_EQ(w->grdDiffEq->TextMatrix(10, 0), "");  // added back after the renumbering
    EXPECT_EQ(w->stbDEQ_panel(2), "Auxiliary Equations: 2 ");
}

TEST_F(FrmDeqEditing, MovesExchangeTheEquationsButNotTheirNumbers)
{
    kes::frmDEQ* w = window_with({{"a = 1", "n.a.", "first"}, {"b = 2", "n.a.", "second"}, {"c = 3"}});
    w->write_problem_file(temp_path("p.kes"));
    select(*w, 1, 3);
    w->cmdUpDwn_Click(0);
    EXPECT_EQ(row_texts(*w, 1), QStringList({"1", "b = 2", "n.a.", "second"}));
    EXPECT_EQ(row_texts(*w, 2), QStringList({"2", "a = 1", "n.a.", "first"}));
    EXPECT_EQ(w->grdDiffEq->Row(), 2);
    EXPECT_EQ(w->grdDiffEq->Col(), 1);
    EXPECT_EQ(w->grdDiffEq->RowSel(), 2);
    EXPECT_EQ(w->grdDiffEq->ColSel(), 1);
    EXPECT_FALSE(w->problem_saved());  // the file keeps the order

    w->cmdUpDwn_Click(1);
    EXPECT_EQ(equations(*w).mid(0, 3), QStringList({"a = 1", "b = 2", "c = 3"}));
    EXPECT_EQ(w->grdDiffEq->Row(), 1);

    // Moves that move nothing are no change.
    w->set_problem_saved(true);

    w->cmdUpDwn_Click(1);  // up from row 1
    select(*w, 3, 1);
    w->cmdUpDwn_Click(0);  // down onto an empty equation
    select(*w, 10, 1);
    w->cmdUpDwn_Click(0);  // the last row, and empty
    EXPECT_EQ(equations(*w).mid(0, 4), QStringList({"a = 1", "b = 2", "c = 3", ""}));
    EXPECT_EQ(w->grdDiffEq->Row(), 10);
    EXPECT_TRUE(w->problem_saved());
}

TEST_F(FrmDeqEditing, DuplicateNamesTheCopyAfterTheHighestNumberOfItsStem)
{
    struct Case {
        std::vector<Row> rows;
        int row;
        const char* copy;
    };
    const Case cases[] = {
        {{{"d(x)/d(t) = -k*x", "3", "c"}, {"k = 1"}}, 1, "d(x1)/d(t) = -k*x1"},
        {{{"T1 = 1"}, {"T2 = 2"}, {"T3 = T1"}}, 1, "T4 = 1"},
        {{{"T = 1"}, {"T5 = 2"}}, 1, "T6 = 1"},
        {{{"a1b2 = 1"}}, 1, "a1b3 = 1"},
        {{{"x007 = 1"}}, 1, "x8 = 1"},
        {{{"x = 1"}, {"X1 = 2"}}, 1, "x1 = 1"},
        {{{"y99999999999999999999 = 1"}}, 1, "y100000000000000000000 = 1"},
        // A variable named d keeps the row's "d(" marker and independent variable.
        {{{"d(d)/d(t) = -d", "1", ""}}, 1, "d(d1)/d(t) = -d1"},
    };
    for (const Case& c : cases) {
        kes::frmDEQ* w = window_with(c.rows);
        select(*w, c.row, 1);
        bool edited = false;
        on_next_dialog<kes::DeqEquationDialog>([&](kes::DeqEquationDialog& d) {
            edited = true;
            d.cmdCancel_Click();
        });
        w->duplicate_equation();
        EXPECT_TRUE(edited);
        const int copy = c.row + 1;
        EXPECT_EQ(w->grdDiffEq->TextMatrix(copy, 1), c.copy);
        EXPECT_EQ(w->grdDiffEq->TextMatrix(copy, 2), w->grdDiffEq->TextMatrix(c.row, 2));
        EXPECT_EQ(w->grdDiffEq->TextMatrix(copy, 3), w->grdDiffEq->TextMatrix(c.row, 3));
        EXPECT_EQ(w->grdDiffEq->TextMatrix(copy, 0), QString::number(copy));
        EXPECT_EQ(w->grdDiffEq->Row(), copy);
        EXPECT_EQ(w->count_equations(), static_cast<int>(c.rows.size()) + 1) << c.copy;
        EXPECT_EQ(w->grdDiffEq->Rows(), 11);
        delete w;
    }
}

TEST_F(FrmDeqEditing, DuplicateInAFullGridGrowsItByOneRow)
{
    std::vector<Row> rows;
    for (int i = 1; i <= 10; ++i) rows.push_back({QStringLiteral("b%1 = 1").arg(i)});
    kes::frmDEQ* w = window_with(rows);
    select(*w, 10, 1);
    on_next_dialog<frmDeqEE>([](frmDeqEE& d) { d.cmdCancel_Click(); });
    w->duplicate_equation();
    EXPECT_EQ(w->grdDiffEq->Rows(), 12);
    EXPECT_EQ(w->grdDiffEq->TextMatrix(11, 1), "b11 = 1");
}

TEST_F(FrmDeqEditing, TheTitleTakesAnyAnswerButAnEmptyOne)
{
    kes::frmDEQ* w = new_window();
    dialogs.input_answers.push_back("");
    w->mnuEditItem_Click(1);
    EXPECT_EQ(dialogs.inputs.back().default_text, "No Title ");
    EXPECT_TRUE(w->problem_saved());
    dialogs.input_answers.push_back("No Title ");
    w->mnuEditItem_Click(1);
    EXPECT_EQ(w->problem_title(), "No Title ");
    EXPECT_FALSE(w->problem_saved());
}

}  // namespace
