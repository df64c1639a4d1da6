#pragma once

// The diagonal rational function through tabulated readings, evaluated at one abscissa from its
// barycentric weights; no window, no Qt.
//
// Through m readings (x(i), y(i)) the diagonal rational function p / q has p of degree at most
// mu = (m - 1) / 2 and q of degree at most nu = m - 1 - mu. Written as
//     r(z) = sum u(i) y(i) / (z - x(i))  /  sum u(i) / (z - x(i)),
// it passes through every reading whose weight u(i) is not 0, and has those degrees exactly when u
// is orthogonal to the values at the readings of every polynomial of degree below mu, and to y
// times those of every polynomial of degree below nu: m - 1 conditions on m weights. Readings that
// a rational function of lower degrees passes through (a line, an odd or even function on readings
// symmetric about a centre) leave more than one set of weights, and every set gives that same
// function: where the recursive tableau meets 0 / 0, the weights still give the function through
// the readings.

#include "numerics/NR_Types.h"

namespace kes {

// The rational function through the readings, at x.
struct RationalAtX {
    enum class Kind {
        value,           // it has a value at x
        pole,            // its denominator is 0 at x and its numerator not
        undetermined,    // both are 0 at x
        misses_reading,  // both are 0 at a reading beside x: no function of its kind passes through that reading
    };
    Kind kind = Kind::value;
    double value = 0.0;
};

// The work grows with the cube of the number of readings: this many take tens of milliseconds.
inline constexpr int kMostReadingsForWeights = 200;

// The diagonal rational function through the readings first..last (ascending, distinct abscissas)
// at x, which lies between the first and the last and is none of their abscissas. The conditions
// on the weights are taken in polynomials orthonormal on the readings, so that they keep their
// digits for many readings, with the abscissas brought to -1..1 and the readings to at most 1: the
// verdict and the value do not depend on the units. A condition that the others meet within the
// readings' rounding counts as met, so that readings of a line, rounded, are still a line's.
RationalAtX rational_from_weights(const Vec& x, const Vec& y, int first, int last, double at);

}  // namespace kes
