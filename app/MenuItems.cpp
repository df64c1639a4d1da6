#include "app/MenuItems.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace kes {

QAction* add_menu_item(QWidget* window, QMenu* menu, MenuItems& items, int index, const QString& caption,
                       const std::function<void(int)>& handler, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(caption);
    items[index] = item;
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(item);  // the context is the window and what lies inside it
    }
    QObject::connect(item, &QAction::triggered, window, [item, handler, index] {
        if (item->isCheckable()) item->setChecked(!item->isChecked());
        handler(index);
    });
    return item;
}

void add_menu_separator(QMenu* menu, MenuItems& items, int index) { items[index] = menu->addSeparator(); }

}  // namespace kes
