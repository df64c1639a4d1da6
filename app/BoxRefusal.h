#pragma once

#include "platform/MsgBox.h"

#include <QString>

#include <functional>
#include <optional>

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

// An input box whose answer a check may refuse. accept tells why it refuses (its own message)
// and returns false; the box then comes back holding the refused answer, selected, so that the
// correction replaces or mends it instead of being typed again whole. Cancel, Escape or an empty
// answer ends the asking: nullopt.
std::optional<QString> ask_until_accepted(const QString& prompt, const QString& title, const QString& proposal,
                                          const std::function<bool(const QString&)>& accept);

}  // namespace kes
