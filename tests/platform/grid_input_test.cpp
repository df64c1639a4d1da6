#include <gtest/gtest.h>

#include "platform/Grid.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace {

// Records the grid's events as text, with the current cell at the time each one fires.
struct EventLog {
    explicit EventLog(kes::Grid& grid)
    {
        const auto cell = [&grid] { return "(" + std::to_string(grid.Row()) + "," + std::to_string(grid.Col()) + ")"; };
        QObject::connect(&grid, &kes::Grid::LeaveCell, [this, cell] { events.push_back("Leave" + cell()); });
        QObject::connect(&grid, &kes::Grid::RowColChange, [this, cell] { events.push_back("RowColChange" + cell()); });
        QObject::connect(&grid, &kes::Grid::EnterCell, [this, cell] { events.push_back("Enter" + cell()); });
        QObject::connect(&grid, &kes::Grid::SelChange, [this] { events.push_back("SelChange"); });
        QObject::connect(&grid, &kes::Grid::KeyDown, [this](int& code, int shift) {
            events.push_back("KeyDown " + std::to_string(code) + " " + std::to_string(shift));
        });
        QObject::connect(&grid, &kes::Grid::KeyPress, [this](int& ascii) { events.push_back("KeyPress " + std::to_string(ascii)); });
        QObject::connect(&grid, &kes::Grid::KeyUp, [this](int& code, int) { events.push_back("KeyUp " + std::to_string(code)); });
        QObject::connect(&grid, &kes::Grid::MouseDown, [this](int button, int, int, int) {
            events.push_back("MouseDown " + std::to_string(button));
        });
        QObject::connect(&grid, &kes::Grid::MouseUp, [this](int button, int, int, int) {
            events.push_back("MouseUp " + std::to_string(button));
        });
        QObject::connect(&grid, &kes::Grid::Click, [this] { events.push_back("Click"); });
        QObject::connect(&grid, &kes::Grid::DblClick, [this] { events.push_back("DblClick"); });
    }
    std::vector<std::string> events;
};

// A window holding a shown 20 x 6 grid; it records the keys the grid passes on to it.
class Window : public QWidget {
public:
    Window()
    {
        grid = new kes::Grid(this);
        grid->setGeometry(0, 0, 400, 300);
        grid->setRows(20);
        grid->setCols(6);
        resize(400, 300);
        show();
        QApplication::processEvents();
    }
    kes::Grid* grid;
    std::vector<int> passed_keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { passed_keys.push_back(event->key()); }
};

// Keys go to the grid's table, which has the focus for it.
void press_key(kes::Grid& grid, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    kes::test::press_key(grid.focusProxy(), key, modifiers, text);
}

// Sends a mouse event to whatever part of the grid lies under point (grid coordinates).
void mouse(kes::Grid& grid, QEvent::Type type, QPoint point, Qt::MouseButton button,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = grid.childAt(point);
    ASSERT_NE(target, nullptr);
    const QPoint local = target->mapFrom(&grid, point);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, target->mapToGlobal(local), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}

void click(kes::Grid& grid, int row, int col, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint centre = grid.cellRect(row, col).center();
    mouse(grid, QEvent::MouseButtonPress, centre, button, modifiers);
    mouse(grid, QEvent::MouseButtonRelease, centre, button, modifiers);
}

using Events = std::vector<std::string>;

TEST(GridEvents, CodeMovingTheCellFiresLeaveThenEnterThenRowColChange)
{
    Window window;
    kes::Grid& grid = *window.grid;
    EventLog log(grid);

    grid.setRow(3);
    EXPECT_EQ(log.events, Events({"Leave(1,1)", "Enter(3,1)", "RowColChange(3,1)", "SelChange"}));

    log.events.clear();
    grid.setRow(3);  // already current
    grid.setCol(0);  // a fixed cell can be made current by code
    EXPECT_EQ(log.events, Events({"Leave(3,1)", "Enter(3,0)", "RowColChange(3,0)", "SelChange"}));

    log.events.clear();
    grid.setRowSel(5);
    EXPECT_EQ(log.events, Events({"SelChange"}));
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.RowSel(), 5);

    // Moving the cell reduces the selection to it.
    grid.setCol(2);
    EXPECT_EQ(grid.RowSel(), 3);
    EXPECT_EQ(grid.ColSel(), 2);
}

