#include "tests/deq/deq_test_support.h"

#include "app/basMain_Kes.h"
#include "app/frmMsg.h"
#include "numerics/NR_ODE.h"
#include "platform/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using kes::MsgResult;

const std::vector<Row> kDecayWithRate = {{"d(y)/d(t) = -k*y", "1", "decay"}, {"k = 0.5", "n.a.", ""}};

class FrmDeq : public DeqWindowTest {};

TEST_F(FrmDeq, ANewWindowHoldsAnEmptySavedProblem)
{
    kes::frmDEQ* w = new_window();
    EXPECT_EQ(w->windowTitle(), "Ordinary Differential Equations Solver");
    const kes::Grid& grid = *w->grdDiffEq;
    ASSERT_EQ(grid.Rows(), 11);
    EXPECT_EQ(grid.Cols(), 4);
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(grid.TextMatrix(r, 0), QString::number(r));
    EXPECT_EQ(grid.TextMatrix(0, 1), "Differential equations / explicit equations");
    EXPECT_EQ(grid.TextMatrix(0, 2), "Initial value");
    EXPECT_EQ(grid.TextMatrix(0, 3), "Comments");
    EXPECT_EQ(grid.ColWidth(3), 3000);
    // The initial-value column is at least the layout's width and shows its header whole.
    EXPECT_GE(grid.ColWidth(2), 1000);
    EXPECT_GT(kes::twips_to_pixels(grid.ColWidth(2), grid.logicalDpiX()),
              grid.fontMetrics().horizontalAdvance(QStringLiteral("Initial value")));
    EXPECT_EQ(w->txtIndVar->text(), "t");
    EXPECT_EQ(w->txtInitVal->text(), "");
    EXPECT_EQ(w->txtFinalVal->text(), "");
    ASSERT_EQ(w->cmbMethod->count(), 5);
    const QStringList methods = {"RKF45", "RKF56", "BS", "STIFF", "STIFFBS"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->cmbMethod->itemText(i), methods[i]);
    EXPECT_EQ(w->cmbMethod->currentIndex(), 0);
    EXPECT_TRUE(w->chkReport->isChecked());
    EXPECT_FALSE(w->chkTable->isChecked());
    EXPECT_FALSE(w->chkGraph->isChecked());
    EXPECT_TRUE(w->chkComments->isChecked());
    EXPECT_TRUE(w->problem_saved());
    EXPECT_EQ(w->problem_title(), "");
    EXPECT_EQ(w->problem_path(), "");
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    EXPECT_EQ(w->stbDEQ_panel(1), "Differential Equations: 0 ");
    EXPECT_EQ(w->stbDEQ_panel(2), "Auxiliary Equations: 0 ");
    EXPECT_EQ(w->stbDEQ_panel(3), "");
    EXPECT_FALSE(w->cmdRun->isVisible());
    EXPECT_TRUE(w->mnuSolutionItem(1)->isEnabled());  // to say what is missing
    EXPECT_FALSE(w->lblAbort->isVisible());
    EXPECT_EQ(w->lblAbort->text(), "Press Ctrl+C to Abort");
    EXPECT_FALSE(w->cmdEdit->isEnabled());  // the current cell is empty
    for (int i = 9; i <= 13; ++i) EXPECT_FALSE(w->mnuFileItem(i)->isVisible()) << i;
    EXPECT_FALSE(w->mnuFileItem(4)->isVisible());  // no Print
}

