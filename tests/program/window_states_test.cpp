// A maximised window stays maximised while a box tells a refusal or a failure; it returns to its
// normal size only as its results show, so that they show beside it.

#include "tests/program/program_test_support.h"

#include "platform/Grid.h"
#include "regression/RegressionPart.h"
#include "table/frmRGT.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

class WindowStates : public ProgramTest {};

TEST_F(WindowStates, AMaximisedTableStaysMaximisedUnderABoxAndMakesRoomForItsReport)
{
    press_toolbar_button(QStringLiteral("REG"));
    auto* table = active<kes::frmRGT>();
    ASSERT_NE(table, nullptr);
    const QStringList x = {"1", "2", "3", "4"};
    const QStringList y = {"2.1", "3.9", "6.2", "7.8"};
    table->grdMain->setTextMatrix(0, 1, "x");
    table->grdMain->setTextMatrix(0, 2, "y");
    for (int r = 1; r <= 4; ++r) {
        table->grdMain->setTextMatrix(r, 1, x[r - 1]);
        table->grdMain->setTextMatrix(r, 2, y[r - 1]);
    }
    auto* frame = qobject_cast<QMdiSubWindow*>(table->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    table->sstMainTable->setCurrentIndex(1);
    settle();
    auto* part = dynamic_cast<kes::RegressionPart*>(table->regression_tabs());
    ASSERT_NE(part, nullptr);

    // The same column on both sides: refused in a box, the table as it was.
    part->cmbPolDepVar->setCurrentIndex(0);
    part->cmbPolIndepVar->setCurrentIndex(0);
    table->cmdSolve->click();
    settle();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(frame->isMaximized()) << "the box came over the maximised table";

    part->cmbPolDepVar->setCurrentIndex(1);
    table->cmdSolve->click();
    settle();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(frame->isMaximized()) << "the report shows beside the table";
    EXPECT_NE(active<kes::frmSolution>(), nullptr);
}

}  // namespace
