#include "platform/RichTextView.h"

#include "platform/LineBreaks.h"
#include "platform/RichTextReader.h"
#include "platform/RichTextWriter.h"
#include "platform/TextFile.h"
#include "platform/TextLines.h"
#include "platform/TextLinesView.h"
#include "platform/TextPrinter.h"
#include "platform/Twips.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kes {

namespace {

// Numbered lines are read in slices of this many characters, for about this long at each turn
// of the event loop; the window answers in between.
constexpr qsizetype kReadingSlice = 256 * 1024;
constexpr qint64 kReadingMilliseconds = 20;

bool fits_laid_out(const TextLines& lines)
{
    return lines.line_count() <= RichTextView::kMaxLaidOutLines &&
           lines.text().size() <= RichTextView::kMaxLaidOutCharacters &&
           lines.longest_line() <= RichTextView::kMaxLaidOutLineLength;
}

// A line with its tabs as blanks up to the next stop, every `tab_columns` columns.
QString with_tabs_as_blanks(QStringView line, int tab_columns)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        if (c == u'\t')
            out += QString(tab_columns - out.size() % tab_columns, u' ');
        else
            out += c;
    }
    return out;
}

// Raises text set smaller than a printout may set (a report file may ask for any size) to the
// least printed size; larger text keeps its size.
void raise_small_text(QTextDocument& document)
{
    QFont base = document.defaultFont();
    if (base.pointSizeF() > 0 && base.pointSizeF() < kLeastPrintedPoints) {
        base.setPointSizeF(kLeastPrintedPoints);
        document.setDefaultFont(base);
    }
    std::vector<std::pair<int, int>> small;  // position and length, changed once all are found
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Text of no size of its own takes the document's, raised above.
            const double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0;
            if (fragment.isValid() && points > 0 && points < kLeastPrintedPoints)
                small.emplace_back(fragment.position(), fragment.length());
        }
    }
    QTextCharFormat least;
    least.setFontPointSize(kLeastPrintedPoints);
    QTextCursor cursor(&document);
    for (const auto& [position, length] : small) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(least);
    }
}

}  // namespace

RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent)
{
    install_font_substitutes();
    setReadOnly(true);
    // A box that cannot be typed into shows no caret, which would promise typing.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setLineWrapMode(QTextEdit::NoWrap);
    setTabChangesFocus(true);
    setAcceptRichText(false);
}

RichTextView::~RichTextView()
{
    if (lines_view_)
        lines_view_->set_lines(nullptr);  // the lines go before the child view
}

