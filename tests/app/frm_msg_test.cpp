/*
 * Tests the single message window and its layout rule. msg_layout turns a client size in twips
 * into the text box size and the OK button's position. display_msg fills the window with an RTF
 * body and a caption, shows it either modal or not, and widens it to fit its longest line within
 * the screen. Every test uses the one shared instance, so the fixture closes it after each test,
 * and the next test starts from a hidden window with no text.
 */
#include <gtest/gtest.h>

#include "app/frmMsg.h"
#include "platform/RichTextView.h"
#include "tests/platform/rich_text_test_support.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

using kes::test::family_of;
using kes::test::format_of;
using kes::test::press_key;

TEST(MsgLayout, BoxAndButtonFollowTheClientArea)
{
    // Each case gives a client width and height in twips, then the expected box width, box height,
    // button left and button top. The box height is the height minus 592, and the button top sits
    // 50 below it: 3525 gives 2933 and 2983, and 593 gives 1 and 51. Where that difference is zero
    // or less, as at 592 or 300, the box height falls back to 10 and the button top to 60. A
    // button left of zero or less likewise falls back to 10.
    const struct {
        int width, height;
        kes::MsgLayout expected;
    } cases[] = {
        {4995, 3525, {4995, 2933, 2012, 2983}},  // as first shown: (4995 - 972) / 2 = 2011.5, to even
        {4993, 3525, {4993, 2933, 2010, 2983}},  // 2010.5, to even
        {972, 3525, {972, 2933, 10, 2983}},       // no room beside the button
        {600, 3525, {600, 2933, 10, 2983}},       // narrower than the button
        {4995, 592, {4995, 10, 2012, 60}},        // no room above the button
        {4995, 300, {4995, 10, 2012, 60}},
        {4995, 593, {4995, 1, 2012, 51}},
    };
    for (const auto& c : cases) {
        const kes::MsgLayout got = kes::msg_layout(c.width, c.height);
        // Streaming the size names the failing case, since the loop reports every row under the
        // one test.
        EXPECT_EQ(got.box_width, c.expected.box_width) << c.width << "x" << c.height;
        EXPECT_EQ(got.box_height, c.expected.box_height) << c.width << "x" << c.height;
        EXPECT_EQ(got.ok_left, c.expected.ok_left) << c.width << "x" << c.height;
        EXPECT_EQ(got.ok_top, c.expected.ok_top) << c.width << "x" << c.height;
    }
}

class FrmMsg : public ::testing::Test {
protected:
    // The instance outlives each test. Closing it here through the OK handler keeps one test's
    // text, size or visibility from reaching the next.
    void TearDown() override
    {
        if (msg.isVisible())
            msg.cmdOK_Click();
    }
    kes::frmMsg& msg = kes::frmMsg::instance();
};

TEST_F(FrmMsg, ShowsTheBodyInTheHeadersDefaultFontUnderTheCaption)
{
    msg.display_msg(QStringLiteral(R"(first\par second\par third\par )"), QStringLiteral("NLE variables"), false);
    EXPECT_TRUE(msg.isVisible());
    EXPECT_EQ(msg.windowTitle(), "NLE variables");
    EXPECT_EQ(msg.parentWidget(), nullptr);  // a window of its own
    // startsWith proves the three paragraphs come first and in order. The trimmed check then
    // proves nothing but trailing line ends follows them.
    EXPECT_TRUE(msg.txtMsg->plain_text().startsWith("first\nsecond\nthird\n"));
    EXPECT_EQ(msg.txtMsg->plain_text().trimmed(), "first\nsecond\nthird");
    const QTextCharFormat format = format_of(*msg.txtMsg->document(), "second");
    EXPECT_EQ(family_of(format), "Arial");
    EXPECT_DOUBLE_EQ(format.fontPointSize(), 9.0);
    // Focus starts on OK, and as the default button it takes Enter, which the Escape and Enter
    // test relies on.
    EXPECT_EQ(msg.focusWidget(), msg.cmdOK);
    EXPECT_TRUE(msg.cmdOK->isDefault());
}

TEST_F(FrmMsg, FirstShownAtItsDesignSizeAndLaidOutOnEveryResize)
{
    msg.display_msg(QStringLiteral(R"(x\par )"), QStringLiteral("Msg"), false);
    // 15 twips to the pixel on the offscreen platform's 96 DPI.
    EXPECT_EQ(msg.size(), QSize(333, 235));
    // The window's 333 by 235 pixels are 4995 by 3525 twips, the first layout case. 2933 / 15 =
    // 195.5 gives 196, 2983 / 15 ≈ 198.9 gives 199, and 2012 / 15 ≈ 134.1 gives 134.
    EXPECT_EQ(msg.txtMsg->geometry(), QRect(0, 0, 333, 196));  // 2933 twips
    EXPECT_EQ(msg.cmdOK->geometry(), QRect(134, 199, 65, 33));

    // 30 by 20 pixels are 450 by 300 twips, below both 972 and 592. The fallbacks give a box 10
    // twips high (1 pixel) and a button at 10, 60 twips (1, 4 pixels), while the box keeps the
    // full 30 pixel width.
    msg.resize(30, 20);  // narrower than the button, lower than the button plus 100 twips
    EXPECT_EQ(msg.txtMsg->geometry(), QRect(0, 0, 30, 1));
    EXPECT_EQ(msg.cmdOK->pos(), QPoint(1, 4));  // left 10 twips, top 60 twips
}

