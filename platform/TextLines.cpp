#include "platform/TextLines.h"

#include "platform/TextFile.h"
#include "platform/Twips.h"

#include <algorithm>
#include <type_traits>

namespace kes {

namespace {

constexpr int kDefaultTabTwips = 720;

// What ends a line in a laid-out document, text inserted into it included: the two separators,
// and the characters that mark a frame's start and end.
bool ends_line(char16_t c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1';
}

}  // namespace

size_t qHash(const TextStyle& style, size_t seed)
{
    const unsigned flags = unsigned(style.bold) | unsigned(style.italic) << 1 | unsigned(style.underline) << 2 |
                           unsigned(style.strike) << 3 | unsigned(style.foreground.isValid()) << 4 |
                           unsigned(style.background.isValid()) << 5;
    return qHashMulti(seed, style.foreground.rgba(), style.background.rgba(), flags);
}

TextLines::TextLines() : tab_distance_(kDefaultTabTwips * screen_logical_dpi() / kTwipsPerInch) {}

void TextLines::reserve(qsizetype characters, bool styled)
{
    text_.reserve(characters);
    prefer_large_pages(text_.data(), text_.capacity() * qsizetype{sizeof(QChar)});
    // A line of a report takes a few characters at least, and a style run some control words.
    const auto estimate = static_cast<std::size_t>(characters / 8 + 1);
    starts_.reserve(estimate);
    if (styled) runs_.reserve(estimate);
}

qsizetype TextLines::line_end(qsizetype line) const
{
    return line + 1 < line_count() ? line_start(line + 1) - 1 : text_.size();
}

QStringView TextLines::line(qsizetype line) const
{
    return QStringView(text_).sliced(line_start(line), line_end(line) - line_start(line));
}

qsizetype TextLines::line_of(qsizetype position) const
{
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return std::max<qsizetype>(0, after - starts_.begin() - 1);
}

qsizetype TextLines::longest_line() const
{
    return std::max(longest_, text_.size() - starts_.back());
}

qsizetype TextLines::run_at(qsizetype position) const
{
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                        [](qsizetype p, const StyleRun& run) { return p < run.start; });
    return after - runs_.begin() - 1;
}

double TextLines::indent(qsizetype line) const
{
    const auto after = std::upper_bound(indents_.begin(), indents_.end(), line,
                                        [](qsizetype l, const std::pair<qsizetype, double>& i) { return l < i.first; });
    return after == indents_.begin() ? 0.0 : std::prev(after)->second;
}

void TextLines::append(QStringView text, int style)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (ends_line(text[i].unicode())) {
            append_run(text.sliced(from, i - from), style);
            end_line();
            from = i + 1;
        }
    }
    append_run(text.sliced(from), style);
}

template <typename View>
void TextLines::append_run(View text, int style)
{
    if (text.isEmpty())
        return;
    const int current = runs_.empty() ? 0 : runs_.back().style;
    if (style != current)
        runs_.push_back({text_.size(), style});
    const qsizetype at = text_.size();
    text_.append(text);
    // A no-break space reads as a blank in a document's plain text, and shows as one.
    if (text.contains(QChar::Nbsp))
        std::replace(text_.begin() + at, text_.end(), QChar(QChar::Nbsp), QChar(u' '));
}

void TextLines::append(QLatin1StringView text, int style)
{
    // No Latin-1 character ends a line.
    append_run(text, style);
}

void TextLines::end_line()
{
    longest_ = longest_line();
    text_.append(u'\n');
    starts_.push_back(text_.size());
}

void TextLines::set_indent_from(qsizetype first_line, double indent)
{
    while (!indents_.empty() && indents_.back().first >= first_line) indents_.pop_back();
    if (this->indent(first_line) != indent)
        indents_.emplace_back(first_line, indent);
    max_indent_ = std::max(max_indent_, indent);
}

int TextLines::style_id(const TextStyle& style)
{
    const auto found = style_ids_.constFind(style);
    if (found != style_ids_.constEnd())
        return found.value();
    const int id = static_cast<int>(styles_.size());
    styles_.push_back(style);
    style_ids_.insert(style, id);
    return id;
}

// ---- Plain text

namespace {

// Reads the text all[pos..end) into lines for about budget characters (at least one): each run of
// characters up to a control character is appended, and a line end (CR LF, CR or LF) ends the line;
// other control characters are left out. Returns where the reading stopped. Char is char16_t for
// UTF-16 text or char for ASCII bytes.
template <typename Char>
qsizetype read_line_runs(const Char* all, qsizetype end, qsizetype pos, qsizetype budget, TextLines& lines)
{
    const auto run = [all](qsizetype from, qsizetype to) {
        if constexpr (std::is_same_v<Char, char>)
            return QLatin1StringView(all + from, to - from);
        else
            return QStringView(all + from, to - from);
    };
    const qsizetype stop = std::min(end, pos + std::max<qsizetype>(budget, 1));
    qsizetype from = pos;
    while (pos < stop) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(all[pos]);
        if (c >= 0x20 || c == '\t') {
            ++pos;
            continue;
        }
        lines.append(run(from, pos));
        ++pos;
        if (c == '\r' && pos < end && all[pos] == '\n')
            ++pos;
        if (c == '\r' || c == '\n')
            lines.end_line();
        from = pos;
    }
    lines.append(run(from, pos));
    return pos;
}

// The whole source, QString text or ASCII bytes, read into lines from its start to `end`.
template <typename Source>
class SourceLinesReader : public TextLinesReader {
public:
    SourceLinesReader(Source source, qsizetype end, TextLines& lines)
        : source_(std::move(source)), end_(end), lines_(lines)
    {
        lines_.reserve(end_);
    }

    bool read_some(qsizetype budget) override
    {
        pos_ = read_line_runs(characters(), end_, pos_, budget, lines_);
        if (pos_ < end_)
            return false;
        source_ = Source();  // read: the lines hold it now
        return true;
    }

private:
    const auto* characters() const
    {
        if constexpr (std::is_same_v<Source, QString>)
            return reinterpret_cast<const char16_t*>(source_.constData());
        else
            return source_.constData();
    }

    Source source_;
    qsizetype end_;
    TextLines& lines_;
    qsizetype pos_ = 0;
};

}  // namespace

std::unique_ptr<TextLinesReader> plain_lines_reader(QString text, TextLines& lines)
{
    const qsizetype end = text.size();
    return std::make_unique<SourceLinesReader<QString>>(std::move(text), end, lines);
}

std::unique_ptr<TextLinesReader> ascii_lines_reader(QByteArray bytes, TextLines& lines)
{
    // The line end of the last line starts no further line.
    qsizetype end = bytes.size();
    if (bytes.endsWith("\r\n"))
        end -= 2;
    else if (bytes.endsWith('\r') || bytes.endsWith('\n'))
        end -= 1;
    return std::make_unique<SourceLinesReader<QByteArray>>(std::move(bytes), end, lines);
}

}  // namespace kes
