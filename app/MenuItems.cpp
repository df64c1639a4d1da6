#include "app/MenuItems.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace kes {

QAction* add_menu_item(QWidget* window, QMenu* menu, MenuItems& items, int index, const QString& caption,
                       const std::function<void(int)>& click, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(caption);
    items[index] = item;
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(item);
    }
    QObject::connect(item, &QAction::triggered, window, [click, index] { click(index); });
    return item;
}

QAction* add_menu_separator(QMenu* menu, MenuItems& items, int index)
{
    items[index] = menu->addSeparator();
    return items[index];
}

}  // namespace kes
