/*
 * Shows a TextLines document, held by pointer and not copied, as read-only numbered lines in a
 * scroll area. The vertical scroll bar counts whole lines and the horizontal one counts pixels.
 * Every x is a sum of character advances: printable ASCII takes one fixed pitch, other characters
 * take a cached width, and a tab reaches its next stop. Lines longer than kLongLine keep
 * checkpoints so that measuring never starts far back. The selection is an anchor and a caret,
 * both positions in the joined text. Readers call lines_added as the document grows, and painting
 * splits the columns in sight into pieces of one style and one selection state.
 */
#include "platform/TextLinesView.h"

#include "platform/Clipboard.h"
#include "platform/TextLines.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace kes {

namespace {

// The blank around the text, as a laid-out document keeps it.
constexpr double kMargin = 4.0;
// Lines longer than this keep the x of every kCheckpointColumns-th column.
constexpr qsizetype kCheckpointColumns = 4096;
// Lines of up to 8192 columns are measured from column 0 each time. A longer line, say 10000
// columns, keeps the x of columns 0, 4096 and 8192, and measuring starts from the nearest of
// these.
constexpr qsizetype kLongLine = 2 * kCheckpointColumns;
// While a drag is held outside the viewport, timerEvent scrolls and extends the selection once
// every this many milliseconds.
constexpr int kDragScrollMilliseconds = 50;

// The bits a style has give its index in fonts_. For example, bold and underline give 1 + 4 = 5.
enum Emphasis { kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8 };

int emphasis_of(const TextStyle& style)
{
    return (style.bold ? kBold : 0) | (style.italic ? kItalic : 0) | (style.underline ? kUnderline : 0) |
           (style.strike ? kStrike : 0);
}

// Double-clicking a word selects a run of these characters.
bool is_word_char(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Characters a font draws one after the other at its fixed pitch.
bool all_plain_ascii(QStringView text)
{
    // This is the same range that advance and measure_to give ascii_advance_, so a piece drawn as
    // one string takes the width its selection and layout assume.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

}  // namespace

// The font is set last because update_metrics measures it against the viewport. With strong focus,
// the copy and scroll keys reach the view.
TextLinesView::TextLinesView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    set_text_font(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Variant i gets the emphasis whose bits i holds, so emphasis_of(style) picks the matching font
// when painting.
void TextLinesView::set_text_font(const QFont& font)
{
    for (int i = 0; i < static_cast<int>(fonts_.size()); ++i) {
        QFont variant = font;
        variant.setBold(i & kBold);
        variant.setItalic(i & kItalic);
        variant.setUnderline(i & kUnderline);
        variant.setStrikeOut(i & kStrike);
        fonts_[static_cast<std::size_t>(i)] = variant;
    }
    update_metrics();
}

// Sixty-four characters are measured together and averaged, which keeps a fractional pitch: 448 px
// gives 7.0 per character. The line height is rounded up so that rows fall on whole pixels. Cached
// widths belong to the old font, so they are dropped, and measure_again redoes the widths and
// checkpoints.
void TextLinesView::update_metrics()
{
    const QFontMetricsF metrics(fonts_[0], viewport());
    // The pitch as a run of characters is drawn, which is what every position follows.
    constexpr int kSample = 64;
    ascii_advance_ = metrics.horizontalAdvance(QString(kSample, u'x')) / kSample;
    line_height_ = std::ceil(metrics.lineSpacing());
    ascent_ = metrics.ascent();
    advances_.clear();
    measure_again();
}

// The old caret and scroll values may lie beyond the new text, so they are reset before it is
// measured.
void TextLinesView::set_lines(const TextLines* lines)
{
    lines_ = lines;
    anchor_ = caret_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    measure_again();
}

void TextLinesView::measure_again()
{
    widest_ = 0.0;
    measured_lines_ = 0;
    checkpoints_.clear();
    lines_added();
}

void TextLinesView::lines_added()
{
    if (lines_) {
        // The last line may still grow: it is measured again next time (a long line from its
        // last checkpoint on).
        const qsizetype count = lines_->line_count();
        for (; measured_lines_ < count; ++measured_lines_) {
            const qsizetype line = measured_lines_;
            widest_ = std::max(widest_, x_of(line, lines_->line(line).size()));
            if (line == count - 1)
                break;
        }
    }
    update_scroll_bars();
    viewport()->update();
}

// ---- Selection

void TextLinesView::select(qsizetype anchor, qsizetype position)
{
    // Both ends are clamped to the text, from 0 to its size, where the size counts one "\n" per
    // line end. Nothing is scrolled.
    const qsizetype size = lines_ ? lines_->text().size() : 0;
    anchor_ = std::clamp<qsizetype>(anchor, 0, size);
    caret_ = std::clamp<qsizetype>(position, 0, size);
    viewport()->update();
}

void TextLinesView::select_all()
{
    // The signal is emitted before the size is read, so lines that a directly connected receiver
    // appends are counted in the selection.
    emit whole_text_wanted();
    select(0, lines_ ? lines_->text().size() : 0);
}

qsizetype TextLinesView::selection_start() const { return std::min(anchor_, caret_); }
qsizetype TextLinesView::selection_end() const { return std::max(anchor_, caret_); }

QString TextLinesView::selected_text() const
{
    if (!lines_ || !has_selection())
        return {};
    // The text joins lines with "\n", so a copied selection has LF line ends.
    return lines_->text().mid(selection_start(), selection_end() - selection_start());
}

void TextLinesView::copy() const
{
    if (has_selection())
        clipboard().set_text(selected_text());
}

// The vertical scroll value is the index of the top line, so scrolling moves by whole lines.
qsizetype TextLinesView::first_visible_line() const { return verticalScrollBar()->value(); }

// Returns a zero-width box at the position in viewport coordinates. A line above the view gets a
// negative top.
QRectF TextLinesView::position_rect(qsizetype position) const
{
    if (!lines_)
        return {kMargin, kMargin, 0.0, line_height_};
    const qsizetype line = lines_->line_of(position);
    const double x = line_left(line) + x_of(line, position - lines_->line_start(line));
    const double top = kMargin + static_cast<double>(line - first_visible_line()) * line_height_;
    return {x, top, 0.0, line_height_};
}

// ---- Geometry

int TextLinesView::visible_rows() const
{
    // Counts only the rows that fit whole. With a height of 400 and a line height of 16, (400 - 4)
    // / 16 = 24.75 gives 24. The result is never below 1.
    return std::max(1, static_cast<int>((viewport()->height() - kMargin) / line_height_));
}

double TextLinesView::line_left(qsizetype line) const
{
    // Gives the viewport x of the line's column 0, which is negative once the view is scrolled
    // past it.
    return kMargin + lines_->indent(line) - horizontalScrollBar()->value();
}

void TextLinesView::update_scroll_bars()
{
    // The vertical range lets the last line sit on the bottom row: 100 lines with 24 rows give 0
    // to 76.
    const qsizetype count = lines_ ? lines_->line_count() : 0;
    const int rows = visible_rows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::clamp<qsizetype>(count - rows, 0, INT_MAX)));
    vertical->setPageStep(rows);
    vertical->setSingleStep(1);

    // The widest unindented line plus the largest indent bounds every line's right end.
    const double width = lines_ ? widest_ + lines_->max_indent() + 2 * kMargin : 0.0;
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, static_cast<int>(std::clamp(std::ceil(width) - viewport()->width(), 0.0, double(INT_MAX))));
    horizontal->setPageStep(viewport()->width());
    // One arrow step scrolls two character widths, and never less than one pixel.
    horizontal->setSingleStep(std::max(1, static_cast<int>(2 * ascii_advance_)));
}

