#include "regression/RationalWeights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/RoundingScales.h"

namespace kes {

namespace {

double dot(const double* a, const double* b, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Columns of m rows stored one after another.
class Columns {
public:
    explicit Columns(int rows) : rows_(rows) {}
    int rows() const { return rows_; }
    int count() const { return static_cast<int>(values_.size()) / rows_; }
    double* operator[](int column) { return values_.data() + static_cast<std::ptrdiff_t>(column) * rows_; }
    const double* operator[](int column) const { return values_.data() + static_cast<std::ptrdiff_t>(column) * rows_; }
    double* add() { values_.resize(values_.size() + static_cast<std::size_t>(rows_)); return (*this)[count() - 1]; }
    void swap(int a, int b) { std::swap_ranges((*this)[a], (*this)[a] + rows_, (*this)[b]); }

private:
    int rows_;
    std::vector<double> values_;
};

// Brings a column to unit length; a column of zeros (a condition that asks nothing) is dropped.
void add_unit_column(Columns& columns, const std::vector<double>& column)
{
    const int m = columns.rows();
    const double length = std::sqrt(dot(column.data(), column.data(), 0, m));
    if (length == 0.0)
        return;
    double* to = columns.add();
    for (int i = 0; i < m; ++i)
        to[i] = column[static_cast<std::size_t>(i)] / length;
}

// The Householder reflections that take the columns to triangular form, each column taken as the
// largest left (column pivoting), until what is left of every column lies within `met`: the span
// of the conditions to within rounding is that of the first reflections' columns of Q.
struct Reflections {
    Columns vectors;           // vector k is 0 above row k
    std::vector<double> scale; // 2 / (v . v)
    explicit Reflections(int rows) : vectors(rows) {}
    int count() const { return vectors.count(); }
    // z = H_k z.
    void reflect(int k, std::vector<double>& z) const
    {
        const double* v = vectors[k];
        const int m = vectors.rows();
        const double f = scale[static_cast<std::size_t>(k)] * dot(v, z.data(), k, m);
        for (int i = k; i < m; ++i)
            z[static_cast<std::size_t>(i)] -= f * v[i];
    }
};

Reflections triangularise(Columns a, double met)
{
    const int m = a.rows();
    Reflections q(m);
    for (int k = 0; k < a.count() && k < m; ++k) {
        int pivot = k;
        double longest = -1.0;
        for (int j = k; j < a.count(); ++j) {
            const double length = dot(a[j], a[j], k, m);
            if (length > longest) {
                longest = length;
                pivot = j;
            }
        }
        if (std::sqrt(longest) <= met)
            break;
        a.swap(k, pivot);
        double* v = a[k];
        const double alpha = v[k] > 0.0 ? -std::sqrt(longest) : std::sqrt(longest);
        v[k] -= alpha;
        const double scale = 2.0 / dot(v, v, k, m);
        for (int j = k + 1; j < a.count(); ++j) {
            double* column = a[j];
            const double f = scale * dot(v, column, k, m);
            for (int i = k; i < m; ++i)
                column[i] -= f * v[i];
        }
        double* stored = q.vectors.add();
        std::fill(stored, stored + k, 0.0);
        std::copy(v + k, v + m, stored + k);
        q.scale.push_back(scale);
    }
    return q;
}

}  // namespace

RationalAtX rational_from_weights(const Vec& xa, const Vec& ya, int first, int last, double at)
{
    using Kind = RationalAtX::Kind;
    const int m = last - first + 1;
    const double* const xs = xa.elements(last) + (first - 1);  // the readings, from 0
    const double* const ys = ya.elements(last) + (first - 1);
    double largest = 0.0;
    for (int i = 0; i < m; ++i)
        largest = std::max(largest, std::fabs(ys[i]));
    if (m == 1 || largest == 0.0)
        return {Kind::value, ys[0]};

    // Abscissas on -1..1, readings up to 1.
    const double centre = 0.5 * (xs[0] + xs[m - 1]);
    const double half_width = 0.5 * (xs[m - 1] - xs[0]);
    std::vector<double> t(static_cast<std::size_t>(m));
    std::vector<double> level(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        t[static_cast<std::size_t>(i)] = (xs[i] - centre) / half_width;
        level[static_cast<std::size_t>(i)] = ys[i] / largest;
    }
    const int mu = (m - 1) / 2;
    const int nu = m - 1 - mu;

    // Polynomials of degree 0 .. nu - 1 orthonormal on the readings: each the one before times t,
    // made orthogonal to all before it (twice over, which keeps them orthogonal to rounding).
    Columns polynomials(m);
    for (int k = 0; k < nu; ++k) {
        std::vector<double> p(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i)
            p[static_cast<std::size_t>(i)] = k == 0 ? 1.0 : t[static_cast<std::size_t>(i)] * polynomials[k - 1][i];
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j < k; ++j) {
                const double f = dot(polynomials[j], p.data(), 0, m);
                for (int i = 0; i < m; ++i)
                    p[static_cast<std::size_t>(i)] -= f * polynomials[j][i];
            }
        add_unit_column(polynomials, p);
        if (polynomials.count() != k + 1)
            return {Kind::undetermined, 0.0};  // cannot be with distinct abscissas
    }

