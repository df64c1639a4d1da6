#pragma once

#include <functional>

class QWidget;

namespace kes {

// Runs activate each time the window becomes active, as a form's Activate event: inside the
// main window when its frame becomes the active child (also while a tool window or a dialog
// holds the focus), and as a window of its own when it becomes the active window.
void on_window_activation(QWidget* window, std::function<void()> activate);

}  // namespace kes