QFont RichTextView::plain_text_font()
{
    install_font_substitutes();
    QFont font(QString::fromLatin1(kPlainTextFont), kPlainTextPointSize);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// The document is read into numbered lines first (one quick pass, whatever its size): a
// document that fits is then read again as a laid-out document, and any other shows as the
// lines. A text too long to read in one go shows as lines while it is read.
void RichTextView::set_rtf(const QString& rtf)
{
    rtf_ = rtf;
    plain_source_.reset();
    rtf_from_lines_ = false;
    auto lines = std::make_unique<TextLines>();
    std::unique_ptr<TextLinesReader> reader = rtf_lines_reader(rtf, *lines);
    show_text(std::move(lines), std::move(reader), rtf.size(), kMaxRtfReadAtOnce, [&] {
        // Read where no view watches it, then shown: a view would follow every paragraph.
        auto* shown = new QTextDocument(this);
        read_rtf(rtf, *shown);
        if (lineWrapMode() != QTextEdit::NoWrap) mark_line_breaks(*shown);
        show_document(shown);
    });
}

void RichTextView::append_rtf(const QString& rtf, const QString& addition)
{
    if (shows_lines()) {
        set_rtf(rtf);
        return;
    }
    rtf_ = rtf;
    plain_source_.reset();
    QTextDocument added;
    read_rtf(addition, added);
    if (lineWrapMode() != QTextEdit::NoWrap) mark_line_breaks(added);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    if (!document()->isEmpty()) end.insertBlock();
    end.insertFragment(QTextDocumentFragment(&added));
    end.endEditBlock();
}

// The text goes into a document of its own with its format in one insertion, which no view is
// watching yet, and is then shown. The RTF document is made only when Save As asks for it.
void RichTextView::set_plain_text(const QString& text)
{
    rtf_.clear();
    plain_source_.reset();
    rtf_from_lines_ = true;
    auto lines = std::make_unique<TextLines>();
    std::unique_ptr<TextLinesReader> reader = plain_lines_reader(text, *lines);
    const TextLines& read = *lines;
    show_text(std::move(lines), std::move(reader), text.size(), kMaxLaidOutCharacters, [&] {
        auto* shown = new QTextDocument(this);
        shown->setUndoRedoEnabled(false);
        read_rtf(QString(), *shown);  // the tab stops every document starts with
        QTextCharFormat format;
        format.setFontFamilies(QStringList{QString::fromLatin1(kPlainTextFont)});
        format.setFontStyleHint(QFont::TypeWriter);
        format.setFontPointSize(kPlainTextPointSize);
        QTextCursor cursor(shown);
        cursor.setBlockCharFormat(format);  // an empty document's one empty line
        cursor.insertText(read.text(), format);
        show_document(shown);
        plain_source_ = text;
        rtf_from_lines_ = false;
    });
}

namespace {

// Reads a report file a slice at a time: the rest of its bytes after the start already read,
// then its text as decode_text decodes them, into lines: as RTF, or as plain text without the line
// end of its last line (from the bytes themselves when they are ASCII, which read the same in
// either encoding). The decoded RTF goes to keep_rtf.
class FileLinesReader : public TextLinesReader {
public:
    FileLinesReader(const QString& path, const QByteArray& start, bool rich_text, TextLines& lines,
                    std::function<void(const QString&)> keep_rtf)
        : file_(file_system_path(path)), bytes_(start), rich_text_(rich_text), lines_(lines), keep_rtf_(std::move(keep_rtf))
    {
        // A file that can no longer be read shows what was read of it.
        all_read_ = !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file_.seek(bytes_.size());
        if (!all_read_) {
            bytes_.reserve(std::max(file_.size(), bytes_.size()));
            prefer_large_pages(bytes_.data(), bytes_.capacity());
        }
        ascii_ = reads_as_ascii(bytes_);
    }

    bool read_some(qsizetype budget) override
    {
        if (text_reader_)
            return text_reader_->read_some(budget);
        if (!all_read_) {
            read_bytes(std::max<qsizetype>(budget, 1));
            return false;
        }
        if (!decoder_) {
            if (!rich_text_ && ascii_) {
                text_reader_ = ascii_lines_reader(std::move(bytes_), lines_);
                return false;
            }
            decoder_.emplace(std::move(bytes_));
        }
        if (!decoder_->decode_some(budget))
            return false;
        if (rich_text_) {
            const QString rtf = decoder_->take_text();
            keep_rtf_(rtf);
            text_reader_ = rtf_lines_reader(rtf, lines_);
        } else {
            text_reader_ = plain_lines_reader(without_final_line_end(decoder_->take_text()), lines_);
        }
        decoder_.reset();
        return false;
    }

private:
    void read_bytes(qsizetype count)
    {
        const qsizetype at = bytes_.size();
        // Within the room made for the file's size: growing bytes of megabytes would copy them,
        // only for a file that grew while it was read.
        if (bytes_.capacity() > at) {
            count = std::min(count, bytes_.capacity() - at);
        } else if (file_.pos() >= file_.size()) {
            all_read_ = true;
            file_.close();
            return;
        }
        bytes_.resize(at + count);
        const qint64 read = file_.read(bytes_.data() + at, count);
        bytes_.resize(at + std::max<qint64>(read, 0));
        if (read > 0) {
            ascii_ = ascii_ && is_ascii(QByteArrayView(bytes_).sliced(at));
        } else {
            all_read_ = true;
            file_.close();
        }
    }

    QFile file_;
    QByteArray bytes_;
    bool all_read_ = false;
    bool ascii_ = true;
    std::optional<TextDecoder> decoder_;
    bool rich_text_;
    TextLines& lines_;
    std::function<void(const QString&)> keep_rtf_;
    std::unique_ptr<TextLinesReader> text_reader_;
};

}  // namespace

void RichTextView::set_file_text(const QString& path, const QByteArray& start, bool rich_text)
{
    if (start.size() <= kMaxRtfReadAtOnce && QFileInfo(file_system_path(path)).size() <= start.size()) {
        const QString text = decode_text(start);
        if (rich_text)
            set_rtf(text);
        else
            set_plain_text(without_final_line_end(text));
        return;
    }
    rtf_.clear();
    plain_source_.reset();
    rtf_from_lines_ = !rich_text;
    auto lines = std::make_unique<TextLines>();
    auto reader =
        std::make_unique<FileLinesReader>(path, start, rich_text, *lines, [this](const QString& rtf) { rtf_ = rtf; });
    show_lines(std::move(lines), std::move(reader));
}

// A source of `size` characters no longer than `read_at_once` is read whole at once, and shown
// by lay_out when its lines fit a laid-out document; any other shows as the lines, read on in
// slices.
void RichTextView::show_text(std::unique_ptr<TextLines> lines, std::unique_ptr<TextLinesReader> reader,
                             qsizetype size, qsizetype read_at_once, const std::function<void()>& lay_out)
{
    if (size <= read_at_once) {
        reader->read_some(size);
        reader.reset();
        if (fits_laid_out(*lines)) {
            lay_out();
            return;
        }
    }
    show_lines(std::move(lines), std::move(reader));
}

void RichTextView::show_document(QTextDocument* shown)
{
    drop_lines();
    QTextDocument* replaced = document();
    // One this view made goes with it; the editor deletes the one it made itself.
    const bool made_here = replaced->parent() == this;
    setDocument(shown);
    if (made_here)
        delete replaced;
}

void RichTextView::show_lines(std::unique_ptr<TextLines> lines, std::unique_ptr<TextLinesReader> reader)
{
    const bool had_focus = hasFocus() || (lines_view_ && lines_view_->hasFocus());
    show_document(new QTextDocument(this));  // the laid-out document is let go
    lines_ = std::move(lines);
    lines_reader_ = std::move(reader);
    if (!lines_view_) {
        lines_view_ = new TextLinesView(this);
        lines_view_->set_text_font(plain_text_font());
        connect(lines_view_, &TextLinesView::whole_text_wanted, this, &RichTextView::finish_reading);
    }
    // Over the whole box, frame and scroll bars included.
    lines_view_->setGeometry(rect());
    lines_view_->set_lines(lines_.get());
    lines_view_->show();
    lines_view_->raise();
    setFocusProxy(lines_view_);
    if (had_focus)
        lines_view_->setFocus();
    if (lines_reader_)
        read_lines_on();  // the first screen at once
}

void RichTextView::drop_lines()
{
    if (!lines_)
        return;
    reading_.stop();
    lines_reader_.reset();
    const bool had_focus = lines_view_->hasFocus();
    lines_view_->set_lines(nullptr);
    lines_view_->hide();
    setFocusProxy(nullptr);
    lines_.reset();
    if (had_focus)
        setFocus();
}

void RichTextView::read_lines_on()
{
    QElapsedTimer spent;
    spent.start();
    bool done = false;
    while (!done && spent.elapsed() < kReadingMilliseconds) done = lines_reader_->read_some(kReadingSlice);
    lines_view_->lines_added();
    if (done) {
        lines_reader_.reset();
        reading_.stop();
    } else if (!reading_.isActive()) {
        reading_.start(0, this);
    }
}

void RichTextView::finish_reading() const
{
    if (!lines_reader_)
        return;
    while (!lines_reader_->read_some(kReadingSlice)) {
    }
    lines_reader_.reset();
    reading_.stop();
    lines_view_->lines_added();
}

void RichTextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == reading_.timerId())
        read_lines_on();
    else
        QTextEdit::timerEvent(event);
}

void RichTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    if (lines_view_)
        lines_view_->setGeometry(rect());
}

const QString& RichTextView::rtf_text() const
{
    finish_reading();  // a file still being read has its RTF once it is decoded
    if (plain_source_) {
        rtf_ = rtf_from_plain_text(*plain_source_, QString::fromLatin1(kPlainTextFont), kPlainTextPointSize);
        plain_source_.reset();
    }
    if (rtf_from_lines_) {
        rtf_ = rtf_from_plain_text(lines_->text(), QString::fromLatin1(kPlainTextFont), kPlainTextPointSize);
        rtf_from_lines_ = false;
    }
    return rtf_;
}

QString RichTextView::plain_text() const
{
    if (shows_lines()) {
        finish_reading();
        return lines_->text();
    }
    return without_break_marks(document()->toPlainText());
}

QString RichTextView::selected_text() const
{
    return shows_lines() ? lines_view_->selected_text()
                         : without_break_marks(textCursor().selection().toPlainText());
}

QMimeData* RichTextView::createMimeDataFromSelection() const
{
    // The marks that let long lines wrap are no part of the text.
    const QTextDocumentFragment selection = textCursor().selection();
    auto* data = new QMimeData;
    data->setHtml(without_break_marks(selection.toHtml()));
    data->setText(without_break_marks(selection.toPlainText()));
    return data;
}

