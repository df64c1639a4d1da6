#include "app/BoxRefusal.h"

#include "app/basMain_Kes.h"
#include "platform/Dialogs.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kes {

void focus_for_correction(QWidget* box)
{
    if (box == nullptr) return;
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->selectAll();
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        rich->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
        spin->selectAll();
    // The desktop gives the keyboard back to a window of its own choice as the message box
    // closes: for a tool window (the column definition) that is the window beneath it, where the
    // correction would land. In a window that is not active yet, setFocus marks the box that
    // takes the focus when it is.
    QWidget* window = box->window();
    if (window->isVisible() && !window->isActiveWindow()) window->activateWindow();
    box->setFocus(Qt::OtherFocusReason);
}

void refuse_box_text(QWidget* box, const QString& message, MsgIcon icon, bool beep)
{
    guide_message(message, icon, beep);
    focus_for_correction(box);
}

std::optional<QString> ask_until_accepted(const QString& prompt, const QString& title, const QString& proposal,
                                          const std::function<bool(const QString&)>& accept)
{
    QString shown = proposal;
    for (;;) {
        const QString answer = dialogs().input_box(prompt, title, shown);
        if (answer.isEmpty()) return std::nullopt;
        if (accept(answer)) return answer;
        shown = answer;
    }
}

}  // namespace kes
