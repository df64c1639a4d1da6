#pragma once

// What a nonlinear fit's answer must show besides being a minimum of the sum of squares before it
// counts as a solution: a model that does not rise without bound between its readings, and (for a
// model that can take a constant) a fit better than the readings' mean. No window, no Qt: the
// model is the one of the nonlinear-regression tables (numerics/NR_REG.h), which the caller has
// filled.

#include "numerics/NR_REG.h"
#include "numerics/NR_Types.h"

namespace kes {

// Whether the model can rise without bound at some value of its independent variables at all: it
// divides by something that depends on them, raises something that depends on them to a power
// that may be negative, or takes a function with poles of its own (tan, sec, ln, coth, psi, ...)
// of something that depends on them. A model that draws from rand is not looked at (false).
bool nlr_model_may_rise_without_bound();

// Two neighbouring readings of the independent variable between which the model rises without
// bound at the parameters a: the model evaluated on a grid between them either changes sign
// through values that grow without bound as the sign change is closed in on, or has a peak that
// grows so, or cannot be evaluated there (a division by zero, a value beyond the range of
// numbers). found is false where there is none, and for a model of more than one independent
// variable (its readings have no neighbours to speak of).
struct NlrPole {
    bool found = false;
    double below = 0.0;  // the neighbouring readings, below < above
    double above = 0.0;
    // The readings themselves lie on both branches of the pole (nlr_readings_across_pole): no other
    // guesses take it from between them.
    bool readings_across = false;
};
NlrPole nlr_pole_between_readings(const Mat& x, int n, const Vec& a);

// Whether the observations y at the two readings beside a pole found between them lie on its two
// branches as the model's values there (fitted) do: of opposite signs, each on the side of the
// model's value, and both at least as large as the median size of the observations (a lens's
// image distances, negative for objects inside the focal length and positive beyond it). Then the
// data, not the guesses, put the pole there.
bool nlr_readings_across_pole(const Mat& x, const Vec& y, const Vec& fitted, int n, const NlrPole& pole);

// Whether the model can take a constant near a: the column of ones lies in the span of the
// Jacobian's columns (to within rounding::kSpanOfDifferencedColumns of its length), as it does
// where the model has a free additive part (a + ..., Tr + (T0 - Tr) exp(-k t), ...).
bool nlr_model_takes_constant(const NlrJacobian& model, int n, int p);

}  // namespace kes
