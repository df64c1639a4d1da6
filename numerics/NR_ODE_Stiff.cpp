#include "numerics/NR_ODE_Stiff.h"

#include <cmath>
#include <cstdint>

#include "numerics/NR_Checked.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_ODE_BS.h"
#include "numerics/NR_ODE_StiffLu.h"
#include "numerics/NR_Public.h"

namespace kes {

namespace {

// Rosenbrock method: stage coefficients and step control.
constexpr double GAM = 1.0 / 2.0;
constexpr double A21 = 2.0;
constexpr double A31 = 48.0 / 25.0;
constexpr double A32 = 6.0 / 25.0;
constexpr double C21 = -8.0;
constexpr double C31 = 372.0 / 25.0;
constexpr double C32 = 12.0 / 5.0;
constexpr double C41 = -112.0 / 125.0;
constexpr double C42 = -54.0 / 125.0;
constexpr double C43 = -2.0 / 5.0;
constexpr double B1 = 19.0 / 9.0;
constexpr double B2 = 1.0 / 2.0;
constexpr double B3 = 25.0 / 108.0;
constexpr double B4 = 125.0 / 108.0;
constexpr double E1 = 17.0 / 54.0;
constexpr double E2 = 7.0 / 36.0;
constexpr double E3 = 0.0;
constexpr double E4 = 125.0 / 108.0;
constexpr double C1X = 1.0 / 2.0;
constexpr double C2X = -3.0 / 2.0;
constexpr double C3X = 121.0 / 50.0;
constexpr double C4X = 29.0 / 250.0;
constexpr double A2X = 1.0;
constexpr double A3X = 3.0 / 5.0;

constexpr double kSafety = 0.9;
constexpr double kGrow = 1.5;
constexpr double kPGrow = -0.25;
constexpr double kShrink = 0.5;
constexpr double kPShrink = -1.0 / 3.0;
constexpr double kErrCon = 0.1296;
constexpr int kMaxTry = 420;

constexpr int kStifbsSequence[] = {0, 2, 6, 10, 14, 22, 34, 50, 70};
constexpr ExtrapolationScheme kStifbsScheme = {kStifbsSequence, 7, true,
                                               "STIFBS: step size underflow in stifbs"};

// Work arrays kept between steps: the Jacobian at the start of a step (stiff and stifbs), the
// factors of the step's matrices built on it (stiff and simpr) and the vectors of each routine.
Vec step_dfdx;
Mat step_dfdy;
JacobianEnvelope step_envelope;  // where step_dfdy, written only by jacobn, can hold nonzeros
StiffLu step_lu;
Vec ros_ysav;
Vec ros_dysav;
Vec ros_g1;
Vec ros_g2;
Vec ros_g3;
Vec ros_g4;
Vec ros_err;
Vec simpr_del;
Vec simpr_ytemp;

// simpr on the Jacobian step_lu was given. It runs nstep + 1 substitutions for every
// decomposition, in the innermost loop of the extrapolation, so its vectors are walked by raw
// pointers.
void semi_implicit_midpoint(const Vec& y, const Vec& dydx, const Vec& dfdx, int n, double xs,
                            double htot, int nstep, Vec& yout)
{
    fit_work(simpr_del, n);
    fit_work(simpr_ytemp, n);
    const double* const y0 = y.elements(n);
    const double* const f0 = dydx.elements(n);
    const double* const ft = dfdx.elements(n);
    double* const out = yout.elements(n);
    double* const del = simpr_del.elements(n);
    double* const ytemp = simpr_ytemp.elements(n);

    const double h = htot / nstep;
    step_lu.factor(-h, 1.0);  // I - h dfdy

    for (int i = 0; i < n; ++i)
        out[i] = h * (f0[i] + h * ft[i]);
    step_lu.solve(yout);
    std::uint64_t marks = 0;
    for (int i = 0; i < n; ++i) {
        del[i] = out[i];
        ytemp[i] = y0[i] + del[i];
        marks |= non_finite_mark(ytemp[i]);
    }
    check_finite_marks(marks);
    double x = xs + h;
    derivs(x, simpr_ytemp, yout);
    for (int nn = 2; nn <= nstep; ++nn) {
        for (int i = 0; i < n; ++i)
            out[i] = h * out[i] - del[i];
        step_lu.solve(yout);
        for (int i = 0; i < n; ++i) {
            del[i] += 2.0 * out[i];
            ytemp[i] += del[i];
            marks |= non_finite_mark(ytemp[i]);
        }
        check_finite_marks(marks);
        x += h;
        derivs(x, simpr_ytemp, yout);
    }
    for (int i = 0; i < n; ++i)
        out[i] = h * out[i] - del[i];
    step_lu.solve(yout);
    for (int i = 0; i < n; ++i) {
        out[i] += ytemp[i];
        marks |= non_finite_mark(out[i]);
    }
    check_finite_marks(marks);
}

class SemiImplicitMidpoint final : public SequenceRule {
public:
    SemiImplicitMidpoint(const Vec& dydx, const Vec& dfdx, int nv) : dydx_(dydx), dfdx_(dfdx), nv_(nv) {}
    void estimate(const Vec& ysav, double x, double h, int nstep, Vec& yseq) override
    {
        semi_implicit_midpoint(ysav, dydx_, dfdx_, nv_, x, h, nstep, yseq);
    }

private:
    const Vec& dydx_;
    const Vec& dfdx_;
    int nv_;
};

void stifbs_step(Vec& y, Vec& dydx, int nv, double& x, double htry, double eps,
                 const Vec& yscal, double& hdid, double& hnext)
{
    stifbs(y, dydx, nv, x, htry, eps, yscal, hdid, hnext);
}

constexpr OdeintMethod kStiffMethod = {"ODEINT_ST", "ODEINT_ST: Too many steps in routine odeint",
                                       stiff, true};
constexpr OdeintMethod kStifbsMethod = {
    "ODEINT_BSST", "ODEINT_BSST: Too many steps in routine odeint", stifbs_step, true};

}  // namespace

void odeint_st(Vec& ystart, int nvar, double x1, double x2, double& eps, double h1, double hmin,
               int& nok, int& nbad)
{
    odeint_driver(kStiffMethod, ystart, nvar, x1, x2, eps, h1, hmin, nok, nbad);
}

void odeint_bsst(Vec& ystart, int nvar, double x1, double x2, double& eps, double h1,
                 double hmin, int& nok, int& nbad)
{
    odeint_driver(kStifbsMethod, ystart, nvar, x1, x2, eps, h1, hmin, nok, nbad);
}

int stifbs_highest_order(double eps, int nv)
{
    return extrapolation_highest_order(kStifbsScheme, eps, nv);
}

void stiff(Vec& y, Vec& dydx, int n, double& x, double htry, double eps, const Vec& yscal,
           double& hdid, double& hnext)
{
    fit_work(step_dfdx, n);
    fit_work(step_dfdy, n, n);
    for (Vec* v : {&ros_ysav, &ros_dysav, &ros_g1, &ros_g2, &ros_g3, &ros_g4, &ros_err})
        fit_work(*v, n);

    const double xsav = x;
    for (int i = 1; i <= n; ++i) {
        ros_ysav(i) = y(i);
        ros_dysav(i) = dydx(i);
    }
    jacobn(xsav, htry, ros_ysav, step_dfdx, step_dfdy, n, step_envelope);
    step_lu.set_jacobian(step_dfdy, n, &step_envelope);

    double h = htry;
    for (int jtry = 1; jtry <= kMaxTry; ++jtry) {
        step_lu.factor(-1.0, checked_div(1.0, GAM * h));  // I / (GAM h) - dfdy

        for (int i = 1; i <= n; ++i)
            ros_g1(i) = ros_dysav(i) + h * C1X * step_dfdx(i);
        step_lu.solve(ros_g1);
        for (int i = 1; i <= n; ++i)
            y(i) = ros_ysav(i) + A21 * ros_g1(i);
        check_finite_values(y, n);
        x = xsav + A2X * h;
        derivs(x, y, dydx);

        for (int i = 1; i <= n; ++i)
            ros_g2(i) = dydx(i) + h * C2X * step_dfdx(i) + C21 * ros_g1(i) / h;
        step_lu.solve(ros_g2);
        for (int i = 1; i <= n; ++i)
            y(i) = ros_ysav(i) + A31 * ros_g1(i) + A32 * ros_g2(i);
        check_finite_values(y, n);
        x = xsav + A3X * h;
        derivs(x, y, dydx);

        for (int i = 1; i <= n; ++i)
            ros_g3(i) = dydx(i) + h * C3X * step_dfdx(i) + (C31 * ros_g1(i) + C32 * ros_g2(i)) / h;
        step_lu.solve(ros_g3);
        for (int i = 1; i <= n; ++i)
            ros_g4(i) = dydx(i) + h * C4X * step_dfdx(i) +
                        (C41 * ros_g1(i) + C42 * ros_g2(i) + C43 * ros_g3(i)) / h;
        step_lu.solve(ros_g4);

        for (int i = 1; i <= n; ++i) {
            y(i) = ros_ysav(i) + B1 * ros_g1(i) + B2 * ros_g2(i) + B3 * ros_g3(i) + B4 * ros_g4(i);
            ros_err(i) = E1 * ros_g1(i) + E2 * ros_g2(i) + E3 * ros_g3(i) + E4 * ros_g4(i);
        }
        check_finite_values(y, n);
        x = xsav + h;
        if (x == xsav)
            nrerror("STIFF: stepsize not significant in stiff");

        const double errmax = scaled_error_max(ros_err, yscal, n, 0.0) / eps;
        if (errmax <= 1.0) {
            hdid = h;
            hnext = errmax > kErrCon ? kSafety * h * std::pow(errmax, kPGrow) : kGrow * h;
            return;
        }
        hnext = kSafety * h * std::pow(errmax, kPShrink);
        // An attempt never shrinks the step below half of the previous attempt's.
        h = h >= 0.0 ? dmax(hnext, kShrink * h) : dmin(hnext, kShrink * h);
    }
    nrerror("STIFF: exceeded MAXTRY in stiff");
}

void stifbs(Vec& y, const Vec& dydx, int nv, double& x, double htry, double eps,
            const Vec& yscal, double& hdid, double& hnext)
{
    fit_work(step_dfdx, nv);
    fit_work(step_dfdy, nv, nv);
    // One Jacobian per step serves every order and every reduction.
    jacobn(x, htry, y, step_dfdx, step_dfdy, nv, step_envelope);
    step_lu.set_jacobian(step_dfdy, nv, &step_envelope);
    SemiImplicitMidpoint rule(dydx, step_dfdx, nv);
    extrapolation_step(kStifbsScheme, rule, y, nv, x, htry, eps, yscal, hdid, hnext);
}

void simpr(const Vec& y, const Vec& dydx, const Vec& dfdx, const Mat& dfdy, int n, double xs,
           double htot, int nstep, Vec& yout)
{
    step_lu.set_jacobian(dfdy, n);
    semi_implicit_midpoint(y, dydx, dfdx, n, xs, htot, nstep, yout);
}

}  // namespace kes
