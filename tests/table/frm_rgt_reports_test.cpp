/*
 * Tests of the data table window's report commands: column statistics, copying the table as text,
 * and loading the tables of the Examples menu. Each test makes a window through the fixture, fills
 * cells with put and names columns with columns, then fires a menu item by its index. It then
 * looks at the report windows that appeared, the scripted dialogs' messages, the clipboard or the
 * grid's cells. Answers for input and message boxes are queued in dialogs before the call that
 * asks for them, and settings values are set before new_window so that the new table starts at
 * that size.
 */
#include "tests/table/table_test_support.h"

#include "app/basGeneral_Lib.h"
#include "app/basReport.h"
#include "table/TableSamples.h"

#include <cmath>

namespace {

using kes::frmRGT;
using kes::MsgResult;

// Adds nothing to TableWindowTest; the tests use its helpers for windows, cells, reports and
// dialogs.
class FrmRgtReports : public TableWindowTest {};

// Every column with two cells or more has its block; cells below a column's first empty one take
// no part in its figures and are named in a note, so that a gap never shortens a column unseen.
TEST_F(FrmRgtReports, StatisticsCoverEveryColumnWithAtLeastTwoLeadingValues)
{
    frmRGT* w = new_window();
    // Six data columns and five data rows, so the table the statistics read ends at row 5.
    w->init_grid(6, 5);
    w->clear_all_cells();
    // The braces in "{w}" check that a column name is escaped for RTF, where it appears as \{w\}.
    columns(*w, {"x", "gap", "one", "late", "{w}", "full"});
    // Column "one" holds a single number and so gets no block at all. "late" is empty at row 1, so
    // none of its rows is used. "{w}" stops at row 3 with one number and one text. "gap" stops at
    // its empty row 4, which leaves row 5's 9 out.
    put(*w, 1, 1,
        {{"1", "1", "7", "", "2", "1"},
         {"2", "1", "", "5", "abc", "1"},
         {"3", "1", "", "6", "", "1"},
         {"4", "", "", "", "", "1"},
         {"", "9", "", "", "", "1"}});
    // The queued "Lab" answers the title prompt of Edit item 6, so the report's heading carries
    // the title.
    dialogs.input_answers.push_back("Lab");
    w->mnuEditItem_Click(6);
    w->mnuColsItem_Click(9);
    ASSERT_EQ(reports().size(), 1);
    EXPECT_EQ(reports()[0]->windowTitle(), "Column Statistics");
    // The four figure lines shared by every column that has at least two numbers, each value
    // filled in at report width.
    const QString stats = QStringLiteral(" Sum                : %1\\par  Arithmetic mean    : %2\\par "
                                         " Standard deviation : %3\\par  Variance           : %4\\par }\\par ");
    // Builds one column's full block. For x (1, 2, 3, 4) the sum is 10 and the mean 2.5, and the
    // squared deviations 2.25+0.25+0.25+2.25 = 5 over n-1 = 3 give the variance 1.6666667 and the
    // deviation 1.2909944.
    const auto column = [&stats](const char* name, int n, const char* sum, const char* mean, const char* sd,
                                 const char* var) {
        return QStringLiteral(R"({\f6  {\cf1\b Column name        :  %1}\par  Number of rows     :  %2\par )")
                   .arg(QLatin1String(name))
                   .arg(n) +
               stats.arg(QLatin1String(sum), QLatin1String(mean), QLatin1String(sd), QLatin1String(var));
    };
    // The replace places gap's note right after "Number of rows : 3\par", the only spot in that
    // block where a 3 is followed directly by \par, since figures are padded with spaces.
    const QString expected = kes::rtf_document(
        R"({\b\cf2\f5\fs24\ul KESTRANE Results}\par {\cf2\f5\fs16\b Lab} {\cf2\f5\fs16 03-07-2024}\par \par )"
        R"({\b\cf1\f5\fs20\ul Column Statistics }\par \par )" +
        column("x", 4, " 10       ", " 2.5      ", " 1.2909944", " 1.6666667") +
        column("gap", 3, " 3        ", " 1        ", " 0        ", " 0        ")
            .replace("3\\par ", "3\\par  Note               :  Only rows 1 to 3, where gap is filled, are used: the "
                                "readings end at the first row where it is empty (row 4). Left out: gap in row 5.\\par ") +
        R"({\f6  {\cf1\b Column name        :  late}\par  Number of rows     :  0\par )"
        R"( Note               :  No row is used: the readings end at the first row where it is empty (row 1). )"
        R"(Left out: late in rows 2 and 3.\par )"
        R"( No statistics: fewer than two numbers.\par }\par )"
        R"({\f6  {\cf1\b Column name        :  \{w\}}\par  Number of rows     :  1\par )"
        R"( Cells left out     :  1, not a number: row 2 "abc"\par )"
        R"( No statistics: fewer than two numbers.\par }\par )" +
        column("full", 5, " 5        ", " 1        ", " 0        ", " 0        "));
    // The whole RTF is compared, so the order of blocks and every space of the padding are pinned.
    EXPECT_EQ(reports()[0]->txtSolution->rtf_text(), expected);
    EXPECT_TRUE(w->table_saved() == false);  // only the title made it unsaved
}

// A cell that is no number (a header pasted with the data, a decimal comma, a formula's "$Err!")
// is left out of the figures, never counted as 0 or as its leading digits, and the report names
// it. The figures are those of the numbers alone, worked out here by their plain formulas.
TEST_F(FrmRgtReports, StatisticsLeaveOutCellsThatAreNoNumbersAndNameThem)
{
    frmRGT* w = new_window();
    // Three data columns of twelve rows, enough for the ten rows of cells below.
    w->init_grid(3, 12);
    w->clear_all_cells();
    columns(*w, {"P", "Q", "R"});
    // P opens with a header pasted above its numbers. Q holds a decimal comma and a formula's
    // error text. R mixes seven texts, "12abc" among them, with the numbers 1, 2 and 3.
    const std::vector<QStringList> cells = {
        {"Pressure (Pa)", "3,26", "1"}, {"101325", "4", "Temperature in kelvin, dried"},
        {"101337.5", "5", "a"},         {"", "$Err!", "b"},
        {"", "-7.5e-1", "c"},           {"", "", "d"},
        {"", "", "e"},                  {"", "", "2"},
        {"", "", "12abc"},              {"", "", "3"}};
    put(*w, 1, 1, cells);
    w->mnuColsItem_Click(9);
    ASSERT_EQ(reports().size(), 1);
    const QString rtf = reports()[0]->txtSolution->rtf_text();

    // Cuts one column's block from its name to the "}\par " after its Variance line. An empty
    // result, for a column with no block, makes the assertion below print the whole report.
    const auto block = [&rtf](const QString& name) {
        const qsizetype from = rtf.indexOf("Column name        :  " + name + "}");
        return from < 0 ? QString() : rtf.mid(from, rtf.indexOf("}\\par ", rtf.indexOf("Variance", from)) - from);
    };
    // left_out for R names only the first five cells, long text cut to "Temperature in kelvin...",
    // and counts the rest as "2 more".
    const struct Expected {
        const char* name;
        std::vector<double> numbers;
        const char* left_out;
    } expected[] = {
        {"P", {101325, 101337.5}, R"x(1, not a number: row 1 "Pressure (Pa)")x"},
        {"Q", {4, 5, -0.75}, R"x(2, not numbers: rows 1 "3,26" and 4 "$Err!")x"},
        {"R", {1, 2, 3},
         R"x(7, not numbers: rows 2 "Temperature in kelvin...", 3 "a", 4 "b", 5 "c", 6 "d" and 2 more)x"},
    };
    for (const Expected& e : expected) {
        const QString text = block(e.name);
        ASSERT_FALSE(text.isEmpty()) << e.name << "\n" << rtf.toStdString();
        // The expected figures are recomputed from the numbers alone, using the n-1 (sample)
        // variance. For P the mean is 101331.25, the deviations are ±6.25, and the variance is
        // 78.125 over 1.
        const double n = static_cast<double>(e.numbers.size());
        double sum = 0;
        for (const double x : e.numbers) sum += x;
        const double mean = sum / n;
        double squares = 0;
        for (const double x : e.numbers) squares += (x - mean) * (x - mean);
        const double variance = squares / (n - 1);
        EXPECT_TRUE(text.contains(QStringLiteral(" Number of rows     :  %1\\par ").arg(e.numbers.size()))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(" Cells left out     :  ") + e.left_out + QStringLiteral("\\par ")))
            << text.toStdString();
        // Each figure goes through format_number, so the test rounds and pads exactly as the
        // report does.
        for (const auto& [label, value] : {std::pair{" Sum                : ", sum},
                                           {" Arithmetic mean    : ", mean},
                                           {" Standard deviation : ", std::sqrt(variance)},
                                           {" Variance           : ", variance}})
            EXPECT_TRUE(text.contains(QLatin1String(label) + kes::format_number(value) + QStringLiteral("\\par ")))
                << label << kes::format_number(value).toStdString() << "\n" << text.toStdString();
    }
    // The pressure's mean is that of its two readings, not 67554 with the header as 0.
    EXPECT_TRUE(block("P").contains(" Arithmetic mean    :  101331.25"));
}

