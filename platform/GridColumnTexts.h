#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace kes {

// The texts of one grid column, all in one buffer: a text of Latin-1 characters (every number)
// takes a byte a character, any other text its UTF-16 code units, and each row an index entry of
// eight bytes; a string of its own would take some eighty bytes for a ten-digit number. A column
// that holds no text, and the rows below its last text, take nothing. Every text reads back
// exactly as it was written.
//
// A text written over one at least as long takes its place; a longer one goes to the end of the
// buffer, and the buffer is compacted once more of it is left behind than is in use, so writing
// a column over and over keeps it at about the size of its texts.
//
// Readers of large tables build columns of their own and hand them to the grid whole
// (Grid::setColumnTexts).
class GridColumnTexts {
public:
    // Rows from here on hold no text.
    int rows() const { return static_cast<int>(cells_.size()); }
    bool is_empty(int row) const { return row >= rows() || cells_[static_cast<std::size_t>(row)] == 0; }
    // The row's text; a view is valid until the column next changes.
    QAnyStringView view(int row) const;
    QString text(int row) const;

    void set(int row, QStringView text);
    void set(int row, QLatin1StringView text);

    void insert_row(int at);  // an empty row at at; the rows from at on move down
    void remove_row(int row); // the rows below move up
    void truncate(int rows);  // forgets the texts of the rows from rows on

    // The bytes the column holds for its texts and index, capacity included.
    std::size_t held_bytes() const
    {
        return static_cast<std::size_t>(bytes_.capacity()) + cells_.capacity() * sizeof(Cell);
    }

private:
    // A cell: the offset of its text in bytes_ (40 bits), whether the text is UTF-16 (1 bit) and
    // its length in characters (23 bits); 0 for an empty cell. A text too long for the length
    // field has kLongLength there and its length in 8 bytes before it.
    using Cell = std::uint64_t;
    static constexpr int kWideBit = 40;
    static constexpr int kLengthShift = 41;
    static constexpr std::uint64_t kLongLength = (std::uint64_t{1} << 23) - 1;

    struct Text {
        const char* data = nullptr;
        std::size_t length = 0;  // characters
        bool wide = false;
    };
    Text text_at(int row) const;
    static std::size_t footprint(const Text& text, Cell cell);
    // Makes room for the row's text of length characters, Latin-1 bytes or UTF-16 code units
    // (wide), and has write put it there.
    template <typename Write>
    void store(int row, std::size_t length, bool wide, Write write);
    bool points_into(const char* data) const;
    void forget(int row);
    void drop_trailing_empty_rows();
    void compact_when_half_unused();
    void compact();

    QByteArray bytes_;  // grows without clearing the bytes it adds, which are written at once
    std::vector<Cell> cells_;
    std::size_t unused_ = 0;  // bytes of bytes_ that no cell refers to any more
};

}  // namespace kes
