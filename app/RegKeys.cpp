#include "app/RegKeys.h"

#include "app/basGeneral_Lib.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace kes {

namespace {

bool is_usable_recent_path(const QString& path)
{
    if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path)) return false;
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(u'.');
}

}  // namespace

bool reg_write_string(const QString& key, const QString& name, const QString& value)
{
    SettingsStore store;
    return store.write(key, name, value) && store.save();
}

QString reg_read_string(const QString& key, const QString& name)
{
    return SettingsStore().read(key, name);
}

void read_registry_value(const QString& key, const QString& name, QString& value, bool& found)
{
    const QString text = reg_read_string(key, name);
    found = !text.isEmpty();
    if (found) value = text;
}

void load_recent_files(RecentFiles& recent_files, const QString& subkey, int max_count)
{
    recent_files.clear();
    const SettingsStore store;
    const QString key = kRegistryRoot + subkey;
    QStringList kept;
    for (int i = 1; i <= max_count; ++i) {
        const QString path = store.read(key, number_text(i));
        if (!is_usable_recent_path(path)) continue;
        const QString plain = QDir::cleanPath(path);
        if (kept.contains(plain)) continue;
        kept << plain;
        recent_files.emplace(static_cast<int>(kept.size()), plain);
    }
}

bool write_recent_files(const RecentFiles& recent_files, const QString& subkey, int max_count)
{
    SettingsStore store;
    const QString key = kRegistryRoot + subkey;
    for (int i = 1; i <= max_count; ++i) {
        const auto entry = recent_files.find(i);
        if (entry != recent_files.end())
            store.write(key, number_text(i), entry->second);
        else
            store.remove(key, number_text(i));
    }
    return store.save();
}

}  // namespace kes
