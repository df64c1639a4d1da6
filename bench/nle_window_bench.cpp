// The nonlinear equations window's Solve command against the numerics it drives, on Qt's
// offscreen platform, for two problems:
//   system: Bratu's problem on 200 points (200 implicit and 200 explicit equations, as in
//           nle_solvers_bench), solved by safenewt;
//   search: one equation at the end of a chain of 199 explicit equations, searched over a range
//           that holds six roots.
// "numerics" fills the problem tables directly and runs what the solve runs of the library:
// ordering, compilation, then the solver and the check of the point it reached (system) or the
// 167 samples and the bracket solves with their checks (search). "window" is the Solve
// command's own path from the grid up to the report text; the difference is the window's own
// work (grid to tables, settings, explicit values, graph data), aimed at under 10 % of the
// numerics. The report text and the report window's display are timed apart, and the report's
// tables at several sizes, to show the text grows linearly with its rows.

#include <benchmark/benchmark.h>

#include "app/basSettings.h"
#include "app/frmSolution.h"
#include "bench/bench_support.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "nle/NleReport.h"
#include "nle/NleSolve.h"
#include "nle/frmNLE.h"
#include "numerics/NR_NLE.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBratuPoints = 200;
constexpr int kChainLength = 199;
constexpr double kSearchLower = 0.5;
constexpr double kSearchUpper = 19;  // sin has six roots between: pi .. 6 pi

struct Equation {
    std::string name;
    std::string text;
};

struct Problem {
    std::vector<Equation> implicit;  // name: the unknown; guess 0
    std::vector<Equation> explicit_equations;
};

// f(u_i) = u_(i-1) - 2 u_i + u_(i+1) + c e_i with e_i = exp(u_i), c = h^2.
Problem bratu(int n)
{
    const double h = 1.0 / (n + 1);
    char c[40];
    std::snprintf(c, sizeof c, "%.17g", h * h);
    Problem p;
    for (int i = 1; i <= n; ++i) {
        const std::string u = "u" + std::to_string(i);
        std::string text = i > 1 ? "u" + std::to_string(i - 1) + " - 2*" + u : "-2*" + u;
        if (i < n) text += " + u" + std::to_string(i + 1);
        text += std::string(" + ") + c + "*e" + std::to_string(i);
        p.implicit.push_back({u, text});
        p.explicit_equations.push_back({"e" + std::to_string(i), "exp(" + u + ")"});
    }
    return p;
}

// f(x) = sin(e199), each link adding a share of x: e199 is x itself, reached through the chain.
Problem chain()
{
    Problem p;
    p.implicit.push_back({"x", "sin(e" + std::to_string(kChainLength) + ")"});
    const std::string share = "x/" + std::to_string(kChainLength);
    p.explicit_equations.push_back({"e1", share});
    for (int k = 2; k <= kChainLength; ++k)
        p.explicit_equations.push_back({"e" + std::to_string(k), "e" + std::to_string(k - 1) + " + " + share});
    return p;
}

void fill_tables(const Problem& p)
{
    kes::nle_eq_count = static_cast<int>(p.implicit.size());
    for (int i = 1; i <= kes::nle_eq_count; ++i) {
        kes::nle_var_names[i] = p.implicit[i - 1].name;
        kes::nle_eq_texts[i] = p.implicit[i - 1].text;
        kes::nle_values(i) = 0.0;
        kes::nle_constraint_flags(i) = 0;
    }
    kes::nle_explicit_count = static_cast<int>(p.explicit_equations.size());
    for (int j = 1; j <= kes::nle_explicit_count; ++j) {
        kes::nle_explicit_names[j] = p.explicit_equations[j - 1].name;
        kes::nle_explicit_texts[j] = p.explicit_equations[j - 1].text;
    }
}

bool prepare(const Problem& p)
{
    fill_tables(p);
    kes::order_explicit_equations_nle();
    bool ok = false;
    kes::check_nle_expressions(ok);
    kes::eval_error_reported = false;
    return ok;
}

