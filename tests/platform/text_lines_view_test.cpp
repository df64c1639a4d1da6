/*
 * Checks the report box's line view on texts big enough that the box shows them through its
 * TextLinesView rather than a laid-out document: selecting with the mouse and keys, copying,
 * scrolling by keys, and drawing text, selection and run colours. The fixture shows and activates
 * a box, then drives its viewport as a user would. Mouse events go to the centre of a character
 * position's rectangle, keys go to whatever widget has the focus, and what is drawn is judged from
 * a grab of the viewport. Copies land in the fake clipboard member, where the tests read them.
 */
#include <gtest/gtest.h>

#include "platform/ClipboardFake.h"
#include "platform/RichTextView.h"
#include "platform/TextLinesView.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

#include <functional>

namespace {

using kes::test::press_key;

// A report box past the limits of a laid-out document, shown and active.
class TextLinesViewTest : public ::testing::Test {
protected:
    void show_plain(const QString& text)
    {
        box.resize(420, 300);
        box.set_plain_text(text);
        box.show();
        // Activating the box and letting events run completes showing and layout before
        // lines_view() is asked for; the ASSERT only leaves this helper, so a failing test goes on
        // with a null view.
        QApplication::setActiveWindow(&box);
        QApplication::processEvents();
        ASSERT_NE(box.lines_view(), nullptr);
    }

    kes::TextLinesView& view() { return *box.lines_view(); }

    // The centre of a position's rectangle lies inside that character's cell, so the view maps the
    // point back to the same position rather than to a neighbour.
    QPoint point_of(qsizetype position) { return view().position_rect(position).center().toPoint(); }

    void mouse(QEvent::Type type, qsizetype position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at = point_of(position);
        // Press and move carry the left button as held; a release carries no buttons held, as
        // after a real release.
        QMouseEvent event(type, at, view().viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QApplication::sendEvent(view().viewport(), &event);
    }

    // Keys go where a keyboard sends them: to the widget with the focus.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        press_key(focus, code, modifiers, text);
    }

    // Whether the viewport shows a pixel for which the test holds.
    bool shows_pixel(const std::function<bool(QColor)>& test)
    {
        // The grab paints the viewport as it is now, so the scan judges pixels actually drawn and
        // stops at the first that passes.
        const QImage shown = view().viewport()->grab().toImage();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (test(shown.pixelColor(x, y))) return true;
        return false;
    }

    // Any pixel darker than lightness 100 is taken as glyph ink on the light background.
    bool shows_text() { return shows_pixel([](QColor c) { return c.lightness() < 100; }); }

    kes::RichTextView box;
    kes::ClipboardFake clipboard;
};

QString numbered_lines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QStringLiteral("line %1 word%1").arg(i);
    return lines.join(u'\n');
}

TEST_F(TextLinesViewTest, MouseAndKeysSelectAllAndCopyAsPlainText)
{
    show_plain(numbered_lines(5000));
    const QString text = box.plain_text();
    const auto at = [&](int line, int column) { return text.indexOf(QStringLiteral("line %1 ").arg(line)) + column; };

    mouse(QEvent::MouseButtonPress, at(2, 0));
    mouse(QEvent::MouseMove, at(4, 4));
    mouse(QEvent::MouseButtonRelease, at(4, 4));
    EXPECT_EQ(box.selected_text(), "line 2 word2\nline 3 word3\nline");
    EXPECT_TRUE(view().hasFocus()) << "a click gives the view the focus";

    mouse(QEvent::MouseButtonPress, at(1, 7), Qt::ShiftModifier);
    EXPECT_EQ(box.selected_text(), "word1\n") << "Shift and a click move the selection's end";

    key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(clipboard.contents, "word1\n");

    mouse(QEvent::MouseButtonPress, at(7, 7));
    // A real double click sends a press first; the double click then selects the word around
    // column 7.
    mouse(QEvent::MouseButtonDblClick, at(7, 7));
    EXPECT_EQ(box.selected_text(), "word7");

    key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    EXPECT_EQ(box.selected_text(), text);
    EXPECT_TRUE(shows_pixel([&](QColor c) { return c == view().palette().color(QPalette::Highlight); }));
    box.copy_selection();
    EXPECT_EQ(clipboard.contents, text);
}

// The text is read, not typed into: no caret shows, and the keys move the view. The last of
// many lines and the end of a line of a hundred thousand characters come into sight and are
// drawn there.
TEST_F(TextLinesViewTest, KeysScrollToTheEndsOfTheTextAndOfALongLine)
{
    // The last line is 100000 'w' characters plus "END", 100003 in all, and needs horizontal
    // scrolling.
    show_plain(numbered_lines(20000) + u'\n' + QString(100000, u'w') + QStringLiteral("END"));
    view().setFocus();
    key(Qt::Key_Down);
    EXPECT_EQ(view().first_visible_line(), 1) << "Down moves the view, not a caret";
    key(Qt::Key_PageDown);
    EXPECT_GT(view().first_visible_line(), 5);
    key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // The expected size is the numbered lines, one joining '\n' and the 100003-character line, so
    // the typed x added nothing.
    EXPECT_EQ(box.plain_text().size(), numbered_lines(20000).size() + 1 + 100003) << "typing changes nothing";

    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(view().first_visible_line(), 19900);
    key(Qt::Key_End);
    EXPECT_GT(view().horizontalScrollBar()->value(), 100000);
    const qsizetype end = box.plain_text().size();
    // point_of maps the end position through the current scroll, so a point inside the viewport
    // rectangle means the end is on screen.
    EXPECT_TRUE(view().viewport()->rect().contains(point_of(end))) << "the end is in sight";
    EXPECT_TRUE(shows_text());

    key(Qt::Key_Home);
    EXPECT_EQ(view().horizontalScrollBar()->value(), 0);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view().first_visible_line(), 0);
    EXPECT_FALSE(box.has_selection());
    EXPECT_TRUE(shows_text());
}

TEST_F(TextLinesViewTest, RunsShowInTheirColours)
{
    // Colour table entry 1 is (0, 0, 160), used by the bold "BLUE BLUE" run; the closing brace is
    // added after the 5000 line paragraphs.
    QString rtf = QStringLiteral(R"({\rtf1{\colortbl;\red0\green0\blue160;}{\cf1\b BLUE BLUE}\par )");
    for (int i = 0; i < 5000; ++i) rtf += QStringLiteral(R"(line %1\par )").arg(i);
    box.resize(420, 300);
    box.set_rtf(rtf + u'}');
    box.show();
    QApplication::processEvents();
    ASSERT_TRUE(box.shows_lines());
    // Loose bounds accept the anti-aliased edges of the blue glyphs, which blend with the
    // background.
    EXPECT_TRUE(shows_pixel([](QColor c) { return c.blue() > 120 && c.red() < 40 && c.green() < 40; }));
}

}  // namespace
