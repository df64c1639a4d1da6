/*
 * Tests kes::Grid's cell store and drawing. They check that texts survive resizing, that AddItem
 * and RemoveItem shift the rows below, and that bad indexes raise kInvalidIndex and leave the grid
 * unchanged. They also check twip column widths, fixed lines while scrolling, FillStyle Repeat,
 * and the drawn colours, alignment and fonts. Cells are filled with labels of their own position,
 * so any text that moved is caught. Tests that read positions or pixels use ShownGrid, a widget
 * shown at a fixed size with its events processed before cellRect or grab is read.
 */
#include <gtest/gtest.h>

#include "expr/RuntimeError.h"
#include "platform/Grid.h"
#include "tests/support/ErrorNumber.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <utility>

namespace {

// Gives a text unique to each cell, e.g. "r2c3", so a text that lands in another cell no longer
// matches.
QString label(int row, int col) { return QString("r%1c%2").arg(row).arg(col); }

void fill(kes::Grid& grid)
{
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) grid.setTextMatrix(r, c, label(r, c));
}

// True when every cell of rows x cols still holds the label it was filled with.
bool keeps_labels(const kes::Grid& grid, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (grid.TextMatrix(r, c) != label(r, c)) return false;
    return true;
}

// Sizes the widget before setting rows and columns, then shows it and processes events, so
// cellRect and grab see a laid-out table.
struct ShownGrid {
    ShownGrid(int rows, int cols)
    {
        grid.resize(420, 300);
        grid.setRows(rows);
        grid.setCols(cols);
        grid.show();
        QApplication::processEvents();
    }
    QImage picture() { return grid.grab().toImage(); }
    kes::Grid grid;
};

TEST(GridCells, GrowingAndShrinkingKeepsTexts)
{
    kes::Grid grid;
    grid.setRows(5);
    grid.setCols(4);
    fill(grid);

    // Growing keeps the old 5 x 4 texts, and cells added at the far corner start empty.
    grid.setRows(600);
    grid.setCols(120);
    EXPECT_TRUE(keeps_labels(grid, 5, 4));
    EXPECT_EQ(grid.TextMatrix(599, 119), "");

    // Shrinking drops texts outside 3 x 2; growing back does not restore them.
    grid.setRows(3);
    grid.setCols(2);
    EXPECT_TRUE(keeps_labels(grid, 3, 2));
    grid.setRows(5);
    grid.setCols(4);
    EXPECT_EQ(grid.TextMatrix(4, 1), "") << "dropped rows come back empty";
    EXPECT_EQ(grid.TextMatrix(1, 3), "") << "dropped columns come back empty";
}

TEST(GridCells, ShrinkingMovesTheCurrentCellOffTheDroppedRowsFirst)
{
    kes::Grid grid;
    grid.setRows(10);
    grid.setCols(4);
    fill(grid);
    grid.setRow(8);
    grid.setCol(3);
    QString left_text;
    // Text() reads the current cell, so this records the text of the cell being left, read while
    // LeaveCell fires.
    QObject::connect(&grid, &kes::Grid::LeaveCell, [&] { left_text = grid.Text(); });

    grid.setRows(5);
    EXPECT_EQ(left_text, label(8, 3)) << "the cell being left is still readable";
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.RowSel(), 4);
}

TEST(GridCells, InvalidIndexesRaiseAndChangeNothing)
{
    kes::Grid grid;
    grid.setRows(3);
    grid.setCols(3);
    // Compares the number error_number reports for the action with kInvalidIndex.
    const auto raises = [](auto action) { return kes::testing::error_number(action) == kes::Grid::kInvalidIndex; };
    EXPECT_TRUE(raises([&] { grid.TextMatrix(3, 0); }));
    EXPECT_TRUE(raises([&] { grid.setTextMatrix(0, 3, "x"); }));
    EXPECT_TRUE(raises([&] { grid.setTextMatrix(-1, 0, "x"); }));
    EXPECT_TRUE(raises([&] { grid.setRow(3); }));
    EXPECT_TRUE(raises([&] { grid.setColSel(-1); }));
    // Zero rows, four fixed columns in a three-column grid, and a width for nonexistent column 3
    // are all out of range.
    EXPECT_TRUE(raises([&] { grid.setRows(0); }));
    EXPECT_TRUE(raises([&] { grid.setFixedCols(4); }));
    EXPECT_TRUE(raises([&] { grid.setColWidth(3, 100); }));
    // The failed calls leave the size, the current row (1) and the one fixed column as they were.
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
}

