#pragma once

#include "app/WindowKinds.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "graph/frmGraph.h"
#include "platform/Beep.h"
#include "platform/ClipboardFake.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <vector>

// A fresh configuration folder with the default settings, scripted dialogs, a fake clipboard and
// the main window shown. Every window left over is deleted afterwards.
class GraphWindowTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        kes::init_settings(false);
        kes::set_beeper([this] { ++beeps; });
        main_window = new kes::frmMDIKestrane;
        main_window->resize(1200, 900);
        main_window->show();
        main_window->activateWindow();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        kes::set_beeper(nullptr);
        TempConfigTest::TearDown();
    }

    // The graph windows inside the main window, oldest first.
    QList<kes::frmGraph*> graphs() const
    {
        QList<kes::frmGraph*> found;
        for (QMdiSubWindow* frame : main_window->mdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* g = qobject_cast<kes::frmGraph*>(frame->widget())) found << g;
        return found;
    }

    // A shown graph window with curves y_i(p) = i * p^2 over x = 0..n_points-1 named "x", "y1", ...
    kes::frmGraph* started_graph(int n_curves = 2, int n_points = 5, const std::vector<QString>& functions = {QString()})
    {
        kes::frmGraph* graph = kes::show_new_graph_window();
        kes::Mat y(n_curves, n_points);
        kes::Vec x(n_points);
        std::vector<QString> names(n_curves + 1);
        for (int p = 1; p <= n_points; ++p) {
            x(p) = p - 1;
            for (int i = 1; i <= n_curves; ++i) y(i, p) = i * (p - 1.0) * (p - 1.0);
        }
        for (int i = 1; i <= n_curves; ++i) names[i] = QStringLiteral("y%1").arg(i);
        graph->scatter_graph_form_startup(y, x, n_points, n_curves, QStringLiteral("Test Graph"), QStringLiteral("x"),
                                          names, static_cast<int>(functions.size()) - 1, functions, true, true);
        settle();
        return graph;
    }

    // Lets the events of showing and laying out windows run out.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    void set_setting(const char* key, const QVariant& value)
    {
        kes::set_item_in_settings(QStringLiteral("value"), QLatin1String(key), value);
    }

    // The texts of the boxes shown so far.
    QStringList message_texts() const { return kes::test::message_texts(dialogs); }

    QString panel(int n) const { return main_window->status_panel(n); }

    kes::frmMDIKestrane* main_window = nullptr;
    kes::ScriptedDialogs dialogs;
    kes::ClipboardFake clipboard;
    int beeps = 0;  // beeps sounded without a box
};
