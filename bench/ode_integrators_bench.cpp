// Whole integrations of classic problems written as text equations, as the differential
// equations window hands them over, by each applicable method with the settings' defaults.
// Reports time, right-hand-side evaluations and the error at the end point against a reference
// solution, and the same for GSL's integrators with the right-hand side written in C, followed
// by a summary table with the time ratio to the GSL method of the same kind. Aim: Van der Pol
// (mu = 1000) by STIFFBS at most 1.5 times as slow as GSL's bsimp.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_ODE_BS.h"
#include "numerics/NR_ODE_RKF.h"
#include "numerics/NR_ODE_Stiff.h"

#ifdef KES_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_odeiv2.h>
#endif

namespace {

using Equations = std::vector<std::pair<std::string, std::string>>;

// Sets both our save interval, ode_dxsav = (x2 - x1) / 100, and the 100 output points GSL
// integrates through; for Van der Pol over 0..3000 that is one point every 30.
constexpr int kOutputIntervals = 100;  // the window's default

// ---- the problems ----

// Arenstorf orbit: a periodic orbit of the restricted three-body problem; after one period the
// state is the initial state again.
constexpr double kArenstorfMu = 0.012277471;
// The Arenstorf problem runs for exactly this long and uses its initial state as the reference, so
// the end error measures how far the orbit fails to close.
constexpr double kArenstorfPeriod = 17.0652165601579625588917206249;
constexpr double kArenstorfV0 = -2.00158510637908252240537862224;

// Van der Pol oscillator with mu = 1000 over almost two periods.
constexpr double kVdpMu = 1000.0;

// Robertson's chemical kinetics; published values at t = 40.
constexpr double kRobertsonAt40[] = {0.7158270687193941, 9.185534764557338e-06, 0.2841637457458413};

// One benchmark problem in both forms: the text equations and tables our integrators read, and,
// with GSL, C functions computing the same right-hand side.
struct Problem {
    std::string label;
    // Pairs of variable name and right-hand-side text, copied in order into the deq tables by
    // prepare.
    Equations differential;
    // Named auxiliary quantities such as mu or d1 that the differential texts refer to.
    Equations explicit_equations;
    std::string independent;
    std::vector<double> y0;
    // x1 and x2 bound the integration; both our drivers and GSL start at x1 and end at x2.
    double x1;
    double x2;
    // A stiff problem is run only by STIFF, STIFFBS and GSL's bsimp; main skips the explicit
    // methods for it.
    bool stiff;
    // Errors are measured relative to max(|reference|, floor) component by component.
    double error_floor;
    std::vector<double> reference;  // filled at start-up where it has to be computed
#ifdef KES_HAVE_GSL
    // The C right-hand side and Jacobian in GSL's odeiv2 form. Each counts its calls in the
    // CallCounts passed as params.
    int (*rhs)(double, const double*, double*, void*);
    int (*jacobian)(double, const double*, double*, double*, void*);
#endif
};

#ifdef KES_HAVE_GSL
// Call counters filled through GSL's params pointer; bench_gsl resets them each iteration, so the
// reported counts belong to one integration.
struct CallCounts {
    std::int64_t rhs = 0;
    std::int64_t jacobian = 0;
};

// The Arenstorf equations in first-order form, with y[0], y[1] as position and y[2], y[3] as
// velocity, matching the text version's y1, y2, v1, v2. d1 and d2 are the squared distances raised
// to 1.5, as in the explicit equations.
int arenstorf_rhs(double, const double* y, double* f, void* params)
{
    ++static_cast<CallCounts*>(params)->rhs;
    const double mu = kArenstorfMu;
    const double mp = 1.0 - mu;
    const double d1 = std::pow((y[0] + mu) * (y[0] + mu) + y[1] * y[1], 1.5);
    const double d2 = std::pow((y[0] - mp) * (y[0] - mp) + y[1] * y[1], 1.5);
    f[0] = y[2];
    f[1] = y[3];
    f[2] = y[0] + 2 * y[3] - mp * (y[0] + mu) / d1 - mu * (y[0] - mp) / d2;
    f[3] = y[1] - 2 * y[2] - mp * y[1] / d1 - mu * y[1] / d2;
    return GSL_SUCCESS;
}

// Writes the 4 by 4 Jacobian row by row into dfdy[4 * i + j]; dfdt is zero because the right-hand
// side does not depend on t. j21 fills both the (2, 1) and (3, 0) places, since differentiating
// f[2] by y[1] and f[3] by y[0] give the same terms. e1 and e2 are the 2.5 powers that come from
// differentiating r^-1.5.
int arenstorf_jacobian(double, const double* y, double* dfdy, double* dfdt, void* params)
{
    ++static_cast<CallCounts*>(params)->jacobian;
    const double mu = kArenstorfMu;
    const double mp = 1.0 - mu;
    const double a = y[0] + mu;
    const double b = y[0] - mp;
    const double r1 = a * a + y[1] * y[1];
    const double r2 = b * b + y[1] * y[1];
    const double d1 = std::pow(r1, 1.5);
    const double d2 = std::pow(r2, 1.5);
    const double e1 = std::pow(r1, 2.5);
    const double e2 = std::pow(r2, 2.5);
    const double j20 = 1 - mp / d1 + 3 * mp * a * a / e1 - mu / d2 + 3 * mu * b * b / e2;
    const double j21 = 3 * mp * a * y[1] / e1 + 3 * mu * b * y[1] / e2;
    const double j31 = 1 - mp / d1 + 3 * mp * y[1] * y[1] / e1 - mu / d2 + 3 * mu * y[1] * y[1] / e2;
    const double rows[4][4] = {{0, 0, 1, 0}, {0, 0, 0, 1}, {j20, j21, 0, 2}, {j21, j31, -2, 0}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            dfdy[4 * i + j] = rows[i][j];
        dfdt[i] = 0;
    }
    return GSL_SUCCESS;
}

// Van der Pol as y' = v, v' = mu (1 - y^2) v - y with mu = 1000, the same equations as the text
// form.
int vdp_rhs(double, const double* y, double* f, void* params)
{
    ++static_cast<CallCounts*>(params)->rhs;
    f[0] = y[1];
    f[1] = kVdpMu * (1 - y[0] * y[0]) * y[1] - y[0];
    return GSL_SUCCESS;
}

// Row-major 2 by 2: the third entry is the derivative of f[1] by y[0], -2 mu y0 y1 - 1, and the
// fourth is its derivative by y[1], mu (1 - y0^2).
int vdp_jacobian(double, const double* y, double* dfdy, double* dfdt, void* params)
{
    ++static_cast<CallCounts*>(params)->jacobian;
    dfdy[0] = 0;
    dfdy[1] = 1;
    dfdy[2] = -2 * kVdpMu * y[0] * y[1] - 1;
    dfdy[3] = kVdpMu * (1 - y[0] * y[0]);
    dfdt[0] = dfdt[1] = 0;
    return GSL_SUCCESS;
}

// Robertson's three rates sum to zero, so y1 + y2 + y3 stays at its initial 1; the reference
// values at t = 40 also sum to 1.
int robertson_rhs(double, const double* y, double* f, void* params)
{
    ++static_cast<CallCounts*>(params)->rhs;
    f[0] = -0.04 * y[0] + 1e4 * y[1] * y[2];
    f[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1];
    f[2] = 3e7 * y[1] * y[1];
    return GSL_SUCCESS;
}

// The 3 by 3 Jacobian row by row; the -6e7 y[1] in the middle row and the 6e7 y[1] below it come
// from differentiating 3e7 y[1]^2.
int robertson_jacobian(double, const double* y, double* dfdy, double* dfdt, void* params)
{
    ++static_cast<CallCounts*>(params)->jacobian;
    const double rows[3][3] = {{-0.04, 1e4 * y[2], 1e4 * y[1]},
                               {0.04, -1e4 * y[2] - 6e7 * y[1], -1e4 * y[1]},
                               {0, 6e7 * y[1], 0}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            dfdy[3 * i + j] = rows[i][j];
        dfdt[i] = 0;
    }
    return GSL_SUCCESS;
}
#endif

// Builds the three problems by aggregate initialisation, so each problem's values follow Problem's
// field order: label, equations, independent name, y0, x1, x2, stiff, error floor and reference,
// then the GSL functions when KES_HAVE_GSL is defined. Arenstorf's floor of 1.0 makes y1 (0.994)
// and the zero y2 and v1 count as plain differences.
std::vector<Problem> make_problems()
{
    std::vector<Problem> problems;
    problems.push_back({"arenstorf",
                        {{"y1", "v1"},
                         {"y2", "v2"},
                         {"v1", "y1 + 2*v2 - mp*(y1 + mu)/d1 - mu*(y1 - mp)/d2"},
                         {"v2", "y2 - 2*v1 - mp*y2/d1 - mu*y2/d2"}},
                        {{"mu", "0.012277471"},
                         {"mp", "1 - mu"},
                         {"d1", "((y1 + mu)^2 + y2^2)^1.5"},
                         {"d2", "((y1 - mp)^2 + y2^2)^1.5"}},
                        "t",
                        {0.994, 0.0, 0.0, kArenstorfV0},
                        0.0,
                        kArenstorfPeriod,
                        false,
                        1.0,
                        {0.994, 0.0, 0.0, kArenstorfV0}
#ifdef KES_HAVE_GSL
                        ,
                        arenstorf_rhs,
                        arenstorf_jacobian
#endif
    });
    // Van der Pol has an empty reference, which main fills from GSL when it can; without one, the
    // end error is NaN.
    problems.push_back({"vanderpol_mu1000",
                        {{"y1", "y2"}, {"y2", "mu*(1 - y1^2)*y2 - y1"}},
                        {{"mu", "1000"}},
                        "t",
                        {2.0, 0.0},
                        0.0,
                        3000.0,
                        true,
                        1e-3,
                        {}  // computed with GSL at a tight tolerance
#ifdef KES_HAVE_GSL
                        ,
                        vdp_rhs,
                        vdp_jacobian
#endif
    });
    // Robertson has no explicit equations, and its floor is 1e-12, so even y2, near 9.2e-6, is
    // measured relatively.
    problems.push_back({"robertson",
                        {{"y1", "-0.04*y1 + 1e4*y2*y3"},
                         {"y2", "0.04*y1 - 1e4*y2*y3 - 3e7*y2^2"},
                         {"y3", "3e7*y2^2"}},
                        {},
                        "t",
                        {1.0, 0.0, 0.0},
                        0.0,
                        40.0,
                        true,
                        1e-12,
                        {std::begin(kRobertsonAt40), std::end(kRobertsonAt40)}
#ifdef KES_HAVE_GSL
                        ,
                        robertson_rhs,
                        robertson_jacobian
#endif
    });
    return problems;
}

// Returns the largest component error, each difference divided by max(|reference|, floor). For
// Robertson, y1 = 0.7159 against 0.71583 gives 7.3e-5 / 0.7158, about 1.0e-4. Returns NaN when no
// reference exists.
double end_error(const Problem& p, const std::vector<double>& y)
{
    if (p.reference.empty())
        return NAN;
    double worst = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i)
        worst = std::max(worst, std::fabs(y[i] - p.reference[i]) /
                                    std::max(std::fabs(p.reference[i]), p.error_floor));
    return worst;
}

