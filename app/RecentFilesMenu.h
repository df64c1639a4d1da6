#pragma once

#include "app/MenuItems.h"
#include "app/RegKeys.h"

#include <QString>

#include <functional>

namespace kes {

// The four most recently used files of a kind of problem window and the File-menu items that
// show them. Every problem window keeps one; they differ only in the registry subkey, the index
// of the first item and whether the items stop changing once they have shown four files.
//
// The list belongs to the kind, not to one window: it lives in the settings file, every opening
// and saving writes it there at once, and each window reads it again as its File menu opens. So
// a path is listed once, the newest first, however it was opened or saved (a dialog, the main
// window, the command line, the closing question) and whichever window of the kind closes last.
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

    // Reads the stored list (existing files only, each once) and shows it.
    void load();

    // After a file was opened or saved: its whole path becomes entry 1 of the stored list, its
    // other entry (when it had one) goes, and the others move down, the fifth dropped. The list is
    // written back at once and shown.
    void add(const QString& path);

    // Shows the items of the entries and hides the others; the separator shows when there is
    // any entry. With OnceFull::Freeze nothing changes any more once four entries were shown.
    void refresh();

    // As the File menu opens: the stored list read again (another window of the kind may have
    // added to it) and shown, each shown item with its caption "&" key " " path (shortened).
    void show_in_menu();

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
