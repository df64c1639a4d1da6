#include <gtest/gtest.h>

#include "platform/Grid.h"
#include "platform/GridColumnTexts.h"
#include "tests/support/ErrorNumber.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// ---- cell properties through inserted, removed, dropped and added rows and columns ------------

// A cell's own properties as a test expects them; unset ones are the grid's plain ones.
struct Props {
    std::optional<QColor> back;
    std::optional<kes::GridAlign> align;
    bool bold = false;
};

// What the grid should hold, kept by the plainest means: a vector of rows.
class Expected {
public:
    Expected(int rows, int cols) : cells_(static_cast<std::size_t>(rows), Row(static_cast<std::size_t>(cols))) {}

    Props& at(int row, int col) { return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    int rows() const { return static_cast<int>(cells_.size()); }
    int cols() const { return static_cast<int>(cells_.front().size()); }
    void insert_row(int at) { cells_.insert(cells_.begin() + at, Row(cells_.front().size())); }
    void remove_row(int row) { cells_.erase(cells_.begin() + row); }
    void set_rows(int rows) { cells_.resize(static_cast<std::size_t>(rows), Row(cells_.front().size())); }
    void set_cols(int cols)
    {
        for (Row& row : cells_) row.resize(static_cast<std::size_t>(cols));
    }

private:
    using Row = std::vector<Props>;
    std::vector<Row> cells_;
};

std::string colour_name(const QColor& colour) { return colour.name().toStdString(); }

// Reads every cell's properties through the current cell and compares them with expected.
::testing::AssertionResult holds(kes::Grid& grid, Expected& expected, const QColor& plain_fixed, const QColor& plain)
{
    if (grid.Rows() != expected.rows() || grid.Cols() != expected.cols())
        return ::testing::AssertionFailure() << "size " << grid.Rows() << " x " << grid.Cols();
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c) {
            grid.setRow(r);
            grid.setCol(c);
            const Props& want = expected.at(r, c);
            const QColor back = want.back.value_or(r < grid.FixedRows() || c < grid.FixedCols() ? plain_fixed : plain);
            const kes::GridAlign align = want.align.value_or(kes::GridAlign::General);
            const auto cell = [&] { return "cell (" + std::to_string(r) + ", " + std::to_string(c) + ")"; };
            if (grid.CellBackColor() != back)
                return ::testing::AssertionFailure() << cell() << " back " << colour_name(grid.CellBackColor())
                                                     << ", expected " << colour_name(back);
            if (grid.CellAlignment() != align)
                return ::testing::AssertionFailure() << cell() << " alignment " << static_cast<int>(grid.CellAlignment())
                                                     << ", expected " << static_cast<int>(align);
            if (grid.CellFontBold() != want.bold)
                return ::testing::AssertionFailure() << cell() << " bold " << grid.CellFontBold();
        }
    }
    return ::testing::AssertionSuccess();
}

