/*
 * Tests for the Antoine constants window, driven only through its widgets and accessors. Each test
 * gets a freshly opened window from the fixture and enters constants through the entry frame. It
 * then clicks unit radio buttons and checks the equation label or the antoine_a/b/c values. The
 * recorded dialogs, the beep count and the fixture's folder dir_ come from ToolTest and show what
 * the window reported. The tests cover the starting state, the conversion table, reversibility,
 * refusal of bad entries, keyboard handling in the entry, overflow and help.
 */
#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "tests/tools/tool_test_support.h"
#include "tools/frmAnt.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace {

using kes::WindowKind;
using kes::frmAnt;

// Opens one frmAnt before each test; the ASSERT in SetUp stops the test at once if the tool failed
// to open.
class FrmAnt : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        ant = open_tool<frmAnt>(WindowKind::Ant);
        ASSERT_NE(ant, nullptr);
    }

    // New constants typed into the entry and accepted.
    void enter(const QString& a, const QString& b, const QString& c)
    {
        // The entry frame must be opened with cmdABC before its boxes mean anything; OK then
        // accepts them by the same path a user takes.
        ant->cmdABC->click();
        ant->txtA->setText(a);
        ant->txtB->setText(b);
        ant->txtC->setText(c);
        ant->cmdOK->click();
    }

    // The equation as the window displays it, in the chosen base and with its constants formatted.
    QString shown() const { return ant->LblDisplayed->text(); }

    frmAnt* ant = nullptr;
};

// Constants start at 1, 1, 1 with index 1 checked in each group, and the entry frame stays hidden
// until cmdABC opens it.
TEST_F(FrmAnt, StartsFromOnesInMillimetresCelsiusAndBaseTen)
{
    EXPECT_EQ(ant->windowTitle(), "Antoine constants manipulator");
    // A is printed with five decimals, B and C with four.
    EXPECT_EQ(shown(), "log(P)=1.00000+1.0000/(1.0000+t)");
    EXPECT_TRUE(ant->optP[1]->isChecked());
    EXPECT_TRUE(ant->optT[1]->isChecked());
    EXPECT_TRUE(ant->optLog[1]->isChecked());
    EXPECT_FALSE(ant->frameconstants->isVisibleTo(ant));
    enter("2", "-100", "20");
    EXPECT_EQ(shown(), "log(P)=2.00000 -100.0000/(20.0000+t)");  // a blank where "+" would stand
}

// Each case reopens the window so it starts from the defaults, enters constants, clicks one option
// and compares the whole display.
TEST_F(FrmAnt, ConversionsFollowTheTables)
{
    struct Case {
        const char* label;
        const char* a;
        const char* b;
        const char* c;
        int choice_kind;  // 0 pressure, 1 temperature, 2 logarithm
        // Index into optP, optT or optLog; index 1 is the starting unit in each group.
        int choice;
        const char* expected;
    };
    // Worked numbers: deg C to K takes C to 230 - 273.15 = -43.15. Deg C to deg F makes B = 1.8 *
    // -1500 = -2700 and C = 1.8 * 230 - 32 = 382. Deg C to R makes C = 414 - 491.67 = -77.67. mmHg
    // to atm gives A = 1 - log10(760) = -1.88081. Log to ln multiplies A and B by ln 10 = 2.30259.
    const Case cases[] = {
        {"mmHg to atm", "1", "1", "1", 0, 2, "log(P)=-1.88081+1.0000/(1.0000+t)"},
        {"mmHg to Pa", "7", "-1500", "230", 0, 6, "log(P)=9.12490 -1500.0000/(230.0000+t)"},
        {"deg C to K", "1", "-1500", "230", 1, 3, "log(P)=1.00000 -1500.0000/(-43.1500+t)"},
        {"deg C to deg F", "1", "-1500", "230", 1, 2, "log(P)=1.00000 -2700.0000/(382.0000+t)"},
        {"deg C to R", "1", "-1500", "230", 1, 4, "log(P)=1.00000 -2700.0000/(-77.6700+t)"},
        {"log to ln", "1", "1", "1", 2, 2, "ln(P)=2.30259+2.3026/(1.0000+t)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // settle lets the closed window go before the next one opens under the same kind.
        ant->close();
        settle();
        ant = open_tool<frmAnt>(WindowKind::Ant);
        enter(QLatin1String(c.a), QLatin1String(c.b), QLatin1String(c.c));
        QRadioButton* option = c.choice_kind == 0   ? ant->optP[c.choice]
                               : c.choice_kind == 1 ? ant->optT[c.choice]
                                                    : ant->optLog[c.choice];
        // click(), not setChecked(), so the window's click handler runs and converts the
        // constants.
        option->click();
        EXPECT_EQ(shown(), QLatin1String(c.expected));
    }
}

// Every change followed by its reverse gives the constants back, up to the last digits.
TEST_F(FrmAnt, AChangeAndItsReverseReturnTheConstants)
{
    // Non-round constants, so a conversion factor lost on the way back would show.
    enter("7.5", "-1650.3", "230.7");
    const double a = ant->antoine_a();
    const double b = ant->antoine_b();
    const double c = ant->antoine_c();
    // B and C are in the hundreds to thousands, so rounding in the multiply and divide leaves more
    // absolute error than in A; hence the looser tolerance.
    const auto unchanged = [&] {
        EXPECT_NEAR(ant->antoine_a(), a, 1e-12);
        EXPECT_NEAR(ant->antoine_b(), b, 1e-9);
        EXPECT_NEAR(ant->antoine_c(), c, 1e-9);
    };
    // Each pressure unit 1 to 6 is chosen, then the starting unit again; pressure_unit reports the
    // index now in force.
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        ant->optP[p]->click();
        EXPECT_EQ(ant->pressure_unit(), p);
        ant->optP[1]->click();
        unchanged();
    }
    for (int t = 1; t <= 4; ++t) {
        SCOPED_TRACE(t);
        ant->optT[t]->click();
        ant->optT[1]->click();
        unchanged();
    }
    // Base e multiplies A by ln 10. Clicking the already checked option must not apply the factor
    // a second time.
    ant->optLog[2]->click();
    EXPECT_NEAR(ant->antoine_a(), a * std::log(10.0), 1e-9);
    ant->optLog[2]->click();  // the base already chosen: nothing changes
    EXPECT_NEAR(ant->antoine_a(), a * std::log(10.0), 1e-9);
    ant->optLog[1]->click();
    unchanged();
}

