#include "numerics/NR_NLFIT.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "expr/CheckedArithmetic.h"
#include "expr/basParse.h"
#include "numerics/FixedCount.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_Public.h"
#include "numerics/NR_REG.h"

namespace kes {

void lm_model(int i, const Mat& x, const Vec& p, double& value)
{
    value = nlr_model_value(x, i, p);
}

void lm_sse(int ndata, const Vec& p, const Mat& x, const Vec& y, double& sse, NlrWorkspace& work, double scale)
{
    // The values are kept: at a trial point that is accepted, the next Jacobian starts from them.
    const Vec& values = nlr_model_values(work, x, ndata, p);
    const double* const f = values.elements(ndata);
    const double* const ys = y.elements(ndata);
    const double unit = 1.0 / scale;  // exact: scale is a power of two
    double sum = 0.0;
    for (int i = 0; i < ndata; ++i) {
        const double r = (f[i] - ys[i]) * unit;
        sum += r * r;
    }
    sse = check_finite(sum);
}

void lm_derivs(int ma, int i, const Mat& x, const Vec& p, Vec& dyda)
{
    Vec shifted_params = p;
    for (int k = 1; k <= ma; ++k) {
        const double h = nlr_derivative_step(p(k));
        const double upper = p(k) + h;
        const double lower = p(k) - h;
        double fplus = 0.0;
        double fminus = 0.0;
        shifted_params(k) = upper;
        lm_model(i, x, shifted_params, fplus);
        shifted_params(k) = lower;
        lm_model(i, x, shifted_params, fminus);
        shifted_params(k) = p(k);
        dyda(k) = check_finite((fplus - fminus) / (upper - lower));
    }
}

namespace {

// The sums of lm_normal_equations for M parameters, held in registers over the points: the same
// products added in the same order as the general loop, so the same sums to the bit.
// With unit_factors (every column factor 1) the products by them, which change no digit, are
// left out.
template <int M, bool unit_factors>
void add_normal_sums(int ndata, const double* f, const double* ys, const double* rows, std::size_t width,
                     double residual_factor, const double* column_factors, double* sums)
{
    double a[M][M] = {};
    double g[M] = {};
    for (int i = 0; i < ndata; ++i) {
        const double r = (f[i] - ys[i]) * residual_factor;
        const double* const row = rows + static_cast<std::size_t>(i) * width;
        // Each derivative is read where it stands: a copy in a small array makes the compiler
        // pair them through memory, which stalls every row on the copy.
        const auto d = [&](int j) { return unit_factors ? row[j] : row[j] * column_factors[j]; };
#pragma GCC unroll 8
        for (int j = 0; j < M; ++j) {
            const double dj = d(j);
#pragma GCC unroll 8
            for (int k = j; k < M; ++k)
                a[j][k] += d(k) * dj;
            g[j] += dj * r;
        }
    }
    for (int j = 0; j < M; ++j) {
        for (int k = j; k < M; ++k)
            sums[j * M + k] = a[j][k];
        sums[M * M + j] = g[j];
    }
}

}  // namespace

void lm_normal_equations(int ma, int ndata, const Mat& x, const Vec& y, const Vec& p, Vec& g, Vec& s,
                         Mat& A, bool& ok, NlrWorkspace& work, LmUnits& units, bool central)
{
    ok = true;
    const NlrJacobian& model = nlr_jacobian(work, x, ndata, p, central);
    const auto m = static_cast<std::size_t>(ma);
    // The sums over the points (A's upper triangle by rows, then g), kept apart from A and g until
    // the last point. Residuals are in units of the data's scale; a parameter j of the sums is
    // p(j) / 2^shift(j), its column in units of 2^(data's exponent - shift(j)).
    std::vector<double> sums(m * m + m, 0.0);
    const auto sum_up = [&](const std::vector<double>& factors) {
        std::fill(sums.begin(), sums.end(), 0.0);
        if (ndata == 0 || ma == 0)
            return;
        double* const gradient = sums.data() + m * m;
        const double residual_factor = std::ldexp(1.0, -units.data_exponent);
        (void)model.jacobian(ndata, ma);  // the rows are read whole below
        const double* const f = model.f.elements(ndata);
        const double* const ys = y.elements(ndata);
        const auto width = static_cast<std::size_t>(model.jacobian.cols());
        const double* const rows = model.jacobian.row_begin(1);
        const bool unit = std::all_of(factors.begin(), factors.end(), [](double v) { return v == 1.0; });
        const auto fixed = [&](auto count, auto unit_factors) {
            add_normal_sums<decltype(count)::value, decltype(unit_factors)::value>(
                ndata, f, ys, rows, width, residual_factor, factors.data(), sums.data());
        };
        if (!with_fixed_count<5>(ma, unit, fixed)) {
            std::vector<double> d(m);
            for (int i = 0; i < ndata; ++i) {
                const double r = (f[i] - ys[i]) * residual_factor;
                const double* const row_i = rows + static_cast<std::size_t>(i) * width;
                for (std::size_t j = 0; j < m; ++j)
                    d[j] = row_i[j] * factors[j];
                for (std::size_t j = 0; j < m; ++j) {
                    const double dj = d[j];
                    double* const row = sums.data() + j * m;
                    for (std::size_t k = j; k < m; ++k)
                        row[k] += d[k] * dj;
                    gradient[j] += dj * r;
                }
            }
        }
    };
    // Parameter j of the sums is p(j) / 2^shift(j).
    sum_within_range(sums, m, model.jacobian, ndata, [](std::size_t j) { return static_cast<int>(j) + 1; },
                     units.data_exponent, units.shift, sum_up);
    const double* const gradient = sums.data() + m * m;
    for (int j = 1; j <= ma; ++j) {
        for (int k = j; k <= ma; ++k)
            A(j, k) = sums[static_cast<std::size_t>(j - 1) * m + static_cast<std::size_t>(k - 1)];
        g(j) = gradient[j - 1];
    }
    for (int j = 1; j <= ma; ++j) {
        // An overflow in a sum leaves an infinity (or NaN) behind, so one look at the end finds it.
        check_finite(g(j));
        for (int k = j; k <= ma; ++k)
            check_finite(A(j, k));
        s(j) = std::sqrt(A(j, j));
        if (s(j) == 0.0)
            ok = false;
        for (int k = 1; k < j; ++k)
            A(j, k) = A(k, j);
    }
}

void lm_setup_step(int ma, int ndata, const Mat& x, const Vec& y, const Vec& p, Vec& g, Vec& s, Mat& A,
                   Vec& w, Mat& C, Mat& U, bool& ok, NlrWorkspace& work, LmUnits& units, bool central)
{
    lm_normal_equations(ma, ndata, x, y, p, g, s, A, ok, work, units, central);
    // A column of zeros (a parameter the model does not depend on here) is scaled by 1: its row and
    // column of C stay zero, and with its zero gradient a damped step leaves that parameter where it
    // is while the others move.
    for (int j = 1; j <= ma; ++j)
        if (s(j) == 0.0)
            s(j) = 1.0;
    for (int j = 1; j <= ma; ++j)
        for (int k = j; k <= ma; ++k) {
            C(j, k) = A(j, k) / s(j) / s(k);
            C(k, j) = C(j, k);
        }
    U = C;
    svd_jacobi(ma, w, U);
}

void svd_jacobi(int n, Vec& w, Mat& U)
{
    constexpr double tolerance = 1e-8;
    constexpr int max_sweeps = 10;
    const int npairs = n * (n - 1) / 2;
    // Counts down over consecutive pairs that needed no rotation, across sweep boundaries.
    int remaining = npairs;
    int sweep = 0;
    do {
        ++sweep;
        for (int j = 1; j <= n - 1; ++j)
            for (int k = j + 1; k <= n; ++k) {
                double pj = 0.0;
                double q = 0.0;
                double r = 0.0;
                for (int i = 1; i <= n; ++i) {
                    pj += U(i, j) * U(i, k);
                    q += U(i, j) * U(i, j);
                    r += U(i, k) * U(i, k);
                }
                const double d = std::sqrt(r * q);
                const double c = d > 0.0 ? std::fabs(pj / d) : 0.0;  // cosine between the columns
                pj *= 2.0;
                const double e = q - r;
                if (c <= tolerance && e >= 0.0) {
                    --remaining;
                    continue;
                }
                double cos2 = 0.0;
                double sin2 = 0.0;
                if (std::fabs(pj) <= std::fabs(e)) {
                    const double t = std::fabs(pj / e);
                    cos2 = 1.0 / std::sqrt(t * t + 1.0);
                    sin2 = cos2 * t;
                } else {
                    const double t = std::fabs(e / pj);
                    sin2 = 1.0 / std::sqrt(t * t + 1.0);
                    cos2 = sin2 * t;
                }
                double cs = std::sqrt((cos2 + 1.0) / 2.0);
                double sn = sin2 / (2.0 * cs);
                // Rotating by the half angle orders the columns by length as well.
                if (e < 0.0)
                    std::swap(cs, sn);
                if (pj < 0.0)
                    sn = -sn;
                for (int i = 1; i <= n; ++i) {
                    const double t = U(i, j);
                    U(i, j) = t * cs + U(i, k) * sn;
                    U(i, k) = U(i, k) * cs - t * sn;
                }
                remaining = npairs;
            }
    } while (remaining > 0 && sweep != max_sweeps);

    for (int j = 1; j <= n; ++j) {
        double length = 0.0;
        for (int i = 1; i <= n; ++i)
            length += U(i, j) * U(i, j);
        w(j) = std::sqrt(length);
        if (w(j) != 0.0)
            for (int i = 1; i <= n; ++i)
                U(i, j) /= w(j);
    }
}

void lm_step(int ma, const Vec& w, const Mat& U, const Vec& s, Mat& H, const Vec& g, const Vec& p,
             Vec& ptrial, double lambda, const LmUnits* units)
{
    for (int j = 1; j <= ma; ++j)
        for (int k = j; k <= ma; ++k) {
            double sum = 0.0;
            for (int l = 1; l <= ma; ++l) {
                if (lambda < 0.0 || (lambda == 0.0 && w(l) <= 0.0))
                    continue;
                sum += U(k, l) * U(j, l) / s(j) / s(k) / (w(l) + lambda);
            }
            H(j, k) = check_finite(sum);
            H(k, j) = H(j, k);
        }
    for (int j = 1; j <= ma; ++j) {
        double step = 0.0;
        for (int k = 1; k <= ma; ++k)
            step -= H(j, k) * g(k);
        if (units)
            step = std::ldexp(step, units->shift[static_cast<std::size_t>(j)]);
        ptrial(j) = check_finite(p(j) + step);
    }
}

void lm_converged(int ma, const Vec& pnew, const Vec& pold, double sse_new, double sse_prev,
                  bool& not_converged)
{
    constexpr double tolerance = 1e-5;
    not_converged = false;
    for (int j = 1; j <= ma; ++j)
        if (pnew(j) != 0.0 && std::fabs(1.0 - pold(j) / pnew(j)) > tolerance)
            not_converged = true;
    // The sums are in units of the data's scale squared (lm_fit): below 1e-16 the residuals are
    // within about 1e-8 (the square root of epsilon) of the data's size, as near an exact fit as
    // a sum of squares can tell.
    if (sse_prev < 1e-16) {
        not_converged = false;
        return;
    }
    // An exact fit (sse_new = 0) has nothing left to gain; the ratio would divide by zero.
    if (sse_new != 0.0 && std::fabs(1.0 - sse_prev / sse_new) > tolerance)
        not_converged = true;
}


namespace {

// The decrease of the sum of squares that the linear model of the normal equations (A, g, in the
// units of units) predicts for the step from p to ptrial: -(2 g'd + d'A d), d the step in those
// units.
double predicted_decrease(int ma, const Mat& A, const Vec& g, const Vec& p, const Vec& ptrial, const LmUnits& units)
{
    std::vector<double> d(static_cast<std::size_t>(ma + 1), 0.0);
    for (int j = 1; j <= ma; ++j)
        d[static_cast<std::size_t>(j)] = std::ldexp(ptrial(j) - p(j), -units.shift[static_cast<std::size_t>(j)]);
    double linear = 0.0;
    double quadratic = 0.0;
    for (int j = 1; j <= ma; ++j) {
        const double dj = d[static_cast<std::size_t>(j)];
        linear += g(j) * dj;
        for (int k = 1; k <= ma; ++k)
            quadratic += dj * A(j, k) * d[static_cast<std::size_t>(k)];
    }
    return -(2.0 * linear + quadratic);
}

}  // namespace

LmEnd lm_fit(int ma, int ndata, const Mat& x, const Vec& y, const Vec& a, const Vec& hi, const Vec& lo,
             Vec& pout, Vec& perr, int& iter, int& maxiter, const LmCheck& at_minimum, NlrWorkspace* workspace,
             const LmBoxMove& move_box)
{
    if (maxiter < 40)
        maxiter = 40;
    constexpr double lambda_max = 1e6;
    double lambda = 0.01;
    iter = 0;
    nlr_begin_fit();
    NlrWorkspace own;
    NlrWorkspace& work = workspace ? *workspace : own;
    work.clear();
    const double scale = nlr_data_scale(y, ndata);
    LmUnits units;
    units.data_exponent = std::ilogb(scale);
    // Forward differences while iterating; central ones once a stop of its own test is refused by
    // the check (their error can hold the iteration just outside it), and for the end.
    bool central = false;

    Vec p(0, ma);
    Vec pold(0, ma);
    Vec ptrial(0, ma);
    Vec g(0, ma);
    Vec s(0, ma);
    Vec w(0, ma);
    Mat A(ma, ma);
    Mat C(ma, ma);
    Mat U(ma, ma);
    Mat H(ma, ma);
    Vec box_hi = hi;
    Vec box_lo = lo;
    for (int j = 1; j <= ma; ++j) {
        p(j) = a(j);
        pold(j) = p(j);
    }
    double sse = 0.0;  // in units of the data's scale squared, as every sum below
    lm_sse(ndata, p, x, y, sse, work, scale);
    const auto in_box = [&] {
        for (int j = 1; j <= ma; ++j)
            if (!(box_lo(j) < ptrial(j) && ptrial(j) < box_hi(j)))
                return false;
        return true;
    };
    // The sums of squares are in units of the data's scale: the weights of a projected trial's.
    Vec scale_of_data(ndata);
    scale_of_data.fill(scale);
    bool ok = true;
    // The undamped step's point of the iteration, formed the first time a trial leaves the box.
    Vec gauss_newton(0, ma);
    Mat H_undamped(ma, ma);
    int gauss_newton_iteration = -1;
    bool gauss_newton_determined = false;
    // Whether ptrial lies in the box, or in the box as move_box moves it.
    const auto in_moved_box = [&] {
        if (in_box())
            return true;
        if (!move_box)
            return false;
        if (gauss_newton_iteration != iter) {
            gauss_newton_iteration = iter;
            gauss_newton_determined = ok;
            try {
                if (ok)
                    lm_step(ma, w, U, s, H_undamped, g, p, gauss_newton, 0.0, &units);
            } catch (const RuntimeError& error) {
                if (error.number() != RuntimeError::kOverflow)
                    throw;
                gauss_newton_determined = false;
            }
        }
        return move_box(p, ptrial, gauss_newton_determined ? &gauss_newton : nullptr, box_hi, box_lo) && in_box();
    };

    bool improved = false;
    bool not_converged = true;
    double sse_before = sse;  // the sum of squares at pold
    do {
        double sse_old = sse;
        // The derivatives at a point that a trial reached may fail where its values did not (a
        // domain's edge within the differences' reach): then that step is undone, as a failed trial.
        const bool set_up = !improved || nlr_trial([&] {
                                lm_setup_step(ma, ndata, x, y, p, g, s, A, w, C, U, ok, work, units, central);
                            });
        if (!set_up) {
            p = pold;
            sse = sse_before;
            sse_old = sse;
            lambda = check_finite(lambda * 100.0);
        }
        if (!set_up || !improved)
            lm_setup_step(ma, ndata, x, y, p, g, s, A, w, C, U, ok, work, units, central);
        improved = false;
        ++iter;
        // Each rejected trial raises lambda tenfold; an accepted one leaves it at a tenth. A trial
        // whose model fails or overflows is rejected as one that raises the sum of squares.
        while (lambda <= lambda_max && !improved) {
            double sse_trial = 0.0;
            bool in_reach = false;
            const bool evaluated = nlr_trial([&] {
                lm_step(ma, w, U, s, H, g, p, ptrial, lambda, &units);
                in_reach = in_moved_box();
                if (in_reach)
                    lm_sse(ndata, ptrial, x, y, sse_trial, work, scale);
                else
                    sse_trial = sse;
            });
            bool lower = evaluated && sse_trial < sse;
            // A step the sum refused may still be sound in the parameters the model is not affine
            // in: taken again with the affine ones at their best for the others, it may follow a
            // curved valley that its straight line left. (Not one the box or the model refused.)
            const auto sum_if_inside = [&](const Vec& point, double& sum) {
                const Vec plain = ptrial;
                ptrial = point;
                const bool inside = in_moved_box();
                ptrial = plain;
                if (inside)
                    lm_sse(ndata, point, x, y, sum, work, scale);
                return inside;
            };
            lower = lower || (evaluated && in_reach &&
                              nlr_projected_trial(work, x, y, &scale_of_data, ndata, ptrial, p, nullptr, sse,
                                                  predicted_decrease(ma, A, g, p, ptrial, units), sum_if_inside,
                                                  sse_trial) &&
                              sse_trial < sse);
            if (lower) {
                lambda /= 100.0;
                sse_old = sse;
                sse_before = sse;
                sse = sse_trial;
                improved = true;
                for (int j = 1; j <= ma; ++j) {
                    pold(j) = p(j);
                    p(j) = ptrial(j);
                }
            }
            lambda = check_finite(lambda * 10.0);
        }
        lm_converged(ma, p, pold, sse, sse_old, not_converged);
        // Its own test can pass just outside the caller's check of a minimum: then the fit goes
        // on from there, with central differences.
        if (improved && !not_converged && at_minimum && !at_minimum(p)) {
            not_converged = true;
            central = true;
        }
    } while (iter != maxiter && improved && not_converged);

    LmEnd end = !improved ? LmEnd::no_improvement : not_converged ? LmEnd::iteration_limit : LmEnd::converged;
    // The standard errors and the flat parameter's verdict come from central differences at the
    // point reached (kept from the check where it was made there).
    lm_setup_step(ma, ndata, x, y, p, g, s, A, w, C, U, ok, work, units, true);

    for (int j = 1; j <= ma; ++j)
        pout(j) = p(j);
    // With an evaluation failure recorded every model value is 0, which flattens every parameter;
    // that failure, not the parameter, is what the caller must report.
    if (eval_error_reported)
        return end;
    if (!ok)
        return LmEnd::flat_parameter;

    // The standard errors describe the solution, not the damped step that reached it.
    lm_step(ma, w, U, s, H, g, p, ptrial, 0.0, &units);
    if (ndata > ma)
        for (int j = 1; j <= ma; ++j)
            perr(j) = std::ldexp(checked_sqrt(check_finite(sse * H(j, j) / (ndata - ma))),
                                 units.shift[static_cast<std::size_t>(j)]);
    return end;
}

}  // namespace kes
