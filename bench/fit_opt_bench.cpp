// Nonlinear fits (mrqmin, lm_fit) and minimisations (conjugate gradient, quasi-Newton, dfpmin) through
// the expression engine, beside GSL's nonlinear least squares and minimisers on the same
// problems written in C. Each benchmark reports its evaluations and result as counters; the
// closing table gives the time of each of ours against its GSL counterpart.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "expr/basParse.h"
#include "numerics/NR_NLFIT.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptDFPMIN.h"
#include "numerics/NR_REG.h"
#include "tests/numerics/CertifiedData.h"

#ifdef KES_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_multimin.h>
#endif

namespace {

using namespace kes;

// ---- problems ----

struct FitProblem {
    std::string name;
    std::string model;  // right-hand side in the equation language, independent variable t
    std::vector<std::string> params;
    double (*c_model)(const double* a, double t);  // the same model for GSL
    std::vector<double> t;
    std::vector<double> y;
    std::vector<double> start;
};

// Returns a[0]*e^(-a[1]*t) + a[2]; it must agree term for term with the text "a * exp(-b * t) +
// c", because sum_of_squares scores every fitter through this C form.
double exp_decay_model(const double* a, double t)
{
    return a[0] * std::exp(-a[1] * t) + a[2];
}

double misra1a_model(const double* a, double t)
{
    return a[0] * (1 - std::exp(-a[1] * t));
}

// The exponential over n points from t = 0 to 6, where the model evaluation over all the points
// is the fit's cost.
FitProblem exp_decay_problem(int n = 300)
{
    // The true curve is 5*e^(-0.4t) + 1 and the start (2, 1, 0) is away from it in all three
    // parameters; t and y are filled below, and start has one entry per name in params, which
    // fit_mrqmin and fit_lm both rely on.
    FitProblem p{"exp_decay_" + std::to_string(n), "a * exp(-b * t) + c", {"a", "b", "c"}, exp_decay_model, {}, {},
                 {2.0, 1.0, 0.0}};
    for (int i = 0; i < n; ++i) {
        // The step is 6/n, so t never reaches 6: with n = 300 the points are 0, 0.02, ..., 5.98.
        const double t = (6.0 / n) * i;
        p.t.push_back(t);
        p.y.push_back(5.0 * std::exp(-0.4 * t) + 1.0 + 0.01 * std::sin(37.0 * t));  // fixed "noise"
    }
    return p;
}

// NIST StRD Misra1a from its first (far) starting point; the data are the test fixture.
FitProblem misra1a_problem()
{
    const testing::CertifiedData data =
        testing::read_certified_data(std::string(KES_FIXTURES_DIR) + "/nist_misra1a.txt");
    // Misra1a has two parameters, so start holds two values in the order of the names b1, b2.
    return {"misra1a", "b1 * (1 - exp(-b2 * t))", {"b1", "b2"}, misra1a_model, data.x, data.y, {500.0, 1e-4}};
}

struct MinProblem {
    std::string name;
    std::string target;
    // Each row has the form "name = text" and is split by opt_split_explicit_row in
    // prepare_min_problem.
    std::vector<std::string> explicit_rows;
    std::vector<double> start;
};

// Rosenbrock's function; beyond two variables the chained form sum over i of
// 100 (x(i+1) - x(i)^2)^2 + (1 - x(i))^2, one explicit equation per term because a tree holds at
// most 200 nodes. Standard start (-1.2, 1, -1.2, 1, ...).
MinProblem rosenbrock_problem(int n)
{
    // With n = 3 this builds rows "r1 = 100 * (x2 - x1 ^ 2) ^ 2 + (1 - x1) ^ 2" and the matching
    // r2, and the target "r1 + r2"; the start is (-1.2, 1, -1.2).
    MinProblem p{"rosenbrock_" + std::to_string(n), "", {}, {}};
    for (int k = 1; k <= n; ++k)
        p.start.push_back(k % 2 == 1 ? -1.2 : 1.0);
    if (n == 2) {
        p.target = "100 * (x2 - x1 ^ 2) ^ 2 + (1 - x1) ^ 2";
        return p;
    }
    for (int i = 1; i < n; ++i) {
        const std::string xi = "x" + std::to_string(i);
        const std::string xn = "x" + std::to_string(i + 1);
        p.explicit_rows.push_back("r" + std::to_string(i) + " = 100 * (" + xn + " - " + xi + " ^ 2) ^ 2 + (1 - " +
                                  xi + ") ^ 2");
        p.target += (i == 1 ? "r" : " + r") + std::to_string(i);
    }
    return p;
}

// ---- our fitters and minimisers ----

struct Outcome {
    std::vector<double> x;
    double value = 0.0;  // sum of squares, or the minimum
    // Counted in the engine's own counter for ours and in GslFit or GslMin for GSL, so the two
    // sides may count differently.
    long long evaluations = 0;
    int iterations = 0;
    int code = 0;  // cg_qn_minimize's error code; GSL's stopping reason
};

void prepare_model(const FitProblem& p)
{
    std::string message;
    // Fills the engine's global model tables, nlr_param_count among them, so it has to run before
    // the fitters read that count; the parse message is not checked.
    set_nlr_tables(p.model, p.params, {"t"}, message);
    eval_error_reported = false;
}

struct FitData {
    int ndata;
    Mat x;
    Vec y;
};

FitData fit_data(const FitProblem& p)
{
    // Mat and Vec index from 1, hence i - 1 into the vectors; x has one column, the value of t.
    FitData d{static_cast<int>(p.t.size()), Mat(static_cast<int>(p.t.size()), 1), Vec(static_cast<int>(p.t.size()))};
    for (int i = 1; i <= d.ndata; ++i) {
        d.x(i, 1) = p.t[i - 1];
        d.y(i) = p.y[i - 1];
    }
    return d;
}

double sum_of_squares(const FitProblem& p, const std::vector<double>& a)
{
    double sse = 0.0;
    for (std::size_t i = 0; i < p.t.size(); ++i) {
        // Scored through the C model, so ours and GSL's results are measured by the same
        // arithmetic.
        const double r = p.c_model(a.data(), p.t[i]) - p.y[i];
        sse += r * r;
    }
    return sse;
}

// Driven as the regression tab drives it: steps until an accepted step changes chi-square by
// less than 1e-10 relative (or lambda shows no step helps), then the final call.
Outcome fit_mrqmin(const FitProblem& p)
{
    prepare_model(p);
    const FitData d = fit_data(p);
    const int ma = nlr_param_count;
    Vec a(ma);
    IVec ia(ma);
    // Every point gets the same sigma of 0.1, so each squared residual enters chi-square
    // multiplied by 1/0.1^2 = 100.
    Vec sig(d.ndata);
    sig.fill(0.1);
    for (int j = 1; j <= ma; ++j) {
        a(j) = p.start[j - 1];
        ia(j) = -1;
    }
    Mat covar(ma, ma);
    Mat alpha(ma, ma);
    double chisq = 0.0;
    double alamda = -1.0;
    const long long before = nlr_model_evaluations;
    // Called once with alamda at -1 before the loop begins; the loop then stops after 500 calls or
    // once alamda reaches 1e10.
    mrqmin(d.x, d.y, sig, d.ndata, a, ia, ma, covar, alpha, chisq, alamda);
    Outcome out;
    for (out.iterations = 1; out.iterations < 500 && alamda < 1e10; ++out.iterations) {
        const double old = chisq;
        mrqmin(d.x, d.y, sig, d.ndata, a, ia, ma, covar, alpha, chisq, alamda);
        // Only an accepted step can stop the loop: with old = 100 and chisq = 100 - 5e-9, the drop
        // 5e-9 is below 1e-10 * 100 = 1e-8, so it breaks.
        if (chisq < old && old - chisq < 1e-10 * old)
            break;
    }
    double zero = 0.0;
    mrqmin(d.x, d.y, sig, d.ndata, a, ia, ma, covar, alpha, chisq, zero);
    for (int j = 1; j <= ma; ++j)
        out.x.push_back(a(j));
    // Undoes the weight of 100 per point from sig = 0.1, leaving the plain sum of squares that the
    // other fitters report.
    out.value = chisq * 0.01;
    out.evaluations = nlr_model_evaluations - before;
    return out;
}

Outcome fit_lm(const FitProblem& p)
{
    prepare_model(p);
    const FitData d = fit_data(p);
    const int ma = nlr_param_count;
    Vec a(ma), hi(ma), lo(ma), pout(ma), perr(ma);
    for (int j = 1; j <= ma; ++j) {
        a(j) = p.start[j - 1];
        // Box bounds widen with the start: a = 500 gives 50501 and -49501, while a = 1e-4 gives
        // about 1.01 and -0.99.
        hi(j) = a(j) + 1 + 100 * std::fabs(a(j));
        lo(j) = a(j) - 1 - 100 * std::fabs(a(j));
    }
    int iter = 0;
    int maxiter = 200;
    const long long before = nlr_model_evaluations;
    lm_fit(ma, d.ndata, d.x, d.y, a, hi, lo, pout, perr, iter, maxiter);
    Outcome out;
    for (int j = 1; j <= ma; ++j)
        out.x.push_back(pout(j));
    // Recomputed from pout by the C model rather than taken from lm_fit.
    out.value = sum_of_squares(p, out.x);
    out.evaluations = nlr_model_evaluations - before;
    out.iterations = iter;
    return out;
}

void prepare_min_problem(const MinProblem& p)
{
    opt_var_count = static_cast<int>(p.start.size());
    for (int k = 1; k <= opt_var_count; ++k) {
        // The names x1..xn match those used in rosenbrock_problem's texts.
        opt_var_names(k) = "x" + std::to_string(k);
        // The minimisers overwrite opt_initial_values with their result, so every timed run calls
        // this first to restore the start.
        opt_initial_values(k) = p.start[k - 1];
    }
    opt_explicit_count = static_cast<int>(p.explicit_rows.size());
    for (int j = 1; j <= opt_explicit_count; ++j)
        opt_split_explicit_row(p.explicit_rows[j - 1], opt_explicit_names(j), opt_explicit_texts(j));
    opt_target_text = p.target;
    eval_error_reported = false;
    order_explicit_equations_opt();
    bool ok = false;
    // The ok flag is not examined; a failed compile would appear only in the reported value.
    opt_compile(ok);
}

Outcome minimise_cg_qn(const MinProblem& p, int method)
{
    prepare_min_problem(p);
    Outcome out;
    const long long before = opt_func_evaluations;
    // method 1 is registered as conjugate gradients and 2 as quasi-Newton; the result is read back
    // from opt_initial_values.
    cg_qn_minimize(method, opt_var_count, 1e-9, 300, out.code, out.iterations, out.value, opt_initial_values);
    out.evaluations = opt_func_evaluations - before;
    for (int k = 1; k <= opt_var_count; ++k)
        out.x.push_back(opt_initial_values(k));
    return out;
}

Outcome minimise_dfpmin(const MinProblem& p)
{
    prepare_min_problem(p);
    Outcome out;
    const long long before = opt_func_evaluations;
    dfpmin(opt_initial_values, opt_var_count, 1e-9, out.iterations, out.value);
    out.evaluations = opt_func_evaluations - before;
    for (int k = 1; k <= opt_var_count; ++k)
        out.x.push_back(opt_initial_values(k));
    return out;
}

// ---- GSL on the same problems, in C ----

#ifdef KES_HAVE_GSL

struct GslFit {
    const FitProblem* p;
    long long evaluations;
};

int gsl_residuals(const gsl_vector* a, void* params, gsl_vector* f)
{
    auto* fit = static_cast<GslFit*>(params);
    const FitProblem& p = *fit->p;
    for (std::size_t i = 0; i < p.t.size(); ++i)
        gsl_vector_set(f, i, p.c_model(a->data, p.t[i]) - p.y[i]);
    // A residual call evaluates the model at every point, so it counts n evaluations, and calls
    // made for GSL's finite-difference Jacobian count as well.
    fit->evaluations += static_cast<long long>(p.t.size());
    return GSL_SUCCESS;
}

// Trust-region Levenberg-Marquardt with GSL's own finite-difference Jacobian, as ours use theirs.
Outcome fit_gsl(const FitProblem& p)
{
    const std::size_t n = p.t.size();
    const std::size_t ma = p.start.size();
    GslFit fit{&p, 0};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = gsl_residuals;
    // With df left null GSL builds the Jacobian by finite differences, and with fvv null no
    // geodesic acceleration is used.
    fdf.df = nullptr;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = ma;
    fdf.params = &fit;
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    gsl_multifit_nlinear_workspace* w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, ma);
    // The view points at a copy, so p.start stays const.
    std::vector<double> start = p.start;
    gsl_vector_view x0 = gsl_vector_view_array(start.data(), ma);
    gsl_multifit_nlinear_init(&x0.vector, &fdf, w);
    int info = 0;
    // Runs at most 500 iterations with step and gradient tolerances of 1e-10, ftol 0 and no
    // callback; info receives GSL's stopping reason.
    gsl_multifit_nlinear_driver(500, 1e-10, 1e-10, 0.0, nullptr, nullptr, &info, w);
    Outcome out;
    const gsl_vector* x = gsl_multifit_nlinear_position(w);
    for (std::size_t j = 0; j < ma; ++j)
        out.x.push_back(gsl_vector_get(x, j));
    out.value = sum_of_squares(p, out.x);
    out.evaluations = fit.evaluations;
    out.iterations = static_cast<int>(gsl_multifit_nlinear_niter(w));
    out.code = info;
    gsl_multifit_nlinear_free(w);
    return out;
}

