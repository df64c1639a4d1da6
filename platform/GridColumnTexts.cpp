/*
 * Keeps one grid column's texts as a byte buffer (data_) plus one 64-bit index entry per row
 * (cells_); an entry packs the text's start in the buffer, a wide bit and a length, and 0 marks an
 * empty cell. Latin-1 texts take one byte a character and others two. A text whose length reaches
 * kLongLength keeps its true length in an 8-byte prefix before it. Overwritten or removed texts
 * leave unused bytes that are counted and reclaimed by compact() once they reach half the buffer.
 * Index entries may sit in a GridCellsBlock shared by many columns, so a loader makes one
 * allocation, not one per column.
 */
#include "platform/GridColumnTexts.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kes {

namespace {

// Size of the length prefix that stands before a long text in the buffer.
constexpr std::size_t kLongPrefix = sizeof(std::uint64_t);
// Below this many unused bytes a column is never compacted: typing stays cheap.
constexpr std::size_t kLeastUnusedToCompact = 4096;

// True when every UTF-16 unit fits one byte, so the text can be stored narrow; an empty view
// counts as Latin-1.
bool is_latin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

}  // namespace

// ---- blocks of index entries ------------------------------------------------------------------

GridCellsBlock::GridCellsBlock(void* memory, std::size_t bytes, std::uint64_t* first, std::size_t cells, bool mapped)
    : memory_(memory), bytes_(bytes), first_(first), cells_(cells), mapped_(mapped)
{
}

// A block of cells index entries that zero-filled columns take shares of with take(); nullptr for
// zero cells or when the memory cannot be had.
std::shared_ptr<GridCellsBlock> GridCellsBlock::make(std::size_t cells)
{
    if (cells == 0) return nullptr;
    const std::size_t wanted = cells * sizeof(std::uint64_t);
#ifdef __linux__
    // Large pages only for a block of a good part of one: a small table takes small pages.
    constexpr std::size_t kLargePage = 2 * 1024 * 1024;
    // 8-byte entries, so the threshold of 512 KiB is reached at 65536 cells.
    if (wanted >= kLargePage / 4) {
        // Whole large pages, mapped one further than needed so that the block can start on one.
        const std::size_t pages = (wanted + kLargePage - 1) / kLargePage * kLargePage;
        // Example: 100000 cells want 800000 bytes, rounded up to one 2 MiB page, and 4 MiB are
        // mapped so that a 2 MiB boundary lies inside with a whole page after it.
        const std::size_t bytes = pages + kLargePage;
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return nullptr;
        // Rounds the mapping's address up to the next large-page boundary; the entries start
        // there, while memory_ keeps the mapping's own address for munmap.
        const auto start = (reinterpret_cast<std::uintptr_t>(memory) + kLargePage - 1) & ~std::uintptr_t{kLargePage - 1};
        madvise(reinterpret_cast<void*>(start), pages, MADV_HUGEPAGE);  // advice only
        return std::shared_ptr<GridCellsBlock>(
            new GridCellsBlock(memory, bytes, reinterpret_cast<std::uint64_t*>(start), cells, true));
    }
#endif
    // calloc zero-fills, as an anonymous mapping does, so every entry of a new block reads as an
    // empty cell.
    void* memory = std::calloc(cells, sizeof(std::uint64_t));
    if (!memory) return nullptr;
    return std::shared_ptr<GridCellsBlock>(
        new GridCellsBlock(memory, wanted, static_cast<std::uint64_t*>(memory), cells, false));
}

// Frees by the way the block was obtained: a mapping is unmapped whole, from its own address and
// length.
GridCellsBlock::~GridCellsBlock()
{
#ifdef __linux__
    if (mapped_) {
        munmap(memory_, bytes_);
        return;
    }
#endif
    std::free(memory_);
}

// Hands out the next count entries; nothing is ever given back, and a request beyond what is left
// gets nullptr.
std::uint64_t* GridCellsBlock::take(std::size_t count)
{
    if (count > cells_ - taken_) return nullptr;
    std::uint64_t* given = first_ + taken_;
    taken_ += count;
    return given;
}

// ---- reading ----------------------------------------------------------------------------------

GridColumnTexts::Text GridColumnTexts::long_text_at(Cell cell) const
{
    // The start may be unaligned, so the length is read with memcpy; the text follows the prefix.
    const std::size_t start = cell & kStartMask;
    std::uint64_t long_length = 0;
    std::memcpy(&long_length, data_ + start, kLongPrefix);
    return {data_ + start + kLongPrefix, static_cast<std::size_t>(long_length), ((cell >> kWideBit) & 1) != 0};
}

