#pragma once

class QWidget;

namespace kes {

// Keeps a top-level window above all others (on) or lets it go behind them again (off). The
// window keeps its place and size on the screen and is shown.
void put_always_on_top(QWidget& window, bool on);

// A window's flags cannot change while it stays on the screen: it is hidden and shown again.
// Meanwhile it carries this property (true), so that whoever watches for the window's closing
// can tell that hiding from a real one.
inline constexpr char kRestackingProperty[] = "kes_restacking";

}  // namespace kes
