#pragma once

#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

// A broken promise of a header is a finding like a crash: it is reported and the run stops.
#define KES_CONTRACT(condition)                                                                       \
    do {                                                                                              \
        if (!(condition)) {                                                                           \
            std::fprintf(stderr, "Contract broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                             \
        }                                                                                             \
    } while (false)

namespace kes::fuzz {

// The program's widgets need an application; the harnesses run on the offscreen platform.
inline void start_offscreen_application()
{
    static int argc = 1;
    static char name[] = "kes_fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    static QApplication application(argc, argv);
}

// For the harnesses that open files in windows: the application, the default settings and the
// scripted dialogs, made on the first call; the dialogs record what the windows ask.
inline ScriptedDialogs& window_harness_dialogs()
{
    start_offscreen_application();
    static ScriptedDialogs* dialogs = [] {
        init_settings(false);
        return new ScriptedDialogs;
    }();
    return *dialogs;
}

// The main window, shown, with the window kinds register_kinds registers: made on the first call.
inline frmMDIKestrane& shown_main_window(void (*register_kinds)())
{
    window_harness_dialogs();
    static frmMDIKestrane* main_window = [register_kinds] {
        register_kinds();
        auto* window = new frmMDIKestrane;
        window->resize(1200, 900);
        window->show();
        return window;
    }();
    return *main_window;
}

// A path of that name in the harness's own temporary folder.
inline QString temp_file_path(const QString& name)
{
    static QTemporaryDir dir;
    return dir.path() + u'/' + name;
}

// The file of that name in the temporary folder, holding the bytes.
inline QString written_file(const QString& name, const QByteArray& bytes)
{
    const QString path = temp_file_path(name);
    QFile file(path);
    KES_CONTRACT(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

}  // namespace kes::fuzz
