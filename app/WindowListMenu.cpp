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

void build_window_menu(QMenu* menu, MenuItems& items, const std::function<void(int)>& item_click)
{
    const char* const captions[] = {"&Cascade", "Tile &Horizontal", "Tile &Vertical", "&Arrange Icons"};
    for (int index = 0; index < 4; ++index) items[index] = menu->addAction(QLatin1String(captions[index]));
    items[4] = menu->addSeparator();
    QMenu* windows = menu->addMenu(QStringLiteral("Windows"));
    items[5] = windows->menuAction();
    QObject::connect(windows, &QMenu::aboutToShow, windows, [windows] { list_child_windows(windows); });
    for (int index = 0; index < 4; ++index)
        QObject::connect(items[index], &QAction::triggered, menu, [item_click, index] { item_click(index); });
}

void arrange_child_windows(int index)
{
    if (frmMDIKestrane* main_window = frmMDIKestrane::instance()) main_window->arrange(index);
}

}  // namespace kes
