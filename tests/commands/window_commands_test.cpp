// Every document window's commands, reached the ways a user reaches them: by the menu item's key
// with the focus on any control of the window, and File > Save by the main window's Save button.
// A key runs its command exactly when the item would show enabled if its menu were opened at
// that moment, whatever state the menus were last opened in.

#include "app/MenuItems.h"
#include "app/ProblemWindow.h"
#include "app/WindowKinds.h"
#include "app/frmSolution.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "leq/frmLEQ.h"
#include "nle/frmNLE.h"
#include "opt/frmOPT.h"
#include "platform/ClipboardFake.h"
#include "platform/Grid.h"
#include "platform/RichTextView.h"
#include "platform/ScriptedDialogs.h"
#include "table/frmRGT.h"
#include "tests/platform/test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QtTest/QTest>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using kes::WindowKind;

// One state a window can be put in; any state can be entered from any other.
struct WindowState {
    std::string name;
    std::function<void(QWidget&)> enter;
};

// A document window kind: how a new one is filled, how its file is written, which item changes
// its title (an edit every kind has), and the states its menus' rules tell apart (saved or not;
// the current cell empty or filled, plain or a formula column), with every control the user can
// reach in them (the graph's curve panel shown or not).
struct WindowKindCase {
    const char* name;
    WindowKind kind;
    std::function<void(QWidget&)> fill;  // after the window is shown
    std::function<void(QWidget&, const QString&)> write_file;
    std::function<QAction*(QWidget&)> title_item;
    std::vector<WindowState> states;
};

template <typename Window>
Window& as(QWidget& w)
{
    return static_cast<Window&>(w);
}

// A way the window is looked at that its menus' rules tell apart: which cell is current, whether
// a panel shows.
struct View {
    const char* name;
    std::function<void(QWidget&)> show;
};

View cell(const char* name, kes::Grid& (*grid)(QWidget&), int row, int col)
{
    return {name, [grid, row, col](QWidget& w) {
                grid(w).setRow(row);
                grid(w).setCol(col);
            }};
}

// Saved and unsaved, each in each of the views (none: saved and unsaved alone). The saved flag is
// set last, as showing a view may change it.
std::vector<WindowState> saved_states(const std::function<void(QWidget&, bool)>& set_saved,
                                      const std::vector<View>& views = {})
{
    std::vector<WindowState> states;
    for (const bool saved : {true, false}) {
        const std::string flag = saved ? "saved" : "unsaved";
        if (views.empty()) states.push_back({flag, [set_saved, saved](QWidget& w) { set_saved(w, saved); }});
        for (const View& view : views) {
            states.push_back({flag + ", " + view.name, [set_saved, saved, view](QWidget& w) {
                                  view.show(w);
                                  set_saved(w, saved);
                              }});
        }
    }
    return states;
}

void set_problem_saved(QWidget& w, bool saved) { as<kes::ProblemWindow>(w).set_problem_saved(saved); }

kes::Grid& nle_grid(QWidget& w) { return *as<kes::frmNLE>(w).grdRoots; }
kes::Grid& deq_grid(QWidget& w) { return *as<kes::frmDEQ>(w).grdDiffEq; }
kes::Grid& table_grid(QWidget& w) { return *as<kes::frmRGT>(w).grdMain; }

// The graph's curve panel, shown or hidden by its Curves menu item.
View curve_panel(const char* name, bool shown)
{
    return {name, [shown](QWidget& w) {
                auto& graph = as<kes::frmGraph>(w);
                if (graph.picBottom->isHidden() == shown) graph.mnuCurvesItem_Click(9);
            }};
}

