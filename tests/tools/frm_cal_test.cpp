/*
 * Tests for the calculator window. Text is typed into txtExpression and solved with F5 or Enter,
 * and the answer appears in txtAnswer in the pattern chosen in cmbformat. An assignment stores its
 * variable in lstVars, and each solved entry is appended to the rich-text history txtHistory.
 * Refusals and failures are read from the fixture's recorded dialogs. Modify, remove and font
 * choices are driven by answers queued in the fixture beforehand. The tests also cover function
 * insertion, clipboard copies, the extra panel and a fresh start after reopening.
 */
#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "app/basReport.h"
#include "platform/RichTextView.h"
#include "tests/tools/tool_test_support.h"
#include "tools/frmCal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>

namespace {

using kes::MsgIcon;
using kes::WindowKind;
using kes::frmCal;

// The refusal expected whenever an "=" does not make a valid assignment; the case table writes
// "single" for it.
const QString kSingleEquals =
    QStringLiteral("Syntax Error: only '==' is valid for equation conditioning operator ('=' is invalid)");

class FrmCal : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        cal = open_tool<frmCal>(WindowKind::Cal);
        ASSERT_NE(cal, nullptr);
    }

    // Types the text and presses F5, as the user would.
    void calculate(const QString& text)
    {
        // The key press goes through the window's key handling, as a user's F5 would, rather than
        // a direct call.
        cal->txtExpression->setPlainText(text);
        press_f5();
    }

    void press_f5() { kes::test::press_key(cal->txtExpression, Qt::Key_F5); }

    // setCurrentIndex does not emit activated, so it is emitted here to run the window's format
    // handler.
    void choose_format(const QString& pattern)
    {
        cal->cmbformat->setCurrentIndex(cal->cmbformat->findText(pattern));
        emit cal->cmbformat->activated(cal->cmbformat->currentIndex());
    }

    // Sorted so the order of the list does not matter; the default case-sensitive sort puts "X"
    // before "x".
    QStringList variable_lines() const
    {
        QStringList lines = item_texts(cal->lstVars);
        lines.sort();
        return lines;
    }

    void select_variable(const QString& name)
    {
        // Matching on name + " = " keeps "x" from matching "xy"; if several rows match, the last
        // one stays selected.
        for (int row = 0; row < cal->lstVars->count(); ++row)
            if (cal->lstVars->item(row)->text().startsWith(name + " = ")) cal->lstVars->setCurrentRow(row);
    }

    QString history() const { return cal->txtHistory->plain_text(); }

    frmCal* cal = nullptr;
};

// A variable line: the name, " = " and the ten-character report number.
QString line(const char* name, double value) { return QLatin1String(name) + " = " + kes::format_number(value); }

// Starts with 26 formats and "#0.########" chosen, no variables, Enter set to solve, word wrap on
// and 43 functions, among them both "sqrt()" and "srq()".
TEST_F(FrmCal, StartsEmptyWithTheEighteenthFormatAndEveryFunction)
{
    EXPECT_EQ(cal->windowTitle(), "Calculator");
    EXPECT_TRUE(cal->isWindow());
    EXPECT_FALSE(cal->tabMore->isVisible());
    EXPECT_EQ(cal->current_format(), "#0.########");
    EXPECT_EQ(cal->cmbformat->count(), 26);
    EXPECT_EQ(cal->lblNum_vars->text(), "0");
    EXPECT_TRUE(cal->optReturnSolve->isChecked());
    EXPECT_TRUE(cal->chkWordWrap->isChecked());
    EXPECT_EQ(cal->lstFuncs->count(), 43);
    EXPECT_EQ(cal->lstFuncs->findItems("sqrt()", Qt::MatchExactly).size(), 1);
    EXPECT_EQ(cal->lstFuncs->findItems("srq()", Qt::MatchExactly).size(), 1);
    press_f5();  // nothing typed yet: nothing to calculate, nothing to refuse
    EXPECT_TRUE(dialogs.messages.empty());
}

