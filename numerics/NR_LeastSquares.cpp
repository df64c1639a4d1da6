#include "numerics/NR_LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "numerics/NR_Checked.h"

namespace kes {

namespace {

// Rows folded into the triangle together: a block of the design stays in the cache while every
// reflection passes over it.
constexpr int kBlockRows = 64;

// A pivot below this fraction of the first one (the columns having unit length, the first is
// about 1) is what rounding leaves of a column that the others reproduce. Well-posed but
// ill-conditioned designs, such as a polynomial of degree 10 on data between -9 and -3, keep
// their pivots orders of magnitude above it.
constexpr double kNegligiblePivot = 1e-13;

// Refinement steps at most; each gains about as many digits as the design's condition leaves.
constexpr int kRefinementSteps = 4;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The power of two that brings the largest magnitude below 1: dividing by it changes no digit.
double power_of_two_scale(double largest)
{
    if (largest == 0.0)
        return 1.0;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return std::ldexp(1.0, exponent);
}

// The length of the vector (head, tail(0..count-1)). The plain sum of squares serves while it
// neither overflows nor comes near underflow; otherwise the elements are scaled by the largest.
double length(double head, const double* tail, int count)
{
    double sum = head * head;
    for (int i = 0; i < count; ++i)
        sum += tail[i] * tail[i];
    constexpr double kSafeLow = 1e-250;
    if (sum > kSafeLow && sum <= std::numeric_limits<double>::max())
        return std::sqrt(sum);
    double largest = std::fabs(head);
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, std::fabs(tail[i]));
    if (largest == 0.0)
        return 0.0;
    const double h = head / largest;
    sum = h * h;
    for (int i = 0; i < count; ++i) {
        const double t = tail[i] / largest;
        sum += t * t;
    }
    return largest * std::sqrt(sum);
}

// The Householder reflection I - tau v v' with v = (v0, tail) that maps (head, tail) onto
// (alpha, 0, ..., 0). alpha has the opposite sign of head, so that v0 = head - alpha suffers no
// cancellation; tau = 2 / |v|^2, and 0 when there is nothing to reflect.
struct Reflection {
    double alpha = 0.0;
    double v0 = 0.0;
    double tau = 0.0;
};

Reflection reflection_for(double head, const double* tail, int count)
{
    Reflection r;
    const double norm = length(head, tail, count);
    if (norm == 0.0)
        return r;
    r.alpha = head > 0.0 ? -norm : norm;
    r.v0 = head - r.alpha;
    r.tau = -1.0 / (r.alpha * r.v0);
    return r;
}

// Applies the reflection to (head, tail(0..count-1)) of another vector.
void reflect(const Reflection& r, const double* v_tail, double& head, double* tail, int count)
{
    double dot = r.v0 * head;
    for (int i = 0; i < count; ++i)
        dot += v_tail[i] * tail[i];
    const double f = r.tau * dot;
    head -= f * r.v0;
    for (int i = 0; i < count; ++i)
        tail[i] -= f * v_tail[i];
}

// A column-major matrix, rows and columns counted from 0, its elements starting as zeros.
class ColumnMajor {
public:
    ColumnMajor(int rows, int cols) : rows_(rows), data_(at(rows) * at(cols), 0.0) {}
    double* col(int j) { return data_.data() + at(j) * at(rows_); }
    const double* col(int j) const { return data_.data() + at(j) * at(rows_); }
    double& operator()(int i, int j) { return col(j)[i]; }
    double operator()(int i, int j) const { return col(j)[i]; }

private:
    int rows_;
    std::vector<double> data_;
};

// The orthogonal factorisation [0; A] = Q [T; 0] of a design A of n rows and c columns (the p
// columns of the design and y beside them) below a triangle that starts as zeros: each block of
// rows is folded into the triangle by one reflection per column, whose vector is nonzero only in
// the triangle's diagonal row and in the block. The vectors stay in the block's rows, so that Q
// can be applied to other vectors afterwards.
class BlockedQR {
public:
    // Every element of the design must be set through column() before factorise(). One fit at a
    // time: the storage of the design's columns is kept for the next fit, which spares a large
    // fit the zeroing of fresh memory.
    BlockedQR(int n, int c) : n_(n), c_(c), triangle_(c, c)
    {
        if (columns_.size() < at(n) * at(c))
            columns_.resize(at(n) * at(c));
    }

