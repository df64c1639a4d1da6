#include <gtest/gtest.h>

#include "platform/Grid.h"
#include "platform/GridColumnTexts.h"

#include <QString>
#include <QStringList>

#include <random>
#include <type_traits>
#include <vector>

namespace {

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

Texts all_texts(const kes::Grid& grid)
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
            grid.setRow(r);
            grid.setCol(c);
            grid.setRowSel(r2);
            grid.setColSel(c2);
            grid.setFillStyle(kes::GridFillStyle::Repeat);
            grid.setText(text);
            grid.setFillStyle(kes::GridFillStyle::Single);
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
            kes::GridColumnTexts column;
            for (int r = 0; r < filled; ++r) {
                const QString text = any_text();
                column.set(r, QStringView(text));
                if (r >= first) expected[r][c] = text;
            }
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
            ASSERT_EQ(all_texts(grid), expected) << "after step " << step;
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