// Each control must start at or after the right edge of the one before, and the last must end
// inside the window.
TEST_F(FrmCal, TheSolutionStripLaysItsControlsSideBySide)
{
    cal->show();
    QCoreApplication::processEvents();
    const QList<QWidget*> strip = {cal->cmdCalculate, cal->cmdCleanExpr, cal->txtAnswer, cal->chkMore,
                                   cal->chkOnTop, cal->cmdExit};
    for (qsizetype i = 1; i < strip.size(); ++i)
        EXPECT_GE(strip[i]->geometry().left(), strip[i - 1]->geometry().right()) << i;
    EXPECT_LE(cal->cmdExit->geometry().right(), cal->width());
    EXPECT_GE(cal->txtAnswer->width(), cal->txtAnswer->minimumWidth());
}

// Each text is calculated in turn against the variables the earlier ones left.
TEST_F(FrmCal, CalculationsStoreVariablesAndRefusalsLeaveEverythingAsItWas)
{
    // Whole answers carry a trailing point ("6.", "10."), and "x/4" after x = 11 gives 2.75.
    struct Case {
        const char* text;
        const char* answer;   // "" when refused
        const char* refusal;  // the checker's message, or nullptr
        QStringList variables;
    };
    const Case cases[] = {
        {"x = 2*3", "6.", nullptr, {line("x", 6)}},
        {"x = 10", "10.", nullptr, {line("x", 10)}},
        {"X = 1", "1.", nullptr, {line("X", 1), line("x", 10)}},  // names are case-sensitive
        {"x = x + 1", "11.", nullptr, {line("X", 1), line("x", 11)}},
        {"x/4", "2.75", nullptr, {line("X", 1), line("x", 11)}},  // no name: nothing stored
        {"y = z + 1", "", "Syntax Error: variable name not defined 'z'", {line("X", 1), line("x", 11)}},
        {"2 = 3", "", "single", {line("X", 1), line("x", 11)}},
        {"2*3 = 6", "", "single", {line("X", 1), line("x", 11)}},
        {"x == 2", "", "single", {line("X", 1), line("x", 11)}},  // split at its first "="
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs.messages.clear();
        const QString history_before = history();
        calculate(QLatin1String(c.text));
        EXPECT_EQ(cal->txtAnswer->text(), QLatin1String(c.answer));
        if (c.refusal) {
            // "single" in the table stands for kSingleEquals; any other text is the message
            // itself.
            const QString expected = QLatin1String(c.refusal) == "single" ? kSingleEquals : QLatin1String(c.refusal);
            expect_one_box(expected, "Kestrane Guide", MsgIcon::Exclamation);
            // A refusal leaves the history, the variables and the count as they were.
            EXPECT_EQ(history(), history_before);
            // The text stays marked as changed, so F5 on it runs again instead of being skipped.
            EXPECT_TRUE(cal->expression_changed());  // the same text can be tried again
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
            // A solved entry reads "> " and the text, then a tab line with " = " and the answer.
            EXPECT_TRUE(history().endsWith(QStringLiteral("> %1\n\t = %2").arg(c.text, c.answer)));
        }
        EXPECT_EQ(variable_lines(), c.variables);
        EXPECT_EQ(cal->lblNum_vars->text(), QString::number(c.variables.size()));
    }
}

TEST_F(FrmCal, AFailedEvaluationIsShownAsOneAndNothingIsStored)
{
    // Division by zero and cbrt of a negative both fail at evaluation, not at the syntax check.
    for (const char* text : {"x = 1/0", "cbrt(-27)"}) {  // the language's cbrt takes no negative number
        dialogs.messages.clear();
        calculate(QLatin1String(text));
        ASSERT_EQ(dialogs.messages.size(), 1u) << text;
        EXPECT_FALSE(dialogs.messages[0].text.isEmpty()) << text;
        EXPECT_EQ(dialogs.messages[0].title, "Expression evaluation error") << text;
        EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
    }
    // The failed assignment "x = 1/0" stores no x, and neither text enters the history.
    EXPECT_EQ(cal->lstVars->count(), 0);
    EXPECT_TRUE(cal->history_body().isEmpty());
    EXPECT_TRUE(cal->expression_changed());
}

