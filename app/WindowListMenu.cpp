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

}  // namespace kes
