// The dense linear solves at the linear equations window's largest system and at a large one:
// gaussj_solve (the solution and the inverse, for the Newton solvers and the regressions) beside
// GSL's LU decomposition with its solve and inverse (the same two outputs), and the window's own
// solve (scaled_lu: equilibration, complete pivoting, the solution and the condition estimate)
// beside LAPACK's dgesv (the solution only). Every program solves the same random system; the
// closing table gives our time against each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_Matrix.h"

#ifdef KES_HAVE_GSL
#include <gsl/gsl_linalg.h>
#endif
#ifdef KES_HAVE_LAPACKE
#include <lapacke.h>
#endif

namespace {

// Sizes used by registration, the agreement check and the closing table alike, so a size added
// here appears in all three.
constexpr int kSizes[] = {64, 1000};

// A dense system with entries uniform in [-1, 1), the same for every program at a given size.
struct System {
    // The size, and the key system_of searches by; a holds n * n entries and b holds n.
    int n = 0;
    std::vector<double> a;  // row by row
    std::vector<double> b;
};

// Returns the cached system of size n, building it on first request. The engine is seeded from a
// fixed base plus n, so each size gets its own entries, yet every program and every run sees the
// same ones. The cache is a linear search over the sizes made so far.
const System& system_of(int n)
{
    static std::vector<System> made;
    for (const System& s : made)
        if (s.n == n)
            return s;
    System s;
    s.n = n;
    std::mt19937_64 engine(20240611u + static_cast<unsigned>(n));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    s.a.resize(static_cast<std::size_t>(n) * n);
    s.b.resize(static_cast<std::size_t>(n));
    // a is filled before b from one engine, so the order of these two loops fixes which numbers
    // land where.
    for (double& x : s.a)
        x = uniform(engine);
    for (double& x : s.b)
        x = uniform(engine);
    made.push_back(std::move(s));
    return made.back();
}

// Copies the row-major, 0-based store into the 1-based Mat and Vec; with n = 64, a(2, 3) takes
// s.a[1 * 64 + 2] = s.a[66]. a and b must already be n by n and n long.
void load(const System& s, kes::Mat& a, kes::Vec& b)
{
    for (int i = 1; i <= s.n; ++i) {
        for (int j = 1; j <= s.n; ++j)
            a(i, j) = s.a[static_cast<std::size_t>(i - 1) * s.n + (j - 1)];
        b(i) = s.b[static_cast<std::size_t>(i - 1)];
    }
}

// Times the solve that also yields the inverse. gaussj_solve leaves the solution in b
// (report_agreement reads it back as such), so the stored system is reloaded inside every timed
// iteration, and that copy is part of the measured time.
void BM_gaussj_solve(benchmark::State& state)
{
    const System& s = system_of(static_cast<int>(state.range(0)));
    kes::Mat a(s.n, s.n);
    kes::Vec b(s.n);
    int singular = 0;
    for (auto _ : state) {
        load(s, a, b);
        kes::gaussj_solve(s.n, a, b, singular);
        benchmark::DoNotOptimize(b(1));
    }
    // singular is checked only after the loop, so it reflects the last solve; a flag marks the run
    // as failed instead of reporting a time.
    if (singular != 0)
        state.SkipWithError("singular");
}

// Times the window's whole path: factor, solve and condition estimate. a is loaded once, before
// timing; each iteration copies b into x because scaled_lu_solve leaves the solution in x.
void BM_scaled_lu_solve(benchmark::State& state)
{
    const System& s = system_of(static_cast<int>(state.range(0)));
    kes::Mat a(s.n, s.n);
    kes::Vec b(s.n);
    load(s, a, b);
    bool regular = true;
    for (auto _ : state) {
        kes::Vec x = b;
        const kes::ScaledLU f = kes::scaled_lu(a, s.n, s.n);
        regular = f.regular();
        kes::scaled_lu_solve(f, x);
        // The condition estimate is computed and kept alive so the timing includes the work the
        // window does beyond what dgesv does.
        benchmark::DoNotOptimize(kes::scaled_lu_condition(f));
        benchmark::DoNotOptimize(x(1));
    }
    if (!regular)
        state.SkipWithError("singular");
}

#ifdef KES_HAVE_GSL
// Times GSL producing the same two outputs as gaussj_solve: an LU decomposition, then the solve
// and the inverse from the same factors. gsl_linalg_LU_decomp overwrites a with its factors, so a
// is refilled from the row-major store each iteration. A freshly allocated gsl_matrix is row-major
// with no padding, so a flat copy puts every row in place.
void BM_gsl_lu_solve_invert(benchmark::State& state)
{
    const System& s = system_of(static_cast<int>(state.range(0)));
    const auto n = static_cast<std::size_t>(s.n);
    gsl_matrix* a = gsl_matrix_alloc(n, n);
    gsl_matrix* inverse = gsl_matrix_alloc(n, n);
    gsl_vector* b = gsl_vector_alloc(n);
    gsl_vector* x = gsl_vector_alloc(n);
    gsl_permutation* p = gsl_permutation_alloc(n);
    for (auto _ : state) {
        std::copy(s.a.begin(), s.a.end(), a->data);
        std::copy(s.b.begin(), s.b.end(), b->data);
        int sign = 0;
        gsl_linalg_LU_decomp(a, p, &sign);
        gsl_linalg_LU_solve(a, p, b, x);
        gsl_linalg_LU_invert(a, p, inverse);
        benchmark::DoNotOptimize(x->data[0]);
        benchmark::DoNotOptimize(inverse->data[0]);
    }
    // Freed after the loop, so allocation and release stay outside the timing.
    gsl_permutation_free(p);
    gsl_vector_free(x);
    gsl_vector_free(b);
    gsl_matrix_free(inverse);
    gsl_matrix_free(a);
}
#endif

#ifdef KES_HAVE_LAPACKE
// Times the solution alone. dgesv overwrites a with its LU factors and b with the solution, so
// both are recopied each iteration. In row-major order the leading dimensions are n for a and 1
// for the single right-hand side.
void BM_lapacke_dgesv(benchmark::State& state)
{
    const System& s = system_of(static_cast<int>(state.range(0)));
    std::vector<double> a(s.a.size());
    std::vector<double> b(s.b.size());
    std::vector<lapack_int> pivots(static_cast<std::size_t>(s.n));
    for (auto _ : state) {
        a = s.a;
        b = s.b;
        const lapack_int info = LAPACKE_dgesv(LAPACK_ROW_MAJOR, s.n, 1, a.data(), s.n, pivots.data(), b.data(), 1);
        // A negative info means an illegal argument, and a positive one means an exactly singular
        // U.
        if (info != 0)
            state.SkipWithError("dgesv failed");
        benchmark::DoNotOptimize(b[0]);
    }
}
#endif

// The largest difference between our solution and GSL's, so the table compares equal work.
void report_agreement()
{
#ifdef KES_HAVE_GSL
    // Runs before any benchmark, so the differences print above the benchmark output; without GSL
    // it prints nothing.
    for (const int n : kSizes) {
        const System& s = system_of(n);
        kes::Mat a(n, n);
        kes::Vec b(n);
        load(s, a, b);
        int singular = 0;
        // b now holds gaussj_solve's solution, compared entry by entry with GSL's x below.
        kes::gaussj_solve(n, a, b, singular);

        gsl_matrix* ga = gsl_matrix_alloc(n, n);
        gsl_vector* gb = gsl_vector_alloc(n);
        gsl_vector* gx = gsl_vector_alloc(n);
        gsl_permutation* p = gsl_permutation_alloc(n);
        std::copy(s.a.begin(), s.a.end(), ga->data);
        std::copy(s.b.begin(), s.b.end(), gb->data);
        int sign = 0;
        gsl_linalg_LU_decomp(ga, p, &sign);
        gsl_linalg_LU_solve(ga, p, gb, gx);
        // The largest absolute difference over all n entries; i runs 1-based for b and 0-based for
        // gx->data.
        double worst = 0.0;
        for (int i = 1; i <= n; ++i)
            worst = std::max(worst, std::fabs(b(i) - gx->data[i - 1]));
        std::printf("n = %4d: singular %d, largest difference from GSL's solution %.3g\n", n, singular, worst);
        gsl_permutation_free(p);
        gsl_vector_free(gx);
        gsl_vector_free(gb);
        gsl_matrix_free(ga);
    }
#endif
}

// Each registration gets a name such as gaussj_solve/64, the form main rebuilds to find its
// figures. The GSL and LAPACKE runs exist only when KES_HAVE_GSL or KES_HAVE_LAPACKE is defined.
void register_benchmarks()
{
    for (const int n : kSizes) {
        benchmark::RegisterBenchmark("gaussj_solve", BM_gaussj_solve)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("scaled_lu_solve", BM_scaled_lu_solve)->Arg(n)->Unit(benchmark::kMillisecond);
#ifdef KES_HAVE_GSL
        benchmark::RegisterBenchmark("gsl_lu_solve_invert", BM_gsl_lu_solve_invert)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
#endif
#ifdef KES_HAVE_LAPACKE
        benchmark::RegisterBenchmark("lapacke_dgesv", BM_lapacke_dgesv)->Arg(n)->Unit(benchmark::kMillisecond);
#endif
    }
}

}  // namespace

