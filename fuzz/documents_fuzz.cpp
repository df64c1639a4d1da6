// Reading documents: decode_text, split_lines, recognise_document, and open_file routing the file
// to the window of its kind (offscreen, scripted dialogs, every window kind of the program
// registered). decode_text must be the decoding of the UTF-16 or UTF-32 a byte-order mark tells
// (or of UTF-16 written without one), else the UTF-8 or the Windows-1252 one; split_lines must keep
// every character but the line ends, and open_file must answer any file with a window or a
// message. A problem file goes to the window of its kind, which takes it (its path becomes the
// file's) or says why not, and a window made for a file it did not take is gone again; a text
// report must show the file's lines. A table window that took a
// file saves with Save As a file that reads back with the table's names, formulas, model and
// cells, and recomputes the file's formulas into numbers or "$Err!"; one that refused it keeps
// its table, title, path and saved state.
//
// Making windows costs far more than loading files. The problem windows live on from file to
// file, one of each kind, and each file of a problem kind opens into the window of its kind made
// active first, as open_file then reuses it; one report window shows every report. Report texts
// are cut at kMaxReportBytes, so that laying them out does not slow every run.
#include "app/WindowKinds.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "deq/frmDEQ.h"
#include "fuzz/FuzzSupport.h"
#include "graph/frmGraph.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "platform/Grid.h"
#include "platform/RichTextView.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TextFile.h"
#include "regression/RegressionPart.h"
#include "table/TableFile.h"
#include "table/TableFormulas.h"
#include "table/frmRGT.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QStringDecoder>

#include <cstdint>
#include <optional>

namespace {

constexpr qsizetype kMaxReportBytes = 4096;

void check_decoding(const QByteArray& bytes, const QString& text)
{
    if (const std::optional<QStringConverter::Encoding> wide = kes::wide_text_encoding(bytes)) {
        QStringDecoder decoder(*wide);  // its mark dropped
        KES_CONTRACT(text == QString(decoder.decode(bytes)));
        return;
    }
    QByteArray utf8 = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (bytes.isValidUtf8()) {
        KES_CONTRACT(text.toUtf8() == utf8);
        return;
    }
    KES_CONTRACT(text.size() == bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        KES_CONTRACT(text.at(i).unicode() == kes::windows_1252_char(static_cast<unsigned char>(bytes.at(i))));
}

void check_lines(const QString& text, const QStringList& lines)
{
    QString joined = text;
    joined.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    joined.replace(u'\r', u'\n');
    if (joined.endsWith(u'\n')) joined.chop(1);
    KES_CONTRACT(lines.join(u'\n') == joined);
}

// What a text report shows of the file's lines: each line as a line, the control characters
// but the tab left out, and a non-breaking space read back as a blank.
QString shown_report_text(const QStringList& lines)
{
    QString shown;
    for (const QChar c : lines.join(u'\n')) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1')
            shown += u'\n';
        else if (c == QChar::Nbsp)
            shown += u' ';
        else if (c.unicode() >= 0x20 || c == u'\n' || c == u'\t')
            shown += c;
    }
    return shown;
}

void register_document_kinds()
{
    // The smallest table the settings allow: a file's table is as large as the file makes it,
    // and a larger empty grid would cost every run more than its file.
    kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("table_cols"), 2);
    kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("table_rows"), 10);
    kes::register_report_window_kind();
    // One report window shows every report, hidden between files: a report window takes all it
    // shows from its file (caption, path, title, text), and making one costs many times more than
    // reading a file. Its loader stays the program's own.
    kes::WindowKindEntry report = *kes::window_kind_entry(kes::WindowKind::Solution);
    report.create = [] {
        static QPointer<QWidget> window;
        if (!window) window = new kes::frmSolution;
        return window.data();
    };
    kes::register_window_kind(kes::WindowKind::Solution, std::move(report));
    kes::register_graph_window_kind();
    kes::register_nle_window_kind();
    kes::register_deq_window_kind();
    kes::register_leq_window_kind();
    kes::register_rgt_window_kind();
    kes::install_regression_part();
}

std::optional<kes::WindowKind> problem_kind(kes::DocumentKind kind)
{
    switch (kind) {
    case kes::DocumentKind::Nonlinear: return kes::WindowKind::NLE;
    case kes::DocumentKind::Differential: return kes::WindowKind::DEQ;
    case kes::DocumentKind::Linear: return kes::WindowKind::LEQ;
    case kes::DocumentKind::DataTable: return kes::WindowKind::RGT;
    default: return std::nullopt;
    }
}

