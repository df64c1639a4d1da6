#pragma once

// Stiff integration: a fourth-order Rosenbrock method (odeint_st with the step stiff) and
// semi-implicit extrapolation (odeint_bsst with the step stifbs and the rule simpr), over the
// differential problem of NR_ODE.

#include "numerics/NR_Types.h"

namespace kes {

// Integrate from x1 to x2 with accuracy eps against an error scale of 0.01 for a variable of size
// up to 1 and of 0.01 |y| beyond (at each step's start), first step h1 (its magnitude) and
// minimum step hmin, filling the output store; ystart
// receives the values at x2. A step proposal at or below hmin is raised to hmin, and while eps
// is below 1e-5 it is loosened by 1000 at each such proposal (eps comes back loosened).
void odeint_st(Vec& ystart, int nvar, double x1, double x2, double& eps, double h1, double hmin,
               int& nok, int& nbad);
void odeint_bsst(Vec& ystart, int nvar, double x1, double x2, double& eps, double h1,
                 double hmin, int& nok, int& nbad);

// One accepted Rosenbrock step; dydx is overwritten with stage derivatives.
void stiff(Vec& y, Vec& dydx, int n, double& x, double htry, double eps, const Vec& yscal,
           double& hdid, double& hnext);

// One accepted semi-implicit extrapolation step.
void stifbs(Vec& y, const Vec& dydx, int nv, double& x, double htry, double eps,
            const Vec& yscal, double& hdid, double& hnext);

// Semi-implicit midpoint rule from (xs, y) over htot in nstep substeps with the Jacobian
// (dfdx, dfdy) taken at the start; the estimate goes to yout.
void simpr(const Vec& y, const Vec& dydx, const Vec& dfdx, const Mat& dfdy, int n, double xs,
           double htot, int nstep, Vec& yout);

// The highest order stifbs uses at accuracy eps for nv equations.
int stifbs_highest_order(double eps, int nv);

}  // namespace kes
