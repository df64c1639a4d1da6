#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace kes {

class frmGraph;

// Twips from a position or length in logical pixels, at the screen's resolution.
double twips_from_pixels(double pixels);

// The picture a graph window draws on (PicGraph): it shows the image the window rendered, takes
// the dropped title, subtitle and legend boxes, and opens the popup menu on a right-button
// release. A change of its size in device pixels that no command caused (first show, another
// screen) asks the window to render again.
class GraphPicture : public QWidget {
    Q_OBJECT

public:
    explicit GraphPicture(frmGraph* owner);

    void set_image(const QImage& image);
    const QImage& image() const { return image_; }
    // The image, given up so that the next drawing can reuse it.
    QImage take_image() { return std::move(image_); }

    // The inner area's size in twips.
    double scale_width() const;
    double scale_height() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    frmGraph* owner_;
    QImage image_;
    bool rerender_asked_ = false;
};

// A box over the picture that the user drags by the mouse (imgTitle, imgSubTitle, picLegend). It
// shows nothing itself: the window draws its content on the picture. Its tag names it while it
// is dragged.
class GraphBox : public QWidget {
    Q_OBJECT

public:
    GraphBox(frmGraph* owner, QWidget* picture, const QString& tag);

    const QString& tag() const { return tag_; }
    const frmGraph* owner() const { return owner_; }

    // The mime type a dragged box travels as; its data is the tag.
    static QString mime_type();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    frmGraph* owner_;
    QString tag_;
    QPoint press_position_;
    bool pressed_ = false;
};

}  // namespace kes
