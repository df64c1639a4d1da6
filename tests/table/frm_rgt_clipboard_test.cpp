#include "tests/table/table_test_support.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <functional>

#include "platform/Twips.h"

namespace {

using kes::frmRGT;
using kes::MsgResult;

const QString kInvalidNotice = "Invalid numerical data cells were detected.";
// The notice with the line that names the first refused field where it now stands.
QString invalid_notice(const QString& first) { return kInvalidNotice + '\r' + first; }
const QString kFormulaNotice = "Some destination cells contain formulas that can not be modified.\rNote that some "
                               "data has not been pasted in this action.";

class FrmRgtClipboard : public TableWindowTest {
protected:
    void paste(frmRGT& w, const QString& text)
    {
        clipboard.contents = text;
        w.mnuEditItem_Click(2);
    }
};

TEST_F(FrmRgtClipboard, CopyPutsTheBlockAsTabbedLinesAndLeavesTheTableSaved)
{
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"1", "", "3"}, {"4", "5", "6"}});
    w->set_regre_was_initialized(true);
    select(*w, 2, 3, 1, 1);  // dragged up and to the left
    w->mnuEditItem_Click(1);
    EXPECT_EQ(clipboard.contents, "1\t\t3\r\n4\t5\t6");
    EXPECT_TRUE(w->table_saved());
    EXPECT_FALSE(w->regre_was_initialized());

    select(*w, 2, 2, 2, 2);
    w->mnuEditItem_Click(1);
    EXPECT_EQ(clipboard.contents, "5");

    columns(*w, {"a", "b", "c"});
    select(*w, 1, 2, 2, 3);
    w->mnuEditItem_Click(5);
    EXPECT_EQ(clipboard.contents, "b\tc\r\n\t3\r\n5\t6");
}

TEST_F(FrmRgtClipboard, PastedBlocksStartAtTheSelectionsTopLeftCornerAndAreSelected)
{
    frmRGT* w = new_window();
    put(*w, 3, 1, {{"", "", "below"}});
    select(*w, 1, 2, 1, 2);
    paste(*w, "1\t2\r\n3\t4\r\n");
    EXPECT_EQ(row_texts(*w, 1, 1, 3), QStringList({"", "1", "2"}));
    EXPECT_EQ(row_texts(*w, 2, 1, 3), QStringList({"", "3", "4"}));
    EXPECT_EQ(w->grdMain->TextMatrix(3, 3), "below");
    EXPECT_EQ(w->grdMain->Row(), 1);
    EXPECT_EQ(w->grdMain->Col(), 2);
    EXPECT_EQ(w->grdMain->RowSel(), 2);
    EXPECT_EQ(w->grdMain->ColSel(), 3);
    EXPECT_TRUE(dialogs.messages.empty());

    // A selection made leftwards and upwards lays the block out from its top-left corner too.
    select(*w, 6, 4, 5, 2);
    paste(*w, "a\tb\r\nc\td");
    EXPECT_EQ(row_texts(*w, 5, 2, 3), QStringList({"a", "b"}));
    EXPECT_EQ(row_texts(*w, 6, 2, 3), QStringList({"c", "d"}));
    EXPECT_EQ(w->grdMain->RowSel(), 6);
    EXPECT_EQ(w->grdMain->ColSel(), 3);
}