TEST(GridCells, AddItemAndRemoveItemMoveTheRowsBelow)
{
    kes::Grid grid;
    grid.setRows(4);
    grid.setCols(3);
    fill(grid);

    // Inserts at row 1 and moves old rows 1 to 3 down to rows 2 to 4, so old row 3's label is read
    // at row 4.
    grid.AddItem("a\tb\tc\td", 1);  // the fourth text has no column and is dropped
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(1, 0), "a");
    EXPECT_EQ(grid.TextMatrix(1, 2), "c");
    EXPECT_EQ(grid.TextMatrix(2, 1), label(1, 1));
    EXPECT_EQ(grid.TextMatrix(4, 2), label(3, 2));

    // Without an index the row is appended after the last one, here as row 5 of 6.
    grid.AddItem("end");
    EXPECT_EQ(grid.TextMatrix(5, 0), "end");

    // Removing the inserted row brings old row 1 back to index 1 and moves "end" up to row 4.
    grid.RemoveItem(1);
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(1, 1), label(1, 1));
    EXPECT_EQ(grid.TextMatrix(4, 0), "end");

    EXPECT_THROW(grid.RemoveItem(0), kes::RuntimeError) << "fixed row";
    EXPECT_THROW(grid.AddItem("x", 0), kes::RuntimeError) << "into the fixed rows";
    // Leaves one fixed row and one scrolled row, which cannot be removed.
    grid.setRows(2);
    EXPECT_THROW(grid.RemoveItem(1), kes::RuntimeError) << "the last non-fixed row";
}

TEST(GridCells, ColumnWidthsAreTwipsAndZeroHides)
{
    ShownGrid shown(5, 5);
    kes::Grid& grid = shown.grid;
    // At 96 dpi a pixel is 1440 / 96 = 15 twips, so 1500 twips is 100 px, 450 is 30 px and 600 is
    // 40 px.
    ASSERT_EQ(grid.logicalDpiX(), 96);

    grid.setColWidth(1, 1500);
    grid.setColWidth(2, 600);
    grid.setRowHeight(1, 450);
    EXPECT_EQ(grid.ColWidth(1), 1500);
    EXPECT_EQ(grid.cellRect(1, 2).left() - grid.cellRect(1, 1).left(), 100);  // 15 twips a pixel
    EXPECT_EQ(grid.cellRect(2, 1).top() - grid.cellRect(1, 1).top(), 30);

    const int col3_left = grid.cellRect(1, 3).left();
    grid.setColWidth(2, 0);
    EXPECT_TRUE(grid.cellRect(1, 2).isEmpty());
    // The hidden column was 600 twips, i.e. 40 px, which column 3 moves left by.
    EXPECT_EQ(grid.cellRect(1, 3).left(), col3_left - 40) << "column 3 takes the hidden column's place";

    grid.setColWidth(2, -1);
    // Column 4 was never set, so its width is the default one.
    EXPECT_EQ(grid.ColWidth(2), grid.ColWidth(4)) << "-1 restores the default width";
    EXPECT_FALSE(grid.cellRect(1, 2).isEmpty());

    // A fixed column's width moves the scrolled cells beside it.
    const int col1_left = grid.cellRect(1, 1).left();
    // 900 twips is 60 px, so column 1 starts 60 px right of column 0's left edge.
    grid.setColWidth(0, 900);
    EXPECT_EQ(grid.cellRect(1, 1).left(), grid.cellRect(1, 0).left() + 60);
    EXPECT_NE(grid.cellRect(1, 1).left(), col1_left);
}

TEST(GridCells, FixedRowsAndColumnsStayWhileTheRestScrolls)
{
    // 100 rows of 40 columns do not fit in 420 x 300 pixels, so both directions scroll.
    ShownGrid shown(100, 40);
    kes::Grid& grid = shown.grid;
    const QRect header = grid.cellRect(0, 1);
    const QRect first_row = grid.cellRect(1, 1);

    // Row 30 is drawn where row 1 was before scrolling.
    grid.setTopRow(30);
    EXPECT_EQ(grid.TopRow(), 30);
    EXPECT_EQ(grid.cellRect(0, 1), header) << "the fixed row stays";
    EXPECT_EQ(grid.cellRect(30, 1).top(), first_row.top());
    EXPECT_EQ(grid.cellRect(30, 0).top(), first_row.top()) << "the fixed column scrolls with its rows";

    grid.setCol(39);  // scrolls to the last column
    EXPECT_EQ(grid.cellRect(0, 39).left(), grid.cellRect(30, 39).left()) << "the fixed row scrolls with its columns";
    EXPECT_EQ(grid.cellRect(30, 0).left(), 1) << "the fixed column stays";

    // A second fixed row takes row 1 out of the scrolling, and the scrolled rows start below it.
    const int row_height = first_row.top() - header.top();
    grid.setFixedRows(2);
    EXPECT_EQ(grid.cellRect(1, 39).top(), first_row.top());
    EXPECT_EQ(grid.cellRect(grid.TopRow(), 39).top(), header.top() + 2 * row_height);
}

