#include "graph/GraphPicture.h"

#include "graph/frmGraph.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>

namespace kes {

namespace {

QPointF twips_at(const QPointF& position)
{
    return {twips_from_pixels(position.x()), twips_from_pixels(position.y())};
}

// The box a drag carries when it is one of the owner's own; a drag from another graph window
// or another program is none of the window's business.
GraphBox* own_box(const QDropEvent* event, const frmGraph* owner)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasFormat(GraphBox::mime_type())) return nullptr;
    auto* box = qobject_cast<GraphBox*>(event->source());
    return box && box->owner() == owner ? box : nullptr;
}

}  // namespace

double twips_from_pixels(double pixels) { return pixels * kTwipsPerInch / screen_logical_dpi(); }

// ---- The picture

GraphPicture::GraphPicture(frmGraph* owner) : QWidget(owner), owner_(owner)
{
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);  // the window's keys work after a click on its picture
}

void GraphPicture::set_image(const QImage& image)
{
    image_ = image;
    rerender_asked_ = false;
    update();
}

double GraphPicture::scale_width() const { return twips_from_pixels(width()); }
double GraphPicture::scale_height() const { return twips_from_pixels(height()); }

void GraphPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!image_.isNull()) painter.drawImage(QPoint(0, 0), image_);
    // Shown at another size or on a screen of another pixel ratio than it was drawn for: the
    // window draws it again once this paint is over, without calling the graph changed.
    const qreal ratio = devicePixelRatioF();
    const int width_gap = std::abs(image_.width() - qRound(width() * ratio));
    const int height_gap = std::abs(image_.height() - qRound(height() * ratio));
    const bool stale = !image_.isNull() && (image_.devicePixelRatio() != ratio || width_gap > 1 || height_gap > 1);
    if (stale && !rerender_asked_) {
        rerender_asked_ = true;
        QTimer::singleShot(0, owner_, [owner = owner_] { owner->call_device_render(); });
    }
}

void GraphPicture::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = twips_at(event->position());
    owner_->PicGraph_MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

void GraphPicture::dragEnterEvent(QDragEnterEvent* event)
{
    if (own_box(event, owner_)) event->acceptProposedAction();
}

void GraphPicture::dragMoveEvent(QDragMoveEvent* event)
{
    if (own_box(event, owner_)) event->acceptProposedAction();
}

void GraphPicture::dropEvent(QDropEvent* event)
{
    GraphBox* box = own_box(event, owner_);
    if (!box) return;
    event->acceptProposedAction();
    const QPointF at = twips_at(event->position());
    owner_->PicGraph_DragDrop(box, at.x(), at.y());
}

// ---- The boxes

GraphBox::GraphBox(frmGraph* owner, QWidget* picture, const QString& tag) : QWidget(picture), owner_(owner), tag_(tag)
{
    setAcceptDrops(true);
}

QString GraphBox::mime_type() { return QStringLiteral("application/x-kestrane-graph-box"); }

void GraphBox::mousePressEvent(QMouseEvent* event)
{
    press_position_ = event->position().toPoint();
    pressed_ = true;
    const QPointF at = twips_at(event->position());
    if (tag_ == QLatin1String("Title"))
        owner_->imgTitle_MouseDown(event->button(), event->modifiers(), at.x(), at.y());
    else if (tag_ == QLatin1String("SubTitle"))
        owner_->imgSubTitle_MouseDown(event->button(), event->modifiers(), at.x(), at.y());
    else
        owner_->picLegend_MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void GraphBox::mouseMoveEvent(QMouseEvent* event)
{
    // The drag starts once the mouse has moved a little, so that a double click stays one.
    if (!pressed_ || (event->position().toPoint() - press_position_).manhattanLength() < QApplication::startDragDistance())
        return;
    pressed_ = false;
    auto* data = new QMimeData;
    data->setData(mime_type(), tag_.toUtf8());
    // While it is dragged the box shows as its outline.
    const qreal ratio = devicePixelRatioF();
    QPixmap outline(size() * ratio);
    outline.setDevicePixelRatio(ratio);
    outline.fill(Qt::transparent);
    {
        QPainter painter(&outline);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(QRect(QPoint(0, 0), size() - QSize(1, 1)));
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(outline);
    drag->setHotSpot(press_position_);
    drag->exec(Qt::MoveAction);
}

void GraphBox::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    if (tag_ != QLatin1String("legend")) return;  // the title boxes have no release handler
    const QPointF at = twips_at(event->position());
    owner_->picLegend_MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

void GraphBox::mouseDoubleClickEvent(QMouseEvent*)
{
    pressed_ = false;
    if (tag_ == QLatin1String("Title"))
        owner_->imgTitle_DblClick();
    else if (tag_ == QLatin1String("SubTitle"))
        owner_->imgSubTitle_DblClick();
    else
        owner_->picLegend_DblClick();
}

void GraphBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (own_box(event, owner_)) event->acceptProposedAction();
}

void GraphBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (own_box(event, owner_)) event->acceptProposedAction();
}

void GraphBox::dropEvent(QDropEvent* event)
{
    GraphBox* source = own_box(event, owner_);
    if (!source) return;
    event->acceptProposedAction();
    const QPointF at = twips_at(event->position());
    if (tag_ == QLatin1String("Title"))
        owner_->imgTitle_DragDrop(source, at.x(), at.y());
    else if (tag_ == QLatin1String("SubTitle"))
        owner_->imgSubTitle_DragDrop(source, at.x(), at.y());
    else
        owner_->picLegend_DragDrop(source, at.x(), at.y());
}

}  // namespace kes
