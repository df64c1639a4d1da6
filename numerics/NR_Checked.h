#pragma once

#include <bit>
#include <cstdint>

#include "expr/CheckedArithmetic.h"

namespace kes {

// Run-time error 9: an index outside the bounds of one of the library's arrays, raised instead
// of touching foreign memory.
inline constexpr int kSubscriptOutOfRange = 9;

[[noreturn]] void raise_subscript_out_of_range();  // 9, "Subscript out of range"

// Finiteness of a whole row or column at once, for kernels that would otherwise test every
// element as they write it: OR the marks of the values, then test the result once. A mark has
// its top bit set when the value is infinite or NaN (an exponent field of all ones carries into
// it when one is added); computing it needs no branch and no float compare, so loops that mark
// what they write stay vectorisable.
inline std::uint64_t non_finite_mark(double x)
{
    constexpr std::uint64_t kExponent = 0x7FF0000000000000;
    constexpr std::uint64_t kExponentOne = 0x0010000000000000;
    return (std::bit_cast<std::uint64_t>(x) & kExponent) + kExponentOne;
}

// The overflow error when the ORed marks include a value that is not finite.
inline void check_finite_marks(std::uint64_t marks)
{
    if (marks >> 63) [[unlikely]]
        raise_overflow();
}

// The overflow error when any of values[0..count-1] is infinite or NaN.
inline void check_finite_run(const double* values, int count)
{
    std::uint64_t marks = 0;
    for (int i = 0; i < count; ++i)
        marks |= non_finite_mark(values[i]);
    check_finite_marks(marks);
}

}  // namespace kes
