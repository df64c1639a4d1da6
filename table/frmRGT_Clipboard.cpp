// The Edit, Format and Align menus: clipboard blocks, the title, cell fonts, colours and
// alignment, the digits of computed values and number patterns.

#include "table/frmRGT.h"

#include "app/BoxRefusal.h"
#include "app/EquationRows.h"
#include "app/ProblemWindow.h"
#include "app/basGeneral_Lib.h"
#include "app/basGridHelpers.h"
#include "app/basMain_Kes.h"
#include "expr/basParse.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "table/TableFile.h"
#include "table/PastedHeader.h"
#include "table/TableFormulas.h"

#include <QLineEdit>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace kes {

namespace {

constexpr int kCut = 0, kCopy = 1, kPaste = 2, kClear = 3;
constexpr int kMinDigits = 8, kMaxDigits = 22;

struct Block {
    int top, left, bottom, right;
};

Block normalised_selection(const Grid& grid)
{
    return {std::min(grid.Row(), grid.RowSel()), std::min(grid.Col(), grid.ColSel()),
            std::max(grid.Row(), grid.RowSel()), std::max(grid.Col(), grid.ColSel())};
}

void select(Grid& grid, int row, int col, int row_sel, int col_sel)
{
    grid.setRow(row);
    grid.setCol(col);
    grid.setRowSel(row_sel);
    grid.setColSel(col_sel);
}

}  // namespace

// ---- Edit menu --------------------------------------------------------------------------------

void frmRGT::mnuEditItem_Click(int index)
{
    switch (index) {
    case kCut:
    case kCopy:
    case kPaste:
    case kClear:
        // A copy, a paste refused for its size or emptying empty cells leaves the table as it is.
        if (grid_edit(index)) table_saved_ = false;
        invalidate_tab_setup(true);
        break;
    case 5: {
        mnuEditItem_Click(kCopy);
        const Block block = normalised_selection(*grdMain);
        QStringList names;
        for (int c = block.left; c <= block.right; ++c) names << grdMain->TextMatrix(0, c);
        clipboard().set_text(names.join(u'\t') + QStringLiteral("\r\n") + clipboard().text());
        break;
    }
    case 6:
        if (const std::optional<QString> title = ask_problem_title(table_title_)) {
            table_title_ = *title;
            table_saved_ = false;
        }
        break;
    default: break;
    }
    reload_editor();
}

bool frmRGT::grid_edit(int action)
{
    if (action < kCut || action > kClear) return false;
    bool changed = false;
    // Empties a data cell; a formula cell keeps its text.
    const auto empty_data_cell = [&](int r, int c) {
        if (column_has_formula(c)) return;
        changed = changed || !grdMain->textView(r, c).isEmpty();
        grdMain->setTextMatrix(r, c, QString());
        check_other_transpose_columns(r, c);
    };
    const int row = grdMain->Row(), col = grdMain->Col();
    const int row_sel = grdMain->RowSel(), col_sel = grdMain->ColSel();
    const FormulaCache::Batch batch(*formulas_);
    try {
        const Block block = normalised_selection(*grdMain);
        if (action == kCopy) {
            clipboard().clear();
            clipboard().set_text(grid_block_text(*grdMain, block.top, block.left, block.bottom, block.right));
        } else if (action == kCut) {
            // Each data cell is emptied right after it was copied, so a formula cell further
            // on in the row is copied as its recomputation left it.
            clipboard().clear();
            QString text;
            for (int r = block.top; r <= block.bottom; ++r) {
                for (int c = block.left; c <= block.right; ++c) {
                    text += grdMain->TextMatrix(r, c);
                    empty_data_cell(r, c);
                    if (c < block.right) text += u'\t';
                }
                if (r < block.bottom) text += QStringLiteral("\r\n");
            }
            clipboard().set_text(text);
        } else if (action == kClear) {
            for (int r = block.top; r <= block.bottom; ++r)
                for (int c = block.left; c <= block.right; ++c) empty_data_cell(r, c);
        } else {
            changed = paste_into_grid();
        }
        if (action == kCut || action == kClear) tell_formula_cells_kept(block.top, block.left, block.bottom, block.right);
    } catch (const std::exception&) {
        select(*grdMain, row, col, row_sel, col_sel);
        tell_illegal_edit_command();
    }
    return changed;
}

