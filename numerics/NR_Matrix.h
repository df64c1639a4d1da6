#pragma once

#include <optional>
#include <string>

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
// The numerical rank of a(1..rows, 1..cols): scaled_lu's.
void matrix_rank(const Mat& a, int rows, int cols, int& rank);
// c = inverse of a(1..n, 1..n), singular left as it was; or singular = 1 and c untouched. The
// caller sets singular to 0 first. Singular is scaled_lu's rank below n, the rule of the linear
// equations window.
void matrix_inverse(int n, const Mat& a, Mat& c, int& singular);
// det = determinant of a(1..n, 1..n) and singular = 0; or det = 0 and singular = 1 (same rule).
// A determinant beyond the range of a double raises the overflow error, one below it gives 0
// (scaled_lu_determinant has it whole).
void matrix_determinant(int n, const Mat& a, double& det, int& singular);

// ---- One verdict on a matrix for the linear equations window and the matrix menu ------------
//
// Whether a matrix is singular, its rank, its determinant, its inverse, the solution of its
// system and how many digits these lose to its conditioning all come from one factorisation, so
// that no two of them can disagree.
//
// The matrix is first equilibrated: B = R A C with R and C diagonal powers of two (exact), chosen
// so that every row and every column of B has its largest magnitude in [1, 2). A pivot is thus
// judged against the size of its own row (and its unknown's column) and not against the largest
// coefficient of the whole matrix: coefficients may span 40 decades, 1e-20 x1 = 1e-20 beside
// x2 = 1 is as regular as x1 = 1. Gaussian elimination with complete pivoting then gives
// P B Q = L U; it stops, and the rank is the number of pivots taken, when the largest element
// left is at most max(rows, cols) eps times the largest pivot so far: what rounding leaves of a
// row that the others reproduce to working precision.
struct ScaledLU {
    int rows = 0;
    int cols = 0;
    int rank = 0;
    // lu(k, l) for k, l <= rank: the multipliers of L below the diagonal (its unit diagonal not
    // stored), U on and above it; the rest is the part left when the elimination stopped.
    Mat lu;
    IVec row_of;  // place k of P B Q holds row row_of(k) of B
    IVec col_of;  // and column col_of(k)
    // B(i, j) = A(i, j) 2^-(row_exponent(i) + col_exponent(j))
    IVec row_exponent;
    IVec col_exponent;
    int parity = 1;      // the sign of the permutations P and Q together
    double norm1 = 0.0;  // ||B||_1, the largest column sum of magnitudes

    bool regular() const { return rows == cols && rank == rows; }
};

// Factors a(1..rows, 1..cols) (unchanged). The overflow error for an element that is not finite.
ScaledLU scaled_lu(const Mat& a, int rows, int cols);

// For a regular factorisation of A: b(1..n) becomes the solution x of A x = b; the overflow
// error when an element of x lies beyond the range of a double.
void scaled_lu_solve(const ScaledLU& f, Vec& b);
// For a regular factorisation of A: c(1..n, 1..n) = inverse of A; the overflow error as above.
void scaled_lu_inverse(const ScaledLU& f, Mat& c);

// A number as mantissa x 10^exponent with 1 <= |mantissa| < 10 (mantissa 0 for zero), so that it
// can be shown also where it lies beyond the range of a double.
struct DecimalPower {
    double mantissa = 0.0;
    long long exponent = 0;
};
// The determinant of A: 0 when the factorisation is not regular. The product of the pivots is
// kept as a fraction and a power of two, so that it neither underflows nor overflows.
// determinant_value gives it as a double when it is one (0 or a normal number), nothing otherwise.
DecimalPower scaled_lu_determinant(const ScaledLU& f);
std::optional<double> determinant_value(const ScaledLU& f);

// An estimate of the 1-norm condition number of B, ||B||_1 ||B^-1||_1, for a regular
// factorisation (Hager's method with Higham's refinements: a few solves with B and its
// transpose; the estimate is a lower bound and nearly always within a factor 3 of the true
// value). Infinite when the solves overflow. Solutions, inverses and determinants lose about
// log10 of it of their 16 significant digits.
double scaled_lu_condition(const ScaledLU& f);

// Beyond this condition number fewer than about 6 of a result's 16 significant digits are sure.
inline constexpr double kIllConditioned = 1e10;

// "" for a condition number up to kIllConditioned; otherwise the text of a one-line warning
// (after the word "Warning:") that says how many digits may be lost, such as "ill-conditioned
// matrix (condition number 1.6E+13): the results may have lost up to 14 of their 16 significant
// digits.".
std::string conditioning_warning(double condition);

// ---- Symmetric matrices (the end check of a minimisation) ----

// The least eigenvalue of the symmetric a(1..n, 1..n), which is destroyed, by cyclic Jacobi
// rotations, and a unit eigenvector of it into vector(1..n).
double symmetric_least_eigenpair(Mat& a, int n, Vec& vector);

// x(1..n) solving a x = b(1..n) for the symmetric a(1..n, 1..n) by Cholesky's factorisation. False
// where a is not positive definite (x untouched) or x holds a value that is no finite number.
bool cholesky_solve(const Mat& a, const Vec& b, int n, Vec& x);

}  // namespace kes
