/*
 * These tests drive kes::grid_clipboard and kes::swap_grid_cells against a kes::Grid, alongside a
 * fake clipboard and scripted dialogs whose recorded contents and messages the tests read and set.
 * Each test fills cells with put and places the current cell and the selection's far corner with
 * select. It then runs one mode and compares the whole data area through texts(). Paste must check
 * that the clipboard block fits before it writes anything. When it does not fit, a single message
 * gives both sizes and the grid and selection stay as they were.
 */
#include "tests/platform/qstring_printer.h"
#include <gtest/gtest.h>

#include "app/basGridHelpers.h"
#include "expr/RuntimeError.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"

#include <ostream>
#include <vector>


namespace {

// Modes go to grid_clipboard as a plain int; the second test checks that values outside 0 to 3 do
// nothing.
constexpr int kCut = 0, kCopy = 1, kPaste = 2, kClear = 3;

// One cell to write; row 0 and column 0 are the fixed ones, so data cells start at 1.
struct Cell {
    int row, col;
    QString text;
};

// A 6 x 4 grid (one fixed row and column) with a fake clipboard and scripted dialogs.
class GridClipboard : public ::testing::Test {
protected:
    // The counts include the fixed row and column, so data cells are rows 1 to 5 and columns 1 to
    // 3, and texts() yields five strings of three fields each.
    GridClipboard()
    {
        grid.setRows(6);
        grid.setCols(4);
    }

    void put(const std::vector<Cell>& cells)
    {
        for (const Cell& cell : cells) grid.setTextMatrix(cell.row, cell.col, cell.text);
    }

    // Row and Col set the current cell, while RowSel and ColSel set the block's other corner,
    // which may lie above or to the left of it.
    void select(int row, int col, int row_sel, int col_sel)
    {
        grid.setRow(row);
        grid.setCol(col);
        grid.setRowSel(row_sel);
        grid.setColSel(col_sel);
    }

    // Every data cell's text, row by row, cells joined with "|".
    QStringList texts() const
    {
        QStringList rows;
        // Starting at 1 skips the fixed row and column; a row holding "a", "b" and an empty cell
        // becomes "a|b|".
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 1; c < grid.Cols(); ++c) cells << grid.TextMatrix(r, c);
            rows << cells.join('|');
        }
        return rows;
    }

    kes::Grid grid;
    kes::ClipboardFake clipboard;
    kes::ScriptedDialogs dialogs;
};

TEST_F(GridClipboard, CopiesABlockAndPastesItBackElsewhere)
{
    put({{1, 1, "a"}, {1, 2, "b"}, {2, 1, "c"}, {2, 2, "d"}});
    // Current cell (2, 2) with the other corner at (1, 1) selects rows 1 and 2 and columns 1 and
    // 2.
    select(2, 2, 1, 1);  // dragged up and leftwards

    kes::grid_clipboard(grid, kCopy);
    // Cells are joined by tabs and rows by CR LF, with no line end after the last row.
    EXPECT_EQ(clipboard.contents, "a\tb\r\nc\td");
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(grid.Row(), 1) << "the selection comes back from its top-left corner";
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.RowSel(), 2);
    EXPECT_EQ(grid.ColSel(), 2);

    // A single-cell selection at (3, 2) receives the whole 2 x 2 block, so row 3 reads "|a|b" and
    // row 4 reads "|c|d".
    select(3, 2, 3, 2);
    kes::grid_clipboard(grid, kPaste);
    EXPECT_EQ(texts(), QStringList({"a|b|", "c|d|", "|a|b", "|c|d", "||"}));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GridClipboard, CutBlanksTheBlockAndClearLeavesTheClipboard)
{
    put({{1, 1, "a"}, {1, 2, "b"}, {2, 1, "c"}, {2, 2, "d"}, {3, 3, "keep"}});
    // The block is column 2 of rows 1 and 2, so only "b" and "d" are cut.
    select(1, 2, 2, 2);
    kes::grid_clipboard(grid, kCut);
    EXPECT_EQ(clipboard.contents, "b\r\nd");
    EXPECT_EQ(texts(), QStringList({"a||", "c||", "||keep", "||", "||"}));

    // Clear blanks rows 2 to 3 and columns 1 to 3, "keep" included, and leaves the clipboard as
    // the cut left it.
    select(2, 1, 3, 3);
    kes::grid_clipboard(grid, kClear);
    EXPECT_EQ(clipboard.contents, "b\r\nd");
    EXPECT_EQ(texts(), QStringList({"a||", "||", "||", "||", "||"}));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);

    kes::grid_clipboard(grid, 4);  // no such mode
    kes::grid_clipboard(grid, -1);
    EXPECT_EQ(texts(), QStringList({"a||", "||", "||", "||", "||"}));
}

