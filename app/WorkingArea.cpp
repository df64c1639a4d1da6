#include "app/WorkingArea.h"

#include "platform/Grid.h"

#include <QMdiSubWindow>
#include <QStatusBar>
#include <QWidget>

namespace kes {

QSize working_size_around(const QWidget& window, const QWidget& area, QSize least, int below)
{
    const QPoint at = area.mapTo(&window, QPoint(0, 0));
    const QSize needed(at.x() + least.width(), at.y() + least.height() + below);
    return needed.expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize());
}

QSize grid_working_size(const QWidget& window, const Grid& grid, int cols)
{
    int below = 0;
    for (const QStatusBar* bar : window.findChildren<QStatusBar*>())
        if (bar->isVisibleTo(&window)) below += bar->sizeHint().height();
    return working_size_around(window, grid, grid.size_showing(kWorkingGridRows, cols), below);
}

QSize working_size_of(const QWidget& window)
{
    const QSize own = window.minimumSizeHint().expandedTo(window.minimumSize());
    if (const auto* frame = qobject_cast<const QMdiSubWindow*>(&window); frame && frame->widget()) {
        const auto* inside = dynamic_cast<const WorkingArea*>(frame->widget());
        if (!inside) return own;
        // The frame's border and title bar around the window's own working size.
        const QSize border = frame->size() - frame->widget()->size();
        return (inside->working_size() + border).expandedTo(own);
    }
    if (const auto* inside = dynamic_cast<const WorkingArea*>(&window)) return inside->working_size().expandedTo(own);
    return own;
}

}  // namespace kes