struct GslMin {
    long long evaluations;
};

double rosenbrock_f(const gsl_vector* v, void* params)
{
    ++static_cast<GslMin*>(params)->evaluations;
    const double* x = v->data;
    double f = 0.0;
    // The same chained sum as the engine's target; with two variables it is the plain Rosenbrock
    // function.
    for (std::size_t i = 0; i + 1 < v->size; ++i)
        f += 100 * (x[i + 1] - x[i] * x[i]) * (x[i + 1] - x[i] * x[i]) + (1 - x[i]) * (1 - x[i]);
    return f;
}

void rosenbrock_df(const gsl_vector* v, void* params, gsl_vector* g)
{
    ++static_cast<GslMin*>(params)->evaluations;
    const double* x = v->data;
    const std::size_t n = v->size;
    for (std::size_t i = 0; i < n; ++i) {
        double gi = 0.0;
        // Term i adds to its own component: at the start (-1.2, 1), component 0 is -400*(-1.2)*(1
        // - 1.44) - 2*(2.2) = -215.6.
        if (i + 1 < n)
            gi += -400 * x[i] * (x[i + 1] - x[i] * x[i]) - 2 * (1 - x[i]);
        if (i > 0)
            gi += 200 * (x[i] - x[i - 1] * x[i - 1]);
        gsl_vector_set(g, i, gi);
    }
}

