// Every editor that refuses what a box holds leaves the focus where the correction goes: in the
// box to correct, its text selected, so that the correction typed next replaces it. The user's
// way throughout: the boxes filled by keys sent as the keyboard sends them to the widget with the
// focus, Tab between them, Enter (or a click on the button that checks), and the correction
// typed at once.

#include "tests/program/program_test_support.h"

#include "app/frmInitials.h"
#include "deq/frmDEQ.h"
#include "deq/frmDeqDE.h"
#include "deq/frmDeqEE.h"
#include "nle/frmNLE.h"
#include "nle/frmNleEE.h"
#include "nle/frmNleNE.h"
#include "opt/frmOPT.h"
#include "platform/Grid.h"
#include "regression/RegressionPart.h"
#include "regression/frmREGnlr.h"
#include "table/frmColTranspose.h"
#include "table/frmRGT.h"
#include "tools/frmUni.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

// The text as the keyboard types it, to whatever has the focus key by key.
void type(const QString& text)
{
    // Focus is looked up again for each character, so every key goes where the previous one left
    // it. The key code is the character's upper-case code, which equals Qt's code for letters; 'y'
    // sends Key_Y with text "y".
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        // A failed ASSERT returns from type only, so the remaining characters are not sent.
        ASSERT_NE(focus, nullptr);
        kes::test::press_key(focus, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
}

void key(int code, const QString& text)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    kes::test::press_key(focus, code, Qt::NoModifier, text);
}

// Returns the first visible top-level window of the given type, or null; the cases dereference it
// directly, so they rely on the editor being open.
template <typename Dialog>
Dialog* shown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(w); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// One editor's refusal and its correction.
struct EditorCase {
    // Also becomes the test's name through the generator at the end of the file.
    const char* name;
    // Opens the editor as the user does; a modal one is worked while it runs.
    std::function<void(ProgramTest&)> open;
    // True: the work runs from when_modal_shown while the dialog's own loop runs. False: it runs
    // after open returns and events settle.
    bool modal;
    // The first box typed into, then the box the refusal must leave the focus in.
    std::function<QLineEdit*(ProgramTest&)> first_box;
    // May be the same box as first_box, as in the variable-name case, where the refusal comes back
    // to the box first typed into.
    std::function<QLineEdit*(ProgramTest&)> box_to_correct;
    // Each field goes to whichever box the Tab before it reached; {"y", "-y", "one"} fills the
    // variable, expression and initial-value boxes in turn.
    QStringList fields;  // typed with Tab between them
    // The button that checks, clicked; none: Enter.
    std::function<QPushButton*(ProgramTest&)> check_button;
    QString refusal;  // the message, or its beginning when it ends with "..."
    QString correction;
    std::function<void(ProgramTest&)> accepted;  // checks what the accepted edit wrote
};

