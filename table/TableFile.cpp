#include "table/TableFile.h"

#include "app/basGeneral_Lib.h"
#include "app/ProblemFiles.h"
#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "platform/Grid.h"
#include "platform/TextFile.h"
#include "table/TableFormulas.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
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

    // The bytes not read yet.
    QByteArrayView rest() const { return bytes_.sliced(at_); }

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

// The lines of bytes, as LineReader counts them, closely enough to make room by: a line end is
// an LF, or a CR where the bytes hold no LF.
qsizetype count_lines(QByteArrayView bytes)
{
    const auto count = [bytes](char end) {
        qsizetype lines = 0;
        const char* p = bytes.data();
        const char* const stop = p + bytes.size();
        while ((p = static_cast<const char*>(std::memchr(p, end, static_cast<std::size_t>(stop - p))))) {
            ++lines;
            ++p;
        }
        return lines;
    };
    const qsizetype lf = count('\n');
    return (lf > 0 ? lf : count('\r')) + 1;
}

// The most fields of a data line, up to the "*" line or the end.
int widest_data_line(QByteArrayView data)
{
    LineReader lines(data);
    QByteArrayView line;
    qsizetype widest = 0;
    while (lines.next(line) && line != "*") widest = std::max(widest, line.count('\t') + 1);
    return static_cast<int>(std::min<qsizetype>(widest, std::numeric_limits<int>::max()));
}

}  // namespace

