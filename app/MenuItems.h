#pragma once

#include <QKeySequence>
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

// Appends the item at index of a window's menu: choosing it calls click(index). A shortcut works
// while the focus is anywhere inside the window (the item joins the window's own actions), so a
// child window's keys act on that window alone.
QAction* add_menu_item(QWidget* window, QMenu* menu, MenuItems& items, int index, const QString& caption,
                       const std::function<void(int)>& click, const QKeySequence& shortcut = {});
// Appends a separator as the item at index.
QAction* add_menu_separator(QMenu* menu, MenuItems& items, int index);

}  // namespace kes
