#pragma once

#include <QString>

#include <map>

namespace kes {

// The remembered state of the program: window placement, settings and recent-file lists,
// kept as text values under key paths below this root in the settings store.
inline const QString kRegistryRoot = QStringLiteral("Software\\WinKstr");

// Stores value under key and name (the empty text as one blank). True when it was stored.
bool reg_write_string(const QString& key, const QString& name, const QString& value);

// The stored text; empty when nothing usable is stored (missing, empty or too long).
QString reg_read_string(const QString& key, const QString& name);

// value receives the stored text and found becomes true when a non-empty text is stored;
// otherwise found is false and value keeps what it held.
void read_registry_value(const QString& key, const QString& name, QString& value, bool& found);

// A window's recent files: keys 1, 2, ... without gaps, 1 the most recent.
using RecentFiles = std::map<int, QString>;

// Refills recent_files from the values "1" .. max_count under kRegistryRoot + subkey
// (subkey begins with "\"). A path is kept, in its plain form (no "." or ".." parts, no doubled
// "/"), when it names an existing regular file by an absolute path, the file is not hidden (its
// name does not begin with ".") and no earlier value named the same file; any other entry drops
// only itself.
void load_recent_files(RecentFiles& recent_files, const QString& subkey, int max_count);

// Stores recent_files as the values "1" .. max_count under kRegistryRoot + subkey; a key without
// an entry loses its value. True when the settings file was written.
bool write_recent_files(const RecentFiles& recent_files, const QString& subkey, int max_count);

}  // namespace kes