std::vector<WindowKindCase> window_kinds()
{
    return {
        {"Nonlinear", WindowKind::NLE,
         [](QWidget& w) {
             auto& nle = as<kes::frmNLE>(w);
             nle.grdRoots->setTextMatrix(1, 1, QStringLiteral("a = 1"));
             nle.grdRoots->setTextMatrix(1, 2, QStringLiteral("n.a."));
             nle.update_num_vars();
         },
         [](QWidget& w, const QString& path) { as<kes::frmNLE>(w).write_problem_file(path); },
         [](QWidget& w) { return as<kes::frmNLE>(w).mnuEditItem(1); },
         saved_states(set_problem_saved, {cell("equation cell", nle_grid, 1, 1), cell("empty cell", nle_grid, 2, 1)})},
        {"Differential", WindowKind::DEQ,
         [](QWidget& w) {
             auto& deq = as<kes::frmDEQ>(w);
             deq.grdDiffEq->setTextMatrix(1, 1, QStringLiteral("d(y)/d(t) = 1"));
             deq.grdDiffEq->setTextMatrix(1, 2, QStringLiteral("0"));
             deq.update_num_vars();
         },
         [](QWidget& w, const QString& path) { as<kes::frmDEQ>(w).write_problem_file(path); },
         [](QWidget& w) { return as<kes::frmDEQ>(w).mnuEditItem(1); },
         saved_states(set_problem_saved, {cell("equation cell", deq_grid, 1, 1), cell("empty cell", deq_grid, 2, 1)})},
        {"Linear", WindowKind::LEQ, [](QWidget&) {},
         [](QWidget& w, const QString& path) { as<kes::frmLEQ>(w).write_problem_file(path); },
         [](QWidget& w) { return as<kes::frmLEQ>(w).mnuEditItem(5); }, saved_states(set_problem_saved)},
        {"Optimization", WindowKind::OPT, [](QWidget&) {},
         [](QWidget& w, const QString& path) { as<kes::frmOPT>(w).write_problem_file(path); },
         [](QWidget& w) { return as<kes::frmOPT>(w).mnuEditItem(5); }, saved_states(set_problem_saved)},
        {"DataTable", WindowKind::RGT,
         [](QWidget& w) {
             auto& table = as<kes::frmRGT>(w);
             table.grdMain->setTextMatrix(0, 1, QStringLiteral("x"));
             table.grdMain->setTextMatrix(0, 2, QStringLiteral("y"));
             table.set_col_transpose_functions(2, QStringLiteral("x*2"));
             table.grdMain->setTextMatrix(1, 1, QStringLiteral("1"));
             table.recalculate_formula_columns();
         },
         [](QWidget& w, const QString& path) { as<kes::frmRGT>(w).write_table_file(path); },
         [](QWidget& w) { return as<kes::frmRGT>(w).mnuEditItem(6); },
         saved_states([](QWidget& w, bool saved) { as<kes::frmRGT>(w).set_table_saved(saved); },
                      {cell("plain column", table_grid, 1, 1), cell("formula column", table_grid, 1, 2)})},
        {"Graph", WindowKind::Graph, [](QWidget&) {},
         [](QWidget& w, const QString& path) { as<kes::frmGraph>(w).save_graph_file(path); },
         [](QWidget& w) { return as<kes::frmGraph>(w).mnuInsertTitle; },
         saved_states([](QWidget& w, bool saved) { as<kes::frmGraph>(w).state().graph_saved = saved; },
                      {curve_panel("curve panel hidden", false), curve_panel("curve panel shown", true)})},
    };
}

// Opens a menu as the user does and lets the desktop's reaction run.
void open(QMenu* menu, int depth = 0)
{
    menu->popup(QPoint(10 + 40 * depth, 10));
    QCoreApplication::processEvents();
}

void close(const QList<QMenu*>& opened)
{
    for (auto it = opened.crbegin(); it != opened.crend(); ++it) (*it)->hide();
    QCoreApplication::processEvents();
}

// Opens each menu of the window's menu bar and closes it again, as a user looking through them.
void open_and_close_every_menu(QWidget& window)
{
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (const QAction* top : bar->actions())
            if (top->menu() && top->isVisible()) {
                top->menu()->popup(QPoint(10, 10));
                top->menu()->hide();
            }
    QCoreApplication::processEvents();
    window.window()->activateWindow();
    QCoreApplication::processEvents();
}

