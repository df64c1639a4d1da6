#include "app/WindowListMenu.h"

#include "app/frmMDIKestrane.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace kes {

void list_child_windows(QMenu* list)
{
    list->clear();
    frmMDIKestrane* main_window = frmMDIKestrane::instance();
    if (!main_window) return;
    int number = 0;
    for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (frame->isHidden() || !frame->widget()) continue;
        QAction* item = list->addAction(QStringLiteral("&%1 %2").arg(++number).arg(frame->widget()->windowTitle()));
        item->setCheckable(true);
        item->setChecked(frame == main_window->mdiArea->activeSubWindow());
        const QPointer<QWidget> window = frame->widget();
        QObject::connect(item, &QAction::triggered, item, [window] {
            if (window && frmMDIKestrane::instance()) frmMDIKestrane::instance()->show_window(window);
        });
    }
}

void add_window_menu_items(QWidget* window, QMenu* menu, MenuItems& items, const std::function<void(int)>& handler)
{
    add_menu_item(window, menu, items, 0, QStringLiteral("&Cascade"), handler);
    add_menu_item(window, menu, items, 1, QStringLiteral("Tile &Horizontal"), handler);
    add_menu_item(window, menu, items, 2, QStringLiteral("Tile &Vertical"), handler);
    add_menu_item(window, menu, items, 3, QStringLiteral("&Arrange Icons"), handler);
    add_menu_separator(menu, items, 4);
    QMenu* windows = menu->addMenu(QStringLiteral("Windows"));
    items[5] = windows->menuAction();
    QObject::connect(windows, &QMenu::aboutToShow, window, [windows] { list_child_windows(windows); });
}

void arrange_child_windows(int index)
{
    if (index < 0 || index > 3) return;
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

}  // namespace kes
