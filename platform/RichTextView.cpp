#include "platform/RichTextView.h"

#include "platform/RichTextReader.h"
#include "platform/RichTextWriter.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace kes {

RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent)
{
    install_font_substitutes();
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QTextEdit::NoWrap);
    setTabChangesFocus(true);
    setAcceptRichText(false);
}

void RichTextView::set_rtf(const QString& rtf)
{
    rtf_ = rtf;
    read_rtf(rtf_, *document());
}

void RichTextView::append_rtf(const QString& rtf, const QString& addition)
{
    rtf_ = rtf;
    QTextDocument added;
    read_rtf(addition, added);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (!document()->isEmpty()) end.insertBlock();
    end.insertFragment(QTextDocumentFragment(&added));
    end.endEditBlock();
}

void RichTextView::set_plain_text(const QString& text)
{
    set_rtf(rtf_from_plain_text(text, QString::fromLatin1(kPlainTextFont), kPlainTextPointSize));
}

QString RichTextView::plain_text() const
{
    return document()->toPlainText();
}

QString RichTextView::selected_text() const
{
    return textCursor().selection().toPlainText();
}

void RichTextView::print_selection(QPagedPaintDevice* printer) const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        document()->print(printer);
        return;
    }
    QTextDocument part;
    part.setDefaultTextOption(document()->defaultTextOption());
    QTextCursor(&part).insertFragment(cursor.selection());
    part.print(printer);
}

void RichTextView::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

}  // namespace kes