QWidget* window_of_kind(const kes::frmMDIKestrane& main_window, kes::WindowKind kind)
{
    for (QMdiSubWindow* frame : main_window.mdiArea->subWindowList())
        if (kes::kind_of(frame->widget()) == kind) return frame->widget();
    return nullptr;
}

int shown_windows(const kes::frmMDIKestrane& main_window)
{
    int shown = 0;
    for (const QMdiSubWindow* frame : main_window.mdiArea->subWindowList()) shown += frame->isVisible();
    return shown;
}

// The path of the document a problem or report window shows.
QString document_path(QWidget* window)
{
    if (auto* nle = qobject_cast<kes::frmNLE*>(window)) return nle->problem_path;
    if (auto* deq = qobject_cast<kes::frmDEQ*>(window)) return deq->problem_path();
    if (auto* leq = qobject_cast<kes::frmLEQ*>(window)) return leq->problem_path();
    if (auto* table = qobject_cast<kes::frmRGT*>(window)) return table->table_path();
    if (auto* report = qobject_cast<kes::frmSolution*>(window)) return report->report_path();
    return {};
}

// What a table window holds and saves, as far as a refused file must leave it alone.
struct TableState {
    QString title;
    QString path;
    bool saved = false;
    QByteArray bytes;

    explicit TableState(const kes::frmRGT& table)
        : title(table.table_title()), path(table.table_path()), saved(table.table_saved()), bytes(file_bytes(table))
    {}
    bool operator==(const TableState&) const = default;

    static QByteArray file_bytes(const kes::frmRGT& table)
    {
        std::vector<QString> formulas;
        for (int col = 0; col <= table.col_transpose_count(); ++col)
            formulas.push_back(table.get_col_transpose_functions(col));
        kes::TableFileExtras extras;
        extras.title = table.table_title();
        extras.model = table.txtNoneLinearModel->text();
        return kes::table_file_bytes(*table.grdMain, formulas, extras);
    }
};

// A taken table: what Save As writes reads back with the file's names, formulas and cells (the
// cells of a formula column as the window shows its numbers), and its model line.
void check_table_saved(kes::frmRGT& table, const kes::TableFileContent& content)
{
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();
    const QString saved_path = kes::fuzz::answer_next_save(*dialogs, QStringLiteral("saved.kes"));
    table.save_table_as();
    KES_CONTRACT(dialogs->save_answers.empty() && table.table_path() == saved_path && table.table_saved());
    const QByteArray saved = kes::fuzz::written_bytes(saved_path);
    kes::TableFileContent again;
    QString fault;
    int last_row = 0;
    int last_col = 0;
    kes::used_block(*table.grdMain, last_row, last_col);
    if (last_row == 0) return;  // no filled cell: written as "0  0 ", which names no table
    KES_CONTRACT(kes::read_table_file(saved, again, fault) == kes::TableFileRead::Table);
    KES_CONTRACT(again.rows() <= content.rows());
    for (int col = 1; col <= last_col; ++col) {
        const bool formula_column = !content.formulas.value(col - 1).isEmpty();
        if (col <= content.names.size()) {
            KES_CONTRACT(again.names.value(col - 1) == content.names.at(col - 1));
            KES_CONTRACT(again.formulas.value(col - 1) == content.formulas.at(col - 1));
        }
        for (int row = 1; row <= again.rows(); ++row) {
            const QString cell = content.field(row, col);
            const QString expected = formula_column && kes::is_numeric_text(cell)
                                         ? kes::formula_cell_text(kes::leading_number(cell), table.calc_num_digits())
                                         : cell;
            KES_CONTRACT(again.field(row, col) == expected);
        }
    }
    if (content.model) {
        QString model = *content.model;
        model.replace(u'\t', u' ');  // the writer's blank for a TAB, which would split the line
        KES_CONTRACT(again.model == model);
    }
}

// The file's formulas recomputed, as a change of the digits recomputes them: each formula cell
// holds a number or "$Err!", or stays empty.
void check_formulas_recomputed(kes::frmRGT& table)
{
    table.recalculate_formula_columns();
    for (int col = 1; col < table.grdMain->Cols(); ++col) {
        if (kes::trim_blanks(table.get_col_transpose_functions(col)).isEmpty()) continue;
        for (int row = 1; row < table.grdMain->Rows(); ++row) {
            const QString cell = table.grdMain->TextMatrix(row, col);
            KES_CONTRACT(cell.isEmpty() || cell == kes::kFormulaErrorText || kes::is_numeric_text(cell));
        }
    }
}

