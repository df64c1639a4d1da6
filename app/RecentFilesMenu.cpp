#include "app/RecentFilesMenu.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "platform/TextFile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace kes {

RecentFilesMenu::RecentFilesMenu(QString subkey, const MenuItems& items, int first_index, OnceFull once_full)
    : subkey_(std::move(subkey)), items_(items), first_index_(first_index), once_full_(once_full)
{
}

void RecentFilesMenu::load()
{
    load_recent_files(files_, subkey_, kMaxEntries);
    refresh();
}

void RecentFilesMenu::add(const QString& path)
{
    if (path.isEmpty()) return;
    const QString whole = QDir::cleanPath(QFileInfo(file_system_path(path)).absoluteFilePath());
    RecentFiles stored;
    load_recent_files(stored, subkey_, kMaxEntries);
    files_ = {{1, whole}};
    for (const auto& [key, entry] : stored)
        if (entry != whole && static_cast<int>(files_.size()) < kMaxEntries)
            files_.emplace(static_cast<int>(files_.size()) + 1, entry);
    write_recent_files(files_, subkey_, kMaxEntries);  // a settings file that cannot be written keeps its list
    refresh();
}

void RecentFilesMenu::refresh()
{
    if (frozen_) return;
    const int count = static_cast<int>(files_.size());
    for (int k = 0; k < kMaxEntries; ++k)
        if (QAction* item = menu_item(items_, first_index_ + k)) item->setVisible(k < count);
    if (QAction* separator = menu_item(items_, first_index_ + kMaxEntries)) separator->setVisible(count > 0);
    if (count >= kMaxEntries && once_full_ == OnceFull::Freeze) frozen_ = true;
}

void RecentFilesMenu::show_in_menu()
{
    load();
    for (const auto& [key, path] : files_)
        if (QAction* item = menu_item(items_, first_index_ + key - 1)) item->setText(recent_file_caption(key, path));
}

QString RecentFilesMenu::path_for_item(int index) const
{
    const QAction* item = is_file_item(index) ? menu_item(items_, index) : nullptr;
    if (!item) return {};
    const QString caption = item->text();
    if (caption.size() < 2 || !caption.at(1).isDigit()) return {};
    const auto entry = files_.find(caption.at(1).digitValue());
    if (entry == files_.end() || !file_exists(entry->second)) return {};
    return entry->second;
}

void RecentFilesMenu::open_item(int index, const std::function<void(const QString& path)>& open) const
{
    const QString path = path_for_item(index);
    if (path.isEmpty()) return;  // gone since it was listed
    try {
        open(path);
    } catch (const std::exception& failure) {
        guide_message(QString::fromUtf8(failure.what()));
    }
}

QString recent_file_caption(int key, const QString& path)
{
    constexpr qsizetype kShownWhole = 20;
    QString shown = path;
    if (path.size() > kShownWhole) {
        const qsizetype first = path.indexOf(u'/');
        const qsizetype last = path.lastIndexOf(u'/');
        if (first >= 0) {
            const QString shortened = path.left(first + 1) + get_field(path, 2, QStringLiteral("/")) +
                                      QStringLiteral("/...") + path.mid(last);
            if (shortened.size() < path.size()) shown = shortened;
        }
    }
    shown.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(key).arg(shown);
}

}  // namespace kes
