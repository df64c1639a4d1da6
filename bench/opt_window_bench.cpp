// What the optimization window does at every edit and at Solve, in a real window on Qt's
// offscreen platform:
// - the variable analysis of a full grid (199 rows: 100 decision variables and 99 explicit
//   equations), target 1 ms, and the analysis alone without the window's display;
// - a Dfpmin Solve of the chained Rosenbrock function in 20 variables (20 decision rows, 19
//   explicit rows), from filling the tables to the report, against the library's own run of
//   the same minimisation from the same tables (the fit_opt_bench case
//   min/rosenbrock_20/kes_dfpmin); target within 5%.

#include <benchmark/benchmark.h>

#include "app/basSettings.h"
#include "app/frmSolution.h"
#include "bench/bench_support.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptDFPMIN.h"
#include "opt/OptAnalysis.h"
#include "opt/frmOPT.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 199;
constexpr int kRosenbrock = 20;

// The rows and the target, analysed as after a load: Solve refuses a problem the analysis has not
// found complete.
void put_rows(kes::frmOPT& window, const QString& target, const QStringList& rows)
{
    window.txtTarget->setPlainText(target);
    for (int r = 1; r <= rows.size(); ++r) {
        window.grdOPT->setTextMatrix(r, 0, QString::number(r));
        window.grdOPT->setTextMatrix(r, 1, rows.at(r - 1));
    }
    window.update_num_vars(false);
}

// d1..d100 decision variables; e1..e99 each from two of them and the explicit one before.
std::unique_ptr<kes::frmOPT> full_window()
{
    auto window = std::make_unique<kes::frmOPT>();
    QStringList rows;
    for (int i = 1; i <= 100; ++i) rows << QStringLiteral("d%1(0) = %2").arg(i).arg(i * 0.5);
    QString target = QStringLiteral("e99");
    for (int i = 1; i <= kRows - 100; ++i)
        rows << QStringLiteral("e%1 = (d%1 - %2)^2 + sin(d%3) * %4").arg(i).arg(i).arg(i + 1).arg(
            i == 1 ? QStringLiteral("1") : QStringLiteral("e%1").arg(i - 1));
    put_rows(*window, target, rows);
    return window;
}

void bench_window_analysis(benchmark::State& state)
{
    const auto window = full_window();
    for (auto _ : state) window->update_num_vars(false);
    if (window->traffic_light() != QLatin1String("traffic_green")) state.SkipWithError("the problem is not complete");
}

void bench_analysis_alone(benchmark::State& state)
{
    const auto window = full_window();
    std::vector<kes::OptGridRow> rows;
    for (int r = 1; r <= kRows; ++r)
        rows.push_back({QString::number(r), window->grdOPT->TextMatrix(r, 1), QString()});
    const QString target = window->target_text();
    for (auto _ : state) benchmark::DoNotOptimize(kes::analyse_opt_problem(rows, target));
}

// Chained Rosenbrock: sum over i of 100 (x(i+1) - x(i)^2)^2 + (1 - x(i))^2, one explicit row per
// term; standard start (-1.2, 1, -1.2, 1, ...).
QStringList rosenbrock_rows()
{
    QStringList rows;
    for (int k = 1; k <= kRosenbrock; ++k) rows << QStringLiteral("x%1(0) = %2").arg(k).arg(k % 2 == 1 ? "-1.2" : "1");
    for (int i = 1; i < kRosenbrock; ++i)
        rows << QStringLiteral("r%1 = 100 * (x%2 - x%1 ^ 2) ^ 2 + (1 - x%1) ^ 2").arg(i).arg(i + 1);
    return rows;
}

QString rosenbrock_target()
{
    QStringList terms;
    for (int i = 1; i < kRosenbrock; ++i) terms << QStringLiteral("r%1").arg(i);
    return terms.join(QStringLiteral(" + "));
}

void close_reports()
{
    // A report's menus are top-level widgets of their own, deleted with it.
    QList<QPointer<kes::frmSolution>> reports;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* report = qobject_cast<kes::frmSolution*>(w)) reports << report;
    for (const QPointer<kes::frmSolution>& report : reports) delete report.data();
}

void bench_window_solve(benchmark::State& state)
{
    kes::frmOPT window;
    put_rows(window, rosenbrock_target(), rosenbrock_rows());
    window.cmbMethod->setCurrentIndex(2);
    const long long before = kes::opt_func_evaluations;
    for (auto _ : state) {
        window.mnuSolutionItem_Click(1);
        state.PauseTiming();
        close_reports();
        state.ResumeTiming();
    }
    state.counters["evals"] = static_cast<double>(kes::opt_func_evaluations - before) / state.iterations();
    if (kes::opt_var_count != kRosenbrock || std::abs(kes::opt_initial_values(kRosenbrock) - 1.0) > 1e-3)
        state.SkipWithError("the solve did not reach the minimum");
}

// The library alone: the tables filled as the window fills them, ordering, compilation, dfpmin.
void bench_library_solve(benchmark::State& state)
{
    const QStringList rows = rosenbrock_rows();
    const long long before = kes::opt_func_evaluations;
    for (auto _ : state) {
        kes::opt_var_count = kRosenbrock;
        for (int k = 1; k <= kRosenbrock; ++k) {
            kes::opt_var_names(k) = "x" + std::to_string(k);
            kes::opt_initial_values(k) = k % 2 == 1 ? -1.2 : 1.0;
        }
        kes::opt_explicit_count = kRosenbrock - 1;
        for (int j = 1; j < kRosenbrock; ++j)
            kes::opt_split_explicit_row(rows.at(kRosenbrock + j - 1).toStdString(), kes::opt_explicit_names(j),
                                        kes::opt_explicit_texts(j));
        kes::opt_target_text = rosenbrock_target().toStdString();
        kes::eval_error_reported = false;
        kes::order_explicit_equations_opt();
        bool ok = false;
        kes::opt_compile(ok);
        int iterations = 0;
        double f_min = 0.0;
        kes::dfpmin(kes::opt_initial_values, kes::opt_var_count, 1e-9, iterations, f_min);
        benchmark::DoNotOptimize(f_min);
    }
    state.counters["evals"] = static_cast<double>(kes::opt_func_evaluations - before) / state.iterations();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kes::init_settings(false);
    kes::ScriptedDialogs no_questions;  // a box the run did not expect must not wait for a person

    benchmark::RegisterBenchmark("analysis/199/window", bench_window_analysis)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("analysis/199/alone", bench_analysis_alone)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("solve/rosenbrock_20/window_dfpmin", bench_window_solve)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("solve/rosenbrock_20/library_dfpmin", bench_library_solve)->Unit(benchmark::kMillisecond);
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;

    const kes::bench::RunFigures* analysis = reporter.find("analysis/199/window");
    if (analysis) std::printf("\n%-34s %10.3f ms   target 1 ms\n", "analysis of 199 rows", analysis->ns / 1e6);
    const kes::bench::RunFigures* window = reporter.find("solve/rosenbrock_20/window_dfpmin");
    const kes::bench::RunFigures* library = reporter.find("solve/rosenbrock_20/library_dfpmin");
    if (window && library)
        std::printf("%-34s %10.3f ms   library %.3f ms, ratio %.3f (target 1.05)\n", "Dfpmin solve, Rosenbrock 20",
                    window->ns / 1e6, library->ns / 1e6, window->ns / library->ns);
    if (!no_questions.messages.empty())
        std::printf("unexpected box: %s\n", no_questions.messages.front().text.toStdString().c_str());
    return 0;
}