    // The conditions on the weights: the polynomials below degree mu (the denominator's degree)
    // and the readings times those below degree nu (the numerator's).
    Columns conditions(m);
    std::vector<double> column(static_cast<std::size_t>(m));
    for (int k = 0; k < mu; ++k) {
        std::copy(polynomials[k], polynomials[k] + m, column.begin());
        add_unit_column(conditions, column);
    }
    for (int k = 0; k < nu; ++k) {
        for (int i = 0; i < m; ++i)
            column[static_cast<std::size_t>(i)] = level[static_cast<std::size_t>(i)] * polynomials[k][i];
        add_unit_column(conditions, column);
    }
    const double met = rounding::conditions_met_within(m);
    const Reflections q = triangularise(conditions, met);
    const int rank = q.count();

    // The weights that satisfy the conditions span what the reflections leave; of those, the ones
    // nearest to the terms 1 / (x - x(i)) give the denominator's largest value at x. Their parts
    // beyond the conditions' span: b for the denominator's terms, a for the numerator's.
    std::vector<double> b(static_cast<std::size_t>(m));
    std::vector<double> a(static_cast<std::size_t>(m));
    const double tv = (at - centre) / half_width;
    for (int i = 0; i < m; ++i) {
        b[static_cast<std::size_t>(i)] = 1.0 / (tv - t[static_cast<std::size_t>(i)]);
        a[static_cast<std::size_t>(i)] = level[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
    }
    const double b_length = std::sqrt(dot(b.data(), b.data(), 0, m));
    const double a_length = std::sqrt(dot(a.data(), a.data(), 0, m));
    for (int k = 0; k < rank; ++k) {
        q.reflect(k, b);
        q.reflect(k, a);
    }
    const double denominator = dot(b.data(), b.data(), rank, m);
    const double numerator = dot(a.data(), b.data(), rank, m);
    // A denominator within rounding of 0 for every set of weights: a pole, or 0 / 0.
    if (std::sqrt(denominator) <= met * b_length)
        return {std::sqrt(dot(a.data(), a.data(), rank, m)) <= met * a_length ? Kind::undetermined : Kind::pole, 0.0};

    // Those weights themselves. A reading beside x whose weight is within rounding of 0 may be
    // missed: it is, where the function the other weights give does not come to it there (a weight
    // that is merely small, of a reading near a pole or far from the middle, leaves it that
    // function's value).
    std::vector<double> u(static_cast<std::size_t>(m), 0.0);
    std::copy(b.begin() + rank, b.end(), u.begin() + rank);
    for (int k = rank - 1; k >= 0; --k)
        q.reflect(k, u);
    const int below = static_cast<int>(std::upper_bound(xs, xs + m, at) - xs) - 1;
    for (const int beside : {below, below + 1}) {
        if (beside < 0 || beside >= m || std::fabs(u[static_cast<std::size_t>(beside)]) > met * std::sqrt(denominator))
            continue;
        double others_numerator = 0.0;
        double others_denominator = 0.0;
        for (int i = 0; i < m; ++i) {
            if (i == beside)
                continue;
            const double term = u[static_cast<std::size_t>(i)] / (t[static_cast<std::size_t>(beside)] - t[static_cast<std::size_t>(i)]);
            others_numerator += term * level[static_cast<std::size_t>(i)];
            others_denominator += term;
        }
        if (others_denominator == 0.0 ||
            !rounding::interpolations_agree(others_numerator / others_denominator, level[static_cast<std::size_t>(beside)], 1.0))
            return {Kind::misses_reading, 0.0};
    }
    return {Kind::value, largest * (numerator / denominator)};
}

}  // namespace kes
