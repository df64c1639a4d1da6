#include "platform/GridColumnTexts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace kes {

namespace {

constexpr std::size_t kLongPrefix = sizeof(std::uint64_t);
// Below this many unused bytes a column is never compacted: typing stays cheap.
constexpr std::size_t kLeastUnusedToCompact = 4096;

bool is_latin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

}  // namespace

GridColumnTexts::Text GridColumnTexts::long_text_at(Cell cell) const
{
    const std::size_t start = cell & kStartMask;
    std::uint64_t long_length = 0;
    std::memcpy(&long_length, data_ + start, kLongPrefix);
    return {data_ + start + kLongPrefix, static_cast<std::size_t>(long_length), ((cell >> kWideBit) & 1) != 0};
}

std::size_t GridColumnTexts::footprint(const Text& text, Cell cell)
{
    const bool is_long = (cell >> kLengthShift) == kLongLength;
    return text.length * (text.wide ? 2 : 1) + (is_long ? kLongPrefix : 0);
}

QString GridColumnTexts::text(int row) const
{
    const Text t = text_at(row);
    if (!t.data) return {};
    if (t.wide) return QString(reinterpret_cast<const QChar*>(t.data), static_cast<qsizetype>(t.length));
    return QString::fromLatin1(t.data, static_cast<qsizetype>(t.length));
}

void GridColumnTexts::set(int row, QStringView text)
{
    if (text.isEmpty()) return forget(row);
    const auto* data = reinterpret_cast<const char*>(text.data());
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
        const QString copy = text.toString();
        return set(row, QStringView(copy));
    }
    store(row, static_cast<std::size_t>(text.size()), false,
          [text](char* to) { std::memcpy(to, text.data(), static_cast<std::size_t>(text.size())); });
}

bool GridColumnTexts::points_into(const char* data) const
{
    return size_ > 0 && data >= data_ && data < data_ + size_;
}

// ---- the buffer -------------------------------------------------------------------------------

GridColumnTexts::GridColumnTexts(const GridColumnTexts& other) : cells_(other.cells_), unused_(other.unused_)
{
    if (other.size_ == 0) return;
    grow_to(other.size_);
    std::memcpy(data_, other.data_, other.size_);
    size_ = other.size_;
}

GridColumnTexts& GridColumnTexts::operator=(const GridColumnTexts& other)
{
    if (this != &other) *this = GridColumnTexts(other);
    return *this;
}

