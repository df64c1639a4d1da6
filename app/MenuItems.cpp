#include "app/MenuItems.h"

#include "app/WindowListMenu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace kes {

QAction* add_menu_item(QWidget* window, QMenu* menu, MenuItems& items, int index, const QString& caption,
                       const std::function<void(int)>& on_click, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(caption);
    items[index] = item;
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(item);
    }
    QObject::connect(item, &QAction::triggered, window, [on_click, index] { on_click(index); });
    return item;
}

QAction* add_menu_separator(QMenu* menu, MenuItems& items, int index)
{
    QAction* separator = menu->addSeparator();
    items[index] = separator;
    return separator;
}

QList<QMenu*> menus_holding(const QAction* item)
{
    QList<QMenu*> menus;
    for (const QAction* action = item; action;) {
        QMenu* menu = nullptr;
        for (QObject* holder : action->associatedObjects())
            if ((menu = qobject_cast<QMenu*>(holder))) break;
        if (!menu || menus.contains(menu)) break;
        menus.prepend(menu);
        action = menu->menuAction();
    }
    return menus;
}

void add_window_menu_items(QWidget* window, QMenu* menu, MenuItems& items, const std::function<void(int)>& on_click)
{
    add_menu_item(window, menu, items, 0, QStringLiteral("&Cascade"), on_click);
    add_menu_item(window, menu, items, 1, QStringLiteral("Tile &Horizontal"), on_click);
    add_menu_item(window, menu, items, 2, QStringLiteral("Tile &Vertical"), on_click);
    add_menu_item(window, menu, items, 3, QStringLiteral("&Arrange Icons"), on_click);
    add_menu_separator(menu, items, 4);
    QMenu* windows = menu->addMenu(QStringLiteral("Windows"));
    items[5] = windows->menuAction();
    QObject::connect(windows, &QMenu::aboutToShow, windows, [windows] { list_child_windows(windows); });
}

}  // namespace kes
