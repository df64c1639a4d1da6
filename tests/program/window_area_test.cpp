// Child windows in the main window's area: each new one opens within it, and the Window menu's
// arrangements leave every title bar and every icon in sight and within reach.

#include "tests/program/program_test_support.h"
#include "tests/program/result_windows_support.h"

#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "nle/frmNLE.h"
#include "platform/ElidedLabel.h"
#include "platform/Grid.h"
#include "table/frmRGT.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStatusBar>
#include <QToolTip>

#include <functional>

namespace {

class WindowArea : public ProgramTest {
protected:
    // A small window area, as a screen at twice the pixel ratio leaves.
    void make_area_small()
    {
        main_window->showNormal();
        main_window->resize(800, 420);
        settle();
    }

    QRect area() const { return QRect(QPoint(), main_window->mdiArea->viewport()->size()); }

    QStringList frames_outside_the_area() const
    {
        QStringList outside;
        for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList(QMdiArea::CreationOrder))
            if (!frame->isMinimized() && !area().contains(frame->geometry()))
                outside << QStringLiteral("%1 at %2,%3 %4x%5")
                               .arg(QLatin1String(frame->widget()->metaObject()->className()))
                               .arg(frame->x())
                               .arg(frame->y())
                               .arg(frame->width())
                               .arg(frame->height());
        return outside;
    }
};

TEST_F(WindowArea, EveryNewChildWindowOpensWithinTheArea)
{
    make_area_small();
    const QString path = temp_path("large.kgf");
    const struct {
        const char* what;
        std::function<void(WindowArea&)> open;
    } openings[] = {
        {"each problem window",
         [](WindowArea& t) {
             for (const char* button : {"LEQ", "NLE", "DEQ", "REG", "OPT"}) t.press_toolbar_button(button);
         }},
        {"an integration's table, graph and report beside its window",
         [](WindowArea& t) {
             kes::install_numerics_hooks();
             t.press_toolbar_button("DEQ");
             auto* deq = t.active<kes::frmDEQ>();
             ask_integration_with_every_output(*deq);
             deq->mnuSolutionItem_Click(1);
         }},
        {"a graph file saved from a larger window",
         [&path](WindowArea&) {
             kes::frmGraph* graph = kes::show_new_graph_window();
             graph->scatter_graph_form_startup(kes::Mat{{1, 4, 9}}, kes::Vec{1, 2, 3}, 3, 1, "c", "x", {"", "y"}, 0,
                                               {""}, true, true);
             ASSERT_TRUE(graph->save_graph_file(path));
             QStringList lines = QString::fromUtf8(kes::test::file_bytes(path)).split("\r\n");
             lines[20] = " 30000 ";  // height
             lines[21] = " 40000 ";  // width
             kes::test::put_file(path, lines.join("\r\n").toUtf8());
             kes::open_file(path);
         }},
    };
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.what);
        opening.open(*this);
        settle();
        EXPECT_EQ(frames_outside_the_area(), QStringList());
        main_window->close_all();
        settle();
    }
}