// The width of the character at a column that starts at x: a tab reaches the next tab stop, the
// second half of a surrogate pair adds nothing.
double TextLinesView::advance(QStringView line, qsizetype column, double x) const
{
    // x counts from the line's indent, so tab stops are measured from there. With a tab distance
    // of 48, a tab at x 50 takes (1 + 1) * 48 - 50 = 46, and a tab at 48 takes a full 48. A tab
    // distance of 0 or less makes a tab one character wide.
    const char16_t c = line[column].unicode();
    if (c >= 0x20 && c < 0x7F)
        return ascii_advance_;
    if (c == u'\t') {
        const double tab = lines_->tab_distance();
        return tab > 0 ? (std::floor(x / tab) + 1) * tab - x : ascii_advance_;
    }
    // The high half of a pair carries the whole code point's width and the low half adds 0, so
    // each column boundary between them keeps the same x.
    if (QChar::isHighSurrogate(c) && column + 1 < line.size() && line[column + 1].isLowSurrogate())
        return char_advance(QChar::surrogateToUcs4(c, line[column + 1].unicode()));
    if (QChar::isLowSurrogate(c) && column > 0 && line[column - 1].isHighSurrogate())
        return 0.0;
    return char_advance(c);
}

// Widths are measured in the plain font for every emphasis and are cached per code point.
// update_metrics clears the cache when the font changes.
double TextLinesView::char_advance(char32_t c) const
{
    const auto found = advances_.find(c);
    if (found != advances_.end())
        return found->second;
    const double width = QFontMetricsF(fonts_[0], viewport()).horizontalAdvance(QString::fromUcs4(&c, 1));
    advances_.emplace(c, width);
    return width;
}