// While the entry is open it names the units and equation form in force. The three group boxes are
// disabled so units cannot change under it, and the focus starts in txtA.
TEST_F(FrmAnt, TheEntryBelongsToTheUnitsShownAndTakesNumbersOnly)
{
    ant->optP[3]->click();
    ant->optT[4]->click();
    ant->optLog[2]->click();
    const QString before = shown();
    ant->cmdABC->click();
    EXPECT_TRUE(ant->frameconstants->isVisibleTo(ant));
    EXPECT_EQ(ant->lblUnits->text(), "psi ; R");
    EXPECT_EQ(ant->lblEquation->text(), "ln(P)=A+B/(C+t)");
    for (const QGroupBox* frame : {ant->fraPT[0], ant->fraPT[1], ant->fraLog}) EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(ant->focusWidget(), ant->txtA);

    // A box that is not one number is named with what it holds, and the focus goes to it: "3,5"
    // is not 3, nor an empty box 0.
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* message;
    } refusals[] = {
        {ant->txtB, "abc", "Antoine constant B must be a number.\r<abc> is not a valid number."},
        {ant->txtC, "3,5", "Antoine constant C must be a number.\r<3,5> is not a valid number. "
         "\"3,5\" has a decimal comma; numbers are written with a point: 3.5."},
        {ant->txtA, "7.5.1", "Antoine constant A must be a number.\r<7.5.1> is not a valid number."},
        {ant->txtC, "", "Antoine constant C must be a number."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.typed);
        // All three boxes are reset to a valid "1" so only the box under test is wrong. Clearing
        // txtA's focus lets the focus check prove that the handler moved the focus.
        for (QLineEdit* box : {ant->txtA, ant->txtB, ant->txtC}) box->setText(QStringLiteral("1"));
        r.box->setText(QLatin1String(r.typed));
        ant->txtA->clearFocus();
        // Cleared so the size check counts only the box raised by this OK.
        dialogs.messages.clear();
        ant->cmdOK->click();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, r.message);
        EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
        EXPECT_TRUE(dialogs.messages[0].beep);
        EXPECT_EQ(ant->focusWidget(), r.box);
        EXPECT_TRUE(ant->frameconstants->isVisibleTo(ant));
    }

    // Cancel discards what was typed and refused: the display is as before and the groups are
    // enabled again.
    ant->cmdCancelABC->click();
    EXPECT_FALSE(ant->frameconstants->isVisibleTo(ant));
    EXPECT_EQ(shown(), before);
    for (const QGroupBox* frame : {ant->fraPT[0], ant->fraPT[1], ant->fraLog}) EXPECT_TRUE(frame->isEnabled());
}

