#include "platform/Beep.h"

#include <QApplication>

namespace kes {

namespace {
std::function<void()> installed_beeper;
}

void beep()
{
    if (installed_beeper)
        installed_beeper();
    else
        QApplication::beep();
}

void set_beeper(std::function<void()> beeper) { installed_beeper = std::move(beeper); }

}  // namespace kes