// A long run of random changes of the cell space and of the properties of random blocks, each
// followed by a check of every cell against the plain vector of rows: properties set on blocks
// that overlap, split and join, on fixed cells too, must stay on their rows when rows come in
// or go above them, and go with their rows and columns when those are dropped.
TEST(GridStore, CellPropertiesStayWithTheirRows)
{
    kes::Grid grid;
    grid.setRows(8);
    grid.setCols(4);
    const QColor plain_fixed = [&] {
        grid.setRow(0);
        return grid.CellBackColor();
    }();
    grid.setRow(1);
    const QColor plain = grid.CellBackColor();
    ASSERT_NE(plain, plain_fixed);
    Expected expected(8, 4);

    std::mt19937 random(12);
    const auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue};
    const kes::GridAlign aligns[] = {kes::GridAlign::LeftTop, kes::GridAlign::CenterCenter, kes::GridAlign::RightCenter};

    for (int step = 0; step < 400; ++step) {
        std::string what;
        const int choice = pick(0, 9);
        if (choice < 5) {
            int top = pick(0, grid.Rows() - 1), bottom = pick(0, grid.Rows() - 1);
            int left = pick(0, grid.Cols() - 1), right = pick(0, grid.Cols() - 1);
            grid.setRow(top);
            grid.setCol(left);
            grid.setRowSel(bottom);
            grid.setColSel(right);
            if (top > bottom) std::swap(top, bottom);
            if (left > right) std::swap(left, right);
            grid.setFillStyle(kes::GridFillStyle::Repeat);
            const int value = pick(0, 2);
            const auto each = [&](auto apply) {
                for (int r = top; r <= bottom; ++r)
                    for (int c = left; c <= right; ++c) apply(expected.at(r, c));
            };
            switch (pick(0, 2)) {
            case 0:
                grid.setCellBackColor(colours[value]);
                each([&](Props& p) { p.back = colours[value]; });
                break;
            case 1:
                grid.setCellAlignment(aligns[value]);
                each([&](Props& p) { p.align = aligns[value]; });
                break;
            default:
                grid.setCellFontBold(value != 0);
                each([&](Props& p) { p.bold = value != 0; });
                break;
            }
            grid.setFillStyle(kes::GridFillStyle::Single);
            what = "styled rows " + std::to_string(top) + "-" + std::to_string(bottom) + ", columns " +
                   std::to_string(left) + "-" + std::to_string(right);
        } else if (choice < 7) {
            const int at = pick(1, grid.Rows());
            if (at == grid.Rows() && pick(0, 1) == 0)
                grid.AddItem("");  // at the end
            else
                grid.AddItem("", at);
            expected.insert_row(at);
            what = "row added at " + std::to_string(at);
        } else if (choice < 9) {
            if (grid.Rows() <= 2) continue;
            const int row = pick(1, grid.Rows() - 1);
            grid.RemoveItem(row);
            expected.remove_row(row);
            what = "row " + std::to_string(row) + " removed";
        } else if (pick(0, 1) == 0) {
            const int rows = pick(2, 12);
            grid.setRows(rows);
            expected.set_rows(rows);
            what = "rows set to " + std::to_string(rows);
        } else {
            const int cols = pick(2, 5);
            grid.setCols(cols);
            expected.set_cols(cols);
            what = "columns set to " + std::to_string(cols);
        }
        ASSERT_TRUE(holds(grid, expected, plain_fixed, plain)) << "step " << step << ": " << what;
    }
}

// Selects the block from (row, col) to its other corner (row_sel, col_sel) and runs change with
// FillStyle Repeat, so that it reaches every selected cell.
void on_selection(kes::Grid& grid, int row, int col, int row_sel, int col_sel, const std::function<void()>& change)
{
    grid.setRow(row);
    grid.setCol(col);
    grid.setRowSel(row_sel);
    grid.setColSel(col_sel);
    grid.setFillStyle(kes::GridFillStyle::Repeat);
    change();
    grid.setFillStyle(kes::GridFillStyle::Single);
}

TEST(GridStore, UnderlineOnTheCurrentCellOrTheWholeSelection)
{
    kes::Grid grid;
    grid.resize(420, 300);
    grid.setRows(6);
    grid.setCols(4);
    grid.show();
    QApplication::processEvents();
    const auto underlined = [&grid](int row, int col) {
        grid.setRow(row);
        grid.setCol(col);
        return grid.CellFontUnderline();
    };
    const auto underline_selection = [&grid](int row, int col, int row_sel, int col_sel, bool underline) {
        on_selection(grid, row, col, row_sel, col_sel, [&] { grid.setCellFontUnderline(underline); });
    };

    // Single: the current cell only, over the font it already had.
    grid.setRow(1);
    grid.setCol(1);
    grid.setRowSel(2);
    grid.setCellFontBold(true);
    grid.setCellFontUnderline(true);
    EXPECT_TRUE(grid.CellFontUnderline());
    EXPECT_TRUE(grid.CellFontBold());
    EXPECT_FALSE(underlined(2, 1));

    // Repeat: every selected cell, and off again the same way.
    underline_selection(2, 3, 4, 1, true);  // dragged leftwards
    for (int r = 2; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_TRUE(underlined(r, c)) << r << "," << c;
    EXPECT_FALSE(underlined(5, 2));
    underline_selection(3, 1, 4, 3, false);
    EXPECT_TRUE(underlined(2, 2));
    EXPECT_FALSE(underlined(4, 1));
    EXPECT_TRUE(underlined(1, 1)) << "outside the selection";

    // Drawn: the underline reaches below the letters of the same text in a plain cell.
    grid.setTextMatrix(2, 2, "ace");
    grid.setTextMatrix(5, 2, "ace");
    grid.setRow(0);  // no highlighted cell in the way
    const QImage picture = grid.grab().toImage();
    const auto lowest_ink = [&picture, &grid](int row, int col) {
        const QRect cell = grid.cellRect(row, col);
        const QRgb background = picture.pixel(cell.left() + 2, cell.top() + 2);
        int lowest = -1;
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
                if (picture.pixel(x, y) != background) lowest = y - cell.top();
        return lowest;
    };
    ASSERT_GT(lowest_ink(5, 2), 0) << "the plain text is drawn";
    EXPECT_GT(lowest_ink(2, 2), lowest_ink(5, 2));
}

// ---- texts ------------------------------------------------------------------------------------

QStringList all_texts(const kes::Grid& grid)
{
    QStringList texts;
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) texts << grid.TextMatrix(r, c);
    return texts;
}

