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

// The step of a central difference (a first quotient, or the probes of second differences),
// relative to its variable's scale, that balances its truncation error (the step squared) against
// its round-off (eps over the step): the cube root of eps leaves both near 1e-11 relative. Written
// out, with the bits std::cbrt(kEps) gives (a test compares them), so that it is a constant of
// the compilation: one computed as the program starts may be read by another file's constants
// before it is set, as 0.
inline constexpr double kBalancedCentralStep = 0x1.965fea53d6e3dp-18;

// ---- Interpolation through tabulated readings (the analysis tab) ----

// A value interpolated through readings (by a spline, by the rational tableau) comes from a few
// dozen operations on every reading: it carries up to 64 units in the last place of the largest
// reading. Nothing finer can be told of it: a value within this of the readings follows them, and
// an error estimate is never smaller.
inline constexpr double kThroughReadingsUlps = 64.0;

inline double through_readings_rounding(double largest_reading)
{
    return kThroughReadingsUlps * kEps * std::fabs(largest_reading);
}

// Two evaluations of one interpolated value (by two routes, or from readings moved by their own
// rounding) agree when they differ by less than 2^10 times that rounding, about 1.5e-11 of the
// largest reading: all but the last few digits a double holds. Where readings moved by their
// rounding move a value by more, the value itself is that sensitive there (near a pole); where
// two routes differ by more, one of them failed.
inline constexpr double kAgreeingEvaluationsRoundings = 0x1p10;

inline bool interpolations_agree(double a, double b, double largest_reading)
{
    return std::fabs(a - b) <= kAgreeingEvaluationsRoundings * through_readings_rounding(largest_reading);
}

// A value keeps no digit where its rounding may move it by more than this share of itself: not
// even its first digit stands (an equation's value beside a 0/0, small_beside_values). A value
// interpolated through readings keeps none where the readings moved by their rounding move it by
// more than that share. Beside a pole
// p, a value A / (x - p) moves by that share of itself where rounding moves p by that share of
// x - p, so x lies within a few of the pole's own rounding of it: x is that pole.
inline constexpr double kNoDigitLeftShare = 0.1;

// Conditions on m readings, each taken as a vector of unit length, that the others meet within the
// readings' rounding (kValueUlps units of each, adding up over the readings as sqrt(m)) count as
// met: readings rounded from a line's are still a line's.
inline double conditions_met_within(int readings)
{
    return kValueUlps * kEps * std::sqrt(static_cast<double>(readings));
}

// A difference step in an argument x is at least 64 units in the last place of x: a step within
// x's own rounding would leave x + step equal to x, or move it by a share of the step that
// rounding decides.
inline double smallest_argument_step(double x)
{
    return 64.0 * kEps * std::fabs(x);
}

// ---- The optimizer's scales of rounding

// One unit in the last place of a value of size `size`: the least change it registers. A central
// difference over the step h carries at least this over h of the point's value.
inline double last_place(double size)
{
    return kEps * std::fabs(size);
}

// A coordinate computed along a line (a start plus a step times a direction) rounds by up to a
// few units in its last place; two such within this many units of the larger are the same point,
// and a step or a fraction of a step finer than that share of the size no longer moves it.
inline constexpr double kPointUlps = 4.0;
inline constexpr double kFinestMove = kPointUlps * kEps;

inline bool same_point(double a, double b)
{
    return std::fabs(a - b) <= kFinestMove * std::max(std::fabs(a), std::fabs(b));
}

// A sum of squares is negligible against another once below eps^2 of it: its root lies below the
// other's rounding (an eigenvalue iteration's off-diagonal part against its diagonal).
inline bool squares_negligible(double part, double whole)
{
    return !(part > kEps * kEps * whole);
}

// Central differences of a smooth target reach about eps^(2/3) (4e-11) of the derivative in
// double precision; an estimate whose error is within this share of it is as good as they get.
inline constexpr double kCentralDifferenceAccuracy = 1e-10;

