#include "app/ChildActivation.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace kes {

namespace {

class ActivationFollower : public QObject {
public:
    ActivationFollower(QWidget* window, std::function<void()> on_activate)
        : QObject(window), window_(window), on_activate_(std::move(on_activate))
    {
        window->installEventFilter(this);
        follow_frame();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_) return false;
        if (event->type() == QEvent::ParentChange)
            follow_frame();
        else if (event->type() == QEvent::ActivationChange && window_->isWindow() && window_->isActiveWindow())
            on_activate_();  // a window shown on its own, outside the main window
        return false;
    }

private:
    // Inside the main window the window is active when its frame is the active child.
    void follow_frame()
    {
        disconnect(activation_);
        auto* frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
        QMdiArea* area = frame ? frame->mdiArea() : nullptr;
        if (!area) return;
        activation_ = connect(area, &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* active) {
            if (active == frame) on_activate_();
        });
    }

    QWidget* window_;
    std::function<void()> on_activate_;
    QMetaObject::Connection activation_;
};

}  // namespace

void follow_activation(QWidget* window, std::function<void()> on_activate)
{
    new ActivationFollower(window, std::move(on_activate));
}

}  // namespace kes
