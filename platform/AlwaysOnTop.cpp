#include "platform/AlwaysOnTop.h"

#include "platform/ScreenArea.h"

#include <QMargins>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace kes {

namespace {

// The frame the desktop draws around a window, as far as it can be known before the window is
// shown: that of the owner's own window.
QMargins frame_margins(const QWidget& owner)
{
    const QWidget& window = *owner.window();
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

}  // namespace

void put_always_on_top(QWidget& window, bool on)
{
    if (!window.isVisible()) {
        // Not on the screen yet: it has no place to keep, and its first showing places it. It
        // comes up as every new window does, in front and with the keyboard: a desktop may map a
        // window that asked to stay on top without giving it the focus, and typing would then
        // land in the window behind it.
        window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
        window.show();
        window.raise();
        window.activateWindow();
        return;
    }
    // Changing a flag hides the window and may let the desktop place it anew.
    const QRect placed = window.geometry();
    window.setProperty(kRestackingProperty, true);
    window.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    window.setGeometry(placed);
    window.show();
    window.setProperty(kRestackingProperty, QVariant());
}

void show_always_on_top_over(QWidget& window, const QWidget* owner)
{
    if (owner != nullptr) {
        window.adjustSize();
        const QMargins frame = frame_margins(*owner);
        QRect outer = QRect(QPoint(), window.size()).marginsAdded(frame);
        outer.moveCenter(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()).center());
        if (const QScreen* screen = owner->screen()) outer = moved_into_area(outer, screen->availableGeometry());
        window.move(outer.topLeft());  // a window's position is that of its frame
    }
    put_always_on_top(window, true);
}

}  // namespace kes
