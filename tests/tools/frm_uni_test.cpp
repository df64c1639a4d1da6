/*
 * Exercises the unit-conversion window end to end. Each test writes cnvrtcfg.txt into the
 * temporary program folder, opens the window through its window kind, and then drives it. It picks
 * units in the combo boxes, types a number and calls the window's click handlers directly. It then
 * reads back the result box, the history box and the fake clipboard. The scripted dialogs record
 * every message box, so tests check each box's exact text, title and icon without showing it.
 * Windows that refuse to stay are watched through QPointer and settle(), because they go away by
 * deferred deletion rather than at once.
 */
#include <gtest/gtest.h>

#include "app/basGeneral_Lib.h"
#include "platform/Twips.h"
#include "tests/tools/tool_test_support.h"
#include "tools/ToolData.h"
#include "tools/frmAnt.h"
#include "tools/frmUni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

using kes::MsgIcon;
using kes::WindowKind;
using kes::frmUni;

// The example of three temperature units (base K), and a split category.
const QStringList kExample{
    "' units for the tests",
    "Temperature | K | 1 | 0",
    "Temperature | C | 1 | 273.15",
    "",
    "Temperature | R | 1.8 | 0 | degree Rankine",
    "Length | m | 1 | 0",
    "Length | cm | 100 | 0",
    "Temperature | F | 1.8 | 255.37222222222223",
};

// Adds helpers that open the window on given data and drive it as a user would; setup and teardown
// come from ToolTest.
class FrmUni : public ToolTest {
protected:
    frmUni* open_with(const QStringList& lines)
    {
        // Written before open_tool so the window finds the file when it opens.
        put_data_file("cnvrtcfg.txt", lines);
        return open_tool<frmUni>(WindowKind::Uni);
    }

    // Setting the index alone runs none of the window's handlers, so the activated signal is
    // emitted by hand as a user's pick would. If the text is absent, findText gives -1 and the
    // list is left with no current item.
    static void choose(QComboBox* list, const QString& text)
    {
        list->setCurrentIndex(list->findText(text));
        emit list->activated(list->currentIndex());
    }

    // The units are picked first because picking a unit empties the result, as the change test
    // below shows; the number is set and the click comes last.
    static void convert(frmUni* uni, const QString& number, const QString& from, const QString& to)
    {
        choose(uni->cmbUnitBefore, from);
        choose(uni->cmbUnitAfter, to);
        uni->txtNumToConvert->setText(number);
        uni->cmdConvert_Click();
    }

    QString missing_file_text(const QString& reason) const
    {
        // Builds the missing-file box text: the full path in quotes, the reason right after the
        // closing quote, then a second line after a bare CR.
        return '"' + dir_.path() + "/cnvrtcfg.txt\"" + reason + "\rThis option cannot be continued.";
    }
};

TEST_F(FrmUni, ListsTheCategoriesByRunAndTheUnitsOfTheChosenOne)
{
    frmUni* uni = open_with(kExample);
    // Stops the test here if the window did not stay, since open_tool then returns nullptr.
    ASSERT_NE(uni, nullptr);
    EXPECT_EQ(uni->windowTitle(), "Unit conversions");
    // A category in two runs is listed twice; either choice lists all its units.
    EXPECT_EQ(item_texts(uni->cmbTypeOfUnits), QStringList({"Temperature", "Length", "Temperature"}));
    EXPECT_EQ(item_texts(uni->cmbUnitBefore), QStringList({"K", "C", "R", "F"}));
    EXPECT_EQ(uni->cmbUnitBefore->currentText(), "K");
    EXPECT_EQ(uni->cmbUnitAfter->currentText(), "C");
    // The index is set by hand to reach the second Temperature run; choose() could not reach it,
    // since findText returns the first match.
    uni->cmbTypeOfUnits->setCurrentIndex(2);
    emit uni->cmbTypeOfUnits->activated(2);
    EXPECT_EQ(item_texts(uni->cmbUnitAfter), QStringList({"K", "C", "R", "F"}));
    // After a category change, the before list starts at the first unit and the after list at the
    // second, here m and cm, as K and C were above.
    choose(uni->cmbTypeOfUnits, "Length");
    EXPECT_EQ(item_texts(uni->cmbUnitBefore), QStringList({"m", "cm"}));
    EXPECT_EQ(uni->cmbUnitAfter->currentText(), "cm");
}