// 1e308 + 1e308 exceeds a double, so the sum overflows: the operation ends with the Overflow
// message and leaves no report window.
TEST_F(FrmRgtReports, StatisticsThatOverflowShowNoReport)
{
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"1e308"}, {"1e308"}});
    w->mnuColsItem_Click(9);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(dialogs.messages.back().text, "Error during calculation. Overflow");
}

TEST_F(FrmRgtReports, CopyTableWritesTheUsedBlockWithFormulasAndReportNumbers)
{
    // File item 5 is Copy Table. On an empty table it still writes the caption and the "No Title"
    // heading, with no formula or data lines.
    frmRGT* w = new_window();
    w->mnuFileItem_Click(5);
    EXPECT_EQ(clipboard.contents, "Kestrane Data Table\r\n\r\nNo Title \r\n\r\n\r\n");

    // Column B gets the formula "A * 2", which is copied as a "B = A * 2" line ahead of the column
    // names.
    columns(*w, {"A", "B"}, {"", "A * 2"});
    put(*w, 1, 1, {{"1", "2."}, {"", "x"}, {"0.5", ""}});
    // Clears the "x" put in row 2 of B, so the copied block has an all-empty row. Its cells are
    // written as three spaces, and numbers are padded to report width.
    w->grdMain->setTextMatrix(2, 2, "");
    w->set_table_saved(true);
    w->mnuFileItem_Click(5);
    EXPECT_EQ(clipboard.contents, "Kestrane Data Table\r\n\r\nNo Title \r\n\r\n"
                                  "B = A * 2\r\n\r\n"
                                  "A\tB\r\n"
                                  " 1        \t 2        \r\n"
                                  "   \t   \r\n"
                                  " 0.5      \t   \r\n");
    // Copying does not mark a saved table as changed.
    EXPECT_TRUE(w->table_saved());

    // A formula's error text in a cell makes the copy fail: the clipboard keeps "before" and a
    // message starting "Error while copying. " is shown.
    w->grdMain->setTextMatrix(2, 2, "$Err!");
    clipboard.contents = "before";
    w->copy_table_as_text();
    EXPECT_EQ(clipboard.contents, "before");
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.messages.back().text.startsWith("Error while copying. "));

    // A decimal comma is named as the slip it is.
    w->grdMain->setTextMatrix(2, 2, "3,26");
    // With a decimal comma the message names the cell by row and column and ends with the slip,
    // its two sentences split by a bare \r.
    w->copy_table_as_text();
    EXPECT_EQ(clipboard.contents, "before");
    EXPECT_EQ(dialogs.messages.back().text,
              "Error while copying. Type mismatch: \"3,26\" in row 2, column 2 is not a number.\r\"3,26\" has a decimal "
              "comma; numbers are written with a point: 3.26.");
}

