// A window the program opens for the user comes up in front of the others and active, whatever
// had the focus when its command ran: F5 with the focus in the Prepare Graph tab's Y list opens
// the scatter graph over the earlier graphs, and every other command that opens windows leaves
// the last of them in front.

#include "tests/program/program_test_support.h"
#include "tests/program/result_windows_support.h"

#include "app/frmSolution.h"
#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "nle/frmNLE.h"
#include "regression/DegreeList.h"
#include "regression/RegressionPart.h"
#include "table/frmRGT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QtTest/QTest>

#include <functional>

namespace {

// A control that takes the focus back as the key that ran its window's command is released, as
// a control that restores its focus after the command does: inside the window area, focus on it
// activates its window again and raises it over the one the command opened.
class FocusBackOnRelease : public QObject {
public:
    explicit FocusBackOnRelease(QWidget* control) : QObject(control), control_(control)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) control_->setFocus(Qt::OtherFocusReason);
        return false;
    }

private:
    QWidget* control_;
};

class NewWindowInFront : public ProgramTest {
public:
    // The child window on top of the window area's others.
    QWidget* top_window() const
    {
        const QList<QMdiSubWindow*> stack = main_window->mdiArea->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? nullptr : stack.back()->widget();
    }

    QWidget* active_window() const
    {
        const QMdiSubWindow* frame = main_window->mdiArea->activeSubWindow();
        return frame ? frame->widget() : nullptr;
    }

    // The window is in front, active and has the keyboard.
    void expect_in_front(QWidget* window) const
    {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(top_window(), window) << window->windowTitle().toStdString();
        EXPECT_EQ(active_window(), window) << window->windowTitle().toStdString();
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == window || window->isAncestorOf(focus)))
            << (focus ? focus->metaObject()->className() : "no focus");
    }

    // A data table of readings x and y, opened from its file.
    kes::frmRGT* readings_table()
    {
        press_toolbar_button("REG");
        auto* table = active<kes::frmRGT>();
        table->file_open(true, write_temp_file(QStringLiteral("line.kes"), kLineReadingsTable));
        settle();
        return table;
    }

    // A click on the item as the user makes it: the item is selected and the list has the focus.
    static void click_item(QListWidget* list, int row)
    {
        const QRect item = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, item.center());
        settle();
    }
};

TEST_F(NewWindowInFront, F5WithTheFocusInTheYListOpensTheScatterGraphInFront)
{
    kes::frmRGT* table = readings_table();
    auto* part = dynamic_cast<kes::RegressionPart*>(table->regression_tabs());
    ASSERT_NE(part, nullptr);
    table->sstMainTable->setCurrentIndex(3);
    settle();
    part->cmbGraphXVar->setCurrentText(QStringLiteral("x"));
    part->cmbGraphXVar_Click();
    QList<QWidget*> drawn;
    for (int graph = 0; graph < 4; ++graph) {
        SCOPED_TRACE(graph);
        // The last two times the list takes the focus back after the key.
        if (graph == 2) new FocusBackOnRelease(part->lstGraphYVars);
        main_window->show_window(table);
        settle();
        part->lstGraphYVars->clearSelection();
        click_item(part->lstGraphYVars, 0);
        ASSERT_EQ(QApplication::focusWidget(), part->lstGraphYVars);
        type_key(Qt::Key_F5);
        settle();
        QWidget* shown = active_window();
        ASSERT_TRUE(qobject_cast<kes::frmGraph*>(shown));
        EXPECT_FALSE(drawn.contains(shown)) << "a new graph opened";
        expect_in_front(shown);
        drawn << shown;
    }
}

// The last window a command opens is in front: a range search's graph after its report, an
// integration's report after its table and graph, a fit's report after its graphs.
TEST_F(NewWindowInFront, TheLastWindowACommandOpensIsInFront)
{
    kes::install_numerics_hooks();
    const struct {
        const char* what;
        std::function<void(NewWindowInFront&)> run;
        const char* last_class;
    } commands[] = {
        {"a range search with its graph",
         [](NewWindowInFront& t) {
             t.press_toolbar_button("NLE");
             auto* nle = t.active<kes::frmNLE>();
             ask_range_search_with_graph(*nle);
             nle->grdRoots->setFocus();
             t.type_key(Qt::Key_F5);
         },
         "kes::frmGraph"},
        {"an integration with its table, graph and report",
         [](NewWindowInFront& t) {
             t.press_toolbar_button("DEQ");
             ask_integration_with_every_output(*t.active<kes::frmDEQ>());
             t.type_key(Qt::Key_F5);
         },
         "kes::frmSolution"},
        {"a fit with its graphs and report, F5 in the degree list",
         [](NewWindowInFront& t) {
             kes::frmRGT* table = t.readings_table();
             auto* part = dynamic_cast<kes::RegressionPart*>(table->regression_tabs());
             table->sstMainTable->setCurrentIndex(1);
             part->sstReg->setCurrentIndex(0);
             for (QCheckBox* output : {part->chkReport, part->chkGraph, part->chkResiduals}) output->setChecked(true);
             part->cmbPolDepVar->setCurrentText(QStringLiteral("y"));
             part->cmbPolIndepVar->setCurrentText(QStringLiteral("x"));
             part->lstPolDegree->clearSelection();
             part->lstPolDegree->setSelected(0, true);
             part->lstPolDegree->setFocus();
             t.type_key(Qt::Key_F5);
         },
         "kes::frmSolution"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.what);
        command.run(*this);
        settle();
        QWidget* shown = active_window();
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->metaObject()->className(), command.last_class);
        expect_in_front(shown);
        dialogs.message_answers.assign(8, kes::MsgResult::No);
        main_window->close_all();
        settle();
    }
}

}  // namespace