TEST(GridEvents, ClickMovesTheCellBeforeReportingTheMouse)
{
    Window window;
    kes::Grid& grid = *window.grid;
    EventLog log(grid);

    click(grid, 4, 2);
    EXPECT_EQ(log.events,
              Events({"Leave(1,1)", "Enter(4,2)", "RowColChange(4,2)", "SelChange", "MouseDown 1", "MouseUp 1", "Click"}));
    EXPECT_EQ(grid.MouseRow(), 4);
    EXPECT_EQ(grid.MouseCol(), 2);

    // Shift+click extends the selection; the current cell stays.
    log.events.clear();
    click(grid, 7, 5, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(log.events, Events({"SelChange", "MouseDown 1", "MouseUp 1", "Click"}));
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.RowSel(), 7);
    EXPECT_EQ(grid.ColSel(), 5);

    // The right button inside the selection keeps it, for a popup menu on the whole block (its
    // corners included, from either side) ...
    for (const auto& [row, col] : {std::pair{6, 3}, std::pair{4, 2}, std::pair{7, 5}, std::pair{4, 5}}) {
        log.events.clear();
        click(grid, row, col, Qt::RightButton);
        EXPECT_EQ(log.events, Events({"MouseDown 2", "MouseUp 2"})) << row << "," << col;
        EXPECT_EQ(grid.MouseRow(), row);
        EXPECT_EQ(grid.MouseCol(), col);
    }
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.RowSel(), 7);
    EXPECT_EQ(grid.ColSel(), 5);

    // ... and outside it makes the clicked cell current before the press is reported, so that
    // the menu acts where the click fell; next to the block by one row or one column is outside.
    for (const auto& [row, col] : {std::pair{8, 3}, std::pair{5, 1}}) {
        log.events.clear();
        const std::string before = "Leave(" + std::to_string(grid.Row()) + "," + std::to_string(grid.Col()) + ")";
        const std::string at = "(" + std::to_string(row) + "," + std::to_string(col) + ")";
        click(grid, row, col, Qt::RightButton);
        EXPECT_EQ(log.events,
                  Events({before, "Enter" + at, "RowColChange" + at, "SelChange", "MouseDown 2", "MouseUp 2"}));
        EXPECT_EQ(grid.Row(), row);
        EXPECT_EQ(grid.Col(), col);
        EXPECT_EQ(grid.RowSel(), row);
        EXPECT_EQ(grid.ColSel(), col);
    }

    // The user cannot make a fixed cell current.
    log.events.clear();
    click(grid, 0, 3);
    click(grid, 5, 0);
    click(grid, 0, 0, Qt::RightButton);  // the corner points at no cells
    EXPECT_EQ(log.events, Events({"MouseDown 1", "MouseUp 1", "Click", "MouseDown 1", "MouseUp 1", "Click",
                                  "MouseDown 2", "MouseUp 2"}));
    EXPECT_EQ(grid.MouseRow(), 0);
    EXPECT_EQ(grid.MouseCol(), 0);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 1);
}

// A right click on a column heading or a row number points at that whole column or row: it is
// selected, unless the selection holds it already, for the popup menu that follows.
TEST(GridEvents, RightClickOnAHeadingPointsAtItsWholeColumnOrRow)
{
    Window window;
    kes::Grid& grid = *window.grid;
    const auto selection = [&grid] {
        return std::vector<int>{grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel()};
    };
    click(grid, 4, 2);
    click(grid, 0, 3, Qt::RightButton);
    EXPECT_EQ(selection(), (std::vector<int>{1, 3, 19, 3}));
    click(grid, 0, 3, Qt::RightButton);  // held already: nothing changes
    click(grid, 6, 3, Qt::RightButton);
    EXPECT_EQ(selection(), (std::vector<int>{1, 3, 19, 3}));
    click(grid, 0, 4, Qt::RightButton);  // a column beside it: that one instead
    EXPECT_EQ(selection(), (std::vector<int>{1, 4, 19, 4}));

    click(grid, 5, 0, Qt::RightButton);
    EXPECT_EQ(selection(), (std::vector<int>{5, 1, 5, 5}));
    click(grid, 5, 3, Qt::RightButton);  // a cell of the row selected: kept
    EXPECT_EQ(selection(), (std::vector<int>{5, 1, 5, 5}));
    // Part of a row is not all of it.
    click(grid, 2, 2);
    click(grid, 2, 4, Qt::LeftButton, Qt::ShiftModifier);
    click(grid, 2, 0, Qt::RightButton);
    EXPECT_EQ(selection(), (std::vector<int>{2, 1, 2, 5}));
}

TEST(GridEvents, DoubleClickAndDragSelection)
{
    Window window;
    kes::Grid& grid = *window.grid;
    EventLog log(grid);

    const QPoint centre = grid.cellRect(2, 2).center();
    mouse(grid, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    mouse(grid, QEvent::MouseButtonRelease, centre, Qt::LeftButton);
    mouse(grid, QEvent::MouseButtonDblClick, centre, Qt::LeftButton);
    mouse(grid, QEvent::MouseButtonRelease, centre, Qt::LeftButton);
    EXPECT_EQ(log.events, Events({"Leave(1,1)", "Enter(2,2)", "RowColChange(2,2)", "SelChange", "MouseDown 1",
                                  "MouseUp 1", "Click", "DblClick", "MouseUp 1"}));

    mouse(grid, QEvent::MouseButtonPress, grid.cellRect(3, 1).center(), Qt::LeftButton);
    mouse(grid, QEvent::MouseMove, grid.cellRect(5, 4).center(), Qt::LeftButton);
    mouse(grid, QEvent::MouseButtonRelease, grid.cellRect(5, 4).center(), Qt::LeftButton);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.RowSel(), 5);
    EXPECT_EQ(grid.ColSel(), 4);
}