// A status panel shows its whole text, or cuts it with "…" and shows the whole of it when the
// mouse rests on the panel: at the differential window's opening size its warnings are longer
// than its panel. The same for every window with status panels, the main window's included.
TEST_F(WindowArea, StatusPanelsShowTheirWholeTextOrItsBeginningAndTheWholeOnHover)
{
    const QString long_text =
        QStringLiteral("Undefined Variables: a_long_name, another_long_name, a_third_long_name, the_last_one ");
    const struct {
        const char* what;
        std::function<QWidget*(WindowArea&)> open;  // the window with its panels filled
    } windows[] = {
        {"differential equations without an initial value",
         [](WindowArea& t) -> QWidget* {
             t.press_toolbar_button("DEQ");
             auto* deq = t.active<kes::frmDEQ>();
             deq->grdDiffEq->setTextMatrix(1, 1, QStringLiteral("d(y)/d(t) = -y"));
             deq->grdDiffEq->setTextMatrix(1, 2, QStringLiteral("1"));
             deq->txtFinalVal->setText(QStringLiteral("10"));
             deq->update_num_vars();
             EXPECT_EQ(deq->stbDEQ_panel(3), "Warning: Initial integration value is empty or is not numeric");
             return deq;
         }},
        {"nonlinear equations", [&long_text](WindowArea& t) -> QWidget* {
             t.press_toolbar_button("NLE");
             // The panel of the window's messages, after its counts.
             t.main_window->active_child()->findChild<QStatusBar*>()->findChildren<QLabel*>().back()->setText(long_text);
             return t.main_window->active_child();
         }},
        {"optimization", [&long_text](WindowArea& t) -> QWidget* {
             t.press_toolbar_button("OPT");
             // The panel of the window's messages, after its counts.
             t.main_window->active_child()->findChild<QStatusBar*>()->findChildren<QLabel*>().back()->setText(long_text);
             return t.main_window->active_child();
         }},
        {"the main window with a long title", [&long_text](WindowArea& t) -> QWidget* {
             t.main_window->set_status_panel(2, long_text + long_text + long_text);
             return t.main_window;
         }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        QWidget* window = w.open(*this);
        settle();
        ASSERT_NE(window, nullptr);
        for (const QStatusBar* bar : window->findChildren<QStatusBar*>()) {
            if (bar->window() != window->window() || !bar->isVisible()) continue;
            for (QLabel* panel : bar->findChildren<QLabel*>()) {
                if (!panel->isVisible() || panel->text().isEmpty()) continue;
                SCOPED_TRACE(panel->text().toStdString());
                const int room = panel->contentsRect().width() - 2 * panel->margin();
                if (panel->fontMetrics().horizontalAdvance(panel->text()) <= room) continue;  // whole
                const auto* cut = qobject_cast<kes::ElidedLabel*>(panel);
                if (!cut) {
                    ADD_FAILURE() << "the panel cuts its text off";
                    continue;
                }
                EXPECT_TRUE(cut->shown_text().endsWith(QChar(0x2026)));
                EXPECT_TRUE(panel->text().startsWith(cut->shown_text().chopped(1)));
                QHelpEvent hover(QEvent::ToolTip, panel->rect().center(), panel->mapToGlobal(panel->rect().center()));
                QCoreApplication::sendEvent(panel, &hover);
                EXPECT_EQ(QToolTip::text(), panel->text());
                QToolTip::hideText();
            }
        }
    }
}

// After Tile, Cascade or Arrange Icons every window's title bar and every icon of a minimised
// window can be seen and reached: nothing lies over them, and each lies within the area. No
// window is made smaller than it can be, so that none paints over itself (the nonlinear window's
// status bar over its controls), also in the small area of a screen at twice the pixel ratio.
TEST_F(WindowArea, AfterEachArrangementEveryTitleBarAndIconCanBeSeenAndReached)
{
    for (const char* button : {"NLE", "LEQ", "DEQ", "REG", "OPT", "NLE", "DEQ"}) press_toolbar_button(button);
    const QList<QMdiSubWindow*> frames = main_window->mdiArea->subWindowList(QMdiArea::CreationOrder);
    frames[1]->showMinimized();
    frames[4]->showMinimized();
    main_window->mdiArea->setActiveSubWindow(frames[2]);  // one in the middle is active
    settle();
    const int title_bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frames[0]);
    const struct {
        const char* what;
        int code;
    } arrangements[] = {{"tile horizontally", 1}, {"tile vertically", 2}, {"cascade", 0}, {"arrange icons", 3}};
    for (const bool small : {false, true}) {
        if (small) make_area_small();
        for (const auto& arrangement : arrangements) {
            SCOPED_TRACE(std::string(arrangement.what) + (small ? ", small area" : ""));
            main_window->arrange(arrangement.code);
            settle();
            const QList<QMdiSubWindow*> stacked = main_window->mdiArea->subWindowList(QMdiArea::StackingOrder);
            for (qsizetype i = 0; i < stacked.size(); ++i) {
                const QMdiSubWindow* frame = stacked[i];
                const QString name = QLatin1String(frame->widget()->metaObject()->className());
                // What must stay in sight: an icon whole, a window's title bar at its left end.
                const QRect needed = frame->isMinimized()
                                         ? frame->geometry()
                                         : QRect(frame->pos(), QSize(std::min(frame->width(), 120), title_bar));
                EXPECT_TRUE(area().contains(needed)) << name.toStdString() << " reaches out of the area";
                QRegion uncovered(needed);
                for (qsizetype above = i + 1; above < stacked.size(); ++above) uncovered -= stacked[above]->geometry();
                EXPECT_EQ(uncovered, QRegion(needed)) << name.toStdString() << " is covered at " << needed.x() << ","
                                                      << needed.y() << " " << needed.width() << "x" << needed.height();
                if (arrangement.code != 3 && !frame->isMinimized()) {
                    EXPECT_GE(frame->width(), frame->minimumSizeHint().width()) << name.toStdString();
                    EXPECT_GE(frame->height(), frame->minimumSizeHint().height()) << name.toStdString();
                }
            }
            // The nonlinear windows' status bars stay below their controls.
            for (QMdiSubWindow* frame : frames) {
                auto* nle = qobject_cast<kes::frmNLE*>(frame->widget());
                if (!nle || frame->isMinimized()) continue;
                for (QWidget* control : {static_cast<QWidget*>(nle->cmdNewRoot), static_cast<QWidget*>(nle->cmbMethod)})
                    EXPECT_FALSE(nle->stbNLE->geometry().intersects(control->geometry())) << "status bar over controls";
            }
        }
    }
}

