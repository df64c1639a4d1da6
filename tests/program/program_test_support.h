#pragma once

#include "tests/platform/qstring_printer.h"
#include "app/ProgramWindows.h"
#include "app/WindowKinds.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "app/frmStartup.h"
#include "numerics/NR_Hooks.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>


// A window of the program as the class it is made from.
template <typename Window>
Window& as(QWidget& window)
{
    return *qobject_cast<Window*>(&window);
}

// What a started program leaves behind, gone: its windows, its registered kinds, folder, ending
// and hooks, and the settings' changed mark.
inline void forget_program()
{
    kes::test::delete_top_level_windows();
    kes::clear_window_kinds();
    kes::set_program_folder(QString());
    kes::set_program_end(nullptr);
    kes::set_message_hook(nullptr);
    kes::set_progress_hook(nullptr);
    kes::settings_changed = false;
}

// The program started as a user starts it (no command line): every window registered, the main
// window shown at its first-run placement, the data files beside the program, scripted dialogs
// and clipboard, and the program's ending recorded. Every window left over is deleted afterwards.
class ProgramTest : public TempConfigTest {
public:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::set_program_folder(QStringLiteral(KES_PROGRAM_DIR));
        kes::set_program_end([this] { ++program_ends; });
        kes::register_program_windows();
        kes::Main({}, kes::EventLoop::Skip);
        main_window = kes::frmMDIKestrane::instance();
        // The user clicks the splash away; the main window then has the keyboard.
        for (auto* splash : main_window->findChildren<kes::frmStartup*>()) splash->Picture1_Click();
        main_window->activateWindow();
        settle();
    }

    void TearDown() override
    {
        forget_program();
        TempConfigTest::TearDown();
    }

    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A click of the button at the point of the widget (its middle when none is given), delivered
    // as the desktop delivers it: to the window, which hands it to whatever lies there, so that the
    // window's own routing (a grid's right-click rule) takes part.
    static void click(QWidget* widget, std::optional<QPoint> point = {}, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* window = widget->window();
        QTest::mouseClick(window->windowHandle(), button, modifiers,
                          widget->mapTo(window, point.value_or(widget->rect().center())));
        settle();
    }

    // A click of the button on the grid's cell, delivered as the desktop delivers it.
    static void click_cell(kes::Grid& grid, int row, int col, Qt::MouseButton button = Qt::LeftButton,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        click(&grid, grid.cellRect(row, col).center(), button, modifiers);
    }

    // Chooses the item of the open popup menu by a click on it, as the user does.
    static void choose_in_menu(const QString& caption)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "a menu is open";
        for (QAction* item : menu->actions()) {
            if (item->text() != caption) continue;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            settle();
            return;
        }
        ADD_FAILURE() << "no item " << caption.toStdString();
        menu->close();
    }

    // Presses the main window's toolbar button with this caption, as a click does.
    void press_toolbar_button(const QString& caption)
    {
        for (QAction* button : main_window->tbrKes->actions())
            if (button->text() == caption) {
                button->trigger();
                settle();
                return;
            }
        ADD_FAILURE() << "no toolbar button " << caption.toStdString();
    }

    // The active child window of the main window, as the given class.
    template <typename Window>
    Window* active() const
    {
        return qobject_cast<Window*>(main_window->active_child());
    }

    // Works the next modal window of the program as soon as it shows, while the command that
    // opened it waits; one that act leaves open is closed, so that a failure does not wait for a
    // hand that never comes. Returns the watch, which keeps looking until it has found one.
    std::unique_ptr<QTimer> when_modal_shown(std::function<void(QWidget& modal)> act)
    {
        auto watch = std::make_unique<QTimer>();
        watch->setInterval(1);
        QTimer* timer = watch.get();
        QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
            const QPointer<QWidget> modal = QApplication::activeModalWidget();
            if (!modal) return;
            timer->stop();
            act(*modal);
            settle();
            if (modal && modal->isVisible()) {
                ADD_FAILURE() << modal->metaObject()->className() << " was left open";
                modal->close();
            }
        });
        watch->start();
        return watch;
    }

    // The key as the keyboard sends it, to the widget that has the focus.
    void type_key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        if (!QApplication::activeWindow()) {
            // The desktop hands the keyboard back to the main window once a dialog has gone.
            main_window->activateWindow();
            settle();
        }
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        kes::test::press_key(focus, key, modifiers, text);
    }

    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
    kes::frmMDIKestrane* main_window = nullptr;
    int program_ends = 0;
};