// ---- our integrators ----

enum class Method { rkf45, rkf56, bs, stiff, stiffbs };
// Indexed by the enum's value in main's loop, so it must keep the order of Method.
constexpr const char* kMethodNames[] = {"RKF45", "RKF56", "BS", "STIFF", "STIFFBS"};

// Loads a problem into the library's 1-based deq tables, orders the explicit equations, then
// compiles and checks every expression, returning whether all of them compiled.
// eval_error_reported is cleared last, so bench_ours sees only errors raised while integrating.
bool prepare(const Problem& p)
{
    kes::deq_count = static_cast<int>(p.differential.size());
    for (int i = 1; i <= kes::deq_count; ++i) {
        kes::deq_var_names[i] = p.differential[i - 1].first;
        kes::deq_rhs_texts[i] = p.differential[i - 1].second;
    }
    kes::deq_explicit_count = static_cast<int>(p.explicit_equations.size());
    for (int j = 1; j <= kes::deq_explicit_count; ++j) {
        kes::deq_explicit_names[j] = p.explicit_equations[j - 1].first;
        kes::deq_explicit_texts[j] = p.explicit_equations[j - 1].second;
    }
    kes::deq_indep_name = p.independent;
    kes::calc_aborted = false;
    kes::order_explicit_equations();
    bool ok = false;
    kes::check_deq_expressions(ok);
    kes::eval_error_reported = false;
    return ok;
}

