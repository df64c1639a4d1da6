#include "app/ChildShortcuts.h"

#include "app/MenuItems.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace kes {

namespace {

constexpr const char* kOwnShortcuts = "kes_own_shortcuts";

bool has_own_shortcuts(const QWidget& widget) { return widget.property(kOwnShortcuts).toBool(); }

// The window whose command keys apply to a key sent to receiver: the receiver itself or the
// nearest widget above it that has its own shortcuts, within one top-level window (a dialog a
// window opens keeps its keys to itself).
QWidget* commands_window_of(QObject* receiver)
{
    for (auto* widget = qobject_cast<QWidget*>(receiver); widget; widget = widget->parentWidget()) {
        if (has_own_shortcuts(*widget)) return widget;
        if (widget->isWindow()) return nullptr;
    }
    return nullptr;
}

QAction* item_of_key(const QWidget& window, const QKeySequence& key)
{
    for (QAction* item : window.actions())
        if (item->shortcuts().contains(key)) return item;
    return nullptr;
}

// The title in the window's own menu bar whose underlined letter the key (Alt and the letter)
// is: the first such that shows and is enabled.
QAction* menu_title_of_key(const QWidget& window, const QKeySequence& key)
{
    if (!(key[0].keyboardModifiers() & Qt::AltModifier)) return nullptr;
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly)) {
        if (!bar->isVisible()) continue;
        for (QAction* title : bar->actions())
            if (title->isVisible() && title->isEnabled() && QKeySequence::mnemonic(title->text()) == key) return title;
    }
    return nullptr;
}

// Opens the menu of a title as its key opens it, its first item current; a title that is a command
// of its own runs it.
void open_menu_title(QAction* title)
{
    auto* bar = qobject_cast<QMenuBar*>(title->parent());
    if (!bar) {
        for (QObject* user : title->associatedObjects())
            if ((bar = qobject_cast<QMenuBar*>(user))) break;
    }
    if (!title->menu() || !bar) {
        title->trigger();
        return;
    }
    bar->setActiveAction(title);
    // The first item current, as the Down key makes it (a submenu stays closed).
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    if (title->menu()->isVisible()) QCoreApplication::sendEvent(title->menu(), &down);
}

enum class Shown { Hidden, Disabled, Enabled };

// How item would show if its menus were opened now: their drop-down handlers run first, as the
// opening runs them.
Shown as_menu_shows(QAction* item)
{
    const QList<QMenu*> menus = menus_holding(item);
    for (QMenu* menu : menus) emit menu->aboutToShow();
    bool enabled = item->isEnabled();
    for (const QMenu* menu : menus) {
        if (!menu->menuAction()->isVisible()) return Shown::Hidden;
        enabled = enabled && menu->menuAction()->isEnabled();
    }
    if (!item->isVisible()) return Shown::Hidden;
    return enabled ? Shown::Enabled : Shown::Disabled;
}

// Sees every key before any control does (an application-wide filter), and gives the window its
// command keys.
class CommandKeys : public QObject {
public:
    using QObject::QObject;

    static CommandKeys& instance()
    {
        static QPointer<CommandKeys> keys;
        if (!keys) {
            keys = new CommandKeys(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(keys);
        }
        return *keys;
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) return claim(receiver, *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyPress) return run_before_control(receiver, *static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::MouseButtonPress) keep_focus_off_menu_bar(receiver);
        return false;
    }

private:
    // A ShortcutOverride that no control on its way claimed reaches the window: the window takes
    // the key, so that Qt's shortcuts (the main window's among them) stand aside and the key
    // press comes to run_before_control.
    bool claim(QObject* receiver, QKeyEvent& key)
    {
        auto* window = qobject_cast<QWidget*>(receiver);
        const QKeySequence sequence(key.keyCombination());
        if (!window || !has_own_shortcuts(*window) ||
            (!item_of_key(*window, sequence) && !menu_title_of_key(*window, sequence)))
            return false;
        reached_window_ = true;
        key.accept();
        return true;
    }

    bool run_before_control(QObject* receiver, QKeyEvent& key)
    {
        QWidget* window = commands_window_of(receiver);
        if (!window) return false;
        QAction* item = item_of_key(*window, QKeySequence(key.keyCombination()));
        if (!item) return open_own_menu(receiver, *window, key);
        if (receiver != window && claimed_by_control(receiver, key)) return false;
        const Shown shown = as_menu_shows(item);
        if (shown == Shown::Hidden) return false;
        key.accept();
        if (shown == Shown::Enabled) item->trigger();
        return true;
    }

    // Alt and the underlined letter of one of the window's own menu titles opens that menu, not
    // the main window's of the same letter (both have File and Help): inside a window area every
    // menu bar's letters count for the whole main window, and the main window's would win.
    bool open_own_menu(QObject* receiver, QWidget& window, QKeyEvent& key)
    {
        QAction* title = menu_title_of_key(window, QKeySequence(key.keyCombination()));
        if (!title) return false;
        if (receiver != &window && claimed_by_control(receiver, key)) return false;
        key.accept();
        open_menu_title(title);
        return true;
    }

    // Asks the control, and the widgets between it and the window, whether one of them uses the
    // key itself.
    bool claimed_by_control(QObject* control, const QKeyEvent& key)
    {
        QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(),
                        key.count());
        probe.ignore();
        reached_window_ = false;
        QCoreApplication::sendEvent(control, &probe);
        return probe.isAccepted() && !reached_window_;
    }

    // A click on a window's menu bar opens a menu and leaves the focus where the user worked, as
    // the desktop does. The window takes the focus of clicks on what takes none (see
    // give_own_shortcuts_priority), and Qt gives it before the widget under the mouse sees the
    // press; the desktop's press reaches the top-level window first, so the focus is noted there.
    void keep_focus_off_menu_bar(QObject* receiver)
    {
        if (receiver->isWindowType()) {
            focus_before_press_ = QApplication::focusWidget();
            return;
        }
        auto* bar = qobject_cast<QMenuBar*>(receiver);
        QWidget* window = bar ? commands_window_of(bar) : nullptr;
        if (!window || QApplication::focusWidget() != window || !focus_before_press_) return;
        if (window->isAncestorOf(focus_before_press_)) focus_before_press_->setFocus(Qt::MouseFocusReason);
    }

    bool reached_window_ = false;
    QPointer<QWidget> focus_before_press_;
};

}  // namespace

void give_own_shortcuts_priority(QWidget* window)
{
    window->setProperty(kOwnShortcuts, true);
    // A click on the window's background, or on a control that takes no focus, gives the focus
    // to the window rather than to the frame around it, where the window's keys would not reach.
    if (window->focusPolicy() == Qt::NoFocus) window->setFocusPolicy(Qt::ClickFocus);
    CommandKeys::instance();
}

bool run_own_shortcut(QWidget* window, const QKeySequence& key)
{
    QAction* item = item_of_key(*window, key);
    if (!item || as_menu_shows(item) != Shown::Enabled) return false;
    item->trigger();
    return true;
}

}  // namespace kes