void rosenbrock_fdf(const gsl_vector* v, void* params, double* f, gsl_vector* g)
{
    *f = rosenbrock_f(v, params);
    rosenbrock_df(v, params, g);
    // Both rosenbrock_f and rosenbrock_df have counted this point, so one is taken back and a
    // combined call counts once.
    --static_cast<GslMin*>(params)->evaluations;  // one call for both
}

// Analytic gradient: GSL's minimisers expect one.
Outcome minimise_gsl(const MinProblem& p, const gsl_multimin_fdfminimizer_type* type, double line_tol)
{
    const std::size_t n = p.start.size();
    GslMin counter{0};
    gsl_multimin_function_fdf fn{};
    fn.n = n;
    fn.f = rosenbrock_f;
    fn.df = rosenbrock_df;
    fn.fdf = rosenbrock_fdf;
    fn.params = &counter;
    std::vector<double> start = p.start;
    gsl_vector_view x0 = gsl_vector_view_array(start.data(), n);
    gsl_multimin_fdfminimizer* s = gsl_multimin_fdfminimizer_alloc(type, n);
    // The first trial step has size 0.01; line_tol is the tolerance of each line search.
    gsl_multimin_fdfminimizer_set(s, &fn, &x0.vector, 0.01, line_tol);
    int status = GSL_CONTINUE;
    Outcome out;
    while (out.iterations < 20000 && status == GSL_CONTINUE) {
        // Counted before iterating, so an iteration that fails still counts.
        ++out.iterations;
        if (gsl_multimin_fdfminimizer_iterate(s) != GSL_SUCCESS)
            break;
        // Stops once the gradient norm falls below 1e-9; any other exit leaves code at 1.
        status = gsl_multimin_test_gradient(s->gradient, 1e-9);
    }
    for (std::size_t k = 0; k < n; ++k)
        out.x.push_back(gsl_vector_get(s->x, k));
    out.value = s->f;
    out.evaluations = counter.evaluations;
    out.code = status == GSL_SUCCESS ? 0 : 1;
    gsl_multimin_fdfminimizer_free(s);
    return out;
}