// One integration with the settings' defaults, as the window calls it.
std::vector<double> integrate(const Problem& p, Method m)
{
    const int n = kes::deq_count;
    kes::Vec y(n);
    for (int i = 1; i <= n; ++i)
        y(i) = p.y0[i - 1];
    const double x1 = p.x1;
    const double x2 = p.x2;
    // The spacing of saved output points, 1/100 of the interval.
    kes::ode_dxsav = (x2 - x1) / kOutputIntervals;
    int nok = 0;
    int nbad = 0;
    double x = x1;
    // The default tolerances: tol for the Runge-Kutta-Fehlberg routines, eps for the three odeint
    // drivers.
    double tol = 1e-6;
    double eps = 1e-5;
    switch (m) {
    case Method::rkf45:
        kes::rkf45(n, x, x2, 1e-6, tol, y);
        break;
    case Method::rkf56:
        kes::rkf56(n, x, x2, 1e-6, tol, y);
        break;
    case Method::bs:
        // The odeint drivers take, in order, the tolerance, the first step and the smallest step.
        // BS scales both steps by the interval (for Arenstorf about 0.017 and 1.7e-14), while
        // STIFF and STIFFBS pass fixed values.
        kes::odeint_bs(y, n, x1, x2, eps, 0.001 * (x2 - x1), 1e-15 * (x2 - x1), nok, nbad);
        break;
    case Method::stiff:
        kes::odeint_st(y, n, x1, x2, eps, 1e-4, 1e-8, nok, nbad);
        break;
    case Method::stiffbs:
        kes::odeint_bsst(y, n, x1, x2, eps, 0.001, 1e-5, nok, nbad);
        break;
    }
    // Copied out 0-based so that end_error can compare it with the reference.
    std::vector<double> result(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i)
        result[i - 1] = y(i);
    return result;
}

