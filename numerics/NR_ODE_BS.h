#pragma once

// Bulirsch-Stoer integration (modified midpoint rule with polynomial extrapolation), and the
// extrapolation machinery and driver loop it shares with the semi-implicit method of
// NR_ODE_Stiff.

#include "numerics/NR_Types.h"

namespace kes {

// Integrates the differential problem of NR_ODE from x1 to x2 with accuracy eps (relative to
// |y| + |h dy/dx|), first step h1 (its magnitude; the direction comes from the interval) and
// minimum step hmin, filling the output store; ystart receives the values at x2. nok and nbad
// count the steps taken with the tried step and with a reduced one.
void odeint_bs(Vec& ystart, int nvar, double x1, double x2, double eps, double h1, double hmin,
               int& nok, int& nbad);

// One accepted step from (x, y): x advances by hdid and hnext is the proposed next step.
void bsstep(Vec& y, const Vec& dydx, int nv, double& x, double htry, double eps,
            const Vec& yscal, double& hdid, double& hnext);

// Modified midpoint rule from (xs, y) over htot in nstep substeps; the estimate goes to yout.
void mmid(const Vec& y, const Vec& dydx, int nvar, double xs, double htot, int nstep, Vec& yout);

// Adds yest as estimate number iest at xest (iest = 1 starts afresh) and extrapolates to zero:
// yz receives the extrapolated values, dy their error estimates. The tableau is kept inside
// the module between calls.
void pzextr(int iest, double xest, const Vec& yest, Vec& yz, Vec& dy, int nv);

// The highest order bsstep uses at accuracy eps.
int bs_highest_order(double eps);

// ---- shared with the semi-implicit extrapolation step ----

// A step-count sequence with its work accounting.
struct ExtrapolationScheme {
    const int* nseq;       // nseq[1..kmaxx + 1]
    int kmaxx;             // the most extrapolation columns
    bool work_counts_jacobian;  // the work estimates include one Jacobian (nv evaluations)
    const char* underflow_message;
};

// The midpoint-type rule whose results are extrapolated: from (x, ysav) over h in nstep substeps.
class SequenceRule {
public:
    virtual void estimate(const Vec& ysav, double x, double h, int nstep, Vec& yseq) = 0;

protected:
    ~SequenceRule() = default;
};

// The highest order of the scheme at accuracy eps for nv equations.
int extrapolation_highest_order(const ExtrapolationScheme& scheme, double eps, int nv);

// One adaptive extrapolation step over the rule's estimates. Order and tables are chosen afresh
// at every call; only hnext carries over.
void extrapolation_step(const ExtrapolationScheme& scheme, SequenceRule& rule, Vec& y, int nv,
                        double& x, double htry, double eps, const Vec& yscal, double& hdid,
                        double& hnext);

// The driver loop of odeint_bs and the two stiff drivers.
struct OdeintMethod {
    const char* routine;  // used in the refusal of bad settings
    const char* too_many_steps;
    // One step: (y, dydx, n, x, htry, eps, yscal, hdid, hnext); dydx may be overwritten.
    void (*step)(Vec&, Vec&, int, double&, double, double, const Vec&, double&, double&);
    // Stiff drivers: the error scale is 0.01 for a variable of size up to 1 and 0.01 |y| beyond,
    // and a step proposal at or below hmin raises the step to hmin (and loosens eps below 1e-5
    // by 1000) instead of failing.
    bool stiff;
};

void odeint_driver(const OdeintMethod& method, Vec& ystart, int nvar, double x1, double x2,
                   double& eps, double h1, double hmin, int& nok, int& nbad);

}  // namespace kes
