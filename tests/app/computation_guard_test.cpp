#include "app/ComputationGuard.h"
#include "platform/ScriptedDialogs.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ComputationGuard, ASolveIsRefusedOnlyWhileAnotherRunsAndOnlyItsWindowIsBusy)
{
    kes::ScriptedDialogs dialogs;
    QWidget running_window;
    QWidget other_window;
    EXPECT_FALSE(kes::refuse_while_computing());
    EXPECT_TRUE(dialogs.messages.empty());
    {
        kes::ComputationScope scope(&running_window);
        EXPECT_TRUE(kes::computation_running());
        EXPECT_TRUE(kes::computing_in(&running_window));
        EXPECT_FALSE(kes::computing_in(&other_window));
        EXPECT_TRUE(kes::refuse_while_computing());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
    }
    EXPECT_FALSE(kes::computation_running());
    EXPECT_FALSE(kes::computing_in(&running_window));
    EXPECT_FALSE(kes::refuse_while_computing());
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

}  // namespace