// A fixed format shows numbers too large or too small for it in the exponent form, sign included.
TEST_F(FrmCal, FixedFormatsShowEveryNumberAsItIs)
{
    struct Case {
        const char* format;
        const char* expression;
        const char* answer;
    };
    // With "#0.########", -1e-12, -9e-9, 1e15 and 7e300 switch to the exponent form with a signed
    // exponent of at least two digits. 999999999999999, 1e-8 and 12345.678 stay fixed, and 0 shows
    // as "0.".
    const Case cases[] = {
        {"#0.########", "-1e-12", "-1E-12"},
        {"#0.########", "7e300", "7E+300"},
        {"#0.########", "1e15", "1E+15"},
        {"#0.########", "999999999999999", "999999999999999."},
        {"#0.########", "1e-8", "0.00000001"},
        {"#0.########", "-9e-9", "-9E-09"},
        {"#0.########", "12345.678", "12345.678"},
        {"#0.########", "0", "0."},
        {"0.00", "-2e-9", "-2E-09"},
        {"0.00", "2.5", "2.50"},
        {"0.000E+00", "7e300", "7.000E+300"},
    };
    for (const Case& c : cases) {
        choose_format(QLatin1String(c.format));
        calculate(QLatin1String(c.expression));
        EXPECT_EQ(cal->txtAnswer->text(), QLatin1String(c.answer)) << c.format << " " << c.expression;
    }
}

TEST_F(FrmCal, HistoryEntriesAreColouredRichTextAfterTheSharedHeader)
{
    calculate("x = (2*3)");
    calculate("x^2-1");
    // Each entry is a rich-text group: the prompt, the text with its operators and parentheses in
    // their own colour groups and the "=" of an assignment left plain, then a paragraph break and
    // the tabbed answer.
    const QString first = QStringLiteral(R"({\cf3\f2\b > }x = {\cf7 (}2{\cf1 *}3{\cf7 )}{\par }{\cf6\tab  = 6.})");
    const QString second = QStringLiteral(R"({\cf3\f2\b > }x{\cf1 ^}2{\cf1 -}1{\par }{\cf6\tab  = 35.})");
    EXPECT_EQ(cal->history_body(), first + R"({\par })" + second);
    // The whole document is the shared header, \f6, the body and a closing \par }.
    EXPECT_EQ(cal->txtHistory->rtf_text(), QLatin1String(kes::rtf_header) + R"(\f6 )" + cal->history_body() + R"(\par })");
    EXPECT_EQ(history(), "> x = (2*3)\n\t = 6.\n> x^2-1\n\t = 35.");
}

// Later entries are added to the box without reading the whole history again; the box must
// show exactly what the whole document shows.
TEST_F(FrmCal, AnAddedEntryShowsAsTheWholeHistoryWould)
{
    // A second view loaded from the whole RTF with the same font must match the incrementally
    // built box in plain text and in HTML.
    for (const char* text : {"a = 1+2", "b = (a-1)/4", "a*b"}) calculate(QLatin1String(text));
    kes::RichTextView whole;
    whole.setFont(cal->txtHistory->font());
    whole.set_rtf(cal->txtHistory->rtf_text());
    EXPECT_EQ(cal->txtHistory->plain_text(), whole.plain_text());
    EXPECT_EQ(cal->txtHistory->document()->toHtml(), whole.document()->toHtml());
}

TEST_F(FrmCal, F5AgainWithoutAChangeAddsNothingAndAnotherFormatCalculatesAgain)
{
    calculate("1/4");
    // Unchanged text and format: F5 adds no second entry.
    press_f5();
    EXPECT_EQ(history(), "> 1/4\n\t = 0.25");
    // A new format marks the text as changed, so the next F5 solves again and appends one more
    // entry in that format: 1/4 shows as 2.50E-01.
    choose_format("0.00E+00");
    EXPECT_TRUE(cal->expression_changed());
    press_f5();
    EXPECT_EQ(cal->txtAnswer->text(), "2.50E-01");
    choose_format("#0.####");
    press_f5();
    EXPECT_EQ(cal->txtAnswer->text(), "0.25");
    EXPECT_EQ(history(), "> 1/4\n\t = 0.25\n> 1/4\n\t = 2.50E-01\n> 1/4\n\t = 0.25");
}

