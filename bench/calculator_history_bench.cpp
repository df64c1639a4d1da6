// Time of one calculation in the calculator when its history holds 1000 entries (the target is
// under 10 ms), beside the time it takes to read the whole history document into the box again,
// which is what adding an entry would cost without the append.

#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "platform/RichTextView.h"
#include "platform/ScriptedDialogs.h"
#include "tools/frmCal.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace {

constexpr int kEntries = 1000;

// A calculator whose history holds kEntries calculations.
std::unique_ptr<kes::frmCal> calculator_with_history()
{
    auto cal = std::make_unique<kes::frmCal>();
    cal->show();
    for (int i = 0; i < kEntries; ++i) {
        cal->txtExpression->setPlainText(QStringLiteral("x%1 = (%1 + 0.5)*2").arg(i % 50));
        cal->cmdCalculate_Click();
    }
    return cal;
}

void BM_CalculationWithLongHistory(benchmark::State& state)
{
    const std::unique_ptr<kes::frmCal> cal = calculator_with_history();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cal->txtExpression->setPlainText(QStringLiteral("y = %1*3 - 1").arg(++i));
        state.ResumeTiming();
        cal->cmdCalculate_Click();
        QCoreApplication::processEvents();  // the box is laid out and painted as the user sees it
    }
    state.counters["entries"] = kEntries + i;
}
// A fixed count keeps the history near 1000 entries while it is measured.
BENCHMARK(BM_CalculationWithLongHistory)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_ReadingTheWholeHistory(benchmark::State& state)
{
    const std::unique_ptr<kes::frmCal> cal = calculator_with_history();
    const QString document = cal->txtHistory->rtf_text();
    kes::RichTextView view;
    view.show();
    for (auto _ : state) {
        view.set_rtf(document);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReadingTheWholeHistory)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const kes::ScriptedDialogs quiet;  // no box may wait for a person
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;
    const kes::bench::RunFigures* calculation = reporter.find("BM_CalculationWithLongHistory/iterations:100");
    const kes::bench::RunFigures* reading = reporter.find("BM_ReadingTheWholeHistory/iterations:10");
    if (calculation && reading)
        std::printf("\nOne calculation with %d history entries: %.2f ms (target under 10 ms); reading the whole "
                    "history again: %.2f ms\n",
                    kEntries, calculation->ns / 1e6, reading->ns / 1e6);
    return 0;
}
