/*
 * Cuts a label's text to the width inside its frame, margin and indent, and paints the cut text
 * itself; when nothing is cut it paints and behaves as a plain QLabel.
 */
#include "platform/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace kes {

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    // Room for one wide letter and the ellipsis, plus frame, margin and indent on both sides; a
    // shorter text keeps its own smaller hint.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("W…")) + 2 * (frameWidth() + margin() + indent());
    return {std::min(whole.width(), least), whole.height()};
}

// A negative indent counts as none; a negative result is clamped to 0 by shown_text.
int ElidedLabel::text_room() const { return contentsRect().width() - 2 * margin() - std::max(indent(), 0); }

QString ElidedLabel::shown_text() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(text_room(), 0));
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shown_text();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    // QFrame's paint, not QLabel's, so the uncut text is not drawn beneath.
    QFrame::paintEvent(event);  // the panel's frame
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin() + std::max(indent(), 0), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent* event)
{
    // Only when no tooltip is set; a label's own tooltip goes to QLabel.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (shown_text() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled either way, so a stale tooltip does not linger.
        return true;
    }
    return QLabel::event(event);
}

}  // namespace kes