void label_cells(kes::Grid& grid)
{
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c) grid.setTextMatrix(r, c, QString("r%1c%2").arg(r).arg(c));
}

TEST(GridStore, BlockWriteLeavesTheSameTextsAsCellByCellWrites)
{
    const QList<QStringList> block = {{"1", "2", "3"}, {"4"}, {}, {"", "6"}};
    kes::Grid by_cell, by_block;
    for (kes::Grid* grid : {&by_cell, &by_block}) {
        grid->setRows(6);
        grid->setCols(5);
        label_cells(*grid);
    }
    for (int i = 0; i < block.size(); ++i)
        for (int j = 0; j < block[i].size(); ++j) by_cell.setTextMatrix(1 + i, 2 + j, block[i][j]);
    by_block.setTextBlock(1, 2, block);
    EXPECT_EQ(all_texts(by_block), all_texts(by_cell));
    EXPECT_EQ(by_block.TextMatrix(1, 4), "3");
    EXPECT_EQ(by_block.TextMatrix(2, 3), "r2c3") << "beyond a shorter row";
    EXPECT_EQ(by_block.TextMatrix(4, 2), "");

    // A block reaching outside the grid writes nothing.
    const QStringList before = all_texts(by_block);
    struct Outside {
        int row, col;
        QList<QStringList> block;
    };
    const Outside outside[] = {
        {4, 0, {{"a"}, {"b"}, {"c"}}},   // one row too many
        {1, 3, {{"a"}, {"b", "c", "d"}}},  // its widest row one column too wide
        {-1, 0, {{"a"}}},
        {0, 5, {{"a"}}},
        {6, 0, {}},
    };
    for (const Outside& o : outside) {
        EXPECT_EQ(kes::testing::error_number([&] { by_block.setTextBlock(o.row, o.col, o.block); }), kes::Grid::kInvalidIndex)
            << o.row << "," << o.col;
        EXPECT_EQ(all_texts(by_block), before) << o.row << "," << o.col;
    }
}

// The block writer over views writes what setTextMatrix would; a text handed out before stays
// what it was.
TEST(GridStore, BlocksOfViewsWriteOverTheCellsWithoutTouchingCopiesHandedOut)
{
    kes::Grid grid;
    grid.setRows(4);
    grid.setCols(3);
    grid.setTextMatrix(1, 1, "long old text");
    grid.setTextMatrix(1, 2, "ab");
    grid.setTextMatrix(2, 1, "gone");
    const QString handed_out = grid.TextMatrix(1, 1);
    const QString texts[3][2] = {{"new", "longer than before"}, {"", "x"}, {"y", ""}};
    grid.setTextBlock(1, 1, 3, 2, [&texts](int i, int j) { return QStringView(texts[i][j]); });
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(grid.TextMatrix(1 + i, 1 + j), texts[i][j]) << i << "," << j;
    EXPECT_EQ(handed_out, "long old text");

    EXPECT_EQ(kes::testing::error_number([&] { grid.setTextBlock(2, 1, 3, 1, [](int, int) { return QStringView(); }); }),
              kes::Grid::kInvalidIndex);
    EXPECT_EQ(grid.TextMatrix(2, 1), "");
    EXPECT_EQ(grid.TextMatrix(3, 1), "y");
}

