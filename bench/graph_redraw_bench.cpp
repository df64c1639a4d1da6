// The graph window's redraw of large curves, its start-up from unordered points, saving and
// reopening a large graph file and a derived curve, offscreen on a 1600 x 1000 picture at pixel
// ratio 2. Beside it, when installed, a peer plotting library draws the same data into an image
// of the same size, anti-aliased; the closing table gives our time against the peer's and against
// the aims.

#include <benchmark/benchmark.h>

#include "app/basSettings.h"
#include "bench/bench_support.h"
#include "graph/frmGraph.h"
#include "graph/GraphPicture.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef KES_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

namespace {

constexpr int kWidth = 1600;  // the picture, logical pixels
constexpr int kHeight = 1000;
constexpr double kRatio = 2;

enum Mode { kLines = 0, kMarkers = 1, kBoth = 2 };
const char* const kModeNames[] = {"lines", "markers", "both"};

struct Curves {
    kes::Vec x;
    kes::Mat y;  // (curve, point)
    std::vector<QString> names;
};

// n points of n_curves wavy, slightly noisy curves; x ascending or in random order.
Curves make_curves(int n, int n_curves, bool random_x)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    Curves c{kes::Vec(n), kes::Mat(n_curves, n), {QString()}};
    for (int p = 1; p <= n; ++p) {
        const double x = random_x ? unit(random) : static_cast<double>(p - 1) / n;
        c.x(p) = x;
        for (int i = 1; i <= n_curves; ++i) c.y(i, p) = std::sin(6.283 * 3 * x + i) + 0.05 * (unit(random) - 0.5);
    }
    for (int i = 1; i <= n_curves; ++i) c.names.push_back(QStringLiteral("y%1").arg(i));
    return c;
}

// A graph window on its own whose picture is kWidth x kWidth logical pixels.
std::unique_ptr<kes::frmGraph> shown_window()
{
    auto window = std::make_unique<kes::frmGraph>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(kWidth, kHeight + window->menuBar()->sizeHint().height());
    window->show();
    QCoreApplication::processEvents();
    return window;
}

void start(kes::frmGraph& window, const Curves& c, Mode mode)
{
    window.scatter_graph_form_startup(c.y, c.x, c.x.size(), c.y.rows(), QStringLiteral("bench"), QStringLiteral("x"),
                                      c.names, 0, {QString()}, mode != kMarkers, mode != kLines);
}

void BM_Redraw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int n_curves = static_cast<int>(state.range(1));
    const auto mode = static_cast<Mode>(state.range(2));
    const Curves c = make_curves(n, n_curves, false);
    const auto window = shown_window();
    start(*window, c, mode);
    for (auto _ : state) window->redraw_graph();
    state.counters["device_width"] = window->PicGraph->image().width();
    state.SetLabel(kModeNames[mode]);
}