TEST_F(FrmCal, EnterSolvesOrStartsANewLineAndLinesAreJoinedByBlanks)
{
    cal->txtExpression->setPlainText("1 +");
    cal->txtExpression->moveCursor(QTextCursor::End);
    cal->optReturnLineFeed->setChecked(true);
    // With optReturnLineFeed, Return inserts a line break and solves nothing.
    kes::test::press_key(cal->txtExpression, Qt::Key_Return, Qt::NoModifier, "\r");
    cal->txtExpression->insertPlainText("2");
    EXPECT_EQ(cal->txtExpression->toPlainText(), "1 +\n2");
    EXPECT_TRUE(history().isEmpty());

    cal->optReturnSolve->setChecked(true);
    kes::test::press_key(cal->txtExpression, Qt::Key_Return, Qt::NoModifier, "\r");
    // With optReturnSolve the same key solves instead. The lines are joined with a blank, so "1
    // +\n2" enters the history as "1 + 2".
    EXPECT_EQ(cal->txtExpression->toPlainText(), "1 +\n2");  // the key is swallowed
    EXPECT_EQ(cal->txtAnswer->text(), "3.");
    EXPECT_EQ(history(), "> 1 + 2\n\t = 3.");
}

TEST_F(FrmCal, ModifyTakesOnlyANumberAndNotesItInPlainTextUntilTheNextCalculation)
{
    calculate("x = 2*3");
    // An answer that is not one number is told with what it holds and asked again, proposed as
    // typed (here cancelled then), and x keeps its value; an empty answer (Cancel) changes nothing
    // and says nothing.
    const struct {
        const char* answer;
        const char* message;
    } refusals[] = {
        {"abc", "x keeps its value: the new value must be a number.\r<abc> is not a valid number."},
        {"3,26", "x keeps its value: the new value must be a number.\r<3,26> is not a valid number. "
         "\"3,26\" has a decimal comma; numbers are written with a point: 3.26."},
        {"12abc", "x keeps its value: the new value must be a number.\r<12abc> is not a valid number."},
        {"", ""},
    };
    // dialogs.inputs counts the prompts: two when an answer is refused and asked again, one when
    // the first answer is empty.
    for (const auto& r : refusals) {
        dialogs.messages.clear();
        dialogs.inputs.clear();
        dialogs.input_answers.push_back(QLatin1String(r.answer));
        // No row is selected, so the first row, x, is modified.
        cal->cmdModifyVar_Click();  // no line selected: the first is taken
        EXPECT_EQ(variable_lines(), QStringList{line("x", 6)});
        // An empty message in the table means no box at all.
        EXPECT_EQ(kes::test::message_texts(dialogs), *r.message ? QStringList{r.message} : QStringList{}) << r.answer;
        ASSERT_EQ(dialogs.inputs.size(), *r.answer ? 2u : 1u) << r.answer;
        if (*r.answer) {
            EXPECT_EQ(dialogs.inputs[1].default_text, r.answer);
        }
    }
    // The first prompt names the variable and proposes its value, 6.
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter new value for x");
    EXPECT_EQ(dialogs.inputs[0].title, "Modify Variable Value");
    EXPECT_EQ(dialogs.inputs[0].default_text, "6");

    // Blanks around the number are accepted.
    dialogs.input_answers.push_back(" 2.5 ");
    select_variable("x");
    cal->cmdModifyVar_Click();
    // After a modify the list shows the value as entered, not in the ten-character form from
    // line().
    EXPECT_EQ(variable_lines(), QStringList{"x = 2.5"});
    EXPECT_TRUE(cal->txtAnswer->text().isEmpty());
    // The change is noted in the history as plain text and the answer box is emptied.
    EXPECT_EQ(history(), "> x = 2*3\n\t = 6.\nx\n        = 2.5");
    EXPECT_TRUE(cal->expression_changed());

    calculate("x*2");
    EXPECT_EQ(cal->txtAnswer->text(), "5.");
    // The next calculation uses x = 2.5 and rebuilds the history without the note.
    EXPECT_EQ(history(), "> x = 2*3\n\t = 6.\n> x*2\n\t = 5.");
}