// Times whole integrations of one problem by one method. A compile failure, or a RuntimeError in
// any iteration, skips the run with its message. Otherwise the library's derivative and point
// counters and the end error of the last result become the run's counters.
void bench_ours(benchmark::State& state, const Problem& p, Method m)
{
    if (!prepare(p)) {
        state.SkipWithError("the equations do not compile");
        return;
    }
    std::vector<double> y;
    try {
        for (auto _ : state)
            y = integrate(p, m);
    } catch (const kes::RuntimeError& e) {
        state.SkipWithError(e.description().c_str());
        return;
    }
    // Catches evaluation errors that are flagged rather than thrown: prepare cleared the flag, so
    // any flag set now arose while integrating.
    if (kes::eval_error_reported) {
        state.SkipWithError(kes::eval_error_message.c_str());
        return;
    }
    state.counters["rhs_evals"] = static_cast<double>(kes::ode_derivs_count);
    state.counters["points"] = kes::ode_kount;
    state.counters["end_error"] = end_error(p, y);
}

// ---- GSL ----

#ifdef KES_HAVE_GSL
const gsl_odeiv2_step_type* gsl_stepper(const std::string& name)
{
    // Any name other than rkf45 or bsimp selects msbdf, which main uses for the Van der Pol
    // reference.
    return name == "rkf45" ? gsl_odeiv2_step_rkf45
                           : name == "bsimp" ? gsl_odeiv2_step_bsimp : gsl_odeiv2_step_msbdf;
}

// Integrates through the same output points as ours. Non-stiff steppers get the relative
// tolerance of RKF45's default; stiff ones the absolute scale of the stiff drivers
// (0.01 x 1e-5).
std::vector<double> gsl_integrate(const Problem& p, const std::string& stepper, double epsabs,
                                  double epsrel, CallCounts& counts, bool& ok)
{
    const std::size_t n = p.y0.size();
    // GSL's system holds the C functions and the CallCounts pointer that is passed back to them as
    // params.
    gsl_odeiv2_system sys = {p.rhs, p.jacobian, n, &counts};
    gsl_odeiv2_driver* driver =
        gsl_odeiv2_driver_alloc_y_new(&sys, gsl_stepper(stepper), 1e-6, epsabs, epsrel);
    std::vector<double> y = p.y0;
    double t = p.x1;
    ok = true;
    // Steps through the same 100 output points as ours, t = x1 + (x2 - x1) k / 100, advancing t
    // and y in place. The first failing call stops the loop with ok false and y at the last point
    // reached.
    for (int k = 1; k <= kOutputIntervals && ok; ++k)
        ok = gsl_odeiv2_driver_apply(driver, &t, p.x1 + (p.x2 - p.x1) * k / kOutputIntervals,
                                     y.data()) == GSL_SUCCESS;
    gsl_odeiv2_driver_free(driver);
    return y;
}