TEST_F(FrmRgtClipboard, EveryLineEndEndsARowAndFormulaColumnsKeepTheirCells)
{
    for (const char* line_end : {"\r\n", "\r", "\n"}) {
        frmRGT* w = new_window();
        columns(*w, {"A", "F", "B"}, {"", "A * 2", ""});
        put(*w, 1, 2, {{"f1"}, {"f2"}});
        dialogs.messages.clear();
        paste(*w, QStringLiteral("1\t9\t 12 %1abc\t9\t 3 ").arg(QLatin1String(line_end)));
        EXPECT_EQ(row_texts(*w, 1, 1, 3), QStringList({"1", "2.", "12"})) << line_end;
        // "abc" made the row's formula fail; the last field keeps its blanks.
        EXPECT_EQ(row_texts(*w, 2, 1, 3), QStringList({"abc", "$Err!", " 3 "})) << line_end;
        EXPECT_EQ(message_texts(), QStringList({invalid_notice("Row 2 of column 'A' holds \"abc\"."), kFormulaNotice}))
            << line_end;
        EXPECT_EQ(dialogs.messages[1].icon, kes::MsgIcon::Exclamation);

        // A field that is no number is told of also when its cell is a formula cell.
        dialogs.messages.clear();
        select(*w, 3, 1, 3, 1);
        paste(*w, QStringLiteral("5	q%1").arg(QLatin1String(line_end)));
        EXPECT_EQ(row_texts(*w, 3, 1, 2), QStringList({"5", "10."})) << line_end;
        EXPECT_EQ(message_texts(), QStringList({invalid_notice("Row 3 of column 'F' holds \"q\"."), kFormulaNotice}))
            << line_end;
        delete w;
    }
}

// The last field of a text without a line end (one value copied from a browser) is written as it
// stands, and told of like any other field when it is no number.
TEST_F(FrmRgtClipboard, LastFieldsAndEmptyTextsFollowTheirOwnRules)
{
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"x", "y"}});
    const QString comma = "Row 1 of column '%1' holds \"3,26\", which has a decimal comma; numbers are written "
                          "with a point: 3.26.";
    const struct {
        const char* text;
        const char* row_1;  // cells 1 and 2 of row 1, joined by "|"
        QString told;       // the line after the notice; none when nothing is told
    } cases[] = {
        {"3,26", "3,26|y", comma.arg("C01")},
        {"abc", "abc|y", "Row 1 of column 'C01' holds \"abc\"."},
        {" 12 ", " 12 |y", {}},
        {"1\t3,26", "1|3,26", comma.arg("C02")},
        {"2\t 5 ", "2| 5 ", {}},
        {"1e3", "1e3| 5 ", {}},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        select(*w, 1, 1, 1, 1);
        paste(*w, c.text);
        EXPECT_EQ(row_texts(*w, 1, 1, 2).join(u'|'), c.row_1) << c.text;
        EXPECT_EQ(message_texts(), c.told.isEmpty() ? QStringList{} : QStringList{invalid_notice(c.told)}) << c.text;
    }
    put(*w, 1, 1, {{"abc", "y"}});
    dialogs.messages.clear();
    paste(*w, "");
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "");  // an empty text empties the cell
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "y");
}

