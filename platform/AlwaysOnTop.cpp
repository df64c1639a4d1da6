#include "platform/AlwaysOnTop.h"

#include <QVariant>
#include <QWidget>

namespace kes {

void put_always_on_top(QWidget& window, bool on)
{
    // Changing a flag hides the window and may let the desktop place it anew.
    const QRect placed = window.geometry();
    window.setProperty(kRestackingProperty, true);
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    window.setGeometry(placed);
    window.show();
    window.setProperty(kRestackingProperty, QVariant());
}

}  // namespace kes
