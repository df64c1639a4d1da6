// What the differential equations window does at every keystroke in its boxes, at its limit of
// 200 equations: the whole variable analysis (grid read, tokenizing, status bar, light), and a
// rename of the independent variable, which rewrites every row and analyses again. Both run in
// a real window on Qt's offscreen platform. A summary compares each with its target: the
// analysis well inside one 16 ms frame (2 ms), the rename within 5 ms.

#include <benchmark/benchmark.h>

#include "app/basSettings.h"
#include "bench/bench_support.h"
#include "deq/frmDEQ.h"
#include "platform/Grid.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <memory>

namespace {

constexpr int kEquations = 200;

// 100 differential equations coupled through 100 explicit ones, each using the independent
// variable, so that a rename touches every row.
std::unique_ptr<kes::frmDEQ> full_window()
{
    auto window = std::make_unique<kes::frmDEQ>();
    kes::Grid& grid = *window->grdDiffEq;
    grid.setRows(kEquations + 1);
    const int half = kEquations / 2;
    for (int i = 1; i <= half; ++i) {
        grid.setTextMatrix(i, 0, QString::number(i));
        grid.setTextMatrix(i, 1, QStringLiteral("d(y%1)/d(t) = -k%1*y%1 + sin(t)*y%2").arg(i).arg(i % half + 1));
        grid.setTextMatrix(i, 2, QStringLiteral("1"));
        grid.setTextMatrix(half + i, 0, QString::number(half + i));
        grid.setTextMatrix(half + i, 1, QStringLiteral("k%1 = 0.01*%1 + 0.001*t").arg(i));
        grid.setTextMatrix(half + i, 2, QStringLiteral("n.a."));
    }
    window->txtInitVal->setText(QStringLiteral("0"));
    window->txtFinalVal->setText(QStringLiteral("10"));
    return window;
}

void bench_analysis(benchmark::State& state)
{
    const auto window = full_window();
    for (auto _ : state) window->update_num_vars();
    if (window->traffic_light() != QLatin1String("traffic_green")) state.SkipWithError("the problem is not complete");
}

void bench_rename(benchmark::State& state)
{
    const auto window = full_window();
    bool other = false;
    for (auto _ : state) {
        other = !other;
        window->txtIndVar->setText(other ? QStringLiteral("time") : QStringLiteral("t"));
    }
    if (!window->grdDiffEq->TextMatrix(kEquations, 1).contains(window->txtIndVar->text()))
        state.SkipWithError("the rows were not renamed");
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kes::init_settings(false);

    benchmark::RegisterBenchmark("analysis/200", bench_analysis)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rename/200", bench_rename)->Unit(benchmark::kMillisecond);
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;

    std::printf("\n%-14s %10s %10s\n", "work", "ms", "target ms");
    const struct {
        const char* name;
        double target_ms;
    } targets[] = {{"analysis/200", 2.0}, {"rename/200", 5.0}};
    for (const auto& t : targets) {
        const kes::bench::RunFigures* figures = reporter.find(t.name);
        if (figures) std::printf("%-14s %10.3f %10.1f\n", t.name, figures->ns / 1e6, t.target_ms);
    }
    return 0;
}
