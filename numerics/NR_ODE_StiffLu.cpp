#include "numerics/NR_ODE_StiffLu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "numerics/NR_Checked.h"
#include "numerics/NR_Public.h"

namespace kes {

namespace {

constexpr int kNone = -1;
constexpr int kPivoted = -2;

// Whether x[0..3] are all zeros of either sign: no bit set but the signs.
bool all_zero(const double* x)
{
    constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFF;
    return ((std::bit_cast<std::uint64_t>(x[0]) | std::bit_cast<std::uint64_t>(x[1]) |
             std::bit_cast<std::uint64_t>(x[2]) | std::bit_cast<std::uint64_t>(x[3])) &
            kMagnitude) == 0;
}

}  // namespace

void StiffLu::set_jacobian(const Mat& dfdy, int n, const JacobianEnvelope* envelope)
{
    full_ready_ = false;
    if (n <= 0) {
        n_ = 0;
        return;
    }
    // The corners are checked once; inside them the rows are read through raw pointers.
    static_cast<void>(dfdy(1, 1));
    static_cast<void>(dfdy(n, n));
    jacobian_ = dfdy.row_begin(1) + (1 - dfdy.col_lo());
    jacobian_stride_ = dfdy.cols();

    const std::size_t size = static_cast<std::size_t>(n);
    if (n != n_ || a_.size() != size * size) {
        n_ = n;
        a_.assign(size * size, 0.0);
        written_from_.assign(size, 0);
        written_to_.assign(size, -1);
        for (std::vector<int>* v : {&first_, &last_, &rows_by_first_, &row_at_, &position_of_, &indx_,
                                    &top_of_column_, &last_of_upper_, &candidates_, &slot_of_})
            v->resize(size);
        first_starts_.resize(size + 1);
        for (std::vector<double>* v : {&row_scale_, &scaled_, &column_, &rhs_})
            v->resize(size);
    }
    full_rows_ = true;
    const bool described = envelope && envelope->known && envelope->n == n && envelope->matrix == jacobian_;
    for (int r = 0; r < n; ++r) {
        if (described) {
            first_[r] = std::min(envelope->first[r], r);
            last_[r] = std::max(envelope->last[r], r);
            full_rows_ = full_rows_ && first_[r] == 0 && last_[r] == n - 1;
            continue;
        }
        // An undefined value compares unequal to zero, so it belongs to the envelope. The runs of
        // zeros are crossed four elements to a test.
        const double* row = jacobian_ + r * jacobian_stride_;
        int first = 0;
        while (first + 4 <= r && all_zero(row + first))
            first += 4;
        while (first < r && row[first] == 0.0)
            ++first;
        int last = n - 1;
        while (last - 4 >= r && all_zero(row + last - 3))
            last -= 4;
        while (last > r && row[last] == 0.0)
            --last;
        first_[r] = first;
        last_[r] = last;
        full_rows_ = full_rows_ && first == 0 && last == n - 1;
    }
    // The rows grouped by their first column: a counting sort.
    std::fill(first_starts_.begin(), first_starts_.end(), 0);
    for (int r = 0; r < n; ++r)
        ++first_starts_[first_[r] + 1];
    for (int c = 0; c < n; ++c)
        first_starts_[c + 1] += first_starts_[c];
    for (int r = 0; r < n; ++r)
        rows_by_first_[first_starts_[first_[r]]++] = r;
    for (int c = n; c > 0; --c)
        first_starts_[c] = first_starts_[c - 1];
    first_starts_[0] = 0;
}

void StiffLu::factor(double scale, double diagonal)
{
    scale_ = scale;
    diagonal_ = diagonal;
    full_ready_ = false;
    const int n = n_;
    // The matrix, element by element as the full one would be formed; whatever the last
    // factorisation left outside the envelopes goes back to zero.
    for (int r = 0; r < n; ++r) {
        double* row = &a_[static_cast<std::size_t>(r) * n];
        const double* jrow = jacobian_ + r * jacobian_stride_;
        const int first = first_[r];
        const int last = last_[r];
        for (int c = written_from_[r]; c < first; ++c)
            row[c] = 0.0;
        for (int c = last + 1; c <= written_to_[r]; ++c)
            row[c] = 0.0;
        for (int c = first; c <= last; ++c)
            row[c] = scale * jrow[c];
        row[r] += diagonal;
        written_from_[r] = first;
        written_to_[r] = last;
    }

    // Implicit scaling: each row is weighed by its largest element. A row of zeros stops the
    // decomposition before anything else is done, as in ludcmp.
    for (int r = 0; r < n; ++r) {
        const double* row = &a_[static_cast<std::size_t>(r) * n];
        double big = 0.0;
        for (int c = first_[r]; c <= last_[r]; ++c) {
            const double magnitude = std::fabs(row[c]);
            if (magnitude > big)
                big = magnitude;
        }
        if (big == 0.0)
            nrerror("LUDCMP: Singular matrix in routine ludcmp");
        row_scale_[r] = checked_div(1.0, big);
    }
    if (full_rows_)
        decompose<true>();
    else
        decompose<false>();
}

template <bool Full>
void StiffLu::decompose()
{
    const int n = n_;
    double* const a = a_.data();
    int* const row_at = row_at_.data();
    int* const position_of = position_of_.data();
    int* const top_of_column = top_of_column_.data();
    int* const last_of_upper = last_of_upper_.data();
    int* const candidates = candidates_.data();
    int* const slot_of = slot_of_.data();
    double* const scaled = scaled_.data();
    double* const column = column_.data();
    for (int r = 0; r < n; ++r) {
        row_at[r] = r;
        position_of[r] = r;
        if constexpr (!Full) {
            top_of_column[r] = kNone;
            slot_of[r] = kNone;
        }
    }
    int count = 0;  // candidates for the pivot

    const auto note_written = [&](int r, int c) {  // writes nothing in a full decomposition
        if constexpr (!Full) {
            if (c < written_from_[r])
                written_from_[r] = c;
            if (c > written_to_[r])
                written_to_[r] = c;
        }
    };
    const auto first_of = [this](int r) { return Full ? 0 : first_[r]; };

    for (int j = 0; j < n; ++j) {
        if constexpr (Full) {
            count = n - j;
        } else {
            for (int k = first_starts_[j]; k < first_starts_[j + 1]; ++k) {
                const int r = rows_by_first_[k];
                if (slot_of[r] == kNone) {
                    slot_of[r] = count;
                    candidates[count++] = r;
                }
            }
        }
        // The row of candidate c: with Full, the candidates are the positions j..n - 1 in order.
        const auto candidate_row = [&](int c) { return Full ? row_at[j + c] : candidates[c]; };
        // Above the first position whose row reaches column j, the column holds zeros and its
        // upper factor stays zero.
        const int top = Full ? 0 : top_of_column[j] == kNone ? j : top_of_column[j];
        if constexpr (!Full)
            last_of_upper[j] = j;

        std::uint64_t marks = 0;
        for (int i = top; i < j; ++i) {
            const int r = row_at[i];
            double* row = a + static_cast<std::size_t>(r) * n;
            double sum = row[j];
            for (int k = std::max(first_of(r), top); k < i; ++k)
                sum -= row[k] * column[k];
            row[j] = sum;
            column[i] = sum;
            marks |= non_finite_mark(sum);
            note_written(r, j);
            if constexpr (!Full)
                last_of_upper[i] = j;
        }
        check_finite_marks(marks);

        // The candidates' sums; every other row below holds a zero here.
        marks = 0;
        double largest = 0.0;
        for (int c = 0; c < count; ++c) {
            const int r = candidate_row(c);
            double* row = a + static_cast<std::size_t>(r) * n;
            double sum = row[j];
            for (int k = std::max(first_of(r), top); k < j; ++k)
                sum -= row[k] * column[k];
            row[j] = sum;
            marks |= non_finite_mark(sum);
            note_written(r, j);
            scaled[c] = row_scale_[r] * std::fabs(sum);
            if (scaled[c] > largest)
                largest = scaled[c];
        }
        check_finite_marks(marks);

        // The pivot is the last position with the largest measure; when every measure is zero,
        // that is the last position of all.
        int imax = n - 1;
        if (largest > 0.0) {
            imax = j;
            for (int c = 0; c < count; ++c)
                if (scaled[c] == largest && position_of[candidate_row(c)] > imax)
                    imax = position_of[candidate_row(c)];
        }
        if (imax != j) {
            const int moved_up = row_at[imax];
            const int moved_down = row_at[j];
            row_at[j] = moved_up;
            row_at[imax] = moved_down;
            position_of[moved_up] = j;
            position_of[moved_down] = imax;
        }
        indx_[j] = imax;

        const int pivot_row = row_at[j];
        if constexpr (!Full) {
            const int slot = slot_of[pivot_row];
            if (slot >= 0) {
                // The last candidate takes the pivot's slot.
                const int last = candidates[--count];
                candidates[slot] = last;
                slot_of[last] = slot;
            }
            slot_of[pivot_row] = kPivoted;
        }
        double* pivot = a + static_cast<std::size_t>(pivot_row) * n + j;
        if (*pivot == 0.0) {
            *pivot = kTinyPivot;
            note_written(pivot_row, j);
        }
        if (j != n - 1) {
            const double inverse_pivot = checked_div(1.0, *pivot);
            marks = 0;
            // With Full, the candidates left are the positions j + 1..n - 1.
            const int first_left = Full ? 1 : 0;
            const int end_left = Full ? n - j : count;
            for (int c = first_left; c < end_left; ++c) {
                double& multiplier = a[static_cast<std::size_t>(candidate_row(c)) * n + j];
                multiplier *= inverse_pivot;
                marks |= non_finite_mark(multiplier);
            }
            check_finite_marks(marks);
        }

        if constexpr (!Full) {
            // Columns to the right that the pivot row reaches now have it as their first row.
            for (int c = std::max(first_[pivot_row], j + 1); c <= last_[pivot_row]; ++c)
                if (top_of_column[c] == kNone)
                    top_of_column[c] = j;
        }
    }
}

void StiffLu::solve(Vec& b)
{
    const int n = n_;
    if (n == 0)
        return;
    double* const x = b.elements(n);
    if (full_rows_) {
        // Rows without zeros to leave out: every sum has all its terms, as lubksb's.
        substitute<true>(x);
        return;
    }
    double* const saved = rhs_.data();
    for (int i = 0; i < n; ++i)
        saved[i] = x[i];
    if (substitute<false>(x))
        solve_in_full(b);
}

template <bool Full>
bool StiffLu::substitute(double* x)
{
    const int n = n_;
    const double* const a = a_.data();
    const int* const row_at = row_at_.data();

    // Forward substitution; ii marks the first element that is not zero, so leading zeros cost
    // nothing.
    int ii = kNone;
    std::uint64_t marks = 0;
    for (int i = 0; i < n; ++i) {
        const int ip = indx_[i];
        double sum = x[ip];
        x[ip] = x[i];
        if (ii != kNone) {
            const int r = row_at[i];
            const double* row = a + static_cast<std::size_t>(r) * n;
            for (int k = Full ? ii : std::max(ii, first_[r]); k < i; ++k)
                sum -= row[k] * x[k];
        } else if (sum != 0.0) {
            ii = i;
        }
        x[i] = sum;
        marks |= non_finite_mark(sum);
    }
    check_finite_marks(marks);

    // Back substitution; the pivots are never zero.
    bool has_zero = false;
    for (int i = n - 1; i >= 0; --i) {
        const double* row = a + static_cast<std::size_t>(row_at[i]) * n;
        double sum = x[i];
        const int last = Full ? n - 1 : last_of_upper_[i];
        for (int k = i + 1; k <= last; ++k)
            sum -= row[k] * x[k];
        x[i] = sum / row[i];
        marks |= non_finite_mark(x[i]);
        if constexpr (!Full)
            has_zero |= x[i] == 0.0;
    }
    check_finite_marks(marks);
    return has_zero;
}

void StiffLu::solve_in_full(Vec& b)
{
    const int n = n_;
    if (!full_ready_) {
        fit_work(full_, n, n);
        fit_work(full_indx_, n);
        for (int i = 1; i <= n; ++i) {
            const double* jrow = jacobian_ + (i - 1) * jacobian_stride_;
            for (int j = 1; j <= n; ++j)
                full_(i, j) = scale_ * jrow[j - 1];
            full_(i, i) += diagonal_;
        }
        double parity = 0.0;
        ludcmp(full_, n, full_indx_, parity);
        full_ready_ = true;
    }
    std::copy(rhs_.begin(), rhs_.begin() + n, b.elements(n));
    lubksb(full_, n, full_indx_, b);
}

}  // namespace kes
