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
#include <string_view>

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
// a large file (megabytes of a saved table) takes a fraction of a second, where writing it out
// as RTF and reading that back, or formatting it inside the shown document, took many. The
// text goes in with its format in one insertion, which no view is watching yet. The RTF
// document is made only when Save As asks for it.
void RichTextView::set_plain_text(const QString& text)
{
    auto* shown = new QTextDocument(this);  // the view deletes it when it is replaced in turn
    shown->setUndoRedoEnabled(false);
    read_rtf(QString(), *shown);            // the tab stops every document starts with
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QString::fromLatin1(kPlainTextFont)});
    format.setFontStyleHint(QFont::TypeWriter);
    format.setFontPointSize(kPlainTextPointSize);
    QTextCursor cursor(shown);
    cursor.setBlockCharFormat(format);  // an empty document's one empty line
    cursor.insertText(shown_lines(text), format);
    setDocument(shown);
    rtf_.clear();
    plain_source_ = text;
}

namespace {

// The lines of a long plain text share paragraphs, this many to one with line separators between
// them: a document of a hundred thousand paragraphs takes the better part of a second to build,
// one of a few thousand a few milliseconds, and both show, select and copy the same lines.
constexpr qsizetype kLinesPerParagraph = 64;
// A text with fewer line ends keeps each line a paragraph of its own (a triple click picks a line).
constexpr qsizetype kLinesEachAParagraph = 4096;

}  // namespace

// The text as its RTF document shows it: every line end (CR LF, CR or LF) ends a line, and no
// control character but the tab.
QString RichTextView::shown_lines(const QString& text)
{
    const auto hidden = [](char16_t c) { return c < 0x20 && c != u'\n' && c != u'\t'; };
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
    // One pass without branches over a text of megabytes; a CR LF counts twice, near enough to
    // choose the grouping.
    qsizetype line_ends = 0;
    bool has_hidden = false;
    for (const char16_t c : units) {
        line_ends += (c == u'\n') | (c == u'\r');
        has_hidden |= hidden(c);
    }
    const qsizetype per_paragraph = line_ends >= kLinesEachAParagraph ? kLinesPerParagraph : 1;
    if (per_paragraph == 1 && !has_hidden) return text;

    QString shown(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(shown.data());
    qsizetype line = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (c >= 0x20 || c == u'\t') {
            *out++ = c;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') ++i;
            *out++ = ++line % per_paragraph == 0 ? u'\n' : char16_t(QChar::LineSeparator);
        }
    }
    shown.truncate(reinterpret_cast<QChar*>(out) - shown.constData());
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
