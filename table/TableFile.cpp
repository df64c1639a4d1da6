#include "table/TableFile.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "platform/Grid.h"
#include "platform/TextFile.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kes {

namespace {

// A text as one field of a line, in UTF-8: TABs and line breaks become blanks.
QByteArray file_field(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return text.toUtf8();
}

// Appends a cell's text as file_field writes it; the text of a number goes as it is.
void append_field(QByteArray& line, QAnyStringView text)
{
    const bool as_it_is = text.visit([&line](auto view) {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            for (const char c : view)
                if (static_cast<unsigned char>(c) >= 0x80 || c == '\t' || c == '\r' || c == '\n') return false;
            line.append(view.data(), view.size());
            return true;
        } else {
            return false;
        }
    });
    if (!as_it_is) line += file_field(text.toString());
}

QString formula_at(const std::vector<QString>& formulas, int col)
{
    return col < static_cast<int>(formulas.size()) ? formulas[static_cast<std::size_t>(col)] : QString();
}

// The lines of UTF-8 bytes one by one, without copying them.
class LineReader {
public:
    explicit LineReader(QByteArrayView bytes) : bytes_(bytes) {}

    bool next(QByteArrayView& line)
    {
        if (at_ >= bytes_.size()) return false;
        const char* const begin = bytes_.data() + at_;
        const auto rest = static_cast<std::size_t>(bytes_.size() - at_);
        // The line ends at its first CR or LF: the first LF, unless a CR comes before it.
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', rest));
        const std::size_t searched = lf ? static_cast<std::size_t>(lf - begin) : rest;
        const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', searched));
        const char* end = cr ? cr : (lf ? lf : begin + rest);
        line = QByteArrayView(begin, end - begin);
        at_ += end - begin;
        if (at_ < bytes_.size()) {
            if (bytes_[at_] == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n') ++at_;
            ++at_;
        }
        return true;
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

// Calls take(field) for each TAB-separated field of line, empty ones included; their count.
template <typename Take>
int for_each_field(QByteArrayView line, Take take)
{
    int count = 0;
    const char* p = line.data();
    const char* const end = p + line.size();
    while (true) {
        const auto* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
        const char* field_end = tab ? tab : end;
        take(count++, QByteArrayView(p, field_end - p));
        if (!tab) return count;
        p = tab + 1;
    }
}

QString text_of(QByteArrayView utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TableFileRead read_table_file(const QByteArray& bytes, int grid_cols, TableFileContent& content, QString& fault)
{
    content = {};
    // A file of numbers is ASCII and read as it is; any other is decoded as every text file is
    // and read from its UTF-8.
    const bool ascii = is_ascii(bytes);
    const QByteArray utf8 = ascii ? bytes : decode_text(bytes).toUtf8();
    LineReader lines(utf8);
    QByteArrayView title, size, header;
    // The first three lines are read before the file is judged: a shorter file is a failed read,
    // whatever kind of document it might have been.
    if (!lines.next(title) || !lines.next(size) || !lines.next(header)) {
        fault = QStringLiteral("Input past end of file");
        return TableFileRead::Failed;
    }
    try {
        if (!is_table_size_line(text_of(size))) return TableFileRead::NotATable;
    } catch (const RuntimeError& failure) {
        fault = QString::fromStdString(failure.description());
        return TableFileRead::Failed;
    }
    content.title = text_of(title);
    {
        const QString size_line = text_of(size);
        content.declared_rows = leading_number(size_line.left(size_line.indexOf(u' ') + 1));
    }
    // An empty header line names no column (the default names stay).
    if (!header.isEmpty()) {
        for_each_field(header, [&content](int, QByteArrayView field) {
            const QString text = text_of(field);
            const qsizetype equals = text.indexOf(u'=');
            content.names << (equals < 0 ? text : text.left(equals));
            content.formulas << (equals < 0 ? QString() : text.mid(equals + 1));
        });
    }
    QByteArrayView line;
    bool starred = false;
    while (lines.next(line)) {
        if (line == "*") {
            starred = true;
            break;
        }
        if (content.data_lines >= kMaxTableCells) break;  // refused below
        const int row = ++content.data_lines;
        const int width = for_each_field(line, [&content, row, ascii](int j, QByteArrayView field) {
            if (field.isEmpty()) return;
            if (static_cast<std::size_t>(j) >= content.columns.size()) content.columns.resize(static_cast<std::size_t>(j) + 1);
            GridColumnTexts& column = content.columns[static_cast<std::size_t>(j)];
            if (ascii || is_ascii(field))
                column.set(row, QLatin1StringView(field.data(), field.size()));
            else
                column.set(row, QStringView(text_of(field)));
        });
        content.widest_line = std::max(content.widest_line, width);
    }
    if (starred && lines.next(line)) {
        content.has_model_part = true;
        content.model = text_of(line);
        if (lines.next(line)) content.guesses = text_of(line);
    }
    const qsizetype cells = (qsizetype{content.rows()} + 1) * (std::max(content.width(), grid_cols) + 1);
    if (content.rows() >= kMaxTableCells || cells > kMaxTableCells) {
        fault = QStringLiteral("The table of %1 rows and %2 columns is larger than a table may be.")
                    .arg(content.rows())
                    .arg(content.width());
        content = {};
        return TableFileRead::Failed;
    }
    return TableFileRead::Table;
}

void used_block(const Grid& grid, int& last_row, int& last_col)
{
    last_row = 0;
    last_col = 0;
    for (int c = 1; c < grid.Cols(); ++c) {
        for (int r = grid.Rows() - 1; r > 0; --r) {
            if (grid.textView(r, c).isEmpty()) continue;
            last_row = std::max(last_row, r);
            last_col = c;
            break;
        }
    }
}

QByteArray table_file_bytes(const Grid& grid, const std::vector<QString>& formulas, const TableFileExtras& extras)
{
    int rows = 0;
    int cols = 0;
    used_block(grid, rows, cols);

    QByteArray text;
    text.reserve(static_cast<qsizetype>(rows) * cols * 12 + 256);
    text += file_field(extras.title) + "\r\n";
    text += QByteArray::number(rows) + "  " + QByteArray::number(cols) + " \r\n";
    for (int c = 1; c <= cols; ++c) {
        if (c > 1) text += '\t';
        append_field(text, grid.textView(0, c));
        const QString formula = formula_at(formulas, c);
        if (!formula.isEmpty()) text += '=' + file_field(formula);
    }
    text += "\r\n";
    for (int r = 1; r <= rows; ++r) {
        const qsizetype line_start = text.size();
        for (int c = 1; c <= cols; ++c) {
            if (c > 1) text += '\t';
            append_field(text, grid.textView(r, c));
        }
        // A line of a lone "*" would end the data on reading: the TAB gives it an empty second
        // cell, which the reader takes as a data line like any other.
        if (QByteArrayView(text).sliced(line_start) == "*") text += '\t';
        text += "\r\n";
    }
    text += "*\r\n";
    text += file_field(extras.model) + "\r\n";
    for (qsizetype i = 0; i < extras.guesses.size(); ++i) {
        if (i > 0) text += '\t';
        text += file_field(extras.guesses.at(i));
    }
    text += "\r\n";
    return text;
}

}  // namespace kes
