// Large report files reopened through open_file into the report window (offscreen), each timed
// until the window has read all of it and painted, with the time to the first painted screen
// and the longest stretch without an event pass (open_file's own call included):
//   txt_1MB_line          one line of 1 MB, as a saved table without line ends
//   rtf_1MB_paragraph     one paragraph of 1 MB
//   txt_1e6_lines         10^6 short lines (9 MB)
//   rtf_600k_paragraphs   600,000 paragraphs of a report (21.6 MB)
//   txt_50MB_lines        50 MB of report table lines
//   txt_50MB_line         one line of 50 MB
// Aims: every file shown whole within 3 s (the 50 MB report of table lines within 1 s), and no
// stretch longer than 100 ms. The closing table
// sets the figures beside the times measured before the report view laid out only what is in
// sight. BM_ReadRtfLines times the RTF reader alone at four sizes, to show it linear, and
// save_as_text the report window's Save As to .txt of two of the large reports.
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "bench/bench_support.h"
#include "platform/RichTextReader.h"
#include "platform/RichTextView.h"
#include "platform/TextLines.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

kes::ScriptedDialogs* scripted_dialogs = nullptr;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Writes the file once per run of the program: head, then pieces while `more` says so (given the
// bytes written and the number of pieces), then tail; returns its path.
QString report_file(const QString& name, const QByteArray& head, const QByteArray& tail,
                    const std::function<QByteArray(int)>& piece, const std::function<bool(qint64, int)>& more)
{
    const QString path = folder().filePath(name);
    if (QFile::exists(path)) return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    qint64 written = file.write(head);
    for (int i = 0; more(written + tail.size(), i); ++i) written += file.write(piece(i));
    file.write(tail);
    return path;
}

std::function<bool(qint64, int)> up_to_bytes(qint64 size)
{
    return [size](qint64 written, int) { return written < size; };
}

std::function<bool(qint64, int)> pieces(int count)
{
    return [count](qint64, int i) { return i < count; };
}

QByteArray number_line(int i) { return QByteArray::number(i % 1000000).rightJustified(7) + "\r\n"; }

QByteArray table_line(int i)
{
    return "   " + QByteArray::number(i * 0.001, 'f', 6) + "   -0.00123456    1.5E+07   " +
           QByteArray::number(i % 97 * 12.5, 'E', 4) + "   2.7182818    3.1415926   \r\n";
}

QByteArray words(int i) { return i % 7 == 6 ? "x1=12.345 " : "alpha beta "; }

// 36 bytes, as the paragraphs of a long report.
QByteArray paragraph(int i) { return "{\\f6 " + QByteArray::number(i).rightJustified(6) + "} x = {\\cf1 1.23}\\par \r\n"; }

const QByteArray kRtfHead =
    R"({\rtf1\ansi\deff0\deftab720{\fonttbl{\f3\fswiss\fprq2 Arial;}{\f5\fswiss\fprq2 Times New Roman;})"
    R"({\f6\fmodern\fprq1 Courier New;}}{\colortbl\red0\green0\blue0;\red0\green0\blue160;\red150\green0\blue0;})"
    R"(\plain\f3\fs18 {\b\cf2\f5\fs24\ul KESTRANE Results}\par )" "\r\n";

QString path_of(const std::string& name)
{
    constexpr qint64 kMB = 1024 * 1024;
    if (name == "txt_1MB_line") return report_file("one line.txt", {}, "\r\n", words, up_to_bytes(kMB));
    if (name == "rtf_1MB_paragraph")
        return report_file("one paragraph.rtf", kRtfHead, "\\par }\r\n", words, up_to_bytes(kMB));
    if (name == "txt_1e6_lines") return report_file("million lines.txt", {}, {}, number_line, pieces(1000000));
    if (name == "rtf_600k_paragraphs")
        return report_file("paragraphs.rtf", kRtfHead, "}\r\n", paragraph, pieces(600000));
    if (name == "txt_50MB_lines") return report_file("table.txt", {}, {}, table_line, up_to_bytes(50 * kMB));
    return report_file("long line.txt", {}, "\r\n", words, up_to_bytes(50 * kMB));
}

// One report window after another: open_file, then event passes until the view has read all
// of the file and painted it.
void BM_OpenReport(benchmark::State& state, const std::string& name)
{
    const QString path = path_of(name);
    auto* main_window = kes::frmMDIKestrane::instance();
    double first_paint_ms = 0;
    double longest_pass_ms = 0;
    qsizetype lines = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        kes::open_file(path);
        qint64 pass_start = 0;
        qint64 longest = clock.elapsed();
        QMdiSubWindow* frame = main_window->mdiArea->currentSubWindow();
        auto* report = frame ? qobject_cast<kes::frmSolution*>(frame->widget()) : nullptr;
        if (!report) {
            state.SkipWithError("the report did not open");
            break;
        }
        double first_paint = -1;
        do {
            pass_start = clock.elapsed();
            QCoreApplication::processEvents();
            if (first_paint < 0) {
                report->txtSolution->shown_viewport()->repaint();
                first_paint = clock.nsecsElapsed() / 1e6;
            }
            longest = std::max(longest, clock.elapsed() - pass_start);
        } while (report->txtSolution->reading());
        report->txtSolution->shown_viewport()->repaint();
        state.PauseTiming();
        first_paint_ms = first_paint;
        longest_pass_ms = static_cast<double>(longest);
        lines = report->txtSolution->plain_text().count(u'\n') + 1;
        main_window->close_all();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["first_paint_ms"] = first_paint_ms;
    state.counters["longest_pass_ms"] = longest_pass_ms;
    state.counters["lines"] = static_cast<double>(lines);
}

// Save As to a .txt file of a large reopened report, the whole command with its scripted dialog
// (aim: well under a second; writing each line end in place took seconds for 10^6 lines).
void BM_SaveReportAsText(benchmark::State& state, const std::string& name)
{
    kes::open_file(path_of(name));
    QMdiSubWindow* frame = kes::frmMDIKestrane::instance()->mdiArea->currentSubWindow();
    auto* report = frame ? qobject_cast<kes::frmSolution*>(frame->widget()) : nullptr;
    if (!report) {
        state.SkipWithError("the report did not open");
        return;
    }
    report->txtSolution->plain_text();  // read whole before the timing
    const QString saved = folder().filePath("saved.txt");
    for (auto _ : state) {
        scripted_dialogs->save_answers.push_back(kes::ScriptedDialogs::chosen(saved));
        report->mnuFileItem_Click(1);
    }
    if (QFileInfo(saved).size() != QFileInfo(path_of(name)).size()) state.SkipWithError("the saved file differs");
    kes::frmMDIKestrane::instance()->close_all();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The RTF reader alone, into lines, on 75,000 to 600,000 paragraphs: its time grows linearly
// with the document (the fit is printed as BM_ReadRtfLines_BigO).
void BM_ReadRtfLines(benchmark::State& state)
{
    QString rtf = QString::fromLatin1(kRtfHead);
    for (int i = 0; i < state.range(0); ++i) rtf += QString::fromLatin1(paragraph(i));
    rtf += u'}';
    for (auto _ : state) {
        kes::TextLines lines;
        const std::unique_ptr<kes::TextLinesReader> reader = kes::rtf_lines_reader(rtf, lines);
        reader->read_some(rtf.size());
        benchmark::DoNotOptimize(lines.line_count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadRtfLines)
    ->Arg(75000)
    ->Arg(150000)
    ->Arg(300000)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

struct Case {
    const char* name;
    const char* before;  // as measured before, to the program's idle again
    double aim_shown_ms;
};

constexpr double kAimLongestPassMs = 100;

constexpr Case kCases[] = {
    {"txt_1MB_line", "121 s", 3000},        {"rtf_1MB_paragraph", "144 s", 3000},
    {"txt_1e6_lines", "deaf", 3000},        {"rtf_600k_paragraphs", "> 300 s", 3000},
    {"txt_50MB_lines", "", 1000},      {"txt_50MB_line", "", 3000},
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    qputenv("XDG_CONFIG_HOME", folder().path().toUtf8());
    kes::ScriptedDialogs dialogs;
    scripted_dialogs = &dialogs;
    kes::init_settings(false);
    kes::register_report_window_kind();
    auto* main_window = new kes::frmMDIKestrane;
    main_window->resize(1200, 800);
    main_window->show();
    QCoreApplication::processEvents();
    for (const Case& c : kCases)
        benchmark::RegisterBenchmark(c.name, BM_OpenReport, std::string(c.name))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    for (const char* name : {"txt_1e6_lines", "txt_50MB_lines"})
        benchmark::RegisterBenchmark((std::string("save_as_text/") + name).c_str(), BM_SaveReportAsText, std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);

    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;
    std::printf("\n%-22s %14s %12s %16s %17s %10s %16s\n", "report", "before", "shown (ms)", "first paint (ms)",
                "longest pass (ms)", "aim (ms)", "aim pass (ms)");
    for (const Case& c : kCases) {
        const kes::bench::RunFigures* figures = reporter.find(std::string(c.name) + "/iterations:2");
        if (!figures) continue;
        const double shown_ms = figures->ns / 1e6;
        const double longest_ms = figures->counter("longest_pass_ms");
        std::printf("%-22s %14s %12.0f %16.0f %17.0f %10.0f %16.0f  %s\n", c.name, c.before, shown_ms,
                    figures->counter("first_paint_ms"), longest_ms, c.aim_shown_ms, kAimLongestPassMs,
                    shown_ms <= c.aim_shown_ms && longest_ms <= kAimLongestPassMs ? "met" : "MISSED");
    }
    delete main_window;
    return 0;
}