bool RichTextView::has_selection() const
{
    return shows_lines() ? lines_view_->has_selection() : textCursor().hasSelection();
}

void RichTextView::select_all()
{
    if (shows_lines())
        lines_view_->select_all();  // which reads the rest first
    else
        selectAll();
}

void RichTextView::copy_selection()
{
    if (shows_lines())
        lines_view_->copy();
    else
        copy();
}

QWidget* RichTextView::shown_viewport() const
{
    return shows_lines() ? lines_view_->viewport() : viewport();
}

QString RichTextView::print_refusal() const
{
    if (!shows_lines())
        return {};
    finish_reading();
    const bool selection = lines_view_->has_selection();
    const qsizetype start = selection ? lines_view_->selection_start() : 0;
    const qsizetype end = selection ? lines_view_->selection_end() : lines_->text().size();
    const qsizetype line_count = lines_->line_of(end) - lines_->line_of(start) + 1;
    const qsizetype characters = end - start;
    if (line_count <= kMaxPrintedLines && characters <= kMaxPrintedCharacters)
        return {};
    return (selection ? QStringLiteral("The selection is too large to print: %1 lines, %2 characters. ")
                      : QStringLiteral("The report is too large to print: %1 lines, %2 characters. "))
               .arg(line_count)
               .arg(characters) +
           QStringLiteral("Select at most %1 lines and %2 characters, and print the selection.")
               .arg(kMaxPrintedLines)
               .arg(kMaxPrintedCharacters);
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
    // ... and after operators, never inside a number or a name.
    mark_line_breaks(*page);
    raise_small_text(*page);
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
    if (!shows_lines()) {
        page_document(*printer)->print(printer);
        return;
    }
    if (!print_refusal().isEmpty())
        return;
    const bool selection = lines_view_->has_selection();
    const qsizetype start = selection ? lines_view_->selection_start() : 0;
    const qsizetype end = selection ? lines_view_->selection_end() : lines_->text().size();
    const double pitch = QFontMetricsF(plain_text_font()).horizontalAdvance(u'M');
    const int tab_columns = std::max(1, static_cast<int>(std::lround(lines_->tab_distance() / std::max(1.0, pitch))));
    QStringList printed;
    for (qsizetype line = lines_->line_of(start); line <= lines_->line_of(end); ++line) {
        const qsizetype from = std::max(start, lines_->line_start(line));
        const qsizetype to = std::min(end, lines_->line_end(line));
        printed << with_tabs_as_blanks(QStringView(lines_->text()).sliced(from, std::max<qsizetype>(0, to - from)),
                                       tab_columns);
    }
    QString failure;  // a failure once the print dialog was answered is not reported
    print_text_lines(*printer, printed, failure);
}

void RichTextView::keyPressEvent(QKeyEvent* event)
{
    if (isReadOnly() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    // Without a caret the keys move the view: the arrows, pages, Home and End as QTextEdit moves
    // it, and Ctrl+Home and Ctrl+End to the document's ends.
    const bool to_start = event->matches(QKeySequence::MoveToStartOfDocument);
    if (!(textInteractionFlags() & Qt::TextSelectableByKeyboard) &&
        (to_start || event->matches(QKeySequence::MoveToEndOfDocument))) {
        verticalScrollBar()->setValue(to_start ? verticalScrollBar()->minimum() : verticalScrollBar()->maximum());
        if (to_start) horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

}  // namespace kes