// Opens the menus down to each item as the user would, and reads which items show enabled.
std::map<QAction*, bool> shown_enabled(const QList<QAction*>& items)
{
    std::map<QAction*, bool> enabled;
    for (QAction* item : items) {
        if (enabled.count(item)) continue;
        const QList<QMenu*> menus = kes::menus_holding(item);
        QList<QMenu*> opened;
        for (QMenu* menu : menus) {
            if (!menu->menuAction()->isVisible() || !menu->menuAction()->isEnabled()) break;
            open(menu, static_cast<int>(opened.size()));
            opened << menu;
        }
        const bool reachable = opened.size() == menus.size();
        for (QAction* other : items)  // the other items of the same menu, seen at the same opening
            if (kes::menus_holding(other) == menus) enabled[other] = reachable && other->isVisible() && other->isEnabled();
        close(opened);
    }
    return enabled;
}

// The controls of the window the focus can be put on, as the user sees the window now; then a
// label (the window's background) and whatever lies in the middle of the window (the graph's
// picture), for a click on them.
QList<QWidget*> click_and_focus_targets(QMainWindow& window)
{
    QList<QWidget*> targets;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || w->focusProxy())
            continue;
        if (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) continue;
        targets << w;
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && !label->text().isEmpty() && label->width() > 4 && label->height() > 4) {
            targets << label;
            break;
        }
    }
    QWidget* middle = window.centralWidget()->childAt(window.centralWidget()->rect().center());
    if (middle && !targets.contains(middle)) targets << middle;
    return targets;
}

kes::Grid* grid_of(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* grid = qobject_cast<kes::Grid*>(w)) return grid;
    return nullptr;
}

// A click of the left button at point of widget, delivered as the desktop delivers it: to the
// window, which hands it to whatever lies there.
void click(QWidget* widget, QPoint point)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, point));
    QCoreApplication::processEvents();
}

// Puts the focus on control as a user does without changing the window: a click on the current
// cell of a grid or on the current tab, a click on a box, a list or a picture, the Tab key's way
// for a button or a drop-down box (a click would press the one and open the other).
void focus_as_user(QWidget* control)
{
    if (kes::Grid* grid = grid_of(control)) {
        click(grid, grid->cellRect(grid->Row(), grid->Col()).center());
    } else if (auto* tabs = qobject_cast<QTabBar*>(control)) {
        click(tabs, tabs->tabRect(tabs->currentIndex()).center());
    } else if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)) {
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    } else {
        click(control, control->rect().center());
    }
}

// Text boxes keep their own editing keys.
bool text_box_keeps(const QWidget* focus, const QKeySequence& key)
{
    const bool text_box = qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus) ||
                          qobject_cast<const QTextEdit*>(focus);
    if (!text_box) return false;
    for (QKeySequence::StandardKey editing :
         {QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::SelectAll})
        if (QKeySequence::keyBindings(editing).contains(key)) return true;
    return false;
}

// Presses and releases the key as a keyboard does, with the character it types (Ctrl+S types
// 19), to the widget that has the focus: Qt's shortcut handling sees it first, as it sees a key
// from the desktop.
void press(const QKeySequence& key)
{
    const QKeyCombination combination = key[0];
    const Qt::Key code = combination.key();
    QString text;
    if ((combination.keyboardModifiers() & Qt::ControlModifier) && code >= Qt::Key_A && code <= Qt::Key_Z)
        text = QChar(code - Qt::Key_A + 1);
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), code, text, combination.keyboardModifiers());
    QCoreApplication::processEvents();
}

QString described(const QWidget* target)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(target->metaObject()->className()), target->objectName());
}

// Every kind of document window the main window's File menu and command line can open.
void register_document_window_kinds()
{
    kes::register_nle_window_kind();
    kes::register_deq_window_kind();
    kes::register_leq_window_kind();
    kes::register_optimization_window_kind();
    kes::register_rgt_window_kind();
    kes::register_graph_window_kind();
}

