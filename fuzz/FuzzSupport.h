#pragma once

#include "app/basGeneral_Lib.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
    // Never destroyed: at the run's end the program's windows and devices would go after parts of
    // the application they need, in whatever order the exit takes them.
    new QApplication(argc, argv);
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

// The harness's own temporary folder, in memory where the system has a memory file system: a
// save syncs its file to disk, which would cost more than the run.
inline QString temp_folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kes_fuzz-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/kes_fuzz-XXXXXX"));
    return dir.path();
}

// A path of that name in the temporary folder.
inline QString temp_file_path(const QString& name) { return temp_folder() + u'/' + name; }

// The file of that name in the temporary folder, holding the bytes.
inline QString written_file(const QString& name, const QByteArray& bytes)
{
    const QString path = temp_file_path(name);
    QFile file(path);
    KES_CONTRACT(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// The path of that name in the temporary folder, with no file there yet, given as the answer to
// the next save dialog: what the next Save As writes lands there.
inline QString answer_next_save(ScriptedDialogs& dialogs, const QString& name)
{
    const QString path = temp_file_path(name);
    QFile::remove(path);
    dialogs.save_answers.push_back(ScriptedDialogs::chosen(path));
    return path;
}

// The bytes of a file the harness's own work wrote: it must be there to read.
inline QByteArray written_bytes(const QString& path)
{
    QByteArray bytes;
    KES_CONTRACT(read_file_bytes(path, bytes));
    return bytes;
}

}  // namespace kes::fuzz
