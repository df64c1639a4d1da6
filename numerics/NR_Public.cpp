/*
 * Shared helpers for the numerical routines: nrerror reports a failure by storing its text and
 * throwing; small scalar helpers, column statistics and equation compilation follow; then Crout LU
 * factorisation, whose factors and permutation lubksb needs to solve a system, and a QR rank-one
 * update built from plane rotations. crout_decompose keeps its row scales in a file-scope vector
 * reused from call to call. qrupdt calls rotate twice over: first to fold u into its first
 * element, then to restore triangular form.
 */
#include "numerics/NR_Public.h"

#include <cmath>
#include <utility>

#include "expr/RuntimeError.h"
#include "numerics/NR_Hooks.h"

namespace kes {

std::string nr_error_message;

void nrerror(const std::string& message)
{
    // The text is stored before the throw, so a handler catching the error can still read it.
    nr_error_message = message;
    throw RuntimeError(RuntimeError::kUserError, message);
}

double fsign(double a, double b)
{
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

double dmax(double a, double b)
{
    return a > b ? a : b;
}

double dmin(double a, double b)
{
    return a >= b ? b : a;
}

double ceiling(double x)
{
    // For x = 2.000000005 the sum is 2.999999995, giving 2; for x = 2.00000002 it is 3.00000001,
    // giving 3.
    return std::floor(x + 0.99999999);
}

double floor(double x)
{
    return std::floor(x);
}

void col_stats(int n, const Vec& x, double& mean, double& std_dev, double& variance, double& sum)
{
    double total = 0.0;
    for (int i = 1; i <= n; ++i)
        total += x(i);
    sum = check_finite(total);
    // The mean must be known before the second pass, which sums squared deviations from it.
    mean = checked_div(sum, n);

    double squares = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double deviation = x(i) - mean;
        squares += deviation * deviation;
    }
    // Sample variance: for x = 1, 2, 3 the mean is 2, the squares sum to 2 and the variance is 2 /
    // 2 = 1.
    variance = checked_div(check_finite(squares), n - 1);
    std_dev = std::sqrt(variance);
}

bool compile_or_show(const std::string& text, ParseTree& tree, const clsParse& parser, const std::string& label)
{
    std::string message;
    if (compile_expression(text, tree, parser, message))
        return true;
    nr_message_box(label + "\r" + message, kGuideTitle, MessageIcon::critical);
    return false;
}

bool compile_system(ExprProgram& program, bool& refused, const std::vector<ParseTree>& explicit_trees,
                    const std::vector<int>& explicit_slots, int m, const std::vector<ParseTree>& trees, int n,
                    clsParse& parser)
{
    // Already compiled for this parser's layout, so refused is not consulted.
    if (program.bound_to(parser))
        return true;
    // Trees refused once stay refused until the caller clears the flag.
    if (refused)
        return false;
    std::vector<ProgramStep> steps;
    // The vectors are read from index 1, so each needs at least m + 1 or n + 1 elements; the slot
    // -1 marks a step that stores nothing.
    for (int j = 1; j <= m; ++j)
        steps.push_back({&explicit_trees[j], explicit_slots[j]});
    for (int i = 1; i <= n; ++i)
        steps.push_back({&trees[i], -1});
    refused = !program.compile(steps, parser);
    return !refused;
}

namespace {

// The row scales of crout_decompose, kept between calls: the stiff integrators factor a matrix
// at every step attempt.
Vec crout_row_scale;

}  // namespace

CroutOutcome crout_decompose(Mat& a, int n, IVec& indx, double& d, std::optional<double> pivot_tolerance,
                             PivotScaling scaling)
{
    d = 1.0;

    // Implicit scaling: each row is weighed by its largest element when choosing pivots.
    Vec& vv = crout_row_scale;
    fit_work(vv, n);
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) {
            const double magnitude = std::fabs(a(i, j));
            if (magnitude > big)
                big = magnitude;
        }
        // The scaling pass only reads a, so a zero row returns with the matrix untouched.
        if (big == 0.0)
            return CroutOutcome::zero_row;
        vv(i) = checked_div(1.0, big);
    }

    for (int j = 1; j <= n; ++j) {
        // Rows above the diagonal of column j use only columns already finished.
        for (int i = 1; i < j; ++i) {
            double sum = a(i, j);
            for (int k = 1; k < i; ++k)
                sum -= a(i, k) * a(k, j);
            a(i, j) = check_finite(sum);
        }

        double big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double sum = a(i, j);
            for (int k = 1; k < j; ++k)
                sum -= a(i, k) * a(k, j);
            a(i, j) = check_finite(sum);
            // Candidates are weighed by their row's scale, so a row of large elements does not win
            // by size alone.
            const double scaled = vv(i) * std::fabs(sum);
            if (scaled >= big) {  // the last of equal candidates wins
                big = scaled;
                imax = i;
            }
        }

        if (imax != j) {
            for (int k = 1; k <= n; ++k)
                std::swap(a(imax, k), a(j, k));
            d = -d;
            // Row j's old content now lives at imax, so its scale goes with it; vv(j) is never
            // read again.
            vv(imax) = vv(j);
        }
        indx(j) = imax;

        if (pivot_tolerance) {
            if (std::fabs(a(j, j)) <= *pivot_tolerance)
                return CroutOutcome::small_pivot;
        } else if (a(j, j) == 0.0) {
            // Keeps the divisions below finite, as ludcmp's callers expect.
            a(j, j) = kTinyPivot;
        }

        if (j != n) {
            if (scaling == PivotScaling::division) {
                for (int i = j + 1; i <= n; ++i)
                    a(i, j) = check_finite(a(i, j) / a(j, j));
            } else {
                // The reciprocal is formed once; its results differ from dividing in the last
                // digits.
                const double inverse_pivot = checked_div(1.0, a(j, j));
                for (int i = j + 1; i <= n; ++i)
                    a(i, j) = check_finite(a(i, j) * inverse_pivot);
            }
        }
    }
    return CroutOutcome::factored;
}

