#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace kes {

class SettingsStore;

// The settings table: every configurable parameter of the program, built at start-up from the
// defaults and the saved values, read by key wherever a window needs it.

struct setting_item {
    QString key;
    QVariant value;          // the typed default, the text loaded from the store, or an edit
    QVariant default_value;
    QVariant minimum_value;  // double; 0 for yes/no and text settings
    QVariant maximum_value;  // double; 0 for yes/no and text settings
    bool is_boolean = false;
    bool is_integer = false;
    bool is_string = false;  // all three false: a double setting
};

inline constexpr int kSettingCount = 48;
// Element 1 is an empty record; the settings occupy elements 2 .. kSettingCount + 1. Index 0
// is unused.
inline constexpr int kFirstSetting = 2;

extern std::vector<setting_item> settings_table;
// True once the settings window has been opened; the exit then writes every setting back.
extern bool settings_changed;

// Rebuilds the table from the defaults, then overlays the saved values when load_saved.
void init_settings(bool load_saved);
// The same with the values saved in store, which start-up reads once for everything it needs.
void init_settings(const SettingsStore& store);

// Appends one setting: value and default_value both receive value.
void add_setting(const QVariant& value, const QString& key, double minimum_value, double maximum_value,
                 bool is_boolean, bool is_integer, bool is_string);

// Overlays every setting with its saved text. A text that is no valid value of its setting (not
// "True" or "False" for a yes/no setting, not one number within the limits for a number
// setting; a whole number for an integer setting) is ignored, as are absent and empty values:
// the default stands.
void load_settings();
void load_settings(const SettingsStore& store);

// True when text, as saved, is a valid value of the setting (see load_settings).
bool is_valid_saved_value(const setting_item& item, const QString& text);

// The field item_type of the setting s_key (key letter case free). "value" is matched letter
// case free, the other field names ("default_value", "minimum_value", "maximum_value",
// "is_boolean", "is_integer", "is_string") exactly; another name gives the empty text. An
// unknown key, or an empty text from a setting that is not a text setting, is a programming
// error: a critical box says so, then the program ends (see set_settings_failure_end).
QVariant get_item_from_settings(const QString& item_type, const QString& s_key);
// The current value of s_key: get_item_from_settings("value", s_key), what most callers want.
QVariant setting_value(const QString& s_key);

// Stores new_value in the field item_type of s_key (same matching as above; the flags receive
// it as a Boolean). An unknown key or field changes nothing.
void set_item_in_settings(const QString& item_type, const QString& s_key, const QVariant& new_value);

// The exit's write-back: when settings_changed, every setting's value as text (yes/no as
// "True" or "False", numbers in their general text) under "Software\WinKstr\settings\<key>",
// value "value", in one atomic save. True when nothing needed writing or all was written.
bool save_settings();
// The same values written into store, which the caller saves.
void write_settings(SettingsStore& store);

// What ends the program after the failure box of get_item_from_settings; by default it exits
// at once. Tests install their own to observe the ending; an empty function restores the
// default. When an installed function returns, the lookup returns an invalid QVariant.
void set_settings_failure_end(std::function<void()> end_program);

}  // namespace kes
