#include "table/TableFile.h"

#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "platform/Grid.h"

#include <algorithm>

namespace kes {

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");

// A text as one field of a line: TABs and line breaks become blanks.
QString file_field(const QString& text)
{
    if (!text.contains(u'\t') && !text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString field = text;
    for (QChar& c : field)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return field;
}

QString formula_at(const std::vector<QString>& formulas, int col)
{
    return col < static_cast<int>(formulas.size()) ? formulas[static_cast<std::size_t>(col)] : QString();
}

}  // namespace

// The lines of a text one by one, without copying them.
class LineReader {
public:
    explicit LineReader(QStringView text) : text_(text) {}

    bool next(QStringView& line)
    {
        if (at_ >= text_.size()) return false;
        qsizetype end = at_;
        while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n') ++end;
        line = text_.mid(at_, end - at_);
        at_ = end;
        if (at_ < text_.size()) {
            if (text_[at_] == u'\r' && at_ + 1 < text_.size() && text_[at_ + 1] == u'\n') ++at_;
            ++at_;
        }
        return true;
    }

private:
    QStringView text_;
    qsizetype at_ = 0;
};

TableFileRead read_table_file(const QString& text, int grid_cols, TableFileContent& content, QString& fault)
{
    content = {};
    LineReader lines(text);
    QStringView title, size, header;
    // The first three lines are read before the file is judged: a shorter file is a failed read,
    // whatever kind of document it might have been.
    if (!lines.next(title) || !lines.next(size) || !lines.next(header)) {
        fault = QStringLiteral("Input past end of file");
        return TableFileRead::Failed;
    }
    try {
        if (!is_table_size_line(size.toString())) return TableFileRead::NotATable;
    } catch (const RuntimeError& failure) {
        fault = QString::fromStdString(failure.description());
        return TableFileRead::Failed;
    }
    content.title = title.toString();
    // An empty header line names no column (the default names stay).
    if (!header.isEmpty()) {
        for (const QStringView field : header.tokenize(u'\t')) {
            const qsizetype equals = field.indexOf(u'=');
            content.names << (equals < 0 ? field : field.left(equals)).toString();
            content.formulas << (equals < 0 ? QString() : field.mid(equals + 1).toString());
        }
    }
    QStringView line;
    bool starred = false;
    content.text = text;  // the fields are views into it
    while (lines.next(line)) {
        if (line == u"*") {
            starred = true;
            break;
        }
        if (content.rows() >= kMaxTableCells) break;  // refused below
        int width = 0;
        for (const QStringView field : line.tokenize(u'\t')) {
            content.fields.push_back(field);
            ++width;
        }
        content.row_start.push_back(static_cast<qsizetype>(content.fields.size()));
        content.widest_row = std::max(content.widest_row, width);
    }
    if (starred && lines.next(line)) {
        content.has_model_part = true;
        content.model = line.toString();
        if (lines.next(line)) content.guesses = line.toString();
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
            if (grid.TextMatrix(r, c).isEmpty()) continue;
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

    QString text;
    text.reserve(static_cast<qsizetype>(rows) * cols * 12 + 256);
    text += file_field(extras.title) + kLineEnd;
    text += QString::number(rows) + QStringLiteral("  ") + QString::number(cols) + u' ' + kLineEnd;
    for (int c = 1; c <= cols; ++c) {
        if (c > 1) text += kTab;
        text += file_field(grid.TextMatrix(0, c));
        const QString formula = formula_at(formulas, c);
        if (!formula.isEmpty()) text += u'=' + file_field(formula);
    }
    text += kLineEnd;
    for (int r = 1; r <= rows; ++r) {
        const qsizetype line_start = text.size();
        for (int c = 1; c <= cols; ++c) {
            if (c > 1) text += kTab;
            text += file_field(grid.TextMatrix(r, c));
        }
        // A line of a lone "*" would end the data on reading: the TAB gives it an empty second
        // cell, which the reader takes as a data line like any other.
        if (QStringView(text).sliced(line_start) == u"*") text += kTab;
        text += kLineEnd;
    }
    text += QStringLiteral("*") + kLineEnd;
    text += file_field(extras.model) + kLineEnd;
    QStringList guesses;
    for (const QString& guess : extras.guesses) guesses << file_field(guess);
    text += guesses.join(kTab) + kLineEnd;
    return text.toUtf8();
}

}  // namespace kes
