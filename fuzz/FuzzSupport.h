#pragma once

#include <QApplication>
#include <QByteArray>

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

}  // namespace kes::fuzz
