// Child windows in the main window's area: each new one opens within it, and the Window menu's
// arrangements leave every title bar and every icon in sight and within reach.

#include "tests/program/program_test_support.h"

#include "deq/frmDEQ.h"
#include "graph/frmGraph.h"
#include "table/frmRGT.h"

#include <QPushButton>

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
             deq->mnuSample2_Click();
             deq->chkTable->setChecked(true);
             deq->chkGraph->setChecked(true);
             deq->chkReport->setChecked(true);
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

}  // namespace
