#pragma once

namespace kes {

// Registers the calculator, the unit converter, the constants table and the Antoine window with
// the window-kind registry: the main window's File menu and toolbar show their default windows,
// and the tool words of the command line show them alone.
void register_tool_window_kinds();

}  // namespace kes