TEST_F(FrmDeq, MenusCarryTheirCaptionsAndShortcuts)
{
    kes::frmDEQ* w = new_window();
    struct Item {
        QAction* action;
        const char* caption;
        const char* shortcut;
    };
    const Item items[] = {
        {w->mnuFileItem(0), "&Open", "Ctrl+O"},
        {w->mnuFileItem(1), "&Save", "Ctrl+S"},
        {w->mnuFileItem(2), "Save &As...", ""},
        {w->mnuFileItem(6), "&Close", ""},
        {w->mnuFileItem(7), "Close All", ""},
        {w->mnuFileItem(14), "E&xit", ""},
        {w->mnuEditItem(1), "Enter problem title...", ""},
        {w->mnuEditItem(2), "&Duplicate Equation", "F8"},
        {w->mnuEditItem(3), "Copy all", ""},
        {w->mnuPopupItem(1), "Edit", ""},
        {w->mnuPopupItem(2), "Remove", ""},
        {w->mnuSolutionItem(1), "&Solve", "F5"},
        {w->mnuSolutionItem(2), "Clear", ""},
        {w->mnuWindowItem(0), "&Cascade", ""},
        {w->mnuWindowItem(3), "&Arrange Icons", ""},
        {w->mnuSample1, "&1 Heat Exchange in a Series of Tanks", "F2"},
        {w->mnuSample2, "&2 Baseball Trajectory in New York", ""},
        {w->mnuSample3, "&3 Closed loop dynamics of a stirred tank heater", ""},
        {w->mnuSample4, "&4 Unsteady-state Diffusion and Reaction", ""},
        {w->mnuHelpItem(0), "&Contents", "F3"},
        {w->mnuHelpItem(2), "&About...", ""},
    };
    for (const Item& item : items) {
        ASSERT_NE(item.action, nullptr) << item.caption;
        EXPECT_EQ(item.action->text(), item.caption);
        EXPECT_EQ(item.action->shortcut().toString(), item.shortcut) << item.caption;
    }
    EXPECT_EQ(w->mnuSolution->title(), "&Program");
    EXPECT_EQ(w->mnuSample->title(), "E&xamples");
    EXPECT_EQ(w->mnuHelpItem(1), nullptr);
}

TEST_F(FrmDeq, AtLeastOneOutputStaysChosen)
{
    kes::frmDEQ* w = new_window();
    QPushButton* const outputs[] = {w->chkTable, w->chkGraph, w->chkReport};
    for (QPushButton* only : outputs) {
        for (QPushButton* b : outputs) b->setChecked(b == only);
        only->click();  // would leave none chosen
        EXPECT_TRUE(only->isChecked()) << only->text().toStdString();
        QPushButton* other = only == w->chkReport ? w->chkTable : w->chkReport;
        other->click();
        only->click();  // another one is chosen now: this one may go
        EXPECT_FALSE(only->isChecked()) << only->text().toStdString();
        EXPECT_TRUE(other->isChecked());
    }
}

TEST_F(FrmDeq, TheCommentsLabelHidesAndShowsTheCommentsColumn)
{
    kes::frmDEQ* w = new_window();
    w->resize(800, 500);
    QCoreApplication::processEvents();
    const int equation_width = w->grdDiffEq->ColWidth(1);
    const auto click_label = [w] {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w->lblComments, &release);
    };
    click_label();
    EXPECT_FALSE(w->chkComments->isChecked());
    EXPECT_EQ(w->grdDiffEq->ColWidth(3), 0);
    EXPECT_EQ(w->grdDiffEq->ColWidth(1), equation_width + 3000);
    click_label();
    EXPECT_EQ(w->grdDiffEq->ColWidth(3), 3000);
    EXPECT_EQ(w->grdDiffEq->ColWidth(1), equation_width);

    // Lower than the upper panel: no room is left for the grid.
    w->resize(800, 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->grdDiffEq->height(), 0);
}

TEST_F(FrmDeq, TheAnalysisFollowsEveryKeystrokeOfTheBoxes)
{
    kes::frmDEQ* w = window_with(kDecayWithRate);
    EXPECT_EQ(w->traffic_light(), "traffic_green");
    EXPECT_EQ(w->stbDEQ_panel(1), "Differential Equations: 1 ");
    EXPECT_EQ(w->stbDEQ_panel(2), "Auxiliary Equations: 1 ");
    EXPECT_TRUE(w->cmdRun->isVisible());
    EXPECT_TRUE(w->mnuSolutionItem(1)->isEnabled());
    EXPECT_FALSE(w->problem_saved());

    w->txtFinalVal->setText("-");
    EXPECT_EQ(w->stbDEQ_panel(3), "Warning: Final integration value is empty or is not numeric");
    EXPECT_EQ(w->traffic_light(), "traffic_red");
    EXPECT_FALSE(w->cmdRun->isVisible());
    EXPECT_TRUE(w->mnuSolutionItem(1)->isEnabled()) << "a red light's Solve says why";
    w->txtFinalVal->setText("-1");
    EXPECT_EQ(w->stbDEQ_panel(3),
              "Warning: Final value of the integration variable must be greater than the initial value");
    w->txtInitVal->setText("-2");
    EXPECT_EQ(w->traffic_light(), "traffic_green");
}

