// Cut and Clear on a data table's formula column answer where the user looks, however they are
// given: from the Edit menu and the right-click menu really opened and closed (the window then
// activated again, as the desktop does), and by their keys sent as the keyboard sends them. A note
// beside the cell would be hidden again as the menu closes; the box stays until it is read.

#include "tests/program/program_test_support.h"

#include "platform/Grid.h"
#include "table/frmRGT.h"

#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>

#include <functional>

namespace {

using FormulaCellCommands = ProgramTest;

TEST_F(FormulaCellCommands, CutAndClearTellInABoxThatFormulaCellsKeepTheirValues)
{
    const QString kept = "The cells of column F are worked out from its formula; they keep their values.";
    press_toolbar_button("REG");
    kes::frmRGT* w = active<kes::frmRGT>();
    ASSERT_NE(w, nullptr);
    kes::Grid& grid = *w->grdMain;
    grid.setTextMatrix(0, 1, "A");
    grid.setTextMatrix(0, 2, "F");
    w->set_col_transpose_functions(2, "A * 2");
    w->put_underlines_for_formula_column_captions();
    grid.setTextMatrix(1, 1, "1");
    grid.setTextMatrix(1, 2, "2.");
    const QRect formula_cell = grid.cellRect(1, 2);

    // The menu item chosen by its underlined letter, as from the keyboard in an open menu.
    const auto choose = [](QChar letter) {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << "the menu opened";
        QTest::keyClick(menu, letter.toLatin1());
        ProgramTest::settle();
    };
    const auto from_edit_menu = [&](QChar letter) {
        QMenuBar* bar = w->menuBar();
        for (QAction* title : bar->actions())
            if (title->menu() == w->mnuEdit) click(bar, bar->actionGeometry(title).center());
        choose(letter);
    };
    const auto from_right_click_menu = [&](QChar letter) {
        click(&grid, formula_cell.center(), Qt::RightButton);
        choose(letter);
    };
    const auto by_key = [this](int code, Qt::KeyboardModifiers modifiers, const QString& text) {
        return [=, this](QChar) { type_key(code, modifiers, text); };
    };
    const struct {
        const char* how;
        std::function<void(QChar)> give;
        QChar letter;
    } commands[] = {
        {"Edit > Cut", from_edit_menu, u't'},
        {"Edit > Clear", from_edit_menu, u'l'},
        {"right-click Clear", from_right_click_menu, u'l'},
        {"Ctrl+X", by_key(Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18")), {}},
        {"Delete", by_key(Qt::Key_Delete, Qt::NoModifier, QString()), {}},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.how);
        click(&grid, formula_cell.center());
        ASSERT_EQ(grid.Col(), 2);
        dialogs.messages.clear();
        command.give(command.letter);
        // The desktop hands the keyboard back to the main window once the menu has gone.
        main_window->activateWindow();
        settle();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(kes::test::message_texts(dialogs), QStringList{kept});
        if (!dialogs.messages.empty()) {
            EXPECT_EQ(dialogs.messages.front().icon, kes::MsgIcon::Exclamation);
        }
        EXPECT_EQ(grid.TextMatrix(1, 2), "2.");
    }
}

}  // namespace
