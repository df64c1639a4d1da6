#pragma once
// The scales of rounding that the numerical methods judge by, one name for each distinct idea.
// Every verdict that asks whether a value, a difference or a step is more than rounding takes its
// scale from here, relative to the size of what was computed, never as an absolute number: a
// problem rewritten in other units must get the same verdict.

#include <algorithm>
#include <cmath>
#include <limits>

namespace kes::rounding {

inline constexpr double kEps = std::numeric_limits<double>::epsilon();

// The rounding of one value computed from an expression, in units in the last place of its size:
// an expression of a few dozen operations rounds its value by a few units, and sixteen covers
// them.
inline constexpr double kValueUlps = 16.0;

// The rounding of a value of size `size` (see kValueUlps).
inline double value_rounding(double size)
{
    return kValueUlps * kEps * std::fabs(size);
}

// Two computed values differ beyond rounding when they differ by more than the rounding of the
// larger: a difference must stand clear of what either value may carry.
inline double pair_rounding(double a, double b)
{
    return kValueUlps * kEps * std::max(std::fabs(a), std::fabs(b));
}

inline bool differ_beyond_rounding(double a, double b)
{
    return std::fabs(a - b) > pair_rounding(a, b);
}

// A difference step registered when the change it made holds some digits of the derivative: a
// change beyond 2^20 units of rounding of the value keeps six digits, beyond 2^26 eight. A fit's
// difference columns ask for six (their steps are then balanced against the model's curvature,
// which restores the rest); a Newton Jacobian's columns ask for eight, since a Newton step from a
// column of fewer digits no longer converges quadratically.
inline constexpr double kRegisteredSixDigits = 0x1p20 * kEps;
inline constexpr double kRegisteredEightDigits = 0x1p26 * kEps;

// Second differences of values each rounded by kValueUlps carry up to 4 kValueUlps units of the
// largest; a second difference tells something of the function (its curvature) only above this
// multiple of the largest value, sixteen times that rounding.
inline constexpr double kSecondDifferenceNoise = 16 * 4 * kValueUlps * kEps;

// A central difference (a difference of two values each rounded by kValueUlps) carries up to
// twice their rounding.
inline constexpr double kCentralDifferenceUlps = 2 * kValueUlps;

// ---- The fits' verdicts ----

// Two sums of squares of residuals differ beyond rounding when they differ by more than this share
// of the larger: summing many squares, each rounded, leaves its last digits uncertain, and a
// minimum's neighbourhood differs from it in its last digits only (the square root of epsilon).
inline constexpr double kSumOfSquaresRounding = 0x1p-26;  // the square root of kEps

// A vector lies in the span of a Jacobian's columns when what the columns leave of it is below this
// share of its length: differenced columns hold about eight digits (their steps balance truncation
// against rounding), and a direction they reproduce to six is one the model can take.
inline constexpr double kSpanOfDifferencedColumns = 1e-6;

}  // namespace kes::rounding
