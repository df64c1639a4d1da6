// The data table window with a table of 10^5 rows x 10 columns, one of them a formula column,
// shown at 800 x 600 on the offscreen platform: opening its file until the grid holds it, Calc
// digits (every formula cell computed again), Evaluate of one column in the column-definition
// dialog, saving, jumping to the last row with a repaint, pasting a block of the table's size
// over formula columns, and pasting it into a new window that grows to hold it. Beside the
// opening, the same bytes parsed as TAB-separated fields by libcsv with every number read by
// from_chars, as the floor of any reader; beside Calc digits and Evaluate, the same work with
// every formula evaluated from its whole text.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/basSettings.h"
#include "bench/bench_support.h"
#include "bench/big_table.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"
#include "table/TableFormulas.h"
#include "table/frmColTranspose.h"
#include "table/frmRGT.h"

#ifdef KES_HAVE_LIBCSV
#include <csv.h>
#endif

namespace {

constexpr int kDataRows = kes::bench::kBigTableRows;
constexpr int kDataCols = kes::bench::kBigTableCols;
constexpr int kWidth = 800, kHeight = 600;
using kes::bench::big_table_cell;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString table_path() { return folder().path() + QStringLiteral("/big.kes"); }

std::unique_ptr<kes::frmRGT> shown_window()
{
    auto window = std::make_unique<kes::frmRGT>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(kWidth, kHeight);
    window->show();
    QApplication::processEvents();
    return window;
}

std::unique_ptr<kes::frmRGT> loaded_window()
{
    auto window = shown_window();
    window->file_open(true, table_path());
    QApplication::processEvents();
    return window;
}

bool holds_big_table(const kes::frmRGT& window)
{
    return window.grdMain->Rows() == kDataRows + 1 && window.grdMain->TextMatrix(kDataRows, 1) == big_table_cell(kDataRows, 1);
}

void bench_open(benchmark::State& state)
{
    const auto window = shown_window();
    for (auto _ : state) {
        window->file_open(true, table_path());
        QApplication::processEvents();  // the grid's gathered repaint
    }
    if (!holds_big_table(*window)) state.SkipWithError("the table was not read");
}

// Times work done in a new window each time, until the window's gathered repaint; the window's
// making and deleting are not timed. True when every window ended holding the big table.
bool fills_new_windows(benchmark::State& state, const std::function<void(kes::frmRGT&)>& work)
{
    bool filled = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = shown_window();
        state.ResumeTiming();
        work(*window);
        QApplication::processEvents();
        state.PauseTiming();
        filled = filled && holds_big_table(*window);
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    return filled;
}

// The same into a new window each time, whose grid has no cells to write over.
void bench_open_new_window(benchmark::State& state)
{
    if (!fills_new_windows(state, [](kes::frmRGT& window) { window.file_open(true, table_path()); }))
        state.SkipWithError("the table was not read");
}

#ifdef KES_HAVE_LIBCSV
struct CsvCount {
    double sum = 0;
    long fields = 0;
};

void csv_field(void* text, std::size_t length, void* data)
{
    auto& count = *static_cast<CsvCount*>(data);
    double value = 0;
    const char* first = static_cast<const char*>(text);
    std::from_chars(first, first + length, value);
    count.sum += value;
    ++count.fields;
}

void bench_open_libcsv(benchmark::State& state)
{
    CsvCount count;
    for (auto _ : state) {
        QFile file(table_path());
        if (!file.open(QIODevice::ReadOnly)) break;
        const QByteArray bytes = file.readAll();
        csv_parser parser;
        csv_init(&parser, CSV_APPEND_NULL);
        csv_set_delim(&parser, '\t');
        count = {};
        csv_parse(&parser, bytes.constData(), static_cast<std::size_t>(bytes.size()), csv_field, nullptr, &count);
        csv_fini(&parser, csv_field, nullptr, &count);
        csv_free(&parser);
        benchmark::DoNotOptimize(count.sum);
    }
    if (count.fields < static_cast<long>(kDataRows) * kDataCols) state.SkipWithError("the fields were not read");
}
#endif

void bench_calc_digits(benchmark::State& state, bool whole_texts)
{
    const auto window = loaded_window();
    kes::use_text_evaluation_only(whole_texts);
    for (auto _ : state) window->recalculate_formula_columns();
    kes::use_text_evaluation_only(false);
    if (window->grdMain->TextMatrix(kDataRows, kDataCols) != kes::formula_cell_text(kes::bench::big_table_formula_value(kDataRows), 10))
        state.SkipWithError("the formula column was not computed");
}

void bench_evaluate(benchmark::State& state, bool whole_texts)
{
    const auto window = loaded_window();
    auto* dialog = new kes::frmColTranspose(window.get());
    window->grdMain->setCol(9);
    dialog->Form_Load();
    kes::use_text_evaluation_only(whole_texts);
    for (auto _ : state) {
        dialog->txtTranspose->setText(QStringLiteral("C01 * 3 - C02"));
        dialog->cmdOK_Click();
    }
    kes::use_text_evaluation_only(false);
    if (window->get_col_transpose_functions(9) != QLatin1String("C01 * 3 - C02"))
        state.SkipWithError("the column was not defined");
}

void bench_save(benchmark::State& state)
{
    const auto window = loaded_window();
    const QString path = folder().path() + QStringLiteral("/saved.kes");
    for (auto _ : state) window->write_table_file(path);
    if (QFile(path).size() < QFile(table_path()).size() / 2) state.SkipWithError("the table was not written");
}

void bench_jump_to_end(benchmark::State& state)
{
    const auto window = loaded_window();
    bool at_end = false;
    for (auto _ : state) {
        at_end = !at_end;
        const int row = at_end ? kDataRows : 1;
        window->grdMain->setRow(row);
        window->grdMain->setTopRow(row);
        QApplication::processEvents();
        window->repaint();
    }
    if (window->grdMain->Row() != kDataRows && window->grdMain->Row() != 1) state.SkipWithError("the row did not move");
}

// A copied range of the table's size whose rows hold the cells of the table's rows from
// first_row on.
QString copied_block(int first_row)
{
    QString block;
    for (int r = 0; r < kDataRows; ++r) {
        for (int c = 1; c <= kDataCols; ++c) {
            if (c > 1) block += u'\t';
            block += big_table_cell(first_row + r, c);
        }
        block += QStringLiteral("\r\n");
    }
    return block;
}

void bench_paste(benchmark::State& state)
{
    kes::ClipboardFake clipboard;
    const QString block = copied_block(2);
    const auto window = loaded_window();
    window->set_col_transpose_functions(5, QStringLiteral("C01 - C03"));
    for (auto _ : state) {
        clipboard.contents = block;
        window->grdMain->setRow(1);
        window->grdMain->setCol(1);
        window->grid_edit(2);
    }
    if (window->grdMain->TextMatrix(kDataRows, 1) != big_table_cell(kDataRows + 1, 1)) state.SkipWithError("not pasted");
}

// A copied range of the big table's size pasted into a new window of the settings' 300 rows,
// which grows to hold it.
void bench_paste_growing(benchmark::State& state)
{
    kes::ClipboardFake clipboard;
    clipboard.contents = copied_block(1);
    if (!fills_new_windows(state, [](kes::frmRGT& window) { window.grid_edit(2); }))
        state.SkipWithError("the table did not grow to hold the paste");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kes::init_settings(false);
    kes::ScriptedDialogs dialogs;  // the formula notices of the paste answer themselves
    if (!kes::bench::write_big_table(table_path())) return 1;

    benchmark::RegisterBenchmark("open", bench_open)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/new_window", bench_open_new_window)->Unit(benchmark::kMillisecond);
#ifdef KES_HAVE_LIBCSV
    benchmark::RegisterBenchmark("open/libcsv+from_chars", bench_open_libcsv)->Unit(benchmark::kMillisecond);
#endif
    benchmark::RegisterBenchmark("calc_digits", bench_calc_digits, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("calc_digits/whole_texts", bench_calc_digits, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("evaluate", bench_evaluate, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("evaluate/whole_texts", bench_evaluate, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save", bench_save)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jump_to_end", bench_jump_to_end)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("paste_over_formulas", bench_paste)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("paste_growing", bench_paste_growing)->Unit(benchmark::kMillisecond);
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;

    std::printf("\n%dx%d table, file %.1f MB\n", kDataRows, kDataCols, QFile(table_path()).size() / 1e6);
    std::printf("%-28s %10s %10s\n", "work", "ms", "aim ms");
    const struct {
        const char* name;
        double target_ms;  // 0: printed only
    } targets[] = {{"open", 500},        {"open/new_window", 500},       {"open/libcsv+from_chars", 0}, {"calc_digits", 300},
                   {"calc_digits/whole_texts", 0}, {"evaluate", 50}, {"evaluate/whole_texts", 0},
                   {"save", 300},        {"jump_to_end", 16},           {"paste_over_formulas/iterations:1", 0},
                   {"paste_growing", 500}};
    for (const auto& t : targets) {
        const kes::bench::RunFigures* figures = reporter.find(t.name);
        if (!figures) continue;
        if (t.target_ms > 0)
            std::printf("%-28s %10.1f %10.0f  %s\n", t.name, figures->ns / 1e6, t.target_ms,
                        figures->ns / 1e6 <= t.target_ms ? "met" : "MISSED");
        else
            std::printf("%-28s %10.1f %10s\n", t.name, figures->ns / 1e6, "-");
    }
    // Opening beside the floor of any reader of the same bytes, measured in this run: at most
    // twice its time.
    constexpr double kOpenAimRatio = 2.0;
    if (const kes::bench::RunFigures* floor = reporter.find("open/libcsv+from_chars")) {
        std::printf("\n%-28s %10s %12s %8s %8s\n", "opening", "ms", "libcsv ms", "ratio", "aim");
        for (const char* name : {"open", "open/new_window"})
            if (const kes::bench::RunFigures* open = reporter.find(name)) {
                const double ratio = open->ns / floor->ns;
                std::printf("%-28s %10.1f %12.1f %8.2f %8.1f  %s\n", name, open->ns / 1e6, floor->ns / 1e6, ratio,
                            kOpenAimRatio, ratio <= kOpenAimRatio ? "met" : "MISSED");
            }
    }
    return 0;
}
