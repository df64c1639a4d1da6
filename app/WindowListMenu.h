#pragma once

class QMenu;

namespace kes {

// Fills a Window menu's list with the main window's open child windows, in the order they were
// opened: "&1 " and the caption, and so on, the active one checked; choosing an item brings
// that window forward. Windows call it each time the list is about to show.
void list_child_windows(QMenu* list);

}  // namespace kes
