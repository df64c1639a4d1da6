// Read-only views of the table: the Matrix menu, column statistics and the table as text.

#include "table/frmRGT.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "app/basReport.h"
#include "app/frmMDIKestrane.h"
#include "app/frmSolution.h"
#include "expr/RuntimeError.h"
#include "numerics/NR_Matrix.h"
#include "numerics/NR_Public.h"
#include "platform/Clipboard.h"
#include "platform/Grid.h"
#include "platform/MsgBox.h"
#include "table/CellNumbers.h"
#include "table/ReadingsLeftOut.h"
#include "table/TableFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

namespace kes {

namespace {

const QString kPar = QLatin1String(rtf_line_end);

// A failure of the arithmetic (a number beyond the range of a double) ends the command.
void calculation_failed(const std::exception& failure)
{
    guide_message(QStringLiteral("Error during calculation. ") + QString::fromUtf8(failure.what()));
}

// The heading, then each row's elements followed by "\tab ", each row ended by "\par ", and one
// more "\par " after the last row. The elements of a column are as wide as its widest, so that
// they all reach the same tab stop.
QString matrix_block(const QString& heading, const Mat& m, int rows, int cols)
{
    std::vector<NumberColumn> columns;
    for (int j = 1; j <= cols; ++j) {
        std::vector<double> column;
        for (int i = 1; i <= rows; ++i) column.push_back(m(i, j));
        columns.push_back(number_column(column));
    }
    QString text = heading + kPar;
    for (int i = 1; i <= rows; ++i) {
        for (const NumberColumn& column : columns) text += column.cells.at(i - 1) + QStringLiteral("\\tab ");
        text += kPar;
    }
    return text + kPar;
}

// The determinant in the report's number field. One beyond the range of a double (the product of
// many small or large pivots) is written from its decimal mantissa and power as format_number
// writes its exponent form (eight significant digits), with as many exponent digits as it needs,
// rather than lost as 0 or an overflow.
QString determinant_text(const ScaledLU& factors)
{
    if (const std::optional<double> value = determinant_value(factors)) return format_number(*value);
    const DecimalPower d = scaled_lu_determinant(factors);
    const QString pattern = QStringLiteral("0.0######");
    QString mantissa = format_pattern(std::fabs(d.mantissa), pattern);
    long long exponent = d.exponent;
    if (mantissa.startsWith(QStringLiteral("10"))) {  // 9.99999996 rounded up
        mantissa = format_pattern(1.0, pattern);
        ++exponent;
    }
    const QString text = mantissa + u'E' + (exponent < 0 ? u'-' : u'+') +
                         QString::number(std::llabs(exponent)).rightJustified(2, u'0');
    return (d.mantissa < 0 ? u'-' : u' ') + text.leftJustified(9, u' ');
}

}  // namespace

// ---- Matrix menu ------------------------------------------------------------------------------

void frmRGT::mnuMatrix_Click()
{
    const bool block = grdMain->Row() != grdMain->RowSel() || grdMain->Col() != grdMain->ColSel();
    mnuMatrixItem(1)->setEnabled(block);
    mnuMatrixItem(2)->setEnabled(block);
}

void frmRGT::read_selection_matrix(Mat& matrix, int& rows, int& cols) const
{
    const int top = std::min(grdMain->Row(), grdMain->RowSel());
    const int left = std::min(grdMain->Col(), grdMain->ColSel());
    rows = std::max(grdMain->Row(), grdMain->RowSel()) - top + 1;
    cols = std::max(grdMain->Col(), grdMain->ColSel()) - left + 1;
    matrix.redim(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) {
            // An empty cell is a 0 of the matrix; a text that is no number is no element at all.
            const int row = top + i - 1, col = left + j - 1;
            const QString text = grdMain->TextMatrix(row, col);
            const std::optional<double> number = text.isEmpty() ? 0.0 : cell_number(text);
            if (!number) throw CellNotNumber(row, grdMain->TextMatrix(0, col), text);
            matrix(i, j) = *number;
        }
}

void frmRGT::mnuMatrixItem_Click(int index)
{
    if (index == 1 || index == 2) {
        // Read whole before the stored matrix is replaced.
        Mat matrix;
        int rows = 0, cols = 0;
        try {
            read_selection_matrix(matrix, rows, cols);
        } catch (const CellNotNumber& failure) {
            guide_message(failure.message(QStringLiteral("the matrix was not stored")), MsgIcon::Exclamation);
            return;
        } catch (const std::exception& failure) {
            calculation_failed(failure);
            return;
        }
        (index == 1 ? matrix_a_ : matrix_b_) = std::move(matrix);
        (index == 1 ? a_rows_ : b_rows_) = rows;
        (index == 1 ? a_cols_ : b_cols_) = cols;
    } else if (index == 3) {
        const bool a_stored = a_rows_ != 0 && a_cols_ != 0;
        const bool b_stored = b_rows_ != 0 && b_cols_ != 0;
        for (int item : {1, 5, 6}) mnuMatrixSolveItem(item)->setEnabled(a_stored);
        for (int item : {2, 3, 4}) mnuMatrixSolveItem(item)->setEnabled(b_stored);
    }
}

void frmRGT::mnuMatrixSolveItem_Click(int index)
{
    try {
        solve_matrix(index);
    } catch (const std::exception& failure) {
        calculation_failed(failure);
    }
}

void frmRGT::solve_matrix(int index)
{
    // Only the enabled operations run: A stored for Explore, Transpose and Inverse, B for the others.
    const bool a_stored = a_rows_ != 0 && a_cols_ != 0;
    const bool b_stored = b_rows_ != 0 && b_cols_ != 0;
    if (index < 1 || index > 6 || ((index == 1 || index >= 5) ? !a_stored : !b_stored)) return;
    const QString a_block = matrix_block(QStringLiteral("{\\b\\cf6 [A] }"), matrix_a_, a_rows_, a_cols_);
    QString error;
    QString warning;  // the conditioning of Explore A's determinant and of the inverse
    QString body;
    Mat c;
    switch (index) {
    case 1: {
        // Rank, singularity, determinant and the conditioning warning come from one
        // factorisation, so they never contradict each other.
        const ScaledLU factors = scaled_lu(matrix_a_, a_rows_, a_cols_);
        double trace = 0;
        QString determinant;
        QString note;
        if (a_rows_ != a_cols_) {
            note = QStringLiteral("Number of rows is not equal to number of columns in A matrix.");
        } else {
            matrix_trace(a_cols_, matrix_a_, trace);
            if (factors.regular()) {
                determinant = determinant_text(factors);
                warning = QString::fromStdString(conditioning_warning(scaled_lu_condition(factors)));
            } else {
                note = QStringLiteral("Singular matrix.");
            }
        }
        body = a_block;
        body += QStringLiteral("Rows     = ") + format_number(a_rows_) + kPar;
        body += QStringLiteral("Columns  = ") + format_number(a_cols_) + kPar;
        if (factors.rank != 0) body += QStringLiteral("Rank [A] = ") + format_number(factors.rank) + kPar;
        if (trace != 0) body += QStringLiteral("Trace[A] = ") + format_number(trace) + kPar;
        if (!determinant.isEmpty()) body += QStringLiteral("Deter[A] = ") + determinant + kPar;
        if (!note.isEmpty()) body += kPar + note + kPar;
        if (!warning.isEmpty()) body += kPar + rtf_warning_line(warning);
        break;
    }
    case 2:
    case 3:
        if (a_rows_ != b_rows_ || a_cols_ != b_cols_) {
            error = QStringLiteral("Dimensions of matrix A and B are different.");
            break;
        }
        c.redim(a_rows_, a_cols_);
        if (index == 2)
            matrix_add(matrix_a_, matrix_b_, c, a_rows_, a_cols_);
        else
            matrix_subtract(matrix_a_, matrix_b_, c, a_rows_, a_cols_);
        break;
    case 4:
        if (b_rows_ != a_cols_) {
            error = QStringLiteral(
                "The number of rows in matrix B is not equal to the number of columns in matrix A");
            break;
        }
        c.redim(a_rows_, b_cols_);
        matrix_multiply(matrix_a_, matrix_b_, c, a_rows_, b_rows_, b_cols_);
        break;
    case 5:
        c.redim(a_cols_, a_rows_);
        matrix_transpose(matrix_a_, c, a_rows_, a_cols_);
        break;
    case 6: {
        c.redim(a_rows_, a_cols_);
        // Singular by the rule of Explore A and the linear equations window.
        const ScaledLU factors = a_cols_ == a_rows_ ? scaled_lu(matrix_a_, a_rows_, a_cols_) : ScaledLU{};
        if (a_cols_ == a_rows_ && factors.regular()) {
            scaled_lu_inverse(factors, c);
            warning = QString::fromStdString(conditioning_warning(scaled_lu_condition(factors)));
        } else {
            error = QStringLiteral("Singular matrix or number of columns different than the number of rows.");
        }
        break;
    }
    default: break;
    }
    if (!error.isEmpty()) {
        guide_message(QStringLiteral("Error during calculation. ") + error);
        return;
    }
    if (index != 1) {
        matrix_c_ = c;
        c_rows_ = c.rows();
        c_cols_ = c.cols();
        const QString b_block = matrix_block(QStringLiteral("{\\b\\cf6 [B] }"), matrix_b_, b_rows_, b_cols_);
        const char* headings[] = {"", "", "[C] = [A] + [B] ", "[C] = [A] - [B] ", "[C] = [A] x [B] ",
                                  "[C] = transpose[A] ", "[C] = inverse[A] "};
        const QString c_block = matrix_block(QStringLiteral("{\\b\\cf6 ") + QLatin1String(headings[index]) + u'}',
                                             matrix_c_, c_rows_, c_cols_);
        body = a_block + (index <= 4 ? b_block : QString()) + c_block;
        if (!warning.isEmpty()) body += rtf_warning_line(warning);
    }
    const QString report = report_head(ReportHeadForm::MatrixCalculations, QString()) +
                           QStringLiteral("{\\b\\cf1\\f5\\fs20\\ul Matrix calculation }") + kPar + kPar +
                           QStringLiteral("{\\f6 ") + body + u'}' + kPar;
    show_report(QStringLiteral("Matrix Calculations"), rtf_document(report));
}

// ---- Column statistics ------------------------------------------------------------------------

void frmRGT::column_statistics()
{
    QString body = QStringLiteral("{\\b\\cf1\\f5\\fs20\\ul Column Statistics }") + kPar + kPar;
    try {
        for (int c = 1; c < grdMain->Cols(); ++c) {
            // The cells from row 1 down to the first empty one; those that hold no number are left
            // out of the figures, and the report says which. Cells below that empty one take no
            // part either, and are named too: a column is passed over without a word only where
            // it holds fewer than two cells in all.
            int rows = 0;
            while (rows + 1 < grdMain->Rows() && !grdMain->TextMatrix(rows + 1, c).isEmpty()) ++rows;
            const QString name = grdMain->TextMatrix(0, c);
            const QString below = readings_left_out(*grdMain, rows, ReadingColumns{{name}, {c}, {name}, 0, {}},
                                                    ReadingsUse::used);
            if (rows < 2 && below.isEmpty()) continue;
            std::vector<double> values;
            LeftOutCells left_out;
            for (int r = 1; r <= rows; ++r) {
                const QString text = grdMain->TextMatrix(r, c);
                if (const std::optional<double> number = cell_number(text))
                    values.push_back(*number);
                else
                    left_out.add(r, text);
            }
            const int n = static_cast<int>(values.size());
            body += QStringLiteral("{\\f6 ") + QStringLiteral(" {\\cf1\\b Column name        :  ") +
                    rtf_escape(name) + u'}' + kPar;
            body += QStringLiteral(" Number of rows     :  ") + QString::number(n) + kPar;
            if (!below.isEmpty()) body += QStringLiteral(" Note               :  ") + rtf_escape(below) + kPar;
            if (!left_out.empty())
                body += QStringLiteral(" Cells left out     :  ") + rtf_escape(left_out.description()) + kPar;
            if (n < 2) {
                body += QStringLiteral(" No statistics: fewer than two numbers.") + kPar + u'}' + kPar;
                continue;
            }
            Vec x(n);
            for (int i = 1; i <= n; ++i) x(i) = values[static_cast<std::size_t>(i - 1)];
            double mean = 0, std_dev = 0, variance = 0, sum = 0;
            col_stats(n, x, mean, std_dev, variance, sum);
            body += QStringLiteral(" Sum                : ") + format_number(sum) + kPar;
            body += QStringLiteral(" Arithmetic mean    : ") + format_number(mean) + kPar;
            body += QStringLiteral(" Standard deviation : ") + format_number(std_dev) + kPar;
            body += QStringLiteral(" Variance           : ") + format_number(variance) + kPar;
            body += u'}' + kPar;
        }
    } catch (const std::exception& failure) {
        calculation_failed(failure);
        return;
    }
    show_report(QStringLiteral("Column Statistics"),
                rtf_document(report_head(ReportHeadForm::ColumnStatistics, table_title_) + body));
}

// ---- The table as text ------------------------------------------------------------------------

void frmRGT::copy_table_as_text()
{
    const QString crlf = QStringLiteral("\r\n");
    int rows = 0, cols = 0;
    used_block(*grdMain, rows, cols);
    const frmMDIKestrane* main_window = frmMDIKestrane::instance();
    const QString shown_title =
        main_window ? main_window->status_panel(2) : (table_title_.isEmpty() ? QStringLiteral("No Title ") : table_title_);
    QString text = QStringLiteral("Kestrane Data Table") + crlf + crlf + shown_title + crlf + crlf;
    bool any_formula = false;
    for (int c = 1; c <= cols; ++c) {
        const QString formula = get_col_transpose_functions(c);
        if (formula.isEmpty()) continue;
        text += grdMain->TextMatrix(0, c) + QStringLiteral(" = ") + formula + crlf;
        any_formula = true;
    }
    if (any_formula) text += crlf;
    QStringList names;
    for (int c = 1; c <= cols; ++c) names << grdMain->TextMatrix(0, c);
    text += names.join(u'\t') + crlf;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (c > 1) text += u'\t';
            const QString cell = grdMain->TextMatrix(r, c);
            if (cell.isEmpty()) {
                text += QStringLiteral("   ");
            } else if (is_numeric_text(cell)) {
                text += format_number(leading_number(cell));
            } else {
                guide_message(with_number_slip(QStringLiteral("Error while copying. ") +
                                                   QStringLiteral("Type mismatch: \"%1\" in row %2, column %3 is not a "
                                                                  "number.")
                                                       .arg(cell)
                                                       .arg(r)
                                                       .arg(c),
                                               cell));
                return;
            }
        }
        text += crlf;
    }
    clipboard().set_text(text);
}

}  // namespace kes
