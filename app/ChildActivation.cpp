#include "app/ChildActivation.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <utility>

namespace kes {

namespace {

class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget* window, std::function<void()> on_activate)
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
            on_activate_();
        return false;
    }

private:
    // Inside a window area the window is active when its frame is the area's active child.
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

void on_window_activation(QWidget* window, std::function<void()> on_activate)
{
    new ActivationWatch(window, std::move(on_activate));
}

}  // namespace kes