#endif

// ---- registration and the closing comparison ----

void report(benchmark::State& state, const Outcome& out)
{
    state.counters["evals"] = static_cast<double>(out.evaluations);
    state.counters["value"] = out.value;
    state.counters["iters"] = out.iterations;
    state.counters["code"] = out.code;
    // Only the first three coordinates become counters, so rosenbrock_20 shows x1 to x3.
    for (std::size_t j = 0; j < out.x.size() && j < 3; ++j)
        state.counters["x" + std::to_string(j + 1)] = out.x[j];
}

void add(const std::string& name, std::function<Outcome()> run)
{
    // run is captured by value; each timed iteration repeats the whole solve from its start, and
    // the counters come from the last one.
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) {
        Outcome out;
        for (auto _ : state)
            out = run();
        report(state, out);
    })->Unit(benchmark::kMicrosecond);
}

// Cost of one evaluation of the target with the slots resolved, against one that rebuilds the
// table by name each time.
void add_evaluation_benchmarks(const MinProblem& p)
{
    for (const bool by_name : {false, true}) {
        benchmark::RegisterBenchmark(("eval/" + p.name + (by_name ? "/kes_by_name" : "/kes_by_slot")).c_str(),
                                     [p, by_name](benchmark::State& state) {
                                         // Compiled once outside the timed loop, so only the
                                         // evaluations are timed.
                                         prepare_min_problem(p);
                                         Vec x(opt_var_count);
                                         for (int k = 1; k <= opt_var_count; ++k)
                                             x(k) = p.start[k - 1];
                                         double f = 0.0;
                                         for (auto _ : state) {
                                             if (by_name)
                                                 opt_begin_solve();
                                             f = opt_func(x);
                                             benchmark::DoNotOptimize(f);
                                         }
                                         state.counters["value"] = f;
                                     })
            ->Unit(benchmark::kNanosecond);
    }
}