// Records the areas the table's viewport is asked to paint.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* viewport) { viewport->installEventFilter(this); }
    bool covers(const QRect& rect) const { return (QRegion(rect) - painted).isEmpty(); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST(GridStore, WritesRepaintTheCellsInSightOnly)
{
    kes::Grid grid;
    grid.resize(420, 300);
    grid.setRows(500);
    grid.setCols(4);
    grid.show();
    QApplication::processEvents();
    QWidget* viewport = static_cast<QAbstractScrollArea*>(grid.focusProxy())->viewport();
    PaintLog log(viewport);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };

    grid.setTextMatrix(400, 2, "far");
    settle();
    EXPECT_TRUE(log.painted.isEmpty()) << "a cell out of sight";

    grid.setTextMatrix(3, 2, "near");
    settle();
    const QRect cell(viewport->mapFrom(&grid, grid.cellRect(3, 2).topLeft()), grid.cellRect(3, 2).size());
    EXPECT_TRUE(log.covers(cell));
    EXPECT_FALSE(log.covers(viewport->rect())) << "that cell, not the whole table";

    // Many writes at once repaint what shows.
    log.painted = QRegion();
    for (int r = 1; r < grid.Rows(); ++r) grid.setTextMatrix(r, 1, QString::number(r));
    settle();
    EXPECT_TRUE(log.covers(viewport->rect()));

    // A fixed cell: the pane that shows it repaints it.
    const QRect header = grid.cellRect(0, 2);
    QAbstractScrollArea* pane = nullptr;
    for (QAbstractScrollArea* view : grid.findChildren<QAbstractScrollArea*>())
        if (view != grid.focusProxy() && view->isVisible() &&
            QRect(view->mapTo(&grid, QPoint(0, 0)), view->size()).contains(header.center()))
            pane = view;
    ASSERT_NE(pane, nullptr);
    PaintLog pane_log(pane->viewport());
    grid.setTextMatrix(0, 2, "name");
    settle();
    EXPECT_TRUE(pane_log.covers(QRect(pane->viewport()->mapFrom(&grid, header.topLeft()), header.size())));
    EXPECT_EQ(grid.TextMatrix(0, 2), "name");
}

// ---- the column store ------------------------------------------------------------------------

// Texts of every kind a cell may hold: empty, Latin-1 of several lengths, other characters
// (a surrogate pair, and a lone surrogate a paste may bring), so that texts replace longer and
// shorter ones of either width.
QStringList text_pool()
{
    return {QString(),
            "1",
            "12.5",
            "-0.000123456789",
            QString::fromUtf8("caf\xc3\xa9 \xc2\xb5m"),
            QString::fromUtf8("\xce\xa9 = 3"),
            QString::fromUtf8("\xf0\x9f\x98\x80"),
            QString(QChar(0xD800)) + "x",
            QString(300, u'w'),
            QString(40, QChar(0x3A9))};
}

// What the grid should hold, kept by the plainest means: a vector of rows of strings.
using Texts = std::vector<QStringList>;

Texts texts_by_row(const kes::Grid& grid)
{
    Texts texts;
    for (int r = 0; r < grid.Rows(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.Cols(); ++c) row << grid.TextMatrix(r, c);
        texts.push_back(row);
    }
    return texts;
}

