// Start-up's settings load (the settings table and the placement, from one read of the file)
// with a settings file of 10^5 lines; aim: under 0.2 s. Large reports opened through open_file
// are timed by report_open_bench. Then three starts, each a process of its own (offscreen, with
// the default settings), timed from starting the process until its window has painted, with
// the memory the process then holds:
//   StartToMainWindowShown   the program started as the user starts it, without a document
//                            (this program again, playing the program: every window registered
//                            as the program registers them), until the main window has painted,
//                            each time right after its peer: a bare Qt main window (a menu bar and
//                            a status bar, so it loads fonts as any window with text does), a
//                            program of its own (app_frame_bare_window)
//   CommandLineToTableShown  the program started with a 10^5 x 10 table file on its command line,
//                            until the table window has painted
// Aims: the program's start at most 1.5 times the bare window's time and 1.3 times its idle
// memory; the table shown in under 250 ms, in under 130 MB resident.
#include "app/ProgramWindows.h"
#include "app/RegKeys.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "bench/bench_support.h"
#include "bench/big_table.h"
#include "bench/proc_status.h"
#include "platform/Grid.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SettingsStore.h"
#include "regression/RegressionPart.h"
#include "table/frmRGT.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// 10^5 lines: the placement, every setting, and recent-file sections of other programs' sizes.
QString large_settings_file()
{
    QByteArray text = "[Software\\WinKstr]\nWindow Width=9000\nWindow Height=6000\nWindow Top=300\n"
                      "Window Left=450\nWindow State=0\n\n";
    kes::init_settings(false);
    for (std::size_t i = kes::kFirstSetting; i < kes::settings_table.size(); ++i)
        text += "[Software\\WinKstr\\settings\\" + kes::settings_table[i].key.toUtf8() + "]\nvalue=1\n\n";
    int lines = static_cast<int>(text.count('\n'));
    for (int section = 0; lines < 100000; ++section) {
        text += "[Software\\Other\\section" + QByteArray::number(section) + "]\n";
        for (int name = 0; name < 20 && lines < 99999; ++name, ++lines)
            text += "name" + QByteArray::number(name) + "=value " + QByteArray::number(section * 20 + name) + "\n";
        ++lines;
    }
    const QString path = folder().path() + "/settings.ini";
    put(path, text);
    return path;
}

void BM_StartupSettingsLoad(benchmark::State& state)
{
    const QString path = large_settings_file();
    for (auto _ : state) {
        kes::SettingsStore saved(path);  // read once, as start-up does
        kes::init_settings(saved);
        for (const kes::PlacementValue& value : kes::kPlacementValues)
            benchmark::DoNotOptimize(saved.read(kes::kRegistryRoot, QLatin1String(value.name)));
    }
}
BENCHMARK(BM_StartupSettingsLoad)->Unit(benchmark::kMillisecond);

// ---- the program started, alone and with a big table on its command line

// The arguments that make this program play the started program: start up (with the path that
// follows on the command line), paint, print "shown", the resident and the peak kB, and end.
constexpr const char* kStartWithTable = "--start-with-table";
constexpr const char* kStartAlone = "--start-alone";

using kes::bench::status_kb;

void print_shown()
{
    std::printf("shown %ld %ld\n", status_kb("VmRSS"), status_kb("VmHWM"));
    std::fflush(stdout);
}

int start_with_table(int argc, char** argv)
{
    QApplication application(argc, argv);
    kes::ScriptedDialogs dialogs;  // a failure is told on stdout, not in a box that waits
    kes::register_report_window_kind();
    kes::register_rgt_window_kind();
    kes::install_regression_part();
    kes::Main({QString::fromLocal8Bit(argv[2])}, kes::EventLoop::Skip);
    QCoreApplication::processEvents();
    kes::frmMDIKestrane* main_window = kes::frmMDIKestrane::instance();
    main_window->repaint();
    const QMdiSubWindow* sub = main_window->mdiArea->activeSubWindow();
    const auto* table = sub ? qobject_cast<const kes::frmRGT*>(sub->widget()) : nullptr;
    if (!table || table->grdMain->Rows() != kes::bench::kBigTableRows + 1 || !dialogs.messages.empty()) {
        std::printf("failed\n");
        return 1;
    }
    print_shown();
    std::_Exit(0);  // what the process holds is measured; taking it down is not
}

// As main.cpp starts the program, with no document named.
int start_alone(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setWindowIcon(kes::frmMDIKestrane::program_icon());
    kes::register_program_windows();
    kes::Main({}, kes::EventLoop::Skip);
    QCoreApplication::processEvents();
    kes::frmMDIKestrane* main_window = kes::frmMDIKestrane::instance();
    if (!main_window || !main_window->isVisible()) {
        std::printf("failed\n");
        return 1;
    }
    main_window->repaint();
    print_shown();
    std::_Exit(0);
}

using Clock = std::chrono::steady_clock;