// An entry of second differences combines up to four values (the point, two probes and the
// pair's corner), each rounded by kValueUlps of the largest.
inline constexpr double kSecondDifferenceUlps = 4 * kValueUlps;

// A fourth difference combines five values with weights 1, 4, 6, 4, 1: up to sixteen times their
// rounding.
inline constexpr double kFourthDifferenceUlps = 16 * kValueUlps;

// The values of a target that loses digits inside (a sum of squares of small residuals, a
// difference of nearly equal terms) scatter by far more than their rounding: by up to this share
// of the larger, some seven digits lost (four and a half million units in the last place). Two
// values that differ by less tell nothing of a wall between them.
inline constexpr double kTargetScatter = 1e-9;

// A share of a value far above its rounding (half a million units in the last place), yet far
// below the structure of interest (a well 1 deep under a constant of 1e6 added). It lies within
// kTargetScatter: a single difference that stands this far above a value is no evidence of
// structure on a target that loses digits, and what compares against it must show its structure
// otherwise too (the gradient's straddle test asks for a part of the second difference that keeps
// its size over three step levels, which scatter does not).
inline constexpr double kFarAboveRounding = 1e-10;

// ---- The fits' verdicts ----

// Two sums of squares of residuals differ beyond rounding when they differ by more than this share
// of the larger: summing many squares, each rounded, leaves its last digits uncertain, and a
// minimum's neighbourhood differs from it in its last digits only (the square root of epsilon).
inline constexpr double kSumOfSquaresRounding = 0x1p-26;  // the square root of kEps

// A vector lies in the span of a Jacobian's columns when what the columns leave of it is below this
// share of its length: differenced columns hold about eight digits (their steps balance truncation
// against rounding), and a direction they reproduce to six is one the model can take.
inline constexpr double kSpanOfDifferencedColumns = 1e-6;

// A column of central differences holds the derivative to about the accuracy of its balanced
// step (near 1e-11 relative), less where its step was set by registering rather than balancing:
// two such columns whose difference is below 1e-9 of their length are the same column to the
// digits they hold, and the parameters they belong to are not told apart by them.
inline constexpr double kDifferencedColumnDigits = 1e-9;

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

// A residual tells something of its equation only where the evaluation keeps a digit of the
// values the equation takes beside the point: near a removable 0/0 ((1 - (1 + x)^(-60))/x at
// 1e-16) the terms are rounded by units far above those values, and a residual "within their
// rounding" (or within a share of their size) there is rounding noise, not a zero. The evaluation
// keeps a digit there when the rounding of the terms stays within kNoDigitLeftShare of the largest
// magnitude `beside` the equation reads around the point: at a root of an equation that keeps its
// digits it lies far below it; beside a 0/0 it exceeds it. A size that cannot be known (NaN) keeps
// no digit.
inline bool keeps_a_digit_beside(double term_size, double beside)
{
    return term_rounding(term_size) <= kNoDigitLeftShare * beside;
}

// A residual is small beside its equation's values where the evaluation keeps a digit of them and
// the residual itself stays within the same share of them.
inline bool small_beside_values(double residual, double term_size, double beside)
{
    return keeps_a_digit_beside(term_size, beside) && std::fabs(residual) <= kNoDigitLeftShare * beside;
}

// A value computed from terms of size `term_size` keeps a digit of itself (its sign and first digit
// stand) where the rounding of those terms is within kNoDigitLeftShare of it. An exact zero keeps
// one only where its terms have no rounding at all.
inline bool keeps_a_digit(double value, double term_size)
{
    return term_rounding(term_size) <= kNoDigitLeftShare * std::fabs(value);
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

// The smallest distance to a limit that iterates rounded to eps resolve, relative to their scale:
// an estimate of the rest of a geometric series of steps multiplies their rounding by up to 50
// (ratios up to 0.98), and 1e-12 stays clear of that.
inline constexpr double kResolvedDistance = 1e-12;

}  // namespace kes::rounding
