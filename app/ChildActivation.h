#pragma once

#include <functional>

class QWidget;

namespace kes {

// Runs on_activate each time the window becomes the active child of the main window's window
// area, and, when it is shown on its own, each time it becomes the active window: the moment a
// document window writes its file and title into the main window's status bar. The watch
// follows the window into and out of a window area, and ends with the window.
void on_window_activation(QWidget* window, std::function<void()> on_activate);

}  // namespace kes