// Random writes, fills, blocks, whole columns, inserted and removed rows and a cell space that
// grows and shrinks: the grid reads back exactly what the plain model holds, texts of views
// included.
TEST(GridTexts, EveryWriteReadsBackAsThePlainModelHoldsIt)
{
    const QStringList pool = text_pool();
    std::mt19937 random(17);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto any_text = [&] { return pool[pick(static_cast<int>(pool.size()))]; };

    kes::Grid grid;
    grid.setRows(30);
    grid.setCols(5);
    Texts expected(30, QStringList(5, QString()));
    for (int step = 0; step < 6000; ++step) {
        const int rows = grid.Rows();
        const int cols = grid.Cols();
        switch (pick(8)) {
        case 0:
        case 1:
        case 2: {
            const int r = pick(rows), c = pick(cols);
            const QString text = any_text();
            grid.setTextMatrix(r, c, text);
            expected[r][c] = text;
            break;
        }
        case 3: {  // a selection filled with one text
            const int r = pick(rows), c = pick(cols), r2 = pick(rows), c2 = pick(cols);
            const QString text = any_text();
            on_selection(grid, r, c, r2, c2, [&] { grid.setText(text); });
            for (int i = std::min(r, r2); i <= std::max(r, r2); ++i)
                for (int j = std::min(c, c2); j <= std::max(c, c2); ++j) expected[i][j] = text;
            break;
        }
        case 4: {  // a block of views, copies of other cells among them
            const int r = pick(rows), c = pick(cols);
            const int n = 1 + pick(rows - r), m = 1 + pick(cols - c);
            std::vector<QStringList> block(n, QStringList());
            for (auto& row : block)
                for (int j = 0; j < m; ++j) row << (pick(2) ? any_text() : grid.TextMatrix(pick(rows), pick(cols)));
            grid.setTextBlock(r, c, n, m, [&block](int i, int j) { return QStringView(block[i][j]); });
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < m; ++j) expected[r + i][c + j] = block[i][j];
            break;
        }
        case 5: {  // a whole column from a row down, built apart
            const int c = pick(cols), first = pick(rows), filled = pick(rows + 1);
            // Built by set, or as a reader builds one: appended a row after the other into room
            // made beforehand (too little at times, its index in a block shared with other
            // columns at times), Latin-1 texts only, some rows left out, and the texts taken
            // where they lie in bytes shared with the column or copied.
            kes::GridColumnTexts column;
            const bool appended = pick(2) != 0;
            QByteArray bytes;  // the file's bytes, as it were; dropped here once the column is built
            for (int k = 0; k < 12; ++k) bytes += any_text().toLatin1() + '\t';
            if (appended) {
                if (pick(2)) column.share_bytes(bytes);
                const std::shared_ptr<kes::GridCellsBlock> block = pick(2) ? kes::GridCellsBlock::make(64) : nullptr;
                if (block) block->take(static_cast<std::size_t>(pick(64)));  // another column's share
                column.reserve(pick(filled + 1), static_cast<std::size_t>(pick(200)), block);
            }
            for (int r = 0; r < filled; ++r) {
                QString text = any_text();
                if (appended) {
                    if (pick(4) == 0) {
                        if (r >= first) expected[r][c] = QString();
                        continue;
                    }
                    const QList<QByteArray> fields = bytes.split('\t');
                    const QByteArray field = fields[pick(static_cast<int>(fields.size()))];
                    const qsizetype at = bytes.indexOf(field);  // the field where it lies in bytes
                    text = QString::fromLatin1(field);
                    column.append(r, QLatin1StringView(bytes.constData() + at, field.size()));
                } else {
                    column.set(r, QStringView(text));
                }
                if (r >= first) expected[r][c] = text;
            }
            if (appended && pick(2)) column.squeeze();
            bytes = QByteArray();
            for (int r = std::max(first, filled); r < rows; ++r) expected[r][c] = QString();
            grid.setColumnTexts(c, first, std::move(column));
            break;
        }
        case 6:
            if (pick(2) || rows <= 2) {
                const int at = 1 + pick(rows);
                grid.AddItem(QString(), at);
                expected.insert(expected.begin() + at, QStringList(cols, QString()));
            } else {
                const int at = 1 + pick(rows - 1);
                grid.RemoveItem(at);
                expected.erase(expected.begin() + at);
            }
            break;
        case 7: {
            const int new_rows = 2 + pick(40), new_cols = 2 + pick(6);
            grid.setRows(new_rows);
            grid.setCols(new_cols);
            expected.resize(static_cast<std::size_t>(new_rows), QStringList(cols, QString()));
            for (QStringList& row : expected) {
                while (row.size() < new_cols) row << QString();
                while (row.size() > new_cols) row.removeLast();
            }
            break;
        }
        }
        if (step % 200 == 0 || step == 5999) {
            ASSERT_EQ(texts_by_row(grid), expected) << "after step " << step;
            for (int r = 0; r < grid.Rows(); ++r)
                for (int c = 0; c < grid.Cols(); ++c) ASSERT_EQ(grid.textView(r, c).toString(), expected[r][c]);
        }
    }
}

