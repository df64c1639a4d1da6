// The grid with a large table, 10^5 data rows x 10 data columns plus the fixed row and column,
// shown at 800 x 600 on the offscreen platform: making the cell space, writing every text and
// the row numbers, the heap that takes, reading every text back, inserting a row at the top and
// renumbering, and scrolling to the last row with a repaint. The same steps on a bare QTableView
// over a trivial model of text columns give the floor that any grid over Qt's views stands on.

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QList>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "bench/bench_support.h"
#include "platform/Grid.h"

namespace {

constexpr int kDataRows = 100000;
constexpr int kDataCols = 10;
constexpr int kRows = kDataRows + 1;  // with the fixed row
constexpr int kCols = kDataCols + 1;  // with the fixed column of row numbers
constexpr int kWidth = 800, kHeight = 600;

// A number text of about ten characters, as the data table shows its values.
QString cell_text(int row, int col) { return QString::number(row * 0.5 + col * 1e-3, 'f', 4); }

double heap_in_use_mb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Times loads of a table: make gives a shown empty one, size makes its cell space and fill
// writes every text. Counters: the two parts in ms, and the heap the loaded table holds. A load
// before the timed ones leaves the heap as later loads meet it, for grid and floor alike.
template <typename Make, typename Size, typename Fill>
void bench_load(benchmark::State& state, Make make, Size size, Fill fill)
{
    {
        auto warm_up = make();
        size(*warm_up);
        fill(*warm_up);
    }
    double size_s = 0, texts_s = 0, heap_mb = 0;
    for (auto _ : state) {
        auto table = make();
        const double heap_before = heap_in_use_mb();
        const auto start = Clock::now();
        size(*table);
        size_s += seconds_since(start);
        const auto texts_start = Clock::now();
        fill(*table);
        texts_s += seconds_since(texts_start);
        state.SetIterationTime(seconds_since(start));
        heap_mb += heap_in_use_mb() - heap_before;
        QApplication::processEvents();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["size_ms"] = size_s / n * 1e3;
    state.counters["texts_ms"] = texts_s / n * 1e3;
    state.counters["heap_MB"] = heap_mb / n;
}

// ---- the grid ---------------------------------------------------------------------------------

std::unique_ptr<kes::Grid> shown_grid()
{
    auto grid = std::make_unique<kes::Grid>();
    grid->resize(kWidth, kHeight);
    grid->show();
    QApplication::processEvents();
    return grid;
}

void size_grid(kes::Grid& grid)
{
    grid.setRows(kRows);
    grid.setCols(kCols);
}

void fill_grid(kes::Grid& grid)
{
    for (int r = 1; r < kRows; ++r) {
        grid.setTextMatrix(r, 0, QString::number(r));
        for (int c = 1; c < kCols; ++c) grid.setTextMatrix(r, c, cell_text(r, c));
    }
}

// As a loader that gathers the rows it reads and writes them at once.
void fill_grid_by_block(kes::Grid& grid)
{
    QList<QStringList> rows;
    rows.reserve(kDataRows);
    for (int r = 1; r < kRows; ++r) {
        QStringList texts{QString::number(r)};
        texts.reserve(kCols);
        for (int c = 1; c < kCols; ++c) texts << cell_text(r, c);
        rows << texts;
    }
    grid.setTextBlock(1, 0, rows);
}

void bench_grid_load(benchmark::State& state) { bench_load(state, shown_grid, size_grid, fill_grid); }
void bench_grid_load_block(benchmark::State& state) { bench_load(state, shown_grid, size_grid, fill_grid_by_block); }

// A loaded table as a window shows it once the events of loading have run.
std::unique_ptr<kes::Grid> loaded_grid()
{
    auto grid = shown_grid();
    size_grid(*grid);
    fill_grid(*grid);
    QApplication::processEvents();
    return grid;
}

void bench_grid_read(benchmark::State& state)
{
    auto grid = loaded_grid();
    for (auto _ : state) {
        qsizetype length = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) length += grid->TextMatrix(r, c).size();
        benchmark::DoNotOptimize(length);
    }
}

// The row taken out again after each timed insert, so every insert meets the same table.
void bench_grid_insert(benchmark::State& state)
{
    auto grid = loaded_grid();
    for (auto _ : state) {
        const auto start = Clock::now();
        grid->AddItem(QString(), 1);
        for (int r = 1; r < grid->Rows(); ++r) grid->setTextMatrix(r, 0, QString::number(r));
        state.SetIterationTime(seconds_since(start));
        grid->RemoveItem(1);
    }
}

// Alternates between the first and the last row, so every iteration really scrolls.
void bench_grid_scroll(benchmark::State& state)
{
    auto grid = loaded_grid();
    bool at_top = true;
    for (auto _ : state) {
        grid->setTopRow(at_top ? kRows - 1 : 1);
        grid->repaint();
        at_top = !at_top;
    }
}

// ---- the floor: a bare view over text columns -------------------------------------------------

class TextColumns : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(columns_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        return columns_[static_cast<std::size_t>(index.column())][static_cast<std::size_t>(index.row())];
    }