TEST(GridEvents, ArrowKeysMoveTheCellUnlessKeyDownZeroesTheCode)
{
    Window window;
    kes::Grid& grid = *window.grid;
    EventLog log(grid);

    press_key(grid, Qt::Key_Down);
    EXPECT_EQ(log.events, Events({"KeyDown 40 0", "Leave(1,1)", "Enter(2,1)", "RowColChange(2,1)", "SelChange", "KeyUp 40"}));

    // Up stops at the first non-fixed row; Left at the first non-fixed column.
    press_key(grid, Qt::Key_Up);
    press_key(grid, Qt::Key_Up);
    press_key(grid, Qt::Key_Left);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);

    // Right steps over a hidden column.
    grid.setColWidth(2, 0);
    press_key(grid, Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 3);

    // Shift+arrow moves the selection's other corner.
    press_key(grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.RowSel(), 2);

    const auto swallow = QObject::connect(&grid, &kes::Grid::KeyDown, [](int& code, int) {
        if (code == 40) code = 0;
    });
    log.events.clear();
    press_key(grid, Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(log.events, Events({"KeyDown 40 0", "KeyUp 40"}));
    QObject::disconnect(swallow);
}

TEST(GridEvents, TypingGoesToKeyPressAndSpecialKeysToKeyDown)
{
    Window window;
    kes::Grid& grid = *window.grid;
    EventLog log(grid);

    press_key(grid, Qt::Key_A, Qt::NoModifier, "a");
    press_key(grid, Qt::Key_Return, Qt::NoModifier, "\r");
    press_key(grid, Qt::Key_Backspace, Qt::NoModifier, "\b");
    press_key(grid, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    press_key(grid, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(log.events, Events({"KeyDown 65 0", "KeyPress 97", "KeyUp 65",  //
                                  "KeyDown 13 0", "KeyPress 13", "KeyUp 13",  //
                                  "KeyDown 8 0", "KeyPress 8", "KeyUp 8",     //
                                  "KeyDown 46 0", "KeyUp 46",                 //
                                  "KeyDown 116 1", "KeyUp 116"}));
    // Typing edits nothing by itself and leaves the cell where it was.
    EXPECT_EQ(grid.TextMatrix(1, 1), "");
    EXPECT_EQ(grid.Row(), 1);
}

TEST(GridEvents, KeyPressHandlerThatZeroesTheCodeStopsTheKey)
{
    Window window;
    kes::Grid& grid = *window.grid;
    QObject::connect(&grid, &kes::Grid::KeyPress, [](int& ascii) {
        if (ascii == 'x') ascii = 0;
    });

    press_key(grid, Qt::Key_X, Qt::NoModifier, "x");
    press_key(grid, Qt::Key_Y, Qt::NoModifier, "y");
    press_key(grid, Qt::Key_Down);  // used by the grid itself
    EXPECT_EQ(window.passed_keys, std::vector<int>({Qt::Key_Y}));
}

// Tab and Shift+Tab (which the keyboard sends as Backtab) step through the cells row by row, over
// hidden columns, and the grid keeps the focus, also at its first and last cell: another control
// beside it does not take what is typed next.
TEST(GridEvents, TabAndShiftTabMoveToTheNextAndPreviousCellAndTheGridKeepsTheFocus)
{
    Window window;
    kes::Grid& grid = *window.grid;
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 310, 100, 20);
    other->show();
    window.activateWindow();
    grid.setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), grid.focusProxy());
    grid.setColWidth(5, 0);
    grid.setRow(1);
    grid.setCol(3);

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int row, col;  // where the cell goes from (row, col) before
    } steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, 1, 4},
        {Qt::Key_Tab, Qt::NoModifier, 2, 1},       // over the hidden column 5 to the next row
        {Qt::Key_Backtab, Qt::ShiftModifier, 1, 4},
        {Qt::Key_Backtab, Qt::ShiftModifier, 1, 3},
    };
    for (const auto& step : steps) {
        press_key(grid, step.key, step.modifiers, step.key == Qt::Key_Tab ? "\t" : "");
        EXPECT_EQ(grid.Row(), step.row);
        EXPECT_EQ(grid.Col(), step.col);
        EXPECT_EQ(QApplication::focusWidget(), grid.focusProxy());
    }
    // The last cell and the first stay where they are, with the focus.
    grid.setRow(19);
    grid.setCol(4);
    press_key(grid, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(grid.Row(), 19);
    EXPECT_EQ(grid.Col(), 4);
    grid.setRow(1);
    grid.setCol(1);
    press_key(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(QApplication::focusWidget(), grid.focusProxy());
    EXPECT_TRUE(window.passed_keys.empty());
}

}  // namespace
