#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <memory>

namespace kes {

// Room for the index entries of many grid columns at once, such as a reader's whole table: one
// block of memory that the system backs with large pages where it can. Fresh memory costs a
// page fault per page first touched, and a large page takes the place of 512 small ones.
class GridCellsBlock {
public:
    // A block of cells entries (zeroed); nullptr when the system has no memory for it.
    static std::shared_ptr<GridCellsBlock> make(std::size_t cells);
    ~GridCellsBlock();
    GridCellsBlock(const GridCellsBlock&) = delete;
    GridCellsBlock& operator=(const GridCellsBlock&) = delete;

    // count entries of the block not given out yet; nullptr when fewer are left.
    std::uint64_t* take(std::size_t count);

private:
    GridCellsBlock(void* memory, std::size_t bytes, std::uint64_t* first, std::size_t cells, bool mapped);
    void* memory_;
    std::size_t bytes_;
    std::uint64_t* first_;
    std::size_t cells_;
    bool mapped_;  // mapped apart (large pages), else allocated
    std::size_t taken_ = 0;
};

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
// reserve made, and hand them to the grid whole (Grid::setColumnTexts). A reader that holds the
// file's bytes shares them with its columns (share_bytes): a Latin-1 text appended from those
// bytes is not copied, the column refers to it there.
class GridColumnTexts {
public:
    GridColumnTexts() = default;
    GridColumnTexts(const GridColumnTexts& other);
    GridColumnTexts& operator=(const GridColumnTexts& other);
    GridColumnTexts(GridColumnTexts&& other) noexcept;
    GridColumnTexts& operator=(GridColumnTexts&& other) noexcept;
    ~GridColumnTexts();

    // Rows from here on hold no text.
    int rows() const { return static_cast<int>(rows_); }
    bool is_empty(int row) const { return row < 0 || row >= rows() || cells_[row] == 0; }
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
    // neither move nor copy what the column already holds. With a block, the rows' index entries
    // are taken from it while it has room.
    void reserve(int rows, std::size_t text_bytes, const std::shared_ptr<GridCellsBlock>& block = {});
    // Texts appended from bytes (which must not change while any column shares them) stay there.
    // Earlier shared bytes are given up only when no text refers to them.
    void share_bytes(const QByteArray& bytes);
    // The same as set(row, text) for a row below every row that holds a text (row >= rows()):
    // the way a reader fills a column, a row after the other.
    void append(int row, QLatin1StringView text)
    {
        const auto length = static_cast<std::size_t>(text.size());
        if (row < rows() || length == 0 || length >= kLongLength || static_cast<std::size_t>(row) >= cells_capacity_)
            return set(row, text);
        const char* const from = text.data();
        Cell cell = std::uint64_t{length} << kLengthShift;
        if (shared_begin_ && from >= shared_begin_ && from + length <= shared_end_) {
            cell |= kSharedBit | static_cast<std::uint64_t>(from - shared_begin_);
            ++shared_cells_;
        } else if (size_ + length <= capacity_ && size_ + length <= kStartMask) {
            std::memcpy(data_ + size_, from, length);
            cell |= size_;
            size_ += length;
        } else {
            return set(row, text);
        }
        if (row > rows()) std::memset(cells_ + rows_, 0, (static_cast<std::size_t>(row) - rows_) * sizeof(Cell));
        cells_[row] = cell;
        rows_ = static_cast<std::size_t>(row) + 1;
    }
    // Gives back the room reserve made beyond what the texts take.
    void squeeze();

    void insert_row(int at);  // an empty row at at; the rows from at on move down
    void remove_row(int row); // the rows below move up
    void truncate(int rows);  // forgets the texts of the rows from rows on

    // The bytes the column holds for its texts and index, capacity included; shared bytes count
    // while the column refers to them.
    std::size_t held_bytes() const
    {
        return capacity_ + (cells_block_ ? 0 : cells_capacity_ * sizeof(Cell)) +
               static_cast<std::size_t>(shared_.size());
    }

private:
    // A cell: the offset of its text (39 bits) in the column's buffer, or in the shared bytes
    // when the shared bit (bit 39) is set, whether the text is UTF-16 (1 bit) and its length in
    // characters (23 bits); 0 for an empty cell. A text too long for the length field has
    // kLongLength there and its length in 8 bytes before it (never in shared bytes).
    using Cell = std::uint64_t;
    static constexpr int kSharedShift = 39;
    static constexpr std::uint64_t kSharedBit = std::uint64_t{1} << kSharedShift;
    static constexpr int kWideBit = 40;
    static constexpr int kLengthShift = 41;
    static constexpr std::uint64_t kLongLength = (std::uint64_t{1} << 23) - 1;
    static constexpr std::uint64_t kStartMask = kSharedBit - 1;

    struct Text {
        const char* data = nullptr;
        std::size_t length = 0;  // characters
        bool wide = false;
    };
    Text text_at(int row) const
    {
        if (row < 0 || row >= rows()) return {};
        const Cell cell = cells_[row];
        if (cell == 0) return {};
        const std::size_t length = cell >> kLengthShift;
        if (cell & kSharedBit) return {shared_begin_ + (cell & kStartMask), length, false};
        if (length == kLongLength) return long_text_at(cell);
        return {data_ + (cell & kStartMask), length, ((cell >> kWideBit) & 1) != 0};
    }
    Text long_text_at(Cell cell) const;
    // The bytes of the column's own buffer that a cell's text takes (0 for shared texts).
    static std::size_t footprint(const Text& text, Cell cell);
    // Makes room for the row's text of length characters, Latin-1 bytes or UTF-16 code units
    // (wide), and has write put it there.
    template <typename Write>
    void store(int row, std::size_t length, bool wide, Write write);
    bool points_into(const char* data) const;
    void forget(int row);
    // A cell's text is gone: its bytes count as unused, or the shared bytes lose a user.
    void let_go(Cell cell);
    void release_shared_when_unused();
    void drop_trailing_empty_rows();
    void compact_when_half_unused();
    void compact();
    // The buffer: capacity_ bytes at data_ (malloc'd, grown in place where the system can), of
    // which the first size_ are in use. Bytes added are not cleared: they are written at once.
    void grow_to(std::size_t capacity);
    void release_buffer();
    // The index: rows_ entries in use of cells_capacity_ at cells_, which is malloc'd or, with
    // cells_block_, a share of a block the column does not free.
    void grow_cells_to(std::size_t capacity);
    void release_cells();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t unused_ = 0;  // bytes of the buffer that no cell refers to any more

    Cell* cells_ = nullptr;
    std::size_t rows_ = 0;
    std::size_t cells_capacity_ = 0;
    std::shared_ptr<GridCellsBlock> cells_block_;

    QByteArray shared_;
    const char* shared_begin_ = nullptr;
    const char* shared_end_ = nullptr;
    std::size_t shared_cells_ = 0;  // cells whose texts lie in shared_
};

}  // namespace kes