// Runs program with arguments (offscreen, default settings) until it prints its "shown" line:
// the seconds that took and the resident and peak kB it printed; false when it printed none.
bool time_until_shown(const QString& program_path, const QStringList& arguments, double& seconds, double& resident_kb,
                      double& peak_kb)
{
    QTemporaryDir config;  // the default settings, and nothing written where it matters
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProgram(program_path);
    program.setArguments(arguments);
    const auto start = Clock::now();
    program.start();
    while (!program.canReadLine() && program.waitForReadyRead(30000)) {
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const QList<QByteArray> shown = program.readLine().trimmed().split(' ');
    program.waitForFinished();
    if (shown.size() != 3 || shown[0] != "shown") return false;
    resident_kb = shown[1].toDouble();
    peak_kb = shown[2].toDouble();
    return true;
}

void time_start(benchmark::State& state, const QString& program_path, const QStringList& arguments)
{
    double resident_kb = 0, peak_kb = 0;
    for (auto _ : state) {
        double seconds = 0, resident = 0, peak = 0;
        if (!time_until_shown(program_path, arguments, seconds, resident, peak)) {
            state.SkipWithError("the window was not shown");
            break;
        }
        state.SetIterationTime(seconds);
        resident_kb += resident;
        peak_kb = std::max(peak_kb, peak);
    }
    state.counters["resident_MB"] = resident_kb / 1024 / std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["peak_MB"] = peak_kb / 1024;
}

// The program's start and the bare Qt main window's, one after the other in each iteration, so
// that both meet the same load of the machine: the time is the program's, and the counters give
// the bare window's time and both processes' memory, and the ratios of the two.
void BM_StartToMainWindowShown(benchmark::State& state)
{
    const QString bare_window = QCoreApplication::applicationDirPath() + QStringLiteral("/app_frame_bare_window");
    double ours_s = 0, bare_s = 0, ours_kb = 0, bare_kb = 0;
    for (auto _ : state) {
        double seconds = 0, resident = 0, peak = 0, bare_seconds = 0, bare_resident = 0;
        if (!time_until_shown(bare_window, {}, bare_seconds, bare_resident, peak) ||
            !time_until_shown(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStartAlone)}, seconds,
                              resident, peak)) {
            state.SkipWithError("a window was not shown");
            break;
        }
        state.SetIterationTime(seconds);
        ours_s += seconds;
        bare_s += bare_seconds;
        ours_kb += resident;
        bare_kb += bare_resident;
    }
    const double n = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["bare_ms"] = bare_s / n * 1e3;
    state.counters["time_ratio"] = bare_s > 0 ? ours_s / bare_s : 0;
    state.counters["resident_MB"] = ours_kb / 1024 / n;
    state.counters["bare_resident_MB"] = bare_kb / 1024 / n;
    state.counters["memory_ratio"] = bare_kb > 0 ? ours_kb / bare_kb : 0;
}
BENCHMARK(BM_StartToMainWindowShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CommandLineToTableShown(benchmark::State& state)
{
    const QString path = folder().path() + "/big.kes";
    if (!kes::bench::write_big_table(path)) state.SkipWithError("the table file cannot be written");
    time_start(state, QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStartWithTable), path});
}
BENCHMARK(BM_CommandLineToTableShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kStartWithTable) == 0) return start_with_table(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kStartAlone) == 0) return start_alone(argc, argv);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    qputenv("XDG_CONFIG_HOME", folder().path().toUtf8());
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;
    const auto met = [](bool m) { return m ? "met" : "MISSED"; };
    const struct {
        const char* name;
        double aim_ms;
    } aims[] = {{"BM_StartupSettingsLoad", 200}, {"BM_CommandLineToTableShown/iterations:3/manual_time", 250}};
    std::printf("\n%-52s %12s %10s\n", "load", "time (ms)", "aim (ms)");
    for (const auto& aim : aims) {
        const kes::bench::RunFigures* figures = reporter.find(aim.name);
        if (figures)
            std::printf("%-52s %12.1f %10.0f  %s\n", aim.name, figures->ns / 1e6, aim.aim_ms,
                        met(figures->ns / 1e6 <= aim.aim_ms));
    }
    if (const auto* shown = reporter.find("BM_CommandLineToTableShown/iterations:3/manual_time"))
        std::printf("%-52s %12.1f %10.0f  %s\n%-52s %12.1f %10s\n", "table shown: resident (MB)",
                    shown->counter("resident_MB"), 130.0, met(shown->counter("resident_MB") <= 130.0),
                    "table shown: peak resident (MB)", shown->counter("peak_MB"), "-");
    if (const auto* start = reporter.find("BM_StartToMainWindowShown/iterations:5/manual_time")) {
        const double time_ratio = start->counter("time_ratio");
        const double memory_ratio = start->counter("memory_ratio");
        std::printf("\nstart to main window shown: %.1f ms, %.2f x a bare Qt main window (%.1f ms), aim %.2f  %s\n",
                    start->ns / 1e6, time_ratio, start->counter("bare_ms"), 1.5, met(time_ratio <= 1.5));
        std::printf("idle memory after start: %.1f MB, %.2f x a bare Qt main window (%.1f MB), aim %.2f  %s\n",
                    start->counter("resident_MB"), memory_ratio, start->counter("bare_resident_MB"), 1.3,
                    met(memory_ratio <= 1.3));
    }
    return 0;
}
