/*
 * Checks that in each problem window with built-in examples, a user who loads an example, only
 * looks at it and then loads another is asked nothing, because the first example still counts as
 * saved. Each case gives the toolbar button that opens the window, how to load example one or two,
 * and a look step that opens and cancels editors, repeats the current choice, copies, or presses
 * keys that edit nothing. The cases run in turn on one fixture.
 */
#include "tests/program/program_test_support.h"

#include "platform/Grid.h"
#include "table/frmColTranspose.h"
#include "table/frmRGT.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

using Examples = ProgramTest;

// A problem window and what a user does there that changes nothing: looks at an equation in its
// editor and cancels, picks the method already chosen, presses keys that edit nothing.
struct LookCase {
    // Used as the trace label, so a failure names the window whose case broke.
    const char* window;
    const char* button;  // the toolbar button that makes the window
    // Takes 1 or 2, and each case maps these to its own menu items; the data table passes sample 2
    // for 1 and sample 3 otherwise.
    std::function<void(QWidget& window, int number)> load_example;
    // Gets the fixture so it can type keys, queue dialog answers and schedule cancels.
    std::function<void(Examples& t, QWidget& window)> look;
};

// Escape goes to the focused widget when it lies inside the modal, otherwise to the modal itself,
// so the cancel reaches whichever editor the dialog gave the focus to.
void press_escape_in(QWidget& modal)
{
    QWidget* focus = QApplication::focusWidget();
    kes::test::press_key(focus && modal.isAncestorOf(focus) ? focus : &modal, Qt::Key_Escape, Qt::NoModifier,
                         QStringLiteral("\x1b"));
}

TEST_F(Examples, AnExampleJustLoadedStaysSavedUntilItIsChanged)
{
    const LookCase cases[] = {
        {"nonlinear equations", "NLE",
         [](QWidget& w, int n) {
             n == 1 ? as<kes::frmNLE>(w).mnuSample1_Click() : as<kes::frmNLE>(w).mnuSample2_Click();
         },
         [](Examples& t, QWidget& w) {
             auto& nle = as<kes::frmNLE>(w);
             nle.grdRoots->setFocus();
             // The escape is scheduled before Return opens the editor; the check below that it is
             // no longer active shows the editor appeared and was dismissed.
             auto cancel = t.when_modal_shown(press_escape_in);
             t.type_key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));  // the editor of row 1
             EXPECT_FALSE(cancel->isActive());                                    // it came and went
             // The answer is queued before Delete so the removal question takes it, and No leaves
             // the equation in place.
             t.dialogs.message_answers.push_back(kes::MsgResult::No);
             t.type_key(Qt::Key_Delete);  // "Are you sure you want to remove this equation ?" No
             // Emitting activated with the current index stands for choosing the method already
             // selected.
             emit nle.cmbMethod->activated(nle.cmbMethod->currentIndex());  // the method it has
         }},
        {"differential equations", "DEQ",
         [](QWidget& w, int n) {
             n == 1 ? as<kes::frmDEQ>(w).mnuSample1_Click() : as<kes::frmDEQ>(w).mnuSample2_Click();
         },
         [](Examples& t, QWidget& w) {
             auto& deq = as<kes::frmDEQ>(w);
             deq.grdDiffEq->setFocus();
             auto cancel = t.when_modal_shown(press_escape_in);
             t.type_key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             EXPECT_FALSE(cancel->isActive());
             t.dialogs.message_answers.push_back(kes::MsgResult::No);
             t.type_key(Qt::Key_Delete);
         }},
        {"linear equations", "LEQ",
         [](QWidget& w, int) { as<kes::frmLEQ>(w).mnuHelpItem_Click(1); },
         [](Examples& t, QWidget& w) {
             as<kes::frmLEQ>(w).grdMatrix->setFocus();
             t.type_key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
             t.type_key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
         }},
        {"optimization", "OPT",
         [](QWidget& w, int n) {
             n == 1 ? as<kes::frmOPT>(w).mnuSample1_Click() : as<kes::frmOPT>(w).mnuSample3_Click();
         },
         [](Examples& t, QWidget& w) {
             as<kes::frmOPT>(w).grdOPT->setFocus();
             // F4 opens the cell editor and Return then accepts it unchanged.
             t.type_key(Qt::Key_F4);  // the cell's editor
             t.type_key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             t.type_key(Qt::Key_F4);
             t.type_key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
             t.type_key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
         }},
        {"data table", "REG",
         [](QWidget& w, int n) { as<kes::frmRGT>(w).mnuSamplesItem_Click(n == 1 ? 2 : 3); },
         [](Examples& t, QWidget& w) {
             auto& table = as<kes::frmRGT>(w);
             table.txtGridCell->setFocus();
             t.type_key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
             t.type_key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
             t.type_key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             // The column definition dialog looked at and closed, a rename cancelled, the
             // nonlinear model dialog cancelled.
             table.mnuColsItem(6)->trigger();
             // Lets the column dialog appear before the search; if more than one is visible, the
             // last one found gets the Escape.
             t.settle();
             kes::frmColTranspose* dialog = nullptr;
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (auto* shown = qobject_cast<kes::frmColTranspose*>(top); shown && shown->isVisible()) dialog = shown;
             ASSERT_NE(dialog, nullptr);
             press_escape_in(*dialog);
             t.dialogs.input_answers.push_back(QString());
             table.mnuColsItem(7)->trigger();
             auto cancel = t.when_modal_shown(press_escape_in);
             // Buttons are matched by caption; the click opens the model dialog that the scheduled
             // escape cancels.
             for (QPushButton* button : table.findChildren<QPushButton*>())
                 if (button->text() == QLatin1String("Enter Model")) button->click();
             EXPECT_FALSE(cancel->isActive());
         }},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.window);
        press_toolbar_button(c.button);
        QWidget* window = main_window->active_child();
        ASSERT_NE(window, nullptr);
        c.load_example(*window, 1);
        c.look(*this, *window);
        settle();
        // Messages shown and answers left over while looking are dropped, so only what the second
        // load does is judged.
        dialogs.messages.clear();
        dialogs.message_answers.clear();
        c.load_example(*window, 2);
        // An empty list means loading the second example raised no question about the first.
        EXPECT_EQ(kes::test::message_texts(dialogs), QStringList());
    }
}

}  // namespace
