#include "platform/Help.h"

#include "numerics/NR_Hooks.h"
#include "platform/MsgBox.h"
#include "platform/ProgramFolder.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace kes {

namespace {
UrlOpener url_opener;
}

QString help_file_path() { return program_folder() + QLatin1String("/kestrane.chm"); }

bool show_help(const QString& help_file)
{
    const QString shown = QFileInfo(help_file).absoluteFilePath();
    if (!QFileInfo(help_file).isFile()) {
        msg_box(QStringLiteral("The help file was not found. It was looked for at:\n") + shown, MsgIcon::Critical,
                QLatin1String(kGuideTitle));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(shown);
    const bool opened = url_opener ? url_opener(url) : QDesktopServices::openUrl(url);
    if (!opened)
        msg_box(QStringLiteral("No program could be started to show the help file:\n") + shown, MsgIcon::Critical,
                QLatin1String(kGuideTitle));
    return opened;
}

void set_url_opener(UrlOpener opener) { url_opener = std::move(opener); }

}  // namespace kes
