#include "app/ProgramWindows.h"
#include "app/basMain_Kes.h"
#include "app/frmMDIKestrane.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrane"));
    QApplication::setWindowIcon(kes::frmMDIKestrane::program_icon());
    kes::register_program_windows();
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();  // the program itself
    return kes::Main(arguments);
}