void register_benchmarks()
{
    // Static because the registered lambdas hold references to these problems until run_benchmarks
    // runs them after this function returns.
    static const std::vector<FitProblem> fits{exp_decay_problem(), exp_decay_problem(100000), misra1a_problem()};
    for (const FitProblem& p : fits) {
        add("fit/" + p.name + "/kes_mrqmin", [&p] { return fit_mrqmin(p); });
        add("fit/" + p.name + "/kes_lm_fit", [&p] { return fit_lm(p); });
#ifdef KES_HAVE_GSL
        add("fit/" + p.name + "/gsl_nlinear_lm", [&p] { return fit_gsl(p); });
#endif
    }
    static const std::vector<MinProblem> mins{rosenbrock_problem(2), rosenbrock_problem(20)};
    for (const MinProblem& p : mins) {
        add("min/" + p.name + "/kes_cg", [&p] { return minimise_cg_qn(p, 1); });
        add("min/" + p.name + "/kes_qn", [&p] { return minimise_cg_qn(p, 2); });
        add("min/" + p.name + "/kes_dfpmin", [&p] { return minimise_dfpmin(p); });
#ifdef KES_HAVE_GSL
        add("min/" + p.name + "/gsl_conjugate_pr", [&p] { return minimise_gsl(p, gsl_multimin_fdfminimizer_conjugate_pr, 0.1); });
        add("min/" + p.name + "/gsl_bfgs2", [&p] { return minimise_gsl(p, gsl_multimin_fdfminimizer_vector_bfgs2, 0.1); });
#endif
    }
    // mins[1] is the 20-variable problem, matching the eval names in kComparisons.
    add_evaluation_benchmarks(mins[1]);
}