// The unit lists are wide enough for the longest unit of the file, whichever category shows.
TEST_F(FrmUni, EveryUnitNameShowsWhole)
{
    // The longest name is in Heat, so the Length pass checks that the lists are sized for the
    // whole file, not only for the category shown.
    const QString longest = QStringLiteral("kcal(IT)/(h*m2*K)");
    frmUni* uni = open_with({"Length | m | 1 | 0", "Length | cm | 100 | 0", "Heat | W/(m2*K) | 1 | 0",
                             "Heat | " + longest + " | 0.8598452278589854 | 0"});
    // Measures the edit field that the style leaves inside the combo box's frame, which is the
    // room the item text really has.
    const auto text_room = [](QComboBox* list) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
    };
    for (const char* category : {"Length", "Heat"}) {
        choose(uni->cmbTypeOfUnits, category);
        // A negative number with a three-digit exponent gives the widest result text, so the
        // result box is checked when it is at its fullest.
        convert(uni, "-1.2345678E-300", uni->cmbUnitBefore->itemText(0), uni->cmbUnitAfter->itemText(1));
        for (QComboBox* list : {uni->cmbUnitBefore, uni->cmbUnitAfter})
            EXPECT_GE(text_room(list), list->fontMetrics().horizontalAdvance(longest)) << category;
        // ... and the lists never squeeze the result box below the longest number.
        EXPECT_EQ(uni->txtResult->text().size(), kes::kLongestReportNumberWidth) << category;
        // contentsRect leaves out the frame, so the whole padded result must fit within the inner
        // width.
        EXPECT_GE(uni->txtResult->contentsRect().width(),
                  uni->txtResult->fontMetrics().horizontalAdvance(uni->txtResult->text()))
            << category;
    }
}

TEST_F(FrmUni, ConvertsThroughTheBaseValueAndKeepsAHistory)
{
    struct Case {
        const char* number;
        const char* from;
        const char* to;
        double result;
    };
    // The expected values fit base = number / factor + offset and result = (base − offset) ×
    // factor. For example, 212 F gives 212/1.8 + 255.3722 = 373.15, and subtracting 273.15 for C
    // gives 100. Likewise 1e3 R gives 555.56 K.
    const Case cases[] = {
        {"100", "C", "R", 671.67},  // base value 373.15, times 1.8
        {"212", "F", "C", 100},
        {"-40", "C", "F", -40},
        {" 12 ", "K", "K", 12},     // blanks around a number are accepted
        {"1e3", "R", "K", 1000 / 1.8},
    };
    frmUni* uni = open_with(kExample);
    QStringList expected_history;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        convert(uni, QLatin1String(c.number), QLatin1String(c.from), QLatin1String(c.to));
        // Reads the number at the start of the padded result text, so the shown rounding is
        // compared within the tolerance below.
        const double shown = kes::leading_number(uni->txtResult->text());
        // The max keeps the tolerance at 1e-4 absolute for results near zero and makes it relative
        // above 1.
        EXPECT_NEAR(shown, c.result, 1e-4 * std::max(1.0, std::abs(c.result)));
        // A history line joins the number as typed (blanks kept), the unit, and the padded
        // formatted result, such as "100 C =  671.67    R".
        expected_history << QLatin1String(c.number) + ' ' + c.from + " = " + kes::format_number(c.result) + ' ' + c.to;
    }
    // None of these conversions may raise a box.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(expected_history.first(), "100 C =  671.67    R");
    EXPECT_EQ(uni->txtResults->toPlainText(), expected_history.join('\n'));
}