void bench_gsl(benchmark::State& state, const Problem& p, const std::string& stepper)
{
    // Non-stiff runs use 1e-6 absolute and relative. Stiff runs use 1e-7 absolute, the 0.01 x 1e-5
    // of the stiff drivers, and no relative part.
    const bool nonstiff = stepper == "rkf45";
    CallCounts counts;
    std::vector<double> y;
    bool ok = true;
    for (auto _ : state) {
        // Reset per integration so the counters show one integration rather than the sum over
        // iterations.
        counts = {};
        y = gsl_integrate(p, stepper, nonstiff ? 1e-6 : 1e-7, nonstiff ? 1e-6 : 0.0, counts, ok);
        // A failure leaves the loop at once and marks the whole run as failed.
        if (!ok)
            break;
    }
    if (!ok) {
        state.SkipWithError("gsl_odeiv2_driver_apply failed");
        return;
    }
    state.counters["rhs_evals"] = static_cast<double>(counts.rhs);
    state.counters["jacobians"] = static_cast<double>(counts.jacobian);
    state.counters["end_error"] = end_error(p, y);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    std::vector<Problem> problems = make_problems();
#ifdef KES_HAVE_GSL
    // The Van der Pol reference: GSL's multistep BDF method at a tolerance far below the runs'.
    for (Problem& p : problems) {
        // References are computed only for problems without a stored one, since Arenstorf and
        // Robertson already have theirs.
        if (!p.reference.empty())
            continue;
        CallCounts counts;
        bool ok = false;
        // Tolerances of 1e-13 absolute and relative, against the runs' 1e-7. A failed integration
        // clears the reference, so that problem's end errors print as NaN.
        p.reference = gsl_integrate(p, "msbdf", 1e-13, 1e-13, counts, ok);
        if (!ok)
            p.reference.clear();
    }
#endif

    // Each of our runs, paired with the GSL stepper it is compared with: bsimp for STIFF and
    // STIFFBS, rkf45 for RKF45, RKF56 and BS.
    struct Entry {
        std::string problem;
        std::string method;
        std::string counterpart;  // the GSL method of the same kind
    };
    std::vector<Entry> entries;
    for (const Problem& p : problems) {
        // Runs through all five methods, and stiff problems keep only STIFF and STIFFBS.
        for (int m = 0; m < 5; ++m) {
            const auto method = static_cast<Method>(m);
            const bool stiff_method = method == Method::stiff || method == Method::stiffbs;
            if (p.stiff && !stiff_method)
                continue;  // explicit methods would need millions of steps
            const std::string name = p.label + "/" + kMethodNames[m];
            benchmark::RegisterBenchmark(name.c_str(), bench_ours, p, method)->Unit(benchmark::kMillisecond);
            entries.push_back({p.label, kMethodNames[m], stiff_method ? "bsimp" : "rkf45"});
        }
#ifdef KES_HAVE_GSL
        // The GSL runs: rkf45 for non-stiff problems only and bsimp for all three, so every
        // counterpart named in entries exists when GSL is built in.
        for (const std::string stepper : {"rkf45", "bsimp"}) {
            if (p.stiff && stepper == "rkf45")
                continue;
            benchmark::RegisterBenchmark((p.label + "/gsl_" + stepper).c_str(), bench_gsl, p, stepper)
                ->Unit(benchmark::kMillisecond);
        }
#endif
    }

    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter))
        return 1;

    // Time per right-hand-side call takes the integrators' own work along with it; its ratio
    // compares the cost of a call of ours, equations typed as text, with one of the same
    // equations compiled in C.
    std::printf("\n%-17s %-8s %10s %10s %10s %8s | %-6s %10s %10s %10s %8s | %7s %9s\n", "problem", "method", "ms",
                "rhs evals", "end error", "ns/call", "GSL", "ms", "rhs evals", "end error", "ns/call", "ratio",
                "per call");
    for (const Entry& e : entries) {
        const auto* ours = reporter.find(e.problem + "/" + e.method);
        if (!ours)
            continue;
        // Time per right-hand-side call, our time over the recorded evaluations: 20 ms over 40000
        // calls is 500 ns.
        const double our_call = ours->ns / ours->counter("rhs_evals");
        std::printf("%-17s %-8s %10.3f %10.0f %10.2e %8.1f |", e.problem.c_str(), e.method.c_str(), ours->ns / 1e6,
                    ours->counter("rhs_evals"), ours->counter("end_error"), our_call);
        const auto* theirs = reporter.find(e.problem + "/gsl_" + e.counterpart);
        // Without the GSL counterpart, the row ends with n/a after our figures.
        if (!theirs) {
            std::printf(" %-6s\n", "n/a");
            continue;
        }
        const double their_call = theirs->ns / theirs->counter("rhs_evals");
        // Ours over theirs, so 1.2 means ours takes 20 % longer; the second ratio sets our cost
        // per call against theirs.
        const double ratio = ours->ns / theirs->ns;
        std::printf(" %-6s %10.3f %10.0f %10.2e %8.1f | %7.2f %9.2f", e.counterpart.c_str(), theirs->ns / 1e6,
                    theirs->counter("rhs_evals"), theirs->counter("end_error"), their_call, ratio,
                    our_call / their_call);
        // Aim: a small stiff system integrated by extrapolation at most 1.5 times as slow as GSL's.
        if (e.problem == "vanderpol_mu1000" && e.method == "STIFFBS")
            std::printf("  aim 1.5: %s", ratio <= 1.5 ? "met" : "MISSED");
        std::printf("\n");
    }
    return 0;
}
