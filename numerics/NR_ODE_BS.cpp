#include "numerics/NR_ODE_BS.h"

#include <cmath>

#include "numerics/NR_Checked.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_Public.h"

namespace kes {

namespace {

constexpr int kMaxColumns = 8;
constexpr int kMaxSteps = 10000;

constexpr int kBsSequence[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18};
constexpr ExtrapolationScheme kBsScheme = {kBsSequence, 8, false,
                                           "BSSTEP: step size underflow in bsstep"};

// Step-size controls of the extrapolation step.
constexpr double kSafe1 = 0.25;
constexpr double kSafe2 = 0.7;
constexpr double kRedMax = 1e-5;
constexpr double kRedMin = 0.7;
constexpr double kTiny = 1e-30;
constexpr double kScaleMax = 0.1;

// The stiff methods' error scale of a variable of magnitude |y| at the start of a step, in a
// problem whose variables have reached the size `problem_size` so far (the largest |y| of any of
// them since the start): a hundredth of the larger of |y| and a floor. The floor is 1 (the
// fixed absolute 0.01) once the problem has reached a size of 1, so that small concentrations
// beside larger ones keep their accuracy (and their results), and the problem's own size below
// that, so that a problem written in units that make every variable small (amplitudes of 1e-6, a
// pole at sizes of 1e-20) is asked for the digits it is asked for in units of 1: with the absolute
// floor, any error of a variable far below 1 passed, and the steps crossed oscillations and poles
// blind. Above the floor a hundredth of the size: a count of 1e20 atoms or a sum of money is asked
// for as many digits as a variable of size 1. The floor follows the largest size so far, not the
// present one, so a decayed variable is not then asked for digits of its own remains. A problem
// all of whose variables have been 0 has no size yet: the floor is then 1. The step's change
// h dydx, which the Bulirsch-Stoer scale adds, is left out: that of a fast component is far larger
// than the change the implicit step makes, and would loosen the scale just there.
double stiff_error_scale(double y, double problem_size)
{
    const double floor = problem_size > 0.0 ? dmin(1.0, problem_size) : 1.0;
    return 0.01 * dmax(floor, std::fabs(y));
}

// The work a(1..kmaxx + 1) of reaching each column, the order-window table alf(k, q) and the
// highest order allowed at the accuracy asked for.
struct ExtrapolationTables {
    double a[kMaxColumns + 2] = {};
    double alf[kMaxColumns + 1][kMaxColumns + 1] = {};
    int kmax = 0;
};

void build_tables(const ExtrapolationScheme& scheme, double eps, int nv, ExtrapolationTables& t)
{
    t = ExtrapolationTables();
    const int* nseq = scheme.nseq;
    const int kmaxx = scheme.kmaxx;
    const double eps1 = kSafe1 * eps;
    t.a[1] = nseq[1] + 1;
    for (int k = 1; k <= kmaxx; ++k)
        t.a[k + 1] = t.a[k] + nseq[k + 1];
    for (int q = 2; q <= kmaxx; ++q)
        for (int k = 1; k < q; ++k)
            t.alf[k][q] = std::pow(eps1, (t.a[k + 1] - t.a[q + 1]) /
                                             ((t.a[q + 1] - t.a[1] + 1.0) * (2 * k + 1)));
    if (scheme.work_counts_jacobian) {
        t.a[1] += nv;
        for (int k = 1; k <= kmaxx; ++k)
            t.a[k + 1] = t.a[k] + nseq[k + 1];
    }
    int kopt = 2;
    for (; kopt < kmaxx; ++kopt)
        if (t.a[kopt + 1] > t.a[kopt] * t.alf[kopt - 1][kopt])
            break;
    t.kmax = kopt;
}

// The tables of the latest step. They depend only on the scheme, eps and nv, which stay the same
// from step to step of an integration, and cost a few dozen powers to build.
struct CachedTables {
    const ExtrapolationScheme* scheme = nullptr;
    double eps = 0.0;
    int nv = 0;
    ExtrapolationTables tables;
};
CachedTables cached_tables;

const ExtrapolationTables& tables_for(const ExtrapolationScheme& scheme, double eps, int nv)
{
    CachedTables& c = cached_tables;
    if (c.scheme != &scheme || c.eps != eps || c.nv != nv) {
        build_tables(scheme, eps, nv, c.tables);
        c.scheme = &scheme;
        c.eps = eps;
        c.nv = nv;
    }
    return c.tables;
}

// Work arrays kept between steps.
Vec step_ysav;
Vec step_yseq;
Vec step_yerr;
Vec midpoint_ym;
Vec midpoint_yn;

// The extrapolation tableau: abscissae x(1..8) and columns d(1..nv, 1..8).
Vec tableau_x(kMaxColumns);
Mat tableau_d;

class ModifiedMidpoint final : public SequenceRule {
public:
    ModifiedMidpoint(const Vec& dydx, int nv) : dydx_(dydx), nv_(nv) {}
    void estimate(const Vec& ysav, double x, double h, int nstep, Vec& yseq) override
    {
        mmid(ysav, dydx_, nv_, x, h, nstep, yseq);
    }

private:
    const Vec& dydx_;
    int nv_;
};

void bs_step(Vec& y, Vec& dydx, int nv, double& x, double htry, double eps, const Vec& yscal,
             double& hdid, double& hnext)
{
    bsstep(y, dydx, nv, x, htry, eps, yscal, hdid, hnext);
}

constexpr OdeintMethod kBsMethod = {"ODEINT_BS", "ODEINT_BS: Too many steps in routine odeint",
                                    bs_step, false};

}  // namespace

int extrapolation_highest_order(const ExtrapolationScheme& scheme, double eps, int nv)
{
    ExtrapolationTables t;
    build_tables(scheme, eps, nv, t);
    return t.kmax;
}

int bs_highest_order(double eps)
{
    return extrapolation_highest_order(kBsScheme, eps, 0);
}

void extrapolation_step(const ExtrapolationScheme& scheme, SequenceRule& rule, Vec& y, int nv,
                        double& x, double htry, double eps, const Vec& yscal, double& hdid,
                        double& hnext)
{
    const ExtrapolationTables& t = tables_for(scheme, eps, nv);
    const int kmax = t.kmax;
    fit_work(step_ysav, nv);
    fit_work(step_yseq, nv);
    fit_work(step_yerr, nv);
    double err[kMaxColumns + 1] = {};

    double h = htry;
    for (int i = 1; i <= nv; ++i)
        step_ysav(i) = y(i);
    // Every call starts as a first step: from the highest order, testing every column from 2 on.
    int kopt = kmax;
    bool reduct = false;

    int k = 0;
    int km = 0;
    double xnew = x;
    for (;;) {
        bool accepted = false;
        double red = 0.0;
        for (k = 1; k <= kmax; ++k) {
            xnew = x + h;
            if (xnew == x)
                nrerror(scheme.underflow_message);
            rule.estimate(step_ysav, x, h, scheme.nseq[k], step_yseq);
            const double substep = h / scheme.nseq[k];
            pzextr(k, substep * substep, step_yseq, y, step_yerr, nv);
            if (k == 1)
                continue;
            const double errmax = scaled_error_max(step_yerr, yscal, nv, kTiny) / eps;
            km = k - 1;
            err[km] = std::pow(errmax / kSafe1, 1.0 / (2 * km + 1));
            if (errmax < 1.0) {
                accepted = true;
                break;
            }
            if (k == kmax || k == kopt + 1) {
                red = kSafe2 / err[km];
                break;
            }
            if (k == kopt && t.alf[kopt - 1][kopt] < err[km]) {
                red = 1.0 / err[km];
                break;
            }
            if (kopt == kmax && t.alf[km][kmax - 1] < err[km]) {
                red = t.alf[km][kmax - 1] * kSafe2 / err[km];
                break;
            }
            if (t.alf[km][kopt] < err[km]) {
                red = t.alf[km][kopt - 1] / err[km];
                break;
            }
        }
        if (accepted)
            break;
        red = dmax(dmin(red, kRedMin), kRedMax);
        h *= red;
        reduct = true;
    }

    x = xnew;
    hdid = h;
    double wrkmin = 1e35;
    double scale = 1.0;
    for (int kk = 1; kk <= km; ++kk) {
        const double fact = dmax(err[kk], kScaleMax);
        const double work = fact * t.a[kk + 1];
        if (work < wrkmin) {
            scale = fact;
            wrkmin = work;
            kopt = kk + 1;
        }
    }
    hnext = h / scale;
    if (kopt >= k && kopt != kmax && !reduct) {
        const double fact = dmax(scale / t.alf[kopt - 1][kopt], kScaleMax);
        if (t.a[kopt + 1] * fact <= wrkmin)
            hnext = h / fact;
    }
}

void bsstep(Vec& y, const Vec& dydx, int nv, double& x, double htry, double eps,
            const Vec& yscal, double& hdid, double& hnext)
{
    ModifiedMidpoint rule(dydx, nv);
    extrapolation_step(kBsScheme, rule, y, nv, x, htry, eps, yscal, hdid, hnext);
}

void mmid(const Vec& y, const Vec& dydx, int nvar, double xs, double htot, int nstep, Vec& yout)
{
    fit_work(midpoint_ym, nvar);
    fit_work(midpoint_yn, nvar);
    const double h = htot / nstep;
    for (int i = 1; i <= nvar; ++i) {
        midpoint_ym(i) = y(i);
        midpoint_yn(i) = y(i) + h * dydx(i);
    }
    check_finite_values(midpoint_yn, nvar);
    double x = xs + h;
    derivs(x, midpoint_yn, yout);
    const double h2 = 2.0 * h;
    for (int n = 2; n <= nstep; ++n) {
        for (int i = 1; i <= nvar; ++i) {
            const double next = midpoint_ym(i) + h2 * yout(i);
            midpoint_ym(i) = midpoint_yn(i);
            midpoint_yn(i) = next;
        }
        check_finite_values(midpoint_yn, nvar);
        x += h;
        derivs(x, midpoint_yn, yout);
    }
    for (int i = 1; i <= nvar; ++i)
        yout(i) = 0.5 * (midpoint_ym(i) + midpoint_yn(i) + h * yout(i));
    check_finite_values(yout, nvar);
}

void pzextr(int iest, double xest, const Vec& yest, Vec& yz, Vec& dy, int nv)
{
    if (iest == 1)
        fit_work(tableau_d, nv, kMaxColumns);
    tableau_x(iest) = xest;
    if (iest == 1) {
        for (int j = 1; j <= nv; ++j) {
            dy(j) = yest(j);
            yz(j) = yest(j);
            tableau_d(j, 1) = yest(j);
        }
        return;
    }
    // The factors of each earlier column, then each variable through all columns in turn: its
    // row of the tableau is contiguous, and every value takes the same steps as column by column.
    double f1[kMaxColumns + 1];
    double f2[kMaxColumns + 1];
    for (int k1 = 1; k1 < iest; ++k1) {
        const double xk = tableau_x(iest - k1);
        const double delta = 1.0 / (xk - xest);
        f1[k1] = xest * delta;
        f2[k1] = xk * delta;
    }
    if (nv > 0)
        static_cast<void>(tableau_d(nv, iest));  // the corner; the rows are then walked unchecked
    for (int j = 1; j <= nv; ++j) {
        double* d = &tableau_d(j, 1);  // d[k - 1] is column k
        double change = yest(j);
        double total = change;
        double c = change;
        for (int k1 = 1; k1 < iest; ++k1) {
            const double q = d[k1 - 1];
            d[k1 - 1] = change;
            const double difference = c - q;
            change = f1[k1] * difference;
            c = f2[k1] * difference;
            total += change;
        }
        d[iest - 1] = change;
        dy(j) = change;
        yz(j) = total;
    }
}

void odeint_driver(const OdeintMethod& method, Vec& ystart, int nvar, double x1, double x2,
                   double& eps, double h1, double hmin, int& nok, int& nbad)
{
    begin_integration(method.routine, h1, eps, "accuracy");
    Vec yscal(nvar);
    Vec y(nvar);
    Vec dydx(nvar);
    double x = x1;
    double h = fsign(h1, x2 - x1);
    nok = 0;
    nbad = 0;
    for (int i = 1; i <= nvar; ++i)
        y(i) = ystart(i);
    derivs(x, y, dydx);
    store_point(x, y);
    ProgressPacer pacer(x1, x2);

    double problem_size = 0.0;  // the largest |y| of any variable so far (the stiff scale's floor)
    for (int nstp = 1; nstp <= kMaxSteps; ++nstp) {
        derivs(x, y, dydx);
        if (method.stiff) {
            for (int i = 1; i <= nvar; ++i)
                problem_size = dmax(problem_size, std::fabs(y(i)));
            for (int i = 1; i <= nvar; ++i)
                yscal(i) = stiff_error_scale(y(i), problem_size);
        } else {
            for (int i = 1; i <= nvar; ++i)
                yscal(i) = std::fabs(y(i)) + std::fabs(h * dydx(i)) + kTiny;
        }
        const bool stored = store_due(x, x1);
        if (stored)
            store_point(x, y);
        pacer.step(x, stored);

        bool lands = false;
        if ((x + h - x2) * (x + h - x1) > 0.0) {
            h = x2 - x;
            lands = true;
        }
        double hdid = 0.0;
        double hnext = 0.0;
        method.step(y, dydx, nvar, x, h, eps, yscal, hdid, hnext);
        if (hdid == h)
            ++nok;
        else
            ++nbad;
        // The step meant to end at x2 ends there exactly, whatever the rounding of the sum.
        if (lands && hdid == h)
            x = x2;

        if ((x - x2) * (x2 - x1) >= 0.0) {
            for (int i = 1; i <= nvar; ++i)
                ystart(i) = y(i);
            if (ode_kount < kOdeMaxPoints) {
                // The step's own evaluations were made elsewhere; the explicit values stored
                // belong to this very point.
                derivs(x, y, dydx);
                store_point(x, y);
            }
            return;
        }

        if (std::fabs(hnext) <= hmin) {
            if (!method.stiff)
                nrerror("ODEINT_BS: Step size too small in odeint");
            // Go on with the smallest step, and a looser tolerance while it is very tight.
            hnext = fsign(hmin, x2 - x1);
            if (eps < 1e-5)
                eps *= 1000.0;
        }
        h = ode_dxsav == 0.0 || std::fabs(hnext) <= std::fabs(ode_dxsav) ? hnext : 0.8 * ode_dxsav;
    }
    nrerror(method.too_many_steps);
}

void odeint_bs(Vec& ystart, int nvar, double x1, double x2, double eps, double h1, double hmin,
               int& nok, int& nbad)
{
    odeint_driver(kBsMethod, ystart, nvar, x1, x2, eps, h1, hmin, nok, nbad);
}

}  // namespace kes
