// Newton and Broyden on Bratu's problem -u'' = exp(u) on (0, 1), u(0) = u(1) = 0, discretised
// on N interior points as N implicit equations with N explicit ones (e_i = exp(u_i)), for
// N = 100 and 200. Prints time per solve, evaluations per solve and time per evaluation, and
// the ratio to GSL's hybrid and discrete Newton solvers on the same system written in C. Aim: newt
// and broydn at most as slow as GSL's hybrid solver.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "expr/basParse.h"
#include "numerics/NR_NLE.h"

#ifdef KES_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>
#include <gsl/gsl_vector.h>
#endif

namespace {

constexpr double kLambda = 1.0;
constexpr double kTolf = 1e-7;
constexpr int kMaxits = 150;

double bratu_coefficient(int n)
{
    const double h = 1.0 / (n + 1);
    return h * h * kLambda;
}

std::string number_text(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Fills and prepares the tables: f(u_i) = u_(i-1) - 2 u_i + u_(i+1) + c e_i, e_i = exp(u_i).
// The explicit equations are listed last-first, so the ordering has work to do.
bool load_bratu(int n)
{
    const std::string c = number_text(bratu_coefficient(n));
    kes::nle_eq_count = n;
    kes::nle_explicit_count = n;
    for (int i = 1; i <= n; ++i) {
        const std::string u = "u" + std::to_string(i);
        std::string text = i > 1 ? "u" + std::to_string(i - 1) + " - 2*" + u : "-2*" + u;
        if (i < n)
            text += " + u" + std::to_string(i + 1);
        text += " + " + c + "*e" + std::to_string(i);
        kes::nle_var_names[i] = u;
        kes::nle_eq_texts[i] = text;
        kes::nle_explicit_names[n + 1 - i] = "e" + std::to_string(i);
        kes::nle_explicit_texts[n + 1 - i] = "exp(" + u + ")";
    }
    kes::order_explicit_equations_nle();
    bool ok = false;
    kes::check_nle_expressions(ok);
    kes::eval_error_reported = false;
    return ok;
}

void reset_guess(int n)
{
    for (int i = 1; i <= n; ++i)
        kes::nle_values(i) = 0.0;
}

double largest_residual(int n)
{
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::fmax(largest, std::fabs(kes::nle_fvec(i)));
    return largest;
}

enum class Method { newt, broydn };

void bench_ours(benchmark::State& state, Method method)
{
    const int n = static_cast<int>(state.range(0));
    if (!load_bratu(n)) {
        state.SkipWithError("the problem does not compile");
        return;
    }
    long long evaluations = 0;
    for (auto _ : state) {
        reset_guess(n);
        const long long before = kes::nle_eval_count;
        int check = 0;
        if (method == Method::newt)
            kes::newt(kes::nle_values, n, check, kMaxits, kTolf, 1e-7, 1e-7);
        else
            kes::broydn(kes::nle_values, n, check, kMaxits, 1e-7, kTolf, 1e-7, 1e-7);
        evaluations += kes::nle_eval_count - before;
    }
    if (kes::eval_error_reported || largest_residual(n) >= kTolf) {
        state.SkipWithError("no solution");
        return;
    }
    state.counters["evals"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
}

// One evaluation of the whole system, as the finite-difference Jacobian makes n + 1 of them.
// With rebuild, each call first finds the variable table changed, as every call would if
// names were added by string lookups each time.
void bench_eval_nle(benchmark::State& state, bool rebuild)
{
    const int n = static_cast<int>(state.range(0));
    if (!load_bratu(n)) {
        state.SkipWithError("the problem does not compile");
        return;
    }
    reset_guess(n);
    kes::Vec f(n);
    for (auto _ : state) {
        if (rebuild)
            kes::nle_parser.modify_add_var_value("stranger", 0.0);
        kes::eval_nle(kes::nle_values, f);
        benchmark::DoNotOptimize(f(1));
        kes::nle_values(1) += 1e-12;
    }
}

#ifdef KES_HAVE_GSL
struct GslProblem {
    int n;
    double c;
    long long evaluations = 0;
};

int bratu_residuals(const gsl_vector* x, void* params, gsl_vector* f)
{
    auto* problem = static_cast<GslProblem*>(params);
    ++problem->evaluations;
    const int n = problem->n;
    for (int i = 0; i < n; ++i) {
        const double left = i > 0 ? gsl_vector_get(x, i - 1) : 0.0;
        const double right = i + 1 < n ? gsl_vector_get(x, i + 1) : 0.0;
        const double u = gsl_vector_get(x, i);
        gsl_vector_set(f, i, left - 2 * u + right + problem->c * std::exp(u));
    }
    return GSL_SUCCESS;
}

// Largest |f| below the same tolerance as ours.
bool gsl_converged(const gsl_vector* f)
{
    for (std::size_t i = 0; i < f->size; ++i)
        if (std::fabs(gsl_vector_get(f, i)) >= kTolf)
            return false;
    return true;
}

void bench_gsl(benchmark::State& state, const gsl_multiroot_fsolver_type* type)
{
    const int n = static_cast<int>(state.range(0));
    GslProblem problem{n, bratu_coefficient(n)};
    gsl_multiroot_function function{bratu_residuals, static_cast<std::size_t>(n), &problem};
    gsl_multiroot_fsolver* solver = gsl_multiroot_fsolver_alloc(type, n);
    gsl_vector* guess = gsl_vector_calloc(n);
    bool solved = true;
    for (auto _ : state) {
        gsl_multiroot_fsolver_set(solver, &function, guess);
        int its = 0;
        while (!gsl_converged(solver->f) && its < kMaxits) {
            ++its;
            if (gsl_multiroot_fsolver_iterate(solver) != GSL_SUCCESS)
                break;
        }
        solved = solved && gsl_converged(solver->f);
    }
    const long long evaluations = problem.evaluations;
    gsl_vector_free(guess);
    gsl_multiroot_fsolver_free(solver);
    if (!solved) {
        state.SkipWithError("no solution");
        return;
    }
    state.counters["evals"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kAvgIterations);
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<int> sizes = {100, 200};
    for (const int n : sizes) {
        benchmark::RegisterBenchmark("ours/newt", bench_ours, Method::newt)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ours/broydn", bench_ours, Method::broydn)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ours/eval_nle", bench_eval_nle, false)->Arg(n)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ours/eval_nle_rebuilt", bench_eval_nle, true)->Arg(n)->Unit(benchmark::kMicrosecond);
#ifdef KES_HAVE_GSL
        benchmark::RegisterBenchmark("gsl/hybrids", bench_gsl, gsl_multiroot_fsolver_hybrids)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("gsl/dnewton", bench_gsl, gsl_multiroot_fsolver_dnewton)->Arg(n)->Unit(benchmark::kMillisecond);
#endif
    }
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter))
        return 1;
    // Time per evaluation from the eval_nle runs; the share is the part of a solve spent there.
    std::printf("\n%-6s %-12s %9s %7s %11s %14s %14s\n", "N", "solver", "ms/solve", "evals", "eval share",
                "vs gsl hybrids", "vs gsl dnewton");
    for (const int n : sizes) {
        const std::string arg = "/" + std::to_string(n);
        const auto* kept = reporter.find("ours/eval_nle" + arg);
        const auto* rebuilt = reporter.find("ours/eval_nle_rebuilt" + arg);
        const auto* hybrids = reporter.find("gsl/hybrids" + arg);
        const auto* dnewton = reporter.find("gsl/dnewton" + arg);
        for (const char* solver : {"ours/newt", "ours/broydn", "gsl/hybrids", "gsl/dnewton"}) {
            const auto* figures = reporter.find(solver + arg);
            if (!figures)
                continue;
            const double evals = figures->counter("evals");
            std::printf("%-6d %-12s %9.2f %7.0f", n, solver, figures->ns / 1e6, evals);
            if (kept && std::string(solver).rfind("ours/", 0) == 0)
                std::printf(" %10.0f%%", 100.0 * evals * kept->ns / figures->ns);
            else
                std::printf(" %11s", "-");
            for (const auto* reference : {hybrids, dnewton}) {
                if (reference)
                    std::printf(" %14.2f", figures->ns / reference->ns);
                else
                    std::printf(" %14s", "-");
            }
            std::printf("\n");
        }
        if (kept && rebuilt)
            std::printf("%-6d eval_nle: %.2f us by slot, %.2f us rebuilding the table each call (%.1fx)\n", n,
                        kept->ns / 1e3, rebuilt->ns / 1e3, rebuilt->ns / kept->ns);
    }
    // Aims: both solvers at most as slow as GSL's hybrid solver.
    std::printf("\n%-6s %-12s %14s %6s  %s\n", "N", "solver", "vs gsl hybrids", "aim", "");
    for (const int n : sizes) {
        const std::string arg = "/" + std::to_string(n);
        const auto* hybrids = reporter.find("gsl/hybrids" + arg);
        for (const char* solver : {"ours/newt", "ours/broydn"}) {
            const auto* figures = reporter.find(solver + arg);
            if (!figures || !hybrids)
                continue;
            const double ratio = figures->ns / hybrids->ns;
            std::printf("%-6d %-12s %14.2f %6.2f  %s\n", n, solver, ratio, 1.0, ratio <= 1.0 ? "met" : "MISSED");
        }
    }
    return 0;
}
