// The differential equations window in a real main window on Qt's offscreen platform.
//
// Keystrokes: what the window does at every keystroke in its boxes at its limit of 200
// equations: the whole variable analysis (grid read, tokenizing, status bar, light), and a rename
// of the independent variable, which rewrites every row and analyses again. Targets: the
// analysis well inside one 16 ms frame (2 ms), the rename within 5 ms.
//
// Solve: the whole Solve command (tables, progress with events at every output step, abort
// test, summary, results) against the same integration by the numerical library alone, on the
// four examples (every method, 100 points) and on a diffusion problem of 100 and 200 equations
// (STIFF and STIFFBS, 100 and 500 points), whose integration alone should take at most 2.5 times
// as long at 200 equations as at 100. The command hands its results to a report, or with
// "+results" to a data table window, a graph window and a report.
// Counters: event passes during the command, progress-bar repaints, the longest stretch without
// an event pass. Aims: the window's overhead at most 10% where the integration takes 20 ms or
// more, at most 1 ms on the examples; no stretch of 100 ms or more without an event pass.

#include <benchmark/benchmark.h>

#include "app/EquationRows.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "bench/bench_support.h"
#include "deq/DeqRun.h"
#include "deq/DeqSamples.h"
#include "deq/frmDEQ.h"
#include "expr/basParse.h"
#include "graph/frmGraph.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_ODE_BS.h"
#include "numerics/NR_ODE_RKF.h"
#include "numerics/NR_ODE_Stiff.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"
#include "table/frmRGT.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEquations = 200;

// ---- Keystrokes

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

// ---- Solve

// Unsteady diffusion and reaction in a slab, as the fourth example, on a finer grid: `total`
// equations in all, five of them explicit.
kes::DeqSample diffusion(int total)
{
    const int inner = total - 6;  // CA2 .. CA(inner + 1)
    kes::DeqSample sample{QStringLiteral("Diffusion"), QStringLiteral("t"), QStringLiteral("0"), QStringLiteral("0.01"),
                          {}};
    for (int n = 2; n <= inner + 1; ++n)
        sample.rows.push_back({QStringLiteral("d(CA%1)/d(t) = DAB*(CA%2-2*CA%1+CA%3)/deltax^2-kprime*CA%1")
                                   .arg(n)
                                   .arg(n + 1)
                                   .arg(n - 1),
                               QStringLiteral("0"), QString()});
    sample.rows.push_back({QStringLiteral("d(Q)/d(t) = -DAB*(-3*CA1+4*CA2-CA3)/(2*deltax)"), QStringLiteral("0"), {}});
    sample.rows.push_back({QStringLiteral("CA1 = .03"), QStringLiteral("n.a."), {}});
    sample.rows.push_back({QStringLiteral("CA%1 = 0").arg(inner + 2), QStringLiteral("n.a."), {}});
    sample.rows.push_back({QStringLiteral("DAB = 1.5e-9"), QStringLiteral("n.a."), {}});
    sample.rows.push_back({QStringLiteral("deltax = %1").arg(1e-5 / (inner + 1)), QStringLiteral("n.a."), {}});
    sample.rows.push_back({QStringLiteral("kprime = 35"), QStringLiteral("n.a."), {}});
    return sample;
}

struct SolveCase {
    std::string name;
    kes::DeqSample problem;
    int method;
    int points;
    bool all_results;  // table, graph and report; else the report alone
};

const char* const kMethodNames[] = {"RKF45", "RKF56", "BS", "STIFF", "STIFFBS"};

std::vector<SolveCase> solve_cases()
{
    std::vector<SolveCase> cases;
    for (int sample = 1; sample <= 4; ++sample)
        for (int method = 0; method < kes::kDeqMethodCount; ++method)
            cases.push_back({"example" + std::to_string(sample) + "/" + kMethodNames[method], kes::deq_sample(sample),
                             method, 100, false});
    for (const int total : {100, 200})
        for (const int method : {kes::kStiff, kes::kStiffBs})
            for (const int points : {100, 500})
                cases.push_back({"diffusion" + std::to_string(total) + "/" + kMethodNames[method] + "/" +
                                     std::to_string(points),
                                 diffusion(total), method, points, false});
    cases.push_back({"diffusion200/STIFF/500+results", diffusion(200), kes::kStiff, 500, true});
    return cases;
}

void set_points(int points)
{
    kes::set_item_in_settings(QStringLiteral("value"), QStringLiteral("deq_Intermediate_data_points"), points);
}