// The value proposed is the variable's own, whole: accepting it unchanged changes nothing.
TEST_F(FrmCal, ModifyProposesTheWholeValue)
{
    calculate("x = 1/3");
    calculate("y = -2e-300");
    // The proposed texts carry every digit needed to give back the same double, so accepting them
    // changes nothing.
    dialogs.input_answers = {"0.3333333333333333", "-2E-300"};
    select_variable("x");
    cal->cmdModifyVar_Click();
    select_variable("y");
    cal->cmdModifyVar_Click();
    ASSERT_EQ(dialogs.inputs.size(), 2u);
    EXPECT_EQ(dialogs.inputs[0].default_text, "0.3333333333333333");
    EXPECT_EQ(dialogs.inputs[1].default_text, "-2E-300");
    // The list shows eight digits at every size, as it does between 1 and 10000.
    calculate("p = 8.314*273.15/0.0224");
    // 8.314 * 273.15 / 0.0224 = 101382.549..., shown to eight significant digits with a leading
    // blank.
    EXPECT_TRUE(variable_lines().contains("p =  101382.55")) << variable_lines().join(u'|').toStdString();
    choose_format("0.00E+00");
    calculate("(x - 1/3) + (y + 2e-300)");
    // Both differences are exactly zero only because x and y came back bit for bit.
    EXPECT_EQ(cal->txtAnswer->text(), "0.00E+00");
}

TEST_F(FrmCal, RemoveAsksFirstAndTakesTheVariableOut)
{
    calculate("x = 1");
    calculate("y = 2");
    // With no row selected no question is asked.
    cal->cmdDeleteVar_Click();  // nothing selected: nothing asked
    EXPECT_TRUE(dialogs.messages.empty());

    select_variable("x");
    cal->cmdDeleteVar_Click();  // unscripted: the default button, No
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Are you sure you want to remove the variable 'x' ?");
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNo);
    // Default button 2 is No; with no answer queued the box takes it and both variables stay.
    EXPECT_EQ(dialogs.messages[0].default_button, 2);
    EXPECT_EQ(cal->lstVars->count(), 2);

    dialogs.message_answers.push_back(kes::MsgResult::Yes);
    select_variable("x");
    cal->cmdDeleteVar_Click();
    EXPECT_EQ(variable_lines(), QStringList{line("y", 2)});
    EXPECT_EQ(cal->lblNum_vars->text(), "1");
    EXPECT_TRUE(cal->expression_changed());
    dialogs.messages.clear();
    // The variable is gone from the evaluator too, not only from the list.
    calculate("x + 1");  // x is gone from the table too
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Syntax Error: variable name not defined 'x'");
}

