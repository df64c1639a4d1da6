/*
 * Tests small platform services by what they visibly do: the application's override cursor, twip
 * and pixel sums, where a window lands in a screen area, message boxes, the help file and the
 * clock. A ScriptedDialogs object records each message box request and gives the answers queued in
 * it, so no real dialog appears. The override cursor, the URL opener and the current clock are
 * process-wide, so each test puts them back before it ends: scoped objects pop the cursor and the
 * clock, and HelpTest's TearDown clears the opener.
 */
#include <gtest/gtest.h>

#include "platform/BusyCursor.h"
#include "platform/Clock.h"
#include "platform/Help.h"
#include "platform/MsgBox.h"
#include "platform/ScreenArea.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Twips.h"
#include "tests/platform/test_support.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <vector>

namespace {

TEST(BusyCursor, ShownWhileAliveAndNested)
{
    // The check at the end only means something if no override cursor was set on entry.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        kes::BusyCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            kes::BusyCursor inner;
        }
        // Destroying the inner guard must not take away the cursor while the outer guard still
        // lives.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);  // the outer one still holds it
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Twips, FifteenPerPixelAt96Dpi)
{
    // An inch is 1440 twips, so at 96 dpi a pixel is 15 twips, and at 120 dpi it is 12.
    EXPECT_EQ(kes::pixels_to_twips(1, 96), 15);
    EXPECT_EQ(kes::pixels_to_twips(3000, 96), 45000);  // no 16-bit limit
    EXPECT_EQ(kes::pixels_to_twips(1, 120), 12);
    EXPECT_EQ(kes::twips_to_pixels(1500, 96), 100);
    // 7 twips is 7/15 = 0.47 of a pixel and rounds to 0; 8 twips is 0.53 and rounds to 1.
    EXPECT_EQ(kes::twips_to_pixels(7, 96), 0);
    EXPECT_EQ(kes::twips_to_pixels(8, 96), 1);
    EXPECT_EQ(kes::twips_to_pixels(25, 144), 2);  // 2.5 pixels: halves go to the even neighbour
    // At 144 dpi a pixel is 10 twips, so 35 twips is 3.5 pixels, and its even neighbour is 4.
    EXPECT_EQ(kes::twips_to_pixels(35, 144), 4);
    EXPECT_GT(kes::screen_logical_dpi(), 0);
}

TEST(ScreenArea, AWindowIsMovedIntoTheAreaAsFarAsItFitsNeverResized)
{
    const QRect area(100, 50, 800, 600);  // right 899, bottom 649
    const struct {
        const char* what;
        QRect window;
        QPoint placed;
    } cases[] = {
        {"inside: left alone", {200, 100, 300, 200}, {200, 100}},
        {"past the right and bottom edges", {850, 600, 300, 200}, {600, 450}},
        {"past the left and top edges", {-500, -40, 300, 200}, {100, 50}},
        {"larger than the area: its top-left corner in it", {600, 400, 1000, 700}, {100, 50}},
    };
    // For the second case the right edge is 900 (exclusive), so x = 900 - 300 = 600 and y = 650 -
    // 200 = 450; a window larger than the area is pinned at the area's top-left.
    for (const auto& c : cases) {
        const QRect moved = kes::moved_into_area(c.window, area);
        EXPECT_EQ(moved.topLeft(), c.placed) << c.what;
        EXPECT_EQ(moved.size(), c.window.size()) << c.what;
    }
}

TEST(MsgBox, UsesTheApplicationTitleUnlessGivenOne)
{
    // While it lives, msg_box records its requests in messages and takes its answers from
    // message_answers.
    kes::ScriptedDialogs fake;
    fake.message_answers.push_back(kes::MsgResult::No);
    // The arguments are the text, icon, title, buttons and the default button's number.
    EXPECT_EQ(kes::msg_box("Save?", kes::MsgIcon::Question, "Kestrane Guide", kes::MsgButtons::YesNo, 2), kes::MsgResult::No);
    kes::msg_box("Done");
    ASSERT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(fake.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(fake.messages[0].buttons, kes::MsgButtons::YesNo);
    EXPECT_EQ(fake.messages[0].default_button, 2);
    // No title was given, so the application's own title is used.
    EXPECT_EQ(fake.messages[1].title, "Kestrane 5");
    EXPECT_EQ(fake.messages[1].icon, kes::MsgIcon::None);
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures this, so TearDown must clear the opener before the fixture is
        // destroyed.
        kes::set_url_opener([this](const QUrl& url) {
            opened_.push_back(url);
            return opener_works_;
        });
    }
    void TearDown() override { kes::set_url_opener({}); }

    kes::ScriptedDialogs dialogs_;
    std::vector<QUrl> opened_;
    // Read through the capture at each call, so a test can change it after SetUp.
    bool opener_works_ = true;
};

TEST_F(HelpTest, HelpFileLiesBesideTheProgram)
{
    EXPECT_EQ(kes::help_file_path(), QCoreApplication::applicationDirPath() + "/kestrane.chm");
}

TEST_F(HelpTest, OpensAnExistingHelpFileWithTheDesktop)
{
    QTemporaryDir dir;
    const QString help = dir.filePath("kestrane.chm");
    // An empty file is enough; show_help only needs it to exist.
    kes::test::put_file(help);
    EXPECT_TRUE(kes::show_help(help));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(help));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(HelpTest, TellsWhereAMissingHelpFileWasLookedFor)
{
    QTemporaryDir dir;
    const QString help = dir.filePath("kestrane.chm");
    // No file was written, so the opener must not be called, and the message names the path it
    // checked.
    EXPECT_FALSE(kes::show_help(help));
    EXPECT_TRUE(opened_.empty());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(help));
    EXPECT_EQ(dialogs_.messages[0].title, "Kestrane Guide");
}

TEST_F(HelpTest, TellsWhenNoViewerCouldOpenIt)
{
    QTemporaryDir dir;
    const QString help = dir.filePath("kestrane.chm");
    kes::test::put_file(help);
    // The file exists, but the opener now reports failure.
    opener_works_ = false;
    EXPECT_FALSE(kes::show_help(help));
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_TRUE(dialogs_.messages[0].text.contains(help));
}

TEST(Clock, FixedClocksInstallAndRestore)
{
    const QDateTime now(QDate(2024, 3, 7), QTime(9, 5, 3));
    // Kept so that the restore can be checked by identity, not by the time it reads.
    kes::Clock* system = &kes::clock();
    {
        kes::FixedClock outer(now);
        {
            kes::FixedClock inner(now.addDays(1));
            EXPECT_EQ(kes::clock().now(), now.addDays(1));
        }
        EXPECT_EQ(kes::clock().now(), now);
        // Moves the outer clock's fixed time forward by 60 seconds.
        outer.advance(60);
        EXPECT_EQ(kes::clock().now(), now.addSecs(60));
    }
    EXPECT_EQ(&kes::clock(), system);
    // The restored system clock agrees with the wall clock to within 5 seconds.
    EXPECT_LE(qAbs(kes::clock().now().secsTo(QDateTime::currentDateTime())), 5);
}

}  // namespace
