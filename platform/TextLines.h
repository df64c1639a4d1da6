#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

namespace kes {

// How a run of text shows in a view of numbered lines: its colours and emphasis. Such a view
// shows every run in one fixed-pitch font, so a style never moves a character.
struct TextStyle {
    QColor foreground;  // invalid: the view's own text colour
    QColor background;  // invalid: none
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    bool operator==(const TextStyle&) const = default;
};

size_t qHash(const TextStyle& style, size_t seed = 0);

// A document as numbered lines: the text of all lines joined by "\n" (a position counts as in a
// laid-out document, one for each line end, and the text reads as its plain text), where each
// line starts, runs of styles and each line's left indent. Nothing is laid out, so a document of
// any size costs one pass to build and stays cheap to look up. Readers build it at its end, a
// slice at a time, while views show what is there.
class TextLines {
public:
    struct StyleRun {
        qsizetype start;  // the run goes on to the next run's start
        int style;
    };

    TextLines();

    // ---- Looking up
    const QString& text() const { return text_; }
    qsizetype line_count() const { return static_cast<qsizetype>(starts_.size()); }
    qsizetype line_start(qsizetype line) const { return starts_[static_cast<std::size_t>(line)]; }
    // Just before the line's end.
    qsizetype line_end(qsizetype line) const;
    QStringView line(qsizetype line) const;
    // The line that holds a position (a line end belongs to the line it ends).
    qsizetype line_of(qsizetype position) const;
    qsizetype longest_line() const;

    const std::vector<StyleRun>& runs() const { return runs_; }
    // The index of the run in force at a position; -1 before the first run (the default style).
    qsizetype run_at(qsizetype position) const;
    const TextStyle& style(int id) const { return styles_[static_cast<std::size_t>(id)]; }

    // Left indent of a line and distance between tab stops, in document units (the screen's
    // logical pixels).
    double indent(qsizetype line) const;
    double max_indent() const { return max_indent_; }
    double tab_distance() const { return tab_distance_; }

    // ---- Building, always at the end
    // Room for a document read from a source of about `characters` characters: its text, and its
    // line starts (and, for a styled source, its style runs) at a generous estimate, so that a
    // large document's tables are not copied whole as they grow while it is read, a pass at a
    // time. Room not written takes no memory.
    void reserve(qsizetype characters, bool styled = false);
    // Text of the last line in a style. U+2028, U+2029, U+FDD0 and U+FDD1 end a line and a
    // no-break space reads as a blank, as in a document's plain text; the text holds no other line
    // end or control character but the tab.
    void append(QStringView text, int style = 0);
    // Latin-1 text of the last line, as append takes the same characters.
    void append(QLatin1StringView text, int style = 0);
    void end_line();
    // The lines from first_line to the last one take the indent, and so do later lines until
    // another indent is set.
    void set_indent_from(qsizetype first_line, double indent);
    void set_tab_distance(double distance) { tab_distance_ = distance; }
    // The id of a style (0 is the default style), for append.
    int style_id(const TextStyle& style);

private:
    template <typename View>
    void append_run(View text, int style);

    QString text_;
    std::vector<qsizetype> starts_{0};
    qsizetype longest_ = 0;  // of the lines ended so far
    std::vector<TextStyle> styles_{TextStyle{}};
    QHash<TextStyle, int> style_ids_{{TextStyle{}, 0}};
    std::vector<StyleRun> runs_;
    std::vector<std::pair<qsizetype, double>> indents_;  // (first line, indent), by line
    double max_indent_ = 0.0;
    double tab_distance_;
};

// Reads a source into TextLines a slice at a time, so that a long document never holds the
// window for long.
class TextLinesReader {
public:
    virtual ~TextLinesReader() = default;
    // Reads on for about `budget` characters of the source; true once all of it is read.
    virtual bool read_some(qsizetype budget) = 0;
};

// Plain text as lines: CR LF, a lone CR, a lone LF and the characters append takes as line ends
// each end a line, and control characters other than the tab are dropped. The tab stops are those of a document read
// from plain text.
std::unique_ptr<TextLinesReader> plain_lines_reader(QString text, TextLines& lines);

// The same lines as plain_lines_reader makes of the text of ASCII bytes without the line end of
// its last line, read from the bytes themselves: a file of megabytes needs no decoded copy.
std::unique_ptr<TextLinesReader> ascii_lines_reader(QByteArray bytes, TextLines& lines);

}  // namespace kes
