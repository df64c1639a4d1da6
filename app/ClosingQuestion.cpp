#include "app/ClosingQuestion.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace kes {

bool ClosingQuestion::may_close() { return std::exchange(agreed_, false) || ask_before_closing(); }

bool close_together(const QList<QWidget*>& windows, const std::function<bool(QWidget&)>& close_one)
{
    // A question's box runs an event loop, and a save may show a dialog: a window can go meanwhile.
    QList<QPointer<QWidget>> guarded;
    for (QWidget* window : windows) guarded << window;
    const auto question_of = [](const QPointer<QWidget>& window) {
        return dynamic_cast<ClosingQuestion*>(window.data());
    };

    bool all_agreed = true;
    for (const QPointer<QWidget>& window : guarded) {
        ClosingQuestion* question = question_of(window);
        if (!question) continue;
        const bool agreed = question->ask_before_closing();
        if (!window) continue;
        if (!agreed) {
            all_agreed = false;
            break;
        }
        question->agreed_ = true;
    }
    bool all_closed = all_agreed;
    if (all_agreed)
        for (const QPointer<QWidget>& window : guarded)
            if (window && !close_one(*window)) all_closed = false;
    // An agreement holds for this command only: a window left open asks again at its next close.
    for (const QPointer<QWidget>& window : guarded)
        if (ClosingQuestion* question = question_of(window)) question->agreed_ = false;
    return all_closed;
}

}  // namespace kes