// The main window shown and active, every document window kind registered; a window of the
// test's kind is opened inside it.
class WindowCommandsTest : public TempConfigTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::init_settings(false);
        register_document_window_kinds();
        main_window = new kes::frmMDIKestrane;
        main_window->resize(1400, 1000);
        main_window->show();
        main_window->activateWindow();
        QCoreApplication::processEvents();
        kind = window_kinds().at(static_cast<std::size_t>(GetParam()));
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        TempConfigTest::TearDown();
    }

    QMainWindow* open_window()
    {
        QWidget* window = nullptr;
        if (kind.kind == WindowKind::Graph) {
            kes::frmGraph* graph = kes::show_new_graph_window();
            kes::Mat y(1, 3);
            kes::Vec x(3);
            for (int p = 1; p <= 3; ++p) {
                x(p) = p;
                y(1, p) = p * p;
            }
            graph->scatter_graph_form_startup(y, x, 3, 1, QStringLiteral("Graph"), QStringLiteral("x"),
                                              {QString(), QStringLiteral("y")}, 0, {QString()}, true, true);
            window = graph;
        } else {
            window = main_window->new_window(kind.kind);
            main_window->show_window(window);
        }
        QCoreApplication::processEvents();
        kind.fill(*window);
        return qobject_cast<QMainWindow*>(window);
    }

    // A click into the window where it is usually worked on: its grid's current cell, or its picture.
    static void click_into(QMainWindow& window)
    {
        if (auto* grid = window.findChild<kes::Grid*>())
            focus_as_user(grid);
        else
            click(window.centralWidget(), window.centralWidget()->rect().center());
    }

    WindowKindCase kind;
    kes::frmMDIKestrane* main_window = nullptr;
    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
};

TEST_P(WindowCommandsTest, EveryKeyRunsItsCommandExactlyWhenItsItemShowsEnabled)
{
    QMainWindow* window = open_window();
    ASSERT_NE(window, nullptr);

    // The routing is under test, not the commands: each item only counts its runs.
    std::map<QAction*, int> runs;
    QList<QAction*> items;
    for (QAction* item : window->actions()) {
        if (item->shortcut().isEmpty()) continue;
        items << item;
        QObject::disconnect(item, &QAction::triggered, window, nullptr);
        QObject::connect(item, &QAction::triggered, window, [&runs, item] { ++runs[item]; });
    }
    ASSERT_FALSE(items.isEmpty());

    for (const WindowState& before : kind.states) {
        for (const WindowState& now : kind.states) {
            before.enter(*window);
            open_and_close_every_menu(*window);
            now.enter(*window);

            std::vector<std::pair<QString, std::map<QAction*, bool>>> ran_by_focus;
            for (QWidget* target : click_and_focus_targets(*window)) {
                focus_as_user(target);
                const QWidget* focus = QApplication::focusWidget();
                const bool inside = focus && (focus == window || window->isAncestorOf(focus));
                EXPECT_TRUE(inside) << "a click on " << described(target).toStdString()
                                    << " takes the focus out of the window";
                if (!inside) continue;
                std::map<QAction*, bool> ran;
                for (QAction* item : items) {
                    if (text_box_keeps(focus, item->shortcut())) continue;
                    runs[item] = 0;
                    press(item->shortcut());
                    EXPECT_LE(runs[item], 1) << item->text().toStdString();
                    ran[item] = runs[item] > 0;
                }
                ran_by_focus.emplace_back(described(target), ran);
            }

            // The items as the menus show them now: no command ran, so nothing changed since the
            // keys were pressed.
            const std::map<QAction*, bool> enabled = shown_enabled(items);
            for (const auto& [where, ran] : ran_by_focus) {
                for (const auto& [item, did_run] : ran) {
                    EXPECT_EQ(did_run, enabled.at(item))
                        << item->text().toStdString() << " (" << item->shortcut().toString().toStdString()
                        << ") after the menus were opened " << before.name << ", now " << now.name
                        << ", focus on " << where.toStdString();
                }
            }
        }
    }
}

