#pragma once

#include "platform/MsgBox.h"

#include <QString>

class QWidget;

namespace kes {

// A refusal of what a box holds is answered where the correction goes: the message, then the
// focus in that box with its text selected, so that what is typed next replaces it. Without
// this the focus goes back to wherever it was when the check ran (the Done button, the box
// typed last), and a correction typed there lands in the wrong box.

// The focus in box with all its text selected. When a message box has just closed over the
// box's window, the box takes the focus as that window becomes active again.
void focus_for_correction(QWidget* box);

// guide_message with its text, icon and beep, then focus_for_correction(box).
void refuse_box_text(QWidget* box, const QString& message, MsgIcon icon = MsgIcon::Critical, bool beep = false);

}  // namespace kes