// Bytes a text takes in this column's own buffer. A shared text takes none, so it is never
// overwritten in place. Example: a long wide text of 300 characters takes 600 + 8 = 608 bytes.
std::size_t GridColumnTexts::footprint(const Text& text, Cell cell)
{
    if (cell & kSharedBit) return 0;
    const bool is_long = (cell >> kLengthShift) == kLongLength;
    return text.length * (text.wide ? 2 : 1) + (is_long ? kLongPrefix : 0);
}

// A null data pointer, for an empty cell, gives an empty QString; otherwise the text is copied out
// in its stored width.
QString GridColumnTexts::text(int row) const
{
    const Text t = text_at(row);
    if (!t.data) return {};
    if (t.wide) return QString(reinterpret_cast<const QChar*>(t.data), static_cast<qsizetype>(t.length));
    return QString::fromLatin1(t.data, static_cast<qsizetype>(t.length));
}

// ---- copies and moves -------------------------------------------------------------------------

GridColumnTexts::GridColumnTexts(const GridColumnTexts& other)
    : unused_(other.unused_), shared_(other.shared_), shared_begin_(other.shared_begin_), shared_end_(other.shared_end_),
      shared_cells_(other.shared_cells_)
{
    // A copy holds its own buffer and index sized exactly to the other's, never a share of a
    // block; the shared bytes and their count come along with the initializers.
    if (other.size_ > 0) {
        grow_to(other.size_);
        std::memcpy(data_, other.data_, other.size_);
        size_ = other.size_;
    }
    if (other.rows_ > 0) {
        grow_cells_to(other.rows_);
        std::memcpy(cells_, other.cells_, other.rows_ * sizeof(Cell));
        rows_ = other.rows_;
    }
}

GridColumnTexts& GridColumnTexts::operator=(const GridColumnTexts& other)
{
    // Copy then move, so the old buffers are released only after the copy succeeded.
    if (this != &other) *this = GridColumnTexts(other);
    return *this;
}