int main(int argc, char** argv)
{
    report_agreement();
    register_benchmarks();
    // The reporter keeps each run's time so that the table below can pair runs after all of them
    // finish. A false return from run_benchmarks ends with status 1 and no table.
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter))
        return 1;

    std::printf("\n%-26s %-30s %12s %12s %9s\n", "ours", "against", "ours (ms)", "theirs (ms)", "ratio");
    // gaussj_solve is set against both GSL, which has the same outputs, and dgesv, which gives the
    // solution only.
    const std::pair<const char*, const char*> pairs[] = {{"gaussj_solve/", "gsl_lu_solve_invert/"},
                                                         {"gaussj_solve/", "lapacke_dgesv/"},
                                                         {"scaled_lu_solve/", "lapacke_dgesv/"}};
    for (const int n : kSizes) {
        for (const auto& [ours_name, theirs_name] : pairs) {
            const std::string ours = ours_name + std::to_string(n);
            const std::string theirs = theirs_name + std::to_string(n);
            const auto* a = reporter.find(ours);
            const auto* b = reporter.find(theirs);
            // A pair is left out when either run was not registered or not recorded.
            if (!a || !b)
                continue;
            // The ratio is ours over theirs, so above 1 means ours is slower: 12 ms against 4 ms
            // prints 3.00.
            std::printf("%-26s %-30s %12.3f %12.3f %9.2f\n", ours.c_str(), theirs.c_str(), a->ns / 1e6, b->ns / 1e6,
                        a->ns / b->ns);
        }
    }
    return 0;
}
