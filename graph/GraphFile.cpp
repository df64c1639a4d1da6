#include "graph/GraphFile.h"

#include "app/ProblemFiles.h"
#include "app/basGeneral_Lib.h"
#include "expr/RuntimeError.h"
#include "platform/TextFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kes {

namespace {

constexpr int kTypeMismatch = 13;
constexpr int kInputPastEndOfFile = 62;

[[noreturn]] void raise(int number, const char* description) { throw RuntimeError(number, description); }

// A value the file holds that no window can take, told with its line.
[[noreturn]] void refuse(std::size_t line, const std::string& what)
{
    throw RuntimeError(RuntimeError::kUserError, "Line " + std::to_string(line) + ": " + what);
}
// A field without the blanks and tabs a hand-edited file may have around it.
QByteArrayView trimmed_blanks(QByteArrayView text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.isEmpty() && blank(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && blank(text.back())) text.chop(1);
    return text;
}

// A field as a message shows it: whole, or its beginning when it is long.
std::string shown_field(QByteArrayView field)
{
    constexpr qsizetype kShown = 40;
    std::string text(field.data(), static_cast<std::size_t>(std::min(field.size(), kShown)));
    if (field.size() > kShown) text += "...";
    return text;
}

[[noreturn]] void type_mismatch(QByteArrayView field, const char* expected)
{
    throw RuntimeError(kTypeMismatch,
                       std::string(expected) + " was expected, not \"" + shown_field(trimmed_blanks(field)) + "\".");
}
[[noreturn]] void overflow(const std::string& what) { throw RuntimeError(RuntimeError::kOverflow, what); }

// What each of the first 47 lines holds (line 1 first), as a refusal names it.
constexpr const char* kLineContents[] = {
    "the marker line", "the caption", "the number of points", "the number of curves",
    "the number of function curves", "the title", "the subtitle", "the number of axis ticks", "the border's width",
    "the curves' width", "the top margin", "the left margin", "the right margin", "the bottom margin",
    "the title's top", "the title's left", "the subtitle's top", "the subtitle's left", "the legend's top",
    "the legend's left", "the window's height", "the window's width", "the lower bound of the y axis",
    "the upper bound of the y axis", "the lower bound of the x axis", "the upper bound of the x axis",
    "the x labels' format", "the y labels' format", "the axis font's bold flag", "the axis font's italic flag",
    "the axis font's name", "the axis font's size", "the title font's bold flag", "the title font's italic flag",
    "the title font's name", "the title font's size", "the subtitle font's bold flag",
    "the subtitle font's italic flag", "the subtitle font's name", "the subtitle font's size", "the x zoom flag",
    "the y zoom flag", "the sort-by-x flag", "the x grid lines flag", "the y grid lines flag",
    "the connected-points flag", "the draw-points flag"};

// What a line holds, for lines past the first 47: the values of a column, the names, the flags,
// the function curves; counts are those read so far, or none yet.
std::string line_contents(std::size_t line, int columns)
{
    constexpr std::size_t kFixed = std::size(kLineContents);
    if (line >= 1 && line <= kFixed) return kLineContents[line - 1];
    if (columns < 0) return "a line";
    const std::size_t data_end = kFixed + static_cast<std::size_t>(columns);
    if (line <= data_end)
        return line == kFixed + 1 ? std::string("the x values")
                                  : "the values of curve " + std::to_string(line - kFixed - 1);
    if (line == data_end + 1) return "the curves' names";
    if (line == data_end + 2) return "the curves' visibility flags";
    return "the function curves";
}

// ---- Writing

void append_number(QByteArray& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// A text as one line: a line break inside it (a paste can put one in a title or a name) is
// written as a blank, so that every later line stays where the reader looks for it.
void append_line(QByteArray& out, const QString& text)
{
    out += one_line(text).toUtf8();
    out += "\r\n";
}

QString truth_text(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

void append_font(QByteArray& out, const font_spec& font)
{
    append_line(out, truth_text(font.bold));
    append_line(out, truth_text(font.italic));
    append_line(out, font.name);
    append_line(out, printed_number(font.size));
}

QString quoted_if_needed(const QString& text)
{
    if (!text.contains(u',') && !text.startsWith(u'"')) return text;
    QString inner = text;
    inner.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + inner + u'"';
}

// ---- Reading

// The file is read as bytes: its numbers are ASCII, and only its text lines are decoded, as
// UTF-8 when the whole file is valid UTF-8, else as Windows-1252 (as every text file is read).

// The lines as views: CR LF, a lone CR and a lone LF each end a line, and a line end at the very
// end starts no further line.
std::vector<QByteArrayView> byte_lines(const QByteArray& bytes)
{
    std::vector<QByteArrayView> lines;
    const char* begin = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = begin[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(begin + start, i - start);
        if (c == '\r' && i + 1 < size && begin[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < size) lines.emplace_back(begin + start, size - start);
    return lines;
}

class LineReader {
public:
    explicit LineReader(const QByteArray& bytes) : lines_(byte_lines(bytes)), utf8_(is_valid_utf8(bytes)) {}

    QByteArrayView take()
    {
        if (next_ >= lines_.size()) {
            ++next_;  // the line that is missing
            raise(kInputPastEndOfFile, "Input past end of file");
        }
        return lines_[next_++];
    }
    // A line of one text: the caption, a title, a label format, a font's name.
    QString take_text()
    {
        QString text = text_of(take());
        check_text_size(text.size(), 0);
        return text;
    }
    // A line of comma-separated texts (the curves' names, the function curves), of which the
    // first `kept` are taken; those past them are not shown, and not looked at.
    std::vector<QString> take_texts(std::size_t kept)
    {
        std::vector<QString> texts = split_text_list(text_of(take()));
        if (texts.size() > kept) texts.resize(kept);
        for (std::size_t i = 0; i < texts.size(); ++i) check_text_size(texts[i].size(), i + 1);
        return texts;
    }
    QString text_of(QByteArrayView line) const
    {
        if (utf8_) return QString::fromUtf8(line);
        QString text(line.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < line.size(); ++i) text[i] = QChar(windows_1252_char(static_cast<unsigned char>(line[i])));
        return text;
    }
    std::size_t remaining() const { return lines_.size() - next_; }
    // The number of the line taken last, counted from 1.
    std::size_t line_number() const { return next_; }
    QByteArrayView peek(std::size_t ahead) const { return lines_[next_ + ahead]; }
    // The graph's columns (x and the curves) once line 4 is read, for naming the lines after 47.
    int columns = -1;

private:
    // A text of megabytes would hold the window for seconds while it is measured and drawn. Each
    // of a graph's texts is typed in a one-line box or named by a table's column, and neither
    // takes more characters than a problem's title box. `field` counts a list's texts from 1; 0
    // is a line of one text.
    void check_text_size(qsizetype size, std::size_t field) const
    {
        if (size <= kMaxTitleLength) return;
        const std::string most = std::to_string(kMaxTitleLength);
        std::string why = field == 0 ? "a text of at most " + most + " characters was expected, not one of "
                                     : "texts of at most " + most + " characters were expected, not one of ";
        why += std::to_string(size) + (field == 0 ? std::string(".") : " (text " + std::to_string(field) + ").");
        throw RuntimeError(RuntimeError::kUserError,
                           "Line " + std::to_string(next_) + " (" + line_contents(next_, columns) + "): " + why);
    }

    std::vector<QByteArrayView> lines_;
    bool utf8_;
    std::size_t next_ = 0;
};

// A double as the file writes it (or an older writer did: ".5", "1E-05"), blanks around it
// allowed; "nan" and "inf" with an optional sign as well. False when the text is no number.
bool parse_double(QByteArrayView field, double& value)
{
    field = trimmed_blanks(field);
    if (field.isEmpty()) return false;
    const char* first = field.data();
    const char* last = first + field.size();
    if (*first == '+') ++first;  // from_chars takes a minus sign only
    const auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as 0; too large is no number of the file.
        value = 0;
        return std::abs(std::strtod(std::string(first, last).c_str(), nullptr)) < 1;
    }
    return result.ec == std::errc() && result.ptr == last;
}

double file_double(QByteArrayView field)
{
    double value = 0;
    if (!parse_double(field, value)) type_mismatch(field, "a number within the range of numbers");
    return value;
}

int whole_number(double value, QByteArrayView field)
{
    const double rounded = round_half_even(value);
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max()))
        overflow("a whole number from " + std::to_string(std::numeric_limits<int>::min()) + " to " +
                 std::to_string(std::numeric_limits<int>::max()) + " was expected, not \"" + shown_field(trimmed_blanks(field)) +
                 "\".");
    return static_cast<int>(rounded);
}

int file_int(QByteArrayView field)
{
    double value = 0;
    if (!parse_double(field, value)) type_mismatch(field, "a whole number");
    return whole_number(value, field);
}

bool file_truth(QByteArrayView field)
{
    const QByteArrayView text = trimmed_blanks(field);
    if (text.compare("True", Qt::CaseInsensitive) == 0) return true;
    if (text.compare("False", Qt::CaseInsensitive) == 0) return false;
    double value = 0;
    if (!parse_double(text, value)) type_mismatch(field, "True or False");
    return value != 0;
}

// A count of lines 3 to 5: the number the line begins with (0 when none), as a whole number.
int leading_count(QByteArrayView line)
{
    try {
        return whole_number(leading_number(QString::fromLatin1(line)), line);
    } catch (const RuntimeError& failure) {
        if (failure.number() != RuntimeError::kOverflow) throw;
        return whole_number(std::numeric_limits<double>::infinity(), line);
    }
}

font_spec read_font(LineReader& in)
{
    font_spec font;
    font.bold = file_truth(in.take());
    font.italic = file_truth(in.take());
    font.name = trim_blanks_and_tabs(in.take_text());  // no font's name begins or ends with a blank
    // The size as written, fraction and all (a window's own fonts are 6.75 and 9.75 points), so
    // that a graph read and saved again is written as it was.
    const QByteArrayView field = in.take();
    const double size = file_double(field);
    if (!(size >= 1 && size <= kMaxFontPoints))
        refuse(in.line_number(), "a font of " + shown_field(trimmed_blanks(field)) +
                                     " points cannot be drawn; fonts are 1 to " + std::to_string(kMaxFontPoints) +
                                     " points.");
    font.size = size;
    return font;
}

// A label format, without the blanks and tabs a hand-edited file may have around it, that the
// axes can be labelled with: a pattern such as "0.00" or "0.00E-0".
QString read_label_format(LineReader& in)
{
    const QString format = trim_blanks_and_tabs(in.take_text());
    try {
        format_pattern(0.0, format);
    } catch (const std::invalid_argument&) {
        refuse(in.line_number(), "\"" + shown_field(format.toUtf8()) +
                                     "\" is no format for the axis labels; a format is written like 0.00 or 0.00E-0.");
    }
    return format;
}

// A count of lines 3 to 5 that a graph can hold: 0 up to the most given, when there is one.
int checked_count(LineReader& in, const char* things, int most)
{
    const int count = leading_count(in.take());
    if (count < 0 || (most >= 0 && count > most)) {
        std::string why = std::string("a graph cannot have ") + std::to_string(count) + ' ' + things;
        why += most >= 0 ? "; it holds at most " + std::to_string(most) + '.' : std::string(".");
        refuse(in.line_number(), why);
    }
    return count;
}

qsizetype field_count(QByteArrayView line) { return line.count(',') + 1; }

// A line width of the line just taken that its command allows.
int checked_line_width(LineReader& in, const char* line_kind)
{
    const int width = file_int(in.take());
    if (width < kMinLineWidth || width > kMaxLineWidth)
        refuse(in.line_number(), std::string("a ") + line_kind + " line " + std::to_string(width) +
                                     " wide cannot be drawn; lines are " + std::to_string(kMinLineWidth) + " to " +
                                     std::to_string(kMaxLineWidth) + " wide.");
    return width;
}

// "1 value" or "3 values".
std::string count_of(qsizetype count, const char* thing)
{
    return std::to_string(count) + ' ' + thing + (count == 1 ? "" : "s");
}

// The comma-separated fields of a line, one by one.
class Fields {
public:
    explicit Fields(QByteArrayView line) : line_(line) {}
    QByteArrayView next()
    {
        qsizetype comma = line_.indexOf(',', start_);
        if (comma < 0) comma = line_.size();
        const QByteArrayView field = line_.sliced(std::min(start_, line_.size()), std::max<qsizetype>(0, comma - start_));
        start_ = comma + 1;
        return field;
    }

private:
    QByteArrayView line_;
    qsizetype start_ = 0;
};

GraphFileContents read_graph_lines(LineReader& in);

}  // namespace

// ---- Text forms

QString shortest_number_text(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString printed_number(double value)
{
    if (value < 0) return u'-' + shortest_number_text(-value) + u' ';
    return u' ' + shortest_number_text(value == 0 ? 0.0 : value) + u' ';
}

QString text_list(const std::vector<QString>& values, int first, int last)
{
    QString line;
    for (int i = first; i <= last; ++i) {
        if (i > first) line += u',';
        const auto at = static_cast<std::size_t>(i);
        if (at < values.size()) line += quoted_if_needed(values[at]);
    }
    return line;
}

std::vector<QString> split_text_list(QStringView line)
{
    std::vector<QString> fields;
    qsizetype i = 0;
    const qsizetype size = line.size();
    while (true) {
        // A field in quotes ends at a lone quote followed by "," or the end of the line; anything
        // else after the closing quote makes it an ordinary field.
        if (i < size && line[i] == u'"') {
            QString inner;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < size) {
                if (line[j] == u'"') {
                    if (j + 1 < size && line[j + 1] == u'"') {
                        inner += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                inner += line[j++];
            }
            if (closed && (j + 1 == size || line[j + 1] == u',')) {
                fields.push_back(inner);
                if (j + 1 == size) return fields;
                i = j + 2;
                continue;
            }
        }
        const qsizetype comma = line.indexOf(u',', i);
        if (comma < 0) {
            fields.push_back(line.mid(i).toString());
            return fields;
        }
        fields.push_back(line.mid(i, comma - i).toString());
        i = comma + 1;
    }
}

// ---- The file

QByteArray graph_file_bytes(const GraphState& s, double window_height, double window_width, const QString& first_line)
{
    QByteArray out;
    const int columns = s.n_curves + 1;
    out.reserve(4096 + static_cast<qsizetype>(columns) * s.n_points * 24);  // a value's text and its comma
    append_line(out, first_line);
    append_line(out, s.graph_caption);
    append_line(out, QString::number(s.n_points));
    append_line(out, QString::number(s.n_curves));
    append_line(out, QString::number(s.n_functions));
    append_line(out, s.graph_title);
    append_line(out, s.graph_subtitle);
    append_line(out, QString::number(s.axis_ticks));
    append_line(out, QString::number(s.border_width));
    append_line(out, shortest_number_text(s.curve_width));
    for (const int margin : {s.margin_top, s.margin_left, s.margin_right, s.margin_bottom})
        append_line(out, printed_number(margin));
    // Places and sizes are whole twips, as the reader takes them and the window shows them: a
    // place a resize left between two is written as the twip it is shown at, so that the file
    // reads back as written and a graph opened and saved again is written as it was.
    for (const double place : {s.title_box.top, s.title_box.left, s.subtitle_box.top, s.subtitle_box.left,
                               s.legend_box.top, s.legend_box.left, window_height, window_width})
        append_line(out, printed_number(round_half_even(place)));
    for (const double bound : {s.y_min, s.y_max, s.x_min, s.x_max}) append_line(out, printed_number(bound));
    append_line(out, s.x_label_format);
    append_line(out, s.y_label_format);
    append_font(out, s.axis_font);
    append_font(out, s.title_font);
    append_font(out, s.subtitle_font);
    for (const bool flag : {s.x_zoom, s.y_zoom, s.sort_by_x, s.x_grid_lines, s.y_grid_lines, s.scatter_connected,
                            s.draw_points})
        append_line(out, truth_text(flag));
    for (int col = 1; col <= columns; ++col) {
        for (int p = 1; p <= s.n_points; ++p) {
            if (p > 1) out += ',';
            append_number(out, s.curve_data(col, p));
        }
        out += "\r\n";
    }
    append_line(out, text_list(s.curve_names, 1, columns));
    QString flags;
    for (int i = 1; i <= s.n_curves; ++i) {
        if (i > 1) flags += u',';
        const auto at = static_cast<std::size_t>(i);
        flags += truth_text(at < s.curve_visible.size() && s.curve_visible[at]);
    }
    append_line(out, flags);
    std::vector<QString> functions(s.func_curves.begin(), s.func_curves.end());
    append_line(out, text_list(functions, 1, s.n_functions));
    return out;
}

GraphFileContents read_graph_file(const QByteArray& file_bytes)
{
    // The lines are views into these bytes: a file of UTF-16 is read from its UTF-8.
    const QByteArray bytes = utf8_of_wide_text(file_bytes);
    LineReader in(bytes);
    try {
        return read_graph_lines(in);
    } catch (const RuntimeError& failure) {
        // A text that does not convert, a number beyond an int or a missing line is told with its
        // line and what the line should hold.
        const int number = failure.number();
        if (number != kTypeMismatch && number != RuntimeError::kOverflow && number != kInputPastEndOfFile) throw;
        if (failure.description().rfind("Line ", 0) == 0) throw;  // told with its line already
        const std::size_t line = in.line_number();
        std::string description = "Line " + std::to_string(line) + " (" + line_contents(line, in.columns) + "): ";
        description += number == kInputPastEndOfFile ? "the file ends before this line." : failure.description();
        throw RuntimeError(number, description);
    }
}

namespace {

GraphFileContents read_graph_lines(LineReader& in)
{
    GraphFileContents f;
    in.take();  // the marker line is the file-opening routine's business
    f.caption = in.take_text();
    f.n_points = checked_count(in, "points", -1);
    f.n_curves = checked_count(in, "curves", kMaxGraphCurves);
    in.columns = f.n_curves + 1;
    f.n_functions = checked_count(in, "function curves", kMaxFunctionCurves);
    f.title = in.take_text();
    f.subtitle = in.take_text();
    f.axis_ticks = file_int(in.take());
    // Each tick is drawn with its label: more than the window's own command allows would keep
    // the window drawing for ever.
    if (f.axis_ticks > kMaxAxisTicks)
        refuse(in.line_number(), "a graph cannot have " + std::to_string(f.axis_ticks) + " axis ticks; it has at most " +
                                     std::to_string(kMaxAxisTicks) + '.');
    // Wider lines than their commands allow would paint the picture black, slowly.
    f.border_width = checked_line_width(in, "border");
    f.curve_width = checked_line_width(in, "curve");
    // A margin below 0 is none the margin commands give, and one the window could never mend: they
    // take only margins within the plot box.
    for (int* margin : {&f.margin_top, &f.margin_left, &f.margin_right, &f.margin_bottom}) {
        *margin = file_int(in.take());
        if (*margin < 0 || *margin > kMaxMarginTwips)
            refuse(in.line_number(), "a margin of " + std::to_string(*margin) + " twips cannot be drawn; margins are 0 to " +
                                         std::to_string(kMaxMarginTwips) + " twips.");
    }
    for (int* place : {&f.title_top, &f.title_left, &f.subtitle_top, &f.subtitle_left, &f.legend_top, &f.legend_left})
        *place = file_int(in.take());
    for (const auto& [size, how] : {std::pair{&f.window_height, "high"}, std::pair{&f.window_width, "wide"}}) {
        *size = file_int(in.take());
        if (*size < 1)
            refuse(in.line_number(), "a window " + std::to_string(*size) + " twips " + how + " cannot be shown.");
    }
    for (double* bound : {&f.y_min, &f.y_max, &f.x_min, &f.x_max}) {
        *bound = file_double(in.take());
        if (!std::isfinite(*bound))
            refuse(in.line_number(), "an axis cannot end at " + shortest_number_text(*bound).toStdString() + '.');
        // Each axis is drawn over the span between its bounds: it needs one, and one that is a number.
        // A graph of no points (a window that holds none yet) draws no axes.
        const bool upper = bound == &f.y_max || bound == &f.x_max;
        if (!upper || f.n_points == 0) continue;
        const double lower = bound == &f.y_max ? f.y_min : f.x_min;
        const std::string axis = bound == &f.y_max ? "the y axis" : "the x axis";
        if (*bound == lower)
            refuse(in.line_number(), axis + " cannot end where it begins, at " +
                                         shortest_number_text(lower).toStdString() +
                                         "; its upper bound must differ from its lower bound.");
        if (!std::isfinite(*bound - lower))
            refuse(in.line_number(), axis + " from " + shortest_number_text(lower).toStdString() + " to " +
                                         shortest_number_text(*bound).toStdString() +
                                         " spans more than the range of numbers.");
    }
    f.x_label_format = read_label_format(in);
    f.y_label_format = read_label_format(in);
    f.axis_font = read_font(in);
    f.title_font = read_font(in);
    f.subtitle_font = read_font(in);
    for (bool* flag : {&f.x_zoom, &f.y_zoom, &f.sort_by_x, &f.x_grid_lines, &f.y_grid_lines, &f.scatter_connected,
                       &f.draw_points})
        *flag = file_truth(in.take());

    // The data lines must be there, each with a value for every point, before anything is made
    // that size; so damaged counts cannot ask for more memory than the file itself holds.
    const int columns = f.n_curves + 1;
    const int points = f.n_points;
    if (in.remaining() < static_cast<std::size_t>(columns)) {
        const std::size_t missing = in.line_number() + in.remaining() + 1;
        throw RuntimeError(kInputPastEndOfFile,
                           "Line " + std::to_string(missing) + " (" + line_contents(missing, columns) +
                               "): the file ends before this line; line 4 gives " + count_of(f.n_curves, "curve") +
                               ", whose values take " + count_of(columns, "line") + " from line " +
                               std::to_string(in.line_number() + 1) + '.');
    }
    for (int col = 0; col < columns; ++col) {
        const qsizetype values = field_count(in.peek(static_cast<std::size_t>(col)));
        if (points > 0 && values < points)
            refuse(in.line_number() + 1 + static_cast<std::size_t>(col),
                   count_of(values, "value") + " for the " + count_of(points, "point") + " of line 3.");
    }

    f.data = Mat(columns, points);
    for (int col = 1; col <= columns; ++col) {
        Fields values(in.take());
        for (int p = 1; p <= points; ++p) f.data(col, p) = file_double(values.next());
    }

    const std::vector<QString> names = in.take_texts(static_cast<std::size_t>(columns));
    f.names.assign(static_cast<std::size_t>(columns) + 1, QString());
    for (std::size_t col = 1; col <= static_cast<std::size_t>(columns) && col <= names.size(); ++col)
        f.names[col] = names[col - 1];

    const QByteArrayView flag_line = in.take();
    const int curves = f.n_curves;
    if (curves > 0 && field_count(flag_line) < curves)
        refuse(in.line_number(), count_of(field_count(flag_line), "visibility flag") + " for the " +
                                     count_of(curves, "curve") + " of line 4.");
    f.visible.assign(static_cast<std::size_t>(curves) + 1, false);
    Fields flags(flag_line);
    for (int i = 1; i <= curves; ++i) f.visible[static_cast<std::size_t>(i)] = file_truth(flags.next());

    const auto kept = static_cast<std::size_t>(f.n_functions);
    const std::vector<QString> functions = in.take_texts(kept);
    f.functions.assign(kept + 1, QString());
    for (std::size_t i = 1; i <= kept && i <= functions.size(); ++i) f.functions[i] = functions[i - 1];
    return f;
}

}  // namespace

}  // namespace kes
