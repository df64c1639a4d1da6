#include "platform/GridColumnTexts.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kes {

namespace {

constexpr std::uint64_t kStartMask = (std::uint64_t{1} << 40) - 1;
constexpr std::size_t kLongPrefix = sizeof(std::uint64_t);
// Below this many unused bytes a column is never compacted: typing stays cheap.
constexpr std::size_t kLeastUnusedToCompact = 4096;

bool is_latin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

}  // namespace

GridColumnTexts::Text GridColumnTexts::text_at(int row) const
{
    if (row < 0 || row >= rows()) return {};
    const Cell cell = cells_[static_cast<std::size_t>(row)];
    if (cell == 0) return {};
    std::size_t start = cell & kStartMask;
    std::size_t length = cell >> kLengthShift;
    if (length == kLongLength) {
        std::uint64_t long_length = 0;
        std::memcpy(&long_length, bytes_.data() + start, kLongPrefix);
        length = long_length;
        start += kLongPrefix;
    }
    return {bytes_.data() + start, length, ((cell >> kWideBit) & 1) != 0};
}

std::size_t GridColumnTexts::footprint(const Text& text, Cell cell)
{
    const bool is_long = (cell >> kLengthShift) == kLongLength;
    return text.length * (text.wide ? 2 : 1) + (is_long ? kLongPrefix : 0);
}

QAnyStringView GridColumnTexts::view(int row) const
{
    const Text t = text_at(row);
    if (!t.data) return {};
    if (t.wide) return QStringView(reinterpret_cast<const char16_t*>(t.data), static_cast<qsizetype>(t.length));
    return QLatin1StringView(t.data, static_cast<qsizetype>(t.length));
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
    return !bytes_.isEmpty() && data >= bytes_.constData() && data < bytes_.constData() + bytes_.size();
}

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
        start = static_cast<std::size_t>(bytes_.size());
        const bool padded = wide && start % 2 != 0;  // UTF-16 code units are read in place
        if (padded) ++start;
        if (start + needed > kStartMask) throw std::length_error("grid column beyond its size");
        bytes_.resize(static_cast<qsizetype>(start + needed));
        unused_ += old_footprint + (padded ? 1 : 0);
    }
    char* to = bytes_.data() + start;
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
        bytes_ = QByteArray();
        std::vector<Cell>().swap(cells_);
        unused_ = 0;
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
    if (unused_ > kLeastUnusedToCompact && unused_ > static_cast<std::size_t>(bytes_.size()) / 2) compact();
}

void GridColumnTexts::compact()
{
    QByteArray packed;
    packed.reserve(static_cast<qsizetype>(static_cast<std::size_t>(bytes_.size()) - unused_ + cells_.size()));
    std::size_t padding = 0;
    for (std::size_t r = 0; r < cells_.size(); ++r) {
        Cell& cell = cells_[r];
        if (cell == 0) continue;
        const Text t = text_at(static_cast<int>(r));
        const std::size_t size = footprint(t, cell);
        const std::size_t old_start = cell & kStartMask;
        std::size_t start = static_cast<std::size_t>(packed.size());
        if (t.wide && start % 2 != 0) {
            packed.append('\0');
            ++padding;
            ++start;
        }
        packed.append(bytes_.constData() + old_start, static_cast<qsizetype>(size));
        cell = (cell & ~kStartMask) | start;
    }
    bytes_.swap(packed);
    unused_ = padding;
}

}  // namespace kes
