#pragma once

// What the tests that hold a rewritten kernel against its plain procedure share: comparing
// results to the bit, and drawing matrices.

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numerics/NR_Types.h"

namespace kes::testing {

// The first element whose bits differ, as text; empty when all are equal.
inline std::string first_bit_difference(const Mat& x, const Mat& y)
{
    if (x.rows() != y.rows() || x.cols() != y.cols())
        return "shapes differ";
    for (int i = 1; i <= x.rows(); ++i)
        for (int j = 1; j <= x.cols(); ++j)
            if (std::bit_cast<std::uint64_t>(x(i, j)) != std::bit_cast<std::uint64_t>(y(i, j)))
                return "(" + std::to_string(i) + ", " + std::to_string(j) + "): " + std::to_string(x(i, j)) +
                       " against " + std::to_string(y(i, j));
    return {};
}

inline std::string first_bit_difference(const Vec& x, const Vec& y)
{
    if (x.lo() != y.lo() || x.hi() != y.hi())
        return "bounds differ";
    for (int i = x.lo(); i <= x.hi(); ++i)
        if (std::bit_cast<std::uint64_t>(x(i)) != std::bit_cast<std::uint64_t>(y(i)))
            return "element " + std::to_string(i) + ": " + std::to_string(x(i)) + " against " + std::to_string(y(i));
    return {};
}

// Entries drawn from values (uniformly over [-1, 1) when values is empty).
inline Mat random_mat(std::mt19937_64& engine, int rows, int cols, const std::vector<double>& values = {})
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_int_distribution<std::size_t> pick(0, values.empty() ? 0 : values.size() - 1);
    Mat x(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j)
            x(i, j) = values.empty() ? uniform(engine) : values[pick(engine)];
    return x;
}

}  // namespace kes::testing