GridColumnTexts::GridColumnTexts(GridColumnTexts&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      cells_(std::move(other.cells_)),
      unused_(std::exchange(other.unused_, 0))
{
    other.cells_.clear();
}

GridColumnTexts& GridColumnTexts::operator=(GridColumnTexts&& other) noexcept
{
    if (this == &other) return *this;
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    cells_ = std::move(other.cells_);
    other.cells_.clear();
    unused_ = std::exchange(other.unused_, 0);
    return *this;
}

GridColumnTexts::~GridColumnTexts() { std::free(data_); }

void GridColumnTexts::grow_to(std::size_t capacity)
{
    if (capacity <= capacity_) return;
    // realloc moves a large block by remapping its pages: growing copies nothing then.
    void* grown = std::realloc(data_, capacity);
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

void GridColumnTexts::release()
{
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    unused_ = 0;
}

void GridColumnTexts::reserve(int rows, std::size_t text_bytes)
{
    if (rows > 0) cells_.reserve(static_cast<std::size_t>(rows));
    grow_to(size_ + text_bytes);
}

void GridColumnTexts::squeeze()
{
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

// ---- writing ----------------------------------------------------------------------------------

template <typename Write>
void GridColumnTexts::store(int row, std::size_t length, bool wide, Write write)
{
    if (row == rows())
        cells_.push_back(0);  // a reader's next row
    else if (row > rows())
        cells_.resize(static_cast<std::size_t>(row) + 1, 0);
    const bool is_long = length >= kLongLength;
    const std::size_t text_bytes = length * (wide ? 2 : 1);
    const std::size_t needed = text_bytes + (is_long ? kLongPrefix : 0);
    Cell& cell = cells_[static_cast<std::size_t>(row)];
    const Text old = text_at(row);
    const std::size_t old_footprint = old.data ? footprint(old, cell) : 0;
    const std::size_t old_start = cell & kStartMask;
    std::size_t start = 0;
    if (old.data && needed <= old_footprint && (!wide || old_start % 2 == 0)) {
        start = old_start;
        unused_ += old_footprint - needed;
    } else {
        start = size_;
        const bool padded = wide && start % 2 != 0;  // UTF-16 code units are read in place
        if (padded) ++start;
        if (start + needed > kStartMask) throw std::length_error("grid column beyond its size");
        // Room grows by half again at least, so a column written a text at a time is copied a
        // few times, not at every text.
        if (start + needed > capacity_) grow_to(std::max(start + needed, capacity_ + capacity_ / 2 + 64));
        size_ = start + needed;
        unused_ += old_footprint + (padded ? 1 : 0);
    }
    char* to = data_ + start;
    if (is_long) {
        const std::uint64_t long_length = length;
        std::memcpy(to, &long_length, kLongPrefix);
        to += kLongPrefix;
    }
    write(to);
    cell = start | (std::uint64_t{wide} << kWideBit) | (std::min<std::uint64_t>(length, kLongLength) << kLengthShift);
    compact_when_half_unused();
}

void GridColumnTexts::forget(int row)
{
    if (is_empty(row)) return;
    Cell& cell = cells_[static_cast<std::size_t>(row)];
    unused_ += footprint(text_at(row), cell);
    cell = 0;
    drop_trailing_empty_rows();
    compact_when_half_unused();
}

void GridColumnTexts::drop_trailing_empty_rows()
{
    while (!cells_.empty() && cells_.back() == 0) cells_.pop_back();
    if (cells_.empty()) {
        // Nothing left: the column gives all it held back.
        release();
        std::vector<Cell>().swap(cells_);
    }
}

void GridColumnTexts::insert_row(int at)
{
    if (at < rows()) cells_.insert(cells_.begin() + at, Cell{0});
}

void GridColumnTexts::remove_row(int row)
{
    if (row >= rows()) return;
    forget(row);
    if (row < rows()) cells_.erase(cells_.begin() + row);
}

void GridColumnTexts::truncate(int rows_kept)
{
    const int kept = std::max(rows_kept, 0);
    if (kept >= rows()) return;
    for (int r = kept; r < rows(); ++r)
        if (!is_empty(r)) unused_ += footprint(text_at(r), cells_[static_cast<std::size_t>(r)]);
    cells_.resize(static_cast<std::size_t>(kept));
    drop_trailing_empty_rows();
    if (cells_.capacity() > 4 * cells_.size() + 1024) cells_.shrink_to_fit();
    compact_when_half_unused();
}

void GridColumnTexts::compact_when_half_unused()
{
    if (unused_ > kLeastUnusedToCompact && unused_ > size_ / 2) compact();
}

void GridColumnTexts::compact()
{
    const std::size_t in_use = size_ - unused_;
    char* packed = static_cast<char*>(std::malloc(std::max<std::size_t>(in_use + cells_.size(), 1)));
    if (!packed) throw std::bad_alloc();
    std::size_t at = 0;
    std::size_t padding = 0;
    for (std::size_t r = 0; r < cells_.size(); ++r) {
        Cell& cell = cells_[r];
        if (cell == 0) continue;
        const Text t = text_at(static_cast<int>(r));
        const std::size_t size = footprint(t, cell);
        const std::size_t old_start = cell & kStartMask;
        if (t.wide && at % 2 != 0) {
            packed[at++] = '\0';
            ++padding;
        }
        std::memcpy(packed + at, data_ + old_start, size);
        cell = (cell & ~kStartMask) | at;
        at += size;
    }
    std::free(data_);
    data_ = packed;
    size_ = at;
    capacity_ = std::max<std::size_t>(in_use + cells_.size(), 1);
    unused_ = padding;
}

}  // namespace kes
