#pragma once

#include <QLabel>

namespace kes {

// A label for a status panel, whose text may be longer than the panel: a text that does not fit
// is shown cut, ending in "…", and the whole of it shows as the tooltip when the mouse rests on
// the panel. It never asks for more room than a few characters, so a long text neither widens its
// window nor pushes the other panels aside. text() is always the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    // The text as the panel shows it now: the whole text, or its beginning and "…".
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int text_room() const;
};

}  // namespace kes