TEST(GridTexts, AColumnHoldsAboutWhatItsTextsTakeAndNothingOnceEmpty)
{
    kes::GridColumnTexts column;
    EXPECT_EQ(column.held_bytes(), 0u);
    constexpr int kRows = 10000;
    for (int round = 0; round < 20; ++round)
        for (int r = 0; r < kRows; ++r) column.set(r, QStringView(QString::number(r * (round + 1.5), 'f', round % 6)));
    // The last round's texts are at most 11 bytes and an index entry of 8, with room to grow.
    EXPECT_LT(column.held_bytes(), 3u * kRows * (11 + 8));
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(column.text(r), QString::number(r * 20.5, 'f', 19 % 6)) << r;

    // Rows emptied from the bottom up, or taken away, give back what they held.
    for (int r = kRows - 1; r >= 0; --r) column.set(r, QStringView());
    EXPECT_EQ(column.rows(), 0);
    EXPECT_EQ(column.held_bytes(), 0u);
    column.set(5, QLatin1StringView("x"));
    column.truncate(5);
    EXPECT_EQ(column.held_bytes(), 0u);
    EXPECT_TRUE(column.is_empty(5));
}

// A reader's column refers to its texts in the file's bytes, which it keeps while any of its
// texts lies there (also in a copy of the column), and gives back once none does.
TEST(GridTexts, TextsLeftInSharedBytesReadBackAndTheBytesGoWithTheLastOfThem)
{
    QByteArray bytes = QByteArray("12.5\t-7\tabc\t") + QByteArray(100000, 'x');
    kes::GridColumnTexts column;
    column.share_bytes(bytes);
    column.reserve(4, 0, kes::GridCellsBlock::make(8));
    column.append(1, QLatin1StringView(bytes.constData(), 4));
    column.append(3, QLatin1StringView(bytes.constData() + 5, 2));
    column.append(4, QLatin1StringView("own"));  // beyond the room made, and not in the bytes
    bytes = QByteArray();
    EXPECT_GT(column.held_bytes(), 100000u);

    kes::GridColumnTexts copy = column;
    column = kes::GridColumnTexts();
    EXPECT_EQ(copy.text(1), "12.5");
    EXPECT_TRUE(copy.is_empty(2));
    EXPECT_EQ(copy.text(3), "-7");
    EXPECT_EQ(copy.text(4), "own");

    copy.set(1, QLatin1StringView("a longer text than before"));
    copy.set(3, QStringView(copy.text(3)));  // its own text again, from a copy
    EXPECT_EQ(copy.text(1), "a longer text than before");
    EXPECT_EQ(copy.text(3), "-7");
    EXPECT_LT(copy.held_bytes(), 1000u);  // the file's bytes are gone
    copy.insert_row(2);
    copy.remove_row(1);
    EXPECT_EQ(copy.text(3), "-7");
    EXPECT_EQ(copy.text(4), "own");
}

TEST(GridTexts, TextsOfAnyLengthAndCopiesOfTheColumnsOwnTextsReadBack)
{
    kes::GridColumnTexts column;
    // Longer than the index entry's length field holds, in either width.
    const QString long_latin1((1 << 23) + 5, u'7');
    const QString long_wide((1 << 23) + 3, QChar(0x3A9));
    column.set(1, QStringView(long_latin1));
    column.set(2, QStringView(long_wide));
    column.set(3, QLatin1StringView("short"));
    EXPECT_EQ(column.text(1), long_latin1);
    EXPECT_EQ(column.text(2), long_wide);
    column.set(1, QLatin1StringView("now short"));  // in the long text's place
    EXPECT_EQ(column.text(1), "now short");
    EXPECT_EQ(column.text(2), long_wide);

    // A text written from a view of the column itself, which moves when the buffer grows.
    for (int r = 4; r < 2000; ++r) {
        const QAnyStringView view = column.view(r % 2 ? 3 : 1);
        view.visit([&](auto text) {
            if constexpr (std::is_same_v<decltype(text), QStringView> || std::is_same_v<decltype(text), QLatin1StringView>)
                column.set(r, text);
        });
    }
    for (int r = 4; r < 2000; ++r) EXPECT_EQ(column.text(r), r % 2 ? "short" : "now short") << r;
    EXPECT_EQ(column.text(2), long_wide);
}

}  // namespace
