#pragma once

// Linear least squares by an orthogonal factorisation of the design, the fit behind the linear,
// polynomial and multiple linear regressions. The normal equations x'x b = x'y square the
// condition of the design; a Householder factorisation works on the design itself, so a
// polynomial of high degree keeps about as many digits as its data allow.

#include "numerics/NR_Types.h"

namespace kes {

// The coefficients b(1..p) that minimise the sum over i = 1..n of (y(i) - sum_j x(i, j) b(j))^2.
//
// The design is reduced by Householder reflections a block of rows at a time (each column first
// scaled by a power of two, which is exact); the triangular factor, with its columns brought to
// unit length, is factorised again with column pivoting, so that a column which the others
// reproduce to within rounding shows up as a negligible pivot. Such a design, like one with fewer
// rows than columns or a column of zeros, does not determine the fit: the result is false and
// nothing is written. Otherwise coef(1..p) receives the coefficients and
// inverse_normal_root(1..p) the square roots of the diagonal of (x'x)^-1, taken from the
// triangular factor: times the residual standard deviation each is its coefficient's standard
// error. The roots are in the units of their coefficients per unit of y, so they are numbers
// wherever the coefficients are (the diagonal itself, their square, is not where a column's size
// is near 1e200 or 1e-200). A non-finite element of x or y raises the overflow error.
[[nodiscard]] bool least_squares(const Mat& x, const Vec& y, int n, int p, Vec& coef, Vec& inverse_normal_root);

}  // namespace kes