std::vector<EditorCase> editor_cases()
{
    // Shared by the two cases that define w, in the explicit editor and in the optimization cell.
    const QString equation_twice =
        "Syntax Error: '=' cannot stand in the value of w: the row already says that w equals its value. Write w = 2";
    return {
        {"differential editor: the whole equation typed as the rate",
         [](ProgramTest& t) {
             t.press_toolbar_button("DEQ");
             t.active<kes::frmDEQ>()->cmdNewDiffEq->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmDeqDE>()->txtVar; },
         [](ProgramTest&) { return shown<kes::frmDeqDE>()->txtExpression; },
         {"y", "dy/dt = -k*y", "1"}, nullptr,
         "Syntax Error: '=' cannot stand in the value of d(y)/d(t): the row already says that d(y)/d(t) equals its "
         "value. Write d(y)/d(t) = -k*y",
         "-k*y",
         [](ProgramTest& t) {
             // Row 1 is the equation just added: column 1 holds the full equation built from
             // variable and rate, column 2 the initial value.
             EXPECT_EQ(t.active<kes::frmDEQ>()->grdDiffEq->TextMatrix(1, 1), "d(y)/d(t) = -k*y");
             EXPECT_EQ(t.active<kes::frmDEQ>()->grdDiffEq->TextMatrix(1, 2), "1");
         }},
        {"differential editor: an initial value that is no number",
         [](ProgramTest& t) {
             t.press_toolbar_button("DEQ");
             t.active<kes::frmDEQ>()->cmdNewDiffEq->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmDeqDE>()->txtVar; },
         [](ProgramTest&) { return shown<kes::frmDeqDE>()->txtGuess; },
         {"y", "-y", "one"}, nullptr, "Please enter a valid initial value.", "1",
         [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmDEQ>()->grdDiffEq->TextMatrix(1, 2), "1"); }},
        {"differential editor: an initial value with a decimal comma",
         [](ProgramTest& t) {
             t.press_toolbar_button("DEQ");
             t.active<kes::frmDEQ>()->cmdNewDiffEq->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmDeqDE>()->txtVar; },
         [](ProgramTest&) { return shown<kes::frmDeqDE>()->txtGuess; },
         {"y", "-y", "1,5"}, nullptr,
         "Please enter a valid initial value.\r\"1,5\" has a decimal comma; numbers are written with a point: 1.5.",
         "1.5", [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmDEQ>()->grdDiffEq->TextMatrix(1, 2), "1.5"); }},
        {"differential explicit editor: the equation typed twice",
         [](ProgramTest& t) {
             t.press_toolbar_button("DEQ");
             t.active<kes::frmDEQ>()->cmdNewEquation->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmDeqEE>()->txtEVar; },
         [](ProgramTest&) { return shown<kes::frmDeqEE>()->txtExplicit; },
         {"w", "w = 2"}, nullptr, equation_twice, "2",
         [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmDEQ>()->grdDiffEq->TextMatrix(1, 1), "w = 2"); }},
        {"nonlinear editor: an equation typed as the value",
         [](ProgramTest& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->cmdNewRoot->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmNleNE>()->txtVar; },
         [](ProgramTest&) { return shown<kes::frmNleNE>()->txtRoot; },
         {"x", "x^2 = 4", "1"}, nullptr, "Syntax Error: '=' cannot stand in the value of f(x)...", "x^2 - 4",
         [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmNLE>()->grdRoots->TextMatrix(1, 1), "f(x) = x^2 - 4"); }},
        {"nonlinear editor: a guess with a decimal comma",
         [](ProgramTest& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->cmdNewRoot->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmNleNE>()->txtVar; },
         [](ProgramTest&) { return shown<kes::frmNleNE>()->txtGuess; },
         {"x", "x - 1", "0,5"}, nullptr,
         "Please enter a valid numeric value for initial guess.\r\"0,5\" has a decimal comma; numbers are written "
         "with a point: 0.5.",
         "0.5", [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmNLE>()->grdRoots->TextMatrix(1, 2), "0.5"); }},
        {"nonlinear editor: a name that is no variable name",
         [](ProgramTest& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->cmdNewRoot->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmNleNE>()->txtVar; },
         [](ProgramTest&) { return shown<kes::frmNleNE>()->txtVar; },
         {"2x", "x - 1", "1"}, nullptr, "Variable format for '2x' not valid....", "x",
         [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmNLE>()->grdRoots->TextMatrix(1, 1), "f(x) = x - 1"); }},
        {"nonlinear explicit editor: a circular definition",
         [](ProgramTest& t) {
             t.press_toolbar_button("NLE");
             t.active<kes::frmNLE>()->cmdNewEquation->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmNleEE>()->txtEVar; },
         [](ProgramTest&) { return shown<kes::frmNleEE>()->txtExplicit; },
         {"w", "w + 1"}, nullptr,
         "Circular definition of 'w'\rThe explicit variable being defined can not appear on the left hand side of "
         "the equation.",
         "2", [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmNLE>()->grdRoots->TextMatrix(1, 1), "w = 2"); }},
        {"optimization cell editor: the equation typed twice",
         [](ProgramTest& t) {
             t.press_toolbar_button("OPT");
             // This case has no first box, so the typing goes to whatever the click on cell (1, 1)
             // left focused, expected to be txtGridCell.
             kes::Grid* grid = t.active<kes::frmOPT>()->grdOPT;
             ProgramTest::click(grid, grid->cellRect(1, 1).center());
         },
         false, [](ProgramTest&) { return static_cast<QLineEdit*>(nullptr); },
         [](ProgramTest& t) { return t.active<kes::frmOPT>()->txtGridCell; }, {"w = w = 2"}, nullptr, equation_twice,
         "w = 2",
         [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmOPT>()->grdOPT->TextMatrix(1, 1), "w = 2"); }},
        {"column definition dialog: a syntax error",
         [](ProgramTest& t) {
             t.press_toolbar_button("REG");
             // Non-modal: the dialog stays open after trigger returns, so work runs after open and
             // settle.
             t.active<kes::frmRGT>()->mnuColsItem(6)->trigger();
         },
         false, [](ProgramTest&) { return shown<kes::frmColTranspose>()->txtTranspose; },
         [](ProgramTest&) { return shown<kes::frmColTranspose>()->txtTranspose; }, {"C02 +"},
         [](ProgramTest&) { return shown<kes::frmColTranspose>()->cmdOK; }, "Syntax Error: ...", "C02 + 1",
         [](ProgramTest& t) { EXPECT_EQ(t.active<kes::frmRGT>()->get_col_transpose_functions(1), "C02 + 1"); }},
        {"nonlinear model dialog: a syntax error",
         [](ProgramTest& t) {
             t.press_toolbar_button("REG");
             kes::frmRGT* table = t.active<kes::frmRGT>();
             const QStringList names{"y", "x"};
             // Header row 0 names columns 1 and 2 "y" and "x"; rows 1 to 4 hold r*c, so row 3
             // reads y = 3, x = 6.
             for (int c = 1; c <= 2; ++c) {
                 table->grdMain->setTextMatrix(0, c, names.at(c - 1));
                 for (int r = 1; r <= 4; ++r) table->grdMain->setTextMatrix(r, c, QString::number(r * c));
             }
             // The tab control goes to index 1 before regression_tabs() is asked for the part
             // holding the Enter Model button; the cast's result is used unchecked.
             table->sstMainTable->setCurrentIndex(1);
             auto* part = dynamic_cast<kes::RegressionPart*>(table->regression_tabs());
             part->cmdEnterNLR->click();
         },
         true, [](ProgramTest&) { return shown<kes::frmREGnlr>()->txtModel; },
         [](ProgramTest&) { return shown<kes::frmREGnlr>()->txtModel; }, {"a*x +"},
         [](ProgramTest&) { return shown<kes::frmREGnlr>()->cmdDone; }, "Syntax Error: ...", "a*x + b",
         [](ProgramTest& t) {
             // The accepted model is stored prefixed with "y = ", y being column 1's header.
             EXPECT_EQ(t.active<kes::frmRGT>()->txtNoneLinearModel->text(), "y = a*x + b");
         }},
        {"settings window: a number setting given words",
         [](ProgramTest& t) {
             t.press_toolbar_button("Setup");
             kes::frmInitials& settings = kes::frmInitials::instance();
             settings.activateWindow();
             ProgramTest::settle();
             QTreeWidgetItem* setting = settings.node("mnewt_n");
             // An item scrolled out of sight has no usable visual rectangle, so the setting is
             // brought into view and settled before its centre is clicked.
             settings.tvw->scrollToItem(setting);
             ProgramTest::settle();
             ProgramTest::click(settings.tvw->viewport(), settings.tvw->visualItemRect(setting).center());
         },
         false, [](ProgramTest&) { return kes::frmInitials::instance().txtTreeData; },
         [](ProgramTest&) { return kes::frmInitials::instance().txtTreeData; }, {" trials"},
         [](ProgramTest&) { return kes::frmInitials::instance().cmdSet; }, "Only numeric input is allowed....", "120",
         [](ProgramTest&) {
             // Once set, the node's first column shows the setting's label with the new value, "N
             // Trial = 120".
             EXPECT_EQ(kes::frmInitials::instance().node("mnewt_n")->text(0), "N Trial = 120");
         }},
        {"unit converter: a value with a decimal comma", [](ProgramTest& t) { t.press_toolbar_button("Units"); },
         false, [](ProgramTest&) { return shown<kes::frmUni>()->txtNumToConvert; },
         [](ProgramTest&) { return shown<kes::frmUni>()->txtNumToConvert; }, {"3,26"}, nullptr,
         "Must be numeric value !\r<3,26> is not a valid number. \"3,26\" has a decimal comma; numbers are written "
         "with a point: 3.26.",
         "3.26",
         [](ProgramTest&) { EXPECT_FALSE(shown<kes::frmUni>()->txtResult->text().isEmpty()); }},
    };
}

