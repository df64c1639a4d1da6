#include "platform/RichTextView.h"

#include "platform/RichTextReader.h"
#include "platform/RichTextWriter.h"
#include "platform/Twips.h"

#include <QKeyEvent>
#include <QPageLayout>
#include <QPagedPaintDevice>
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

std::unique_ptr<QTextDocument> RichTextView::page_document(const QPagedPaintDevice& printer) const
{
    std::unique_ptr<QTextDocument> page;
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        page = std::make_unique<QTextDocument>();
        QTextCursor(page.get()).insertFragment(cursor.selection());
    } else {
        page.reset(document()->clone());
    }
    // Paragraphs wrap at the page's width, a word longer than a line included.
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    page->setDefaultTextOption(option);
    // Laid out in the document's own units (the screen's logical pixels, in which the indents
    // are given) on a page of the printable area's size, the whole page is then scaled onto the
    // printer: lines keep within it and indents keep their size. A document laid out at the
    // printer's resolution would keep the indents in screen pixels, a few hundredths of an inch.
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Inch);
    const double dpi = screen_logical_dpi();
    page->setPageSize(QSizeF(area.width() * dpi, area.height() * dpi));
    return page;
}

void RichTextView::print_selection(QPagedPaintDevice* printer) const
{
    page_document(*printer)->print(printer);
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
