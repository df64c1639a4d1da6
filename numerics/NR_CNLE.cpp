#include "numerics/NR_CNLE.h"

#include <cmath>
#include <limits>
#include <utility>

#include "numerics/NR_Checked.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "numerics/StepBound.h"

namespace kes {

namespace {

constexpr double kEpsm = 2.20446049250313e-16;
const double kSqrtEpsm = std::sqrt(kEpsm);
constexpr double kBig = 1e100;
constexpr double kSmallestPivot = 1e-12;

// The largest scale an unknown near 0 is damped against: 0.1, as the absolute rule damped one.
constexpr double kScaleAtZero = 0.1;

enum Condition { kAnyValue = 0, kPhysicallyPositive = 1, kAbsolutelyPositive = 2 };

// Working storage of one call.
struct CnleWork {
    explicit CnleWork(int n)
        : x0(n), f0(n), d(n), rs(n), fh(n), rhs(n), sizes(n), start_sizes(n), scale(n), damping(n), column_scale(n),
          column_rhs(n), column_rs(n), xold(n), step(n), jac(n, n), w(n, n)
    {
    }
    Vec x0;      // the initial guess
    Vec f0;      // f(x0)
    Vec d;       // the step
    Vec rs;      // row scales of the Jacobian
    Vec fh;      // f at a shifted point
    Vec rhs;     // right-hand side of the regularised step
    Vec sizes;   // the size of each equation's terms at x
    Vec start_sizes;  // and at the guess
    Vec scale;   // the scale of each unknown at x (nle_unknown_scales)
    Vec damping;   // and the scale its step is damped against
    Vec column_scale;  // and the scale its column is solved in where J is singular in its own units
    Vec column_rhs;    // the Newton step's right-hand side, and its row scales, in those units
    Vec column_rs;
    Vec xold;    // where the last step was taken from
    Vec step;    // the last step as taken
    Mat jac;     // the row-scaled Jacobian
    Mat w;       // what cnle_linsolve solves (and destroys): J, then the regularised J'J + D
};

bool has_negative(int n, const Vec& x, const IVec& flags, bool absolutely_positive_too)
{
    for (int i = 1; i <= n; ++i) {
        const bool constrained = flags(i) == kPhysicallyPositive ||
                                 (absolutely_positive_too && flags(i) == kAbsolutelyPositive);
        if (constrained && x(i) < 0.0)
            return true;
    }
    return false;
}

// Each row of m(1..n, 1..n) and of rhs scaled by the row's largest entry in m, but by no less
// than 1 (a row whose entries vanish at a multiple root is not blown up), or where every entry of
// m is below 1, by no less than the largest: a floor of 1 left the rows of equations in 1e-9 units
// of unknowns in 1e12 units at 1e-21, below any pivot the solve takes. The scales go to rs; returns
// the largest.
double scale_rows(int n, Mat& m, Vec& rhs, Vec& rs)
{
    double largest_entry = 0.0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            largest_entry = std::fmax(largest_entry, std::fabs(m(i, j)));
    const double floor = largest_entry > 0.0 ? std::fmin(1.0, largest_entry) : 1.0;
    double rmax = floor;
    for (int i = 1; i <= n; ++i) {
        double scale = floor;
        for (int j = 1; j <= n; ++j)
            scale = std::fmax(scale, std::fabs(m(i, j)));
        rs(i) = scale;
        rhs(i) /= scale;
        for (int j = 1; j <= n; ++j)
            m(i, j) /= scale;
        rmax = std::fmax(rmax, scale);
    }
    return rmax;
}

// One damped Newton step for H(x) = f(x) - a f0 at x, fvec = f(x): fills the row-scaled
// Jacobian and its scales, leaves the scaled right-hand side -H / rs in fvec and the step in d.
// reach is the bound on how far a step may go, as a factor on the damping scales (StepBound). True
// when the Newton step went beyond it and the regularised step took its place.
bool newton_step(int n, Vec& x, Vec& fvec, double a, double alpha, double reach, CnleWork& w)
{
    // The step follows x(j) down to 0: an absolute floor of 1e-10 spanned an unknown of 1e-12
    // several times over (a pH of 12).
    nle_term_sizes(x, w.sizes);
    for (int j = 1; j <= n; ++j)
        difference_column(n, j, x, fvec, w.sizes, w.fh, w.jac, cnle_fcn);
    // The unknowns' scales the step is measured against, and those it is damped against: an
    // unknown near 0 (a guess of 0, or one the continuation carries across 0) has no size of its
    // own, and is damped as the scale its equations give it asks, but never more boldly than the
    // absolute rule damped an unknown of size 1 (a level tangent at 0 makes that scale far too
    // large).
    nle_unknown_scales(w.jac, x, w.sizes, n, w.scale);
    nle_terms_scales(w.jac, w.sizes, n, w.damping);
    // The same holds as for the bound on the other methods' steps from 0 (StepBound): an unknown of
    // 0 whose equations give it a scale beyond what 100 n of size 1 span (a problem of size 1 in
    // units of 1e12) is damped against that scale.
    for (int i = 1; i <= n; ++i) {
        const double at_zero = nle_scale_at_zero(i);
        const bool beyond = x(i) == 0.0 && std::isfinite(at_zero) && at_zero > StepBound::kStartFactor * n;
        w.damping(i) = reach * (beyond ? at_zero : std::fmax(std::fabs(x(i)), std::fmin(w.damping(i), kScaleAtZero)));
    }

    for (int i = 1; i <= n; ++i)
        fvec(i) = -(fvec(i) - a * w.f0(i));
    const double rmax = scale_rows(n, w.jac, fvec, w.rs);

    w.w = w.jac;
    int singular = 0;
    cnle_linsolve(n, w.w, fvec, w.d, singular);
    if (singular == 1) {
        // A pivot too small in the unknowns' own units may be one of an unknown far larger than
        // the others (ln(x) - 30 beside y - 1 has a column of 1e-13 at x = 1e13): the Jacobian is
        // singular only where it is in units of the unknowns' scales too, each column taken as
        // the change of the equations over its unknown's scale. An unknown of 0 has no size of
        // its own, and its column stands as it is.
        for (int j = 1; j <= n; ++j) {
            w.column_scale(j) = x(j) != 0.0 ? w.scale(j) : 1.0;
            for (int i = 1; i <= n; ++i)
                w.w(i, j) = w.jac(i, j) * w.rs(i) * w.column_scale(j);
        }
        for (int i = 1; i <= n; ++i)
            w.column_rhs(i) = fvec(i) * w.rs(i);
        scale_rows(n, w.w, w.column_rhs, w.column_rs);
        cnle_linsolve(n, w.w, w.column_rhs, w.d, singular);
        for (int j = 1; j <= n; ++j)
            w.d(j) *= w.column_scale(j);
    }

    // Too large against the unknowns' own scales.
    bool too_large = false;
    for (int i = 1; i <= n; ++i)
        if (10.0 * alpha * w.damping(i) < std::fabs(w.d(i)))
            too_large = true;
    if (singular == 1 || too_large) {
        // Regularised step: (J'J + D) d = J'r with D(i, i) = RMAX / rs(i). Its own singular
        // flag is not needed: stopped at a small pivot, the solve leaves d = J'r.
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k)
                sum += w.jac(k, i) * fvec(k);
            w.rhs(i) = sum;
            for (int j = 1; j <= n; ++j) {
                double dot = 0.0;
                for (int k = 1; k <= n; ++k)
                    dot += w.jac(k, i) * w.jac(k, j);
                w.w(i, j) = dot;
            }
            w.w(i, i) += rmax / w.rs(i);
        }
        int regularised_singular = 0;
        cnle_linsolve(n, w.w, w.rhs, w.d, regularised_singular);
    }
    return too_large;
}

}  // namespace