TEST_F(FrmCal, AFunctionGoesInAtTheCaretWithTheCaretBetweenItsParentheses)
{
    struct Case {
        const char* before;
        int caret;
        const char* after;
        int caret_after;
    };
    // The caret lands after "sqrt(": position 2 + 5 = 7, or 0 + 5 = 5.
    const Case cases[] = {{"2*", 2, "2*sqrt()", 7}, {"1+", 0, "sqrt()1+", 5}, {"", 0, "sqrt()", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        cal->txtExpression->setPlainText(QLatin1String(c.before));
        QTextCursor caret = cal->txtExpression->textCursor();
        caret.setPosition(c.caret);
        cal->txtExpression->setTextCursor(caret);
        cal->lstFuncs->setCurrentItem(cal->lstFuncs->findItems("sqrt()", Qt::MatchExactly).value(0));
        cal->lstFuncs_DblClick();
        EXPECT_EQ(cal->txtExpression->toPlainText(), QLatin1String(c.after));
        EXPECT_EQ(cal->txtExpression->textCursor().position(), c.caret_after);
    }
}

TEST_F(FrmCal, CopiesGoToTheClipboardAsPlainText)
{
    calculate("1+1");
    cal->cmdCopyAll_Click();
    // Copy All turns the history's line ends into CR LF.
    EXPECT_EQ(clipboard.contents, "> 1+1\r\n\t = 2.");  // lines end with CR LF, as in the history
    cal->txtHistory->selectAll();
    cal->cmdCopy_Click();
    EXPECT_EQ(clipboard.contents, "> 1+1\r\n\t = 2.");
    cal->txtAnswer->selectAll();
    // Ctrl+C in the answer box copies its selection.
    kes::test::press_key(cal->txtAnswer, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(clipboard.contents, "2.");

    // Copy with nothing chosen in the history takes the answer; Ctrl+C with nothing selected
    // leaves the clipboard as it was.
    calculate("3*7");
    // With nothing selected in the history, cmdCopy copies the current answer, 21.
    QTextCursor caret = cal->txtHistory->textCursor();
    caret.clearSelection();
    cal->txtHistory->setTextCursor(caret);
    cal->cmdCopy_Click();
    EXPECT_EQ(clipboard.contents, "21.");
    kes::test::press_key(cal->txtHistory, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(clipboard.contents, "21.");

    // Clearing empties both the shown text and the rich body, so the next entry starts a fresh
    // history.
    cal->cmdClearHistory_Click();
    EXPECT_TRUE(history().isEmpty());
    EXPECT_TRUE(cal->history_body().isEmpty());
    calculate("2+2");
    EXPECT_EQ(history(), "> 2+2\n\t = 4.");
}

TEST_F(FrmCal, TheChosenFontGoesToEveryTextBoxAndList)
{
    QFont chosen(QStringLiteral("DejaVu Serif"), 15);
    chosen.setItalic(true);
    // The queued font is the dialog's answer; with the queue empty, the second call behaves as a
    // cancel.
    dialogs.font_answers.push_back(chosen);
    cal->cmdFont_Click();
    for (const QWidget* w : {static_cast<QWidget*>(cal->txtExpression), static_cast<QWidget*>(cal->lstFuncs),
                             static_cast<QWidget*>(cal->txtHistory), static_cast<QWidget*>(cal->lstVars),
                             static_cast<QWidget*>(cal->txtAnswer)}) {
        EXPECT_EQ(w->font().family(), chosen.family());
        EXPECT_EQ(w->font().pointSize(), 15);
        EXPECT_TRUE(w->font().italic());
    }
    cal->cmdFont_Click();  // cancelled: the font stays
    EXPECT_EQ(cal->txtAnswer->font().pointSize(), 15);
}

TEST_F(FrmCal, MoreShowsTheExtraPanelAndWordWrapFollowsItsBox)
{
    const int height = cal->height();
    // More shows tabMore and grows the window; unchecking it gives back exactly the old height.
    cal->chkMore->click();
    EXPECT_TRUE(cal->tabMore->isVisible());
    EXPECT_GT(cal->height(), height);
    cal->chkMore->click();
    EXPECT_FALSE(cal->tabMore->isVisible());
    EXPECT_EQ(cal->height(), height);

    cal->chkWordWrap->click();
    EXPECT_EQ(cal->txtExpression->lineWrapMode(), QTextEdit::NoWrap);
    cal->chkWordWrap->click();
    EXPECT_EQ(cal->txtExpression->lineWrapMode(), QTextEdit::WidgetWidth);
}

TEST_F(FrmCal, ReopeningStartsWithoutVariablesOrHistory)
{
    calculate("x = 5");
    // QPointer becomes null once Exit has closed and deleted the window.
    const QPointer<frmCal> closed = cal;
    cal->cmdExit->click();
    settle();
    EXPECT_TRUE(closed.isNull());
    // Closing the calculator opened this way must not end the program.
    EXPECT_EQ(program_ends, 0);  // not a tool-alone start

    // A new window starts with no variables and no history, so x is unknown again.
    cal = open_tool<frmCal>(WindowKind::Cal);
    EXPECT_EQ(cal->lstVars->count(), 0);
    EXPECT_TRUE(history().isEmpty());
    calculate("x + 1");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Syntax Error: variable name not defined 'x'");
}

}  // namespace
