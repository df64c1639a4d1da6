// A right click acts where it falls. Outside the selection it makes the clicked cell current
// before the popup menu opens, as every spreadsheet does, so that a command never empties or
// removes a cell the user did not point at (perhaps one scrolled out of sight); inside the
// selection it keeps the selection, for a command on the whole block. Clicks as the desktop
// delivers them, and the item chosen in the menu that opened.

#include "tests/program/program_test_support.h"

#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "platform/Grid.h"
#include "table/frmRGT.h"

#include <QMenu>
#include <QtTest/QTest>

namespace {

using RightClick = ProgramTest;

TEST_F(RightClick, TableCommandsActOnTheClickedCellOrTheSelectionClickedIn)
{
    press_toolbar_button("REG");
    kes::frmRGT* w = active<kes::frmRGT>();
    ASSERT_NE(w, nullptr);
    kes::Grid& grid = *w->grdMain;
    const QStringList lengths = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const QStringList periods = {"60.1", "66.8", "71.3", "75.0", "78.2", "81.1", "83.6", "86.0", "88.1", "90.2"};
    const auto fill = [&] {
        for (int r = 1; r <= 10; ++r) {
            grid.setTextMatrix(r, 1, lengths[r - 1]);
            grid.setTextMatrix(r, 2, periods[r - 1]);
        }
    };
    const auto column = [&](int col) {
        QStringList texts;
        for (int r = 1; r <= 10; ++r) texts << grid.TextMatrix(r, col);
        return texts;
    };
    const auto without = [](QStringList texts, int row) {
        texts[row - 1].clear();
        return texts;
    };

    // Clear and Cut fall on the cell right-clicked, not on the one current before.
    for (const char* caption : {"C&lear", "Cu&t"}) {
        SCOPED_TRACE(caption);
        fill();
        clipboard.contents = "untouched";
        click_cell(grid, 2, 2);
        click_cell(grid, 8, 1, Qt::RightButton);
        EXPECT_EQ(grid.Row(), 8);
        EXPECT_EQ(grid.Col(), 1);
        choose_in_menu(caption);
        EXPECT_EQ(column(1), without(lengths, 8));
        EXPECT_EQ(column(2), periods);
        EXPECT_EQ(clipboard.contents, QString(caption) == "Cu&t" ? "7" : "untouched");
        EXPECT_TRUE(dialogs.messages.empty());
    }

    // Inside a block the whole block is acted on, wherever in it the click falls.
    fill();
    click_cell(grid, 3, 1);
    click_cell(grid, 5, 2, Qt::LeftButton, Qt::ShiftModifier);
    click_cell(grid, 4, 2, Qt::RightButton);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.RowSel(), 5);
    choose_in_menu("&Copy");
    EXPECT_EQ(clipboard.contents, "2\t71.3\r\n3\t75.0\r\n4\t78.2");
    click_cell(grid, 3, 1, Qt::RightButton);
    choose_in_menu("C&lear");
    for (const int r : {3, 4, 5}) EXPECT_EQ(grid.TextMatrix(r, 1) + grid.TextMatrix(r, 2), "") << r;
    EXPECT_EQ(grid.TextMatrix(2, 2), "66.8");
    EXPECT_EQ(grid.TextMatrix(6, 1), "5");

    // Just beside the block is outside it: the block gives way to the clicked cell.
    fill();
    click_cell(grid, 3, 1);
    click_cell(grid, 5, 1, Qt::LeftButton, Qt::ShiftModifier);
    click_cell(grid, 6, 1, Qt::RightButton);
    choose_in_menu("C&lear");
    EXPECT_EQ(column(1), without(lengths, 6));

    // The items that work on rows and columns follow the click as well.
    fill();
    click_cell(grid, 2, 2);
    click_cell(grid, 9, 1, Qt::RightButton);
    choose_in_menu("Delete row");
    EXPECT_EQ(grid.TextMatrix(9, 1), "9");
    EXPECT_EQ(grid.TextMatrix(2, 2), "66.8");

    // A column heading points at its whole column: the name and Clear go to it.
    fill();
    click_cell(grid, 2, 2);
    click_cell(grid, 0, 1, Qt::RightButton);
    dialogs.input_answers.push_back("L");
    choose_in_menu("Column name ...");
    EXPECT_EQ(grid.TextMatrix(0, 1), "L");
    EXPECT_EQ(grid.TextMatrix(0, 2), "C02");
    click_cell(grid, 2, 2);
    click_cell(grid, 0, 1, Qt::RightButton);
    choose_in_menu("C&lear");
    EXPECT_EQ(column(1), QStringList(10));
    EXPECT_EQ(column(2), periods);

    // A row number points at its whole row.
    fill();
    click_cell(grid, 2, 2);
    click_cell(grid, 8, 0, Qt::RightButton);
    choose_in_menu("Delete row");
    EXPECT_EQ(column(1), QStringList({"0", "1", "2", "3", "4", "5", "6", "8", "9", ""}));
    EXPECT_EQ(grid.TextMatrix(2, 2), "66.8");
}

// The other windows' grids take the same rule from the grid they share: the equation lists'
// Remove and the linear system's Clear act on the row or cell right-clicked.
TEST_F(RightClick, OtherGridsActOnTheClickedRowOrCell)
{
    press_toolbar_button("NLE");
    kes::frmNLE* nle = active<kes::frmNLE>();
    ASSERT_NE(nle, nullptr);
    nle->mnuSample1_Click();
    settle();
    kes::Grid& roots = *nle->grdRoots;
    QStringList rows;
    for (int r = 1; r < roots.Rows() && !roots.TextMatrix(r, 1).isEmpty(); ++r) rows << roots.TextMatrix(r, 1);
    ASSERT_GE(rows.size(), 3);
    click_cell(roots, 1, 1);
    click_cell(roots, 3, 1, Qt::RightButton);
    dialogs.message_answers.push_back(kes::MsgResult::Yes);
    choose_in_menu("Remove");
    ASSERT_EQ(kes::test::message_texts(dialogs), QStringList{"Are you sure you want to remove this equation ?"});
    QStringList left;
    for (int r = 1; r < roots.Rows() && !roots.TextMatrix(r, 1).isEmpty(); ++r) left << roots.TextMatrix(r, 1);
    rows.removeAt(2);
    EXPECT_EQ(left, rows);

    // The row number points at its row.
    dialogs.messages.clear();
    click_cell(roots, 1, 1);
    click_cell(roots, 2, 0, Qt::RightButton);
    dialogs.message_answers.push_back(kes::MsgResult::Yes);
    choose_in_menu("Remove");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    left.clear();
    for (int r = 1; r < roots.Rows() && !roots.TextMatrix(r, 1).isEmpty(); ++r) left << roots.TextMatrix(r, 1);
    rows.removeAt(1);
    EXPECT_EQ(left, rows);

    press_toolbar_button("LEQ");
    kes::frmLEQ* leq = active<kes::frmLEQ>();
    ASSERT_NE(leq, nullptr);
    kes::Grid& matrix = *leq->grdMatrix;
    matrix.setTextMatrix(1, 1, "4");
    matrix.setTextMatrix(2, 2, "9");
    click_cell(matrix, 1, 1);
    click_cell(matrix, 2, 2, Qt::RightButton);
    choose_in_menu("C&lear");
    EXPECT_EQ(matrix.TextMatrix(1, 1), "4");
    EXPECT_EQ(matrix.TextMatrix(2, 2), "");
}

}  // namespace
