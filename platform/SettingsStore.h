#pragma once

#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace kes {

// Everything the program remembers between runs lives in one INI file of the user's
// configuration folder. Sections are key paths such as "Software\WinKstr\settings\table_cols"
// and every value is text. Key paths and value names compare with exact letter case.

// The longest value that reads back; a longer value reads as missing.
inline constexpr int kSettingsValueMaxLength = 1023;

// $XDG_CONFIG_HOME/kestrane/kestrane.ini, with ~/.config when the variable is unset, empty or
// not an absolute path. Read from the environment on every call.
QString settings_file_path();

// An image of the settings file in memory: read it, change values, save it back atomically.
class SettingsStore {
public:
    // Reads the file at path. A missing file is an empty store; a file that exists but cannot
    // be read leaves the store unreadable, and it then refuses to save so the file survives.
    explicit SettingsStore(QString path = settings_file_path());

    bool readable() const { return readable_; }

    // The stored text; empty when the key or value is missing, stored empty, or longer than
    // kSettingsValueMaxLength. A value holding a NUL character ends at it.
    QString read(const QString& key, const QString& name) const;

    // Stores value under key and name; the empty text is stored as one blank, so that nothing
    // is ever stored empty. False for a key or name the file cannot hold (a line break or NUL
    // in either, an "=" in the name or a name beginning with "["), and for any text that is not
    // valid UTF-16 (a lone surrogate); nothing changes then.
    bool write(const QString& key, const QString& name, const QString& value);

    // Removes the value; nothing happens when there is none.
    void remove(const QString& key, const QString& name);

    // Writes the whole file to a temporary file in the same folder and renames it over the old
    // one, creating the folder when needed. On any failure the old file is left as it was, and
    // error (when given) says why.
    bool save(QString* error = nullptr) const;

    const QString& path() const { return path_; }

private:
    using Values = std::vector<std::pair<QString, QString>>;  // name, value; file order
    struct Section {
        QString key;
        Values values;
        QHash<QString, std::size_t> index;  // name -> position in values
    };

    void parse(const QString& text);
    Section& section(const QString& key);
    const Section* find_section(const QString& key) const;
    static void set_value(Section& target, const QString& name, const QString& value);

    QString path_;
    bool readable_ = true;
    std::vector<Section> sections_;
    QHash<QString, std::size_t> section_index_;  // key -> position in sections_
};

}  // namespace kes