// Lines copied from a text editor with commas or semicolons between their values, and no tab:
// the paste stays as it was (each line whole in one cell), and its box says that columns are
// separated by tabs. A lone comma in one value may be a decimal comma, and a text with a tab has
// its columns: neither is told about tabs. Ctrl+V as the keyboard sends it to the grid.
TEST_F(FrmRgtClipboard, LinesWithoutTabsAreToldThatTabsSeparateColumns)
{
    const auto tabs_note = [](const QString& first, const char* marks) {
        return invalid_notice(first) + "\rColumns are separated by tabs: the pasted text holds none, so each of its "
                                       "lines went whole into one cell (its " + marks + " do not separate columns).";
    };
    const QString comma = "\"3,26\", which has a decimal comma; numbers are written with a point: 3.26.";
    const struct {
        const char* text;
        QStringList column_1;  // rows 1 to 3
        QString told;
    } cases[] = {
        {"f,A,B\r\n1000,2.5,3\r\n31000,,4\r\n", {"f,A,B", "1000,2.5,3", "31000,,4"},
         tabs_note("3 cells hold no number; the first, row 1 of column 'C01', holds \"f,A,B\".", "commas")},
        {"1;2\n3;4", {"1;2", "3;4", ""},
         tabs_note("2 cells hold no number; the first, row 1 of column 'C01', holds \"1;2\".", "semicolons")},
        {"1,5;2\r\n3", {"1,5;2", "3", ""},
         tabs_note("Row 1 of column 'C01' holds \"1,5;2\".", "commas and semicolons")},
        {"1,2,3", {"1,2,3", "", ""}, tabs_note("Row 1 of column 'C01' holds \"1,2,3\".", "commas")},
        {"3,26\r\n4,5\r\n", {"3,26", "4,5", ""},
         tabs_note("2 cells hold no number; the first, row 1 of column 'C01', holds " + comma, "commas")},
        {"3,26", {"3,26", "", ""}, invalid_notice("Row 1 of column 'C01' holds " + comma)},
        {"a,b\tc\r\n", {"a,b", "", ""},
         invalid_notice("2 cells hold no number; the first, row 1 of column 'C01', holds \"a,b\".")},
        {"abc\r\ndef\r\n", {"abc", "def", ""},
         invalid_notice("2 cells hold no number; the first, row 1 of column 'C01', holds \"abc\".")},
        {"1\r\n2\r\n", {"1", "2", ""}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        frmRGT* w = new_window();
        select(*w, 1, 1, 1, 1);
        w->activateWindow();
        w->grdMain->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w->grdMain->focusProxy());
        clipboard.contents = QString::fromLatin1(c.text);
        dialogs.messages.clear();
        kes::test::press_key(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier, "\x16");
        QStringList column_1;
        for (int r = 1; r <= 3; ++r) column_1 << w->grdMain->TextMatrix(r, 1);
        EXPECT_EQ(column_1, c.column_1);
        EXPECT_EQ(message_texts(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        delete w;
    }
}

TEST_F(FrmRgtClipboard, APasteBeyondTheTableMakesItGrowToHoldTheWholeBlock)
{
    frmRGT* w = new_window();
    select(*w, 4, 30, 4, 30);
    paste(*w, "1\t2\t3");
    EXPECT_EQ(row_texts(*w, 4, 30, 32), QStringList({"1", "2", "3"}));
    EXPECT_EQ(row_texts(*w, 0, 31, 32), QStringList({"C31", "C32"}));
    EXPECT_EQ(w->grdMain->ColWidth(32), frmRGT::kDataColWidth);
    EXPECT_EQ(w->col_transpose_count(), 32);
    EXPECT_EQ(w->grdMain->ColSel(), 32);
    EXPECT_TRUE(dialogs.messages.empty());

    // A block ten times the table's rows, as a large copied range.
    QString block;
    for (int r = 1; r <= 3000; ++r) block += QStringLiteral("%1\t%2\r\n").arg(r).arg(r * 0.5);
    select(*w, 2, 1, 2, 1);
    paste(*w, block);
    EXPECT_EQ(w->grdMain->Rows(), 3002);
    EXPECT_EQ(row_texts(*w, 3001, 0, 2), QStringList({"3001", "3000", "1500"}));
    EXPECT_EQ(w->grdMain->RowSel(), 3001);
    EXPECT_TRUE(dialogs.messages.empty());

    // Beyond the cells a table may hold nothing is written, and the box says the sizes.
    const QString too_long = QStringLiteral("7\n").repeated(600000);
    w->set_table_saved(true);
    paste(*w, too_long);
    EXPECT_TRUE(w->table_saved()) << "nothing was pasted";
    EXPECT_EQ(w->grdMain->Rows(), 3002);
    EXPECT_EQ(w->grdMain->TextMatrix(2, 1), "1");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "The clipboard holds 600000 rows and 1 column: pasted from row 2, column 1 it would make a table of "
              "600001 rows and 32 columns, more than the 16777216 cells a table may hold. Nothing was pasted.");
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Exclamation);
}

