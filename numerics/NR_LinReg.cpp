#include "numerics/NR_LinReg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "numerics/NR_Hooks.h"
#include "numerics/NR_LeastSquares.h"
#include "numerics/NR_Public.h"

namespace kes {

namespace {

// y(1..n) as the column matrix (1..n, 1..1).
Mat column_of(const Vec& y, int n)
{
    Mat column(n, 1);
    for (int i = 1; i <= n; ++i)
        column(i, 1) = y(i);
    return column;
}

// x(0..count-1) *= factor, with the overflow error when any product is not finite.
void scale_row(double* x, int count, double factor)
{
    std::uint64_t bad = 0;
    for (int l = 0; l < count; ++l) {
        x[l] = x[l] * factor;
        bad |= non_finite_mark(x[l]);
    }
    check_finite_marks(bad);
}

// x(0..count-1) = x - pivot * factor, with the overflow error when any result is not finite.
void subtract_multiple(double* x, const double* pivot, int count, double factor)
{
    std::uint64_t bad = 0;
    for (int l = 0; l < count; ++l) {
        x[l] = x[l] - pivot[l] * factor;
        bad |= non_finite_mark(x[l]);
    }
    check_finite_marks(bad);
}

// A row's candidate for the next pivot: the largest magnitude among the given columns
// (ascending), the last of equal ones; column 0 when no element compares (all NaN).
struct RowPivot {
    double magnitude = 0.0;
    int col = 0;
};

RowPivot row_pivot(const double* row, const std::vector<int>& columns)
{
    RowPivot best;
    for (const int k : columns) {
        if (std::fabs(row[k - 1]) >= best.magnitude) {
            best.magnitude = std::fabs(row[k - 1]);
            best.col = k;
        }
    }
    return best;
}

}  // namespace

GaussJordanOutcome gauss_jordan(int n, Mat& a, Mat& b, int m, GaussJordanForms forms)
{
    // The work runs on raw rows: every index below stays within 1..n (1..m), which the checked
    // corner accesses establish once, so the inner loops go without per-element checks. The
    // arithmetic and the choice of every pivot are those of the plain element-by-element
    // procedure, to the bit; only the overflow test is made once per row changed, and each
    // row's pivot candidate for the next step is found while the row is still in the cache.
    if (n < 1)
        return GaussJordanOutcome::solved;
    (void)a(n, n);
    if (m >= 1)
        (void)b(n, m);
    // arow[i][l - 1] is a(i, l), brow[i][l - 1] is b(i, l).
    std::vector<double*> arow(static_cast<std::size_t>(n) + 1);
    std::vector<double*> brow(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        arow[i] = &a(i, 1);
        brow[i] = m >= 1 ? &b(i, 1) : nullptr;
    }

    IVec ipiv(n);  // how often each column has served as pivot column
    IVec indxr(n);
    IVec indxc(n);
    std::vector<int> free_columns;  // not yet pivot columns, ascending, so the scan order is kept
    std::vector<int> next_free;
    std::vector<int> pivot_terms;  // the pivot row's nonzero columns among next_free
    std::vector<RowPivot> candidate(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        // Full pivoting: the largest element among unused rows and columns; on equal magnitudes
        // the last one in row-by-row order wins, so a block of zeros still yields a position.
        // Only the columns not yet used as pivot column are searched; one used twice means the
        // matrix is singular.
        free_columns.clear();
        for (int k = 1; k <= n; ++k) {
            if (ipiv(k) == 0)
                free_columns.push_back(k);
            else if (ipiv(k) > 1)
                return GaussJordanOutcome::pivot_column_reused;
        }
        if (i == 1) {
            for (int j = 1; j <= n; ++j)
                candidate[j] = row_pivot(arow[j], free_columns);
        }
        // The last row holding the largest candidate holds the last largest element.
        double big = 0.0;
        int irow = 0;
        int icol = 0;
        for (int j = 1; j <= n; ++j) {
            if (ipiv(j) == 1 || candidate[j].col == 0)
                continue;
            if (candidate[j].magnitude >= big) {
                big = candidate[j].magnitude;
                irow = j;
                icol = candidate[j].col;
            }
        }
        ++ipiv(icol);

        // Bring the pivot to the diagonal by a row exchange; the columns are put back at the end.
        if (irow != icol) {
            std::swap_ranges(arow[irow], arow[irow] + n, arow[icol]);
            if (m >= 1)
                std::swap_ranges(brow[irow], brow[irow] + m, brow[icol]);
        }
        indxr(i) = irow;
        indxc(i) = icol;
        double* pivot_a = arow[icol];
        double* pivot_b = brow[icol];
        if (pivot_a[icol - 1] == 0.0)
            return GaussJordanOutcome::zero_pivot;

        const double pivinv = checked_div(1.0, pivot_a[icol - 1]);
        next_free.clear();
        for (const int k : free_columns)
            if (k != icol)
                next_free.push_back(k);
        if (forms == GaussJordanForms::inverse_and_solutions) {
            // Setting the pivot to 1 before scaling leaves 1/pivot in its place, which builds the
            // inverse in the storage of a.
            pivot_a[icol - 1] = 1.0;
            scale_row(pivot_a, n, pivinv);
        } else {
            // The columns already pivoted hold only the inverse being built: no pivot, multiplier
            // or solution is ever taken from them, so the solutions alone need the columns not
            // yet pivoted, and of the pivot row only its nonzero elements there.
            std::uint64_t bad = 0;
            pivot_terms.clear();
            for (const int k : next_free) {
                pivot_a[k - 1] = pivot_a[k - 1] * pivinv;
                bad |= non_finite_mark(pivot_a[k - 1]);
                if (pivot_a[k - 1] != 0.0)
                    pivot_terms.push_back(k);
            }
            check_finite_marks(bad);
        }
        scale_row(pivot_b, m, pivinv);

        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol)
                continue;
            double* row_a = arow[ll];
            const double dum = row_a[icol - 1];
            // A zero multiplier changes nothing in the row (the pivot row is finite); skipping it
            // makes the banded Jacobians of discretised problems cheap.
            if (dum == 0.0) {
                // The row's candidate stands unless it lay in the pivot column: the largest of
                // fewer columns that still hold it is the same, and still the last of equal ones.
                if (ipiv(ll) == 0 && candidate[ll].col == icol)
                    candidate[ll] = row_pivot(row_a, next_free);
                continue;
            }
            row_a[icol - 1] = 0.0;
            if (forms == GaussJordanForms::inverse_and_solutions) {
                subtract_multiple(row_a, pivot_a, n, dum);
            } else {
                // Skipping a zero of the pivot row leaves x where x - 0 dum gives x too (or a
                // zero of the other sign, which no later pivot, multiplier or solution can see).
                std::uint64_t bad = 0;
                for (const int k : pivot_terms) {
                    row_a[k - 1] = row_a[k - 1] - pivot_a[k - 1] * dum;
                    bad |= non_finite_mark(row_a[k - 1]);
                }
                check_finite_marks(bad);
            }
            subtract_multiple(brow[ll], pivot_b, m, dum);
            if (ipiv(ll) == 0)
                candidate[ll] = row_pivot(row_a, next_free);
        }
    }

    if (forms == GaussJordanForms::solutions_only)
        return GaussJordanOutcome::solved;
    for (int l = n; l >= 1; --l) {
        if (indxr(l) != indxc(l)) {
            for (int k = 1; k <= n; ++k)
                std::swap(arow[k][indxr(l) - 1], arow[k][indxc(l) - 1]);
        }
    }
    return GaussJordanOutcome::solved;
}

