// The peer of app_frame_bench's start-up: a bare Qt main window, with a menu bar of one menu and
// a status bar line (so that, like any main window, it loads the fonts to draw its texts), started,
// shown maximised and painted as the program's main window is; prints "shown", the resident and
// the peak kB, and ends.
#include "bench/proc_status.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <cstdio>
#include <cstdlib>

using kes::bench::status_kb;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Main window"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.showMaximized();
    QCoreApplication::processEvents();
    window.repaint();
    std::printf("shown %ld %ld\n", status_kb("VmRSS"), status_kb("VmHWM"));
    std::fflush(stdout);
    std::_Exit(0);
}
