#include "app/ChildActivation.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace kes {

namespace {

// Follows the window's frame: a window is put into its frame after it was made, so the frame's
// window area is looked up each time the window changes parents.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget* window, std::function<void()> activate)
        : QObject(window), window_(window), activate_(std::move(activate))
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
            activate_();
        return false;
    }

private:
    void follow_frame()
    {
        disconnect(activation_);
        auto* frame = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
        QMdiArea* area = frame ? frame->mdiArea() : nullptr;
        if (!area) return;
        activation_ = connect(area, &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* active) {
            if (active == frame) activate_();
        });
    }

    QWidget* window_;
    std::function<void()> activate_;
    QMetaObject::Connection activation_;
};

}  // namespace

void on_window_activation(QWidget* window, std::function<void()> activate)
{
    new ActivationWatch(window, std::move(activate));
}

}  // namespace kes