// The lines do not wrap: the window opens wide enough for its longest line (a variable list's
// warning), so that nothing is cut at its right edge, and never wider than the screen, where a
// line longer still scrolls.
TEST_F(FrmMsg, OpensWideEnoughForItsLongestLineWithinTheScreen)
{
    const QString warning = QStringLiteral(
        R"({\cf7{\b Warning:} The variables velocity_of_the_fluid_in_the_second_pipe and friction_factor_of_the_)"
        R"(second_pipe are used but never defined}\par )");
    msg.display_msg(QStringLiteral(R"(Defined: x\par )") + warning, QStringLiteral("NLE variables"), false);
    // Pending events run first, so the window's final size and place on the screen are what gets
    // measured.
    QApplication::processEvents();
    const QRect room = msg.screen()->availableGeometry();
    EXPECT_GT(msg.width(), 333) << "wider than the design";
    EXPECT_EQ(msg.txtMsg->horizontalScrollBar()->maximum(), 0) << "the warning shows whole";
    EXPECT_TRUE(room.contains(msg.frameGeometry())) << "within the screen";
    msg.cmdOK_Click();

    // A thousand repeats make one line far wider than any screen. The window must stop at the
    // screen's edge and leave the rest to the scroll bar.
    const QString endless = QStringLiteral("word ").repeated(1000) + QStringLiteral(R"(\par )");
    msg.display_msg(endless, QStringLiteral("NLE variables"), false);
    QApplication::processEvents();
    EXPECT_LE(msg.frameGeometry().width(), room.width());
    EXPECT_TRUE(room.contains(msg.frameGeometry()));
    EXPECT_GT(msg.txtMsg->horizontalScrollBar()->maximum(), 0) << "what the screen cannot hold scrolls";
}

TEST_F(FrmMsg, SecondRequestReplacesCaptionAndText)
{
    msg.display_msg(QStringLiteral(R"(nle analysis\par )"), QStringLiteral("NLE variables"), false);
    msg.display_msg(QStringLiteral(R"(deq analysis\par )"), QStringLiteral("DEQ variables"), false);
    EXPECT_EQ(msg.windowTitle(), "DEQ variables");
    EXPECT_EQ(msg.txtMsg->plain_text().trimmed(), "deq analysis");
}

TEST_F(FrmMsg, EscapeAlwaysClosesEnterOnlyOnTheButton)
{
    msg.display_msg(QStringLiteral(R"(text\par )"), QStringLiteral("Msg"), false);
    press_key(msg.txtMsg, Qt::Key_Return);
    EXPECT_TRUE(msg.isVisible()) << "Enter in the text box closes nothing";
    press_key(msg.txtMsg, Qt::Key_Escape);
    EXPECT_FALSE(msg.isVisible());
    // Escape reaches the window even from the text box, and closing empties the box.
    EXPECT_TRUE(msg.txtMsg->plain_text().isEmpty()) << "closing discards the text";

    msg.display_msg(QStringLiteral(R"(text\par )"), QStringLiteral("Msg"), false);
    press_key(msg.cmdOK, Qt::Key_Return);
    EXPECT_FALSE(msg.isVisible());

    msg.display_msg(QStringLiteral(R"(text\par )"), QStringLiteral("Msg"), false);
    msg.close();  // the close box
    EXPECT_FALSE(msg.isVisible());
}

TEST_F(FrmMsg, ReloadedAtDesignSizeAfterClosing)
{
    msg.display_msg(QStringLiteral(R"(x\par )"), QStringLiteral("Msg"), false);
    // The size set by hand must not survive the close; the next display starts again at 333 by
    // 235.
    msg.resize(500, 400);
    msg.cmdOK_Click();
    msg.display_msg(QStringLiteral(R"(y\par )"), QStringLiteral("Msg"), false);
    EXPECT_EQ(msg.size(), QSize(333, 235));
}

TEST_F(FrmMsg, ModalReturnsOnlyAfterTheWindowClosed)
{
    bool shown_modal = false;
    // A zero-delay timer fires only once an event loop runs. During a modal display that is the
    // window's own loop, so the window is seen visible and modal, and Escape ends the loop. Had
    // display_msg returned at once, the timer would not have fired and shown_modal would still be
    // false at the check.
    QTimer::singleShot(0, [&] {
        shown_modal = msg.isVisible() && msg.isModal();
        press_key(msg.cmdOK, Qt::Key_Escape);
    });
    msg.display_msg(QStringLiteral(R"(modal\par )"), QStringLiteral("Msg"), true);
    EXPECT_TRUE(shown_modal);
    EXPECT_FALSE(msg.isVisible());
}

}  // namespace
