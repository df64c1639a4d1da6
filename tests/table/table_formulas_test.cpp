#include "tests/table/table_test_support.h"

#include "expr/RandomSequence.h"
#include "table/TableFormulas.h"

#include <random>

namespace {

using kes::frmRGT;

class TableFormulas : public TableWindowTest {
protected:
    void TearDown() override
    {
        kes::use_text_evaluation_only(false);
        TableWindowTest::TearDown();
    }

    // Columns A, B (plain) and D = "3 * A - 4".
    frmRGT* abd_window()
    {
        frmRGT* w = new_window();
        columns(*w, {"A", "B", "D"}, {"", "", "3 * A - 4"});
        return w;
    }
};

TEST_F(TableFormulas, RowRecomputationPutsCellTextsInParenthesesAndEmptiesOnAnEmptyReference)
{
    frmRGT* w = abd_window();
    put(*w, 1, 1, {{"", "7", "old"}});
    w->check_other_transpose_columns(1, 2);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 3), "");  // A is empty: no "$Err!"

    struct Case {
        const char* a;
        const char* d;
    } cases[] = {{"2", "2."},         {"-2", "-10."},      {"1e1", "26."},  {"abc", "$Err!"}, {" 2 ", "2."},
                 // A cell that is no number is no input, whatever its text would evaluate to.
                 {"3,26", "$Err!"},   {"2*3", "$Err!"},    {"12abc", "$Err!"}, {"-(2)", "$Err!"}, {"pi", "$Err!"}};
    for (const Case& c : cases) {
        w->grdMain->setTextMatrix(1, 1, c.a);
        w->check_other_transpose_columns(1, 1);
        EXPECT_EQ(w->grdMain->TextMatrix(1, 3), c.d) << "A = " << c.a;
        // The whole table recomputed agrees.
        w->grdMain->setTextMatrix(1, 3, "old");
        w->recalculate_formula_columns();
        EXPECT_EQ(w->grdMain->TextMatrix(1, 3), c.d) << "A = " << c.a << ", every formula cell recomputed";
    }
    EXPECT_TRUE(w->table_saved());  // a recomputation alone changes nothing the user made
}

TEST_F(TableFormulas, ANameInsideALongerNameCountsForTheEmptyTestOnly)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "AB", "F"}, {"", "", "AB * 2"});
    put(*w, 1, 1, {{"", "5", ""}});
    w->check_other_transpose_columns(1, 2);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 3), "");  // "A" occurs inside "AB"
    w->grdMain->setTextMatrix(1, 1, "100");
    w->check_other_transpose_columns(1, 1);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 3), "10.");  // computed from AB alone
}

TEST_F(TableFormulas, AnEmptyColumnNameMatchesNoFormula)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "", "F"}, {"", "", "A + 1"});
    put(*w, 1, 1, {{"4", "", ""}});
    w->check_other_transpose_columns(1, 1);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 3), "5.");
}

TEST_F(TableFormulas, TheTwoRecomputationsKeepTheirOwnRules)
{
    // L refers to R on its right; W refers to a plain cell holding a word; E is an empty
    // formula cell.
    frmRGT* w = new_window();
    columns(*w, {"A", "L", "R", "T", "W", "E"}, {"", "R + 1", "A * 10", "", "T * 2", "A"});
    put(*w, 1, 1, {{"1", "", "", "word", "", ""}});
    w->check_other_transpose_columns(1, 1);
    // One pass, left to right: L saw R before R was computed; R is then 10.
    EXPECT_EQ(row_texts(*w, 1, 1, 6), QStringList({"1", "", "10.", "word", "$Err!", "1."}));
    w->check_other_transpose_columns(1, 1);
    EXPECT_EQ(w->grdMain->TextMatrix(1, 2), "11.");

    // The full recomputation: a right-hand formula column is undefined, an empty formula cell
    // stays empty, a word is no variable.
    w->grdMain->setTextMatrix(1, 6, "");
    w->recalculate_formula_columns();
    EXPECT_EQ(row_texts(*w, 1, 1, 6), QStringList({"1", "$Err!", "10.", "word", "$Err!", ""}));
}

TEST_F(TableFormulas, TheFullRecomputationUsesUnroundedValuesAndTheDigitsAsked)
{
    frmRGT* w = new_window();
    columns(*w, {"A", "B", "C"}, {"", "A / 3", "B * 3"});
    put(*w, 1, 1, {{"1", "x", "x"}, {"2", "", "x"}});
    w->set_calc_num_digits(8);
    w->recalculate_formula_columns();
    EXPECT_EQ(row_texts(*w, 1, 1, 3), QStringList({"1", "0.333333", "1."}));
    EXPECT_EQ(row_texts(*w, 2, 1, 3), QStringList({"2", "", "$Err!"}));  // B's empty cell defines nothing
}

TEST_F(TableFormulas, MarkingTheHeaderRowColoursFormulaColumnsAndEndsAtTheFirstCell)
{
    frmRGT* w = abd_window();
    w->set_col_transpose_functions(2, "  ");  // blanks still make a formula column here
    w->grdMain->setRow(5);
    w->grdMain->setCol(4);
    w->put_underlines_for_formula_column_captions();
    EXPECT_EQ(w->grdMain->Row(), 1);
    EXPECT_EQ(w->grdMain->Col(), 1);
    const struct {
        int col;
        bool marked;
    } cases[] = {{1, false}, {2, true}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        w->grdMain->setRow(0);
        w->grdMain->setCol(c.col);
        EXPECT_EQ(w->grdMain->CellFontUnderline(), c.marked) << c.col;
        EXPECT_EQ(w->grdMain->CellForeColor(), c.marked ? QColor(0, 0, 128) : QColor(Qt::black)) << c.col;
    }
}

