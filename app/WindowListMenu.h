#pragma once

#include "app/MenuItems.h"

#include <functional>

class QMenu;
class QWidget;

namespace kes {

// Fills a Window menu's list with the main window's open child windows, in the order they were
// opened: "&1 " and the caption, and so on, the active one checked; choosing an item brings
// that window forward. Windows call it each time the list is about to show.
void list_child_windows(QMenu* list);

// The Window menu of a child window: 0 "&Cascade", 1 "Tile &Horizontal", 2 "Tile &Vertical",
// 3 "&Arrange Icons" (each calls handler with its index), a separator 4 and 5 "Windows", the list
// of open child windows.
void add_window_menu_items(QWidget* window, QMenu* menu, MenuItems& items, const std::function<void(int)>& handler);

// What those four items ask of the main window: the arrangement of that code; other indexes do
// nothing.
void arrange_child_windows(int index);

}  // namespace kes
