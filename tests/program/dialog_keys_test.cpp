#include "tests/program/program_test_support.h"

#include "app/frmAbout.h"
#include "app/frmMsg.h"
#include "nle/frmNleNE.h"
#include "deq/frmDeqDE.h"
#include "platform/Grid.h"
#include "regression/frmREGnlr.h"
#include "table/frmColTranspose.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// A dialog of the program, opened as the user opens it.
struct DialogCase {
    const char* name;
    std::function<void(ProgramTest&)> open;
    // The dialog shown: for a modal one, asked while it runs.
    std::function<QWidget*()> shown;
};

template <typename Dialog>
QWidget* visible_window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

using DialogKeys = ProgramTest;

TEST_F(DialogKeys, EveryDialogClosesOnEscapeAsCancel)
{
    const DialogCase cases[] = {
        {"settings window", [](ProgramTest& t) { t.press_toolbar_button("Setup"); },
         [] { return visible_window<kes::frmInitials>(); }},
        {"about box", [](ProgramTest& t) { t.main_window->mnuHelpItem(1)->trigger(); },
         [] { return visible_window<kes::frmAbout>(); }},
        {"variables window",
         [](ProgramTest& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->mnuSample1_Click();
             t.active<kes::frmNLE>()->cmdShowallvars->click();
         },
         [] { return visible_window<kes::frmMsg>(); }},
        {"nonlinear equation editor",
         [](ProgramTest& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->cmdNewRoot->click();
         },
         [] { return visible_window<kes::frmNleNE>(); }},
        {"differential equation editor",
         [](ProgramTest& t) {
             t.press_toolbar_button("DEQ");
             t.active<kes::frmDEQ>()->cmdNewDiffEq->click();
         },
         [] { return visible_window<kes::frmDeqDE>(); }},
        {"column definition dialog",
         [](ProgramTest& t) {
             t.press_toolbar_button("REG");
             t.active<kes::frmRGT>()->mnuColsItem(6)->trigger();
         },
         [] { return visible_window<kes::frmColTranspose>(); }},
        {"nonlinear model dialog",
         [](ProgramTest& t) {
             t.press_toolbar_button("REG");
             for (QPushButton* button : t.active<kes::frmRGT>()->findChildren<QPushButton*>())
                 if (button->text() == QLatin1String("Enter Model")) button->click();
         },
         [] { return visible_window<kes::frmREGnlr>(); }},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A modal dialog is worked while it runs, so the dialog is looked for until it shows;
        // one that Escape left open is closed, so that the failure does not wait for a hand that
        // never comes.
        bool seen = false;
        bool closed = false;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QPointer<QWidget> dialog = c.shown();  // a dialog may delete itself as it closes
            if (!dialog) return;
            watch.stop();
            seen = true;
            dialog->activateWindow();
            settle();
            // Escape as the keyboard sends it, to the widget that has the focus.
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && (focus == dialog || dialog->isAncestorOf(focus)));
            kes::test::press_key(focus ? focus : dialog.data(), Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            settle();
            closed = !dialog || !dialog->isVisible();
            if (!closed) dialog->close();
        });
        watch.start();
        c.open(*this);
        settle();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(closed);
        EXPECT_EQ(c.shown(), nullptr);
    }
}

}  // namespace
