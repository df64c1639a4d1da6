#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>

#include <array>
#include <unordered_map>
#include <vector>

class QPainter;

namespace kes {

class TextLines;

// A read-only view of numbered lines that lays out only the lines in sight, so that a text of
// millions of lines, or one line of millions of characters, shows and scrolls at once. Every
// line shows in one fixed-pitch font with its colours and emphasis and its indent; lines do
// not wrap, the view scrolls both ways. It is read, not typed into, and shows no caret: the
// text can be selected with the mouse (a double click takes a word) or whole (Ctrl+A) and
// copied as plain text; the arrows, Page Up/Down and Home/End move the view.
class TextLinesView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TextLinesView(QWidget* parent = nullptr);

    // The fixed-pitch font every line shows in (the system's fixed font at first).
    void set_text_font(const QFont& font);
    QFont text_font() const { return fonts_[0]; }

    // Shows lines held elsewhere (nullptr: none), from the top and with nothing selected. They
    // may grow at their end afterwards: call lines_added then.
    void set_lines(const TextLines* lines);
    void lines_added();

    // The selection between two positions of the text, the caret at `position`.
    void select(qsizetype anchor, qsizetype position);
    void select_all();
    qsizetype selection_start() const;
    qsizetype selection_end() const;
    bool has_selection() const { return anchor_ != caret_; }
    QString selected_text() const;
    // Puts the selected text on the clipboard; nothing when there is no selection.
    void copy() const;

    qsizetype first_visible_line() const;
    // Where the caret stands at a position (one line high, no width), in viewport coordinates.
    QRectF position_rect(qsizetype position) const;

signals:
    // Select All is about to take the whole text: lines still being read are to be read first.
    void whole_text_wanted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Where a column of a line stands: x from the start of its text.
    struct Stop {
        qsizetype column;
        double x;
    };

    void update_metrics();
    void measure_again();
    void update_scroll_bars();
    int visible_rows() const;
    double line_left(qsizetype line) const;  // of the line's text, in viewport coordinates

    double advance(QStringView line, qsizetype column, double x) const;
    double char_advance(char32_t c) const;
    Stop stop_before(qsizetype line, qsizetype column) const;  // at or before the column
    Stop stop_before_x(qsizetype line, double x) const;      // at or before x
    double x_of(qsizetype line, qsizetype column) const;
    qsizetype column_at(qsizetype line, double x) const;     // the nearest boundary
    double measure_to(qsizetype line, qsizetype column, Stop from) const;
    const std::vector<double>& checkpoints(qsizetype line) const;

    qsizetype position_at(const QPoint& point) const;
    void move_caret(qsizetype position, bool keep_anchor);
    void ensure_caret_visible();
    void drag_to(const QPoint& point);
    void paint_line(QPainter& painter, qsizetype line, double top);

    const TextLines* lines_ = nullptr;
    std::array<QFont, 16> fonts_;  // by emphasis: bold, italic, underline, strike
    double ascii_advance_ = 8.0;
    double line_height_ = 16.0;
    double ascent_ = 12.0;
    mutable std::unordered_map<char32_t, double> advances_;

    double widest_ = 0.0;                 // widest line measured so far, without its indent
    qsizetype measured_lines_ = 0;        // lines measured whole
    // x at every kCheckpointColumns columns of long lines, so that a place in a line of
    // millions of characters is found without walking it from its start.
    mutable std::unordered_map<qsizetype, std::vector<double>> checkpoints_;

    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    bool dragging_ = false;
    QBasicTimer drag_scroll_;
};

}  // namespace kes
