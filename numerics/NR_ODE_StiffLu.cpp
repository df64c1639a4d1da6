#include "numerics/NR_ODE_StiffLu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numerics/NR_Checked.h"
#include "numerics/NR_Public.h"

namespace kes {

namespace {

constexpr double kTinyPivot = 1e-30;  // stands in for a zero pivot, as in ludcmp
constexpr int kNone = -1;

}  // namespace

void StiffLu::set_jacobian(const Mat& dfdy, int n)
{
    n_ = n > 0 ? n : 0;
    full_ready_ = false;
    if (n_ == 0)
        return;
    // The corners are checked once; inside them the rows are read through raw pointers.
    static_cast<void>(dfdy(1, 1));
    static_cast<void>(dfdy(n_, n_));
    jacobian_ = dfdy.row_begin(1) + (1 - dfdy.col_lo());
    jacobian_stride_ = dfdy.cols();

    const std::size_t size = static_cast<std::size_t>(n_);
    if (a_.size() != size * size) {
        a_.assign(size * size, 0.0);
        written_from_.assign(size, 0);
        written_to_.assign(size, -1);
    }
    first_.resize(size);
    last_.resize(size);
    for (int r = 0; r < n_; ++r) {
        // An undefined value compares unequal to zero, so it belongs to the envelope.
        const double* row = jacobian_ + r * jacobian_stride_;
        int first = 0;
        while (first < r && row[first] == 0.0)
            ++first;
        int last = n_ - 1;
        while (last > r && row[last] == 0.0)
            --last;
        first_[r] = first;
        last_[r] = last;
    }
    first_starts_.assign(size + 1, 0);
    for (int r = 0; r < n_; ++r)
        ++first_starts_[static_cast<std::size_t>(first_[r]) + 1];
    for (int c = 0; c < n_; ++c)
        first_starts_[c + 1] += first_starts_[c];
    rows_by_first_.resize(size);
    std::vector<int> next(first_starts_.begin(), first_starts_.end() - 1);
    for (int r = 0; r < n_; ++r)
        rows_by_first_[static_cast<std::size_t>(next[first_[r]]++)] = r;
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
        std::fill(row + std::min(written_from_[r], first_[r]), row + first_[r], 0.0);
        if (written_to_[r] > last_[r])
            std::fill(row + last_[r] + 1, row + written_to_[r] + 1, 0.0);
        for (int c = first_[r]; c <= last_[r]; ++c)
            row[c] = scale * jrow[c];
        row[r] += diagonal;
        written_from_[r] = first_[r];
        written_to_[r] = last_[r];
    }

    // Implicit scaling: each row is weighed by its largest element. A row of zeros stops the
    // decomposition before anything else is done, as in ludcmp.
    row_scale_.resize(static_cast<std::size_t>(n));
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
    decompose();
}