TEST_F(FrmRgtReports, ExamplesAskAboutAnUnsavedTableFirst)
{
    // "mine" in row 1 and a table marked unsaved make each example first ask whether to save.
    frmRGT* w = new_window();
    put(*w, 1, 1, {{"mine"}});
    w->set_table_saved(false);
    // Cancel, for both the random example (1) and a stored one (3), leaves the table's cell and
    // its unsaved mark as they were.
    for (int item : {1, 3}) {
        dialogs.message_answers = {MsgResult::Cancel};
        w->mnuSamplesItem_Click(item);
        EXPECT_EQ(kes::test::without_work_name(dialogs.messages.back().text),
                  "Data table not saved. Do you wish to save it now ?");
        EXPECT_EQ(w->grdMain->TextMatrix(1, 1), "mine");
        EXPECT_FALSE(w->table_saved());
    }
    // No loads the example without saving. The loaded table then counts as saved and has no file
    // path.
    dialogs.message_answers = {MsgResult::No};
    w->mnuSamplesItem_Click(3);
    EXPECT_EQ(w->table_title(), "Heat capacity of Hydrogen Bromide");
    // Row 0 holds the column names; the example's third column keeps its default name C03.
    EXPECT_EQ(row_texts(*w, 0, 1, 3), QStringList({"T", "Cp", "C03"}));
    EXPECT_EQ(row_texts(*w, 18, 1, 2), QStringList({"182.09", "12.32"}));
    // The example fills eighteen rows, so row 19 stays empty.
    EXPECT_EQ(w->grdMain->TextMatrix(19, 1), "");
    EXPECT_TRUE(w->table_saved());
    EXPECT_EQ(w->table_path(), "");
}

