/*
 * Opens each of the program's windows in turn, one after another on the same test fixture, and
 * checks what each shows as it opens. Each Opening pairs the steps that open a window with a way
 * of finding it afterwards. Some entries act on the window an earlier entry left open, so their
 * order matters. faults_of walks a window's visible controls and lists every label, button, combo
 * box, list box or grid that lies outside the window or cuts its text. The test also checks that a
 * top-level window's frame stays off the main menu and toolbar and inside the screen. A modal
 * window is caught and checked while it runs.
 */
#include "tests/program/program_test_support.h"

#include "app/frmAbout.h"
#include "deq/frmDeqDE.h"
#include "nle/frmNleNE.h"
#include "table/frmColTranspose.h"
#include "tools/frmCal.h"
#include "tools/frmConstant.h"
#include "tools/frmUni.h"
#include "platform/Grid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace {

using WindowFit = ProgramTest;

// A window as the user first sees it: how it is opened, and which window that is.
struct Opening {
    // Name shown in the failure trace; open runs the steps, and shown finds the window when no
    // modal window was looked at.
    const char* window;
    std::function<void(WindowFit& t)> open;
    std::function<QWidget*(WindowFit& t)> shown;
};

// The room a cell or a header gives its text: the cell less the margins its view keeps at
// either side.
constexpr int kCellTextMargins = 6;
// A button's text, less its mnemonic marker, needs this much beside it.
constexpr int kButtonTextMargins = 8;
// The rows a grid shows at least (or all it has, when it has fewer).
constexpr int kUsefulRows = 10;

// "&&" stands for a literal ampersand, so it is parked as \x01 while the single '&' markers are
// removed, then restored: "Save && E&xit" becomes "Save & Exit".
QString without_mnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// The grid's scrolled cells, where its rows show.
const QTableView* cells_view(const kes::Grid& grid)
{
    // Takes the QTableView child with the largest area as the scrolled cells, since a grid may
    // hold smaller views such as fixed headers.
    const QTableView* widest = nullptr;
    for (const QTableView* view : grid.findChildren<QTableView*>())
        if (!widest || view->width() * view->height() > widest->width() * widest->height()) widest = view;
    return widest;
}

// Every fault of what the window shows as it opens: a control outside the window or too narrow
// for its text, a grid that shows too few rows or cuts a text it holds.
QStringList faults_of(QWidget& window)
{
    QStringList faults;
    const QRect inside = window.rect();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Skips hidden controls and those under another top-level window, which is checked on its
        // own.
        if (!w->isVisible() || w->window() != window.window()) continue;  // a window of its own
        // Only the controls themselves: the insides of lists and grids scroll.
        bool inside_a_list = false;
        // Only ancestors are tested, so a grid or list box is itself checked, while the widgets
        // inside it are not.
        for (QWidget* up = w->parentWidget(); up && up != &window; up = up->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(up) || qobject_cast<kes::Grid*>(up)) inside_a_list = true;
        if (inside_a_list) continue;
        const QString name = QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->objectName());
        const auto* label = qobject_cast<QLabel*>(w);
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const auto* list = qobject_cast<QComboBox*>(w);
        const auto* list_box = qobject_cast<QListWidget*>(w);
        auto* grid = qobject_cast<kes::Grid*>(w);
        // Only these five kinds of control are checked; any other widget is passed over.
        if (!label && !button && !list && !list_box && !grid) continue;
        // The control's rectangle in the window's coordinates, so it can be compared with
        // window.rect().
        const QRect place(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!inside.contains(place)) faults << name + QStringLiteral(" lies outside the window");
        // A label counts as cut only when it neither wraps nor shows an image, has text, and is
        // narrower than its size hint.
        if (label && !label->wordWrap() && label->pixmap().isNull() && !label->text().isEmpty() &&
            label->width() < label->sizeHint().width())
            faults << QStringLiteral("label \"%1\" is cut").arg(label->text());
        if (button && !button->text().isEmpty()) {
            // Check boxes and radio buttons need room for their indicator, which the size hint
            // includes. Other buttons need their text width plus kButtonTextMargins: text 52
            // pixels wide needs 60.
            const bool box = qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button);
            const int needed = box ? button->sizeHint().width()
                                   : button->fontMetrics().horizontalAdvance(without_mnemonic(button->text())) +
                                         kButtonTextMargins;
            if (button->width() < needed) faults << QStringLiteral("button \"%1\" is cut").arg(button->text());
        }
        if (list && list->width() < list->sizeHint().width())
            faults << QStringLiteral("list showing \"%1\" is cut").arg(list->currentText());
        // Compares the visible width with the widest entry of column 0.
        if (list_box && list_box->viewport()->width() < list_box->sizeHintForColumn(0))
            faults << QStringLiteral("list box cuts its entries");
        if (grid) {
            // Shifts the viewport's rectangle by the view's position so it lies in the same frame
            // as the grid's cellRect.
            const QRect shown = cells_view(*grid)->viewport()->geometry().translated(cells_view(*grid)->pos());
            // Row 0 is left out of the count: a grid of 5 rows must show rows up to 4, and one of
            // 30 rows must show up to 10.
            const int rows = std::min(kUsefulRows, grid->Rows() - 1);
            // The cell in column 1 is tested when there is one, otherwise column 0.
            const QRect last = grid->cellRect(rows, grid->Cols() > 1 ? 1 : 0);
            // An empty rectangle means the cell is not shown at all; a bottom below the viewport
            // means it is cut off.
            if (rows > 0 && (last.isEmpty() || last.bottom() > shown.bottom()))
                faults << QStringLiteral("grid shows fewer than %1 rows").arg(rows);
            for (int col = 0; col < grid->Cols(); ++col) {
                // A column 80 pixels wide leaves 74 for its text. A zero-width column gives -6 and
                // is skipped below.
                const int room = grid->cellRect(0, col).width() - kCellTextMargins;
                if (room <= -kCellTextMargins) continue;  // a hidden column
                // Every row is checked, row 0 included, whether or not it is scrolled into view.
                for (int row = 0; row < grid->Rows(); ++row) {
                    const QString text = grid->TextMatrix(row, col);
                    if (grid->fontMetrics().horizontalAdvance(text) > room)
                        faults << QStringLiteral("cell (%1, %2) cuts \"%3\"").arg(row).arg(col).arg(text);
                }
            }
        }
    }
    return faults;
}

