// Opening large and damaged files in their windows, on Qt's offscreen platform: each open is
// timed from the command to the window shown again (its pending events run), and the process's
// peak memory is counted over the memory in use before it. Every open aims at under a second.
//   *_100mb:       a small problem followed by 100 MB of lines its reader never uses
//   table_header:  a table file whose header names 70,000 columns while its size line gives 1
//   table_70000_columns: a table of one row that says and fills 70,000 columns
//   *_1mb_cell:    one text of a megabyte (a comment, a column name)
// Refused files count as opened: the refusal's box is the window's answer.

#include <benchmark/benchmark.h>

#include "app/basSettings.h"
#include "bench/bench_support.h"
#include "bench/proc_status.h"
#include "deq/frmDEQ.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "platform/ScriptedDialogs.h"
#include "table/frmRGT.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kTail = qsizetype{100} * 1000 * 1000;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A problem's own lines, then lines of 64 characters up to kTail bytes that no reader uses.
QByteArray with_tail(const QByteArray& problem, const QByteArray& line)
{
    QByteArray bytes = problem;
    bytes.reserve(problem.size() + kTail + line.size());
    while (bytes.size() < problem.size() + kTail) bytes += line;
    return bytes;
}

QString written(const QString& name, const QByteArray& bytes)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

void reset_peak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");  // the peak starts again from what is in use
}

struct Case {
    const char* name;
    QString path;
    std::function<void(const QString&)> open;  // into a new window, which it deletes afterwards
};

template <typename Window, typename Result>
std::function<void(const QString&)> opener(Result (Window::*open)(bool, const QString&))
{
    return [open](const QString& path) {
        auto window = std::make_unique<Window>();
        window->show();
        QCoreApplication::processEvents();
        (window.get()->*open)(true, path);
        QCoreApplication::processEvents();
    };
}

void bench_open(benchmark::State& state, const Case* c)
{
    if (c->path.isEmpty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    double peak_mb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_peak();
        const long before = kes::bench::status_kb("VmRSS");
        state.ResumeTiming();
        c->open(c->path);
        state.PauseTiming();
        peak_mb = std::max(peak_mb, (kes::bench::status_kb("VmHWM") - before) / 1024.0);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak_mb;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kes::init_settings(false);
    kes::ScriptedDialogs dialogs;  // refusals and notices answer themselves

    const QByteArray junk = QByteArray(62, 'j') + "\r\n";
    const QByteArray megabyte(1 << 20, 'm');
    const std::vector<Case> cases = {
        {"nle_100mb",
         written("nle.kes", with_tail("Pair |KESVER05_1\r\nf(x) = x - y #\r\nf(y) = y - 2 #\r\nx(0)=1\r\ny(0)=1\r\n",
                                      junk)),
         opener(&kes::frmNLE::nles_open)},
        {"deq_100mb",
         written("deq.kes", with_tail("Decay |KESVER05_0\r\nd(y)/d(t) = -y #\r\nt(0)=0\r\ny(0)=1\r\nt(f)=1\r\n", junk)),
         opener(&kes::frmDEQ::open_deq)},
        {"leq_100mb",
         written("leq.kes",
                 with_tail("Two\r\n1\r\nvarsnames==x,y,\r\n1\t0\t\r\n0\t1\t\r\n3\t4\t\r\r\n", junk)),
         opener(&kes::frmLEQ::leq_open)},
        {"opt_100mb", written("opt.kes", with_tail("Bowl\r\n(x-1)^2\r\nx(0) = 0 #\r\n", junk)),
         opener(&kes::frmOPT::opt_open)},
        {"table_header_70000",
         written("header.kes", "T\r\n1  1 \r\nA" + QByteArray(69999, '\t') + "\r\n1\r\n*\r\n\r\n\r\n"),
         opener(&kes::frmRGT::file_open)},
        {"table_70000_columns",
         written("wide.kes", "T\r\n1  70000 \r\nA" + QByteArray(69999, '\t') + "\r\n1" + QByteArray(69999, '\t') +
                                 "\r\n*\r\n\r\n\r\n"),
         opener(&kes::frmRGT::file_open)},
        {"table_1mb_name", written("name.kes", "T\r\n1  2 \r\nA\t" + megabyte + "\r\n1\t2\r\n*\r\n\r\n\r\n"),
         opener(&kes::frmRGT::file_open)},
        {"nle_1mb_comment",
         written("comment.kes", "Root |KESVER05_1\r\nf(x) = x - 1 #" + megabyte + "\r\nx(min)=0, x(max)=2\r\n"),
         opener(&kes::frmNLE::nles_open)},
        {"opt_1mb_comment", written("opt_comment.kes", "Bowl\r\n(x-1)^2\r\nx(0) = 0 #" + megabyte + "\r\n"),
         opener(&kes::frmOPT::opt_open)},
    };
    for (const Case& c : cases)
        benchmark::RegisterBenchmark(c.name, bench_open, &c)->Unit(benchmark::kMillisecond)->Iterations(3);

    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;

    std::printf("\n%-22s %10s %10s %10s\n", "open", "ms", "aim ms", "peak MB");
    for (const Case& c : cases) {
        const kes::bench::RunFigures* figures = reporter.find(std::string(c.name) + "/iterations:3");
        if (!figures) continue;
        const double ms = figures->ns / 1e6;
        std::printf("%-22s %10.1f %10d %10.1f  %s\n", c.name, ms, 1000, figures->counter("peak_MB"),
                    ms <= 1000 ? "met" : "MISSED");
    }
    return 0;
}
