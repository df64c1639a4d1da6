#pragma once

#include <functional>

namespace kes {

// Sounds the desktop's bell, as a refused key or entry does.
void beep();

// Tests install a function to count the beeps; an empty one restores the bell.
void set_beeper(std::function<void()> beeper);

}  // namespace kes