// With the menus once opened while the document was saved: edit, click into the window, press the
// main window's Save button. The window's own File > Save writes its file, or asks for one when
// the document has none yet.
TEST_P(WindowCommandsTest, TheMainWindowsSaveButtonSavesTheActiveWindow)
{
    const QString path = temp_path(QStringLiteral("document.kes"));
    QAction* save_button = main_window->tbrKes_Button(2);
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "with a file" : "without a file");
        QMainWindow* window = open_window();
        ASSERT_NE(window, nullptr);
        if (named) kind.write_file(*window, path);
        const QByteArray before = kes::test::file_bytes(path);
        const std::size_t save_dialogs = dialogs.saves.size();
        open_and_close_every_menu(*window);

        dialogs.input_answers = {QStringLiteral("Edited %1").arg(named)};
        kind.title_item(*window)->trigger();
        click_into(*window);
        ASSERT_EQ(main_window->active_child(), window);
        save_button->trigger();
        QCoreApplication::processEvents();

        if (named) {
            EXPECT_NE(kes::test::file_bytes(path), before);
            EXPECT_TRUE(kes::test::file_bytes(path).contains("Edited 1"));
            EXPECT_EQ(dialogs.saves.size(), save_dialogs);
        } else {
            EXPECT_EQ(dialogs.saves.size(), save_dialogs + 1) << "the Save As dialog opens";
        }
    }
}

// A menu opened with the mouse and closed again, by the Escape key (twice: the first leaves the
// menu bar selected) or by a second click on its title, leaves the focus where the user worked:
// the arrow keys and typing go on into the grid.
TEST_P(WindowCommandsTest, AMenuOpenedWithTheMouseAndClosedLeavesTheFocusWhereItWas)
{
    QMainWindow* window = open_window();
    ASSERT_NE(window, nullptr);
    QMenuBar* bar = window->menuBar();
    for (const bool by_escape : {true, false}) {
        SCOPED_TRACE(by_escape ? "closed by Escape" : "closed by a second click");
        click_into(*window);
        QWidget* worked_on = QApplication::focusWidget();
        ASSERT_NE(worked_on, nullptr);
        for (QAction* top : bar->actions()) {
            if (!top->menu() || !top->isVisible() || !top->isEnabled()) continue;
            SCOPED_TRACE(top->text().toStdString());
            const QPoint title = bar->actionGeometry(top).center();
            click(bar, title);
            ASSERT_NE(QApplication::activePopupWidget(), nullptr);
            if (by_escape) {
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
                QCoreApplication::processEvents();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                click(bar, title);
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), worked_on) << "focus on "
                << (QApplication::focusWidget() ? described(QApplication::focusWidget()).toStdString() : "nothing");
        }
    }
}

// With the focus in a child window, Alt and the underlined letter of one of its menu titles opens
// that menu: its own, never the main window's menu of the same letter (both have File and Help),
// so that its recent files and its help can be reached from the keyboard.
class ChildMenuKeys : public TempConfigTest {
protected:
    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        TempConfigTest::TearDown();
    }

    // The main window shown and active, with every kind of child window it can make.
    kes::frmMDIKestrane* shown_main_window()
    {
        kes::init_settings(false);
        register_document_window_kinds();
        kes::register_report_window_kind();
        auto* main_window = new kes::frmMDIKestrane;
        main_window->resize(1400, 1000);
        main_window->show();
        main_window->activateWindow();
        QCoreApplication::processEvents();
        return main_window;
    }

    kes::ScriptedDialogs dialogs;
};