TEST_F(GridClipboard, PasteTakesEveryKindOfLineEndAndIgnoresOneAtTheEnd)
{
    struct Case {
        const char* name;
        QString text;
        QStringList rows;
    };
    // Each case pastes at (1, 1) into cells preset to "x". Only one line end at the very end is
    // dropped: "1\n\n" still leaves an empty second line that blanks (2, 1), and empty text blanks
    // (1, 1) as one empty line.
    const std::vector<Case> cases = {
        {"CR LF", "1\t2\r\n3\t4", {"1|2|x", "3|4|x", "x|x|x"}},
        {"LF only", "1\t2\n3\t4", {"1|2|x", "3|4|x", "x|x|x"}},
        {"lone CR", "1\t2\r3\t4", {"1|2|x", "3|4|x", "x|x|x"}},
        {"mixed", "1\n2\r3\r\n4", {"1|x|x", "2|x|x", "3|x|x", "4|x|x"}},
        {"trailing CR LF", "1\t2\r\n3\t4\r\n", {"1|2|x", "3|4|x", "x|x|x"}},
        {"trailing LF", "1\t2\n", {"1|2|x", "x|x|x", "x|x|x"}},
        {"two line ends", "1\n\n", {"1|x|x", "|x|x", "x|x|x"}},
        {"empty lines inside", "1\n\n2", {"1|x|x", "|x|x", "2|x|x"}},
        {"empty text", "", {"|x|x", "x|x|x", "x|x|x"}},
    };
    for (const Case& c : cases) {
        // The refill is needed because the previous case's paste changed cells.
        for (int r = 1; r <= 4; ++r)
            for (int col = 1; col <= 3; ++col) grid.setTextMatrix(r, col, "x");
        clipboard.contents = c.text;
        select(1, 1, 1, 1);
        kes::grid_clipboard(grid, kPaste);
        EXPECT_EQ(texts().mid(0, static_cast<int>(c.rows.size())), c.rows) << c.name;
        EXPECT_TRUE(dialogs.messages.empty()) << c.name;
    }
}

TEST_F(GridClipboard, PasteStartsAtTheCurrentCellAndWrapsToTheBlocksLeftColumn)
{
    clipboard.contents = "a\nc\td";
    // The first line starts at the current cell, so "a" lands at (2, 3). Later lines start at the
    // block's left column, so "c" and "d" land at (3, 2) and (3, 3).
    select(2, 3, 1, 2);  // current cell (2, 3); the block's left column is 2
    kes::grid_clipboard(grid, kPaste);
    EXPECT_EQ(texts(), QStringList({"||", "||a", "|c|d", "||", "||"}));
    // After the paste the selection reports its top-left corner (1, 2).
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GridClipboard, TrailingLineEndOnTheLastRowIsNoError)
{
    // With the trailing CR LF dropped this is a single line, so row 5 is enough room.
    clipboard.contents = "9\r\n";
    select(5, 1, 5, 1);
    kes::grid_clipboard(grid, kPaste);
    EXPECT_EQ(grid.TextMatrix(5, 1), "9");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GridClipboard, APasteThatDoesNotFitWritesNothingAndSaysBothSizes)
{
    struct Case {
        const char* name;
        QString text;
        int row, col, row_sel, col_sel;  // the selection before the paste
        const char* message;
    };
    // First case: 3 rows from row 4, where only rows 4 and 5 remain. Third case: "a\tb" starts one
    // column right of the block's left column 2 and so needs columns 2 to 4, which is 3 columns
    // against the 2 available (columns 2 and 3).
    const Case cases[] = {
        {"past the last row", "1\t2\r\n3\t4\r\n5\t6", 4, 2, 4, 3,
         "The clipboard holds 3 rows and 2 columns, but from the current cell the grid has room for 2 rows and 2 "
         "columns. Nothing was pasted."},
        {"past the last column", "x\ty\tz", 1, 2, 1, 2,
         "The clipboard holds 1 row and 3 columns, but from the current cell the grid has room for 5 rows and 2 "
         "columns. Nothing was pasted."},
        {"a first row that starts right of the block", "a\tb\nc", 2, 3, 1, 2,
         "The clipboard holds 2 rows and 3 columns, but from the current cell the grid has room for 4 rows and 2 "
         "columns. Nothing was pasted."},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        // A non-empty cell inside each pasted area would show any partial write.
        put({{2, 3, "old"}});
        const QStringList before = texts();
        clipboard.contents = c.text;
        select(c.row, c.col, c.row_sel, c.col_sel);
        kes::grid_clipboard(grid, kPaste);

        EXPECT_EQ(texts(), before) << c.name;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.messages[0].text, c.message) << c.name;
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
        EXPECT_EQ(grid.Row(), c.row) << c.name << ": the selection stays as it was";
        EXPECT_EQ(grid.ColSel(), c.col_sel) << c.name;
    }
}

TEST_F(GridClipboard, SwapGridCellsExchangesTwoTexts)
{
    put({{1, 1, "f(x) = 1"}, {1, 2, "1"}, {2, 1, "y = 2"}});
    kes::swap_grid_cells(grid, 1, 1, 1, 2);
    kes::swap_grid_cells(grid, 2, 1, 2, 2);
    EXPECT_EQ(texts().mid(0, 2), QStringList({"y = 2||", "f(x) = 1|1|"}));

    // Column 6 lies beyond the grid's 4 columns.
    EXPECT_THROW(kes::swap_grid_cells(grid, 1, 1, 1, 6), kes::RuntimeError);
    EXPECT_EQ(grid.TextMatrix(1, 1), "y = 2") << "a refused swap changes nothing";
}

}  // namespace