const char* const kExtensions[] = {".rtf", ".txt", ".kes", ".kgf", "", ".RTF"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384) return 0;
    kes::frmMDIKestrane* main_window = &kes::fuzz::shown_main_window(register_document_kinds);
    kes::ScriptedDialogs* dialogs = &kes::fuzz::window_harness_dialogs();

    QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    // A new name for every file, so that a window still holding the last one's path cannot pass
    // for one that took this one.
    static int run = 0;
    const QString name = QStringLiteral("document%1").arg(++run) + QLatin1String(kExtensions[data[0] % std::size(kExtensions)]);
    const QString path = kes::fuzz::temp_file_path(name);
    if (const kes::DocumentKind named = kes::recognise_document(path, {});
        (named == kes::DocumentKind::RichTextReport || named == kes::DocumentKind::PlainTextReport) &&
        bytes.size() > kMaxReportBytes)
        bytes.truncate(kMaxReportBytes);
    const QString text = kes::decode_text(bytes);
    check_decoding(bytes, text);
    const QStringList lines = kes::split_lines(text);
    check_lines(text, lines);
    const kes::DocumentKind kind = kes::recognise_document(path, lines);
    kes::fuzz::written_file(name, bytes);

    // The window of the file's kind is the active one, when there is one already.
    const std::optional<kes::WindowKind> window_kind = problem_kind(kind);
    const bool had_window = window_kind && window_of_kind(*main_window, *window_kind);
    if (had_window) main_window->show_window(window_of_kind(*main_window, *window_kind));
    const kes::frmRGT* table_before = qobject_cast<kes::frmRGT*>(main_window->active_child());
    const std::optional<TableState> table_state =
        window_kind == kes::WindowKind::RGT && table_before ? std::optional<TableState>(*table_before) : std::nullopt;

    dialogs->messages.clear();
    const int windows_before = shown_windows(*main_window);
    kes::open_file(path);
    const bool taken = document_path(main_window->active_child()) == path;
    const bool answered = taken || !dialogs->messages.empty() || shown_windows(*main_window) > windows_before ||
                          !main_window->statusBar()->currentMessage().isEmpty();
    KES_CONTRACT(answered);

    if (window_kind) {
        // Routed to the window of its kind, which took the file or said why not; a window made
        // for a file it did not take is gone again.
        QWidget* window = main_window->active_child();
        KES_CONTRACT(taken || !dialogs->messages.empty());
        if (taken || had_window)
            KES_CONTRACT(kes::kind_of(window) == window_kind);
        else
            KES_CONTRACT(!window_of_kind(*main_window, *window_kind));
        if (auto* table = qobject_cast<kes::frmRGT*>(window)) {
            kes::TableFileContent content;
            QString fault;
            if (kes::read_table_file(bytes, content, fault) == kes::TableFileRead::Table) {
                // A file cut short opens with what it holds, unsaved.
                KES_CONTRACT(table->table_path() == path && table->table_saved() == content.ends_early.isEmpty());
                check_table_saved(*table, content);
                check_formulas_recomputed(*table);
            } else if (table_state) {
                KES_CONTRACT(TableState(*table) == *table_state);
            }
        }
    }
    if (kind == kes::DocumentKind::PlainTextReport) {
        const auto* report = qobject_cast<kes::frmSolution*>(main_window->active_child());
        KES_CONTRACT(report && report->windowTitle() == path && report->report_path() == path);
        KES_CONTRACT(report->txtSolution->plain_text() == shown_report_text(lines));
    }

    // Graphs are made anew for every file and go; the report window and the problem windows stay
    // for the next file.
    for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList()) {
        const std::optional<kes::WindowKind> kept = kes::kind_of(frame->widget());
        if (kept != kes::WindowKind::Solution && (!kept || !kes::is_problem_kind(*kept)))
            delete frame;
    }
    QFile::remove(path);
    main_window->statusBar()->clearMessage();
    dialogs->messages.clear();
    // No event loop runs: the windows' posted events are handled here, or they pile up run by run.
    QCoreApplication::sendPostedEvents();
    return 0;
}
