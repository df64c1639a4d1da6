// Start-up's settings load (the settings table and the placement, from one read of the file)
// with a settings file of 10^5 lines; aim: under 0.2 s. Large reports opened through open_file
// are timed by report_open_bench.
#include "app/RegKeys.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "bench/bench_support.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    qputenv("XDG_CONFIG_HOME", folder().path().toUtf8());
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) return 1;
    const struct {
        const char* name;
        double aim_ms;
    } aims[] = {{"BM_StartupSettingsLoad", 200}};
    std::printf("\n%-40s %12s %10s\n", "load", "time (ms)", "aim (ms)");
    for (const auto& aim : aims) {
        const kes::bench::RunFigures* figures = reporter.find(aim.name);
        if (figures) std::printf("%-40s %12.1f %10.0f\n", aim.name, figures->ns / 1e6, aim.aim_ms);
    }
    return 0;
}