TableFileRead read_table_file(const QByteArray& bytes, TableFileContent& content, QString& fault,
                              int formula_digits)
{
    content = {};
    // A file of numbers is ASCII and read as it is; any other is decoded as every text file is
    // and read from its UTF-8.
    const bool ascii = reads_as_ascii(bytes);
    // The columns refer to their texts where they lie in these bytes, which they share: bytes
    // that are not the array's own (raw data) are copied first.
    const QByteArray utf8 = !ascii ? decode_text(bytes).toUtf8()
                            : bytes.capacity() > 0 || bytes.isEmpty() ? bytes
                                                                      : QByteArray(bytes.constData(), bytes.size());
    LineReader lines(utf8);
    QByteArrayView title, size, header;
    // The first three lines are read before the file is judged: a shorter file is a failed read,
    // whatever kind of document it might have been.
    if (!lines.next(title) || !lines.next(size) || !lines.next(header)) {
        fault = QStringLiteral("Input past end of file");
        return TableFileRead::Failed;
    }
    std::optional<TableSize> declared;
    try {
        // A report, whatever its second line, is the report window's.
        if (report_kind_of(text_of(title)) == DocumentKind::Unknown) declared = table_size_of_line(text_of(size));
    } catch (const RuntimeError& failure) {
        fault = QString::fromStdString(failure.description());
        return TableFileRead::Failed;
    }
    if (!declared) return TableFileRead::NotATable;
    content.title = text_of(title);
    content.declared_rows = declared->rows;
    const double declared_cols = declared->columns;
    const QByteArrayView data = lines.rest();
    // A header of more names than any line of the file fills (a damaged one naming tens of
    // thousands) would make a grid of that many columns for nothing: no save writes one.
    const int header_fields = header.isEmpty() ? 0 : static_cast<int>(header.count('\t')) + 1;
    if (header_fields > declared_cols) {
        const int widest = widest_data_line(data);
        if (header_fields > widest) {
            fault = QStringLiteral("the header on line 3 names %1 columns, where line 2 gives %2 and no data line "
                                   "fills more than %3")
                        .arg(header_fields)
                        .arg(number_text(declared_cols))
                        .arg(widest);
            return TableFileRead::Failed;
        }
    }
    // A text of megabytes in one cell is no name or value of a table, and would hold the window
    // while it is measured and drawn.
    if (header_fields > 0) {
        int col = 0;
        for_each_field(header, [&](int j, QByteArrayView field) {
            if (col > 0 || field.size() <= kMaxTableText) return;
            const QString text = text_of(field);
            if (text.left(text.indexOf(u'=')).size() > kMaxTableText) col = j + 1;  // the name, before its formula
        });
        if (col > 0) {
            fault = QStringLiteral("the name of column %1 on line 3 is longer than the %2 characters a cell may hold")
                        .arg(col)
                        .arg(kMaxTableText);
            return TableFileRead::Failed;
        }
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
    // Which columns hold formulas: their number cells are written as the window writes them.
    std::vector<char> is_formula(static_cast<std::size_t>(content.formulas.size()), 0);
    for (qsizetype j = 0; j < content.formulas.size(); ++j)
        is_formula[static_cast<std::size_t>(j)] = formula_digits > 0 && !content.formulas.at(j).isEmpty();
    // Room for every column's rows, made once in one block: columns that grow a row at a time
    // would be copied again and again, and fresh memory is dear. The texts stay in the file's
    // bytes; only those the reading changes take room of their own. Columns beyond those the
    // header names (or the first line holds) grow as they fill.
    const int rows_expected = static_cast<int>(std::min<qsizetype>(count_lines(data), kMaxTableCells));
    qsizetype columns_expected = content.names.size();
    if (columns_expected == 0) {
        LineReader first(data);
        QByteArrayView first_line;
        if (first.next(first_line)) columns_expected = for_each_field(first_line, [](int, QByteArrayView) {});
    }
    // Room only for a table that may be held: a damaged file's many names over many lines would
    // take gigabytes for a table that is refused.
    const bool room_for_all = rows_expected > 1 && columns_expected > 0 &&
                              (qsizetype{rows_expected} + 1) * (columns_expected + 1) <= kMaxTableCells;
    const std::shared_ptr<GridCellsBlock> block =
        room_for_all
            ? GridCellsBlock::make(static_cast<std::size_t>(columns_expected) * static_cast<std::size_t>(rows_expected + 1))
            : nullptr;
    std::string written;
    QByteArrayView line;
    bool starred = false;
    int last_width = 0;
    QByteArrayView last_data_line;
    int long_text_row = 0;
    int long_text_col = 0;
    while (lines.next(line)) {
        if (line == "*") {
            starred = true;
            break;
        }
        if (content.data_lines >= kMaxTableCells) break;  // refused below
        const int row = ++content.data_lines;
        const int width = for_each_field(line, [&](int j, QByteArrayView field) {
            if (field.isEmpty() || long_text_row > 0) return;
            if (field.size() > kMaxTableText && text_of(field).size() > kMaxTableText) {
                long_text_row = row;
                long_text_col = j + 1;
                return;
            }
            const auto at = static_cast<std::size_t>(j);
            if (at >= content.columns.size()) {
                const std::size_t first_new = content.columns.size();
                content.columns.resize(at + 1);
                for (std::size_t k = first_new; k <= at; ++k) {
                    content.columns[k].share_bytes(utf8);
                    if (room_for_all && static_cast<qsizetype>(k) < columns_expected)
                        content.columns[k].reserve(rows_expected + 1, 0, block);
                }
            }
            GridColumnTexts& column = content.columns[at];
            const bool formula = at < is_formula.size() && is_formula[at];
            if (ascii || is_ascii(field)) {
                const QLatin1StringView text(field.data(), field.size());
                if (!formula) {
                    column.append(row, text);
                } else if (plain_number_digits_text(text, formula_digits, written)) {
                    // A cell that already shows the number as the window would stays in the bytes.
                    const QLatin1StringView shown(written.data(), static_cast<qsizetype>(written.size()));
                    column.append(row, shown == text ? text : shown);
                } else {
                    const std::optional<QString> shown = formula_cell_text_of(text, formula_digits);
                    if (shown)
                        column.set(row, QStringView(*shown));
                    else
                        column.append(row, text);
                }
            } else {
                const QString text = text_of(field);
                const std::optional<QString> shown = formula ? formula_cell_text_of(text, formula_digits) : std::nullopt;
                column.set(row, QStringView(shown ? *shown : text));
            }
        });
        content.widest_line = std::max(content.widest_line, width);
        last_width = width;
        last_data_line = line;
        if (long_text_row > 0) break;
    }
    if (long_text_row > 0) {
        fault = QStringLiteral("the text in row %1, column %2 is longer than the %3 characters a cell may hold")
                    .arg(long_text_row)
                    .arg(long_text_col)
                    .arg(kMaxTableText);
        content = {};
        return TableFileRead::Failed;
    }
    for (GridColumnTexts& column : content.columns) column.squeeze();
    bool guesses_last = false;
    if (starred && lines.next(line)) {
        content.has_model_part = true;
        content.model = text_of(line);
        if (lines.next(line)) {
            content.guesses = text_of(line);
            guesses_last = lines.rest().isEmpty();
        }
    }
    for (const std::optional<QString>* text : {&content.model, &content.guesses}) {
        if (text->has_value() && (*text)->size() > kMaxTableText) {
            fault = QStringLiteral("the %1 after the \"*\" line is longer than the %2 characters it may have")
                        .arg(text == &content.model ? QStringLiteral("model") : QStringLiteral("guesses line"))
                        .arg(kMaxTableText);
            content = {};
            return TableFileRead::Failed;
        }
    }
    // The file's own columns: a grid wider than the file shows empty columns, which cost nothing.
    const qsizetype cells = (qsizetype{content.rows()} + 1) * (content.width() + 1);
    if (content.rows() >= kMaxTableCells || cells > kMaxTableCells) {
        fault = QStringLiteral("The table of %1 rows and %2 columns is larger than a table may be.")
                    .arg(content.rows())
                    .arg(content.width());
        content = {};
        return TableFileRead::Failed;
    }
    // Every save writes each row's fields up to the last column and "=" in each guess: a file
    // without them was cut short. So was one whose last line, a data row or the guesses, stops
    // inside its last value. A file without the "*" line and the model part is whole when its
    // rows are whole: the data end at the end of the file as they end at "*".
    const QString last_guess = content.guesses ? content.guesses->section(u'\t', -1) : QString();
    const bool guess_cut = content.guesses && !content.guesses->isEmpty() && !last_guess.contains(u'=');
    const bool ended = ends_with_line_end(utf8);
    bool value_cut = false;
    if (!starred && content.rows() > 0)
        value_cut = last_value_cut(ended, text_of(last_data_line.sliced(last_data_line.lastIndexOf('\t') + 1)));
    else if (guesses_last && last_guess.contains(u'='))
        value_cut = last_value_cut(ended, last_guess.mid(last_guess.indexOf(u'=') + 1));
    if (content.rows() < content.declared_rows) {
        content.ends_early = QStringLiteral("it holds %1 of the %2 rows its second line gives")
                                 .arg(content.rows())
                                 .arg(number_text(content.declared_rows));
    } else if (!starred && content.rows() > 0 && last_width < content.names.size()) {
        content.ends_early = QStringLiteral("its last row holds %1 of the %2 fields of its header")
                                 .arg(last_width)
                                 .arg(content.names.size());
    } else if (value_cut) {
        content.ends_early = cut_last_value_text();
    } else if (guess_cut) {
        content.ends_early = QStringLiteral("its last guess has no \"=\"");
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
