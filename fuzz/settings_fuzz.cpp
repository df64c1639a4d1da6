// The settings file and the start-up readers on any file: the store's parser, the settings
// table's load, the placement and the recent files. No stored text may stop a reader, a loaded
// number setting always converts, and a value written reads back after a save.
#include "app/RegKeys.h"
#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "fuzz/FuzzSupport.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QString file_path()
{
    static QTemporaryDir dir;
    static const bool set = [] {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        return QDir().mkpath(dir.path() + "/kestrane");
    }();
    (void)set;
    return kes::settings_file_path();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    KES_CONTRACT(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384) return 0;
    kes::fuzz::start_offscreen_application();
    const QString path = file_path();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    put(path, bytes);

    kes::SettingsStore store(path);
    kes::init_settings(store);
    for (std::size_t i = kes::kFirstSetting; i < kes::settings_table.size(); ++i) {
        const kes::setting_item& item = kes::settings_table[i];
        if (item.is_string) continue;
        const double value = kes::variant_to_double(item.value);  // never the overflow error
        kes::variant_to_bool(item.value);
        if (!item.is_boolean) {
            KES_CONTRACT(value >= item.minimum_value.toDouble() && value <= item.maximum_value.toDouble());
        }
    }

    static kes::frmMDIKestrane* main_window = new kes::frmMDIKestrane;
    main_window->show_status_bar_as_set();
    kes::restore_main_window_placement(store);
    const kes::WindowPlacement placement = main_window->placement();
    KES_CONTRACT(placement.state >= 0 && placement.state <= 2);
    kes::RecentFiles recent;
    kes::load_recent_files(recent, QStringLiteral("\\files_nle"), 4);

    // A value written under a key and name derived from the input reads back after a save.
    const QString text = QString::fromUtf8(bytes);
    const QString key = kes::kRegistryRoot + "\\" + text.left(12);
    const QString name = text.mid(12, 8);
    const QString value = text.mid(20);
    put(path, bytes);
    kes::SettingsStore writer(path);
    if (writer.readable() && writer.write(key, name, value)) {
        KES_CONTRACT(writer.save());
        QString expected = value.isEmpty() ? QStringLiteral(" ") : value;
        expected = expected.left(expected.indexOf(QChar(0)) < 0 ? expected.size() : expected.indexOf(QChar(0)));
        if (value.size() > kes::kSettingsValueMaxLength) expected.clear();
        KES_CONTRACT(kes::SettingsStore(path).read(key, name) == expected);
    }
    return 0;
}