    void reset(int rows, int cols)
    {
        beginResetModel();
        rows_ = rows;
        columns_.assign(static_cast<std::size_t>(cols), std::vector<QString>(static_cast<std::size_t>(rows)));
        endResetModel();
    }
    QString& text(int row, int col) { return columns_[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)]; }
    void all_changed() { emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1)); }
    void insert_row(int at)
    {
        beginInsertRows({}, at, at);
        for (auto& column : columns_) column.insert(column.begin() + at, QString());
        ++rows_;
        endInsertRows();
    }
    void remove_row(int at)
    {
        beginRemoveRows({}, at, at);
        for (auto& column : columns_) column.erase(column.begin() + at);
        --rows_;
        endRemoveRows();
    }

private:
    int rows_ = 0;
    std::vector<std::vector<QString>> columns_;
};

struct Floor {
    Floor()
    {
        view.setModel(&model);
        view.resize(kWidth, kHeight);
        view.show();
        QApplication::processEvents();
    }
    void fill()
    {
        for (int r = 1; r < kRows; ++r) {
            model.text(r, 0) = QString::number(r);
            for (int c = 1; c < kCols; ++c) model.text(r, c) = cell_text(r, c);
        }
        model.all_changed();
    }
    void load()
    {
        model.reset(kRows, kCols);
        fill();
        QApplication::processEvents();
    }
    TextColumns model;
    QTableView view;
};

void bench_floor_load(benchmark::State& state)
{
    bench_load(
        state, [] { return std::make_unique<Floor>(); }, [](Floor& floor) { floor.model.reset(kRows, kCols); },
        [](Floor& floor) { floor.fill(); });
}

void bench_floor_read(benchmark::State& state)
{
    Floor floor;
    floor.load();
    for (auto _ : state) {
        qsizetype length = 0;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) length += floor.model.index(r, c).data().toString().size();
        benchmark::DoNotOptimize(length);
    }
}

void bench_floor_insert(benchmark::State& state)
{
    Floor floor;
    floor.load();
    for (auto _ : state) {
        const auto start = Clock::now();
        floor.model.insert_row(1);
        for (int r = 1; r < floor.model.rowCount(); ++r) floor.model.text(r, 0) = QString::number(r);
        floor.model.all_changed();
        state.SetIterationTime(seconds_since(start));
        floor.model.remove_row(1);
    }
}

void bench_floor_scroll(benchmark::State& state)
{
    Floor floor;
    floor.load();
    QScrollBar* bar = floor.view.verticalScrollBar();
    bool at_top = true;
    for (auto _ : state) {
        bar->setValue(at_top ? bar->maximum() : 0);
        floor.view.repaint();
        at_top = !at_top;
    }
}

// The loads run a few timed iterations only; the library adds that, and the manual timing of
// the steps that leave out their own set-up, to the names.
constexpr int kHeavyIterations = 3;
const std::string kHeavySuffix = "/iterations:" + std::to_string(kHeavyIterations) + "/manual_time";

struct Step {
    const char* label;
    std::string grid;
    std::string floor;
    double target_ms;
};

const Step kSteps[] = {
    {"load: size + every text + row numbers", "grid/load" + kHeavySuffix, "floor/load" + kHeavySuffix, 300},
    {"the same with one setTextBlock", "grid/load_block" + kHeavySuffix, "floor/load" + kHeavySuffix, 300},
    {"read every text", "grid/read", "floor/read", 60},
    {"insert a row at 1 + renumber", "grid/insert/manual_time", "floor/insert/manual_time", 200},
    {"scroll to the last row + repaint", "grid/scroll", "floor/scroll", 16},
};

// The offscreen platform warns about every top-level widget it shows; the rest still gets out.
void quiet_offscreen_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fixed allocator thresholds: adaptive ones let the first loads of a process, or a load after
    // a different one, pay the system for fresh pages by as much again as the work measured.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    qInstallMessageHandler(quiet_offscreen_warnings);
    int qt_argc = 1;
    QApplication app(qt_argc, argv);

    const auto heavy = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kHeavyIterations);
    };
    heavy(benchmark::RegisterBenchmark("grid/load", bench_grid_load));
    heavy(benchmark::RegisterBenchmark("grid/load_block", bench_grid_load_block));
    heavy(benchmark::RegisterBenchmark("floor/load", bench_floor_load));
    benchmark::RegisterBenchmark("grid/read", bench_grid_read)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/read", bench_floor_read)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("grid/insert", bench_grid_insert)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/insert", bench_floor_insert)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("grid/scroll", bench_grid_scroll)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("floor/scroll", bench_floor_scroll)->Unit(benchmark::kMillisecond);

    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;

    std::printf("\n%dx%d data cells, %dx%d shown\n", kDataRows, kDataCols, kWidth, kHeight);
    std::printf("%-40s %10s %10s %10s\n", "step", "grid ms", "floor ms", "target ms");
    for (const Step& step : kSteps) {
        const auto* grid = reporter.find(step.grid);
        const auto* floor = reporter.find(step.floor);
        std::printf("%-40s", step.label);
        for (const auto* figures : {grid, floor}) {
            if (figures)
                std::printf(" %10.1f", figures->ns / 1e6);
            else
                std::printf(" %10s", "-");
        }
        std::printf(" %10.0f\n", step.target_ms);
    }
    for (const char* name : {"grid", "floor"}) {
        const auto* figures = reporter.find(name + ("/load" + kHeavySuffix));
        if (!figures) continue;
        std::printf("%-6s load: size %.1f ms, texts %.1f ms, heap %+.0f MB (target for the grid: 100 MB)\n", name,
                    figures->counter("size_ms"), figures->counter("texts_ms"), figures->counter("heap_MB"));
    }
    return 0;
}