    // Column j (from 0) of the design, rows 0 .. n - 1.
    double* column(int j) { return columns_.data() + at(j) * at(n_); }
    const double* column(int j) const { return columns_.data() + at(j) * at(n_); }
    const ColumnMajor& triangle() const { return triangle_; }

    void factorise()
    {
        for (int first = 0; first < n_; first += kBlockRows) {
            const int count = std::min(kBlockRows, n_ - first);
            for (int k = 0; k < c_; ++k) {
                const double* v_tail = column(k) + first;
                const Reflection r = reflection_for(triangle_(k, k), v_tail, count);
                reflections_.push_back(r);
                if (r.tau == 0.0)
                    continue;
                for (int j = k + 1; j < c_; ++j)
                    reflect(r, v_tail, triangle_(k, j), column(j) + first, count);
                triangle_(k, k) = r.alpha;
            }
        }
    }

    // z(0..n-1) becomes Q'z restricted to the reflections of the first p columns: top(0..p-1)
    // receives the components along the design's triangle, z the rest.
    void apply_transpose(int p, std::vector<double>& top, std::vector<double>& z) const
    {
        top.assign(at(p), 0.0);
        for_each_reflection(p, false, [&](const Reflection& r, int k, int first, int count) {
            reflect(r, column(k) + first, top[at(k)], z.data() + first, count);
        });
    }

    // The inverse of apply_transpose: (top, z) becomes Q (top, z), returned in z; the top rows
    // of the result (zeros above the design, up to rounding) are dropped.
    void apply(int p, std::vector<double> top, std::vector<double>& z) const
    {
        for_each_reflection(p, true, [&](const Reflection& r, int k, int first, int count) {
            reflect(r, column(k) + first, top[at(k)], z.data() + first, count);
        });
    }

private:
    template <typename F>
    void for_each_reflection(int p, bool backwards, const F& use) const
    {
        const int blocks = (n_ + kBlockRows - 1) / kBlockRows;
        for (int step = 0; step < blocks; ++step) {
            const int b = backwards ? blocks - 1 - step : step;
            const int first = b * kBlockRows;
            const int count = std::min(kBlockRows, n_ - first);
            for (int s = 0; s < p; ++s) {
                const int k = backwards ? p - 1 - s : s;
                const Reflection& r = reflections_[at(b) * at(c_) + at(k)];
                if (r.tau != 0.0)
                    use(r, k, first, count);
            }
        }
    }

    int n_;
    int c_;
    // The design, then the reflections' vectors below the triangle.
    static inline std::vector<double> columns_;
    ColumnMajor triangle_;
    std::vector<Reflection> reflections_;  // c per block, in order
};

// The design's triangle once more, its columns of unit length and pivoted: R2 P' = R U^-1 with
// U = diag(column lengths), and the small orthogonal factor Q2 of that step kept as reflections.
struct PivotedTriangle {
    ColumnMajor r2;
    std::vector<int> order;  // order[k] = the design column in pivot position k
    std::vector<Reflection> reflections;
    std::vector<double> unit;  // the length of each design column (scaled as factorised)

    explicit PivotedTriangle(int p) : r2(p, p), order(at(p)), reflections(at(p)), unit(at(p)) {}

