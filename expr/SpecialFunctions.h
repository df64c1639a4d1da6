#pragma once

// Special functions of the equation language. Each raises kes::RuntimeError 6 (overflow) when
// its result cannot be represented.

namespace kes {

// The error function.
double erf(double x);
// The digamma function (derivative of ln gamma); 1e+300 at zero and the negative whole numbers,
// the overflow error for arguments whose result is out of range (|x| subnormal).
double psi(double x);
// The factorial of x rounded half to even; 1 for any rounded value up to 0.
double fact(double x);

}  // namespace kes
