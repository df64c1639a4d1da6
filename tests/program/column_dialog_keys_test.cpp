// The column-definition dialog comes up active with the keyboard in its formula box, however it
// is opened (the Column menu, Alt+C D, the right-click item), so that a formula typed at once
// lands in the dialog, never in the table's cell or its editor box behind it.

#include "tests/program/program_test_support.h"

#include "platform/Grid.h"
#include "table/frmColTranspose.h"
#include "table/frmRGT.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>

#include <functional>

namespace {

using ColumnDialogKeys = ProgramTest;

TEST_F(ColumnDialogKeys, TheDialogOpensActiveWithTheKeysInItsFormulaBox)
{
    press_toolbar_button("REG");
    kes::frmRGT* w = active<kes::frmRGT>();
    ASSERT_NE(w, nullptr);
    kes::Grid& grid = *w->grdMain;
    const QRect empty_cell = grid.cellRect(1, 3);

    const auto from_column_menu = [&] {
        QMenuBar* bar = w->menuBar();
        for (QAction* title : bar->actions())
            if (title->menu() == w->mnuColumns) click(bar, bar->actionGeometry(title).center());
        choose_in_menu("Column &Definition...");
    };
    const auto by_keys = [] {
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_C, QStringLiteral("c"), Qt::AltModifier);
        settle();
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << "Alt+C opened the Column menu";
        QTest::keyClick(menu, 'd');
        settle();
    };
    const auto from_right_click_menu = [&] {
        click(&grid, empty_cell.center(), Qt::RightButton);
        choose_in_menu("Column definition ...");
    };
    const struct {
        const char* how;
        std::function<void()> open;
    } ways[] = {{"Column > Column Definition...", from_column_menu},
                {"Alt+C D", by_keys},
                {"right-click item", from_right_click_menu}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        click(&grid, empty_cell.center());
        ASSERT_EQ(grid.Col(), 3);
        way.open();
        const QList<kes::frmColTranspose*> dialogs_open = w->findChildren<kes::frmColTranspose*>();
        ASSERT_EQ(dialogs_open.size(), 1);
        kes::frmColTranspose* dialog = dialogs_open.front();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), dialog);
        EXPECT_EQ(QApplication::focusWidget(), dialog->txtTranspose);
        EXPECT_EQ(dialog->chosen_column(), 3);

        // Typed at once, as the keyboard sends it to whatever has the focus.
        kes::test::type_text(QApplication::focusWidget(), QStringLiteral("C04^2"));
        EXPECT_EQ(dialog->txtTranspose->text(), "C04^2");
        EXPECT_EQ(grid.TextMatrix(1, 3), "");
        EXPECT_EQ(w->txtGridCell->text(), "");
        dialog->cmdExit_Click();
        // The desktop hands the keyboard back to the main window once the dialog has gone.
        main_window->activateWindow();
        settle();
    }
}

}  // namespace
