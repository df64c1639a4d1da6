#include "numerics/NR_Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "numerics/NR_LinReg.h"
#include "numerics/RoundingScales.h"

namespace kes {

namespace {

// Solves B y = c with the factors of a regular ScaledLU, in the equilibrated matrix's own terms:
// c(1..n) is indexed by B's rows on entry and holds y, indexed by B's columns, on return.
void solve_with_b(const ScaledLU& f, Vec& c)
{
    const int n = f.rows;
    Vec t(n);
    for (int k = 1; k <= n; ++k)
        t(k) = c(f.row_of(k));
    for (int k = 2; k <= n; ++k) {
        double sum = t(k);
        for (int j = 1; j < k; ++j)
            sum -= f.lu(k, j) * t(j);
        t(k) = sum;
    }
    for (int k = n; k >= 1; --k) {
        double sum = t(k);
        for (int j = k + 1; j <= n; ++j)
            sum -= f.lu(k, j) * t(j);
        t(k) = sum / f.lu(k, k);
    }
    for (int k = 1; k <= n; ++k)
        c(f.col_of(k)) = t(k);
}

// Solves B' z = d likewise: d is indexed by B's columns on entry, z by its rows on return.
void solve_with_b_transposed(const ScaledLU& f, Vec& d)
{
    const int n = f.rows;
    Vec t(n);
    for (int k = 1; k <= n; ++k)
        t(k) = d(f.col_of(k));
    for (int k = 1; k <= n; ++k) {
        double sum = t(k);
        for (int j = 1; j < k; ++j)
            sum -= f.lu(j, k) * t(j);
        t(k) = sum / f.lu(k, k);
    }
    for (int k = n - 1; k >= 1; --k) {
        double sum = t(k);
        for (int j = k + 1; j <= n; ++j)
            sum -= f.lu(j, k) * t(j);
        t(k) = sum;
    }
    for (int k = 1; k <= n; ++k)
        d(f.row_of(k)) = t(k);
}

// The determinant of A as fraction x 2^exponent, 0.5 <= |fraction| < 1, or fraction 0 when the
// factorisation is not regular: the pivots' product taken a factor at a time, so that it never
// leaves the range of a double, times the scales of the rows and columns.
void binary_determinant(const ScaledLU& f, double& fraction, long long& exponent)
{
    fraction = 0.0;
    exponent = 0;
    if (!f.regular())
        return;
    fraction = f.parity;
    for (int k = 1; k <= f.rows; ++k) {
        int e = 0;
        fraction = std::frexp(fraction * f.lu(k, k), &e);
        exponent += e;
    }
    for (int i = 1; i <= f.rows; ++i)
        exponent += f.row_exponent(i) + f.col_exponent(i);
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
    rank = scaled_lu(a, rows, cols).rank;
}

void matrix_inverse(int n, const Mat& a, Mat& c, int& singular)
{
    const ScaledLU f = scaled_lu(a, n, n);
    if (!f.regular()) {
        singular = 1;
        return;
    }
    Mat inverse(n, n);
    scaled_lu_inverse(f, inverse);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            c(i, j) = inverse(i, j);
}

void matrix_determinant(int n, const Mat& a, double& det, int& singular)
{
    const ScaledLU f = scaled_lu(a, n, n);
    singular = f.regular() ? 0 : 1;
    double fraction = 0.0;
    long long exponent = 0;
    binary_determinant(f, fraction, exponent);
    if (exponent > std::numeric_limits<double>::max_exponent)
        raise_overflow();
    det = std::ldexp(fraction, static_cast<int>(std::max(exponent, -4000LL)));
}

// ---- The factorisation ----------------------------------------------------------------------

ScaledLU scaled_lu(const Mat& a, int rows, int cols)
{
    ScaledLU f;
    f.rows = rows;
    f.cols = cols;
    f.lu.redim(rows, cols);
    f.row_of.redim(rows);
    f.col_of.redim(cols);
    f.row_exponent.redim(rows);
    f.col_exponent.redim(cols);
    if (rows < 1 || cols < 1)
        return f;
    for (int i = 1; i <= rows; ++i)
        check_finite_run(a.row_begin(i), cols);

    // Row i's largest magnitude is 2^row_exponent(i) to 2^(row_exponent(i) + 1); column j's
    // largest after the rows are scaled is 2^col_exponent(j) to twice that. Worked out on the
    // exponents, so that no element underflows in between.
    for (int i = 1; i <= rows; ++i) {
        double big = 0.0;
        for (int j = 1; j <= cols; ++j)
            big = std::max(big, std::fabs(a(i, j)));
        f.row_exponent(i) = big > 0.0 ? std::ilogb(big) : 0;
    }
    for (int j = 1; j <= cols; ++j) {
        int top = std::numeric_limits<int>::min();
        for (int i = 1; i <= rows; ++i)
            if (a(i, j) != 0.0)
                top = std::max(top, std::ilogb(a(i, j)) - f.row_exponent(i));
        f.col_exponent(j) = top == std::numeric_limits<int>::min() ? 0 : top;
    }
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            f.lu(i, j) = std::ldexp(a(i, j), -(f.row_exponent(i) + f.col_exponent(j)));
    for (int j = 1; j <= cols; ++j) {
        double sum = 0.0;
        for (int i = 1; i <= rows; ++i)
            sum += std::fabs(f.lu(i, j));
        f.norm1 = std::max(f.norm1, sum);
    }
    for (int i = 1; i <= rows; ++i)
        f.row_of(i) = i;
    for (int j = 1; j <= cols; ++j)
        f.col_of(j) = j;

    // w[i][j - 1] is lu(i, j); every index below stays within the bounds checked here.
    std::vector<double*> w(static_cast<std::size_t>(rows) + 1);
    for (int i = 1; i <= rows; ++i)
        w[i] = &f.lu(i, 1);

    // Each row's first largest magnitude among the columns from k on, found while the row is in
    // the cache from its update; the pivot is the first largest of these in row order, that is
    // the first largest element in row-by-row order.
    struct Candidate {
        double magnitude = 0.0;
        int col = 0;
    };
    std::vector<Candidate> candidate(static_cast<std::size_t>(rows) + 1);
    auto find_candidate = [&](int i, int k) {
        Candidate best{-1.0, k};
        const double* row = w[i];
        for (int j = k; j <= cols; ++j) {
            if (std::fabs(row[j - 1]) > best.magnitude) {
                best.magnitude = std::fabs(row[j - 1]);
                best.col = j;
            }
        }
        candidate[i] = best;
    };
    for (int i = 1; i <= rows; ++i)
        find_candidate(i, 1);

    const int steps = std::min(rows, cols);
    const double negligible = std::max(rows, cols) * std::numeric_limits<double>::epsilon();
    double largest_pivot = 0.0;
    for (int k = 1; k <= steps; ++k) {
        int prow = k;
        for (int i = k + 1; i <= rows; ++i)
            if (candidate[i].magnitude > candidate[prow].magnitude)
                prow = i;
        const double big = candidate[prow].magnitude;
        const int pcol = candidate[prow].col;
        largest_pivot = std::max(largest_pivot, big);
        if (big == 0.0 || big <= negligible * largest_pivot)
            break;

        if (prow != k) {
            std::swap_ranges(w[prow], w[prow] + cols, w[k]);
            std::swap(candidate[prow], candidate[k]);
            std::swap(f.row_of(prow), f.row_of(k));
            f.parity = -f.parity;
        }
        if (pcol != k) {
            for (int i = 1; i <= rows; ++i)
                std::swap(w[i][pcol - 1], w[i][k - 1]);
            std::swap(f.col_of(pcol), f.col_of(k));
            f.parity = -f.parity;
        }
        f.rank = k;

        // Complete pivoting keeps every multiplier within 1 and the elements from growing, so
        // nothing below can overflow.
        const double* pivot_row = w[k];
        const double pivot = pivot_row[k - 1];
        for (int i = k + 1; i <= rows; ++i) {
            double* row = w[i];
            const double l = row[k - 1] / pivot;
            row[k - 1] = l;
            if (l != 0.0)
                for (int j = k + 1; j <= cols; ++j)
                    row[j - 1] -= l * pivot_row[j - 1];
            find_candidate(i, k + 1);
        }
    }
    return f;
}

void scaled_lu_solve(const ScaledLU& f, Vec& b)
{
    const int n = f.rows;
    Vec c(n);
    for (int i = 1; i <= n; ++i)
        c(i) = std::ldexp(b(i), -f.row_exponent(i));
    solve_with_b(f, c);
    for (int j = 1; j <= n; ++j)
        b(j) = check_finite(std::ldexp(c(j), -f.col_exponent(j)));
}

void scaled_lu_inverse(const ScaledLU& f, Mat& c)
{
    // A^-1 = C B^-1 R: column i of B^-1 scaled by both exponents at once, so that nothing
    // overflows on the way to an element that does not.
    const int n = f.rows;
    Vec column(n);
    for (int i = 1; i <= n; ++i) {
        column.fill(0.0);
        column(i) = 1.0;
        solve_with_b(f, column);
        for (int j = 1; j <= n; ++j)
            c(j, i) = check_finite(std::ldexp(column(j), -(f.col_exponent(j) + f.row_exponent(i))));
    }
}

DecimalPower scaled_lu_determinant(const ScaledLU& f)
{
    double fraction = 0.0;
    long long exponent = 0;
    binary_determinant(f, fraction, exponent);
    DecimalPower d;
    if (fraction == 0.0)
        return d;
    const double value = std::ldexp(fraction, static_cast<int>(std::clamp(exponent, -10000LL, 10000LL)));
    double ten_log;
    if (std::isnormal(value))
        ten_log = std::log10(std::fabs(value));
    else
        ten_log = std::log10(std::fabs(fraction)) + static_cast<double>(exponent) * std::log10(2.0);
    d.exponent = static_cast<long long>(std::floor(ten_log));
    d.mantissa = std::isnormal(value) && std::abs(d.exponent) < 300
                     ? std::fabs(value) / std::pow(10.0, static_cast<double>(d.exponent))
                     : std::pow(10.0, ten_log - static_cast<double>(d.exponent));
    if (d.mantissa >= 10.0) {
        d.mantissa /= 10.0;
        ++d.exponent;
    } else if (d.mantissa < 1.0) {
        d.mantissa *= 10.0;
        --d.exponent;
    }
    if (fraction < 0.0)
        d.mantissa = -d.mantissa;
    return d;
}

std::optional<double> determinant_value(const ScaledLU& f)
{
    double fraction = 0.0;
    long long exponent = 0;
    binary_determinant(f, fraction, exponent);
    if (fraction == 0.0)
        return 0.0;
    if (exponent > std::numeric_limits<double>::max_exponent || exponent < std::numeric_limits<double>::min_exponent)
        return std::nullopt;
    return std::ldexp(fraction, static_cast<int>(exponent));
}

double scaled_lu_condition(const ScaledLU& f)
{
    const int n = f.rows;
    if (!f.regular() || n < 1)
        return std::numeric_limits<double>::infinity();
    auto sum_of_magnitudes = [n](const Vec& v) {
        double sum = 0.0;
        for (int i = 1; i <= n; ++i)
            sum += std::fabs(v(i));
        return sum;
    };
    auto first_largest = [n](const Vec& v) {
        int at = 1;
        for (int i = 2; i <= n; ++i)
            if (std::fabs(v(i)) > std::fabs(v(at)))
                at = i;
        return at;
    };
    auto sign_of = [](double x) { return x >= 0.0 ? 1.0 : -1.0; };

    // ||B^-1||_1 is the largest of ||B^-1 x||_1 over the x with ||x||_1 = 1, reached at a column
    // of the identity. From the average of the columns, each step moves to the column that
    // the gradient of ||B^-1 x||_1 (B^-T times the signs of B^-1 x) points to, until that stops
    // raising the value or the signs repeat; at most five steps.
    Vec x(n);
    x.fill(1.0 / n);
    solve_with_b(f, x);
    double estimate = sum_of_magnitudes(x);
    if (n > 1) {
        Vec signs(n);
        for (int i = 1; i <= n; ++i)
            signs(i) = sign_of(x(i));
        Vec z = signs;
        solve_with_b_transposed(f, z);
        int j = first_largest(z);
        for (int step = 2; step <= 5; ++step) {
            x.fill(0.0);
            x(j) = 1.0;
            solve_with_b(f, x);
            const double before = estimate;
            estimate = std::max(estimate, sum_of_magnitudes(x));
            bool same_signs = true;
            for (int i = 1; i <= n; ++i)
                same_signs = same_signs && sign_of(x(i)) == signs(i);
            if (same_signs || estimate <= before)
                break;
            for (int i = 1; i <= n; ++i)
                signs(i) = sign_of(x(i));
            z = signs;
            solve_with_b_transposed(f, z);
            const int last = j;
            j = first_largest(z);
            if (std::fabs(z(last)) == std::fabs(z(j)))
                break;
        }
        // A vector of alternating signs and growing size catches what the steps can miss
        // (matrices built so that the gradient points the wrong way).
        for (int i = 1; i <= n; ++i)
            x(i) = (i % 2 == 1 ? 1.0 : -1.0) * (1.0 + static_cast<double>(i - 1) / (n - 1));
        solve_with_b(f, x);
        estimate = std::max(estimate, 2.0 * sum_of_magnitudes(x) / (3.0 * n));
    }
    const double condition = f.norm1 * estimate;
    return std::isfinite(condition) ? condition : std::numeric_limits<double>::infinity();
}

std::string conditioning_warning(double condition)
{
    if (!(condition > kIllConditioned))
        return {};
    char number[32];
    if (std::isfinite(condition))
        std::snprintf(number, sizeof number, "%.1E", condition);
    else
        std::snprintf(number, sizeof number, "beyond 1E+308");
    const double lost = std::isfinite(condition) ? std::ceil(std::log10(condition)) : 999.0;
    std::string text = std::string("ill-conditioned matrix (condition number ") + number + "): the results may ";
    if (lost >= 16.0)
        return text + "have no correct digit.";
    return text + "have lost up to " + std::to_string(static_cast<int>(lost)) + " of their 16 significant digits.";
}

double symmetric_least_eigenpair(Mat& a, int n, Vec& vector)
{
    Mat v(n, n);
    for (int i = 1; i <= n; ++i)
        v(i, i) = 1.0;
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0;
        double diagonal = 0.0;
        for (int p = 1; p <= n; ++p) {
            diagonal += a(p, p) * a(p, p);
            for (int q = p + 1; q <= n; ++q)
                off += a(p, q) * a(p, q);
        }
        if (rounding::squares_negligible(off, diagonal))
            break;
        for (int p = 1; p < n; ++p) {
            for (int q = p + 1; q <= n; ++q) {
                const double apq = a(p, q);
                if (apq == 0.0)
                    continue;
                // The rotation that zeroes a(p, q): t = tan(phi), the smaller root of
                // t^2 + 2 theta t - 1 = 0.
                const double theta = (a(q, q) - a(p, p)) / (2.0 * apq);
                const double t = std::fabs(theta) > 1e150
                                     ? 0.5 / theta
                                     : std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (int k = 1; k <= n; ++k) {
                    const double akp = a(k, p);
                    const double akq = a(k, q);
                    a(k, p) = c * akp - s * akq;
                    a(k, q) = s * akp + c * akq;
                }
                for (int k = 1; k <= n; ++k) {
                    const double apk = a(p, k);
                    const double aqk = a(q, k);
                    a(p, k) = c * apk - s * aqk;
                    a(q, k) = s * apk + c * aqk;
                }
                for (int k = 1; k <= n; ++k) {
                    const double vkp = v(k, p);
                    const double vkq = v(k, q);
                    v(k, p) = c * vkp - s * vkq;
                    v(k, q) = s * vkp + c * vkq;
                }
            }
        }
    }
    int least = 1;
    for (int i = 2; i <= n; ++i)
        if (a(i, i) < a(least, least))
            least = i;
    vector.redim(n);
    for (int k = 1; k <= n; ++k)
        vector(k) = v(k, least);
    return a(least, least);
}

bool cholesky_solve(const Mat& a, const Vec& b, int n, Vec& x)
{
    Mat l(n, n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= i; ++j) {
            double sum = a(i, j);
            for (int k = 1; k < j; ++k)
                sum -= l(i, k) * l(j, k);
            if (i == j) {
                if (!(sum > 0.0))
                    return false;
                l(i, i) = std::sqrt(sum);
            } else {
                l(i, j) = sum / l(j, j);
            }
        }
    }
    x.redim(n);
    for (int i = 1; i <= n; ++i) {
        double sum = b(i);
        for (int k = 1; k < i; ++k)
            sum -= l(i, k) * x(k);
        x(i) = sum / l(i, i);
    }
    for (int i = n; i >= 1; --i) {
        double sum = x(i);
        for (int k = i + 1; k <= n; ++k)
            sum -= l(k, i) * x(k);
        x(i) = sum / l(i, i);
    }
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(x(i)))
            return false;
    return true;
}

}  // namespace kes