TEST_F(TableFormulas, TheStoreKeepsOrDropsItsEntriesWhenResized)
{
    frmRGT* w = new_window();
    w->set_col_transpose_functions(2, " x ");
    EXPECT_EQ(w->get_col_transpose_functions(2), " x ");  // stored as given
    w->redim_col_transpose_functions(40, true);
    EXPECT_EQ(w->col_transpose_count(), 40);
    EXPECT_EQ(w->get_col_transpose_functions(2), " x ");
    w->redim_col_transpose_functions(3, false);
    EXPECT_EQ(w->col_transpose_count(), 3);
    EXPECT_EQ(w->get_col_transpose_functions(2), "");
}

// The prepared evaluations (a tree parsed once, numbers given by slot, rows evaluated in
// columns) must give what the formulas' whole texts give, cell for cell, on tables made to trip
// them: names inside other names, names that can hide in an exponent, empty and repeated names,
// texts that bring names of their own or characters past Latin-1, conditionals with undefined
// names in the branch not taken, formulas and cells that draw from rand (in the same order), and
// tables long enough for several blocks of the column form.
TEST_F(TableFormulas, PreparedEvaluationsGiveWhatWholeTextsGive)
{
    const QStringList name_pool = {"A", "AB", "B", "x", "E", "e2", "", "A", "Bx", "C_1"};
    const QStringList cell_pool = {"",     "1",  "-2",  "2.5", "1e3", "-0", " 12 ", "abc", "B",
                                   "1,5",  "1e", "0",   ".5",  "5.",  "3E-2", "1e400", "(1)", "-1e-3",
                                   "rand(1)", "7", "0.25", "-3", "42", "1.5", "2\u20ac", "\u0661"};
    const QStringList formula_pool = {"A + B",        "AB * 2 - A",          "if A>1 then B else x",
                                      "x ^ 2",        "sqrt(B) / (A - 1)",   "E * 2 + e2",
                                      "A*AB*Bx",      "if x then C_1 else q", "-A ^ 2",
                                      "ln(A)",        "B + Bx",              "1 / x",
                                      "rand(1) * A",  "x + rand(1)",         "exp(A) - B / x"};
    std::mt19937 random(20240307);
    const auto pick = [&random](const QStringList& pool) {
        return pool[static_cast<int>(random() % static_cast<unsigned>(pool.size()))];
    };

    frmRGT* text_window = new_window();
    frmRGT* prepared_window = new_window();
    for (int table = 0; table < 48; ++table) {
        const int cols = 6;
        const int rows = table % 6 == 5 ? 600 : 8;
        QStringList names, formulas;
        for (int c = 0; c < cols; ++c) {
            names << pick(name_pool);
            formulas << (random() % 3 == 0 ? pick(formula_pool) : QString());
        }
        if (table % 8 == 3) {  // two columns that draw, whose draws interleave row by row
            formulas[1] = "rand(1) * A";
            formulas[4] = "x + rand(1)";
        }
        std::vector<QStringList> cells;
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < cols; ++c) row << pick(cell_pool);
            cells.push_back(row);
        }
        const QString own_name = names[static_cast<int>(random() % cols)];

        QList<QList<QStringList>> results;
        for (const bool text_only : {true, false}) {
            kes::use_text_evaluation_only(text_only);
            frmRGT* w = text_only ? text_window : prepared_window;
            w->init_grid(cols, rows);
            columns(*w, names, formulas);
            put(*w, 1, 1, cells);
            QList<QStringList> outcome;
            kes::reseed_rand(11);
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) w->check_other_transpose_columns(r, c);
            for (int r = 1; r <= rows; ++r) outcome << row_texts(*w, r, 1, cols);
            // The dialog's way: one formula over every row, refusing rows that still name it;
            // row by row, and with the rows worked out ahead.
            kes::SubstitutedFormula prepared(formula_pool[table % formula_pool.size()], kes::header_names(*w->grdMain));
            const auto text_of = [](const kes::SubstitutedFormula::Result& result) {
                return QString::number(static_cast<int>(result.outcome)) + u':' + QString::number(result.value, 'g', 17);
            };
            QStringList by_rows, ahead;
            kes::reseed_rand(12);
            for (int r = 1; r <= rows; ++r) by_rows << text_of(prepared.evaluate(*w->grdMain, r, own_name));
            kes::reseed_rand(12);
            const auto known = prepared.evaluate_rows(*w->grdMain, own_name);
            for (int r = 1; r <= rows; ++r)
                ahead << text_of(known[r] ? *known[r] : prepared.evaluate(*w->grdMain, r, own_name));
            outcome << by_rows << ahead;
            put(*w, 1, 1, cells);
            kes::reseed_rand(13);
            w->recalculate_formula_columns();
            for (int r = 1; r <= rows; ++r) outcome << row_texts(*w, r, 1, cols);
            outcome << QStringList{QString::number(kes::rand_value(1))};  // as many draws
            results << outcome;
        }
        ASSERT_EQ(results[0], results[1]) << "table " << table << ": names " << names.join(u',').toStdString()
                                          << " formulas " << formulas.join(u'|').toStdString();
    }
}

}  // namespace
