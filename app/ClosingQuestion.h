#pragma once

#include <QList>

#include <functional>

class QWidget;

namespace kes {

// A window that may have to ask before it closes: about the user's work that closing it would
// lose, or to refuse while its own computation runs. Closing many windows together (Exit, the
// main window's close box, Close All) asks every one of them first and closes them only once all
// have agreed, so that a Cancel at any question leaves every window open, as it was; a window that
// agreed in that round then closes without being asked again.
class ClosingQuestion {
public:
    virtual ~ClosingQuestion() = default;

    // Whether the window may close now. Where closing would lose work the user did, asks about it
    // with the window in front and the work named: true after No, or after Yes once the work was
    // saved; false after Cancel (Escape), a cancelled Save As or a failed write.
    virtual bool ask_before_closing() = 0;

protected:
    ClosingQuestion() = default;
    ClosingQuestion(const ClosingQuestion&) = default;
    ClosingQuestion& operator=(const ClosingQuestion&) = default;

    // For the window's close event: true when it may close, having agreed in the round of closing
    // under way or by being asked now.
    bool may_close();

private:
    friend bool close_together(const QList<QWidget*>& windows, const std::function<bool(QWidget&)>& close_one);
    bool agreed_ = false;
};

// Closes the windows as one command: every window that asks before closing is asked, in the order
// given, before any is closed; at the first that does not agree the command ends and every window
// stays open. Otherwise each is closed by close_one (true when it closed), in the same order. True
// when every window closed. A window deleted while others are asked or closed is passed over.
bool close_together(const QList<QWidget*>& windows, const std::function<bool(QWidget&)>& close_one);

}  // namespace kes