TEST_F(FrmRgtClipboard, CutAndClearEmptyOnlyDataCellsAndRecomputeTheirRows)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "F", "B"}, {"", "A + 1", ""});
    put(*w, 1, 1, {{"1", "2.", "x"}, {"2", "3.", "y"}});
    select(*w, 1, 1, 1, 3);
    w->mnuEditItem_Click(0);
    // F was recomputed (emptied) when A was cut, before it was copied.
    EXPECT_EQ(clipboard.contents, "1\t\tx");
    EXPECT_EQ(row_texts(*w, 1, 1, 3), QStringList({"", "", ""}));

    select(*w, 2, 1, 2, 3);
    w->mnuEditItem_Click(3);
    EXPECT_EQ(row_texts(*w, 2, 1, 3), QStringList({"", "", ""}));
    EXPECT_EQ(clipboard.contents, "1\t\tx");  // Clear leaves the clipboard alone
    EXPECT_FALSE(w->table_saved());

    // Emptying cells that are empty already, or pasting the texts the cells hold, changes nothing.
    w->set_table_saved(true);
    for (const int command : {0, 3, 2}) {
        select(*w, 1, 1, 2, 3);
        w->mnuEditItem_Click(command);
        EXPECT_TRUE(w->table_saved()) << command;
    }
}

// An accepted number of digits recomputes every formula cell; Cancel (an empty answer) and a
// refused answer end the command with the table as it was.
TEST_F(FrmRgtClipboard, CalcDigitsAcceptsEightToTwentyTwoAndRecomputesOnlyWhenAccepted)
{
    const struct Case {
        const char* answer;
        int digits;
        bool refused;
        const char* held = "";  // what the refusal says the answer holds, when it is no number
    } cases[] = {{"8", 8, false},
                 {"22", 22, false},
                 {"10.5", 10, false},
                 {"11.5", 12, false},
                 {"7", 12, true},
                 {"23", 12, true},
                 {"22.4", 12, true},
                 {"abc", 12, true, "\r<abc> is not a valid number."},
                 {"", 12, false},
                 // The whole answer is the number: " 9 x" is not 9, nor "9,5" 9.
                 {" 9 x", 12, true, "\r<9 x> is not a valid number."},
                 {"9,5", 12, true, "\r<9,5> is not a valid number. "
                  "\"9,5\" has a decimal comma; numbers are written with a point: 9.5."},
                 {" 9 ", 9, false},
                 {"1e999", 9, true, "\r<1e999> is beyond the range of numbers."}};
    frmRGT* w = new_window();
    columns(*w, {"A", "F"}, {"", "A / 3"});
    for (const Case& c : cases) {
        dialogs.messages.clear();
        put(*w, 1, 1, {{"1", "stale"}});
        dialogs.input_answers = {c.answer};
        w->mnuFormatItem_Click(4);
        EXPECT_EQ(w->calc_num_digits(), c.digits) << c.answer;
        const bool cancelled = QString(c.answer).isEmpty();
        EXPECT_EQ(w->grdMain->TextMatrix(1, 2) == "stale", cancelled || c.refused) << c.answer;
        EXPECT_EQ(dialogs.messages.size(), c.refused ? 1u : 0u) << c.answer;
        if (c.refused) {
            EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Number of digits must be in the interval: 8 < n < 22") +
                                                    QLatin1String(c.held));
            EXPECT_EQ(dialogs.inputs.back().default_text, c.answer);  // asked again as typed
        }
    }
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter number of digits to represent calculated values. \r8 < n < 22");
    EXPECT_EQ(dialogs.inputs[0].title, "KESTRANE");
    EXPECT_EQ(dialogs.inputs[0].default_text, "10");
    // The correction typed over a refused answer is taken.
    dialogs.input_answers = {"9,5", "9"};
    w->mnuFormatItem_Click(4);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "0.3333333");
}