void StiffLu::decompose()
{
    const int n = n_;
    const std::size_t size = static_cast<std::size_t>(n);
    row_at_.resize(size);
    position_of_.resize(size);
    for (int r = 0; r < n; ++r) {
        row_at_[r] = r;
        position_of_[r] = r;
    }
    indx_.resize(size);
    top_of_column_.assign(size, kNone);
    last_of_upper_.resize(size);
    pivoted_.assign(size, 0);
    column_.resize(size);
    candidates_.clear();
    scaled_.clear();

    const auto row_of = [this, n](int r) { return &a_[static_cast<std::size_t>(r) * n]; };
    const auto note_written = [this](int r, int c) {
        written_from_[r] = std::min(written_from_[r], c);
        written_to_[r] = std::max(written_to_[r], c);
    };

    for (int j = 0; j < n; ++j) {
        for (int k = first_starts_[j]; k < first_starts_[j + 1]; ++k) {
            const int r = rows_by_first_[k];
            if (!pivoted_[r]) {
                candidates_.push_back(r);
                scaled_.push_back(0.0);
            }
        }
        // Above the first position whose row reaches column j, the column holds zeros and its
        // upper factor stays zero.
        const int top = top_of_column_[j] == kNone ? j : top_of_column_[j];
        last_of_upper_[j] = j;

        std::uint64_t marks = 0;
        for (int i = top; i < j; ++i) {
            const int r = row_at_[i];
            double* row = row_of(r);
            double sum = row[j];
            for (int k = std::max(first_[r], top); k < i; ++k)
                sum -= row[k] * column_[k];
            row[j] = sum;
            column_[i] = sum;
            marks |= non_finite_mark(sum);
            note_written(r, j);
            last_of_upper_[i] = j;
        }
        check_finite_marks(marks);

        // The candidates' sums; every other row below holds a zero here.
        marks = 0;
        double largest = 0.0;
        for (std::size_t c = 0; c < candidates_.size(); ++c) {
            const int r = candidates_[c];
            double* row = row_of(r);
            double sum = row[j];
            for (int k = std::max(first_[r], top); k < j; ++k)
                sum -= row[k] * column_[k];
            row[j] = sum;
            marks |= non_finite_mark(sum);
            note_written(r, j);
            scaled_[c] = row_scale_[r] * std::fabs(sum);
            largest = std::max(largest, scaled_[c]);
        }
        check_finite_marks(marks);

        // The pivot is the last position with the largest measure; when every measure is zero,
        // that is the last position of all.
        int imax = n - 1;
        if (largest > 0.0) {
            imax = j;
            for (std::size_t c = 0; c < candidates_.size(); ++c)
                if (scaled_[c] == largest)
                    imax = std::max(imax, position_of_[candidates_[c]]);
        }
        if (imax != j) {
            const int moved_up = row_at_[imax];
            const int moved_down = row_at_[j];
            row_at_[j] = moved_up;
            row_at_[imax] = moved_down;
            position_of_[moved_up] = j;
            position_of_[moved_down] = imax;
        }
        indx_[j] = imax;

        const int pivot_row = row_at_[j];
        pivoted_[pivot_row] = 1;
        const auto found = std::find(candidates_.begin(), candidates_.end(), pivot_row);
        if (found != candidates_.end()) {
            scaled_.erase(scaled_.begin() + (found - candidates_.begin()));
            candidates_.erase(found);
        }
        double* pivot = row_of(pivot_row) + j;
        if (*pivot == 0.0) {
            *pivot = kTinyPivot;
            note_written(pivot_row, j);
        }
        if (j != n - 1) {
            const double inverse_pivot = checked_div(1.0, *pivot);
            marks = 0;
            for (const int r : candidates_) {
                double& multiplier = row_of(r)[j];
                multiplier *= inverse_pivot;
                marks |= non_finite_mark(multiplier);
            }
            check_finite_marks(marks);
        }

        // Columns to the right that the pivot row reaches now have it as their first row.
        for (int c = std::max(first_[pivot_row], j + 1); c <= last_[pivot_row]; ++c)
            if (top_of_column_[c] == kNone)
                top_of_column_[c] = j;
    }
}

void StiffLu::solve(Vec& b)
{
    const int n = n_;
    if (n == 0)
        return;
    static_cast<void>(b(n));
    double* x = &b(1);
    rhs_.assign(x, x + n);

    // Forward substitution; ii marks the first element that is not zero, so leading zeros cost
    // nothing.
    int ii = kNone;
    std::uint64_t marks = 0;
    for (int i = 0; i < n; ++i) {
        const int ip = indx_[i];
        double sum = x[ip];
        x[ip] = x[i];
        if (ii != kNone) {
            const int r = row_at_[i];
            const double* row = &a_[static_cast<std::size_t>(r) * n];
            for (int k = std::max(ii, first_[r]); k < i; ++k)
                sum -= row[k] * x[k];
        } else if (sum != 0.0) {
            ii = i;
        }
        x[i] = sum;
        marks |= non_finite_mark(sum);
    }
    check_finite_marks(marks);

    bool has_zero = false;
    for (int i = n - 1; i >= 0; --i) {
        const double* row = &a_[static_cast<std::size_t>(row_at_[i]) * n];
        double sum = x[i];
        for (int k = i + 1; k <= last_of_upper_[i]; ++k)
            sum -= row[k] * x[k];
        x[i] = checked_div(sum, row[i]);
        has_zero |= x[i] == 0.0;
    }
    if (has_zero)
        solve_in_full(b);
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
    std::copy(rhs_.begin(), rhs_.end(), &b(1));
    lubksb(full_, n, full_indx_, b);
}

}  // namespace kes
