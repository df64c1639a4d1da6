/*
 * Checks the four sample problems that a DEQ window loads from its sample menu items. Each load
 * gives a fixed title, interval, grid size and status-bar counts, leaves the chosen method and
 * output boxes alone, and counts as saved with no path. Rows are compared text for text with the
 * sample store, including the trailing blank that only the second example keeps. A changed problem
 * brings a Yes/No/Cancel question before a sample replaces it. Copy All puts a CRLF-joined text of
 * the grid on the recorded clipboard that the DeqWindowTest fixture provides.
 */
#include "tests/deq/deq_test_support.h"

#include "deq/DeqSamples.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using kes::MsgResult;

class FrmDeqSamples : public DeqWindowTest {
protected:
    // Maps a sample number to its menu handler. Any number other than 1, 2 or 3 loads the fourth
    // sample, so callers pass only 1 to 4.
    static void run(kes::frmDEQ& w, int number)
    {
        switch (number) {
        case 1: w.mnuSample1_Click(); break;
        case 2: w.mnuSample2_Click(); break;
        case 3: w.mnuSample3_Click(); break;
        default: w.mnuSample4_Click(); break;
        }
    }
};

TEST_F(FrmDeqSamples, EachExampleLoadsASolvableSavedProblem)
{
    // differential and explicit_equations feed status panels 1 and 2 and add up to
    // count_equations. grid_rows counts the header row too: Example 1 has 3 + 6 = 9 equations in
    // rows 1 to 9, header row 0, and one spare row 10, giving 11. Example 4 has 20 + 5 = 25
    // equations and exactly 26 rows, so it has no spare row.
    struct Case {
        int number;
        const char* title;
        const char* final_value;
        int differential;
        int explicit_equations;
        int grid_rows;
    };
    const Case cases[] = {
        {1, "Example 1 - Heat Exchange in a Series of Tanks", "200", 3, 6, 11},
        {2, "Example 2 - Baseball Trajectory in New York", "4", 4, 7, 12},
        {3, "Example 3 - Closed loop dynamics of a stirred tank heater", "15", 3, 8, 12},
        {4, "Example 4 - Unsteady-state Diffusion and Reaction in a Semi-Infinite Slab", "0.01", 20, 5, 26},
    };
    // One window serves all four samples, so each load must replace the previous sample's rows.
    // Method index 3 and a checked graph box are set first, so the loop can show that loading
    // resets neither.
    kes::frmDEQ* w = new_window();
    w->cmbMethod->setCurrentIndex(3);
    w->chkGraph->click();
    // Writing the file marks the problem saved, so the first sample loads without the save
    // question and the message list stays empty.
    w->write_problem_file(temp_path("chosen.kes"));
    // Loading a sample is no change of the method or the outputs, and asks nothing while the
    // problem counts as saved.
    for (const Case& c : cases) {
        run(*w, c.number);
        EXPECT_TRUE(dialogs.messages.empty()) << c.number;
        EXPECT_EQ(w->problem_title(), c.title);
        // A sample has a title but no path, and still counts as saved, so a second sample replaces
        // it without asking.
        EXPECT_EQ(w->problem_path(), "");
        EXPECT_TRUE(w->problem_saved()) << c.number;
        EXPECT_EQ(w->txtIndVar->text(), "t");
        EXPECT_EQ(w->txtInitVal->text(), "0");
        EXPECT_EQ(w->txtFinalVal->text(), c.final_value);
        EXPECT_EQ(w->grdDiffEq->Rows(), c.grid_rows) << c.number;
        EXPECT_EQ(w->count_equations(), c.differential + c.explicit_equations) << c.number;
        EXPECT_EQ(w->stbDEQ_panel(1), QStringLiteral("Differential Equations: %1 ").arg(c.differential));
        EXPECT_EQ(w->stbDEQ_panel(2), QStringLiteral("Auxiliary Equations: %1 ").arg(c.explicit_equations));
        // An empty panel 3 and the green traffic light show that the loaded sample raised no check
        // warning.
        EXPECT_EQ(w->stbDEQ_panel(3), "") << c.number;
        EXPECT_EQ(w->traffic_light(), "traffic_green") << c.number;
        EXPECT_TRUE(w->cmdRun->isVisible()) << c.number;
        // Column 0 holds each row's number as text, counting from 1 below the header row.
        for (int r = 1; r < w->grdDiffEq->Rows(); ++r) EXPECT_EQ(w->grdDiffEq->TextMatrix(r, 0), QString::number(r));
        EXPECT_EQ(w->cmbMethod->currentIndex(), 3);
        EXPECT_TRUE(w->chkGraph->isChecked());
    }

    // Example 1 after Example 4: back to 11 rows, the tenth numbered and empty.
    run(*w, 1);
    // After Example 4's 26 rows, Example 1 must shrink the grid back to 11 rows rather than keep
    // the extra ones. Its spare row 10 keeps its number and has an empty equation, initial value
    // and comment.
    EXPECT_EQ(w->grdDiffEq->Rows(), 11);
    EXPECT_EQ(row_texts(*w, 10), QStringList({"10", "", "", ""}));
}