TEST_F(FrmRgtClipboard, NumberPatternsRewriteOnlyNumbersAndOnlyOnYes)
{
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"2.5", "$Err!", "", "1.23E-04"}});
    select(*w, 1, 1, 1, 4);
    dialogs.message_answers = {MsgResult::No};
    w->mnuFormatItem_Click(6);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "2.5");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Data values may change or lose accuracy ! Do you want to continue ?");
    EXPECT_EQ(dialogs.messages[0].title, "KESTRANE");
    EXPECT_EQ(dialogs.messages[0].default_button, 2);

    w->set_table_saved(true);
    dialogs.message_answers = {MsgResult::Yes};
    w->mnuFormatItem_Click(6);
    EXPECT_EQ(row_texts(*w, 1, 1, 4), QStringList({"2.500", "$Err!", "", "0.000"}));
    EXPECT_TRUE(w->table_saved());
    put(*w, 1, 1, {{"12345.678", "", "", "1.23E-04"}});
    dialogs.message_answers = {MsgResult::Yes, MsgResult::Yes};
    select(*w, 1, 4, 1, 4);
    w->mnuFormatItem_Click(12);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 4), "1.23000E-04");
    select(*w, 1, 1, 1, 1);
    w->mnuFormatItem_Click(10);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "1.235E+04");
}

// A cell never shows part of its number as if it were the number: the column grows to the
// widest text that a format, a recomputation with more digits or a paste puts into it.
TEST_F(FrmRgtClipboard, ColumnsGrowToShowEveryNumberWrittenIntoThemWhole)
{
    const auto yes_to_format = [this](int item) {
        return [this, item](frmRGT& w) {
            dialogs.message_answers = {MsgResult::Yes};
            w.mnuFormatItem_Click(item);
        };
    };
    const QString long_number = "-1.2345678901234567890123456789E-200";
    const struct Case {
        const char* label;
        std::function<void(frmRGT&)> action;
        int row, col;
        QString text;  // of that cell afterwards
    } cases[] = {
        {"0.000E+00", yes_to_format(10), 1, 1, "1.000E+300"},
        {"0.000", yes_to_format(6), 1, 1, "1" + QString(300, u'0') + ".000"},
        {"Calc digits 22",
         [this](frmRGT& w) {
             dialogs.input_answers = {"22"};
             w.mnuFormatItem_Click(4);
         },
         2, 2, "0.0000000000" + QString(15, u'3')},  // all the digits a double holds
        {"paste", [&](frmRGT& w) { paste(w, long_number + "\t"); }, 1, 1, long_number},
        // Typed straight into the cell, as the keyboard sends the keys, without the editor box.
        {"typed into the cell",
         [](frmRGT& w) {
             select(w, 3, 1, 3, 1);
             w.grdMain->setFocus();
             for (const QChar c : QStringLiteral("-1234567890.123456789"))
                 kes::test::press_key(w.grdMain->focusProxy(), c.unicode(), Qt::NoModifier, QString(c));
         },
         3, 1, "-1234567890.123456789"},
        // Each wider than any Latin-1 character.
        {"paste of wide characters", [&](frmRGT& w) { paste(w, u"\u2031\u2031\u2031\u2031\t"_qs); }, 1, 1,
         u"\u2031\u2031\u2031\u2031"_qs},
    };
    for (const Case& c : cases) {
        frmRGT* w = new_window();
        columns(*w, {"A", "F"}, {"", "A / 3"});
        put(*w, 1, 1, {{"1e300"}, {"1e-10"}});
        for (const int row : {1, 2}) w->check_other_transpose_columns(row, 1);
        select(*w, 1, 1, 1, 1);
        c.action(*w);
        EXPECT_EQ(w->grdMain->TextMatrix(c.row, c.col), c.text) << c.label;
        EXPECT_EQ(cut_text_in(*w, c.col), QString()) << c.label;
    }
    // Where a text is still too long (a file's), the cell marks the cut.
    frmRGT* w = new_window();
    const QList<QAbstractItemView*> views = w->grdMain->findChildren<QAbstractItemView*>();
    ASSERT_FALSE(views.isEmpty());
    for (const QAbstractItemView* view : views) EXPECT_EQ(view->textElideMode(), Qt::ElideRight);
}