GridColumnTexts::GridColumnTexts(GridColumnTexts&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      unused_(std::exchange(other.unused_, 0)),
      cells_(std::exchange(other.cells_, nullptr)),
      rows_(std::exchange(other.rows_, 0)),
      cells_capacity_(std::exchange(other.cells_capacity_, 0)),
      cells_block_(std::move(other.cells_block_)),
      shared_(std::move(other.shared_)),
      shared_begin_(std::exchange(other.shared_begin_, nullptr)),
      shared_end_(std::exchange(other.shared_end_, nullptr)),
      shared_cells_(std::exchange(other.shared_cells_, 0))
{
    // Leaves the moved-from column certainly empty, with no block share and no shared bytes, so
    // its destructor frees nothing of this one's.
    other.cells_block_.reset();
    other.shared_ = QByteArray();
}

GridColumnTexts& GridColumnTexts::operator=(GridColumnTexts&& other) noexcept
{
    if (this == &other) return *this;
    // The old buffer and index go first: release_cells frees the entries only when they are not a
    // share of a block.
    release_buffer();
    release_cells();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    unused_ = std::exchange(other.unused_, 0);
    cells_ = std::exchange(other.cells_, nullptr);
    rows_ = std::exchange(other.rows_, 0);
    cells_capacity_ = std::exchange(other.cells_capacity_, 0);
    cells_block_ = std::move(other.cells_block_);
    other.cells_block_.reset();
    shared_ = std::move(other.shared_);
    other.shared_ = QByteArray();
    shared_begin_ = std::exchange(other.shared_begin_, nullptr);
    shared_end_ = std::exchange(other.shared_end_, nullptr);
    shared_cells_ = std::exchange(other.shared_cells_, 0);
    return *this;
}

GridColumnTexts::~GridColumnTexts()
{
    std::free(data_);
    // Index entries in a block belong to the block, which the shared pointer frees with its last
    // holder.
    if (!cells_block_) std::free(cells_);
}

// ---- the buffer and the index -----------------------------------------------------------------

void GridColumnTexts::grow_to(std::size_t capacity)
{
    // Never shrinks; on failure realloc keeps the old buffer, so the column stays as it was when
    // bad_alloc is thrown.
    if (capacity <= capacity_) return;
    // realloc moves a large block by remapping its pages: growing copies nothing then.
    void* grown = std::realloc(data_, capacity);
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

void GridColumnTexts::release_buffer()
{
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    unused_ = 0;
}

void GridColumnTexts::grow_cells_to(std::size_t capacity)
{
    if (capacity <= cells_capacity_) return;
    if (cells_block_) {
        // A share of a block cannot grow: the entries move to memory of the column's own.
        auto* own = static_cast<Cell*>(std::malloc(capacity * sizeof(Cell)));
        if (!own) throw std::bad_alloc();
        // Only the first rows_ entries are copied; the block keeps the slot this column had, since
        // take never returns room.
        if (rows_ > 0) std::memcpy(own, cells_, rows_ * sizeof(Cell));
        cells_ = own;
        cells_block_.reset();
    } else {
        void* grown = std::realloc(cells_, capacity * sizeof(Cell));
        if (!grown) throw std::bad_alloc();
        cells_ = static_cast<Cell*>(grown);
    }
    cells_capacity_ = capacity;
}

void GridColumnTexts::release_cells()
{
    if (!cells_block_) std::free(cells_);
    cells_block_.reset();
    cells_ = nullptr;
    rows_ = 0;
    cells_capacity_ = 0;
}

void GridColumnTexts::reserve(int rows, std::size_t text_bytes, const std::shared_ptr<GridCellsBlock>& block)
{
    // A negative row count asks for nothing.
    const auto wanted = static_cast<std::size_t>(std::max(rows, 0));
    if (wanted > cells_capacity_) {
        // A share is taken only by a column with no rows yet and no share already, so no entries
        // need moving; a failed take falls back to memory of the column's own.
        Cell* share = block && rows_ == 0 && !cells_block_ ? block->take(wanted) : nullptr;
        if (share) {
            std::free(cells_);
            cells_ = share;
            cells_capacity_ = wanted;
            cells_block_ = block;
        } else {
            grow_cells_to(wanted);
        }
    }
    // The text room is reserved beyond what is already written, so a loader's store calls append
    // without reallocating.
    grow_to(size_ + text_bytes);
}

void GridColumnTexts::share_bytes(const QByteArray& bytes)
{
    // Bytes are swapped only while no cell reads from the current shared bytes; otherwise the call
    // is ignored.
    if (shared_cells_ > 0) return;
    shared_ = bytes;
    shared_begin_ = shared_.isEmpty() ? nullptr : shared_.constData();
    shared_end_ = shared_begin_ ? shared_begin_ + shared_.size() : nullptr;
}

// Gives back the buffer's spare capacity; unused bytes inside it stay until compact(). A failed
// realloc leaves the buffer as it was.
void GridColumnTexts::squeeze()
{
    release_shared_when_unused();
    if (capacity_ == size_) return;
    if (size_ == 0) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    if (void* kept = std::realloc(data_, size_)) {
        data_ = static_cast<char*>(kept);
        capacity_ = size_;
    }
}

bool GridColumnTexts::points_into(const char* data) const
{
    // Tells whether a text lies in this column's own buffer, which store may move or compact.
    return size_ > 0 && data >= data_ && data < data_ + size_;
}

// ---- writing ----------------------------------------------------------------------------------

void GridColumnTexts::set(int row, QStringView text)
{
    // An empty text is stored as an empty cell.
    if (text.isEmpty()) return forget(row);
    const auto* data = reinterpret_cast<const char*>(text.data());
    // The text is copied first because store may realloc or compact the buffer it points into.
    if (points_into(data)) {
        const QString copy = text.toString();  // a text of this column moves when the buffer grows
        return set(row, QStringView(copy));
    }
    if (is_latin1(text)) {
        store(row, static_cast<std::size_t>(text.size()), false, [text](char* to) {
            for (const QChar c : text) *to++ = static_cast<char>(c.unicode());
        });
    } else {
        store(row, static_cast<std::size_t>(text.size()), true,
              [text](char* to) { std::memcpy(to, text.data(), static_cast<std::size_t>(text.size()) * 2); });
    }
}

void GridColumnTexts::set(int row, QLatin1StringView text)
{
    if (text.isEmpty()) return forget(row);
    const char* data = text.data();
    if (points_into(data)) {
        // The copy goes through the QStringView overload, which finds it Latin-1 and stores it
        // narrow again.
        const QString copy = text.toString();
        return set(row, QStringView(copy));
    }
    store(row, static_cast<std::size_t>(text.size()), false,
          [text](char* to) { std::memcpy(to, text.data(), static_cast<std::size_t>(text.size())); });
}

template <typename Write>
void GridColumnTexts::store(int row, std::size_t length, bool wide, Write write)
{
    // Writing beyond the last row extends the index with empty entries; capacity grows by half
    // plus 16, e.g. 100 entries become 166.
    const auto at = static_cast<std::size_t>(row);
    if (at >= rows_) {
        if (at >= cells_capacity_) grow_cells_to(std::max(at + 1, cells_capacity_ + cells_capacity_ / 2 + 16));
        std::memset(cells_ + rows_, 0, (at + 1 - rows_) * sizeof(Cell));
        rows_ = at + 1;
    }
    // Texts of kLongLength characters or more carry the 8-byte length prefix; the entry's length
    // field then holds kLongLength itself.
    const bool is_long = length >= kLongLength;
    const std::size_t text_bytes = length * (wide ? 2 : 1);
    const std::size_t needed = text_bytes + (is_long ? kLongPrefix : 0);
    const Cell old = cells_[at];
    const Text old_text = text_at(row);
    const std::size_t old_footprint = old_text.data ? footprint(old_text, old) : 0;
    const std::size_t old_start = old & kStartMask;
    // Reuses the old text's bytes when the new one fits; a wide text also needs an even start.
    // Example: a 5-byte Latin-1 text at offset 10 can take a wide 2-character text of 4 bytes, and
    // 1 byte becomes unused.
    const bool in_place = old_footprint > 0 && needed <= old_footprint && (!wide || old_start % 2 == 0);
    std::size_t start = 0;
    if (in_place) {
        start = old_start;
        unused_ += old_footprint - needed;
    } else {
        start = size_;
        const bool padded = wide && start % 2 != 0;  // UTF-16 code units are read in place
        if (padded) ++start;
        // The start must fit in the entry's start field, so a column's buffer has that bound.
        if (start + needed > kStartMask) throw std::length_error("grid column beyond its size");
        // Room grows by half again at least, so a column written a text at a time is copied a
        // few times, not at every text.
        if (start + needed > capacity_) grow_to(std::max(start + needed, capacity_ + capacity_ / 2 + 64));
        // A text appended at the end; the old text's bytes are counted unused by let_go below, and
        // an odd padding byte is counted as unused at once.
        size_ = start + needed;
        unused_ += padded ? 1 : 0;
    }
    char* to = data_ + start;
    if (is_long) {
        const std::uint64_t long_length = length;
        std::memcpy(to, &long_length, kLongPrefix);
        to += kLongPrefix;
    }
    write(to);  // before the old text is let go: the text written may be a view of shared bytes
    cells_[at] = start | (std::uint64_t{wide} << kWideBit) | (std::min<std::uint64_t>(length, kLongLength) << kLengthShift);
    // In place, the old bytes were accounted for above; a shared old text only lowers the shared
    // count.
    if (!in_place && old != 0) let_go(old);
    // Drops the shared bytes if this write took their last cell, only now that the text has been
    // copied out of them.
    release_shared_when_unused();
    compact_when_half_unused();
}

void GridColumnTexts::let_go(Cell cell)
{
    // Shared bytes are not this column's, so only the count of cells reading them changes.
    if (cell & kSharedBit) {
        --shared_cells_;
        return;
    }
    const std::size_t length = cell >> kLengthShift;
    const bool wide = ((cell >> kWideBit) & 1) != 0;
    // A long text's length is read from its prefix, and the prefix counts as unused too.
    if (length == kLongLength)
        unused_ += footprint(long_text_at(cell), cell);
    else
        unused_ += length * (wide ? 2 : 1);
}

void GridColumnTexts::release_shared_when_unused()
{
    if (shared_cells_ > 0 || shared_.isNull()) return;
    shared_ = QByteArray();
    shared_begin_ = nullptr;
    shared_end_ = nullptr;
}

void GridColumnTexts::forget(int row)
{
    // Example of the order: a shared cell forgotten last releases the shared bytes, then trailing
    // empty rows go, then compaction may run.
    if (is_empty(row)) return;
    let_go(cells_[row]);
    cells_[row] = 0;
    release_shared_when_unused();
    drop_trailing_empty_rows();
    compact_when_half_unused();
}

void GridColumnTexts::drop_trailing_empty_rows()
{
    while (rows_ > 0 && cells_[rows_ - 1] == 0) --rows_;
    // rows_ ends one past the last non-empty entry; when none remains the column holds no memory
    // at all.
    if (rows_ == 0) {
        // Nothing left: the column gives all it held back.
        release_buffer();
        release_cells();
        shared_cells_ = 0;
        release_shared_when_unused();
    }
}

void GridColumnTexts::insert_row(int at)
{
    const auto where = static_cast<std::size_t>(std::max(at, 0));
    // At or beyond rows_ there are no entries to move, and the cells there already read as empty;
    // a negative index inserts at row 0.
    if (where >= rows_) return;
    if (rows_ + 1 > cells_capacity_) grow_cells_to(std::max(rows_ + 1, cells_capacity_ + cells_capacity_ / 2 + 16));
    // The entries from where on move down one, each keeping its start in the buffer, so no text
    // bytes move.
    std::memmove(cells_ + where + 1, cells_ + where, (rows_ - where) * sizeof(Cell));
    cells_[where] = 0;
    ++rows_;
}

void GridColumnTexts::remove_row(int row)
{
    // forget may drop trailing empty rows, so rows_ can be at or below row afterwards.
    if (row < 0 || row >= rows()) return;
    forget(row);
    const auto at = static_cast<std::size_t>(row);
    // Example: removing the last non-empty row at rows_ - 1 lets forget shrink rows_, and no
    // entries are left to shift up.
    if (at < rows_) {
        std::memmove(cells_ + at, cells_ + at + 1, (rows_ - at - 1) * sizeof(Cell));
        --rows_;
    }
}

void GridColumnTexts::truncate(int rows_kept)
{
    const auto kept = static_cast<std::size_t>(std::max(rows_kept, 0));
    if (kept >= rows_) return;
    // Every non-empty entry cut off gives its bytes to unused_ or lowers the shared count.
    for (std::size_t r = kept; r < rows_; ++r)
        if (cells_[r] != 0) let_go(cells_[r]);
    rows_ = kept;
    drop_trailing_empty_rows();
    release_shared_when_unused();
    // The index shrinks only when it is far too large for the rows kept and is the column's own;
    // e.g. 10 rows kept with capacity 100000 become capacity 10.
    if (!cells_block_ && cells_ && cells_capacity_ > 4 * rows_ + 1024) {
        if (void* kept_cells = std::realloc(cells_, std::max<std::size_t>(rows_, 1) * sizeof(Cell))) {
            cells_ = static_cast<Cell*>(kept_cells);
            cells_capacity_ = std::max<std::size_t>(rows_, 1);
        }
    }
    compact_when_half_unused();
}

void GridColumnTexts::compact_when_half_unused()
{
    // Example: 5000 unused bytes in a buffer of 8000 exceed both 4096 and 4000, so the column is
    // compacted.
    if (unused_ > kLeastUnusedToCompact && unused_ > size_ / 2) compact();
}

void GridColumnTexts::compact()
{
    // Live bytes plus one per row, the most padding the wide texts can need; at least 1 byte.
    const std::size_t room = std::max<std::size_t>(size_ - unused_ + rows_, 1);
    char* packed = static_cast<char*>(std::malloc(room));
    if (!packed) throw std::bad_alloc();
    std::size_t at = 0;
    std::size_t padding = 0;
    for (std::size_t r = 0; r < rows_; ++r) {
        Cell& cell = cells_[r];
        // Empty and shared entries are left as they are; only texts in this buffer move.
        if (cell == 0 || (cell & kSharedBit)) continue;
        const Text t = text_at(static_cast<int>(r));
        const std::size_t size = footprint(t, cell);
        const std::size_t old_start = cell & kStartMask;
        // A wide text goes to an even offset, with one zero byte before it when needed.
        if (t.wide && at % 2 != 0) {
            packed[at++] = '\0';
            ++padding;
        }
        std::memcpy(packed + at, data_ + old_start, size);
        // Only the start field changes; the wide bit and length stay.
        cell = (cell & ~kStartMask) | at;
        at += size;
    }
    std::free(data_);
    data_ = packed;
    size_ = at;
    capacity_ = room;
    // After packing, the only unused bytes are the padding bytes.
    unused_ = padding;
}

}  // namespace kes
