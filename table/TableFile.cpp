#include "table/TableFile.h"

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

int TableFileContent::width() const
{
    qsizetype widest = names.size();
    for (const QStringList& row : rows) widest = std::max(widest, row.size());
    return static_cast<int>(widest);
}

bool read_table_file(const QStringList& lines, int grid_cols, TableFileContent& content, QString& fault)
{
    content = {};
    if (lines.size() < 3) {
        fault = QStringLiteral("Input past end of file");
        return false;
    }
    content.title = lines.at(0);
    // An empty header line names no column (the default names stay).
    if (!lines.at(2).isEmpty()) {
        for (const QString& field : lines.at(2).split(u'\t')) {
            const qsizetype equals = field.indexOf(u'=');
            content.names << (equals < 0 ? field : field.left(equals));
            content.formulas << (equals < 0 ? QString() : field.mid(equals + 1));
        }
    }
    qsizetype i = 3;
    for (; i < lines.size() && lines.at(i) != QLatin1String("*"); ++i) content.rows << lines.at(i).split(u'\t');
    if (i < lines.size() && i + 1 < lines.size()) {
        content.has_model_part = true;
        content.model = lines.at(i + 1);
        if (i + 2 < lines.size()) content.guesses = lines.at(i + 2);
    }
    const qsizetype cells = (content.rows.size() + 1) * (std::max(content.width(), grid_cols) + 1);
    if (content.rows.size() >= kMaxTableCells || cells > kMaxTableCells) {
        fault = QStringLiteral("The table of %1 rows and %2 columns is larger than a table may be.")
                    .arg(content.rows.size())
                    .arg(content.width());
        content = {};
        return false;
    }
    return true;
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
        for (int c = 1; c <= cols; ++c) {
            if (c > 1) text += kTab;
            text += file_field(grid.TextMatrix(r, c));
        }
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
