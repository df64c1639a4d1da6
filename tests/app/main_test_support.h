#pragma once

#include "app/WindowKinds.h"
#include "app/basMain_Kes.h"
#include "app/basSettings.h"
#include "app/frmMDIKestrane.h"
#include "numerics/NR_Hooks.h"
#include "platform/ScriptedDialogs.h"
#include "tests/platform/test_support.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>

// Stand-ins for the windows other parts of the program provide. They live in a namespace of
// their own, as the real windows do, and carry the real class names.
namespace doubles {

class DoubleWindow : public QWidget {
    Q_OBJECT

public:
    DoubleWindow()
    {
        setAttribute(Qt::WA_DeleteOnClose);
        // File > Save of a child window: Ctrl+S, effective while the focus is inside it.
        auto* save = new QAction(QStringLiteral("&Save"), this);
        save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(save);
        connect(save, &QAction::triggered, this, [this] { ++saves; });
    }

    QStringList loaded;            // paths handed to the loader, in order
    bool visible_at_load = false;  // whether the window was shown when its loader ran
    QByteArray report_bytes;
    bool report_rich = false;
    int saves = 0;
    bool refuse_close = false;     // as after Cancel at an unsaved-changes question
    std::function<void(const QString&)> on_load;  // runs inside the loader
    bool refuse_load = false;      // the loader refuses the document, as a window does a damaged file

protected:
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!refuse_close); }
};

// moc reads Q_OBJECT only where it is written out.
class frmNLE : public DoubleWindow { Q_OBJECT };
class frmLEQ : public DoubleWindow { Q_OBJECT };
class frmDEQ : public DoubleWindow { Q_OBJECT };
class frmRGT : public DoubleWindow { Q_OBJECT };
class frmOPT : public DoubleWindow { Q_OBJECT };
class frmGraph : public DoubleWindow { Q_OBJECT };
class frmSolution : public DoubleWindow { Q_OBJECT };
class frmCal : public DoubleWindow { Q_OBJECT };
class frmUni : public DoubleWindow { Q_OBJECT };
class frmConstant : public DoubleWindow { Q_OBJECT };
class frmAnt : public DoubleWindow { Q_OBJECT };
class frmInitials : public DoubleWindow { Q_OBJECT };

template <typename Window>
void register_double(kes::WindowKind kind)
{
    kes::WindowKindEntry entry;
    entry.create = [] { return new Window; };
    entry.load = [](QWidget* window, const QString& path) {
        auto* w = static_cast<DoubleWindow*>(window);
        w->visible_at_load = w->isVisible();
        w->loaded << path;
        if (w->on_load) w->on_load(path);
        return !w->refuse_load;
    };
    entry.load_report = [](QWidget* window, const QString& path, const QByteArray& bytes, bool rich_text) {
        auto* w = static_cast<DoubleWindow*>(window);
        w->visible_at_load = w->isVisible();
        w->loaded << path;
        w->report_bytes = bytes;
        w->report_rich = rich_text;
    };
    kes::register_window_kind(kind, std::move(entry));
}

inline void register_all()
{
    using kes::WindowKind;
    register_double<frmNLE>(WindowKind::NLE);
    register_double<frmLEQ>(WindowKind::LEQ);
    register_double<frmDEQ>(WindowKind::DEQ);
    register_double<frmRGT>(WindowKind::RGT);
    register_double<frmOPT>(WindowKind::OPT);
    register_double<frmGraph>(WindowKind::Graph);
    register_double<frmSolution>(WindowKind::Solution);
    register_double<frmCal>(WindowKind::Cal);
    register_double<frmUni>(WindowKind::Uni);
    register_double<frmConstant>(WindowKind::Constant);
    register_double<frmAnt>(WindowKind::Ant);
    register_double<frmInitials>(WindowKind::Initials);
}

}  // namespace doubles

// A fresh configuration folder, scripted dialogs, the window doubles registered and the
// program's ending recorded. Every window left over is deleted afterwards.
class MainWindowTest : public TempConfigTest {
protected:
    void SetUp() override
    {
        TempConfigTest::SetUp();
        doubles::register_all();
        kes::set_program_end([this] { ++program_ends; });
    }

    void TearDown() override
    {
        kes::test::delete_top_level_windows();
        kes::clear_window_kinds();
        kes::set_program_end(nullptr);
        kes::set_message_hook(nullptr);
        kes::set_progress_hook(nullptr);
        kes::settings_changed = false;
        TempConfigTest::TearDown();
    }

    // A main window on its own, as start-up loads it, shown and active as under the user's hand.
    kes::frmMDIKestrane* shown_main_window()
    {
        kes::init_settings(false);
        auto* main_window = new kes::frmMDIKestrane;
        main_window->show();
        main_window->activateWindow();
        QCoreApplication::processEvents();
        return main_window;
    }

    // The windows of one kind inside the main window, oldest first.
    template <typename Window>
    static QList<Window*> children(const kes::frmMDIKestrane& main_window)
    {
        QList<Window*> found;
        for (QMdiSubWindow* frame : main_window.mdiArea->subWindowList(QMdiArea::CreationOrder))
            if (auto* w = qobject_cast<Window*>(frame->widget())) found << w;
        return found;
    }

    QStringList message_texts() const { return kes::test::message_texts(dialogs); }

    kes::ScriptedDialogs dialogs;
    int program_ends = 0;
};
