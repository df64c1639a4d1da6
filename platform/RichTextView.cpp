#include "platform/RichTextView.h"

#include "platform/RichTextReader.h"
#include "platform/RichTextWriter.h"
#include "platform/Twips.h"

#include <QKeyEvent>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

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
    plain_source_.reset();
    read_rtf(rtf_, *document());
}

void RichTextView::append_rtf(const QString& rtf, const QString& addition)
{
    rtf_ = rtf;
    plain_source_.reset();
    QTextDocument added;
    read_rtf(addition, added);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (!document()->isEmpty()) end.insertBlock();
    end.insertFragment(QTextDocumentFragment(&added));
    end.endEditBlock();
}

// What the RTF document of the text would show, put into a document of its own and then shown:
// a large file (megabytes of a saved table) takes a second at most, where writing it out as RTF
// and reading that back, or formatting it inside the shown document, took many. The RTF
// document is made only when Save As asks for it.
void RichTextView::set_plain_text(const QString& text)
{
    auto* shown = new QTextDocument(this);  // the view deletes it when it is replaced in turn
    shown->setUndoRedoEnabled(false);
    read_rtf(QString(), *shown);            // the tab stops every document starts with
    shown->setPlainText(shown_lines(text));
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QString::fromLatin1(kPlainTextFont)});
    format.setFontStyleHint(QFont::TypeWriter);
    format.setFontPointSize(kPlainTextPointSize);
    QTextCursor all(shown);
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    all.movePosition(QTextCursor::Start);
    all.mergeBlockCharFormat(format);  // an empty document's one empty line
    setDocument(shown);
    rtf_.clear();
    plain_source_ = text;
}

// The text as its RTF document shows it: every line end (CR LF, CR or LF) one "\n", and no
// control character but the tab.
QString RichTextView::shown_lines(const QString& text)
{
    const auto hidden = [](QChar c) { return c.unicode() < 0x20 && c != u'\n' && c != u'\t'; };
    if (std::none_of(text.cbegin(), text.cend(), hidden)) return text;
    QString shown(text.size(), Qt::Uninitialized);
    QChar* out = shown.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            *out++ = u'\n';
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else if (!hidden(c)) {
            *out++ = c;
        }
    }
    shown.truncate(out - shown.constData());
    return shown;
}

const QString& RichTextView::rtf_text() const
{
    if (plain_source_) {
        rtf_ = rtf_from_plain_text(*plain_source_, QString::fromLatin1(kPlainTextFont), kPlainTextPointSize);
        plain_source_.reset();
    }
    return rtf_;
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
