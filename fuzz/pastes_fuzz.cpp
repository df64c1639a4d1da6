// Clipboard texts pasted into the grids that take them: the data table, the linear equations'
// coefficients and the optimization rows (offscreen, scripted dialogs, an in-memory clipboard).
// The first byte chooses the window and the cell the paste starts at, the second how far the
// selection reaches; the rest is the clipboard's text (decode_text). The windows live on from
// paste to paste, each emptied first.
//
// A paste never fails inside ("illegal Edit command"). One that does not fit is refused with its
// size and changes no cell; any other writes each field where the block puts it (trimmed, but
// the last when no line end closed it; the data table leaves its formula cells alone and grows
// to take the block). Whatever a paste leaves, the window's Save As writes a file that opens
// again with the same cells, or says why it writes none (a coefficient beyond the range of
// numbers, an optimization row text holding "#").
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "fuzz/FuzzSupport.h"
#include "leq/LeqProblemFile.h"
#include "leq/frmLEQ.h"
#include "opt/OptAnalysis.h"
#include "opt/OptProblemFile.h"
#include "opt/frmOPT.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/TextFile.h"
#include "table/TableFile.h"
#include "table/frmRGT.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Cells = std::vector<QStringList>;

Cells cells_of(const kes::Grid& grid)
{
    Cells cells;
    for (int row = 0; row < grid.Rows(); ++row) {
        QStringList texts;
        for (int col = 0; col < grid.Cols(); ++col) texts << grid.TextMatrix(row, col);
        cells.push_back(texts);
    }
    return cells;
}

QString cell(const Cells& cells, int row, int col)
{
    return row < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(row)].value(col) : QString();
}

bool refused_as_too_large(const kes::ScriptedDialogs& dialogs)
{
    for (const kes::MessageBoxRequest& message : dialogs.messages)
        if (message.text.endsWith(QLatin1String("Nothing was pasted."))) return true;
    return false;
}

void check_no_inner_failure(const kes::ScriptedDialogs& dialogs)
{
    for (const kes::MessageBoxRequest& message : dialogs.messages)
        KES_CONTRACT(!message.text.contains(QLatin1String("illegal Edit command")));
}

// What a field becomes in its cell: trimmed of blanks, unless the end of the text closed it.
QString written(const kes::PastedBlock& pasted, int i, int j, bool trim)
{
    const QStringView field = pasted.field(i, j);
    return (pasted.is_open_field(i, j) || !trim ? field : kes::trim_blanks_view(field)).toString();
}

// Each field where the block puts it: the first row from (row, col), the others from column
// left. skipped_col tells the columns a paste leaves alone.
template <typename Skipped>
void check_fields(const Cells& after, const kes::PastedBlock& pasted, int row, int col, int left, bool trim,
                  const Skipped& skipped_col)
{
    for (int i = 0; i < pasted.rows(); ++i)
        for (int j = 0; j < pasted.width(i); ++j) {
            const int at_col = (i == 0 ? col : left) + j;
            if (!skipped_col(at_col)) KES_CONTRACT(cell(after, row + i, at_col) == written(pasted, i, j, trim));
        }
}

QString choose_file_to_save(kes::ScriptedDialogs& dialogs)
{
    return kes::fuzz::answer_next_save(dialogs, QStringLiteral("pasted.kes"));
}

// The lines of the file a save wrote.
QStringList saved_lines(const QString& path)
{
    QString text;
    KES_CONTRACT(kes::read_text_file(path, text));
    return kes::split_lines(text);
}

// One paste: the grid's cells before and after it, the block it pasted, and the selection's top
// row and left column.
struct Paste {
    Cells before;
    Cells after;
    kes::PastedBlock pasted;
    int top = 0;
    int left = 0;
    bool refused = false;  // as too large
};

