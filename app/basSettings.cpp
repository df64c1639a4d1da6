/*
 * Keeps the program's settings in one global table: build_default_settings fills it with typed
 * defaults and their limits, load_settings overlays the values saved in the settings store after
 * checking each one, and readers fetch fields by key through get_item_from_settings. Edits go
 * through set_item_in_settings, and at exit save_settings writes every value back, but only once
 * settings_changed is set. The table must be built before any lookup, since lookups scan it. A
 * lookup that fails shows a critical box and ends the program through failure_end, or exits when
 * none is installed.
 */
#include "app/basSettings.h"

#include "app/RegKeys.h"
#include "app/basGeneral_Lib.h"
#include "platform/MsgBox.h"
#include "platform/SettingsStore.h"

#include <cmath>
#include <cstdlib>

namespace kes {

std::vector<setting_item> settings_table;
// Both write paths, save_settings and write_settings, do nothing while this is false.
bool settings_changed = false;

namespace {

// Empty until set_settings_failure_end installs a function; while it is empty, lookup_failed exits
// the process.
std::function<void()> failure_end;

// The store path of one setting: the registry root, then "\settings\" and the key, as in
// "<root>\settings\table_cols".
QString setting_store_key(const QString& key) { return kRegistryRoot + QLatin1String("\\settings\\") + key; }
const QString kValueName = QStringLiteral("value");

// The record of s_key (letter case free), searched from element 1; nullptr when none.
setting_item* find_setting(const QString& s_key)
{
    // Compared in place: the solvers look settings up at every call.
    for (std::size_t i = 1; i < settings_table.size(); ++i)
        if (settings_table[i].key.compare(s_key, Qt::CaseInsensitive) == 0) return &settings_table[i];
    return nullptr;
}

// The field named item_type: "value" letter case free, the others exact.
QVariant* value_field(setting_item& item, const QString& item_type)
{
    if (item_type.toLower() == QLatin1String("value")) return &item.value;
    if (item_type == QLatin1String("default_value")) return &item.default_value;
    if (item_type == QLatin1String("minimum_value")) return &item.minimum_value;
    if (item_type == QLatin1String("maximum_value")) return &item.maximum_value;
    return nullptr;
}

bool* flag_field(setting_item& item, const QString& item_type)
{
    if (item_type == QLatin1String("is_boolean")) return &item.is_boolean;
    if (item_type == QLatin1String("is_integer")) return &item.is_integer;
    if (item_type == QLatin1String("is_string")) return &item.is_string;
    return nullptr;
}

bool is_empty_text(const QVariant& v)
{
    // An invalid variant counts as empty, as does an empty string; numbers and Booleans never do.
    return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QVariant lookup_failed(const QString& item_type, const QString& s_key)
{
    msg_box(QStringLiteral("Code Error !!! Please contact support with the following data:"
                           "No item found in get_item_from_settings\ritem_type = ") +
                item_type + QStringLiteral("\rs_key = ") + s_key,
            MsgIcon::Critical);
    // An installed function may return; the lookup then hands its caller an invalid QVariant in
    // place of a value.
    if (failure_end)
        failure_end();
    else
        std::exit(EXIT_FAILURE);  // a wrong key is a programming error: nothing is saved
    return {};
}

}  // namespace

void add_setting(const QVariant& value, const QString& key, double minimum_value, double maximum_value,
                 bool is_boolean, bool is_integer, bool is_string)
{
    // value and default_value start equal; load_settings later changes only value.
    settings_table.push_back({key, value, value, minimum_value, maximum_value, is_boolean, is_integer, is_string});
}

namespace {

void build_default_settings()
{
    // Replaces the whole table, dropping any loaded or edited values, and leaves the two leading
    // empty records before the first append.
    settings_table.assign(kFirstSetting, setting_item{});

    // Each helper fixes the limits and type flags of its kind, so the order of the calls below is
    // the order of the table and of the store writes.
    const auto yes_no = [](const char* key, bool value) { add_setting(value, QLatin1String(key), 0, 0, true, false, false); };
    const auto integer = [](const char* key, int value, double lo, double hi) {
        add_setting(value, QLatin1String(key), lo, hi, false, true, false);
    };
    const auto text = [](const char* key, const char* value) {
        add_setting(QString::fromLatin1(value), QLatin1String(key), 0, 0, false, false, true);
    };
    // Every tolerance and step lies between 0 and 0.1.
    const auto real = [](const char* key, const QVariant& value) { add_setting(value, QLatin1String(key), 0, 0.1, false, false, false); };

    yes_no("general_show_status_bar", true);
    yes_no("general_show_background_pictures", false);
    integer("table_cols", 30, 2, 120);
    integer("table_rows", 300, 10, 600);
    yes_no("Graph_ver_gridline", false);
    yes_no("Graph_hor_gridline", false);
    integer("Graph_default_marker_size", 40, 30, 200);
    text("Graph_default_title", "Graph Title");
    text("Graph_default_sub_title", " ");
    // No longer decides anything: a graph asks as it closes exactly when the user changed it (one
    // the program drew and nobody changed can be drawn again). Kept, so that the settings window
    // and saved settings keep their keys.
    yes_no("Graph_query_unload_save", true);
    integer("mnewt_n", 150, 10, 300);
    real("mnewt_tolx", 1e-7);
    real("mnewt_tolf", 1e-7);
    integer("newt_MAXITS", 150, 10, 300);
    real("newt_TOLF", 1e-7);
    real("newt_TOLMIN", 1e-7);
    real("newt_TOLX", 1e-7);
    integer("broydn_MAXITS", 150, 10, 300);
    real("broydn_EPS", 1e-7);
    real("broydn_TOLF", 1e-7);
    real("broydn_TOLX", 1e-7);
    real("broydn_TOLMIN", 1e-7);
    integer("cnle_maxiter", 150, 10, 300);
    real("cnle_tol", 1e-7);
    integer("opt_cg_MAXITER", 100, 10, 300);
    real("opt_cg_eps", 1e-9);
    integer("opt_qn_MAXITER", 100, 10, 300);
    real("opt_qn_eps", 1e-9);
    integer("deq_Intermediate_data_points", 100, 20, 500);
    real("rkf45_h", 1e-6);
    real("rkf45_tetol", 1e-6);
    real("rkf56_h", 1e-6);
    real("rkf56_tetol", 1e-6);
    real("rk5_eps", 1e-5);
    real("rk5_h1", 1e-4);
    real("rk5_hmin", 0);  // held as the whole number 0
    real("BS_eps", 1e-5);
    real("BS_h1", 0.001);
    real("BS_hmin", 1e-15);
    real("stiff_eps", 1e-5);
    real("stiff_h1", 1e-4);
    real("stiff_hmin", 1e-8);
    real("stiffBS_eps", 1e-5);
    real("stiffBS_h1", 0.001);
    real("stiffBS_hmin", 1e-5);
    integer("nonlinearreg_maxiter", 64, 10, 300);
    real("nonlinearreg_tol", 1e-4);
    integer("nonlinearreg_lm_maxiter", 64, 10, 300);
}

}  // namespace

void init_settings(bool load_saved)
{
    // Defaults come first, so a setting that is absent from the store or rejected keeps its
    // default.
    build_default_settings();
    if (load_saved) load_settings();
}

void init_settings(const SettingsStore& store)
{
    build_default_settings();
    load_settings(store);
}

void load_settings() { load_settings(SettingsStore()); }

void load_settings(const SettingsStore& store)
{
    // Skips the leading empty records; each setting is read under its own store key.
    for (std::size_t i = kFirstSetting; i < settings_table.size(); ++i) {
        const setting_item& item = settings_table[i];
        const QString text = store.read(setting_store_key(item.key), kValueName);
        // The accepted text is stored as a QString, not converted to the setting's type: a saved
        // "45" for table_cols passes (numeric, whole, within 2 to 120) and becomes the text "45",
        // while "45.5" or "200" is ignored.
        if (!text.isEmpty() && is_valid_saved_value(item, text)) set_item_in_settings(kValueName, item.key, text);
    }
}

// Whatever the file holds, only a value the settings window could have stored is taken: a
// damaged file can neither show nonsense nor stop a reader (a number too large for a double
// would otherwise fail every conversion of it).
bool is_valid_saved_value(const setting_item& item, const QString& text)
{
    if (item.is_string) return true;
    if (item.is_boolean) {
        // Blanks and letter case do not matter: " True " passes, but "yes" and "1" do not.
        const QString word = text.trimmed().toLower();
        return word == QLatin1String("true") || word == QLatin1String("false");
    }
    if (!is_numeric_text(text)) return false;
    const double value = leading_number(text);  // cannot overflow: the text is numeric
    // For integer settings a fraction is refused even when it lies within the limits.
    if (item.is_integer && value != std::trunc(value)) return false;
    // Limits are inclusive; yes/no and text settings returned earlier, so their 0 limits never
    // reject them.
    return value >= item.minimum_value.toDouble() && value <= item.maximum_value.toDouble();
}

QVariant get_item_from_settings(const QString& item_type, const QString& s_key)
{
    setting_item* item = find_setting(s_key);
    // The failure box names both the field and the key.
    if (item == nullptr) return lookup_failed(item_type, s_key);
    QVariant result;
    if (const QVariant* field = value_field(*item, item_type))
        result = *field;
    else if (const bool* flag = flag_field(*item, item_type))
        result = *flag;
    else
        result = QString();
    // An empty result from a non-text setting, including the empty text an unknown field name
    // yields, is treated as a programming error; text settings may be empty.
    if (is_empty_text(result) && !item->is_string) return lookup_failed(item_type, s_key);
    return result;
}

QVariant setting_value(const QString& s_key) { return get_item_from_settings(QStringLiteral("value"), s_key); }

void set_item_in_settings(const QString& item_type, const QString& s_key, const QVariant& new_value)
{
    setting_item* item = find_setting(s_key);
    // Unlike the getter, an unknown key returns quietly, with no box.
    if (item == nullptr) return;
    if (QVariant* field = value_field(*item, item_type))
        *field = new_value;
    else if (bool* flag = flag_field(*item, item_type))
        *flag = variant_to_bool(new_value);
}

bool save_settings()
{
    // Nothing to write counts as success, and no store is opened.
    if (!settings_changed) return true;
    SettingsStore store;
    write_settings(store);
    // Success is decided by the store's single save.
    return store.save();
}

void write_settings(SettingsStore& store)
{
    // Checked here as well, so a caller writing into its own store writes nothing while the
    // settings are unchanged.
    if (!settings_changed) return;
    for (std::size_t i = kFirstSetting; i < settings_table.size(); ++i) {
        const setting_item& item = settings_table[i];
        // Every setting is written, changed or not, in variant_to_text's form of its current
        // value.
        store.write(setting_store_key(item.key), kValueName, variant_to_text(item.value));
    }
}

// Replaces any earlier function; it is called on every later failed lookup.
void set_settings_failure_end(std::function<void()> end_program) { failure_end = std::move(end_program); }

}  // namespace kes