TEST_F(FrmDeqSamples, RowsStandExactlyAsWritten)
{
    kes::frmDEQ* w = new_window();
    struct Case {
        int number;
        int row;
        QStringList texts;
    };
    // row_texts gives number, equation, initial value and comment. Explicit rows show "n.a." as
    // their initial value, and a sample may leave the comment empty, as Example 3's row 10 does.
    const Case cases[] = {
        {1, 7, {"7", "UA = 10.", "n.a.", "Area*heat transfer coefficient (kJ/min *deg C)"}},
        {2, 1, {"1", "d(x)/d(t) = if (y>0) then (Vx) else (0) ", "0",
                "Horizontal distance of baseball from hitting point (ft)"}},
        {2, 11, {"11", "Z = 100+y ", "n.a.", "Ball's elevation above sea level (ft)"}},
        {3, 10, {"10", "Kr = 0", "n.a.", ""}},
        {4, 1, {"1", "d(CA2)/d(t) = DAB*(CA3-2*CA2+CA1)/deltax^2-kprime*CA2", "0",
                "Concentration of A at distance of deltax from the top"}},
        {4, 10, {"10", "d(CA11)/d(t) = DAB*(CA12-2*CA11+CA10)/deltax^2-kprime*CA11", "0",
                 "Concentration of A at distance of 10*deltax from the top"}},
        {4, 19, {"19", "d(CA20)/d(t) = DAB*(CA21-2*CA20+CA19)/deltax^2-kprime*CA20", "0",
                 "Concentration of A at distance of 19*deltax from the top"}},
        {4, 20, {"20", "d(Q)/d(t) = -DAB*(-3*CA1+4*CA2-CA3)/(2*deltax)", "0",
                 "Total amount of A transferred to the solution (kg-mol/m^2)"}},
        {4, 21, {"21", "CA1 = .03", "n.a.", "Concentration of A at top"}},
        {4, 25, {"25", "kprime = 35", "n.a.", "First order reaction rate constant (1/s)"}},
    };
    // Cases run in the listed order on one window, so each load also has to replace the rows left
    // by the case before it.
    for (const Case& c : cases) {
        run(*w, c.number);
        EXPECT_EQ(row_texts(*w, c.row), c.texts) << c.number << " row " << c.row;
    }
    // Only Example 2 ends its equations with a blank.
    for (int number = 1; number <= 4; ++number)
        for (const kes::DeqGridRow& row : kes::deq_sample(number).rows)
            EXPECT_EQ(row.equation.endsWith(u' '), number == 2) << row.equation.toStdString();
}

TEST_F(FrmDeqSamples, AChangedProblemIsAskedAboutFirst)
{
    // window_with leaves the problem unsaved, so every sample click below asks first.
    kes::frmDEQ* w = window_with({{"d(y)/d(t) = -y", "1", ""}});
    // Answers are used in order, one per question. Cancel keeps the grid as typed and leaves the
    // problem unsaved.
    dialogs.message_answers.push_back(MsgResult::Cancel);
    w->mnuSample3_Click();
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "Previous problem was not saved. Do you wish to save it now ?");
    EXPECT_EQ(dialogs.messages.back().buttons, kes::MsgButtons::YesNoCancel);
    EXPECT_EQ(dialogs.messages.back().icon, kes::MsgIcon::Question);
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 1), "d(y)/d(t) = -y");
    EXPECT_FALSE(w->problem_saved());

    // No drops the changes without writing anything, since dialogs.saves stays empty, and then
    // loads Example 3.
    dialogs.message_answers.push_back(MsgResult::No);
    w->mnuSample3_Click();
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 1), "d(T)/d(t) = (WC*(Ti-T)+Q)/rhovc");
    EXPECT_TRUE(dialogs.saves.empty());

    // With a path, Yes writes that file first.
    const QString path = temp_path("mine.kes");
    // After the file is written, a new final value makes the problem unsaved again. Yes then
    // rewrites that same file: its last line t(f)=16 shows that the new value reached the disk
    // before Example 2 replaced the problem.
    w->write_problem_file(path);
    w->txtFinalVal->setText("16");
    dialogs.message_answers.push_back(MsgResult::Yes);
    w->mnuSample2_Click();
    EXPECT_TRUE(kes::test::file_bytes(path).endsWith("t(f)=16\r\n"));
    EXPECT_EQ(w->problem_title(), "Example 2 - Baseball Trajectory in New York");
}