// Selects from (row, col) as far as reach says, pastes with the window's command, and checks
// that nothing failed inside.
template <typename Command>
Paste paste(kes::Grid& grid, int row, int col, int reach, const Command& command, const kes::ScriptedDialogs& dialogs)
{
    grid.setRow(row);
    grid.setCol(col);
    grid.setRowSel(std::min(row + reach % 3, grid.Rows() - 1));
    grid.setColSel(std::min(col + reach / 3 % 2, grid.Cols() - 1));
    Paste done{cells_of(grid), {}, kes::PastedBlock(kes::clipboard().text()), std::min(grid.Row(), grid.RowSel()),
               std::min(grid.Col(), grid.ColSel())};
    command();
    check_no_inner_failure(dialogs);
    done.after = cells_of(grid);
    done.refused = refused_as_too_large(dialogs);
    if (done.refused) KES_CONTRACT(done.after == done.before);
    return done;
}

// ---- The data table

void paste_into_table(kes::ScriptedDialogs& dialogs, int start, int reach)
{
    static kes::frmRGT* table = [] {
        // The smallest table the settings allow: a paste makes it as large as it needs.
        kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("table_cols"), 2);
        kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("table_rows"), 10);
        return new kes::frmRGT;
    }();
    table->set_table_saved(true);
    KES_CONTRACT(table->new_table());
    // Column 2 computed from column 1: a paste leaves it alone.
    table->set_col_transpose_functions(2, QStringLiteral("C01 * 2"));
    table->put_underlines_for_formula_column_captions();
    // The block goes from the selection's top left corner.
    const Paste p = paste(*table->grdMain, 1 + start % 4, 1 + start / 4 % 2, reach, [] { table->grid_edit(2); }, dialogs);
    if (!p.refused) {
        KES_CONTRACT(table->grdMain->Rows() > p.top + p.pasted.rows() - 1);
        KES_CONTRACT(table->grdMain->Cols() > p.left + p.pasted.widest() - 1);
        check_fields(p.after, p.pasted, p.top, p.left, p.left, true, [](int c) { return c == 2; });
    }

    // Saved and read back: the filled block's cells as the grid holds them.
    const QString saved_path = choose_file_to_save(dialogs);
    table->save_table_as();
    int last_row = 0;
    int last_col = 0;
    kes::used_block(*table->grdMain, last_row, last_col);
    if (last_row == 0) return;
    kes::TableFileContent content;
    QString fault;
    KES_CONTRACT(kes::read_table_file(kes::fuzz::written_bytes(saved_path), content, fault) == kes::TableFileRead::Table);
    KES_CONTRACT(content.rows() == last_row && content.width() >= last_col);
    for (int r = 1; r <= last_row; ++r)
        for (int c = 1; c <= last_col; ++c) KES_CONTRACT(content.field(r, c) == cell(p.after, r, c));
}

// ---- The linear equations' coefficients

void paste_into_coefficients(kes::ScriptedDialogs& dialogs, int start, int reach)
{
    static kes::frmLEQ* leq = new kes::frmLEQ;
    leq->cmbNumEq->setCurrentIndex(start % 3);  // two, three or four equations
    leq->clean_grid();
    const int n = leq->equation_count();
    // The block's first row goes from the current cell, the others from the selection's left
    // column; the fields are written as they are.
    const int row = 1 + start / 3 % n;
    const int col = 1 + start / 3 / n % (n + 1);
    const Paste p = paste(*leq->grdMatrix, row, col, reach, [] { leq->mnuEditCoeffMatrixItem_Click(2); }, dialogs);
    if (!p.refused) check_fields(p.after, p.pasted, row, col, p.left, false, [](int) { return false; });

    // Saved and opened again: the same coefficients and constants, each kept as the file keeps a
    // number, as it was typed without the blanks around it ("04" stays 04), and an empty cell as
    // 0. A cell the reader would refuse (no number, or a number beyond the range of numbers) is
    // refused with its place, and nothing is written.
    const QString saved_path = choose_file_to_save(dialogs);
    dialogs.messages.clear();
    const bool saved = leq->save_problem_as();
    kes::LeqProblemFile shown;
    shown.n = n;
    for (int r = 1; r <= n; ++r) {
        QStringList coefficients;
        for (int c = 1; c <= n; ++c) coefficients << cell(p.after, r, c);
        shown.rows.push_back(coefficients);
        shown.beta << cell(p.after, r, n + 1);
    }
    if (kes::leq_problem_not_writable(shown)) {
        KES_CONTRACT(!saved && dialogs.messages.size() == 1 && !QFile::exists(saved_path));
        return;
    }
    KES_CONTRACT(saved);
    kes::LeqProblemFile problem;
    try {
        problem = kes::read_leq_file(saved_lines(saved_path));
    } catch (const kes::LeqFileError& refusal) {
        std::fprintf(stderr, "Saved problem refused: %s\n", refusal.what());
        KES_CONTRACT(!"a saved linear problem opens again");
    }
    // The same number, kept as typed: the value Solve reads from the cell, and, where the cell holds
    // a whole number text, that very text.
    const auto kept = [&p](const QString& read, int r, int c) {
        const QString typed = kes::trim_blanks_and_tabs(cell(p.after, r, c));
        const QString number = typed.isEmpty() ? QStringLiteral("0") : typed;
        KES_CONTRACT(kes::leading_number_in_range(read) == kes::leading_number_in_range(number));
        if (kes::is_numeric_text(typed)) KES_CONTRACT(read == typed);
    };
    KES_CONTRACT(problem.n == n);
    for (int r = 1; r <= n; ++r) {
        for (int c = 1; c <= n; ++c) kept(problem.rows.at(r - 1).at(c - 1), r, c);
        kept(problem.beta.at(r - 1), r, n + 1);
    }
}

