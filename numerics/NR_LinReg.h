#pragma once

#include "numerics/NR_Types.h"

namespace kes {

// Gauss-Jordan elimination with full pivoting on a(1..n, 1..n) and the right-hand-side columns
// 1..m of b, in place: on success a holds the inverse and b the solutions. On a singular matrix
// it stops where it finds it (a and b then hold partly eliminated values) and tells why: a pivot
// column that would be used twice, or an exactly zero pivot. It raises nothing of its own (but
// the overflow error). A nearly singular matrix is not detected: scaled_lu (numerics/NR_Matrix.h)
// judges a matrix to working precision.
//
// With solutions_only the inverse is not formed: b receives the same solutions, to the bit, and
// the same outcome, while a is left holding working values. The inverse's columns take half the
// work of a dense matrix and nearly all of a banded one (whose inverse is dense). An overflow
// that only the inverse would meet is not raised then.
enum class GaussJordanOutcome { solved, pivot_column_reused, zero_pivot };
enum class GaussJordanForms { inverse_and_solutions, solutions_only };
GaussJordanOutcome gauss_jordan(int n, Mat& a, Mat& b, int m,
                                GaussJordanForms forms = GaussJordanForms::inverse_and_solutions);

// Solves a x = b for one right-hand side: a becomes its inverse, b the solution, singular 0; or
// singular 1 with a and b holding partly eliminated values. Callers who want just the inverse
// pass b of zeros.
void gaussj_solve(int n, Mat& a, Vec& b, int& singular);
// The same solution and singular flag as gaussj_solve, to the bit, without forming the inverse:
// a is left holding working values. For callers that want only the solution (a Newton step).
void gaussj_solution(int n, Mat& a, Vec& b, int& singular);

// target(i, j) = source(i, j) for i = 1..source.row_hi(), j = 1..source.col_hi(); the target
// must already cover those indexes.
void mat_copy(const Mat& source, Mat& target);

// ainv(1..n, 1..n) = inverse of a (a unchanged); a singular matrix raises the numerical error
// "Singular matrix when evaluating inverse matrix".
void mat_inverse(const Mat& a, Mat& ainv, int n);

// b(j, i) = a(i, j) for i = 1..rows_a, j = 1..cols_a.
void mat_transpose(const Mat& a, Mat& b, int rows_a, int cols_a);

// Adds a x b into c (c zero on entry gives the plain product). When rows_b differs from cols_a
// it shows "impossible to multiply arrays - inconsistent dimensions !" (critical icon, the
// program's title) and leaves c untouched.
void mat_mult(const Mat& a, const Mat& b, Mat& c, int rows_a, int cols_a, int rows_b, int cols_b);

// x^power for a polynomial's value: 1 for power 0 (also at x = 0), x itself for 1, otherwise pow;
// the overflow error when the result is not finite.
double design_power(double x, int power);

// The least-squares fits of the regression tab, each by least_squares (numerics/NR_LeastSquares.h):
// an orthogonal factorisation of the design, never the normal equations. True when the data
// determine the fit: then the coefficient vector receives the coefficients and
// inverse_normal_root the square roots of the diagonal of (X'X)^-1, from which the statistics
// take each coefficient's standard error. False, with both left as they were, when the design is numerically
// rank deficient (a column that the others reproduce to within rounding: two equal independent
// columns, a polynomial degree at or above the number of distinct x). With the constant term,
// observations that are all equal are fitted exactly: the constant is their value, the other
// coefficients 0.
//
// x(1..n, 1..m+1) with column 1 all ones; b(1..m+1) receives a0 and the m coefficients. x keeps
// its rows and values and gets exactly m + 1 columns.
[[nodiscard]] bool mlinreg(Mat& x, const Vec& y, int n, int m, Vec& b, Vec& inverse_normal_root);
// x(1..n, 1..m) the independent variables; b(1..m) receives the coefficients (no constant). x
// keeps its rows and values and gets exactly m columns.
[[nodiscard]] bool mlinreg_origin(Mat& x, const Vec& y, int n, int m, Vec& b, Vec& inverse_normal_root);
// xy(i, 1) = x, xy(i, 2) = y for i = 1..n; coef(1..d+1) receives the coefficients of x^0..x^d.
[[nodiscard]] bool polyreg(const Mat& xy, int n, int d, Vec& coef, Vec& inverse_normal_root);
// As polyreg without the constant term: coef(1..d) receives the coefficients of x^1..x^d.
[[nodiscard]] bool polyreg_origin(const Mat& xy, int n, int d, Vec& coef, Vec& inverse_normal_root);

}  // namespace kes