TEST_F(FrmDeq, CountEquationsStopsAtTheFirstEmptyEquation)
{
    kes::frmDEQ* w = new_window();
    EXPECT_EQ(w->count_equations(), 0);
    put_rows(*w, {{"a = 1"}, {"b = 2"}, {" "}, {""}, {""}, {"f = 6"}});
    EXPECT_EQ(w->count_equations(), 3);  // a blank-only equation counts
}

TEST_F(FrmDeq, ClearKeepsTitlePathAndMethodAndTheAcceptedName)
{
    kes::frmDEQ* w = window_with(kDecayWithRate);
    w->txtIndVar->setText("time");
    w->cmbMethod->setCurrentIndex(3);
    dialogs.input_answers.push_back("Decay");
    w->mnuEditItem_Click(1);

    dialogs.message_answers.push_back(MsgResult::Cancel);
    w->mnuSolutionItem_Click(2);
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "Problem not saved. Do you wish to save it now ?");
    EXPECT_EQ(dialogs.messages.back().buttons, kes::MsgButtons::YesNoCancel);
    EXPECT_EQ(equations(*w).first(), "d(y)/d(time) = -k*y");

    dialogs.message_answers.push_back(MsgResult::No);
    w->mnuSolutionItem_Click(2);
    EXPECT_EQ(w->count_equations(), 0);
    EXPECT_EQ(w->grdDiffEq->TextMatrix(1, 3), "");
    EXPECT_EQ(w->txtIndVar->text(), "time");  // the last accepted name comes back
    EXPECT_EQ(w->txtInitVal->text(), "");
    EXPECT_TRUE(w->problem_saved());
    EXPECT_EQ(w->problem_title(), "Decay");
    EXPECT_EQ(w->cmbMethod->currentIndex(), 3);
}

// "Yes, save" goes on only when the problem really was saved: a cancelled Save As keeps the
// work, whatever command asked.
TEST_F(FrmDeq, YesWithoutASaveKeepsTheProblem)
{
    const QString other = write_temp_file("other.kes", "Other |KESVER05_0\r\nd(z)/d(x) = 1 #\r\nx(0)=0\r\nz(0)=0\r\nx(f)=1\r\n");
    struct Command {
        const char* name;
        std::function<void(kes::frmDEQ&)> run;
    };
    const Command commands[] = {
        {"Clear", [](kes::frmDEQ& w) { w.mnuSolutionItem_Click(2); }},
        {"Open", [&other](kes::frmDEQ& w) { w.open_deq(true, other); }},
        {"Example", [](kes::frmDEQ& w) { w.mnuSample2_Click(); }},
        {"Close", [](kes::frmDEQ& w) { w.close(); }},
    };
    for (const Command& command : commands) {
        kes::frmDEQ* w = window_with(kDecayWithRate);
        dialogs.message_answers.push_back(MsgResult::Yes);  // and the Save As dialog is cancelled
        command.run(*w);
        EXPECT_EQ(dialogs.saves.size(), 1u) << command.name;
        EXPECT_TRUE(w->isVisible()) << command.name;
        EXPECT_EQ(equations(*w).first(), "d(y)/d(t) = -k*y") << command.name;
        EXPECT_FALSE(w->problem_saved()) << command.name;
        dialogs.saves.clear();
        delete w;
    }
}

TEST_F(FrmDeq, YesSavesAndThenGoesOn)
{
    kes::frmDEQ* w = window_with(kDecayWithRate);
    const QString path = temp_path("decay.kes");
    dialogs.message_answers.push_back(MsgResult::Yes);
    dialogs.save_answers.push_back(kes::ScriptedDialogs::chosen(path));
    w->mnuSample1_Click();
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "Previous problem was not saved. Do you wish to save it now ?");
    EXPECT_TRUE(kes::test::file_bytes(path).startsWith("No Title  |KESVER05_0\r\nd(y)/d(t) = -k*y #decay\r\n"));
    EXPECT_EQ(w->problem_title(), "Example 1 - Heat Exchange in a Series of Tanks");
    EXPECT_EQ(w->problem_path(), "");  // a sample has no file
}

TEST_F(FrmDeq, ClosingAsksOnlyAboutUnsavedWork)
{
    kes::frmDEQ* saved = new_window();
    EXPECT_TRUE(saved->close());
    EXPECT_TRUE(dialogs.messages.empty());

    QPointer<kes::frmDEQ> w = window_with(kDecayWithRate);
    dialogs.message_answers.push_back(MsgResult::Cancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
              "DEQ Problem not saved. Do you want to save it before closing ?");
    EXPECT_TRUE(w->isVisible());
    dialogs.message_answers.push_back(MsgResult::No);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(dialogs.saves.empty());
}