// The integration as the window runs it, by the numerical library alone: tables, ordering,
// check, spacing, integrator.
void integrate_alone(const SolveCase& c)
{
    kes::calc_aborted = false;
    kes::deq_count = 0;
    kes::deq_explicit_count = 0;
    std::vector<double> initial;
    for (const kes::DeqGridRow& row : c.problem.rows) {
        if (kes::equation_row_kind(row.equation) == kes::EquationRowKind::Differential) {
            ++kes::deq_count;
            kes::deq_var_names[kes::deq_count] = kes::defined_variable(row.equation).toStdString();
            kes::deq_rhs_texts[kes::deq_count] = kes::right_hand_side(row.equation).toStdString();
            initial.push_back(kes::leading_number(row.initial_value));
        } else {
            ++kes::deq_explicit_count;
            kes::deq_explicit_names[kes::deq_explicit_count] = kes::left_hand_side(row.equation).toStdString();
            kes::deq_explicit_texts[kes::deq_explicit_count] = kes::right_hand_side(row.equation).toStdString();
        }
    }
    kes::deq_indep_name = c.problem.indep_var.toStdString();
    const double x1 = kes::leading_number(c.problem.initial_value);
    const double x2 = kes::leading_number(c.problem.final_value);
    kes::order_explicit_equations();
    bool ok = false;
    kes::check_deq_expressions(ok);
    kes::ode_dxsav = (x2 - x1) / c.points;
    kes::eval_error_reported = false;
    kes::Vec y(kes::deq_count);
    for (int i = 1; i <= kes::deq_count; ++i) y(i) = initial[static_cast<std::size_t>(i) - 1];
    std::vector<QVariant> values;
    for (const kes::DeqMethodSetting& s : kes::deq_method_settings(c.method))
        values.push_back(kes::setting_value(QLatin1String(s.key)));
    const kes::DeqIntegratorArguments a = kes::deq_integrator_arguments(c.method, values, x1, x2);
    int good = 0;
    int bad = 0;
    double x = x1;
    double tolerance = a.tolerance;
    switch (c.method) {
    case kes::kRkf45: kes::rkf45(kes::deq_count, x, x2, a.h, tolerance, y); break;
    case kes::kRkf56: kes::rkf56(kes::deq_count, x, x2, a.h, tolerance, y); break;
    case kes::kBulirschStoer: kes::odeint_bs(y, kes::deq_count, x1, x2, a.tolerance, a.h, a.hmin, good, bad); break;
    case kes::kStiff: kes::odeint_st(y, kes::deq_count, x1, x2, tolerance, a.h, a.hmin, good, bad); break;
    default: kes::odeint_bsst(y, kes::deq_count, x1, x2, tolerance, a.h, a.hmin, good, bad); break;
    }
}

// Watches the event passes: the event dispatcher wakes once for every pass that does not wait
// for events, and the longest time between two passes (or the command's start or end) is kept.
class PassWatch {
public:
    PassWatch()
    {
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &context_,
                         [this] { pass(); });
    }
    void start()
    {
        passes_ = 0;
        longest_ = {};
        active_ = true;
        last_ = Clock::now();
    }
    void stop()
    {
        longest_ = std::max(longest_, Clock::now() - last_);
        active_ = false;
    }
    int passes() const { return passes_; }
    double longest_ms() const { return std::chrono::duration<double, std::milli>(longest_).count(); }

private:
    void pass()
    {
        if (!active_) return;
        const Clock::time_point now = Clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        ++passes_;
    }

    QObject context_;
    Clock::time_point last_;
    Clock::duration longest_{};
    int passes_ = 0;
    bool active_ = false;
};

// Times the integration inside the command: from its start to the return of the last progress
// report, which comes at the end of the interval.
class RunTimer {
public:
    void start()
    {
        start_ = Clock::now();
        last_report_ = start_;
    }
    void reported() { last_report_ = Clock::now(); }
    double run_ms() const { return std::chrono::duration<double, std::milli>(last_report_ - start_).count(); }

private:
    Clock::time_point start_;
    Clock::time_point last_report_;
};

RunTimer run_timer;