// Which of ours compares with which of GSL's, and with which other of ours.
const std::vector<std::pair<std::string, std::string>> kComparisons{
    {"fit/exp_decay_300/kes_mrqmin", "fit/exp_decay_300/gsl_nlinear_lm"},
    {"fit/exp_decay_300/kes_lm_fit", "fit/exp_decay_300/gsl_nlinear_lm"},
    {"fit/exp_decay_100000/kes_mrqmin", "fit/exp_decay_100000/gsl_nlinear_lm"},
    {"fit/exp_decay_100000/kes_lm_fit", "fit/exp_decay_100000/gsl_nlinear_lm"},
    {"fit/misra1a/kes_mrqmin", "fit/misra1a/gsl_nlinear_lm"},
    {"fit/misra1a/kes_lm_fit", "fit/misra1a/gsl_nlinear_lm"},
    {"min/rosenbrock_2/kes_cg", "min/rosenbrock_2/gsl_conjugate_pr"},
    {"min/rosenbrock_2/kes_qn", "min/rosenbrock_2/gsl_bfgs2"},
    {"min/rosenbrock_2/kes_dfpmin", "min/rosenbrock_2/gsl_bfgs2"},
    {"min/rosenbrock_20/kes_cg", "min/rosenbrock_20/gsl_conjugate_pr"},
    {"min/rosenbrock_20/kes_qn", "min/rosenbrock_20/gsl_bfgs2"},
    {"min/rosenbrock_20/kes_dfpmin", "min/rosenbrock_20/gsl_bfgs2"},
    {"eval/rosenbrock_20/kes_by_name", "eval/rosenbrock_20/kes_by_slot"},
};

}  // namespace

int main(int argc, char** argv)
{
#ifdef KES_HAVE_GSL
    // Turns off GSL's default handler, which aborts, so a failing GSL call returns its status and
    // the run goes on.
    gsl_set_error_handler_off();
#endif
    register_benchmarks();
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter))
        return 1;

    kes::bench::print_comparisons(reporter, kComparisons);
    // The aim of 1.0 sets the time of our fitter against GSL's on the 10^5-point exponential.
    kes::bench::print_ratio_aim(reporter, "mrqmin, 10^5-point exponential", "fit/exp_decay_100000/kes_mrqmin",
                                "fit/exp_decay_100000/gsl_nlinear_lm", "GSL", 1.0);
    kes::bench::print_ratio_aim(reporter, "L-M, 10^5-point exponential", "fit/exp_decay_100000/kes_lm_fit",
                                "fit/exp_decay_100000/gsl_nlinear_lm", "GSL", 1.0);
    return 0;
}
