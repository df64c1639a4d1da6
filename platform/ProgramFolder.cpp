#include "platform/ProgramFolder.h"

#include <QCoreApplication>

namespace kes {

namespace {
QString installed_folder;
}

QString program_folder()
{
    return installed_folder.isEmpty() ? QCoreApplication::applicationDirPath() : installed_folder;
}

void set_program_folder(const QString& folder) { installed_folder = folder; }

}  // namespace kes
