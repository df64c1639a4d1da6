#pragma once

class QWidget;

namespace kes {

// Keeps a top-level window above all others (on) or lets it go behind them again (off), and
// shows it. A window on the screen keeps its place and size; one not shown yet takes the flag
// with its first showing, is placed as it would have been without it, and comes up active (its
// focus widget, set before, takes the keys).
void put_always_on_top(QWidget& window, bool on);

// Shows a window that has not been shown yet above all others, at its own size, centred over
// owner (a window or a child window) and wholly on owner's screen as far as it fits, its title
// bar always on it. Without an owner the desktop places it.
void show_always_on_top_over(QWidget& window, const QWidget* owner);

// A window's flags cannot change while it stays on the screen: it is hidden and shown again.
// Meanwhile it carries this property (true), so that whoever watches for the window's closing
// can tell that hiding from a real one.
inline constexpr char kRestackingProperty[] = "kes_restacking";

}  // namespace kes
