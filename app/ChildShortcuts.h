#pragma once

class QKeySequence;
class QWidget;

namespace kes {

// A window's command keys: the shortcuts of its menu items (add_menu_item adds every item that
// has one to the window's own actions). One rule serves every window:
//  - A key runs its item exactly when the item would show enabled if its menu were opened at
//    that moment: the menus' drop-down handlers, where the windows set their items' states, run
//    first. A key whose item shows disabled does nothing; a key whose item (or one of its menus)
//    is hidden is no command at that moment and stays with the focused control.
//  - The window's keys come before the focused control's own key handling (a grid's or a box's
//    KeyPress rules) unless the control claims the key for itself, as a text box claims its
//    editing keys (cut, copy, paste). Qt asks a control that with a ShortcutOverride event.
//  - While the focus is inside the window, its items take their keys before the main window's
//    (F3 is Help Contents in both): an active child's menus stand in for the main window's. So do
//    its menu titles: Alt and a title's underlined letter opens the window's own menu.
//  - A click anywhere in the window keeps the keyboard focus inside it, so that its keys work
//    after a click on its background too.
void give_own_shortcuts_priority(QWidget* window);

// Runs window's item of key by the same rule, whatever control has the focus; true when it ran.
// The main window's Save button runs the active child's Ctrl+S item so.
bool run_own_shortcut(QWidget* window, const QKeySequence& key);

}  // namespace kes
