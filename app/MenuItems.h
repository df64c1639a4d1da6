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

// Adds item index of a menu's control array. A shortcut works while the focus is anywhere inside
// window. Choosing the item calls handler(index); on a checkable item the check mark is the
// handler's to set, so the mark Qt flips on its own is put back first.
QAction* add_menu_item(QWidget* window, QMenu* menu, MenuItems& items, int index, const QString& caption,
                       const std::function<void(int)>& handler, const QKeySequence& shortcut = {});
// A separator as item index.
void add_menu_separator(QMenu* menu, MenuItems& items, int index);

}  // namespace kes
