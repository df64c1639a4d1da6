#include <gtest/gtest.h>

#include "app/NumberCellKeys.h"
#include "platform/Beep.h"
#include "platform/Grid.h"

#include <QToolTip>

namespace {

// The text left by typing each character of keys into an empty cell ("\b" Backspace, "\r" Enter).
QString typed(const char* keys)
{
    QString text;
    for (const char* k = keys; *k; ++k) text = kes::number_cell_key(text, static_cast<unsigned char>(*k)).text;
    return text;
}

TEST(NumberCellKeys, OnlyWhatCanContinueANumberIsTaken)
{
    const struct {
        const char* keys;
        const char* text;
    } cases[] = {
        {"1.5e-3", "1.5e-3"},
        {"1.5.", "1.5"},       // one point
        {"1e5.", "1e5"},       // no point in the exponent
        {"1e5e", "1e5"},       // one exponent
        {"2eE", "2e"},         // the two letters count as one exponent
        {"-", "-"},            // a sign may start the number
        {"1-", "1"},           // but not follow a digit
        {"+", ""},             // "+" only after the exponent letter
        {"1E+5", "1E+5"},
        {"1e-+", "1e-"},
        {"E", ""},             // an exponent needs a digit before it
        {"-.E", "-."},
        {"-.", "-."},          // nothing else is checked while typing
        {"12\b", "1"},
        {"\b\b", ""},
        {"1 a,x/", "1"},       // other characters are ignored
        {"2e\r", "2"},         // Enter drops a trailing exponent letter
        {"2E\r", "2"},
        {"2e5\r", "2e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.keys), QString::fromLatin1(c.text)) << c.keys;
}

// The first key typed into a cell just come to begins a new value when a number can begin with
// it; a key that can only continue a number, and Backspace, edit the text there; a key that fits
// neither is refused and leaves the text.
TEST(NumberCellKeys, TheFirstKeyOfACellBeginsANewValue)
{
    const struct {
        const char* text;
        int key;
        const char* after;
        bool taken;
    } cases[] = {
        {"4", '5', "5", true},    {"4", '-', "-", true},   {"4", '.', ".", true},   {"1.5", '0', "0", true},
        {"4", 'e', "4e", true},   {"4e", '+', "4e+", true}, {"45", 8, "4", true},    {"", '7', "7", true},
        {"4", ',', "4", false},   {"4", '=', "4", false},  {"4E", 'e', "4E", false}, {"4", 1, "4", false},
    };
    for (const auto& c : cases) {
        const kes::NumberCellKey key = kes::number_cell_key(c.text, c.key, true);
        EXPECT_EQ(key.text, QLatin1String(c.after)) << c.text << " " << c.key;
        EXPECT_EQ(key.taken, c.taken) << c.text << " " << c.key;
    }
}

TEST(NumberCellKeys, EnterAloneAsksForTheNextRow)
{
    EXPECT_TRUE(kes::number_cell_key("2e", 13).next_row);
    EXPECT_FALSE(kes::number_cell_key("2", '5').next_row);
    EXPECT_FALSE(kes::number_cell_key("2", 'x').next_row);
}

TEST(NumberCellKeys, TypingIntoTheGridEditsTheCurrentCellAndEnterMovesDownButNotOffTheLastRow)
{
    kes::Grid grid;
    grid.setRows(3);  // rows 1 and 2 below the fixed one
    grid.setCols(3);
    grid.setRow(1);
    grid.setCol(2);
    for (int key : {int('2'), int('e'), 13}) kes::type_into_number_cell(grid, key);
    EXPECT_EQ(grid.TextMatrix(1, 2), "2");
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 2);

    for (int key : {int('7'), int('E'), 13}) kes::type_into_number_cell(grid, key);
    EXPECT_EQ(grid.TextMatrix(2, 2), "7");
    EXPECT_EQ(grid.Row(), 2);  // the last row: Enter stays
    EXPECT_EQ(grid.RowSel(), 2);
}

// Only a key that changed the text makes an unsaved change; the rule's own characters are used
// up, the control character of a Ctrl key travels on to the window.
TEST(NumberCellKeys, TypingTellsWhetherTheCellChangedAndUsesUpOnlyItsOwnCharacters)
{
    kes::Grid grid;
    grid.setRows(3);
    grid.setCols(2);
    grid.setTextMatrix(1, 1, "5");
    const struct {
        int key;
        bool changed;
        int left;  // key_ascii afterwards
        const char* text;
    } cases[] = {
        {'3', true, 0, "53"},  {'.', true, 0, "53."}, {'.', true, 0, "53.."},  // no number: told, and stands
        {8, true, 0, "53."},   {'x', true, 0, "53.x"}, {8, true, 0, "53."},     {19, false, 19, "53."},  // Ctrl+S
        {3, false, 3, "53."},  {27, false, 27, "53."},                                   // Ctrl+C, Esc
    };
    for (const auto& c : cases) {
        int key = c.key;
        EXPECT_EQ(kes::type_into_number_cell(grid, key), c.changed) << c.key;
        EXPECT_EQ(key, c.left) << c.key;
        EXPECT_EQ(grid.TextMatrix(1, 1), QLatin1String(c.text)) << c.key;
    }
}

// A character no number holds stands in the cell as typed ("3,14" never becomes 314) and is told
// beside it with a beep; the characters of a number, and the control keys it leaves to the window,
// say nothing.
TEST(NumberCellKeys, ACharacterNoNumberHoldsStandsAsTypedAndIsToldBesideTheCell)
{
    int beeps = 0;
    kes::set_beeper([&beeps] { ++beeps; });
    kes::Grid grid;
    grid.setRows(3);
    grid.setCols(2);
    grid.show();
    for (int key : {int('3'), int(','), int('1'), int('4'), 19}) kes::type_into_number_cell(grid, key);
    EXPECT_EQ(grid.TextMatrix(1, 1), "3,14");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(QToolTip::text(), kes::key_not_in_number_note(','));
    EXPECT_TRUE(QToolTip::text().startsWith("\",\" is no part of a number: Solve refuses this cell"));
    kes::set_beeper({});
}

// Typing through NumberCellTyping: the first key in a cell just come to replaces its value (4
// corrected to 5 is 5, not 45); the keys after it, Backspace first included, edit it; Enter ends
// the value, on the last row too; a refused first key leaves the next one first.
TEST(NumberCellKeys, TypingReplacesTheValueOfACellJustComeTo)
{
    kes::Grid grid;
    grid.setRows(3);
    grid.setCols(3);
    grid.setTextMatrix(1, 1, "4");
    grid.setTextMatrix(2, 1, "12");
    grid.setTextMatrix(1, 2, "45");
    kes::NumberCellTyping typing(grid);
    grid.setRow(1);
    grid.setCol(1);
    const auto type = [&](const char* keys) {
        for (const char* k = keys; *k; ++k) {
            int key = static_cast<unsigned char>(*k);
            typing.type(key);
        }
    };
    type("5\r");
    EXPECT_EQ(grid.TextMatrix(1, 1), "5");
    EXPECT_EQ(grid.Row(), 2);
    type("\b3");
    EXPECT_EQ(grid.TextMatrix(2, 1), "13");
    type("7");
    EXPECT_EQ(grid.TextMatrix(2, 1), "137");
    type("\r8");  // the last row: Enter stays, and ends the value
    EXPECT_EQ(grid.TextMatrix(2, 1), "8");
    grid.setRow(1);
    grid.setCol(2);
    type(",6");
    EXPECT_EQ(grid.TextMatrix(1, 2), ",6") << "a first key no number begins with replaces the value too";
}

}  // namespace
