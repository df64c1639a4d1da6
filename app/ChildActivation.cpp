#include "app/ChildActivation.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <utility>

namespace kes {

namespace {

class ActivationWatcher : public QObject {
public:
    ActivationWatcher(QWidget* window, std::function<void()> activated)
        : QObject(window), window_(window), activated_(std::move(activated))
    {
        window->installEventFilter(this);
        follow_frame();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            if (event->type() == QEvent::ParentChange)
                follow_frame();
            else if (event->type() == QEvent::ActivationChange && window_->isWindow() && window_->isActiveWindow())
                activated_();
        }
        return false;
    }

private:
    // Inside the main window the window is active when its frame is the active child.
    void follow_frame()
    {
        disconnect(frame_activation_);
        auto* frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
        QMdiArea* area = frame ? frame->mdiArea() : nullptr;
        if (!area) return;
        frame_activation_ = connect(area, &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* active) {
            if (active == frame) activated_();
        });
    }

    QWidget* window_;
    std::function<void()> activated_;
    QMetaObject::Connection frame_activation_;
};

}  // namespace

void call_on_activation(QWidget* window, std::function<void()> activated)
{
    new ActivationWatcher(window, std::move(activated));
}

}  // namespace kes