    // v becomes Q2'v (forwards) or Q2 v.
    void apply_q2(std::vector<double>& v, bool transpose) const
    {
        const int p = static_cast<int>(v.size());
        for (int s = 0; s < p; ++s) {
            const int k = transpose ? s : p - 1 - s;
            const Reflection& r = reflections[at(k)];
            if (r.tau != 0.0)
                reflect(r, r2.col(k) + k + 1, v[at(k)], v.data() + k + 1, p - k - 1);
        }
    }
};

// False when a pivot is negligible: the design is numerically rank deficient.
bool pivot_triangle(const ColumnMajor& triangle, int p, PivotedTriangle& t)
{
    for (int j = 0; j < p; ++j) {
        const double column_length = length(0.0, triangle.col(j), j + 1);
        if (column_length == 0.0)
            return false;  // a column of zeros
        for (int i = 0; i <= j; ++i)
            t.r2(i, j) = triangle(i, j) / column_length;
        t.unit[at(j)] = column_length;
    }
    std::iota(t.order.begin(), t.order.end(), 0);
    // At each step the column that keeps the most length beyond the columns already taken; the
    // reflection vector is kept below the diagonal.
    for (int k = 0; k < p; ++k) {
        int best = k;
        double best_length = -1.0;
        for (int j = k; j < p; ++j) {
            const double remaining = length(0.0, t.r2.col(j) + k, p - k);
            if (remaining > best_length) {
                best_length = remaining;
                best = j;
            }
        }
        if (best != k) {
            std::swap_ranges(t.r2.col(k), t.r2.col(k) + p, t.r2.col(best));
            std::swap(t.order[at(k)], t.order[at(best)]);
        }
        double* rk = t.r2.col(k);
        const Reflection h = reflection_for(rk[k], rk + k + 1, p - k - 1);
        if (h.tau == 0.0 || std::fabs(h.alpha) <= kNegligiblePivot * std::fabs(k == 0 ? h.alpha : t.r2(0, 0)))
            return false;
        for (int j = k + 1; j < p; ++j)
            reflect(h, rk + k + 1, t.r2(k, j), t.r2.col(j) + k + 1, p - k - 1);
        rk[k] = h.alpha;
        t.reflections[at(k)] = h;
    }
    return true;
}

// Solves R2 z = v (upper triangle) in place.
void back_substitute(const ColumnMajor& r2, std::vector<double>& v)
{
    const int p = static_cast<int>(v.size());
    for (int k = p - 1; k >= 0; --k) {
        double sum = v[at(k)];
        for (int j = k + 1; j < p; ++j)
            sum -= r2(k, j) * v[at(j)];
        v[at(k)] = sum / r2(k, k);
    }
}

// Solves R2' z = v (lower triangle) in place.
void forward_substitute(const ColumnMajor& r2, std::vector<double>& v)
{
    const int p = static_cast<int>(v.size());
    for (int k = 0; k < p; ++k) {
        double sum = v[at(k)];
        for (int j = 0; j < k; ++j)
            sum -= r2(j, k) * v[at(j)];
        v[at(k)] = sum / r2(k, k);
    }
}

// The factorisation of one design X (n rows, p columns) with y beside it: X = Q~ M, where Q~ has
// orthonormal columns (the blocked reflections, then those of the pivoted triangle) and
// M = R2 P' U S, S the powers of two and U the unit lengths. Coefficients live in two sets of
// coordinates: those of the design, b, and those of the pivoted unit columns, z = P' U S b.
class Factorisation {
public:
    Factorisation(const Mat& x, const Vec& y, int n, int p) : n_(n), p_(p), qr_(n, p + 1), t_(p)
    {
        scale_columns(x, y);
        qr_.factorise();
        determined_ = pivot_triangle(qr_.triangle(), p, t_);
    }

    // False when the design is numerically rank deficient: nothing else may then be asked.
    bool determined() const { return determined_; }

    // The coefficients from the factorisation alone.
    std::vector<double> coefficients() const
    {
        std::vector<double> z(at(p_));
        for (int k = 0; k < p_; ++k)
            z[at(k)] = qr_.triangle()(k, p_) * scale_[at(p_)];
        t_.apply_q2(z, true);
        back_substitute(t_.r2, z);
        return to_design(z);
    }