TEST_F(FrmRgtClipboard, FontsGoToTheCurrentCellColoursAndAlignmentToTheSelection)
{
    frmRGT* w = new_window();
    select(*w, 1, 1, 2, 2);
    QFont chosen(QStringLiteral("Courier New"), 14);
    chosen.setBold(true);
    dialogs.font_answers.push_back(chosen);
    w->mnuFormatItem_Click(0);
    dialogs.color_answers.push_back(QColor(Qt::yellow));
    w->mnuFormatItem_Click(1);
    w->mnuAlignItem_Click(3);
    const auto cell = [w](int row, int col) {
        w->grdMain->setRow(row);
        w->grdMain->setCol(col);
    };
    cell(1, 1);
    EXPECT_TRUE(w->grdMain->CellFontBold());
    EXPECT_EQ(w->grdMain->CellFontSize(), 14);
    EXPECT_EQ(w->grdMain->CellBackColor(), QColor(Qt::yellow));
    cell(2, 2);
    EXPECT_FALSE(w->grdMain->CellFontBold());
    EXPECT_EQ(w->grdMain->CellBackColor(), QColor(Qt::yellow));
    EXPECT_EQ(w->grdMain->CellAlignment(), kes::GridAlign::RightCenter);
    cell(3, 3);
    EXPECT_NE(w->grdMain->CellBackColor(), QColor(Qt::yellow));
    EXPECT_EQ(w->grdMain->CellAlignment(), kes::GridAlign::LeftCenter);
    EXPECT_TRUE(w->table_saved());

    w->mnuFormatItem_Click(2);  // a cancelled colour dialog changes nothing
    EXPECT_EQ(w->grdMain->CellForeColor(), QColor(Qt::black));
}

}  // namespace

namespace {

// Readings pasted with their line of names, as spreadsheets and loggers write them.
const QString kPendulum = "L (m)\tT (s)\r\n0.20\t0.90\r\n0.40\t1.27\r\n0.60\t1.55\r\n0.80\t1.79\r\n1.00\t2.01\r\n"
                          "1.20\t2.20\r\n1.40\t2.37\r\n";

QString header_question(const QString& texts, const QString& renames, int lines, int row, bool cleaned = true)
{
    return "The first line of the pasted text looks like column names: " + texts + ".\rTake it as the names of the " +
           "columns (" + renames + ") and paste the " + QString::number(lines) + (lines == 1 ? " line" : " lines") +
           " of readings below it from row " + QString::number(row) + "?" +
           (cleaned ? "\rA column name begins with a letter, holds only letters, digits and \"_\", and is no other "
                       "column's name."
                     : "") +
           "\rNo pastes every line into the cells as it stands, the first one included.";
}

}  // namespace

// A first line of names over lines of readings is offered as the columns' names: Yes names the
// columns (made valid and unique) and pastes only the readings; No pastes every line as before,
// and the notice then names the first cell that is no number.
TEST_F(FrmRgtClipboard, AFirstLineOfNamesIsOfferedAsTheColumnsNames)
{
    frmRGT* w = new_window();
    select(*w, 1, 1, 1, 1);
    dialogs.message_answers.push_back(MsgResult::Yes);
    paste(*w, kPendulum);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              header_question("\"L (m)\" and \"T (s)\"", "C01 becomes L_m and C02 becomes T_s", 7, 1));
    EXPECT_EQ(dialogs.messages[0].icon, kes::MsgIcon::Question);
    EXPECT_EQ(dialogs.messages[0].buttons, kes::MsgButtons::YesNo);
    EXPECT_EQ(dialogs.messages[0].title, "Kestrane Guide");
    EXPECT_EQ(row_texts(*w, 0, 1, 3), QStringList({"L_m", "T_s", "C03"}));
    EXPECT_EQ(row_texts(*w, 1, 1, 2), QStringList({"0.20", "0.90"}));
    EXPECT_EQ(row_texts(*w, 7, 1, 2), QStringList({"1.40", "2.37"}));
    EXPECT_EQ(row_texts(*w, 8, 1, 2), QStringList({"", ""}));
    EXPECT_EQ(w->grdMain->RowSel(), 7);
    EXPECT_FALSE(w->table_saved());

    // No: every line goes into the cells, and the notice names the first of the texts.
    frmRGT* as_it_stands = new_window();
    select(*as_it_stands, 1, 1, 1, 1);
    dialogs.messages.clear();
    dialogs.message_answers.push_back(MsgResult::No);
    paste(*as_it_stands, kPendulum);
    EXPECT_EQ(row_texts(*as_it_stands, 0, 1, 2), QStringList({"C01", "C02"}));
    EXPECT_EQ(row_texts(*as_it_stands, 1, 1, 2), QStringList({"L (m)", "T (s)"}));
    EXPECT_EQ(row_texts(*as_it_stands, 8, 1, 2), QStringList({"1.40", "2.37"}));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text,
              invalid_notice("2 cells hold no number; the first, row 1 of column 'C01', holds \"L (m)\"."));
}