// A new program for each editor, so that no question about an earlier one's work gets in the way.
class EditorRefusals : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(EditorRefusals, LeaveTheFocusWithTheTextSelectedInTheBoxToCorrect)
{
    // Each instance runs one case, picked by the parameter index from a freshly built list.
    const EditorCase c = editor_cases().at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(c.name);
    const auto check = [&] {
        // With no check button, Return with text "\r" goes to the focused box, as Enter from the
        // keyboard.
        if (c.check_button)
            click(c.check_button(*this));
        else
            key(Qt::Key_Return, QStringLiteral("\r"));
    };
    // Stays false if a modal editor never showed and the watch never fired, which the EXPECT below
    // reports.
    bool worked = false;
    const auto work = [&] {
        worked = true;
        if (QLineEdit* first = c.first_box(*this)) {
            // The desktop activates a window as it shows; the user clicks into the box to fill
            // and goes to the end of what it holds.
            first->window()->activateWindow();
            settle();
            click(first);
            key(Qt::Key_End, QString());
            ASSERT_EQ(QApplication::focusWidget(), first);
        }
        for (qsizetype i = 0; i < c.fields.size(); ++i) {
            // Tab comes only between fields, never before the first, so typing starts in the box
            // just clicked.
            if (i > 0) key(Qt::Key_Tab, QStringLiteral("\t"));
            type(c.fields.at(i));
        }
        check();
        // The refused edit must raise exactly one message box; any more are joined with '|' into
        // the failure text.
        ASSERT_EQ(dialogs.messages.size(), 1u) << kes::test::message_texts(dialogs).join('|').toStdString();
        const QString told = dialogs.messages.at(0).text;
        // A refusal ending in "..." is matched as a prefix: "Syntax Error: ..." loses its last
        // three characters and matches any text starting "Syntax Error: ".
        if (c.refusal.endsWith("..."))
            EXPECT_TRUE(told.startsWith(c.refusal.chopped(3))) << told.toStdString();
        else
            EXPECT_EQ(told, c.refusal);

        QLineEdit* box = c.box_to_correct(*this);
        const QWidget* focus = QApplication::focusWidget();
        // The class name of the widget holding the focus, or "nothing", shows where the refusal
        // left the keys.
        ASSERT_EQ(focus, box) << "focus on " << (focus ? focus->metaObject()->className() : "nothing");
        EXPECT_FALSE(box->text().isEmpty());
        // The whole text selected means the first key typed next replaces it rather than adding to
        // it.
        EXPECT_EQ(box->selectedText(), box->text());

        // The correction typed at once replaces what was refused, and passes.
        type(c.correction);
        EXPECT_EQ(box->text(), c.correction);
        check();
        // The message count staying at 1 shows the correction raised no further box and was
        // accepted.
        EXPECT_EQ(dialogs.messages.size(), 1u) << kes::test::message_texts(dialogs).join('|').toStdString();
    };
    std::unique_ptr<QTimer> watch;
    // The timer that watches for the modal dialog lives in this unique_ptr until the test ends, so
    // it is stopped and freed only then.
    if (c.modal) watch = when_modal_shown([&](QWidget&) { work(); });
    c.open(*this);
    settle();
    if (!c.modal) work();
    EXPECT_TRUE(worked);
    // Runs after a modal editor has closed, checking what the accepted edit wrote into its owner.
    c.accepted(*this);
}

// One test per case, indices 0 to size - 1; editor_cases() is called again here and in the name
// generator, each call building the whole list.
INSTANTIATE_TEST_SUITE_P(EveryEditor, EditorRefusals,
                         ::testing::Range(0, static_cast<int>(editor_cases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The case's name in letters and digits: "differential editor: ..." gives
                             // "DifferentialEditor...".
                             std::string id;
                             // Letters and digits are kept and every other character is dropped,
                             // the letter after such a run upper-cased; "nonlinear editor: a
                             // guess" gives "NonlinearEditorAGuess", a name gtest accepts.
                             bool word_start = true;
                             const std::size_t index = static_cast<std::size_t>(info.param);
                             for (const char ch : std::string(editor_cases().at(index).name)) {
                                 const bool alnum = std::isalnum(static_cast<unsigned char>(ch)) != 0;
                                 if (alnum) id += word_start ? static_cast<char>(std::toupper(ch)) : ch;
                                 word_start = !alnum;
                             }
                             return id;
                         });

}  // namespace