// A window holding the problem, with its method, bounds and Graph box.
std::unique_ptr<kes::frmNLE> window_with(const Problem& p, bool search)
{
    auto window = std::make_unique<kes::frmNLE>();
    kes::Grid& grid = *window->grdRoots;
    const int rows = static_cast<int>(p.implicit.size() + p.explicit_equations.size());
    grid.setRows(std::max(rows + 1, kes::frmNLE::kMinGridRows));
    int r = 0;
    for (const Equation& e : p.implicit) {
        ++r;
        grid.setTextMatrix(r, 0, QString::number(r));
        grid.setTextMatrix(r, 1, QStringLiteral("f(%1) = %2").arg(QString::fromStdString(e.name), QString::fromStdString(e.text)));
        grid.setTextMatrix(r, 2, QStringLiteral("0"));
    }
    for (const Equation& e : p.explicit_equations) {
        ++r;
        grid.setTextMatrix(r, 0, QString::number(r));
        grid.setTextMatrix(r, 1, QStringLiteral("%1 = %2").arg(QString::fromStdString(e.name), QString::fromStdString(e.text)));
        grid.setTextMatrix(r, 2, QStringLiteral("n.a."));
    }
    window->cmbMethod->setCurrentIndex(1);  // safenewt
    if (search) {
        window->txtnle_min_ini_guess->setText(QString::number(kSearchLower));
        window->txtnle_max_ini_guess->setText(QString::number(kSearchUpper));
        window->chkGraph->setChecked(true);
    }
    return window;
}

// ---- numerics alone

// Returns the number of brackets solved (search) or 0.
int numerics_system(const Problem& p)
{
    if (!prepare(p)) return -1;
    int check = 0;
    kes::newt(kes::nle_values, kes::nle_eq_count, check, 150, 1e-7, 1e-7, 1e-7);
    // Every solve checks the point it reached by Newton steps.
    benchmark::DoNotOptimize(kes::nle_root_check(kes::nle_values, kes::nle_eq_count, kes::nle_fvec, 1e-7, 1e-7, check == 0).verdict);
    return 0;
}

int numerics_search(const Problem& p)
{
    if (!prepare(p)) return -1;
    kes::Vec x{0.0};
    kes::Vec f(1);
    kes::eval_nle(x, f);  // the guess, for the initial values
    std::vector<double> fs(kes::kScanPoints + 1);
    const double span = kSearchUpper - kSearchLower;
    for (int i = 1; i <= kes::kScanPoints; ++i) {
        x(1) = kSearchLower + span * i / kes::kScanPoints;
        kes::eval_nle(x, f);
        fs[i] = f(1);
    }
    int brackets = 0;
    for (int i = 1; i < kes::kScanPoints; ++i) {
        if (!((fs[i] < 0 && fs[i + 1] > 0) || (fs[i] > 0 && fs[i + 1] < 0))) continue;
        kes::nle_values(1) = kSearchLower + (i + 0.5) * span / kes::kScanPoints;
        int check = 0;
        kes::newt(kes::nle_values, 1, check, 150, 1e-7, 1e-7, 1e-7);
        benchmark::DoNotOptimize(kes::nle_root_check(kes::nle_values, 1, kes::nle_fvec, 1e-7, 1e-7, check == 0).verdict);
        ++brackets;
    }
    return brackets;
}

// ---- the window

// The Solve command's work from the grid up to the report text: grid to tables, settings,
// explicit values and, for the search, the graph's data. Returns the roots found (search).
int window_work(const kes::frmNLE& window, kes::clsParse& parser, bool search)
{
    const kes::NleSolveInput input = window.solve_input();
    if (!search) return kes::nle_system_solve(input, parser).completed ? 0 : -1;
    const kes::NleSearchResult result = kes::nle_search(input, parser);
    const kes::NleGraphHandOver graph = kes::nle_search_graph(result);
    benchmark::DoNotOptimize(graph.y_values(1, 1));
    return result.completed ? static_cast<int>(result.roots.size()) : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

// The numerics alone and the window's path, one after the other in every iteration, so that a
// busy machine slows both alike; the window's own work is the median of the differences.
void numerics_and_window(benchmark::State& state, bool search)
{
    const Problem p = search ? chain() : bratu(kBratuPoints);
    const auto window = window_with(p, search);
    kes::clsParse parser;
    std::vector<double> numerics_ms;
    std::vector<double> window_ms;
    std::vector<double> own_ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int brackets = search ? numerics_search(p) : numerics_system(p);
        const auto t1 = std::chrono::steady_clock::now();
        const int roots = window_work(*window, parser, search);
        const auto t2 = std::chrono::steady_clock::now();
        if (brackets < 0 || roots < 0 || roots != brackets) {
            state.SkipWithError("the numerics and the window do not agree");
            return;
        }
        const double numerics = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double whole = std::chrono::duration<double, std::milli>(t2 - t1).count();
        numerics_ms.push_back(numerics);
        window_ms.push_back(whole);
        own_ms.push_back(whole - numerics);
    }
    state.counters["numerics_ms"] = median(numerics_ms);
    state.counters["window_ms"] = median(window_ms);
    state.counters["own_ms"] = median(own_ms);
}