// The program's progress report, as the window's integration makes it, timed.
void install_window_progress()
{
    kes::set_progress_hook([](double fraction) {
        kes::frmMDIKestrane::instance()->show_progress(fraction);
        run_timer.reported();
    });
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Closes every result window left by a command (not timed).
void close_results(kes::frmDEQ* keep)
{
    kes::frmMDIKestrane* main_window = kes::frmMDIKestrane::instance();
    for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList())
        if (frame->widget() != keep) delete frame;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window area repaints what the closed windows covered before the next command.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

kes::frmDEQ* problem_window(const SolveCase& c)
{
    auto* window = new kes::frmDEQ;
    kes::frmMDIKestrane::instance()->add_child(window);
    kes::frmMDIKestrane::instance()->show_window(window);
    window->txtIndVar->setText(c.problem.indep_var);
    window->txtInitVal->setText(c.problem.initial_value);
    window->txtFinalVal->setText(c.problem.final_value);
    kes::Grid& grid = *window->grdDiffEq;
    grid.setRows(std::max<int>(static_cast<int>(c.problem.rows.size()) + 1, kes::frmDEQ::kMinGridRows));
    for (int r = 0; r < static_cast<int>(c.problem.rows.size()); ++r) {
        grid.setTextMatrix(r + 1, 0, QString::number(r + 1));
        grid.setTextMatrix(r + 1, 1, c.problem.rows[static_cast<std::size_t>(r)].equation);
        grid.setTextMatrix(r + 1, 2, c.problem.rows[static_cast<std::size_t>(r)].initial_value);
    }
    window->cmbMethod->setCurrentIndex(c.method);
    window->chkTable->setChecked(c.all_results);
    window->chkGraph->setChecked(c.all_results);
    window->chkReport->setChecked(true);
    window->update_num_vars();
    return window;
}

void bench_alone(benchmark::State& state, const SolveCase& c)
{
    kes::set_progress_hook({});
    set_points(c.points);
    for (auto _ : state) integrate_alone(c);
    state.counters["points"] = kes::ode_kount;
    state.counters["rhs_evals"] = static_cast<double>(kes::ode_derivs_count);
    install_window_progress();
}

void bench_window(benchmark::State& state, const SolveCase& c)
{
    set_points(c.points);
    kes::ScriptedDialogs dialogs;
    kes::frmDEQ* window = problem_window(c);
    PassWatch watch;
    PaintCounter paints;
    kes::frmMDIKestrane::instance()->prgMain->installEventFilter(&paints);
    int passes = 0;
    double longest = 0;
    double run_ms = 0;
    for (auto _ : state) {
        watch.start();
        run_timer.start();
        window->mnuSolutionItem_Click(1);
        watch.stop();
        state.PauseTiming();
        passes += watch.passes();
        run_ms += run_timer.run_ms();
        longest = std::max(longest, watch.longest_ms());
        if (!dialogs.messages.empty()) state.SkipWithError(dialogs.messages.front().text.toStdString().c_str());
        close_results(window);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["passes"] = passes / n;
    state.counters["run_ms"] = run_ms / n;
    state.counters["repaints"] = paints.paints / n;
    state.counters["longest_gap_ms"] = longest;
    state.counters["points"] = kes::ode_kount;
    kes::frmMDIKestrane::instance()->prgMain->removeEventFilter(&paints);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    close_results(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kes::init_settings(false);
    kes::install_numerics_hooks();
    install_window_progress();
    kes::register_graph_window_kind();
    kes::register_rgt_window_kind();
    kes::frmMDIKestrane main_window;
    main_window.show();

    benchmark::RegisterBenchmark("analysis/200", bench_analysis)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rename/200", bench_rename)->Unit(benchmark::kMillisecond);
    const std::vector<SolveCase> cases = solve_cases();
    for (const SolveCase& c : cases) {
        benchmark::RegisterBenchmark(("alone/" + c.name).c_str(), [&c](benchmark::State& s) { bench_alone(s, c); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("window/" + c.name).c_str(), [&c](benchmark::State& s) { bench_window(s, c); })
            ->Unit(benchmark::kMillisecond);
    }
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

    // The stiff integrators on the diffusion problem of twice the size: the time should grow
    // about as the work per step (the equations), not as a dense factorisation's cube.
    std::printf("\n%-24s %10s %10s %10s %8s %10s  %s\n", "stiff growth", "100 eq ms", "200 eq ms", "rhs 200",
                "ratio", "aim ratio", "aim");
    for (const char* method : {"STIFF", "STIFFBS"}) {
        for (const int points : {100, 500}) {
            const std::string tail = std::string("/") + method + "/" + std::to_string(points);
            const kes::bench::RunFigures* small = reporter.find("alone/diffusion100" + tail);
            const kes::bench::RunFigures* large = reporter.find("alone/diffusion200" + tail);
            if (!small || !large) continue;
            const double ratio = large->ns / small->ns;
            std::printf("%-24s %10.3f %10.3f %10.0f %8.2f %10.1f  %s\n", tail.substr(1).c_str(), small->ns / 1e6,
                        large->ns / 1e6, large->counter("rhs_evals"), ratio, 2.5, ratio <= 2.5 ? "met" : "MISSED");
        }
    }

    // The run: the command up to the end of its integration; results: the rest of the command.
    std::printf("\n%-31s %6s %9s %9s %8s %7s %10s %10s %7s %8s %7s  %s\n", "solve", "points", "alone ms", "run ms",
                "extra ms", "extra%", "results ms", "command ms", "passes", "repaints", "gap ms", "aims");
    for (const SolveCase& c : cases) {
        const kes::bench::RunFigures* alone = reporter.find("alone/" + c.name);
        const kes::bench::RunFigures* window = reporter.find("window/" + c.name);
        if (!alone || !window) continue;
        const double alone_ms = alone->ns / 1e6;
        const double command_ms = window->ns / 1e6;
        const double run_ms = window->counter("run_ms");
        const double extra = run_ms - alone_ms;
        const double gap = window->counter("longest_gap_ms");
        bool met = gap < 100;
        if (c.name.rfind("example", 0) == 0) met = met && extra <= 1.0;
        if (alone_ms >= 20) met = met && extra <= 0.1 * alone_ms;
        std::printf("%-31s %6.0f %9.3f %9.3f %8.3f %6.1f%% %10.3f %10.3f %7.0f %8.0f %7.1f  %s\n", c.name.c_str(),
                    window->counter("points"), alone_ms, run_ms, extra, 100 * extra / alone_ms, command_ms - run_ms,
                    command_ms, window->counter("passes"), window->counter("repaints"), gap, met ? "met" : "MISSED");
    }
    return 0;
}