TEST(GridCells, FillStyleRepeatColoursTheWholeSelection)
{
    ShownGrid shown(8, 6);
    kes::Grid& grid = shown.grid;
    grid.setRow(2);
    grid.setCol(3);
    grid.setRowSel(4);
    grid.setColSel(1);  // dragged leftwards

    // Fill style is still Single here, so red reaches only (2,3).
    grid.setCellBackColor(Qt::red);  // single: the current cell only
    grid.setFillStyle(kes::GridFillStyle::Repeat);
    grid.setCellForeColor(Qt::blue);
    grid.setCellAlignment(kes::GridAlign::RightCenter);
    // Reverts to Single before the reads below, whose moves of the current cell would otherwise
    // carry a Repeat style along.
    grid.setFillStyle(kes::GridFillStyle::Single);

    // Makes (row, col) current, which also reduces the selection to it, and returns read().
    const auto property_at = [&grid](int row, int col, auto read) {
        grid.setRow(row);
        grid.setCol(col);
        return read();
    };
    const auto fore = [&grid] { return grid.CellForeColor(); };
    const auto back = [&grid] { return grid.CellBackColor(); };
    for (int r = 2; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c) {
            EXPECT_EQ(property_at(r, c, fore), QColor(Qt::blue)) << r << "," << c;
            EXPECT_EQ(property_at(r, c, [&grid] { return grid.CellAlignment(); }), kes::GridAlign::RightCenter);
        }
    EXPECT_NE(property_at(5, 2, fore), QColor(Qt::blue));
    EXPECT_NE(property_at(2, 4, fore), QColor(Qt::blue));
    EXPECT_EQ(property_at(2, 3, back), QColor(Qt::red));
    EXPECT_NE(property_at(2, 2, back), QColor(Qt::red));

    // Text follows the fill style too.
    grid.setRow(6);
    // After these moves the selection is (6,1) to (7,1), so column 2 stays empty.
    grid.setCol(1);
    grid.setRowSel(7);
    grid.setFillStyle(kes::GridFillStyle::Repeat);
    grid.setText("same");
    EXPECT_EQ(grid.TextMatrix(6, 1), "same");
    EXPECT_EQ(grid.TextMatrix(7, 1), "same");
    EXPECT_EQ(grid.TextMatrix(7, 2), "");
}

TEST(GridCells, CellColoursAreDrawnAndFixedCellsAreGrey)
{
    ShownGrid shown(8, 6);
    kes::Grid& grid = shown.grid;
    grid.setRow(2);
    grid.setCol(1);
    grid.setRowSel(3);
    grid.setColSel(2);
    grid.setFillStyle(kes::GridFillStyle::Repeat);
    grid.setCellBackColor(QColor(0, 200, 0));
    // Moves the current cell off the coloured block so its highlight does not cover the pixels
    // sampled.
    grid.setRow(6);  // moves the highlight of the selection away

    const QImage picture = shown.picture();
    const auto colour_at = [&](int row, int col) {
        const QRect cell = grid.cellRect(row, col);
        // Samples two pixels in from the cell's corner, past the border and before any text.
        return QColor(picture.pixel(cell.left() + 2, cell.top() + 2));  // clear of the text
    };
    for (const auto& [row, col] : {std::pair{2, 1}, {2, 2}, {3, 1}, {3, 2}}) EXPECT_EQ(colour_at(row, col), QColor(0, 200, 0));
    const QColor plain = colour_at(4, 4);
    EXPECT_NE(plain, QColor(0, 200, 0));
    EXPECT_NE(colour_at(0, 3), plain) << "fixed row";
    EXPECT_NE(colour_at(4, 0), plain) << "fixed column";
    // Fixed rows and columns share one colour, different from the plain cells.
    EXPECT_EQ(colour_at(0, 3), colour_at(4, 0));
}