TEST_F(WindowFit, EveryWindowOpensShowingItsControlsWholeAndNoneOverTheMainMenu)
{
    // For entries that open an MDI child, the window to check is the main window's active child.
    const auto child = [](WindowFit& t) { return t.main_window->active_child(); };
    // Returns a finder that takes the first visible top-level widget whose class name ends with
    // class_name, so a namespace prefix still matches.
    const auto shown = [](const char* class_name) {
        return [class_name](WindowFit&) -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && QLatin1String(w->metaObject()->className()).endsWith(QLatin1String(class_name)))
                    return w;
            return nullptr;
        };
    };
    // Run in this order: the "the same" entries use the data table opened just before them, and
    // the calculator, converter and constants entries use the windows opened by the entry above
    // each.
    const Opening openings[] = {
        {"linear equations with its sample",
         [](WindowFit& t) {
             t.press_toolbar_button("LEQ");
             t.active<kes::frmLEQ>()->mnuHelpItem_Click(1);
         },
         child},
        {"nonlinear equations, constrained",
         [](WindowFit& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->cmbMethod->setCurrentIndex(3);
         },
         child},
        {"differential equations", [](WindowFit& t) { t.press_toolbar_button("DEQ"); }, child},
        {"data table with its random example",
         [](WindowFit& t) {
             t.press_toolbar_button("REG");
             t.active<kes::frmRGT>()->mnuSamplesItem_Click(1);
         },
         child},
        {"the same with its first stored example",
         [](WindowFit& t) { t.active<kes::frmRGT>()->mnuSamplesItem_Click(2); }, child},
        {"the same on every regression, analysis and graph page",
         [](WindowFit& t) {
             auto* table = t.active<kes::frmRGT>();
             // Checks every tab after the first. The last QTabWidget found inside a tab is taken
             // as its inner pages; a tab with none is checked once.
             for (int tab = 1; tab < table->sstMainTable->count(); ++tab) {
                 table->sstMainTable->setCurrentIndex(tab);
                 t.settle();
                 QTabWidget* inner = nullptr;
                 for (QTabWidget* pages : table->sstMainTable->widget(tab)->findChildren<QTabWidget*>()) inner = pages;
                 for (int page = 0; page < (inner ? inner->count() : 1); ++page) {
                     if (inner) inner->setCurrentIndex(page);
                     t.settle();
                     SCOPED_TRACE(QStringLiteral("%1 %2").arg(table->sstMainTable->tabText(tab),
                                                              inner ? inner->tabText(page) : QString())
                                      .toStdString());
                     EXPECT_EQ(faults_of(*table), QStringList());
                 }
             }
             // Returns to the first tab so the window is looked at on it afterwards.
             table->sstMainTable->setCurrentIndex(0);
         },
         child},
        {"data table of an integration's results",
         [](WindowFit& t) {
             kes::install_numerics_hooks();
             t.press_toolbar_button("DEQ");
             auto* deq = t.active<kes::frmDEQ>();
             deq->mnuSample2_Click();
             // Table on and report off, so the solve leaves a data table as the active child.
             deq->chkTable->setChecked(true);
             deq->chkReport->setChecked(false);
             deq->mnuSolutionItem_Click(1);
         },
         child},
        {"optimization", [](WindowFit& t) { t.press_toolbar_button("OPT"); }, child},
        {"calculator", [](WindowFit& t) { t.press_toolbar_button("Calculate"); }, shown("frmCal")},
        {"calculator's history, variables, options and rules",
         [&shown](WindowFit& t) {
             // Finds the calculator opened by the entry before; the cast relies on the finder
             // having matched frmCal.
             auto* cal = static_cast<kes::frmCal*>(shown("frmCal")(t));
             cal->chkMore->click();
             for (int page = 0; page < cal->tabMore->count(); ++page) {
                 SCOPED_TRACE(cal->tabMore->tabText(page).toStdString());
                 cal->tabMore->setCurrentIndex(page);
                 t.settle();
                 EXPECT_EQ(faults_of(*cal), QStringList());
             }
         },
         shown("frmCal")},
        {"unit converter", [](WindowFit& t) { t.press_toolbar_button("Units"); }, shown("frmUni")},
        {"unit converter with its history",
         [&shown](WindowFit& t) { static_cast<kes::frmUni*>(shown("frmUni")(t))->chkHistory->click(); },
         shown("frmUni")},
        {"constants", [](WindowFit& t) { t.press_toolbar_button("Const"); }, shown("frmConstant")},
        {"constants of every category",
         [&shown](WindowFit& t) {
             auto* constants = static_cast<kes::frmConstant*>(shown("frmConstant")(t));
             for (int category = 0; category < constants->cmbConstType->count(); ++category) {
                 constants->cmbConstType->setCurrentIndex(category);
                 // The category handler is called directly after the index is set, before settling
                 // and checking.
                 constants->cmbConstType_Click();
                 t.settle();
                 SCOPED_TRACE(constants->cmbConstType->currentText().toStdString());
                 EXPECT_EQ(faults_of(*constants), QStringList());
             }
         },
         shown("frmConstant")},
        {"Antoine equation", [](WindowFit& t) { t.main_window->mnuFileItem(8)->trigger(); }, shown("frmAnt")},
        {"settings", [](WindowFit& t) { t.press_toolbar_button("Setup"); }, shown("frmInitials")},
        {"about box", [](WindowFit& t) { t.main_window->mnuHelpItem(1)->trigger(); }, shown("frmAbout")},
        {"nonlinear equation editor",
         [](WindowFit& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->cmdNewRoot->click();
         },
         shown("frmNleNE")},
        {"differential equation editor",
         [](WindowFit& t) {
             t.press_toolbar_button("DEQ");
             t.active<kes::frmDEQ>()->cmdNewDiffEq->click();
         },
         shown("frmDeqDE")},
        {"column definition dialog",
         [](WindowFit& t) {
             t.press_toolbar_button("REG");
             t.active<kes::frmRGT>()->mnuColsItem(6)->trigger();
         },
         shown("frmColTranspose")},
    };
    // Menu bar and toolbar rectangles are united in global coordinates, the same frame as a
    // top-level window's frameGeometry.
    const QRect menu_and_tools =
        QRect(main_window->menuBar()->mapToGlobal(QPoint(0, 0)), main_window->menuBar()->size())
            .united(QRect(main_window->tbrKes->mapToGlobal(QPoint(0, 0)), main_window->tbrKes->size()));
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.window);
        // A modal window is looked at while it runs, then closed.
        bool looked_at = false;
        // Marks that a window was checked; the frame and screen checks apply only to top-level
        // windows, not to MDI children.
        const auto look = [&](QWidget& window) {
            looked_at = true;
            EXPECT_EQ(faults_of(window), QStringList());
            if (window.isWindow()) {
                EXPECT_FALSE(window.frameGeometry().intersects(menu_and_tools));
                EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));
            }
        };
        // Runs while a modal window is shown; closing it lets the opening steps return.
        auto modal = when_modal_shown([&](QWidget& window) {
            look(window);
            window.close();
        });
        opening.open(*this);
        settle();
        // The finder is used only when no modal window was looked at during the opening.
        if (!looked_at) {
            QWidget* window = opening.shown(*this);
            // Stops the whole test, since the remaining entries depend on this window being open.
            ASSERT_NE(window, nullptr);
            look(*window);
        }
    }
}

}  // namespace