void ludcmp(Mat& a, int n, IVec& indx, double& d)
{
    if (crout_decompose(a, n, indx, d, std::nullopt) == CroutOutcome::zero_row)
        nrerror("LUDCMP: Singular matrix in routine ludcmp");
}

void lubksb(const Mat& a, int n, const IVec& indx, Vec& b)
{
    // Forward substitution; ii marks the first non-zero element of b, so leading zeros cost
    // nothing.
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        const int ip = indx(i);
        double sum = b(ip);
        // Each row exchange recorded in indx is undone on b as the forward pass reaches it.
        b(ip) = b(i);
        if (ii != 0) {
            for (int j = ii; j < i; ++j)
                sum -= a(i, j) * b(j);
        } else if (sum != 0.0) {
            // From here on every later row subtracts terms from ii onwards only.
            ii = i;
        }
        b(i) = check_finite(sum);
    }

    // Back substitution through the upper triangle, from the last row up.
    for (int i = n; i >= 1; --i) {
        double sum = b(i);
        for (int j = i + 1; j <= n; ++j)
            sum -= a(i, j) * b(j);
        b(i) = checked_div(sum, a(i, i));
    }
}

namespace {

// sqrt(p^2 + q^2) formed from the ratio of the smaller to the larger magnitude, so that the
// squares cannot overflow.
double hypot_by_ratio(double p, double q)
{
    if (p == 0.0)
        return std::fabs(q);
    if (std::fabs(p) > std::fabs(q))
        return std::fabs(p) * std::sqrt(1.0 + q * q / p / p);
    return std::fabs(q) * std::sqrt(1.0 + p * p / q / q);
}

}  // namespace

void qrupdt(Mat& r, Mat& qt, int n, Vec& u, const Vec& v)
{
    int k = n;
    // k becomes the last non-zero element of u, or 1 when u is all zero.
    while (k >= 1 && u(k) == 0.0)
        --k;
    if (k < 1)
        k = 1;

    // Rotations that reduce u to a multiple of the first unit vector turn r into upper
    // Hessenberg form ...
    for (int i = k - 1; i >= 1; --i) {
        // Each rotation folds u(i + 1) into u(i), applying the same turn to r and qt.
        rotate(r, qt, n, i, u(i), -u(i + 1));
        u(i) = check_finite(hypot_by_ratio(u(i), u(i + 1)));
    }
    // u is now a multiple of the first unit vector, so the rank-one term changes only row 1.
    for (int j = 1; j <= n; ++j)
        r(1, j) = check_finite(r(1, j) + u(1) * v(j));
    // ... and these bring it back to upper triangular form.
    for (int i = 1; i < k; ++i)
        rotate(r, qt, n, i, r(i, i), -r(i + 1, i));
}

void rotate(Mat& r, Mat& qt, int n, int i, double a, double b)
{
    double c;
    double s;
    if (a == 0.0) {
        c = 0.0;
        // A zero a gives c = 0, so the rotation exchanges the rows, with a sign set by b.
        s = b >= 0.0 ? 1.0 : -1.0;
    } else if (std::fabs(a) > std::fabs(b)) {
        const double fact = b / a;
        // For a = 4, b = 3: fact = 0.75, c = 1 / sqrt(1.5625) = 0.8, s = 0.6; c² + s² = 1.
        c = fsign(1.0 / std::sqrt(1.0 + fact * fact), a);
        s = fact * c;
    } else {
        const double fact = a / b;
        s = fsign(1.0 / std::sqrt(1.0 + fact * fact), b);
        c = fact * s;
    }

    // Columns before i are zero in both rows, so r's loop starts at i.
    for (int j = i; j <= n; ++j) {
        const double y = r(i, j);
        const double w = r(i + 1, j);
        r(i, j) = check_finite(c * y - s * w);
        r(i + 1, j) = check_finite(s * y + c * w);
    }
    for (int j = 1; j <= n; ++j) {
        const double y = qt(i, j);
        const double w = qt(i + 1, j);
        qt(i, j) = check_finite(c * y - s * w);
        qt(i + 1, j) = check_finite(s * y + c * w);
    }
}

}  // namespace kes
