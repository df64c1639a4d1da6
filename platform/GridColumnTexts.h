#pragma once

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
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
// Readers of large tables build columns of their own, row after row with append into the room
// reserve made, and hand them to the grid whole (Grid::setColumnTexts).
class GridColumnTexts {
public:
    GridColumnTexts() = default;
    GridColumnTexts(const GridColumnTexts& other);
    GridColumnTexts& operator=(const GridColumnTexts& other);
    GridColumnTexts(GridColumnTexts&& other) noexcept;
    GridColumnTexts& operator=(GridColumnTexts&& other) noexcept;
    ~GridColumnTexts();

    // Rows from here on hold no text.
    int rows() const { return static_cast<int>(cells_.size()); }
    bool is_empty(int row) const { return row >= rows() || cells_[static_cast<std::size_t>(row)] == 0; }
    // The row's text; a view is valid until the column next changes.
    QAnyStringView view(int row) const
    {
        const Text t = text_at(row);
        if (!t.data) return {};
        if (t.wide) return QStringView(reinterpret_cast<const char16_t*>(t.data), static_cast<qsizetype>(t.length));
        return QLatin1StringView(t.data, static_cast<qsizetype>(t.length));
    }
    QString text(int row) const;

    void set(int row, QStringView text);
    void set(int row, QLatin1StringView text);

    // Room for rows rows and text_bytes bytes of Latin-1 texts, so that a reader's appends
    // neither move nor copy what the column already holds.
    void reserve(int rows, std::size_t text_bytes);
    // The same as set(row, text) for a row below every row that holds a text (row >= rows()):
    // the way a reader fills a column, a row after the other.
    void append(int row, QLatin1StringView text)
    {
        const auto length = static_cast<std::size_t>(text.size());
        if (row < rows() || length == 0 || length >= kLongLength || size_ + length > capacity_ ||
            size_ + length > kStartMask)
            return set(row, text);
        if (row > rows()) cells_.resize(static_cast<std::size_t>(row), 0);
        cells_.push_back(size_ | (std::uint64_t{length} << kLengthShift));
        std::memcpy(data_ + size_, text.data(), length);
        size_ += length;
    }
    // Gives back the room reserve made beyond what the texts take.
    void squeeze();

    void insert_row(int at);  // an empty row at at; the rows from at on move down
    void remove_row(int row); // the rows below move up
    void truncate(int rows);  // forgets the texts of the rows from rows on

    // The bytes the column holds for its texts and index, capacity included.
    std::size_t held_bytes() const { return capacity_ + cells_.capacity() * sizeof(Cell); }

private:
    // A cell: the offset of its text in the buffer (40 bits), whether the text is UTF-16 (1 bit)
    // and its length in characters (23 bits); 0 for an empty cell. A text too long for the length
    // field has kLongLength there and its length in 8 bytes before it.
    using Cell = std::uint64_t;
    static constexpr int kWideBit = 40;
    static constexpr int kLengthShift = 41;
    static constexpr std::uint64_t kLongLength = (std::uint64_t{1} << 23) - 1;
    static constexpr std::uint64_t kStartMask = (std::uint64_t{1} << 40) - 1;

    struct Text {
        const char* data = nullptr;
        std::size_t length = 0;  // characters
        bool wide = false;
    };
    Text text_at(int row) const
    {
        if (row < 0 || row >= rows()) return {};
        const Cell cell = cells_[static_cast<std::size_t>(row)];
        if (cell == 0) return {};
        const std::size_t length = cell >> kLengthShift;
        if (length == kLongLength) return long_text_at(cell);
        return {data_ + (cell & kStartMask), length, ((cell >> kWideBit) & 1) != 0};
    }
    Text long_text_at(Cell cell) const;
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
    // The buffer: capacity_ bytes at data_ (malloc'd, grown in place where the system can), of
    // which the first size_ are in use. Bytes added are not cleared: they are written at once.
    void grow_to(std::size_t capacity);
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Cell> cells_;
    std::size_t unused_ = 0;  // bytes of the buffer that no cell refers to any more
};

}  // namespace kes
