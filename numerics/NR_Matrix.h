#pragma once

#include "numerics/NR_Types.h"

namespace kes {

// The matrix menu's operations. They check no dimensions and show nothing: the caller sizes the
// result; a singular matrix comes back as a flag or a lower rank. Arrays too small for the sizes
// given raise error 9, overflow raises error 6.

// c(1..rows_a, 1..cols_b) = a x b, a being rows_a x inner.
void matrix_multiply(const Mat& a, const Mat& b, Mat& c, int rows_a, int inner, int cols_b);
// c = a - b and c = a + b over 1..rows x 1..cols.
void matrix_subtract(const Mat& a, const Mat& b, Mat& c, int rows, int cols);
void matrix_add(const Mat& a, const Mat& b, Mat& c, int rows, int cols);
// c(1..cols, 1..rows) = transpose of a(1..rows, 1..cols).
void matrix_transpose(const Mat& a, Mat& c, int rows, int cols);
// trace = a(1, 1) + ... + a(n, n).
void matrix_trace(int n, const Mat& a, double& trace);
// Numerical rank of a(1..rows, 1..cols) by Gaussian elimination with complete pivoting; a result
// smaller than 1e-4 of the amount subtracted from it counts as cancelled to zero.
void matrix_rank(const Mat& a, int rows, int cols, int& rank);
// c = inverse of a(1..n, 1..n), singular left as it was; or singular = 1 and c untouched. The
// caller sets singular to 0 first. Singular is what the linear equations window calls singular:
// a matrix whose full-pivoting elimination leaves a negligible pivot (ZeroPivot::negligible).
void matrix_inverse(int n, const Mat& a, Mat& c, int& singular);
// det = determinant of a(1..n, 1..n) (from its LU factors) and singular = 0; or det = 0 and
// singular = 1 (same rule).
void matrix_determinant(int n, const Mat& a, double& det, int& singular);

}  // namespace kes