TEST_F(ChildMenuKeys, EachMenuTitlesAltKeyOpensTheChildWindowsOwnMenu)
{
    auto* main_window = shown_main_window();

    for (const WindowKind kind : {WindowKind::NLE, WindowKind::DEQ, WindowKind::LEQ, WindowKind::OPT, WindowKind::RGT,
                                  WindowKind::Graph, WindowKind::Solution}) {
        SCOPED_TRACE(kes::window_kind_description(kind).toStdString());
        QWidget* made = main_window->new_window(kind);
        ASSERT_NE(made, nullptr);
        main_window->show_window(made);
        QCoreApplication::processEvents();
        auto* window = qobject_cast<QMainWindow*>(made);
        ASSERT_NE(window, nullptr);
        int menus_seen = 0;
        QList<QKeySequence> keys_seen;
        for (QAction* title : window->menuBar()->actions()) {
            if (!title->menu() || !title->isVisible() || !title->isEnabled()) continue;
            const QKeySequence key = QKeySequence::mnemonic(title->text());
            // Of two titles with one letter (the data table's Matrix and Examples) the first opens.
            if (key.isEmpty() || keys_seen.contains(key)) continue;
            keys_seen << key;
            SCOPED_TRACE(title->text().toStdString());
            click(window->centralWidget(), QPoint(2, 2));
            ASSERT_TRUE(window->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == window);
            const QKeyCombination combination = key[0];
            const QString letter = QKeySequence(combination.key()).toString().toLower();
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), combination.key(), letter,
                                combination.keyboardModifiers());
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), title->menu())
                << (qobject_cast<QMenu*>(QApplication::activePopupWidget())
                        ? qobject_cast<QMenu*>(QApplication::activePopupWidget())->title().toStdString()
                        : std::string("no menu"));
            while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            QCoreApplication::processEvents();
            ++menus_seen;
        }
        EXPECT_GE(menus_seen, 3);
        main_window->close_all();
        QCoreApplication::processEvents();
    }
}

// Ctrl+P is Print in every window that prints (a report, a graph, an optimization problem),
// with the focus on any control of the window, and asks nothing in the windows that print
// nothing. The key is sent as a keyboard sends it, with the character it types.
TEST_F(ChildMenuKeys, CtrlPPrintsInEveryWindowThatPrints)
{
    auto* main_window = shown_main_window();

    const auto graph = [] {
        kes::frmGraph* made = kes::show_new_graph_window();
        kes::Mat y(1, 3);
        kes::Vec x(3);
        for (int p = 1; p <= 3; ++p) x(p) = p, y(1, p) = p * p;
        made->scatter_graph_form_startup(y, x, 3, 1, QStringLiteral("Graph"), QStringLiteral("x"),
                                         {QString(), QStringLiteral("y")}, 0, {QString()}, true, true);
        return static_cast<QWidget*>(made);
    };
    const auto report = [] {
        return static_cast<QWidget*>(kes::show_report(
            QStringLiteral("Report"), QStringLiteral("{\\rtf1\\ansi Root found\\par x = 2\\par }")));
    };
    // A report too long to lay out shows as numbered lines, another control.
    const auto long_report = [] {
        QString body;
        for (int line = 1; line <= 5000; ++line) body += QStringLiteral("x%1 = %1\\par ").arg(line);
        kes::frmSolution* made = kes::show_report(QStringLiteral("Report"), QStringLiteral("{\\rtf1\\ansi ") + body + u'}');
        EXPECT_TRUE(made->txtSolution->shows_lines());
        return static_cast<QWidget*>(made);
    };
    const auto optimization = [main_window] {
        auto* made = qobject_cast<kes::frmOPT*>(main_window->new_window(WindowKind::OPT));
        main_window->show_window(made);
        made->mnuSample1_Click();
        return static_cast<QWidget*>(made);
    };
    const auto plain = [main_window](WindowKind kind) {
        return [main_window, kind] {
            QWidget* made = main_window->new_window(kind);
            main_window->show_window(made);
            return made;
        };
    };
    const struct {
        const char* name;
        std::function<QWidget*()> open;
        bool prints;
        bool print_once = true;  // answer the dialog once, to a PDF
    } windows[] = {
        {"report", report, true},
        {"long report", long_report, true, false},
        {"graph", graph, true},
        {"optimization", optimization, true},
        {"nonlinear", plain(WindowKind::NLE), false},
        {"differential", plain(WindowKind::DEQ), false},
        {"linear", plain(WindowKind::LEQ), false},
        {"data table", plain(WindowKind::RGT), false},
    };
    const QKeySequence print_key(Qt::CTRL | Qt::Key_P);
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        auto* window = qobject_cast<QMainWindow*>(w.open());
        ASSERT_NE(window, nullptr);
        QCoreApplication::processEvents();
        dialogs.prints.clear();
        dialogs.messages.clear();
        const QList<QWidget*> targets = click_and_focus_targets(*window);
        ASSERT_FALSE(targets.isEmpty());
        for (QWidget* target : targets) {
            focus_as_user(target);
            ASSERT_TRUE(window->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == window)
                << described(target).toStdString();
            const std::size_t asked = dialogs.prints.size();
            press(print_key);  // the print dialog, cancelled
            EXPECT_EQ(dialogs.prints.size(), asked + (w.prints ? 1 : 0))
                << "focus on " << described(QApplication::focusWidget()).toStdString();
        }
        EXPECT_TRUE(dialogs.messages.empty()) << kes::test::message_texts(dialogs).join('\n').toStdString();
        if (w.prints && w.print_once) {
            // Answered, the dialog's printer gets the window's printout.
            const QString pdf = temp_path(QStringLiteral("%1.pdf").arg(QLatin1String(w.name)));
            dialogs.print_answers.push_back(pdf);
            focus_as_user(targets.first());
            press(print_key);
            EXPECT_GE(kes::test::pdf_page_count(pdf), 1);
        }
        main_window->close_all();
        QCoreApplication::processEvents();
    }
}