    // Refinement of the augmented system [I X; X' 0] [r; b] = [y; 0], its residuals formed in
    // extended precision: it brings the coefficients to the digits the data hold also when the
    // residuals are large, where solving the least-squares problem again for a correction would
    // repeat the error of the factorisation.
    void refine(const Mat& x, const Vec& y, std::vector<double>& b) const
    {
        std::vector<long double> r(at(n_));
        for (int i = 0; i < n_; ++i)
            r[at(i)] = y(i + 1) - fitted(x.row_begin(i + 1), b);
        const double size = max_magnitude(to_units(b));
        std::vector<double> f(at(n_));
        std::vector<double> g(at(p_));
        std::vector<double> top;
        double previous_change = 0.0;
        for (int step = 0; step < kRefinementSteps; ++step) {
            augmented_residuals(x, y, b, r, f, g);
            // In the factorised coordinates: R2'h = g', and Q'f = (d, e); then dz = R2^-1 (d - h).
            std::vector<double> h = to_pivoted(g);
            forward_substitute(t_.r2, h);
            qr_.apply_transpose(p_, top, f);
            t_.apply_q2(top, true);
            std::vector<double> dz(at(p_));
            for (int k = 0; k < p_; ++k)
                dz[at(k)] = top[at(k)] - h[at(k)];
            back_substitute(t_.r2, dz);

            // A correction that does not shrink means the condition leaves nothing more to gain.
            const double change = max_magnitude(dz);
            if (step > 0 && change > 0.5 * previous_change)
                break;
            const std::vector<double> db = to_design(dz);
            for (int j = 0; j < p_; ++j)
                b[at(j)] += db[at(j)];
            if (change <= 2 * std::numeric_limits<double>::epsilon() * size)
                break;
            // dr = Q (h, e).
            t_.apply_q2(h, false);
            qr_.apply(p_, h, f);
            for (int i = 0; i < n_; ++i)
                r[at(i)] += f[at(i)];
            previous_change = change;
        }
    }

    // The square roots of the diagonal of (X'X)^-1 = M^-1 M^-T: row k of R2^-1 has the squared
    // length (R2^-1 R2^-T)(k, k). Its length is divided by the column's scale, not its square by
    // the scale's square, which would leave the range of numbers for columns near 1e+-160.
    std::vector<double> inverse_normal_root() const
    {
        ColumnMajor inverse(p_, p_);
        for (int j = 0; j < p_; ++j) {
            inverse(j, j) = 1.0 / t_.r2(j, j);
            for (int k = j - 1; k >= 0; --k) {
                double sum = 0.0;
                for (int l = k + 1; l <= j; ++l)
                    sum -= t_.r2(k, l) * inverse(l, j);
                inverse(k, j) = sum / t_.r2(k, k);
            }
        }
        std::vector<double> roots(at(p_));
        for (int k = 0; k < p_; ++k) {
            const int j = t_.order[at(k)];
            double row_length_squared = 0.0;
            for (int l = k; l < p_; ++l)
                row_length_squared += inverse(k, l) * inverse(k, l);
            const double column_scale = t_.unit[at(j)] * scale_[at(j)];
            roots[at(j)] = std::sqrt(row_length_squared) / column_scale;
        }
        return roots;
    }

private:
    // Each column, and y, is factorised divided by a power of two that brings it below 1 in
    // magnitude, so that no reflection can overflow, whatever the data's range.
    void scale_columns(const Mat& x, const Vec& y)
    {
        const int c = p_ + 1;
        (void)x(n_, p_);  // rows are read whole below: the design must have p columns
        (void)y(n_);
        for (int i = 0; i < n_; ++i) {
            const double* row = x.row_begin(i + 1);
            for (int j = 0; j < p_; ++j)
                qr_.column(j)[i] = row[j];
            qr_.column(p_)[i] = y(i + 1);
        }
        scale_.resize(at(c));
        for (int j = 0; j < c; ++j) {
            double* column = qr_.column(j);
            check_finite_run(column, n_);
            double largest = 0.0;
            for (int i = 0; i < n_; ++i)
                largest = std::max(largest, std::fabs(column[i]));
            scale_[at(j)] = power_of_two_scale(largest);
            const double inverse = 1.0 / scale_[at(j)];  // exact: a power of two
            for (int i = 0; i < n_; ++i)
                column[i] *= inverse;
        }
    }

