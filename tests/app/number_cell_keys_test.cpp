#include <gtest/gtest.h>

#include "app/NumberCellKeys.h"
#include "platform/Grid.h"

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
        {"E", "E"},            // nothing else is checked while typing
        {"-.", "-."},
        {"12\b", "1"},
        {"\b\b", ""},
        {"1 a,x/", "1"},       // other characters are ignored
        {"2e\r", "2"},         // Enter drops a trailing exponent letter
        {"2E\r", "2"},
        {"2e5\r", "2e5"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.keys), QString::fromLatin1(c.text)) << c.keys;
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
        {'3', true, 0, "53"},  {'x', false, 0, "53"}, {'.', true, 0, "53."}, {'.', false, 0, "53."},
        {8, true, 0, "53"},    {19, false, 19, "53"},  // Ctrl+S
        {3, false, 3, "53"},   {27, false, 27, "53"},  // Ctrl+C, Esc
    };
    for (const auto& c : cases) {
        int key = c.key;
        EXPECT_EQ(kes::type_into_number_cell(grid, key), c.changed) << c.key;
        EXPECT_EQ(key, c.left) << c.key;
        EXPECT_EQ(grid.TextMatrix(1, 1), QLatin1String(c.text)) << c.key;
    }
}

}  // namespace