// With the delivered units: 1 atm is 101325 Pa by definition, and the box, the history and the
// copies show it so, as they show a value below 10000 with all its digits.
TEST_F(FrmUni, TheDeliveredPressuresKeepTheirDigitsShownAndCopied)
{
    QStringList delivered;
    // Reads the delivered data file itself, so this test follows any change to its pressure units.
    ASSERT_TRUE(kes::read_tool_data_file(QLatin1String(KES_DATA_DIR "/cnvrtcfg.txt"), delivered));
    frmUni* uni = open_with(delivered);
    // Pressure is chosen first, so the unit names below are found in both lists.
    choose(uni->cmbTypeOfUnits, "Pressure");
    const struct Case {
        const char* number;
        const char* from;
        const char* to;
        // The trimmed result text. These cases keep eight significant digits: 12.3456789 MPa
        // rounds to 12345679 Pa, and 1 Pa shows as 9.8692327E-06 atm.
        const char* shown;
    } cases[] = {
        {"1", "atm", "Pa", "101325"},
        {"1", "atm", "mbar", "1013.25"},
        {"1", "Pa", "atm", "9.8692327E-06"},  // 1 / 101325
        {"760", "torr", "Pa", "101325"},
        {"12.3456789", "MPa", "Pa", "12345679"},
    };
    for (const Case& c : cases) {
        convert(uni, QLatin1String(c.number), QLatin1String(c.from), QLatin1String(c.to));
        EXPECT_EQ(uni->txtResult->text().trimmed(), QLatin1String(c.shown)) << c.number << ' ' << c.from;
        // The history line must carry the result box's text unchanged, padding and all.
        EXPECT_TRUE(uni->txtResults->toPlainText().endsWith(QStringLiteral(" = ") + uni->txtResult->text() + u' ' + c.to))
            << c.number << ' ' << c.from;
    }

    convert(uni, "1", "atm", "Pa");
    uni->cmdCopy_Click();  // nothing chosen in the history: the result
    // Copy puts the result on the clipboard without its padding.
    EXPECT_EQ(clipboard.contents, "101325");
    uni->txtResult->selectAll();
    // Ctrl+C in the result box copies the selected text with its padding, hence the trim.
    kes::test::press_key(uni->txtResult, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(clipboard.contents.trimmed(), "101325");
    uni->cmdCopyAll_Click();
    // Copy all ends with the latest history line, in the same padded form.
    EXPECT_TRUE(clipboard.contents.endsWith("1 atm =  101325    Pa")) << clipboard.contents.toStdString();
}

// A line of the data file whose factor or offset is no number is left out, and opening the window
// says which: the other units convert as ever.
TEST_F(FrmUni, UnitsWhoseNumbersAreNoNumbersAreLeftOutAndTold)
{
    QStringList lines = kExample;
    // "3,28" has a decimal comma and "1000x" has trailing letters; neither reads as a number as a
    // whole.
    lines << "Length | ft | 3,28 | 0" << "Length | mm | 1000x | 0";
    frmUni* uni = open_with(lines);
    // One box lists every left-out line in file order, each after a CR.
    expect_one_box("Some units of cnvrtcfg.txt are left out:\r'ft' of Length: its factor \"3,28\" is not a number\r"
                   "'mm' of Length: its factor \"1000x\" is not a number",
                   "Kestrane Guide", MsgIcon::Exclamation);
    choose(uni->cmbTypeOfUnits, "Length");
    // Both bad Length lines are gone, while m and cm remain.
    EXPECT_EQ(item_texts(uni->cmbUnitBefore), (QStringList{"m", "cm"}));
}

TEST_F(FrmUni, ANumberOnlyAndTheResultGoesWithEveryChange)
{
    frmUni* uni = open_with(kExample);
    // "12 m" carries a unit and is refused rather than read as 12.
    convert(uni, "12 m", "C", "R");
    expect_one_box("Must be numeric value !\r<12 m> is not a valid number.", "Kestrane 5", MsgIcon::None);
    dialogs.messages.clear();
    // A decimal comma adds a hint giving the same number written with a point.
    convert(uni, "3,26", "C", "R");
    expect_one_box("Must be numeric value !\r<3,26> is not a valid number. "
                   "\"3,26\" has a decimal comma; numbers are written with a point: 3.26.", "Kestrane 5", MsgIcon::None);
    dialogs.messages.clear();
    // Empty input gets only the first line of the message.
    convert(uni, "", "C", "R");
    expect_one_box("Must be numeric value !", "Kestrane 5", MsgIcon::None);
    // Refused input leaves the result empty and adds nothing to the history.
    EXPECT_TRUE(uni->txtResult->text().isEmpty());
    EXPECT_TRUE(uni->txtResults->toPlainText().isEmpty());

    // Enter in the number box converts; any other key there empties the result.
    uni->txtNumToConvert->setText("100");
    // Enter converts 100 C to R, the units that the last convert call chose.
    kes::test::press_key(uni->txtNumToConvert, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(uni->txtResult->text(), kes::format_number(671.67));
    EXPECT_EQ(uni->txtNumToConvert->text(), "100");
    // Typing a digit changes the number, so the old result is cleared.
    kes::test::press_key(uni->txtNumToConvert, Qt::Key_0, Qt::NoModifier, "0");
    EXPECT_TRUE(uni->txtResult->text().isEmpty());

    // For each list in turn, a conversion fills the result and then activating an item in that
    // list empties it.
    for (QComboBox* list : {uni->cmbUnitBefore, uni->cmbUnitAfter, uni->cmbTypeOfUnits}) {
        uni->cmdConvert_Click();
        ASSERT_FALSE(uni->txtResult->text().isEmpty());
        choose(list, list->itemText(0));
        EXPECT_TRUE(uni->txtResult->text().isEmpty());
    }
    EXPECT_EQ(uni->txtResults->toPlainText().count('\n'), 3);  // four conversions stay in the history
}

TEST_F(FrmUni, TheHistoryGrowsWhileHiddenAndIsCopied)
{
    frmUni* uni = open_with(kExample);
    // isVisibleTo(uni) judges the history against the window, so it reads as hidden even while the
    // window is shown.
    EXPECT_FALSE(uni->txtResults->isVisibleTo(uni));
    // These conversions are recorded while the history is hidden.
    convert(uni, "1", "K", "C");
    convert(uni, "2", "K", "C");
    // Showing the history makes the window taller than its base height, kHeight in twips converted
    // to pixels.
    uni->chkHistory->click();
    EXPECT_TRUE(uni->txtResults->isVisibleTo(uni));
    EXPECT_GT(uni->height(), kes::twips_to_pixels(frmUni::kHeight));
    EXPECT_EQ(uni->txtResults->toPlainText(), "1 K = -272.15    C\n2 K = -271.15    C");

    // Copied, the lines end with CR LF, as the history's lines do.
    const QString copied = "1 K = -272.15    C\r\n2 K = -271.15    C";
    uni->cmdCopyAll_Click();
    EXPECT_EQ(clipboard.contents, copied);
    // Copy with the whole history selected gives the same CR LF text as Copy all.
    uni->txtResults->selectAll();
    uni->cmdCopy_Click();
    EXPECT_EQ(clipboard.contents, copied);
    kes::test::press_key(uni->txtResults, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(clipboard.contents, copied);
    // Ctrl+C in the result box copies only the result, padded as format_number gives it.
    uni->txtResult->selectAll();
    kes::test::press_key(uni->txtResult, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(clipboard.contents, kes::format_number(-271.15));

    // Copy with nothing chosen in the history takes the result; Ctrl+C with nothing selected
    // leaves the clipboard as it was.
    QTextCursor caret = uni->txtResults->textCursor();
    caret.clearSelection();
    uni->txtResults->setTextCursor(caret);
    uni->cmdCopy_Click();
    EXPECT_EQ(clipboard.contents, "-271.15");
    kes::test::press_key(uni->txtResults, Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(clipboard.contents, "-271.15");

    uni->cmdClear_Click();
    EXPECT_TRUE(uni->txtResults->toPlainText().isEmpty());
    // Unticking hides the history again.
    uni->chkHistory->click();
    EXPECT_FALSE(uni->txtResults->isVisibleTo(uni));
}

TEST_F(FrmUni, WithoutItsFileTheWindowSaysSoAndDoesNotStay)
{
    // No data file was written, so the window shows a critical box and deletes itself; the
    // QPointer becomes null once settle runs the deferred deletion.
    const QPointer<frmUni> uni = open_tool<frmUni>(WindowKind::Uni);
    expect_one_box(missing_file_text(" file not found."), "WinKestrane Guide", MsgIcon::Critical);
    settle();
    EXPECT_TRUE(uni.isNull());
}

// Files that break the file's rules still give a working window, or the missing-file box.
TEST_F(FrmUni, DataBreakingTheRulesFailsNowhere)
{
    // More than 200 units in one category: all of them are listed.
    QStringList many;
    // Unit ui has factor i: 1 u1 gives base 1, and times 250 that is 250 u250.
    for (int i = 1; i <= 250; ++i) many << QStringLiteral("Count | u%1 | %1 | 0").arg(i);
    frmUni* uni = open_with(many);
    EXPECT_EQ(uni->cmbUnitAfter->count(), 250);
    convert(uni, "1", "u1", "u250");
    EXPECT_EQ(uni->txtResult->text(), kes::format_number(250));
    // Closed and settled before the next file is written and opened.
    uni->close();
    settle();

    // A one-unit category converts the unit to itself; a line whose factor reads as 0 is
    // skipped rather than dividing by it.
    uni = open_with({"Alone | a | 2 | 0", "Zero | z0 | 0 | 0", "Zero | zx | abc | 0", "Zero | z1 | 1 | 0"});
    // Alone has one unit, so both lists show it.
    EXPECT_EQ(item_texts(uni->cmbTypeOfUnits), QStringList({"Alone", "Zero"}));
    EXPECT_EQ(uni->cmbUnitBefore->currentText(), "a");
    EXPECT_EQ(uni->cmbUnitAfter->currentText(), "a");
    convert(uni, "7", "a", "a");
    EXPECT_EQ(uni->txtResult->text(), kes::format_number(7));
    choose(uni->cmbTypeOfUnits, "Zero");
    EXPECT_EQ(item_texts(uni->cmbUnitBefore), QStringList({"z1"}));
    uni->close();
    settle();

    // The same unit name in two categories: each category converts with its own factor.
    uni = open_with({"Speed | m/s | 1 | 0", "Speed | x | 2 | 0", "Other | y | 1 | 0", "Other | x | 10 | 0"});
    choose(uni->cmbTypeOfUnits, "Other");
    convert(uni, "1", "y", "x");
    EXPECT_EQ(uni->txtResult->text(), kes::format_number(10));
}

TEST_F(FrmUni, AFileWithoutUnitsIsTreatedAsMissing)
{
    // A comment, a blank line and a factor-0 line leave no units, so the missing-file box shows
    // with the reason " holds no units.".
    const QPointer<frmUni> uni = open_with({"' only a comment", "", "Zero | z | 0 | 0"});
    EXPECT_EQ(message_texts(), QStringList{missing_file_text(" holds no units.")});
    settle();
    EXPECT_TRUE(uni.isNull());
}

TEST_F(FrmUni, AnOverflowingResultIsRefusedAndNotAddedToTheHistory)
{
    // 1E200 small divided by its factor 1E-300 gives a base beyond the range of a double, so the
    // box shows and nothing is recorded.
    frmUni* uni = open_with({"Huge | small | 1E-300 | 0", "Huge | big | 1E300 | 0"});
    convert(uni, "1E200", "small", "big");
    expect_one_box("Overflow", "Kestrane Guide", MsgIcon::Critical);
    EXPECT_TRUE(uni->txtResult->text().isEmpty());
    EXPECT_TRUE(uni->txtResults->toPlainText().isEmpty());
}

TEST_F(FrmUni, OddFilesAreReadOrRefusedWithoutHarm)
{
    struct Case {
        const char* label;
        QByteArray bytes;
        QStringList categories;  // empty: the window does not stay
    };
    QByteArray binary;
    // 4096 bytes from a fixed formula, the same on every run; the test assumes nothing about what
    // they read as.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 73 + 11) % 256);
    // CR-only line ends still split the lines, and a Windows-1252 byte still gives a unit. In the
    // range case, a and b are refused while c keeps Big listed.
    const Case cases[] = {
        {"empty", "", {}},
        {"CR only", "T | K | 1 | 0\rT | C | 1 | 273.15\r", {"T"}},
        {"Windows-1252", "Temp | K | 1 | 0\r\nTemp | \xB0" "C | 1 | 273.15\r\n", {"Temp"}},
        {"numbers beyond range", "Big | a | 1E999 | 0\r\nBig | b | 1 | 1E999\r\nBig | c | 1 | 0\r\n", {"Big"}},
        {"binary", binary, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs.messages.clear();
        // Writes raw bytes, bypassing put_data_file's UTF-8 encoding and CR LF line ends.
        write_temp_file("cnvrtcfg.txt", c.bytes);
        const QPointer<frmUni> uni = open_tool<frmUni>(WindowKind::Uni);
        settle();
        if (c.categories.isEmpty()) {
            // Either some lines read as units, or the box says there are none and the window goes.
            if (uni)
                EXPECT_GT(uni->cmbTypeOfUnits->count(), 0);
            else
                EXPECT_EQ(message_texts(), QStringList{missing_file_text(" holds no units.")});
        } else {
            ASSERT_FALSE(uni.isNull());
            EXPECT_EQ(item_texts(uni->cmbTypeOfUnits), c.categories);
        }
        // Each window is closed and settled, so the next case opens on the next file.
        if (uni) uni->close();
        settle();
    }
    // The byte is checked again outside the loop: it must come through as the degree sign.
    write_temp_file("cnvrtcfg.txt", "Temp | K | 1 | 0\r\nTemp | \xB0" "C | 1 | 273.15\r\n");
    frmUni* uni = open_tool<frmUni>(WindowKind::Uni);
    EXPECT_EQ(item_texts(uni->cmbUnitBefore), QStringList({"K", QString::fromUtf8("\u00B0C")}));
}

TEST_F(FrmUni, TheAntoineLabelShowsTheAntoineWindow)
{
    frmUni* uni = open_with(kExample);
    // A left-button release at (2,2), inside the label, with no button still held.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(uni->lblAntoine, &click);
    // The Antoine window is its kind's default window; after the click both it and this window are
    // visible.
    auto* antoine = qobject_cast<kes::frmAnt*>(kes::default_window(WindowKind::Ant));
    ASSERT_NE(antoine, nullptr);
    EXPECT_TRUE(antoine->isVisible());
    EXPECT_TRUE(uni->isVisible());
}

}  // namespace