// The columns of a cell, from its left edge, where something other than its background is drawn.
std::pair<int, int> ink_columns(const QImage& picture, const QRect& cell)
{
    // Samples the background as colour_at does and scans the cell without a 2 px margin. A cell
    // with nothing drawn returns {width, -1}.
    const QRgb background = picture.pixel(cell.left() + 2, cell.top() + 2);
    int first = cell.width(), last = -1;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
            if (picture.pixel(x, y) != background) {
                first = std::min(first, x - cell.left());
                last = std::max(last, x - cell.left());
            }
    return {first, last};
}

// The test bears out that General alignment draws "-12.5" on the right and "abc" on the left.
TEST(GridCells, GeneralAlignmentPutsNumbersRightAndTextLeftUnlessTheColumnOrCellSaysOtherwise)
{
    ShownGrid shown(4, 3);
    kes::Grid& grid = shown.grid;
    // 2250 twips is 150 px, wide enough to tell left, right and centre apart.
    grid.setColWidth(1, 2250);
    grid.setColWidth(2, 2250);
    for (int row = 1; row <= 3; ++row) {
        grid.setTextMatrix(row, 1, row == 1 ? "-12.5" : "abc");
        grid.setTextMatrix(row, 2, "abc");
    }
    grid.setColAlignment(2, kes::GridAlign::CenterCenter);
    grid.setRow(3);
    // The current cell is (3,1), and its own RightCenter overrides General for its "abc".
    grid.setCellAlignment(kes::GridAlign::RightCenter);  // the cell's own, over its column's
    // Row 0 is fixed, so no scrolled cell is drawn highlighted.
    grid.setRow(0);  // no highlighted cell in the way

    const QImage picture = shown.picture();
    const int width = grid.cellRect(1, 1).width();
    const auto ink = [&](int row, int col) { return ink_columns(picture, grid.cellRect(row, col)); };
    EXPECT_GT(ink(1, 1).first, width / 2) << "a number on the right";
    EXPECT_LT(ink(2, 1).second, width / 2) << "text on the left";
    EXPECT_GT(ink(3, 1).first, width / 2);
    // Centred ink lies within the middle half of the cell and begins left of its centre.
    EXPECT_GT(ink(2, 2).first, width / 4) << "centred";
    EXPECT_LT(ink(2, 2).second, width * 3 / 4);
    EXPECT_LT(ink(2, 2).first, width / 2);
}

TEST(GridCells, CellFontsApplyToTheCurrentCellInSingleStyle)
{
    kes::Grid grid;
    grid.setRows(3);
    grid.setCols(3);
    // The selection reaches (2,2), yet in Single style only the current cell (1,1) takes the font.
    grid.setRowSel(2);
    grid.setColSel(2);
    grid.setCellFontBold(true);
    grid.setCellFontItalic(true);
    grid.setCellFontSize(14);
    grid.setCellFontName("DejaVu Serif");
    EXPECT_TRUE(grid.CellFontBold());
    EXPECT_TRUE(grid.CellFontItalic());
    EXPECT_DOUBLE_EQ(grid.CellFontSize(), 14);
    EXPECT_EQ(grid.CellFontName(), "DejaVu Serif");
    grid.setRow(2);
    EXPECT_FALSE(grid.CellFontBold());
    EXPECT_NE(grid.CellFontName(), "DejaVu Serif");
}

}  // namespace

// The scrolled cells begin where the fixed lines end (a grid line further), whatever their
// number: the table keeps no strip of its own beside them, nor with no fixed line at all.
TEST(GridCells, TheScrolledCellsBeginWhereTheFixedLinesEnd)
{
    // The loop runs 1 before 0, so the origin is taken from cell (0,0) with one fixed line before
    // the case without fixed lines compares against it.
    QPoint origin;  // where the grid's first cell begins
    for (const int fixed : {1, 2, 0}) {
        ShownGrid shown(50, 8);
        kes::Grid& grid = shown.grid;
        grid.setFixedRows(fixed);
        grid.setFixedCols(fixed);
        QApplication::processEvents();
        const QRect first = grid.cellRect(fixed, fixed);
        if (fixed == 0) {
            EXPECT_EQ(first.topLeft(), origin);
            continue;
        }
        if (fixed == 1) origin = grid.cellRect(0, 0).topLeft();
        // right() is left + width - 1, so + 2 leaves one pixel of grid line between the cells.
        EXPECT_EQ(first.left(), grid.cellRect(fixed, fixed - 1).right() + 2) << fixed;
        EXPECT_EQ(first.top(), grid.cellRect(fixed - 1, fixed).bottom() + 2) << fixed;
    }
}