// Sums the widths of columns from.column up to column (not included), starting at from.x. The x is
// carried forward so that each tab finds its stop.
double TextLinesView::measure_to(qsizetype line, qsizetype column, Stop from) const
{
    const QStringView text = lines_->line(line);
    double x = from.x;
    for (qsizetype c = from.column; c < column; ++c) {
        const char16_t u = text[c].unicode();
        x += u >= 0x20 && u < 0x7F ? ascii_advance_ : advance(text, c, x);
    }
    return x;
}

// marks[k] is the x of column k * 4096. They are made lazily and extended as the line grows. For a
// line of 10000 columns, marks are made for 4096 and 8192, each measured from the one before, and
// the loop stops at 12288.
const std::vector<double>& TextLinesView::checkpoints(qsizetype line) const
{
    std::vector<double>& marks = checkpoints_[line];
    if (marks.empty())
        marks.push_back(0.0);
    // A line still being read grows: its marks go on from the last one.
    const qsizetype length = lines_->line(line).size();
    while (static_cast<qsizetype>(marks.size()) * kCheckpointColumns <= length) {
        const qsizetype last = static_cast<qsizetype>(marks.size()) - 1;
        marks.push_back(measure_to(line, (last + 1) * kCheckpointColumns, {last * kCheckpointColumns, marks.back()}));
    }
    return marks;
}

TextLinesView::Stop TextLinesView::stop_before(qsizetype line, qsizetype column) const
{
    // For a long line, returns the checkpoint at or before the column: column 9000 gives k = 2, so
    // measuring starts at column 8192. The min keeps k among the marks made.
    if (lines_->line(line).size() <= kLongLine)
        return {0, 0.0};
    const std::vector<double>& marks = checkpoints(line);
    const qsizetype k = std::min(column / kCheckpointColumns, static_cast<qsizetype>(marks.size()) - 1);
    return {k * kCheckpointColumns, marks[static_cast<std::size_t>(k)]};
}

TextLinesView::Stop TextLinesView::stop_before_x(qsizetype line, double x) const
{
    // Marks rise with their column because widths are never negative, so upper_bound finds the
    // last mark at or before x.
    if (lines_->line(line).size() <= kLongLine)
        return {0, 0.0};
    const std::vector<double>& marks = checkpoints(line);
    const auto after = std::upper_bound(marks.begin(), marks.end(), x);
    const qsizetype k = std::max<qsizetype>(0, after - marks.begin() - 1);
    return {k * kCheckpointColumns, marks[static_cast<std::size_t>(k)]};
}

double TextLinesView::x_of(qsizetype line, qsizetype column) const
{
    return measure_to(line, column, stop_before(line, column));
}