    // The fitted value of a row of the design, in extended precision.
    long double fitted(const double* row, const std::vector<double>& b) const
    {
        long double sum = 0.0L;
        for (int j = 0; j < p_; ++j)
            sum += static_cast<long double>(row[j]) * b[at(j)];
        return sum;
    }

    // f = y - r - X b and g = -X'r, in extended precision; g a block of rows at a time, so that
    // each of its sums runs in a register.
    void augmented_residuals(const Mat& x, const Vec& y, const std::vector<double>& b,
                             const std::vector<long double>& r, std::vector<double>& f, std::vector<double>& g) const
    {
        std::vector<long double> g_sum(at(p_), 0.0L);
        const double* rows[kBlockRows];
        for (int first = 0; first < n_; first += kBlockRows) {
            const int count = std::min(kBlockRows, n_ - first);
            for (int i = 0; i < count; ++i) {
                rows[i] = x.row_begin(first + i + 1);
                f[at(first + i)] = static_cast<double>(y(first + i + 1) - r[at(first + i)] - fitted(rows[i], b));
            }
            for (int j = 0; j < p_; ++j) {
                long double sum = 0.0L;
                for (int i = 0; i < count; ++i)
                    sum += rows[i][j] * r[at(first + i)];
                g_sum[at(j)] -= sum;
            }
        }
        for (int j = 0; j < p_; ++j)
            g[at(j)] = static_cast<double>(g_sum[at(j)]);
    }

    // z = P' U S b, and back.
    std::vector<double> to_units(const std::vector<double>& b) const
    {
        std::vector<double> z(at(p_));
        for (int k = 0; k < p_; ++k) {
            const int j = t_.order[at(k)];
            z[at(k)] = b[at(j)] * t_.unit[at(j)] * scale_[at(j)];
        }
        return z;
    }
    std::vector<double> to_design(const std::vector<double>& z) const
    {
        std::vector<double> b(at(p_));
        for (int k = 0; k < p_; ++k) {
            const int j = t_.order[at(k)];
            b[at(j)] = z[at(k)] / t_.unit[at(j)] / scale_[at(j)];
        }
        return b;
    }
    // A vector of the design's coordinates (as X'r is) in the pivoted unit ones: (P' U S)^-1 g.
    std::vector<double> to_pivoted(const std::vector<double>& g) const
    {
        std::vector<double> v(at(p_));
        for (int k = 0; k < p_; ++k) {
            const int j = t_.order[at(k)];
            v[at(k)] = g[at(j)] / scale_[at(j)] / t_.unit[at(j)];
        }
        return v;
    }

    static double max_magnitude(const std::vector<double>& v)
    {
        double largest = 0.0;
        for (const double e : v)
            largest = std::max(largest, std::fabs(e));
        return largest;
    }

    int n_;
    int p_;
    std::vector<double> scale_;  // the powers of two, y's last
    BlockedQR qr_;
    PivotedTriangle t_;
    bool determined_ = false;
};

}  // namespace

bool least_squares(const Mat& x, const Vec& y, int n, int p, Vec& coef, Vec& inverse_normal_root)
{
    if (p < 1 || n < p)
        return false;
    const Factorisation factorisation(x, y, n, p);
    if (!factorisation.determined())
        return false;
    std::vector<double> b = factorisation.coefficients();
    factorisation.refine(x, y, b);
    const std::vector<double> roots = factorisation.inverse_normal_root();
    Vec solution(p);
    Vec root(p);
    for (int j = 1; j <= p; ++j) {
        solution(j) = check_finite(b[at(j - 1)]);
        root(j) = check_finite(roots[at(j - 1)]);
    }
    coef = solution;
    inverse_normal_root = root;
    return true;
}

}  // namespace kes
