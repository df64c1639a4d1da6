#pragma once

#include "app/MenuItems.h"

#include <functional>

class QMenu;

namespace kes {

// Fills a Window menu's list with the main window's open child windows, in the order they were
// opened: "&1 " and the caption, and so on, the active one checked; choosing an item brings
// that window forward. Windows call it each time the list is about to show.
void list_child_windows(QMenu* list);

// Fills a child window's Window menu, as every child window has it: 0 "&Cascade",
// 1 "Tile &Horizontal", 2 "Tile &Vertical", 3 "&Arrange Icons" (each calls click with its
// index), 4 a separator and 5 "Windows", the list of open child windows.
void build_window_menu(QMenu* menu, MenuItems& items, const std::function<void(int)>& click);

}  // namespace kes