void BM_StartUpRandomX(benchmark::State& state)
{
    const Curves c = make_curves(static_cast<int>(state.range(0)), 1, true);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = shown_window();
        state.ResumeTiming();
        start(*window, c, kMarkers);  // unordered x: a scatter of markers
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void BM_SaveAndOpen(benchmark::State& state)
{
    const Curves c = make_curves(static_cast<int>(state.range(0)), 3, false);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.kgf"));
    const auto window = shown_window();
    start(*window, c, kLines);
    for (auto _ : state) {
        window->save_graph_file(path);
        state.PauseTiming();
        auto reopened = shown_window();
        state.ResumeTiming();
        reopened->file_open(path);
        state.PauseTiming();
        reopened.reset();
        state.ResumeTiming();
    }
}

void BM_DerivedCurve(benchmark::State& state)
{
    const Curves c = make_curves(static_cast<int>(state.range(0)), 1, false);
    kes::ScriptedDialogs& dialogs = *static_cast<kes::ScriptedDialogs*>(&kes::dialogs());
    for (auto _ : state) {
        state.PauseTiming();
        auto window = shown_window();
        start(*window, c, kLines);
        dialogs.input_answers = {QStringLiteral("d"), QStringLiteral("2*y1 + x")};
        state.ResumeTiming();
        window->add_derived_scatter_curve();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

#ifdef KES_HAVE_QCUSTOMPLOT
// The peer draws the same curves with its axes into an image of the same size, anti-aliased.
void BM_PeerRedraw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int n_curves = static_cast<int>(state.range(1));
    const auto mode = static_cast<Mode>(state.range(2));
    const Curves c = make_curves(n, n_curves, false);
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    plot.setAntialiasedElements(QCP::aeAll);
    for (int i = 1; i <= n_curves; ++i) {
        QCPGraph* graph = plot.addGraph();
        QVector<double> xs(n), ys(n);
        for (int p = 1; p <= n; ++p) {
            xs[p - 1] = c.x(p);
            ys[p - 1] = c.y(i, p);
        }
        graph->setData(xs, ys, true);
        graph->setLineStyle(mode == kMarkers ? QCPGraph::lsNone : QCPGraph::lsLine);
        graph->setScatterStyle(mode == kLines ? QCPScatterStyle(QCPScatterStyle::ssNone)
                                              : QCPScatterStyle(QCPScatterStyle::ssCircle, 5.3));
    }
    plot.rescaleAxes();
    for (auto _ : state) benchmark::DoNotOptimize(plot.toPixmap(kWidth, kHeight, kRatio));
    state.SetLabel(kModeNames[mode]);
}
#endif

void register_benchmarks()
{
    for (const int n : {100000, 1000000})
        for (const int curves : {1, 3})
            for (const int mode : {kLines, kMarkers, kBoth}) {
                benchmark::RegisterBenchmark("redraw", BM_Redraw)->Args({n, curves, mode})->Unit(benchmark::kMillisecond);
#ifdef KES_HAVE_QCUSTOMPLOT
                benchmark::RegisterBenchmark("peer_redraw", BM_PeerRedraw)
                    ->Args({n, curves, mode})
                    ->Unit(benchmark::kMillisecond);
#endif
            }
    benchmark::RegisterBenchmark("startup_random_x", BM_StartUpRandomX)->Arg(1000000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save_and_open_x3", BM_SaveAndOpen)->Arg(1000000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("derived_curve", BM_DerivedCurve)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

void print_summary(const kes::bench::RecordingReporter& reporter)
{
    std::printf("\n%-30s %12s %12s %9s\n", "redraw (points/curves/mode)", "ours (ms)", "peer (ms)", "ratio");
    for (const int n : {100000, 1000000})
        for (const int curves : {1, 3})
            for (const int mode : {kLines, kMarkers, kBoth}) {
                const std::string args = "/" + std::to_string(n) + "/" + std::to_string(curves) + "/" + std::to_string(mode);
                const auto* ours = reporter.find("redraw" + args);
                const auto* peer = reporter.find("peer_redraw" + args);
                if (!ours) continue;
                const std::string name = std::to_string(n) + "/" + std::to_string(curves) + "/" + kModeNames[mode];
                if (peer)
                    std::printf("%-30s %12.1f %12.1f %9.2f\n", name.c_str(), ours->ns / 1e6, peer->ns / 1e6,
                                ours->ns / peer->ns);
                else
                    std::printf("%-30s %12.1f %12s %9s\n", name.c_str(), ours->ns / 1e6, "-", "-");
            }
    std::printf("aims: lines within 3x the peer, markers no slower than the peer\n\n");
    const struct {
        const char* name;
        double aim_ms;
    } aims[] = {{"startup_random_x/1000000", 500}, {"save_and_open_x3/1000000", 3000}, {"derived_curve/1000000", 1000}};
    std::printf("%-30s %12s %12s\n", "operation", "ours (ms)", "aim (ms)");
    for (const auto& aim : aims)
        if (const auto* ours = reporter.find(aim.name))
            std::printf("%-30s %12.1f %12.0f\n", aim.name, ours->ns / 1e6, aim.aim_ms);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
    QTemporaryDir config;  // the settings the windows read are the defaults, written nowhere else
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    kes::init_settings(false);
    kes::ScriptedDialogs dialogs;  // a failure box would wait for a person
    register_benchmarks();
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;
    print_summary(reporter);
    return 0;
}
