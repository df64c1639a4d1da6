#include "numerics/NR_ODE_RKF.h"

#include <cmath>

#include "numerics/NR_Checked.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_Public.h"

namespace kes {

namespace {

constexpr int kMaxStages = 8;

// An embedded pair: nodes, couplings, weights of the propagated (higher-order) solution and the
// error estimate, error_factor times the sum of error_weight(s) k(s) (the lower-order minus the
// higher-order solution). Index 0 is unused.
struct FehlbergPair {
    const char* routine;
    int stages;
    double exponent;  // of the step-size formula
    double node[kMaxStages + 1];
    double coupling[kMaxStages + 1][kMaxStages];
    double weight[kMaxStages + 1];
    double error_weight[kMaxStages + 1];
    double error_factor;
};

constexpr double q(double numerator, double denominator)
{
    return numerator / denominator;
}

constexpr FehlbergPair kRkf45 = {
    "RKF45",
    6,
    0.2,
    {0, 0, q(1, 4), q(3, 8), q(12, 13), 1, q(1, 2)},
    {
        {},
        {},
        {0, q(1, 4)},
        {0, q(3, 32), q(9, 32)},
        {0, q(1932, 2197), q(-7200, 2197), q(7296, 2197)},
        {0, q(439, 216), -8, q(3680, 513), q(-845, 4104)},
        {0, q(-8, 27), 2, q(-3544, 2565), q(1859, 4104), q(-11, 40)},
    },
    {0, q(16, 135), 0, q(6656, 12825), q(28561, 56430), q(-9, 50), q(2, 55)},
    {0, q(-1, 360), 0, q(128, 4275), q(2197, 75240), q(-1, 50), q(-2, 55)},
    1,
};

// The error of the 5(6) pair is 5/66 (k1 + k6 - k7 - k8), the factor applied to the sum.
constexpr FehlbergPair kRkf56 = {
    "RKF56",
    8,
    q(1, 6),
    {0, 0, q(1, 6), q(4, 15), q(2, 3), q(4, 5), 1, 0, 1},
    {
        {},
        {},
        {0, q(1, 6)},
        {0, q(4, 75), q(16, 75)},
        {0, q(5, 6), q(-8, 3), q(5, 2)},
        {0, q(-8, 5), q(144, 25), -4, q(16, 25)},
        {0, q(361, 320), q(-18, 5), q(407, 128), q(-11, 80), q(55, 128)},
        {0, q(-11, 640), 0, q(11, 256), q(-11, 160), q(11, 256), 0},
        {0, q(93, 640), q(-18, 5), q(803, 256), q(-11, 160), q(99, 256), 0, 1},
    },
    {0, q(7, 1408), 0, q(1125, 2816), q(9, 32), q(125, 768), 0, q(5, 66), q(5, 66)},
    {0, 1, 0, 0, 0, 0, 1, -1, -1},
    q(5, 66),
};

// Below this step the interval counts as done once 95 % of it is covered; before that, a
// tolerance below 1e-5 is loosened instead. For an interval shorter than 1 the step is as much
// shorter: over a nanosecond every step lies below 1e-10, and a run in those units had its
// tolerance loosened a thousandfold at once and ended at 95 % of its interval.
constexpr double kTinyStep = 1e-10;

void rkf_integrate(const FehlbergPair& pair, int n, double& x1, double x2, double h,
                   double& tetol, Vec& ystart)
{
    begin_integration(pair.routine, h, tetol, "truncation error tolerance");

    const int stages = pair.stages;
    Vec dydx(n);
    Vec ysav(n);
    Mat k(stages, n);  // k(s, i): derivative of variable i at stage s
    // The stage derivatives are read many times a step; k is this routine's own array, so they
    // are read by position, without a check per element.
    double* const stage_values = n > 0 ? &k(1, 1) : nullptr;
    const auto stage = [stage_values, n](int s, int i) -> double& { return stage_values[(s - 1) * n + (i - 1)]; };

    double& x = x1;  // x1 and ystart are the running state, so an abort leaves them current
    Vec& y = ystart;
    const double x0 = x1;
    const double xf = x2;
    const double dir = x2 > x1 ? 1.0 : (x2 < x1 ? -1.0 : 0.0);
    h = std::fabs(h) * dir;
    const double span = std::fabs(x2 - x1);
    const double tiny_step = span > 0.0 && span < 1.0 ? kTinyStep * span : kTinyStep;
    const double tol20 = tetol / 20.0;
    const double step_cap = 0.8 * std::fabs(ode_dxsav);
    bool lands = false;  // h is the step that ends exactly at x2
    // An interval shorter than the first step is one step long: the step would otherwise go past
    // x2 and end the integration there.
    if (std::fabs(h) >= std::fabs(x2 - x1)) {
        h = x2 - x1;
        lands = true;
    }

    eval_derivs(x, y, dydx);
    store_point(x, y);
    ProgressPacer pacer(x0, xf);

    for (;;) {
        const double xsav = x;
        for (int i = 1; i <= n; ++i)
            ysav(i) = y(i);
        eval_derivs(x, y, dydx);
        for (int i = 1; i <= n; ++i)
            stage(1, i) = dydx(i);

        if (std::fabs(h) < tiny_step) {
            // An empty interval divides 0 by 0 here.
            if (checked_div(x - x0, xf - x0) >= 0.95)
                break;
            if (tetol < 1e-5)
                tetol *= 1000.0;
        }

        for (int s = 2; s <= stages; ++s) {
            for (int i = 1; i <= n; ++i) {
                double sum = 0.0;
                for (int j = 1; j < s; ++j)
                    sum += pair.coupling[s][j] * stage(j, i);
                y(i) = ysav(i) + h * sum;
            }
            check_finite_values(y, n);
            x = xsav + pair.node[s] * h;
            eval_derivs(x, y, dydx);
            for (int i = 1; i <= n; ++i)
                stage(s, i) = dydx(i);
        }

        double emax = 0.0;
        for (int i = 1; i <= n; ++i) {
            double sum = 0.0;
            double error = 0.0;
            for (int s = 1; s <= stages; ++s) {
                sum += pair.weight[s] * stage(s, i);
                error += pair.error_weight[s] * stage(s, i);
            }
            y(i) = check_finite(ysav(i) + h * sum);
            const double scale = std::fabs(y(i)) < tetol ? tetol : std::fabs(y(i));
            emax = dmax(emax, std::fabs(error * pair.error_factor) / scale);
        }
        const double te = std::fabs(h) * emax + 1e-20;

        const double hold = h;
        const bool attempt_lands = lands;
        const double hnew = h * std::pow(tol20 / te, pair.exponent);
        h = step_cap > 0.0 && std::fabs(hnew) >= step_cap ? dir * step_cap : hnew;
        lands = false;

        bool stored = false;
        if (te <= tetol) {
            // The step meant to end at x2 ends there exactly, whatever the rounding of the sum.
            x = attempt_lands ? x2 : xsav + hold;
            // A step below the resolution of x leaves it where it was, and would be taken again
            // for ever: the interval's parts are too small for the size of its ends.
            if (x == xsav) nrerror("RKF: step size too small to move x in rkf");
            if (std::fabs(x2 - x) < std::fabs(h)) {
                h = x2 - x;
                lands = true;
            }
            if (store_due(x, x0)) {
                // The explicit values stored belong to this very point.
                eval_derivs(x, y, dydx);
                store_point(x, y);
                stored = true;
            }
        } else {
            x = xsav;
            for (int i = 1; i <= n; ++i)
                y(i) = ysav(i);
        }
        pacer.step(x, stored);
    }

    // The last point is stored where the integration stopped, which can fall short of x2; the
    // table holds the explicit values of the evaluation at this (x, y).
    if (ode_xp(ode_kount) != x && ode_kount < kOdeMaxPoints)
        store_point(x, y);
}

}  // namespace

void rkf45(int n, double& x1, double x2, double h, double& tetol, Vec& ystart)
{
    rkf_integrate(kRkf45, n, x1, x2, h, tetol, ystart);
}

void rkf56(int n, double& x1, double x2, double h, double& tetol, Vec& ystart)
{
    rkf_integrate(kRkf56, n, x1, x2, h, tetol, ystart);
}

}  // namespace kes