// The names follow the table's rules: unique (among themselves and the other columns), no
// function's name; a formula column keeps its name (and its cells), and the formulas that refer
// to a renamed column follow it. A paste lower down says from which row, and readings with
// decimal commas under the names are named by the notice as such.
TEST_F(FrmRgtClipboard, NamesTakenFromAPasteFollowTheColumnNameRules)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "x", "F"}, {"", "", "A * 2"});
    select(*w, 1, 1, 1, 1);
    dialogs.message_answers.push_back(MsgResult::Yes);
    paste(*w, "x\tx\tsin\tlog\r\n1\t2\t3\t4\r\n");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].text,
              header_question("\"x\", \"x\", \"sin\" and \"log\"",
                              "A becomes x_2, x keeps its name, F keeps its name and C04 becomes log_2", 1, 1));
    EXPECT_EQ(row_texts(*w, 0, 1, 4), QStringList({"x_2", "x", "F", "log_2"}));
    EXPECT_EQ(w->get_col_transpose_functions(3).trimmed(), "x_2 * 2");
    EXPECT_EQ(row_texts(*w, 1, 1, 4), QStringList({"1", "2", "2.", "4"}));
    EXPECT_EQ(message_texts().mid(1), QStringList{kFormulaNotice});

    // Lower down, with decimal commas, into a table that grows to hold the block.
    dialogs.messages.clear();
    select(*w, 10, 30, 10, 30);
    dialogs.message_answers.push_back(MsgResult::Yes);
    paste(*w, "Été (h)\tp/kPa\r\n0,5\t101,3\r\n1,5\t99,8\r\n");
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text,
              header_question("\"Été (h)\" and \"p/kPa\"", "C30 becomes Ete_h and C31 becomes p_kPa", 2, 10));
    EXPECT_EQ(row_texts(*w, 0, 30, 31), QStringList({"Ete_h", "p_kPa"}));
    EXPECT_EQ(row_texts(*w, 10, 30, 31), QStringList({"0,5", "101,3"}));
    EXPECT_EQ(w->grdMain->Rows(), 301);  // the table did not grow by the line of names
    EXPECT_EQ(dialogs.messages[1].text,
              invalid_notice("4 cells hold no number; the first, row 10 of column 'Ete_h', holds \"0,5\", which has a "
                             "decimal comma; numbers are written with a point: 0.5."));

    // Names that are already the columns' own: asked all the same, nothing renamed.
    dialogs.messages.clear();
    select(*w, 1, 1, 1, 1);
    dialogs.message_answers.push_back(MsgResult::Yes);
    paste(*w, "x_2\tx\r\n5\t6\r\n");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].text,
              header_question("\"x_2\" and \"x\"", "x_2 keeps its name and x keeps its name", 1, 1, false));
    EXPECT_EQ(row_texts(*w, 1, 1, 2), QStringList({"5", "6"}));

    // Nothing is asked of a block that is no line of names over readings.
    for (const char* text : {"1\t2\r\n3\t4\r\n", "a\tb\r\nc\td\r\n", "x\ty\r\n", "3,26\r\n4,5\r\n"}) {
        dialogs.messages.clear();
        select(*w, 20, 1, 20, 1);
        paste(*w, QString::fromLatin1(text));
        for (const auto& m : dialogs.messages) EXPECT_NE(m.icon, kes::MsgIcon::Question) << text;
    }
}
