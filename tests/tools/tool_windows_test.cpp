#include <gtest/gtest.h>

#include "app/frmMDIKestrane.h"
#include "app/basSettings.h"
#include "tests/tools/tool_test_support.h"
#include "tools/frmAnt.h"
#include "tools/frmCal.h"
#include "tools/frmConstant.h"
#include "tools/frmUni.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

namespace {

using kes::WindowKind;

const QStringList kUnits{"T | K | 1 | 0", "T | C | 1 | 273.15"};
const QStringList kConstants{": Physical", "g | 9.80665 m/s2"};

class ToolWindows : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        put_data_file(kes::kUnitFileName, kUnits);
        put_data_file(kes::kConstantFileName, kConstants);
    }

    void TearDown() override
    {
        // A later test must not see this one's command line.
        if (kes::tool_alone_start()) kes::Main({}, kes::EventLoop::Skip);
        ToolTest::TearDown();
    }

    void start_alone(const char* word)
    {
        delete kes::frmMDIKestrane::instance();
        kes::Main({QLatin1String(word)}, kes::EventLoop::Skip);
        settle();
    }
};

struct Tool {
    WindowKind kind;
    const char* class_name;
};
const Tool kTools[] = {{WindowKind::Cal, "frmCal"},
                       {WindowKind::Uni, "frmUni"},
                       {WindowKind::Constant, "frmConstant"},
                       {WindowKind::Ant, "frmAnt"}};

TEST_F(ToolWindows, EachToolIsOneWindowOfItsOwnMadeAfreshAfterClosing)
{
    for (const Tool& tool : kTools) {
        SCOPED_TRACE(tool.class_name);
        QWidget* w = kes::default_window(tool.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(kes::kind_of(w), tool.kind);
        EXPECT_EQ(kes::default_window(tool.kind), w);
        w->show();
        EXPECT_TRUE(w->isWindow());
        const QPointer<QWidget> first = w;
        w->close();
        settle();
        EXPECT_TRUE(first.isNull());
        EXPECT_NE(kes::default_window(tool.kind), nullptr);
    }
    EXPECT_EQ(program_ends, 0);
}

TEST_F(ToolWindows, TheFileMenuShowsEachTool)
{
    kes::init_settings(false);
    auto* main_window = new kes::frmMDIKestrane;
    main_window->show();
    const std::pair<int, WindowKind> items[] = {
        {6, WindowKind::Cal}, {7, WindowKind::Uni}, {8, WindowKind::Ant}, {9, WindowKind::Constant}};
    for (const auto& [index, kind] : items) {
        main_window->mnuFileItem_Click(index);
        QWidget* tool = kes::default_window(kind);
        EXPECT_TRUE(tool->isVisible()) << index;
        EXPECT_TRUE(tool->isWindow()) << index;
    }
}

// In a tool-alone start, closing any tool ends the program: also the Antoine window that the
// unit converter opened.
TEST_F(ToolWindows, ClosingAToolOfAToolAloneStartEndsTheProgramOnce)
{
    start_alone("units");
    auto* uni = qobject_cast<kes::frmUni*>(kes::default_window(WindowKind::Uni));
    ASSERT_NE(uni, nullptr);
    uni->lblAntoine_Click();
    QWidget* antoine = kes::default_window(WindowKind::Ant);
    ASSERT_TRUE(antoine->isVisible());
    antoine->close();
    EXPECT_EQ(program_ends, 1);

    program_ends = 0;
    start_alone("calc");
    kes::default_window(WindowKind::Cal)->close();
    EXPECT_EQ(program_ends, 1);  // Main and the calculator watch the same window: one ending
}

TEST_F(ToolWindows, OnTopKeepsTheWindowInPlaceAndEndsNothing)
{
    start_alone("const");
    struct OnTop {
        WindowKind kind;
        QCheckBox* (*box)(QWidget*);
    };
    const OnTop tools[] = {
        {WindowKind::Cal, [](QWidget* w) { return static_cast<kes::frmCal*>(w)->chkOnTop; }},
        {WindowKind::Uni, [](QWidget* w) { return static_cast<kes::frmUni*>(w)->chkOnTop; }},
        {WindowKind::Constant, [](QWidget* w) { return static_cast<kes::frmConstant*>(w)->chkOnTop; }},
    };
    for (const OnTop& tool : tools) {
        QWidget* w = kes::default_window(tool.kind);
        w->show();
        settle();
        const QRect placed = w->geometry();
        tool.box(w)->click();
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->geometry(), placed);
        tool.box(w)->click();
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(program_ends, 0);
}

}  // namespace

// A panel a tool shows on request (the Antoine tool's entry of new constants, the converter's
// history) makes the window taller by its room and whole; once hidden again, the window is as
// tall as it opened.
TEST_F(ToolWindows, APanelShownAndHiddenAgainLeavesTheWindowAsTallAsItOpened)
{
    const struct {
        const char* what;
        WindowKind kind;
        std::function<QWidget*(QWidget&)> panel;
        std::function<void(QWidget&)> show, hide;
    } cases[] = {
        {"Antoine entry, Cancel", WindowKind::Ant, [](QWidget& w) { return static_cast<kes::frmAnt&>(w).frameconstants; },
         [](QWidget& w) { static_cast<kes::frmAnt&>(w).cmdABC->click(); },
         [](QWidget& w) { static_cast<kes::frmAnt&>(w).cmdCancelABC->click(); }},
        {"Antoine entry, OK", WindowKind::Ant, [](QWidget& w) { return static_cast<kes::frmAnt&>(w).frameconstants; },
         [](QWidget& w) { static_cast<kes::frmAnt&>(w).cmdABC->click(); },
         [](QWidget& w) { static_cast<kes::frmAnt&>(w).cmdOK->click(); }},
        {"converter history", WindowKind::Uni,
         [](QWidget& w) { return static_cast<kes::frmUni&>(w).txtResults; },
         [](QWidget& w) { static_cast<kes::frmUni&>(w).chkHistory->click(); },
         [](QWidget& w) { static_cast<kes::frmUni&>(w).chkHistory->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* tool = open_tool<QWidget>(c.kind);
        ASSERT_NE(tool, nullptr);
        const int opened = tool->height();
        for (int round = 0; round < 2; ++round) {
            c.show(*tool);
            settle();
            const QWidget* panel = c.panel(*tool);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_GE(panel->height(), panel->minimumSizeHint().height());
            EXPECT_GT(tool->height(), opened);
            c.hide(*tool);
            settle();
            EXPECT_EQ(tool->height(), opened);
        }
        tool->close();
        settle();
    }
}
