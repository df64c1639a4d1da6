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

// ---- Residuals judged against the size of their equations' terms (the nonlinear solvers)
//
// A residual is zero to the precision it can have when it is within the rounding of the terms its
// equation added up (their size, evaluate_with_term_size in expr/TermSize.h): a difference of terms
// of 1e22 is rounded by units of 1e22, one of terms of 1e-9 by units of 1e-9. A tolerance on a
// residual is a share of that size, and no share asks for less than that rounding: the same
// equation in other units gets the same verdict.

// The rounding of a value whose terms have the size `term_size`. The size is a running bound that
// already counts every operation's rounding once, so the units of kValueUlps cover the few units
// that functions of the library may lose beyond it.
inline double term_rounding(double term_size)
{
    return value_rounding(term_size);
}

// A residual within `share` of its terms' size, or within their rounding; a size that cannot be
// known (NaN) admits only an exact zero.
inline bool within_share_of_terms(double residual, double term_size, double share)
{
    const double magnitude = std::fabs(residual);
    return magnitude == 0.0 || magnitude < share * term_size || magnitude <= term_rounding(term_size);
}

// The share of its terms' size a residual is: 0 for an exact zero, infinite where the size is 0
// or cannot be known.
inline double share_of_terms(double residual, double term_size)
{
    const double magnitude = std::fabs(residual);
    if (magnitude == 0.0)
        return 0.0;
    return term_size > 0.0 ? magnitude / term_size : std::numeric_limits<double>::infinity();
}

// The step of a central difference quotient, relative to its variable's scale, that balances its
// truncation error (the step squared) against its round-off (eps over the step): the cube root of
// eps leaves both near 1e-11 relative.
inline const double kBalancedCentralStep = std::cbrt(kEps);

// The smallest distance to a limit that iterates rounded to eps resolve, relative to their scale:
// an estimate of the rest of a geometric series of steps multiplies their rounding by up to 50
// (ratios up to 0.98), and 1e-12 stays clear of that.
inline constexpr double kResolvedDistance = 1e-12;

}  // namespace kes::rounding