// Stops at the nearest boundary: a character is passed only once x reaches past its middle. With a
// pitch of 8 and x = 13, columns 0 and 1 are passed, since 4 and 12 are at most 13, and column 2
// stops, giving column 2.
qsizetype TextLinesView::column_at(qsizetype line, double x) const
{
    const QStringView text = lines_->line(line);
    Stop at = stop_before_x(line, x);
    while (at.column < text.size()) {
        const double width = advance(text, at.column, at.x);
        if (at.x + width / 2 > x)
            break;
        at.x += width;
        ++at.column;
    }
    // Never between the two halves of a surrogate pair.
    if (at.column > 0 && at.column < text.size() && text[at.column].isLowSurrogate() &&
        text[at.column - 1].isHighSurrogate())
        ++at.column;
    return at.column;
}

qsizetype TextLinesView::position_at(const QPoint& point) const
{
    if (!lines_)
        return 0;
    // floor makes a point above the margin give a negative row. The line is clamped, so a point
    // below the last line lands on the last line at its x.
    const qsizetype row = static_cast<qsizetype>(std::floor((point.y() - kMargin) / line_height_));
    const qsizetype line = std::clamp<qsizetype>(first_visible_line() + row, 0, lines_->line_count() - 1);
    if (point.y() < 0 && line == 0)
        return 0;
    return lines_->line_start(line) + column_at(line, point.x() - line_left(line));
}

// ---- Caret and keys

void TextLinesView::move_caret(qsizetype position, bool keep_anchor)
{
    // Without keep_anchor the selection collapses onto the caret. The caret's line and column are
    // then scrolled into sight.
    const qsizetype size = lines_ ? lines_->text().size() : 0;
    caret_ = std::clamp<qsizetype>(position, 0, size);
    if (!keep_anchor)
        anchor_ = caret_;
    ensure_caret_visible();
    viewport()->update();
}

void TextLinesView::ensure_caret_visible()
{
    if (!lines_)
        return;
    // Scrolls by the fewest lines that bring the caret's line into the rows that fit.
    const qsizetype line = lines_->line_of(caret_);
    QScrollBar* vertical = verticalScrollBar();
    if (line < vertical->value())
        vertical->setValue(static_cast<int>(line));
    else if (line >= vertical->value() + visible_rows())
        vertical->setValue(static_cast<int>(line - visible_rows() + 1));

    QScrollBar* horizontal = horizontalScrollBar();
    // This x is in content coordinates, not shifted by the scroll, so it compares directly with
    // the horizontal scroll value.
    const double x = kMargin + lines_->indent(line) + x_of(line, caret_ - lines_->line_start(line));
    const double room = std::max(0.0, viewport()->width() - 2 * kMargin);
    // A caret off either side is brought back a quarter of the room inside the edge, not just to
    // the edge, so the next moves do not scroll at once.
    if (x - kMargin < horizontal->value())
        horizontal->setValue(static_cast<int>(std::max(0.0, x - kMargin - room / 4)));
    else if (x + kMargin > horizontal->value() + viewport()->width())
        horizontal->setValue(static_cast<int>(x + kMargin - viewport()->width() + room / 4));
}