TEST_F(FrmRgtReports, TheRandomExampleHoldsEighteenRowsThatItsFormulasGive)
{
    // A ten-row table is too short for the eighteen rows of the random example, so loading it must
    // add rows: 18 plus the header makes 19.
    kes::set_item_in_settings("value", "table_rows", 10);  // too few rows: the table grows
    frmRGT* w = new_window();
    // Marked as set up beforehand, so the check at the end shows that loading an example clears
    // the regression tabs' state.
    w->set_regre_was_initialized(true);
    w->mnuSamplesItem_Click(1);
    EXPECT_EQ(w->table_title(), "Sample random data");
    EXPECT_EQ(row_texts(*w, 0, 1, 5), QStringList({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(w->get_col_transpose_functions(4), "3 * A - 4");
    EXPECT_EQ(w->grdMain->Rows(), 19);
    // Each A lies between its row number and the next and has at most three decimals; A×1000 must
    // be whole to 1e-6. B may stray from 0.7A² − 7A + 18 by up to 1.0005. C, D and E are exact
    // functions of A and B, with a tolerance for C that is relative when |C| exceeds 1.
    for (int i = 1; i <= 18; ++i) {
        const double a = kes::leading_number(w->grdMain->TextMatrix(i, 1));
        const double b = kes::leading_number(w->grdMain->TextMatrix(i, 2));
        EXPECT_GE(a, i);
        EXPECT_LE(a, i + 1);
        EXPECT_NEAR(a * 1000, std::round(a * 1000), 1e-6);
        EXPECT_NEAR(b, 0.7 * a * a + 18 - 7 * a, 1.0005);
        const double c = (a - b * b / std::sqrt(a)) / 26 + 10;
        EXPECT_NEAR(kes::leading_number(w->grdMain->TextMatrix(i, 3)), c, 1e-6 * std::max(1.0, std::fabs(c)));
        EXPECT_NEAR(kes::leading_number(w->grdMain->TextMatrix(i, 4)), 3 * a - 4, 1e-6);
        EXPECT_NEAR(kes::leading_number(w->grdMain->TextMatrix(i, 5)), a * std::sin(a), 1e-6);
    }
    EXPECT_TRUE(w->table_saved());
    EXPECT_FALSE(w->regre_was_initialized());
}

TEST_F(FrmRgtReports, TheVapourPressureExampleNamesAndMarksItsFormulaColumns)
{
    // A table of five columns grows to the nine of the vapour pressure example, ten with the
    // row-number column.
    kes::set_item_in_settings("value", "table_cols", 5);
    frmRGT* w = new_window();
    w->mnuSamplesItem_Click(2);
    EXPECT_EQ(w->grdMain->Cols(), 10);
    EXPECT_EQ(row_texts(*w, 0, 1, 9),
              QStringList({"TC", "P", "TK", "logP", "Trec", "logT", "T2", "var11", "var1"}));
    EXPECT_EQ(w->get_col_transpose_functions(9), "(P-(var11+3.96315e-06*TK^4))^2/(10-5)");
    EXPECT_EQ(w->get_col_transpose_functions(2), "");
    // Cells keep the text stored in the example, such as "1." and unrounded values, rather than
    // being recomputed on loading.
    EXPECT_EQ(w->grdMain->TextMatrix(3, 4), "1.");           // the stored "1.", as computed values show
    EXPECT_EQ(w->grdMain->TextMatrix(9, 8), "-48772.586");   // stored values are not recomputed
    EXPECT_EQ(w->grdMain->TextMatrix(10, 2), "760");
    // Row 0 of column 3 is underlined, the mark of a column that has a formula.
    w->grdMain->setRow(0);
    w->grdMain->setCol(3);
    EXPECT_TRUE(w->grdMain->CellFontUnderline());
    EXPECT_EQ(w->table_title(), "Fitting Polynomials to vapor pressure data");

    // Loading example 4 over example 3 replaces the cells and clears column 3's formula.
    w->mnuSamplesItem_Click(4);
    EXPECT_EQ(row_texts(*w, 13, 1, 5), QStringList({"10", "68", "8", "12", "109.4"}));
    EXPECT_EQ(w->get_col_transpose_functions(3), "");
}

}  // namespace
