#pragma once

#include "app/MenuItems.h"
#include "app/RegKeys.h"

#include <QString>

#include <functional>

namespace kes {

// The list of the four most recently used files of a problem window and the File-menu items
// that show it. Every problem window keeps one; they differ only in the registry subkey, the
// index of the first item and whether the items stop changing once they have shown four files.
//
// Entries have the keys 1 to 4 without gaps, 1 the most recent. The items first_index to
// first_index + 3 show entries 1 to 4; item first_index + 4 is the separator below them.
class RecentFilesMenu {
public:
    static constexpr int kMaxEntries = 4;

    enum class OnceFull { KeepChanging, Freeze };

    // subkey begins with "\" ("\files_nle"); items is the window's File-menu control array and
    // must outlive this list.
    RecentFilesMenu(QString subkey, const MenuItems& items, int first_index, OnceFull once_full);

    // Reads the saved list (only existing files survive) and shows it.
    void load();
    // Writes each entry under its key; values of keys without an entry are left as they are.
    void save() const;

    // After a file was opened or saved: a listed path changes places with entry 1 (entries in
    // between keep theirs); a new path becomes entry 1 and the others move down, the fourth is
    // dropped. Then the items are shown anew.
    void add(const QString& path);

    // Shows the items of the entries and hides the others; the separator shows when there is
    // any entry. With OnceFull::Freeze nothing changes any more once four entries were shown.
    void refresh();

    // Gives each shown item its caption "&" key " " path (shortened); done as the menu opens.
    void write_captions() const;

    // The file behind the item at index: the entry whose key is the digit after the caption's
    // "&", when that entry exists and names an existing file; otherwise the empty text.
    QString path_for_item(int index) const;
    // Opens the file behind the item at index with open, when there is one; a failure is shown
    // as its description.
    void open_item(int index, const std::function<void(const QString& path)>& open) const;

    // True for the indexes of the four file items.
    bool is_file_item(int index) const { return index >= first_index_ && index < first_index_ + kMaxEntries; }

    const RecentFiles& files() const { return files_; }

private:
    QString subkey_;
    const MenuItems& items_;
    int first_index_;
    OnceFull once_full_;
    bool frozen_ = false;
    RecentFiles files_;
};

// A recent file's menu caption: "&", the key, a blank and the path, shortened when it is
// longer than 20 characters to its part up to its first "/", its second "/"-separated field,
// "/..." and its part from its last "/" on ("/home/ann/Documents/big.kes" becomes
// "/home/.../big.kes"); a path that this would not make shorter is shown whole. The letter case
// stays (file names differ by case here), and "&" in the path is doubled so that the menu shows
// it instead of taking it for a mnemonic.
QString recent_file_caption(int key, const QString& path);

}  // namespace kes
