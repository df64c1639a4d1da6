#include "numerics/NR_Matrix.h"

#include <cmath>
#include <utility>

#include "numerics/NR_LinReg.h"
#include "numerics/NR_Public.h"

namespace kes {

namespace {

// inverse = a^-1 by the elimination that solves the linear equations window's systems, under its
// rule for a negligible pivot, so that both call the same matrices singular; false for those.
bool invert(const Mat& a, int n, Mat& inverse)
{
    inverse = a;
    Mat no_right_hand_side;
    return gauss_jordan(n, inverse, no_right_hand_side, 0, ZeroPivot::negligible) == GaussJordanOutcome::solved;
}

template <typename Op>
void elementwise(const Mat& a, const Mat& b, Mat& c, int rows, int cols, Op op)
{
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            c(i, j) = check_finite(op(a(i, j), b(i, j)));
}

}  // namespace

void matrix_multiply(const Mat& a, const Mat& b, Mat& c, int rows_a, int inner, int cols_b)
{
    for (int i = 1; i <= rows_a; ++i)
        for (int j = 1; j <= cols_b; ++j)
            c(i, j) = 0.0;
    mat_mult(a, b, c, rows_a, inner, inner, cols_b);
}

void matrix_subtract(const Mat& a, const Mat& b, Mat& c, int rows, int cols)
{
    elementwise(a, b, c, rows, cols, [](double p, double q) { return p - q; });
}

void matrix_add(const Mat& a, const Mat& b, Mat& c, int rows, int cols)
{
    elementwise(a, b, c, rows, cols, [](double p, double q) { return p + q; });
}

void matrix_transpose(const Mat& a, Mat& c, int rows, int cols)
{
    mat_transpose(a, c, rows, cols);
}

void matrix_trace(int n, const Mat& a, double& trace)
{
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum = a(i, i) + sum;
    trace = check_finite(sum);
}

void matrix_rank(const Mat& a, int rows, int cols, int& rank)
{
    Mat w(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            w(i, j) = a(i, j);

    for (int r = 1;; ++r) {
        // Complete pivoting: only a strictly larger magnitude replaces (r, r), so the first
        // maximum in row-by-row order wins.
        int prow = r;
        int pcol = r;
        double big = std::fabs(w(r, r));
        for (int i = r; i <= rows; ++i) {
            for (int j = r; j <= cols; ++j) {
                if (std::fabs(w(i, j)) - big > 0.0) {
                    prow = i;
                    pcol = j;
                    big = std::fabs(w(i, j));
                }
            }
        }
        if (prow > r) {
            for (int j = r; j <= cols; ++j)
                std::swap(w(prow, j), w(r, j));
        }
        if (pcol > r) {
            for (int i = r; i <= rows; ++i)
                std::swap(w(i, pcol), w(i, r));
        }

        if (w(r, r) == 0.0) {
            rank = r - 1;
            return;
        }
        if (r == rows || r == cols) {
            rank = r;
            return;
        }

        for (int j = r + 1; j <= cols; ++j) {
            w(r, j) = checked_div(w(r, j), w(r, r));
            for (int i = r + 1; i <= rows; ++i) {
                const double t = w(i, r) * w(r, j);
                w(i, j) = check_finite(w(i, j) - t);
                // What is left of less than 1e-4 of the amount subtracted is rounding noise.
                if (std::fabs(w(i, j)) < 0.0001 * std::fabs(t))
                    w(i, j) = 0.0;
            }
        }
    }
}

void matrix_inverse(int n, const Mat& a, Mat& c, int& singular)
{
    Mat inverse;
    if (!invert(a, n, inverse)) {
        singular = 1;
        return;
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            c(i, j) = inverse(i, j);
}

void matrix_determinant(int n, const Mat& a, double& det, int& singular)
{
    singular = 0;
    Mat inverse;
    if (!invert(a, n, inverse)) {
        singular = 1;
        det = 0.0;
        return;
    }
    // The value from the LU factors; a regular matrix leaves no zero pivot for ludcmp to replace.
    Mat lu = a;
    IVec indx(n);
    crout_decompose(lu, n, indx, det, std::nullopt);
    // det starts as the parity of the row exchanges.
    for (int j = 1; j <= n; ++j)
        det = check_finite(det * lu(j, j));
}

}  // namespace kes