// The optimization window's cell editor has a text box's usual editing keys: Ctrl+A selects its
// text, Ctrl+C and Ctrl+X copy and cut it, Ctrl+V pastes, Ctrl+Z undoes; the window's own Copy
// (Ctrl+C) and Paste (Ctrl+V) of grid cells stand aside meanwhile. Keys go as a keyboard sends
// them to whatever has the focus after a click on the grid's cell.
TEST_F(ChildMenuKeys, TheOptimizationCellEditorHasTheUsualEditingKeys)
{
    kes::ClipboardFake grid_clipboard;
    kes::init_settings(false);
    register_document_window_kinds();
    auto* main_window = new kes::frmMDIKestrane;
    main_window->resize(1400, 1000);
    main_window->show();
    main_window->activateWindow();
    QCoreApplication::processEvents();
    auto* w = qobject_cast<kes::frmOPT*>(main_window->new_window(WindowKind::OPT));
    ASSERT_NE(w, nullptr);
    main_window->show_window(w);
    QCoreApplication::processEvents();
    focus_as_user(w->grdOPT);

    for (const char c : std::string("x(0) = 2")) QTest::keyClick(QApplication::focusWidget(), c);
    ASSERT_EQ(QApplication::focusWidget(), w->txtGridCell) << "the first key opened the editor";
    EXPECT_EQ(w->txtGridCell->text(), "x(0) = 2");
    press(QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(w->txtGridCell->selectedText(), "x(0) = 2");
    press(QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "x(0) = 2");
    press(QKeySequence(Qt::Key_End));
    press(QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(w->txtGridCell->text(), "x(0) = 2x(0) = 2");
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(w->txtGridCell->text(), "x(0) = 2");
    press(QKeySequence(Qt::CTRL | Qt::Key_A));
    press(QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(w->txtGridCell->text(), "");
    press(QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(w->txtGridCell->text(), "x(0) = 2");
    EXPECT_TRUE(grid_clipboard.contents.isEmpty()) << "the grid's Copy did not run";
    EXPECT_EQ(w->grdOPT->TextMatrix(1, 1), "") << "nothing is written before Enter";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->grdOPT->TextMatrix(1, 1), "x(0) = 2");
    EXPECT_TRUE(dialogs.messages.empty());
    main_window->close_all();
    QCoreApplication::processEvents();
}

INSTANTIATE_TEST_SUITE_P(EveryDocumentWindow, WindowCommandsTest, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(window_kinds().at(static_cast<std::size_t>(info.param)).name);
                         });

}  // namespace