// The entry proposes the constants in full, so OK without a change keeps them: A and B in base e
// are ln 10 = 1 / 0.434294481903 and -1500 times it, and a way back to base 10 restores them.
TEST_F(FrmAnt, TheEntryProposesTheConstantsWhole)
{
    // After base e the boxes must hold enough digits for the parsed number to equal the double
    // exactly, so OK without editing changes nothing; C does not depend on the base and stays
    // "230".
    enter("1", "-1500", "230");
    ant->optLog[2]->click();
    ant->cmdABC->click();
    EXPECT_EQ(kes::leading_number(ant->txtA->text()), 1 / 0.434294481903);
    EXPECT_EQ(kes::leading_number(ant->txtB->text()), -1500 / 0.434294481903);
    EXPECT_EQ(ant->txtC->text(), "230");
    ant->cmdOK->click();
    ant->optLog[1]->click();
    ant->cmdABC->click();
    // Dividing and multiplying by the factor leaves only last-digit error, so near, not equal.
    EXPECT_NEAR(kes::leading_number(ant->txtA->text()), 1, 1e-15);
    EXPECT_NEAR(kes::leading_number(ant->txtB->text()), -1500, 1e-12);
}

// Enter in a box of the entry accepts the constants as OK does, and refuses a text that is no
// number the same way; keys go where the focus is after the user's steps.
TEST_F(FrmAnt, EnterInTheEntryAcceptsTheConstants)
{
    ant->cmdABC->click();
    // The window must be active and events processed before key presses reach the focused box.
    ant->activateWindow();
    QCoreApplication::processEvents();
    for (QLineEdit* box : {ant->txtA, ant->txtB, ant->txtC}) {
        box->setFocus(Qt::TabFocusReason);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, box);
        // Ctrl+A selects the box's text so the typing replaces it. txtA gets "abc" and the others
        // "-1500".
        kes::test::press_key(focus, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        kes::test::type_text(focus, box == ant->txtA ? QStringLiteral("abc") : QStringLiteral("-1500"));
    }
    // Return lands in txtC, where the focus ended. Checking A fails, so the frame stays open and
    // the focus moves back to txtA.
    kes::test::press_key(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(kes::test::message_texts(dialogs),
              QStringList{"Antoine constant A must be a number.\r<abc> is not a valid number."});
    EXPECT_TRUE(ant->frameconstants->isVisibleTo(ant));
    ASSERT_EQ(QApplication::focusWidget(), ant->txtA);

    kes::test::press_key(ant->txtA, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    kes::test::type_text(ant->txtA, QStringLiteral("7.5"));
    // Keypad Enter accepts as Return does; C shows the -1500 that was typed.
    kes::test::press_key(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    EXPECT_FALSE(ant->frameconstants->isVisibleTo(ant));
    EXPECT_EQ(shown(), "log(P)=7.50000 -1500.0000/(-1500.0000+t)");

    // Outside the entry Enter does nothing.
    ant->cmdClose->setFocus();
    // Return on a button outside the entry must not close the window.
    kes::test::press_key(ant->cmdClose, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(ant->isVisible());
}

// Escape in the entry cancels it, as its Cancel does: the constants stay as they were.
TEST_F(FrmAnt, EscapeInTheEntryCancelsIt)
{
    const QString before = shown();
    ant->cmdABC->click();
    ant->activateWindow();
    QCoreApplication::processEvents();
    ant->txtB->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), ant->txtB);
    kes::test::press_key(ant->txtB, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    kes::test::type_text(ant->txtB, QStringLiteral("-1500"));
    kes::test::press_key(ant->txtB, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(ant->frameconstants->isVisibleTo(ant));
    EXPECT_EQ(shown(), before);
    // Escape raises no message box, even though the typed text was never checked.
    EXPECT_TRUE(kes::test::message_texts(dialogs).isEmpty());
}

TEST_F(FrmAnt, AChangeThatWouldOverflowBeepsAndKeepsConstantsAndChoice)
{
    // B = 1E308 is near the largest double, so any factor above 1 overflows.
    enter("1", "1E308", "1");
    const QString before = shown();
    // The conversion is refused with one beep. The option snaps back to index 1 and the display is
    // unchanged.
    ant->optT[2]->click();  // B x 1.8
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ant->temperature_unit(), 1);
    EXPECT_TRUE(ant->optT[1]->isChecked());
    EXPECT_EQ(shown(), before);
    // The base change overflows the same way and leaves B exactly as entered.
    ant->optLog[2]->click();  // B / log10(e)
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(ant->log_base(), 1);
    EXPECT_TRUE(ant->optLog[1]->isChecked());
    EXPECT_EQ(ant->antoine_b(), 1E308);
}

TEST_F(FrmAnt, HelpLooksForTheHelpFileBesideTheProgram)
{
    ant->cmdHelp->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The message ends with the help file's path in the fixture's folder dir_.
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(dir_.path() + "/kestrane.chm"));
}

}  // namespace
