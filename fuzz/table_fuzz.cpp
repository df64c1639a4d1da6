// The data table file, read as the table window reads it: the bytes after the first are the
// file's (read_table_file). A refusal says why and keeps nothing; an accepted table keeps within
// its cell limit; and a table read, put in a grid and written as the window writes it reads back with the
// same cells, captions, formulas, model and guesses (those of the filled block's columns).
#include "fuzz/FuzzSupport.h"
#include "platform/Grid.h"
#include "table/TableFile.h"

#include <algorithm>
#include <cstdint>

namespace {

// Larger tables are read and checked, but not written back: the grid would make each run slow.
constexpr qsizetype kMaxRewrittenCells = 20000;

// What the writer makes of a text: a TAB or a line break would split the file's lines.
QString as_written(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return text;
}

QString at(const QStringList& texts, int index) { return index < texts.size() ? texts.at(index) : QString(); }

void check_kept_nothing(const kes::TableFileContent& content)
{
    KES_CONTRACT(content.rows() == 0 && content.names.isEmpty() && content.formulas.isEmpty());
    KES_CONTRACT(content.columns.empty() && content.width() == 0 && !content.has_model_part);
}

void check_rewritten(const kes::TableFileContent& content)
{
    static kes::Grid* grid = new kes::Grid;
    const int width = content.width();
    grid->setRows(1);
    grid->setCols(1);
    grid->setRows(content.rows() + 1);
    grid->setCols(width + 1);
    std::vector<QString> formulas(static_cast<std::size_t>(width) + 1);
    for (int col = 1; col <= content.names.size(); ++col) {
        grid->setTextMatrix(0, col, content.names.at(col - 1));
        formulas[static_cast<std::size_t>(col)] = content.formulas.at(col - 1);
    }
    for (int row = 1; row <= content.rows(); ++row)
        for (int col = 1; col <= width; ++col) grid->setTextMatrix(row, col, content.field(row, col));
    kes::TableFileExtras extras;
    extras.title = content.title;
    extras.model = content.model.value_or(QString());
    if (content.guesses && !content.guesses->isEmpty()) extras.guesses = content.guesses->split(u'\t');

    int rows = 0;
    int cols = 0;
    kes::used_block(*grid, rows, cols);
    // A table without a filled cell is written with the size "0  0 ", which names no table: the
    // file goes to the general opener, as the window's own tests expect.
    if (rows == 0) return;
    kes::TableFileContent again;
    QString fault;
    KES_CONTRACT(kes::read_table_file(kes::table_file_bytes(*grid, formulas, extras), again, fault) ==
                 kes::TableFileRead::Table);
    KES_CONTRACT(again.title == as_written(content.title));
    KES_CONTRACT(again.rows() == rows);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= again.width(); ++col)
            KES_CONTRACT(col <= cols ? again.field(row, col) == content.field(row, col) : again.field(row, col).isEmpty());
    for (int col = 0; col < cols; ++col) {
        KES_CONTRACT(at(again.names, col) == at(content.names, col));
        KES_CONTRACT(at(again.formulas, col) == at(content.formulas, col));
    }
    if (content.has_model_part) {
        KES_CONTRACT(again.model == as_written(*content.model));
        KES_CONTRACT(again.guesses.value_or(QString()) == content.guesses.value_or(QString()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 65536) return 0;
    kes::fuzz::start_offscreen_application();
    // The first byte once gave the grid's width, which no longer counts: it is passed over, so
    // that the corpus keeps its meaning.
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    kes::TableFileContent content;
    QString fault;
    switch (kes::read_table_file(bytes, content, fault)) {
    case kes::TableFileRead::NotATable: return 0;
    case kes::TableFileRead::Failed:
        KES_CONTRACT(!fault.isEmpty());
        check_kept_nothing(content);
        return 0;
    case kes::TableFileRead::Table: break;
    }
    KES_CONTRACT(content.names.size() == content.formulas.size());
    KES_CONTRACT((qsizetype{content.rows()} + 1) * (content.width() + 1) <= kes::kMaxTableCells);
    KES_CONTRACT(content.has_model_part || (!content.model && !content.guesses));
    KES_CONTRACT(content.model || !content.guesses);
    for (const QString& name : content.names) KES_CONTRACT(!name.contains(u'=') && !name.contains(u'\t'));
    for (int row = 1; row <= content.rows(); ++row)
        for (int col = 1; col <= content.width(); ++col) {
            const QString field = content.field(row, col);
            KES_CONTRACT(!field.contains(u'\t') && !field.contains(u'\r') && !field.contains(u'\n'));
        }
    if (qsizetype{content.rows()} * content.width() <= kMaxRewrittenCells) check_rewritten(content);
    // No event loop runs: the grid's posted events are handled here, or they pile up run by run.
    QCoreApplication::sendPostedEvents();
    return 0;
}
