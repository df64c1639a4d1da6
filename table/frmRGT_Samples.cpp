// The Examples menu: a table of random data with three formula columns, and three stored tables.

#include "table/frmRGT.h"

#include "app/ProblemWindow.h"
#include "app/basGeneral_Lib.h"
#include "expr/RandomSequence.h"
#include "expr/clsParse.h"
#include "platform/Grid.h"
#include "table/TableFormulas.h"
#include "table/TableSamples.h"

#include <QLineEdit>

namespace kes {

namespace {

constexpr int kRandomRows = 18;

// A value rounded to three decimals as the table shows it: written "0.000" and read back.
double three_decimals(double x) { return leading_number(format_pattern(x, QStringLiteral("0.000"))); }

}  // namespace

void frmRGT::mnuSamplesItem_Click(int index)
{
    if (index == 1) {
        if (!new_table()) return;
        table_title_ = QStringLiteral("Sample random data");
        make_random_sample();
        table_path_.clear();
        table_saved_ = true;
        analy_was_initialized_ = false;
        regre_was_initialized_ = false;
    } else if (index >= 2 && index <= 4) {
        load_sample_table(index - 1);
    } else {
        return;
    }
    update_status_panels();
    fill_current_tab();
}

void frmRGT::make_random_sample()
{
    // A table smaller than the example (the settings allow 10 rows and 2 columns) grows to it.
    ensure_table_size(kRandomRows, 5);
    randomize_rand();
    redim_col_transpose_functions(grdMain->Cols() - 1, false);
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                               QStringLiteral("E")};
    grdMain->setTextBlock(0, 1, {names});
    for (int i = 0; i < 3; ++i) set_col_transpose_functions(3 + i, QLatin1String(kRandomSampleFormulas[i]));

    // C, D and E are what their formulas give for A and B as written.
    clsParse parser;
    for (int i = 1; i <= kRandomRows; ++i) {
        const double a = three_decimals(i + rand_value(1));
        const double b = three_decimals(0.7 * a * a + 18 - 7 * a + rand_value(1));
        const QString a_text = number_text(a);
        const QString b_text = number_text(b);
        parser.remove_all_vars();
        parser.modify_add_var_value("A", leading_number(a_text));
        parser.modify_add_var_value("B", leading_number(b_text));
        QStringList row = {a_text, b_text};
        for (const char* formula : kRandomSampleFormulas) {
            bool ok = false;
            std::string message;
            double value = 0;
            parser.Solve_expression(formula, ok, message, value);
            row << (ok ? formula_cell_text(value, calc_num_digits_) : kFormulaErrorText);
        }
        grdMain->setTextBlock(i, 1, {row});
    }
    put_underlines_for_formula_column_captions();
    widen_columns_for_texts();
    reload_editor();
}

void frmRGT::load_sample_table(int n)
{
    const QStringList lines = sample_table_lines(n);
    if (!lines.isEmpty()) {
        if (!new_table()) return;
        table_title_ = lines.at(0);
        const QString& dimensions = lines.at(1);
        const qsizetype blank = dimensions.indexOf(u' ', 1);
        const int cols = static_cast<int>(leading_number(dimensions.mid(blank)));
        // The rows are not taken from the dimension line; a grid with fewer rows than the
        // example grows to them.
        ensure_table_size(static_cast<int>(lines.size()) - 3, cols);
        redim_col_transpose_functions(grdMain->Cols() - 1, false);
        const QStringList header = lines.at(2).split(u' ');
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString& item = header.at(i);
            const qsizetype equals = item.indexOf(u'=');
            const int col = static_cast<int>(i) + 1;
            grdMain->setTextMatrix(0, col, equals < 0 ? item : item.left(equals));
            if (equals >= 0) set_col_transpose_functions(col, item.mid(equals + 1));
        }
        for (qsizetype j = 3; j < lines.size(); ++j) {
            QStringList items = lines.at(j).split(u' ');
            for (qsizetype i = 0; i < items.size(); ++i)
                if (!get_col_transpose_functions(static_cast<int>(i) + 1).isEmpty())
                    items[i] = formula_cell_text(leading_number(items.at(i)), calc_num_digits_);
            grdMain->setTextBlock(static_cast<int>(j) - 2, 1, {items});
        }
    }
    put_underlines_for_formula_column_captions();
    widen_columns_for_texts();
    table_path_.clear();
    table_saved_ = true;
    analy_was_initialized_ = false;
    regre_was_initialized_ = false;
}

}  // namespace kes
