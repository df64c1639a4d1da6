#pragma once

// The constrained solver for the nonlinear problem tables: a continuation method that keeps
// chosen unknowns positive.

#include "numerics/NR_Types.h"

namespace kes {

// Outcomes of cnle; the window turns each non-zero one into a sentence of its report.
enum CnleStatus {
    kCnleConverged = 0,
    kCnleImproperInput = 1,        // n < 2, tol < 0 or maxiter < 0
    kCnleInfeasibleStart = 2,      // a constrained unknown starts below zero
    kCnleTooManyIterations = 3,    // more than maxiter Newton iterations
    kCnleDthetaAtMinimum = 4,      // the continuation step fell below 0.001
    kCnleNoProgress = 5,           // a retried pass stalled or ended with a large residual
};

// Solves f(x) = 0 for the problem of the nonlinear tables (n = nle_eq_count) from x(1..n),
// following H(x) = f(x) - A f(x0) = 0 as the weight A goes from 1 to 0 by damped Newton steps.
// constraint_flags(i): 0 any value, 1 physically positive (must not be negative at the
// solution), 2 absolutely positive (never crosses zero).
//
// tol and maxiter are the settings cnle_tol and cnle_maxiter. tol is in-out: a value below
// sqrt(2.20446049250313e-16) is raised to it, and the caller's variable receives the tolerance
// used. The window passes a copy of its setting, so the setting keeps what the user chose.
// status is one of CnleStatus; iterations counts every Newton iteration.
// x receives the last iterate (the start x0 for status 4) and fvec(1..n), dimensioned by the
// caller, the residuals at the x returned; with status 1 and 2 neither is touched.
// Nothing is raised for a failure to converge; arithmetic faults raise their run-time errors.
void cnle(int n, Vec& x, const IVec& constraint_flags, double& tol, int maxiter, Vec& fvec,
          int& status, int& iterations);

// fvec = f(x) through eval_nle.
void cnle_fcn(const Vec& x, Vec& fvec);

// Solves a x = b (n x n) by Crout's LU decomposition with implicit row scaling; a is
// overwritten by its factors, b is not changed. singular = 1 for a zero row (before any
// elimination) or a pivot of magnitude 1e-12 or less; x then holds b.
void cnle_linsolve(int n, Mat& a, const Vec& b, Vec& x, int& singular);

}  // namespace kes