void cnle_fcn(const Vec& x, Vec& fvec)
{
    eval_nle(x, fvec);
}

void cnle_linsolve(int n, Mat& a, const Vec& b, Vec& x, int& singular)
{
    for (int i = 1; i <= n; ++i)
        x(i) = b(i);
    IVec pivot(n);
    double parity = 1.0;
    if (crout_decompose(a, n, pivot, parity, kSmallestPivot, PivotScaling::division) != CroutOutcome::factored) {
        singular = 1;
        return;
    }
    singular = 0;
    lubksb(a, n, pivot, x);
}

void cnle(int n, Vec& x, const IVec& constraint_flags, double& tol, int maxiter, Vec& fvec,
          int& status, int& iterations)
{
    status = kCnleImproperInput;
    iterations = 0;
    if (n < 2 || tol < 0.0 || maxiter < 0)
        return;
    if (kSqrtEpsm > tol)
        tol = kSqrtEpsm;
    if (has_negative(n, x, constraint_flags, true)) {
        status = kCnleInfeasibleStart;
        return;
    }

    CnleWork w(n);
    cnle_fcn(x, w.f0);
    nle_term_sizes(x, w.start_sizes);
    for (int i = 1; i <= n; ++i)
        w.x0(i) = x(i);

    double a = 1.0;       // weight of f(x0) in H
    double alpha = 0.5;   // damping, a power of two not above 1
    double dtheta = 1.0;  // continuation step
    int stages = 1;
    double lambda = 0.0;  // fraction of d taken by the last step (none yet, so an undo is a no-op)
    bool restart = false;
    // How far a step may go, as a factor on the damping scales: the one rule of step bounds, which
    // lets it grow while steps cut to it keep being taken whole the same way (a root a million
    // away from a guess of 1 is otherwise reached by steps of 10 times the unknowns' size, each
    // lowering S by a share too small to count as progress).
    StepBound reach(1.0, StepBound::kRootFinderSteps);
    bool stepped = false;  // x is a step from xold, not evaluated yet
    bool cut = false;      // that step was cut to the reach
    // f at x, stepping back towards xold where the last step left the equations' domain.
    const auto evaluate = [&] {
        if (!stepped) {
            cnle_fcn(x, fvec);
            return 1.0;
        }
        stepped = false;
        const double kept = evaluate_stepping_back(x, w.xold, n, fvec, cnle_fcn);
        lambda *= kept;
        for (int i = 1; i <= n; ++i)
            w.step(i) *= kept;
        return kept;
    };
    for (;;) {
        if (restart) {
            // Start again from x0 with ten times smaller continuation steps.
            a = 1.0;
            alpha = 0.5;
            reach = StepBound(1.0, StepBound::kRootFinderSteps);
            stepped = false;
            cut = false;
            dtheta /= 10.0;
            stages = static_cast<int>(1.0 / dtheta + 0.1);
            restart = false;
            for (int i = 1; i <= n; ++i)
                x(i) = w.x0(i);
            if (dtheta < 0.001) {
                status = kCnleDthetaAtMinimum;
                // The residuals returned belong to the x returned.
                cnle_fcn(x, fvec);
                return;
            }
        }

        bool pass_failed = false;
        for (int stage = 1; stage <= stages && !pass_failed; ++stage) {
            a = std::fmax(a - dtheta, 0.0);
            double sprev = kBig;
            for (;;) {
                ++iterations;
                const bool whole = evaluate() == 1.0;
                double s = 0.0;
                for (int i = 1; i <= n; ++i)
                    s += (fvec(i) - a * w.f0(i)) * (fvec(i) - a * w.f0(i));
                s = check_finite(s);
                // A step cut to the reach that lowered S walks towards something far away: the
                // share of S it removed is the reach's doing, not a sign of no progress; nor is a
                // change of S too small for S to keep (a step of 10 towards a root 1e18 away).
                const bool walking = cut && whole && s <= sprev;
                reach.taken(walking, w.step, n);
                cut = false;
                if (!walking && 0.001 * s > std::fabs(s - sprev)) {
                    pass_failed = true;  // no progress
                    break;
                }
                if (s < 10.0 * sprev && alpha < 1.0)
                    alpha *= 2.0;
                if (s > sprev)
                    alpha /= 4.0;
                if (s >= 1000.0 * sprev) {
                    // Far worse: damp harder and take the last step back.
                    alpha /= 4.0;
                    for (int i = 1; i <= n; ++i)
                        x(i) -= lambda * w.d(i);
                    cnle_fcn(x, fvec);
                }
                if (alpha < 0.001) {
                    pass_failed = true;
                    break;
                }
                sprev = s;
                if (iterations > maxiter) {
                    status = kCnleTooManyIterations;
                    return;
                }

                const bool beyond_reach = newton_step(n, x, fvec, a, alpha, reach.length(), w);

                // Limit the step relative to the unknowns' own scales (times the reach), and keep
                // absolutely positive unknowns above 0.
                double damped = 1.0;
                double positive = 1.0;
                for (int i = 1; i <= n; ++i) {
                    if (w.d(i) != 0.0)
                        damped = std::fmin(damped, std::fabs(alpha * 10.0 * w.damping(i) / w.d(i)));
                    if (constraint_flags(i) == kAbsolutelyPositive && w.d(i) < 0.0)
                        positive = std::fmin(positive, 0.99 * std::fabs(x(i) / w.d(i)));
                }
                lambda = std::fmin(damped, positive);
                // The step reached the bound: the Newton step went beyond it (and the regularised
                // step replaced it), or it was cut to it.
                cut = beyond_reach || (damped < 1.0 && damped <= positive);
                // The full step measured against each unknown's scale, the new value's included.
                double sigma = 0.0;
                for (int i = 1; i <= n; ++i) {
                    w.xold(i) = x(i);
                    x(i) = check_finite(x(i) + lambda * w.d(i));
                    w.step(i) = x(i) - w.xold(i);
                    const double e = w.d(i) / std::fmax(w.scale(i), std::fabs(x(i)));
                    sigma += e * e;
                }
                stepped = true;
                if (std::sqrt(check_finite(sigma)) <= tol)
                    break;
            }
        }

        if (!pass_failed) {
            evaluate();
            if (has_negative(n, x, constraint_flags, false)) {
                restart = true;  // a physically positive unknown ended negative: retry smaller
                continue;
            }
            // Every residual within ten times the tolerance of its terms' size, there or at the
            // guess: at a root where every term vanishes (0 of 0.5 x - 0.02 x y) the residuals stay
            // as large as their terms, and it is the fall from the guess that tells the root (the
            // verdict on it is the root check's, from the point itself).
            nle_term_sizes(x, w.sizes);
            for (int i = 1; i <= n; ++i)
                w.sizes(i) = std::fmax(w.sizes(i), w.start_sizes(i));
            if (nle_residuals_within(fvec, w.sizes, n, 10.0 * tol)) {
                status = kCnleConverged;
                return;
            }
        }
        // Only the first pass (a single stage) is retried, with ten stages.
        if (dtheta / 10.0 < 0.09) {
            status = kCnleNoProgress;
            return;
        }
        restart = true;
    }
}

}  // namespace kes
