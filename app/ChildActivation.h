#pragma once

#include <functional>

class QWidget;

namespace kes {

// Runs on_activate each time the window becomes the active one: inside the main window when its
// frame becomes the active child, on its own when it becomes the active top-level window. It
// follows the window into a frame (and out of it) whenever the window changes parent.
void follow_activation(QWidget* window, std::function<void()> on_activate);

}  // namespace kes