// Five windows with a data table among them: Tile Horizontal lays strips one above the other and
// Tile Vertical columns side by side, whatever the table needs: never one window a line. The
// nonlinear window, narrow in a column, shows its status panels side by side without overlap
// and its grid from its first columns, at any pixel ratio.
TEST_F(WindowArea, TilingWithADataTableKeepsItsDirectionAndTheNarrowWindowsWhole)
{
    // A screen of 1600 by 1000 pixels.
    main_window->showNormal();
    main_window->resize(1600, 1000);
    settle();
    for (const char* button : {"NLE", "LEQ", "DEQ", "REG", "OPT"}) press_toolbar_button(button);
    const QList<QMdiSubWindow*> frames = main_window->mdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(frames.size(), 5);
    const struct {
        const char* what;
        int code;
        bool strips;  // one above the other
    } arrangements[] = {{"tile horizontally", 1, true}, {"tile vertically", 2, false}};
    for (const auto& arrangement : arrangements) {
        SCOPED_TRACE(arrangement.what);
        main_window->arrange(arrangement.code);
        settle();
        QSet<int> lines;  // where the strips or columns start across them
        for (const QMdiSubWindow* frame : frames) lines << (arrangement.strips ? frame->x() : frame->y());
        EXPECT_LT(lines.size(), frames.size()) << "one window a line: the strips turned into columns";
        for (const QMdiSubWindow* frame : frames) {
            auto* nle = qobject_cast<kes::frmNLE*>(frame->widget());
            if (!nle) continue;
            const QList<QLabel*> panels = nle->stbNLE->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            for (qsizetype a = 0; a < panels.size(); ++a)
                for (qsizetype b = a + 1; b < panels.size(); ++b)
                    if (panels[a]->isVisible() && panels[b]->isVisible()) {
                        EXPECT_FALSE(panels[a]->geometry().intersects(panels[b]->geometry()))
                            << panels[a]->text().toStdString() << " over " << panels[b]->text().toStdString();
                    }
            for (const QAbstractScrollArea* pane : nle->grdRoots->findChildren<QAbstractScrollArea*>())
                EXPECT_EQ(pane->horizontalScrollBar()->value(), 0) << "the grid opens scrolled";
        }
    }
}

// Tile Horizontal with six windows, a data table, a graph and the four problem windows, gives
// each its working area: a few rows of its grid, a plot to read. Where the area has no room for
// them one above the other, the strips lie in more lines side by side; where it has no room for
// that either (the screen of 1600 by 1000 pixels at twice the pixel ratio), they overlap with
// every title bar in sight, each as large as its working area.
TEST_F(WindowArea, TilesGiveEveryWindowItsWorkingArea)
{
    main_window->showNormal();
    main_window->resize(1600, 1000);
    settle();
    for (const char* button : {"REG", "NLE", "LEQ", "DEQ", "OPT"}) press_toolbar_button(button);
    kes::frmGraph* graph = kes::show_new_graph_window();
    graph->scatter_graph_form_startup(kes::Mat{{1, 4, 9}}, kes::Vec{1, 2, 3}, 3, 1, "c", "x", {"", "y"}, 0, {""},
                                      true, true);
    settle();
    const QList<QMdiSubWindow*> frames = main_window->mdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(frames.size(), 6);
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "800 by 500" : "1600 by 1000");
        if (small) main_window->resize(800, 500);
        main_window->arrange(1);
        settle();
        for (QMdiSubWindow* frame : frames) {
            const std::string name = frame->widget()->metaObject()->className();
            EXPECT_TRUE(area().contains(frame->geometry()) || small) << name << " reaches out of the area";
            auto* table = qobject_cast<kes::frmRGT*>(frame->widget());
            kes::Grid* grid = table ? table->grdMain : frame->widget()->findChild<kes::Grid*>();
            if (grid && !qobject_cast<kes::frmGraph*>(frame->widget())) {
                // Three rows below the fixed ones lie above the grid's horizontal scroll bar.
                const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
                const QRect third = grid->cellRect(grid->FixedRows() + 2, grid->FixedCols());
                EXPECT_LE(third.bottom(), grid->height() - bar) << name << ": fewer than three rows in sight";
                EXPECT_GT(grid->height(), 0) << name;
            }
        }
        // The plot: at least an inch each way within the axes' margins.
        const kes::GraphState& plot = graph->state();
        EXPECT_GE(plot.plot_height, 1440) << "the plot is " << plot.plot_height << " twips high";
        EXPECT_GE(plot.plot_width, 1440) << "the plot is " << plot.plot_width << " twips wide";
        if (!small) {
            QSet<int> lines;
            for (const QMdiSubWindow* frame : frames) lines << frame->x();
            EXPECT_LT(lines.size(), frames.size()) << "strips, more than one a line";
        }
    }
}

}  // namespace