namespace {

void gauss_jordan_one_column(int n, Mat& a, Vec& b, int& singular, GaussJordanForms forms)
{
    singular = 0;
    Mat rhs = column_of(b, n);
    const GaussJordanOutcome outcome = gauss_jordan(n, a, rhs, 1, forms);
    for (int i = 1; i <= n; ++i)
        b(i) = rhs(i, 1);
    if (outcome != GaussJordanOutcome::solved)
        singular = 1;
}

}  // namespace

void gaussj_solve(int n, Mat& a, Vec& b, int& singular)
{
    gauss_jordan_one_column(n, a, b, singular, GaussJordanForms::inverse_and_solutions);
}

void gaussj_solution(int n, Mat& a, Vec& b, int& singular)
{
    gauss_jordan_one_column(n, a, b, singular, GaussJordanForms::solutions_only);
}

void mat_copy(const Mat& source, Mat& target)
{
    for (int i = 1; i <= source.row_hi(); ++i)
        for (int j = 1; j <= source.col_hi(); ++j)
            target(i, j) = source(i, j);
}

void mat_inverse(const Mat& a, Mat& ainv, int n)
{
    Vec b(n);
    int singular = 0;
    mat_copy(a, ainv);
    gaussj_solve(n, ainv, b, singular);
    if (singular == 1)
        nrerror("Singular matrix when evaluating inverse matrix");
}