TEST_F(FrmDeq, GridKeysAndTheEditMenuActOnlyOnAFilledCell)
{
    kes::frmDEQ* w = window_with(kDecayWithRate);
    select(*w, 3, 1);
    int key = 46;  // Delete
    w->grdDiffEq_KeyDown(key, 0);
    EXPECT_TRUE(dialogs.messages.empty());
    w->mnuEdit_Click();
    EXPECT_FALSE(w->mnuEditItem(2)->isEnabled());
    EXPECT_FALSE(w->cmdRemove->isEnabled());

    select(*w, 2, 1);
    EXPECT_TRUE(w->cmdRemove->isEnabled());
    w->mnuEdit_Click();
    EXPECT_TRUE(w->mnuEditItem(2)->isEnabled());
    dialogs.message_answers.push_back(MsgResult::No);
    w->grdDiffEq_KeyDown(key, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Are you sure you want to remove this equation ?");
}

TEST_F(FrmDeq, TheVariableListingOpensInTheMessageWindow)
{
    kes::frmDEQ* w = window_with({{"d(y)/d(t) = 1", "0", ""}, {"y = 2", "n.a.", ""}});
    EXPECT_EQ(w->stbDEQ_panel(3), "Variable defined more than once: y ");
    QString listing;
    w->show_all_vars(listing);
    EXPECT_TRUE(listing.startsWith("{\\b\\cf1 Differential variables} (1)\\par y\\par \\par ")) << listing.toStdString();
    w->cmdShowallvars_Click();
    EXPECT_EQ(kes::frmMsg::instance().windowTitle(), "DEQ variables");
    EXPECT_TRUE(kes::frmMsg::instance().isVisible());
    kes::frmMsg::instance().close();
}

// Inside the main window: File > New and the router reach the window, which keeps the main
// window's file and title panels.
class FrmDeqInMainWindow : public DeqWindowTest {
protected:
    void SetUp() override
    {
        DeqWindowTest::SetUp();
        kes::register_deq_window_kind();
        main_window = new kes::frmMDIKestrane;
        main_window->show();
        QCoreApplication::processEvents();
    }

    kes::frmMDIKestrane* main_window = nullptr;
};

TEST_F(FrmDeqInMainWindow, OpenFileLoadsIntoTheActiveWindowAndThePanelsFollowIt)
{
    auto* w = qobject_cast<kes::frmDEQ*>(main_window->new_window(kes::WindowKind::DEQ));
    ASSERT_NE(w, nullptr);
    main_window->show_window(w);
    QCoreApplication::processEvents();
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(main_window->status_panel(2), "No Title ");
    int total = 0, tables = 0;
    main_window->count_problem_forms(total, tables);
    EXPECT_EQ(total, 1);

    const QString path = write_temp_file("tank.kes", "Tank |KESVER05_2\r\nd(T)/d(t) = -T #\r\nt(0)=0\r\nT(0)=20\r\nt(f)=10\r\n");
    kes::open_file(path);
    EXPECT_EQ(w->problem_path(), path);
    EXPECT_EQ(main_window->mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(main_window->status_panel(1), "tank.kes ");
    EXPECT_EQ(main_window->status_panel(2), "Tank");

    // The title prompt proposes what the panel shows.
    dialogs.input_answers.push_back("");
    w->mnuEditItem_Click(1);
    EXPECT_EQ(dialogs.inputs.back().prompt, "Enter problem title.");
    EXPECT_EQ(dialogs.inputs.back().title, "Kestrane");
    EXPECT_EQ(dialogs.inputs.back().default_text, "Tank");
    EXPECT_TRUE(w->problem_saved());

    w->close();
    EXPECT_EQ(main_window->status_panel(1), "No File  ");
    EXPECT_EQ(main_window->status_panel(2), "No Title ");
}

// A closed window leaves no memory behind: the pictures it shows are shared, not made again for
// every window.
TEST_F(FrmDeq, AClosedWindowLeavesNoMemoryBehind)
{
    const double left = kes::test::heap_left_per_run([&] {
        new_window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    EXPECT_LT(left, 2000) << "bytes a window";
}

}  // namespace
