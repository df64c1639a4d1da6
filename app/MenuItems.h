#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QWidget;

namespace kes {

// A menu's control array: its items by their index; separators are items too.
using MenuItems = std::map<int, QAction*>;

// The item at index; nullptr for an index the menu does not use.
inline QAction* menu_item(const MenuItems& items, int index)
{
    const auto found = items.find(index);
    return found == items.end() ? nullptr : found->second;
}

// Appends an item to menu as items[index]; choosing it calls on_click(index). A shortcut works
// while the focus is anywhere inside window (the item joins the window's own actions).
QAction* add_menu_item(QWidget* window, QMenu* menu, MenuItems& items, int index, const QString& caption,
                       const std::function<void(int)>& on_click, const QKeySequence& shortcut = {});

// Appends a separator to menu as items[index].
QAction* add_menu_separator(QMenu* menu, MenuItems& items, int index);

// The menus the user opens to reach item, outermost first: the menu holding it, the menu holding
// that one, and so on.
QList<QMenu*> menus_holding(const QAction* item);

// The Window menu every child window carries: 0 "&Cascade", 1 "Tile &Horizontal", 2 "Tile
// &Vertical", 3 "&Arrange Icons" (each calls on_click with its index), 4 a separator and 5
// "Windows", the list of the main window's open child windows.
void add_window_menu_items(QWidget* window, QMenu* menu, MenuItems& items, const std::function<void(int)>& on_click);

}  // namespace kes