void TextLinesView::keyPressEvent(QKeyEvent* event)
{
    // Copy and Select All are checked before any other key.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        select_all();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // never presses a dialog's default button
        return;
    }
    // The text is read, not typed into, and shows no caret: the keys move the view, as they
    // move the laid-out box's (arrows and pages through QAbstractScrollArea).
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // Document start and end go to the vertical bar's limits, and line start and end go to the
    // horizontal bar's. Only the view moves; the selection stays.
    const struct {
        QKeySequence::StandardKey key;
        QScrollBar* bar;
        bool to_end;
    } ends[] = {
        {QKeySequence::MoveToStartOfDocument, vertical, false},
        {QKeySequence::MoveToEndOfDocument, vertical, true},
        {QKeySequence::MoveToStartOfLine, horizontal, false},
        {QKeySequence::MoveToEndOfLine, horizontal, true},
    };
    for (const auto& end : ends) {
        if (!event->matches(end.key)) continue;
        end.bar->setValue(end.to_end ? end.bar->maximum() : end.bar->minimum());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- Mouse

void TextLinesView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects. With Shift, the old anchor is kept, so the click extends the
    // selection.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    move_caret(position_at(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TextLinesView::mouseMoveEvent(QMouseEvent* event)
{
    // A move counts as a drag only while a left press that started here is held.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    drag_to(event->position().toPoint());
}

void TextLinesView::drag_to(const QPoint& point)
{
    // Only the caret moves, so the anchor from the press stays put. No scrolling happens here; the
    // timer scrolls.
    caret_ = std::clamp<qsizetype>(position_at(point), 0, lines_ ? lines_->text().size() : 0);
    // Held beyond the edge, the view goes on scrolling that way.
    if (viewport()->rect().contains(point))
        drag_scroll_.stop();
    else if (!drag_scroll_.isActive())
        drag_scroll_.start(kDragScrollMilliseconds, this);
    viewport()->update();
}

void TextLinesView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != drag_scroll_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // The cursor is read from the system because a mouse held still outside the view sends no move
    // events.
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    const QRect area = viewport()->rect();
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // Scrolls one line, plus one more for each line height the cursor is beyond the edge, so
    // scrolling speeds up the further out the cursor is held.
    if (point.y() < area.top())
        vertical->setValue(vertical->value() - 1 - (area.top() - point.y()) / static_cast<int>(line_height_));
    else if (point.y() > area.bottom())
        vertical->setValue(vertical->value() + 1 + (point.y() - area.bottom()) / static_cast<int>(line_height_));
    // Horizontally, scrolls one step plus the cursor's distance past the edge in pixels.
    if (point.x() < area.left())
        horizontal->setValue(horizontal->value() - horizontal->singleStep() - (area.left() - point.x()));
    else if (point.x() > area.right())
        horizontal->setValue(horizontal->value() + horizontal->singleStep() + (point.x() - area.right()));
    // The selection is extended to the point after scrolling. drag_to also stops the timer once
    // the cursor is back inside.
    drag_to(point);
}

void TextLinesView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing ends both the drag and its timed scrolling.
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        drag_scroll_.stop();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TextLinesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !lines_) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // A word is grown both ways from the character under the point. At a line's end nothing is
    // selected and the selection collapses there.
    const qsizetype position = position_at(event->position().toPoint());
    const qsizetype line = lines_->line_of(position);
    const QStringView text = lines_->line(line);
    const qsizetype start = lines_->line_start(line);
    qsizetype from = position - start;
    qsizetype to = from;
    if (from < text.size() && is_word_char(text[from])) {
        while (from > 0 && is_word_char(text[from - 1])) --from;
        while (to < text.size() && is_word_char(text[to])) ++to;
    } else if (from < text.size()) {
        ++to;  // one character that is not part of a word
    }
    select(start + from, start + to);
    // A move that follows the double click does not replace the word selection with a drag.
    dragging_ = false;
}

void TextLinesView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Copy is offered only while something is selected.
    QAction* copy_action = menu.addAction(tr("&Copy"), this, &TextLinesView::copy);
    copy_action->setEnabled(has_selection());
    menu.addAction(tr("Select All"), this, &TextLinesView::select_all);
    menu.exec(event->globalPos());
}

void TextLinesView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TextLinesView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- Painting

void TextLinesView::resizeEvent(QResizeEvent* event)
{
    // A new size changes the rows that fit and the page width, so both scroll ranges are redone.
    QAbstractScrollArea::resizeEvent(event);
    update_scroll_bars();
}

void TextLinesView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A style or screen change can change the font's metrics, so every width is measured again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ScreenChangeInternal)
        update_metrics();
}

void TextLinesView::paintEvent(QPaintEvent*)
{
    if (!lines_)
        return;
    QPainter painter(viewport());
    const qsizetype first = first_visible_line();
    // Two rows beyond those that fit whole cover the partly visible row at the bottom.
    const qsizetype last = std::min(lines_->line_count(), first + visible_rows() + 2);
    for (qsizetype line = first; line < last; ++line)
        paint_line(painter, line, kMargin + static_cast<double>(line - first) * line_height_);
}