TEST_F(FrmDeqSamples, CopyAllPutsTheProblemOnTheClipboardAsText)
{
    kes::frmDEQ* w = new_window();
    w->mnuSample1_Click();
    // Edit item 3 copies everything. Each differential row gets an indented "Initial value" line,
    // explicit rows do not, and comments are indented by four blanks.
    w->mnuEditItem_Click(3);
    EXPECT_EQ(clipboard.contents,
              "Kestrane DEQ Program\r\n"
              "\r\n"
              "Example 1 - Heat Exchange in a Series of Tanks\r\n"
              "\r\n"
              "[1] d(T1)/d(t) = (W*Cp*(T0-T1)+UA*(Tsteam-T1))/(M*Cp)\r\n"
              "    Initial value: 20\r\n"
              "    Temperature in the first tank (deg. C)\r\n"
              "[2] d(T2)/d(t) = (W*Cp*(T1-T2)+UA*(Tsteam-T2))/(M*Cp)\r\n"
              "    Initial value: 20\r\n"
              "    Temperature in the second tank (deg. C)\r\n"
              "[3] d(T3)/d(t) = (W*Cp*(T2-T3)+UA*(Tsteam-T3))/(M*Cp)\r\n"
              "    Initial value: 20\r\n"
              "    Temperature in the third tank (deg. C)\r\n"
              "[4] W = 100\r\n"
              "    Feed flow rate (kg/min)\r\n"
              "[5] Cp = 2.0\r\n"
              "    Heat capacity (kJ/kg -deg. C)\r\n"
              "[6] T0 = 20\r\n"
              "    Feed temperature (deg C)\r\n"
              "[7] UA = 10.\r\n"
              "    Area*heat transfer coefficient (kJ/min *deg C)\r\n"
              "[8] Tsteam = 250\r\n"
              "    Temperature of steam (deg. C)\r\n"
              "[9] M = 1000\r\n"
              "    Total mass in a tank (kg)\r\n"
              "\r\n"
              "Independent variable: t\r\n"
              "Initial value: 0\r\n"
              "Final value: 200");

    // A file but no title; odd rows; an equation below an empty one is not copied.
    kes::frmDEQ* other = window_with({{"d(y)/d(t) = -y", "one", "   "}, {"k = 1", "n.a.", ""}, {""}, {"z = 2"}}, "",
                                     "", "x");
    // This window has no title, so a "File:" line stands in its place. The row with initial text
    // "one" gets no "Initial value" line, and its comment of three blanks follows the four-blank
    // indent. The empty third row ends the copy, so "z = 2" is left out. The empty independent
    // name comes back as t, and with an empty initial box and a final box of "x" neither interval
    // line appears.
    other->write_problem_file(temp_path("p.kes"));
    other->copy_problem_text();
    EXPECT_EQ(clipboard.contents, "Kestrane DEQ Program\r\n"
                                  "\r\n"
                                  "File: " + temp_path("p.kes") + "\r\n"
                                  "\r\n"
                                  "[1] d(y)/d(t) = -y\r\n"
                                  "       \r\n"
                                  "[2] k = 1\r\n"
                                  "\r\n"
                                  "Independent variable: t");

    // Nothing at all: three empty lines between the heading and the independent variable.
    kes::frmDEQ* empty = new_window();
    // A new window has no title, no file and no rows, which leaves only blank lines before the
    // independent variable.
    empty->copy_problem_text();
    EXPECT_EQ(clipboard.contents, "Kestrane DEQ Program\r\n\r\n\r\n\r\nIndependent variable: t");
}

}  // namespace