// The report text of the solve above.
void report_text_of(benchmark::State& state, bool search)
{
    const auto window = window_with(search ? chain() : bratu(kBratuPoints), search);
    kes::clsParse parser;
    const kes::NleSolveInput input = window->solve_input();
    const kes::NleSearchResult found = search ? kes::nle_search(input, parser) : kes::NleSearchResult{};
    const kes::NleSystemResult solved = search ? kes::NleSystemResult{} : kes::nle_system_solve(input, parser);
    qsizetype size = 0;
    for (auto _ : state) {
        const QString report = search ? kes::nle_search_report(input, found) : kes::nle_system_report(input, solved);
        size = report.size();
    }
    state.counters["chars"] = static_cast<double>(size);
}

void report_display(benchmark::State& state, bool search)
{
    const auto window = window_with(search ? chain() : bratu(kBratuPoints), search);
    kes::clsParse parser;
    const kes::NleSolveInput input = window->solve_input();
    const QString report =
        (search ? kes::single_equation_search(input, parser) : kes::system_solution(input, parser)).report;
    for (auto _ : state) {
        kes::frmSolution* shown = kes::show_report(QStringLiteral("Nonlinear Equations Solution #1"), report);
        state.PauseTiming();
        delete shown;
        state.ResumeTiming();
    }
}

// The report's tables and listings for n implicit and n explicit equations.
void report_text(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    if (!prepare(bratu(n))) {
        state.SkipWithError("the problem does not compile");
        return;
    }
    const kes::NleReportProblem problem = kes::NleReportProblem::from_tables();
    std::vector<kes::ImplicitValues> implicit(static_cast<std::size_t>(n), {0.5, 1e-9, 0});
    kes::Vec explicit_values(n);
    for (auto _ : state) {
        QString body = kes::nle_value_table(kes::kSolutionTableHeader, problem, implicit, explicit_values);
        body += kes::nle_implicit_listing(problem) + kes::nle_explicit_listing(problem);
        benchmark::DoNotOptimize(body);
    }
    state.counters["rows"] = 4.0 * n;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kes::init_settings(false);
    // A box would wait for a hand that never comes; none is expected, and any would be counted.
    kes::ScriptedDialogs dialogs;

    for (const bool search : {false, true}) {
        const std::string problem = search ? "search" : "system";
        benchmark::RegisterBenchmark(("solve/" + problem).c_str(), numerics_and_window, search)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("report/" + problem).c_str(), report_text_of, search)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("display/" + problem).c_str(), report_display, search)
            ->Unit(benchmark::kMillisecond);
    }
    for (const int n : {50, 100, 200})
        benchmark::RegisterBenchmark("report_text", report_text)->Arg(n)->Unit(benchmark::kMicrosecond);
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;
    if (!dialogs.messages.empty()) {
        std::printf("unexpected box: %s\n", qPrintable(dialogs.messages.front().text));
        return 1;
    }

    std::printf("\n%-8s %12s %12s %14s %8s %11s %12s\n", "problem", "numerics ms", "window ms", "window's own",
                "share", "report ms", "display ms");
    for (const char* problem : {"system", "search"}) {
        const auto* solve = reporter.find(std::string("solve/") + problem);
        const auto* report = reporter.find(std::string("report/") + problem);
        const auto* display = reporter.find(std::string("display/") + problem);
        if (!solve) continue;
        const double numerics = solve->counter("numerics_ms");
        const double own = solve->counter("own_ms");
        std::printf("%-8s %12.3f %12.3f %11.3f ms %7.1f%% %11.3f %12.3f\n", problem, numerics,
                    solve->counter("window_ms"), own, 100.0 * own / numerics, report ? report->ns / 1e6 : NAN,
                    display ? display->ns / 1e6 : NAN);
    }
    std::printf("\n%-8s %12s %14s\n", "rows", "text us", "ns per row");
    for (const int n : {50, 100, 200}) {
        const auto* text = reporter.find("report_text/" + std::to_string(n));
        if (text) std::printf("%-8d %12.1f %14.1f\n", 4 * n, text->ns / 1e3, text->ns / (4.0 * n));
    }
    return 0;
}