// Draws the part of a line in sight: runs of one style and one selection state each, the
// selection on its highlight and a selected line end as a narrow highlight after the text.
void TextLinesView::paint_line(QPainter& painter, qsizetype line, double top)
{
    // Works in line coordinates: the viewport's left edge lies at -left. Columns are skipped until
    // one reaches past that edge, starting from the nearest checkpoint.
    const QStringView text = lines_->line(line);
    const qsizetype start = lines_->line_start(line);
    const double left = line_left(line);
    const double baseline = top + ascent_;

    // The columns in sight.
    Stop from = stop_before_x(line, -left);
    while (from.column < text.size()) {
        const double width = advance(text, from.column, from.x);
        if (from.x + width > -left)
            break;
        from.x += width;
        ++from.column;
    }
    // Columns are taken while their start lies left of the viewport's right edge, so the last one
    // may be only partly in sight.
    const double right_edge = viewport()->width() - left;
    qsizetype end = from.column;
    for (double x = from.x; end < text.size() && x < right_edge; ++end) x += advance(text, end, x);

    // Boundaries of runs inside the columns in sight.
    std::vector<qsizetype> cuts{from.column, end};
    const std::vector<TextLines::StyleRun>& runs = lines_->runs();
    // run_at gives -1 before the first run, and the max turns that into run 0. Every run that
    // starts inside the columns in sight adds a cut.
    for (qsizetype run = std::max<qsizetype>(0, lines_->run_at(start + from.column) + 1);
         run < static_cast<qsizetype>(runs.size()) && runs[static_cast<std::size_t>(run)].start < start + end; ++run)
        cuts.push_back(runs[static_cast<std::size_t>(run)].start - start);
    // Only selection edges strictly inside the span in sight add cuts, because from and end are
    // already cuts.
    for (const qsizetype selection_edge : {selection_start() - start, selection_end() - start})
        if (selection_edge > from.column && selection_edge < end)
            cuts.push_back(selection_edge);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    const QPalette& colors = palette();
    double x = from.x;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const qsizetype a = cuts[i];
        const qsizetype b = cuts[i + 1];
        // Each piece is measured from where the last one ended, so tabs keep their true stops.
        const double x_end = measure_to(line, b, {a, x});
        const qsizetype run = lines_->run_at(start + a);
        const TextStyle& style = lines_->style(run < 0 ? 0 : runs[static_cast<std::size_t>(run)].style);
        // Selection edges are cuts, so a piece's first character tells whether the whole piece is
        // selected.
        const bool selected = start + a >= selection_start() && start + a < selection_end();
        const QRectF box(left + x, top, x_end - x, line_height_);
        if (selected)
            painter.fillRect(box, colors.color(QPalette::Highlight));
        else if (style.background.isValid())
            painter.fillRect(box, style.background);
        painter.setPen(selected ? colors.color(QPalette::HighlightedText)
                                : style.foreground.isValid() ? style.foreground : colors.color(QPalette::Text));
        painter.setFont(fonts_[static_cast<std::size_t>(emphasis_of(style))]);
        const QStringView piece = text.sliced(a, b - a);
        // An ASCII piece is drawn as one string at the fixed pitch. Any other piece is drawn a
        // character at a time.
        if (all_plain_ascii(piece)) {
            painter.drawText(QPointF(left + x, baseline), piece.toString());
        } else {
            // Each character at its own place, so that what is drawn and what is selected agree.
            double at = x;
            for (qsizetype c = a; c < b; ++c) {
                const double width = advance(text, c, at);
                const QChar ch = text[c];
                // Tabs draw nothing, and a low surrogate was already drawn with its high half, but
                // both still advance the x.
                if (ch != u'\t' && !(ch.isLowSurrogate() && c > a && text[c - 1].isHighSurrogate())) {
                    const bool pair = ch.isHighSurrogate() && c + 1 < text.size() && text[c + 1].isLowSurrogate();
                    painter.drawText(QPointF(left + at, baseline), text.sliced(c, pair ? 2 : 1).toString());
                }
                at += width;
            }
        }
        x = x_end;
    }
    const qsizetype line_end = start + text.size();
    // When the line's end is in sight and its "\n" position lies inside the selection, a highlight
    // one character wide is drawn after the text.
    if (end == text.size() && line_end >= selection_start() && line_end < selection_end())
        painter.fillRect(QRectF(left + x, top, ascii_advance_, line_height_), colors.color(QPalette::Highlight));
}

}  // namespace kes