void mat_transpose(const Mat& a, Mat& b, int rows_a, int cols_a)
{
    for (int i = 1; i <= rows_a; ++i)
        for (int j = 1; j <= cols_a; ++j)
            b(j, i) = a(i, j);
}

void mat_mult(const Mat& a, const Mat& b, Mat& c, int rows_a, int cols_a, int rows_b, int cols_b)
{
    if (rows_b != cols_a) {
        nr_message_box("impossible to multiply arrays - inconsistent dimensions !", "",
                       MessageIcon::critical);
        return;
    }
    for (int j = 1; j <= cols_b; ++j) {
        for (int i = 1; i <= rows_a; ++i) {
            double sum = c(i, j);
            for (int k = 1; k <= rows_b; ++k)
                sum += a(i, k) * b(k, j);
            c(i, j) = check_finite(sum);
        }
    }
}

namespace {

// Regression on the powers first_power .. first_power + p - 1 of xy(i, 1). The powers are
// successive products in extended precision, each rounded once to double: as close as pow (well
// within a unit in the last place for any degree the data can carry) at a fraction of its cost.
// Observations y(1..n) that are all the same number are fitted exactly by a design with a
// column of ones (column 1) alone: that coefficient is their value and the others are 0. The
// factorisation gives the same to within rounding, which would show as a slope of 1e-32.
void fit_equal_observations_exactly(const Vec& y, int n, Vec& coef)
{
    for (int i = 2; i <= n; ++i)
        if (y(i) != y(1))
            return;
    coef.fill(0.0);
    coef(1) = y(1);
}

bool fit_powers(const Mat& xy, int n, int first_power, int p, Vec& coef, Vec& inverse_normal_root)
{
    Mat x(n, p);
    Vec y(n);
    for (int i = 1; i <= n; ++i) {
        const long double xi = xy(i, 1);
        long double power = 1.0L;
        for (int k = 1; k <= first_power; ++k)
            power *= xi;
        for (int j = 1; j <= p; ++j) {
            x(i, j) = check_finite(static_cast<double>(power));
            power *= xi;
        }
        y(i) = xy(i, 2);
    }
    if (!least_squares(x, y, n, p, coef, inverse_normal_root))
        return false;
    if (first_power == 0)
        fit_equal_observations_exactly(y, n, coef);
    return true;
}

}  // namespace

double design_power(double x, int power)
{
    // x^0 and x^1 are exact; higher powers go through pow, within a fraction of a unit in the
    // last place.
    if (power == 0)
        return 1.0;
    if (power == 1)
        return check_finite(x);
    return check_finite(std::pow(x, power));
}

bool mlinreg(Mat& x, const Vec& y, int n, int m, Vec& b, Vec& inverse_normal_root)
{
    x.redim_preserve(x.row_hi(), m + 1);
    if (!least_squares(x, y, n, m + 1, b, inverse_normal_root))
        return false;
    fit_equal_observations_exactly(y, n, b);
    return true;
}

bool mlinreg_origin(Mat& x, const Vec& y, int n, int m, Vec& b, Vec& inverse_normal_root)
{
    x.redim_preserve(x.row_hi(), m);
    return least_squares(x, y, n, m, b, inverse_normal_root);
}

bool polyreg(const Mat& xy, int n, int d, Vec& coef, Vec& inverse_normal_root)
{
    return fit_powers(xy, n, 0, d + 1, coef, inverse_normal_root);
}

bool polyreg_origin(const Mat& xy, int n, int d, Vec& coef, Vec& inverse_normal_root)
{
    return fit_powers(xy, n, 1, d, coef, inverse_normal_root);
}

}  // namespace kes