// ---- The optimization rows

void paste_into_optimization(kes::ScriptedDialogs& dialogs, int start, int reach)
{
    static kes::frmOPT* opt = new kes::frmOPT;
    opt->clean_grid();
    opt->txtTarget->setPlainText(QStringLiteral("x^2"));
    // As the coefficients, but each field a separator closed is trimmed, and an empty clipboard
    // changes nothing.
    const int row = 1 + start % 8;
    const int col = start / 8 % 3;
    const Paste p = paste(*opt->grdOPT, row, col, reach, [] { opt->grid_clipboard_op(2); }, dialogs);
    if (kes::clipboard().text().isEmpty())
        KES_CONTRACT(p.after == p.before);
    else if (!p.refused)
        check_fields(p.after, p.pasted, row, col, p.left, true, [](int) { return false; });

    // Saved and opened again: every row the grid shows, texts and comments, empty ones between
    // them included. A text that holds a "#" is refused with its reason, and nothing is written.
    std::vector<kes::OptGridRow> grid_rows;
    for (int r = 1; r < static_cast<int>(p.after.size()); ++r)
        grid_rows.push_back({cell(p.after, r, 0), cell(p.after, r, 1), cell(p.after, r, 2)});
    const std::vector<kes::OptGridRow> rows = kes::opt_rows_to_write(grid_rows);
    const QString saved_path = choose_file_to_save(dialogs);
    dialogs.messages.clear();
    opt->save_problem_as();
    if (kes::opt_rows_not_writable(rows)) {
        KES_CONTRACT(dialogs.messages.size() == 1 && !QFile::exists(saved_path));
        return;
    }
    kes::OptFileProblem problem;
    QString fault;
    KES_CONTRACT(kes::read_opt_problem(saved_lines(saved_path), problem, fault));
    KES_CONTRACT(problem.rows.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        KES_CONTRACT(problem.rows[i].text == rows[i].text && problem.rows[i].comment == rows[i].comment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 4096) return 0;
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();
    static kes::ClipboardFake* clipboard = new kes::ClipboardFake;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));
    clipboard->contents = kes::decode_text(bytes);
    dialogs->messages.clear();
    const int start = data[0] / 3;
    switch (data[0] % 3) {
    case 0: paste_into_table(*dialogs, start, data[1]); break;
    case 1: paste_into_coefficients(*dialogs, start, data[1]); break;
    case 2: paste_into_optimization(*dialogs, start, data[1]); break;
    }
    KES_CONTRACT(dialogs->save_answers.empty());
    dialogs->messages.clear();
    dialogs->saves.clear();
    QCoreApplication::sendPostedEvents();
    return 0;
}
