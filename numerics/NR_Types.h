#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "numerics/NR_Checked.h"

namespace kes {

// The number of elements of the bounds lo..hi; hi = lo - 1 means none, anything lower is error 9.
inline int array_extent(int lo, int hi)
{
    if (hi < lo - 1)
        raise_subscript_out_of_range();
    return hi - lo + 1;
}

// A one-dimensional array that carries its bounds lo..hi, as the numerical routines declare
// them: 1..n, or 0..n where element 0 exists but is not used. Every access is checked and an
// index outside the bounds raises run-time error 9 instead of touching foreign memory.
// Storage is contiguous and the check is two loads and one compare, so inner loops stay cheap.
template <typename T>
class BasicVec {
public:
    BasicVec() = default;  // no elements, bounds 1..0
    explicit BasicVec(int n) { redim(1, n); }
    BasicVec(int lo, int hi) { redim(lo, hi); }
    // Elements 1..size in the order given. Like std::vector, Vec{3} is one element, Vec(3) three.
    BasicVec(std::initializer_list<T> values) : data_(values) {}

    T& operator()(int i) { return data_[offset(i)]; }
    const T& operator()(int i) const { return data_[offset(i)]; }
    // Elements 1..n, contiguous, for loops that walk them without a check each: 1 and n are
    // checked once here (error 9 outside the bounds); null for n < 1.
    T* elements(int n) { return n < 1 ? nullptr : (static_cast<void>(operator()(n)), &operator()(1)); }
    const T* elements(int n) const { return n < 1 ? nullptr : (static_cast<void>(operator()(n)), &operator()(1)); }

    int lo() const { return lo_; }
    int hi() const { return lo_ + size() - 1; }
    int size() const { return static_cast<int>(data_.size()); }

    // New bounds with every element reset (ReDim). hi = lo - 1 gives no elements.
    void redim(int lo, int hi)
    {
        const int count = array_extent(lo, hi);
        lo_ = lo;
        data_.assign(static_cast<std::size_t>(count), T{});
    }
    void redim(int n) { redim(1, n); }

    // New upper bound keeping the lower bound and the values of the elements that remain
    // (ReDim Preserve); elements that are added start at zero.
    void redim_preserve(int hi)
    {
        data_.resize(static_cast<std::size_t>(array_extent(lo_, hi)), T{});
    }

    // Sets every element, element 0 included where it exists.
    void fill(const T& value) { data_.assign(data_.size(), value); }

    bool operator==(const BasicVec&) const = default;

private:
    std::size_t offset(int i) const
    {
        // Unsigned wrap-around turns both "below lo" and "above hi" into one comparison.
        const std::size_t k = static_cast<unsigned>(i) - static_cast<unsigned>(lo_);
        if (k >= data_.size()) [[unlikely]]
            raise_subscript_out_of_range();
        return k;
    }

    int lo_ = 1;
    std::vector<T> data_;
};

using Vec = BasicVec<double>;
using IVec = BasicVec<int>;

// A two-dimensional array of 64-bit floats addressed (row, column), carrying its bounds
// row_lo..row_hi x col_lo..col_hi (normally 1..rows x 1..cols). Stored row by row; every access
// is checked like BasicVec's and raises run-time error 9 outside the bounds.
class Mat {
public:
    Mat() = default;  // no elements, bounds 1..0 x 1..0
    Mat(int rows, int cols) { redim(1, rows, 1, cols); }
    Mat(int row_lo, int row_hi, int col_lo, int col_hi) { redim(row_lo, row_hi, col_lo, col_hi); }
    // Rows 1..k, columns 1..m from k lists of m values each; rows of unequal length raise error 9.
    Mat(std::initializer_list<std::initializer_list<double>> rows);

    double& operator()(int i, int j) { return data_[offset(i, j)]; }
    double operator()(int i, int j) const { return data_[offset(i, j)]; }
    // Row i's elements from col_lo on, contiguous (the storage is row by row), for loops that
    // read whole rows; row i must lie within the bounds (error 9 otherwise).
    const double* row_begin(int i) const { return &data_[offset(i, col_lo_)]; }

    int row_lo() const { return row_lo_; }
    int row_hi() const { return row_lo_ + rows_ - 1; }
    int col_lo() const { return col_lo_; }
    int col_hi() const { return col_lo_ + cols_ - 1; }
    int rows() const { return rows_; }  // number of rows, row_hi - row_lo + 1
    int cols() const { return cols_; }  // number of columns

    // New bounds with every element reset to zero (ReDim).
    void redim(int row_lo, int row_hi, int col_lo, int col_hi);
    void redim(int rows, int cols) { redim(1, rows, 1, cols); }

    // New upper bounds keeping the lower bounds and the values of the elements that remain
    // (ReDim Preserve); elements that are added start at zero.
    void redim_preserve(int row_hi, int col_hi);

    // Sets every element.
    void fill(double value) { data_.assign(data_.size(), value); }

    bool operator==(const Mat&) const = default;

private:
    std::size_t offset(int i, int j) const
    {
        const unsigned r = static_cast<unsigned>(i) - static_cast<unsigned>(row_lo_);
        const unsigned c = static_cast<unsigned>(j) - static_cast<unsigned>(col_lo_);
        if (r >= static_cast<unsigned>(rows_) || c >= static_cast<unsigned>(cols_)) [[unlikely]]
            raise_subscript_out_of_range();
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + c;
    }

    int row_lo_ = 1;
    int col_lo_ = 1;
    int rows_ = 0;
    int cols_ = 0;
    std::vector<double> data_;
};

// Give a work array the bounds 1..n (1..rows x 1..cols) unless it has them already, so that work
// arrays kept between calls are allocated only when the problem size changes. The values are
// kept when the bounds fit and are zero otherwise.
template <typename T>
void fit_work(BasicVec<T>& v, int n)
{
    if (v.lo() != 1 || v.size() != n)
        v.redim(n);
}

inline void fit_work(Mat& m, int rows, int cols)
{
    if (m.row_lo() != 1 || m.col_lo() != 1 || m.rows() != rows || m.cols() != cols)
        m.redim(rows, cols);
}

}  // namespace kes
