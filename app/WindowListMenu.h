#pragma once

#include "app/MenuItems.h"

#include <functional>

class QMenu;

namespace kes {

// Fills a Window menu's list with the main window's open child windows, in the order they were
// opened: "&1 " and the caption, and so on, the active one checked; choosing an item brings
// that window forward. Windows call it each time the list is about to show.
void list_child_windows(QMenu* list);

// The Window menu every child window carries: items 0 "&Cascade", 1 "Tile &Horizontal",
// 2 "Tile &Vertical", 3 "&Arrange Icons", 4 a separator and 5 "Windows", the submenu listing
// the open child windows. Choosing item k calls item_click(k).
void build_window_menu(QMenu* menu, MenuItems& items, const std::function<void(int)>& item_click);

// What the Window items do: the main window arranges its children by the item's index (0
// cascade, 1 tile horizontally, 2 tile vertically, 3 arrange icons); other indexes do nothing.
void arrange_child_windows(int index);

}  // namespace kes