// A Cut or Clear leaves the cells of formula columns to their formulas: those that still show a
// value are told of, so that Delete on a formula column is not lost without a word. In a box, as
// Paste tells of them and as every refused command is told: a note beside the cell would pass
// unseen, hidden again as a menu closes and the window is activated.
void frmRGT::tell_formula_cells_kept(int top, int left, int bottom, int right)
{
    QStringList kept;
    for (int c = left; c <= right; ++c) {
        if (!column_has_formula(c)) continue;
        for (int r = top; r <= bottom; ++r) {
            if (grdMain->textView(r, c).isEmpty()) continue;
            kept << grdMain->TextMatrix(0, c);
            break;
        }
    }
    if (!kept.isEmpty())
        guide_message(formula_cells_note(kept, QStringLiteral("they keep their values")), MsgIcon::Exclamation);
}

namespace {

constexpr int kNamesListed = 6;  // columns a question lists by name; the rest are counted

// "a", "a and b", "a, b and c"; beyond kNamesListed the rest are counted ("... and 4 more").
QString listed(const QStringList& items)
{
    QStringList shown = items.mid(0, kNamesListed);
    const qsizetype more = items.size() - shown.size();
    if (more > 0) shown << QStringLiteral("%1 more").arg(more);
    if (shown.size() == 1) return shown.front();
    const QString last = shown.takeLast();
    return shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString quoted(const QString& text) { return u'"' + text + u'"'; }

}  // namespace

std::optional<std::vector<std::pair<int, QString>>> frmRGT::offer_header_line(const PastedBlock& pasted, int top,
                                                                               int left)
{
    const QStringList texts = header_line_texts(pasted);
    if (texts.isEmpty()) return std::nullopt;
    // The name every column has now, or will have once the paste has grown the table.
    const auto name_of = [this](int c) {
        return c < grdMain->Cols() ? grdMain->TextMatrix(0, c) : default_column_name(c);
    };
    const int last = std::max(grdMain->Cols() - 1, left + static_cast<int>(texts.size()) - 1);
    std::vector<std::pair<int, QString>> names;
    QStringList renames, quoted_texts;
    bool cleaned = false;
    for (qsizetype j = 0; j < texts.size(); ++j) {
        const int col = left + static_cast<int>(j);
        const QString& text = texts[j];
        if (text.isEmpty()) continue;
        quoted_texts << quoted(text);
        // A formula column keeps its cells, and so its name.
        const QString base = column_has_formula(col) ? QString() : column_name_from_text(text);
        if (base.isEmpty()) {
            renames << name_of(col) + QStringLiteral(" keeps its name");
            continue;
        }
        cleaned = cleaned || base != text;
        // Unique among the table's names and those taken before it, and no function's name, so
        // that a formula can still refer to it.
        const auto taken = [&](const QString& name) {
            if (is_function_name(name.toStdString())) return true;
            for (int c = 1; c <= last; ++c)
                if (c != col && trim_blanks(name_of(c)) == name) return true;
            return std::any_of(names.begin(), names.end(), [&](const auto& named) { return named.second == name; });
        };
        QString name = base;
        for (int n = 2; taken(name); ++n) name = base + u'_' + QString::number(n);
        cleaned = cleaned || name != base;
        renames << name_of(col) +
                       (name == name_of(col) ? QStringLiteral(" keeps its name") : QStringLiteral(" becomes ") + name);
        names.emplace_back(col, name);
    }
    const int lines = pasted.rows() - 1;
    QString question =
        QStringLiteral("The first line of the pasted text looks like column names: %1.").arg(listed(quoted_texts)) +
        u'\r' +
        QStringLiteral("Take it as the names of the columns (%1) and paste the %2 below it from row %3?")
            .arg(listed(renames), count_of(lines, QStringLiteral("line")) + QStringLiteral(" of readings"))
            .arg(top);
    if (cleaned)
        question += u'\r' + QStringLiteral("A column name begins with a letter, holds only letters, digits and \"_\", "
                                           "and is no other column's name.");
    question += u'\r' + QStringLiteral("No pastes every line into the cells as it stands, the first one included.");
    if (msg_box(question, MsgIcon::Question, QStringLiteral("Kestrane Guide"), MsgButtons::YesNo, 1) != MsgResult::Yes)
        return std::nullopt;
    return names;
}

// The clipboard's text laid out as a block from the selection's top-left corner: TAB ends a
// field, and a line end (CR LF, a lone CR or a lone LF) ends a field and a row. Formula cells
// are left as they are. A block that reaches past the table's last row or column makes the table
// grow to hold it, as a table file does; one that would make the table larger than a table may
// be is refused whole, with its size. A first line of names over lines of readings, as
// spreadsheets and loggers write them, may name the columns instead (the user is asked).
bool frmRGT::paste_into_grid()
{
    const Block block = normalised_selection(*grdMain);
    const PastedBlock pasted(clipboard().text());
    const qsizetype last_row = qsizetype{block.top} + pasted.rows() - 1;
    const qsizetype last_col = qsizetype{block.left} + pasted.widest() - 1;
    const qsizetype grown_rows = std::max<qsizetype>(last_row, grdMain->Rows() - 1);
    const qsizetype grown_cols = std::max<qsizetype>(last_col, grdMain->Cols() - 1);
    if ((grown_rows + 1) * (grown_cols + 1) > kMaxTableCells) {
        const QString row_word = QStringLiteral("row"), column_word = QStringLiteral("column");
        guide_message(QStringLiteral("The clipboard holds %1 and %2: pasted from row %3, column %4 it would make a "
                                     "table of %5 and %6, more than the %7 cells a table may hold. Nothing was pasted.")
                          .arg(count_of(pasted.rows(), row_word), count_of(pasted.widest(), column_word))
                          .arg(block.top)
                          .arg(block.left)
                          .arg(count_of(grown_rows, row_word), count_of(grown_cols, column_word))
                          .arg(kMaxTableCells),
                      MsgIcon::Exclamation);
        return false;
    }
    const std::optional<std::vector<std::pair<int, QString>>> names = offer_header_line(pasted, block.top, block.left);
    const int first_line = names ? 1 : 0;
    ensure_table_size(static_cast<int>(last_row) - first_line, static_cast<int>(last_col));

    bool changed = false;
    if (names) {
        for (const auto& [col, name] : *names) {
            if (grdMain->TextMatrix(0, col) == name) continue;
            // The names were made valid and unique: the table takes each (formulas follow it).
            changed = change_column_name(name, col) || changed;
        }
    }
    bool formula_cells = false;
    int refused = 0;  // fields that are no number, and the first of them
    int refused_row = 0, refused_col = 0;
    QString refused_text;
    int row = block.top, col = block.left;
    for (int i = first_line; i < pasted.rows(); ++i) {
        for (int j = 0; j < pasted.width(i); ++j) {
            row = block.top + i - first_line;
            col = block.left + j;
            const QStringView field = pasted.field(i, j);
            // The last field of a text that ends without a line end is written as it stands.
            const bool last_field = pasted.is_open_field(i, j);
            QString text = (last_field ? field : trim_blanks_view(field)).toString();
            // A field that is no number is told of wherever it was aimed, a formula cell included;
            // so is one value copied without a line end ("3,26" from a browser).
            if (!field.isEmpty() && !is_numeric_text(text)) {
                if (refused == 0) {
                    refused_row = row;
                    refused_col = col;
                    refused_text = trim_blanks(text);
                }
                ++refused;
            }
            if (!column_has_formula(col)) {
                changed = changed || grdMain->textView(row, col) != text;
                widen_column_for_text(col, text);
                grdMain->setTextMatrix(row, col, std::move(text));
            } else {
                formula_cells = true;
            }
            check_other_transpose_columns(row, col);
        }
    }

    select(*grdMain, block.top, block.left, block.top, block.left);
    if (refused > 0) {
        // The first refused field is named where it now stands, with the slip that explains it.
        const QString slip = number_slip_note(refused_text);
        const QString where =
            QStringLiteral("row %1 of column '%2'").arg(refused_row).arg(grdMain->TextMatrix(0, refused_col));
        const QString first = refused == 1
                                  ? QStringLiteral("R") + where.mid(1)
                                  : QStringLiteral("%1 cells hold no number; the first, %2,").arg(refused).arg(where);
        QString notice = QStringLiteral("Invalid numerical data cells were detected.") + u'\r' + first +
                         QStringLiteral(" holds ") + quoted(refused_text) +
                         (slip.isEmpty() ? QString() : QStringLiteral(", which ") + slip) + u'.';
        if (const QString note = tabs_separate_columns_note(pasted); !note.isEmpty()) notice += u'\r' + note;
        guide_message(notice, MsgIcon::Exclamation);
    }
    if (formula_cells)
        guide_message(QStringLiteral("Some destination cells contain formulas that can not be modified.") + u'\r' +
                          QStringLiteral("Note that some data has not been pasted in this action."),
                      MsgIcon::Exclamation);
    grdMain->setRowSel(row);
    grdMain->setColSel(col);
    return changed;
}

// ---- Format menu ------------------------------------------------------------------------------

void frmRGT::mnuFormatItem_Click(int index)
{
    switch (index) {
    case 0: choose_cell_font(); break;
    case 1: choose_cell_color(true); break;
    case 2: choose_cell_color(false); break;
    case 4: ask_calc_digits(); break;
    default:
        if (index >= 6 && index <= 12) {
            const MsgResult answer =
                msg_box(QStringLiteral("Data values may change or lose accuracy ! Do you want to continue ?"),
                        MsgIcon::Question, QStringLiteral("KESTRANE"), MsgButtons::YesNo, 2);
            if (answer == MsgResult::Yes) format_selection(mnuFormatItem(index)->text());
        }
        break;
    }
}

void frmRGT::choose_cell_font()
{
    QFont font(grdMain->CellFontName(), 9);
    font.setPointSizeF(grdMain->CellFontSize());
    font.setBold(grdMain->CellFontBold());
    font.setItalic(grdMain->CellFontItalic());
    // A cancelled dialog leaves the cell as it is.
    if (!dialogs().choose_font(font, QStringLiteral("Font"))) return;
    if (trim_blanks(font.family()).isEmpty()) return;
    grdMain->setFillStyle(GridFillStyle::Single);
    grdMain->setCellFontName(font.family());
    grdMain->setCellFontBold(font.bold());
    grdMain->setCellFontItalic(font.italic());
    if (font.pointSizeF() > 0) grdMain->setCellFontSize(font.pointSizeF());
}

void frmRGT::choose_cell_color(bool back)
{
    QColor color = back ? grdMain->CellBackColor() : grdMain->CellForeColor();
    if (!dialogs().choose_color(color, back ? QStringLiteral("Back color") : QStringLiteral("Fore color"))) return;
    grdMain->setFillStyle(GridFillStyle::Repeat);
    if (back)
        grdMain->setCellBackColor(color);
    else
        grdMain->setCellForeColor(color);
    grdMain->setFillStyle(GridFillStyle::Single);
}

void frmRGT::ask_calc_digits()
{
    const QString range = QString::number(kMinDigits) + QStringLiteral(" < n < ") + QString::number(kMaxDigits);
    std::optional<double> n;
    const std::optional<QString> answer = ask_until_accepted(
        QStringLiteral("Enter number of digits to represent calculated values. ") + u'\r' + range,
        QStringLiteral("KESTRANE"), QString::number(calc_num_digits_), [&](const QString& text) {
            // The whole answer is the number ("9 x" is not 9); one too large for a Double is no
            // number of digits either.
            n = start_value_number(text);
            if (n && *n >= kMinDigits && *n <= kMaxDigits) return true;
            guide_message(
                field_number_refusal(QStringLiteral("Number of digits must be in the interval: ") + range, text));
            return false;
        });
    // Cancel (or Escape) ends the command with the table as it was.
    if (!answer) return;
    calc_num_digits_ = static_cast<int>(round_half_even(*n));
    recalculate_formula_columns();  // also for the digits it had: OK recomputes every formula cell
}

void frmRGT::format_selection(const QString& pattern)
{
    const Block block = normalised_selection(*grdMain);
    for (int r = block.top; r <= block.bottom; ++r) {
        for (int c = block.left; c <= block.right; ++c) {
            const QString text = grdMain->TextMatrix(r, c);
            if (!is_numeric_text(text)) continue;
            const QString formatted = format_pattern(leading_number(text), pattern);
            widen_column_for_text(c, formatted);
            grdMain->setTextMatrix(r, c, formatted);
        }
    }
    reload_editor();
}

// ---- Align menu -------------------------------------------------------------------------------

void frmRGT::mnuAlignItem_Click(int index) { align_selection(index); }

void frmRGT::align_selection(int index)
{
    GridAlign align = GridAlign::LeftCenter;
    switch (index) {
    case 1: align = GridAlign::LeftCenter; break;
    case 2: align = GridAlign::CenterCenter; break;
    case 3: align = GridAlign::RightCenter; break;
    default: return;
    }
    grdMain->setFillStyle(GridFillStyle::Repeat);
    grdMain->setCellAlignment(align);
    grdMain->setFillStyle(GridFillStyle::Single);
}

}  // namespace kes
