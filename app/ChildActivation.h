#pragma once

#include <functional>

class QWidget;

namespace kes {

// Runs activated each time the window becomes the active one: inside the main window's window
// area when its frame becomes the active child, standing on its own when it becomes the active
// window. Windows refresh the main window's status panels from it (their Form_Activate). It
// follows the window into a frame given later and ends with the window.
void call_on_activation(QWidget* window, std::function<void()> activated);

}  // namespace kes
