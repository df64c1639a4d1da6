// The regression runs on 10^5 observations, each fit with its figures and 95 % half-widths as the
// reports need them, beside GSL's gsl_multifit_linear (linear kinds) and multifit_nlinear
// (exponential model); a narrow line far from 0, whose centre's difference steps the step rules
// take again shorter; and the analysis tab's work: duplicate test and sort at 10^5 points, the
// three derivatives at 10^5, interpolation and integration at 10^4 (the rational tableau and the
// Gauss nodes are quadratic by method). The closing table gives our time against GSL's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "expr/basParse.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_REG.h"
#include "regression/AnalysisRoutines.h"
#include "regression/RegressionStatistics.h"

#ifdef KES_HAVE_GSL
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_multifit_nlinear.h>
#endif

namespace {

using namespace kes;

constexpr int kPoints = 100000;

// Deterministic scatter in [-1, 1].
double wobble(int i, double frequency)
{
    return std::sin(frequency * i + 0.3 * std::cos(0.7 * i));
}

// x in [0, 10), y a cubic with scatter.
Mat polynomial_data()
{
    Mat xy(kPoints, 2);
    for (int i = 1; i <= kPoints; ++i) {
        const double x = 10.0 * (i - 0.5) / kPoints;
        xy(i, 1) = x;
        xy(i, 2) = 3.0 - 2.0 * x + 0.5 * x * x - 0.04 * x * x * x + 0.2 * wobble(i, 1.3);
    }
    return xy;
}

// m independent columns with a column of ones first, y linear in them with scatter.
struct LinearData {
    Mat x;
    Vec y;
};

LinearData linear_data(int m)
{
    LinearData d{Mat(kPoints, m + 1), Vec(kPoints)};
    for (int i = 1; i <= kPoints; ++i) {
        d.x(i, 1) = 1.0;
        double y = 5.0;
        for (int j = 1; j <= m; ++j) {
            d.x(i, j + 1) = 10.0 * wobble(i, 0.37 * j + 0.11) + j;
            y += (j % 2 == 0 ? 0.5 : -1.5) * d.x(i, j + 1);
        }
        d.y(i) = y + 0.3 * wobble(i, 2.9);
    }
    return d;
}

struct Counters {
    std::vector<double> coefficients;
    double r2 = 0.0;
    int iterations = 0;  // nonlinear fits
    long long evaluations = 0;
};

void report(benchmark::State& state, const Counters& c)
{
    state.counters["r2"] = c.r2;
    if (c.iterations > 0) {
        state.counters["iters"] = c.iterations;
        state.counters["evals"] = static_cast<double>(c.evaluations);
    }
    for (std::size_t j = 0; j < c.coefficients.size() && j < 3; ++j)
        state.counters["a" + std::to_string(j)] = c.coefficients[j];
}

void add(const std::string& name, std::function<Counters()> run)
{
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) {
        Counters c;
        for (auto _ : state)
            c = run();
        report(state, c);
    })->Unit(benchmark::kMillisecond);
}

// ---- ours ----

Counters polynomial_fit(const Mat& xy, int degree)
{
    Vec coefficients;
    Vec inverse_normal_root;
    if (!polyreg(xy, kPoints, degree, coefficients, inverse_normal_root))
        return {};
    FitFigures figures;
    Vec half_widths;
    fit_least_squares(xy, degree, coefficients, inverse_normal_root, kPoints, true, figures, half_widths);
    Counters c;
    for (int j = 1; j <= degree + 1; ++j)
        c.coefficients.push_back(coefficients(j));
    c.r2 = figures.r2;
    return c;
}

Counters multiple_linear_fit(const LinearData& d, int m)
{
    Mat x = d.x;  // the fit may reshape the design
    Vec b;
    Vec inverse_normal_root;
    if (!mlinreg(x, d.y, kPoints, m, b, inverse_normal_root))
        return {};
    FitFigures figures;
    Vec half_widths;
    calc_mlr_confidence(x, d.y, m, b, inverse_normal_root, kPoints, true, figures, half_widths);
    Counters c;
    for (int j = 1; j <= m + 1; ++j)
        c.coefficients.push_back(b(j));
    c.r2 = figures.r2;
    return c;
}

// Readings y(i) at t(i, 1) of one variable.
struct ExpData {
    Mat t;
    Vec y;
};

// y = a exp(-b t) + c with scatter, t in [0, 5).
ExpData exponential_data()
{
    ExpData d{Mat(kPoints, 1), Vec(kPoints)};
    for (int i = 1; i <= kPoints; ++i) {
        const double t = 5.0 * (i - 0.5) / kPoints;
        d.t(i, 1) = t;
        d.y(i) = 4.0 * std::exp(-0.7 * t) + 1.0 + 0.01 * wobble(i, 3.3);
    }
    return d;
}

const std::vector<double> kExpStart{2.0, 1.0, 0.0};

// A line 0.1 wide at 10^6 on a small baseline, over 10^5 readings 3 wide: its centre's first
// difference step reaches across the line, and the step rules take that column again, shorter.
ExpData narrow_line_data()
{
    ExpData d{Mat(kPoints, 1), Vec(kPoints)};
    for (int i = 1; i <= kPoints; ++i) {
        const double x = 1e6 - 1.5 + 3.0 * (i - 0.5) / kPoints;
        const double u = (x - 1e6) / 0.1;
        d.t(i, 1) = x;
        d.y(i) = 100.0 * std::exp(-u * u) + 0.5 + wobble(i, 2.9);
    }
    return d;
}

const std::vector<double> kLineStart{90.0, 1e6 + 0.01, 0.115, 0.0};

// A fit of the model to d from start, with the workspace kept from fit to fit, as the regression
// tab keeps its own.
Counters nonlinear_fit(const ExpData& d, const char* model, const std::vector<std::string>& params,
                       const std::vector<double>& start, NlrMethod method, NlrWorkspace& work)
{
    std::string message;
    set_nlr_tables(model, params, {"t"}, message);
    NlrSettings settings;
    const long long before = nlr_model_evaluations;
    Vec guesses(static_cast<int>(start.size()));
    for (int j = 1; j <= guesses.hi(); ++j)
        guesses(j) = start[static_cast<std::size_t>(j - 1)];
    const NlrFit fit = fit_nonlinear_model(d.t, d.y, kPoints, guesses, method, settings, &work);
    Counters c;
    for (int j = 1; j <= guesses.hi(); ++j)
        c.coefficients.push_back(fit.a(j));
    c.r2 = fit.figures.r2;
    c.iterations = fit.iterations;
    c.evaluations = nlr_model_evaluations - before;
    return c;
}

Counters exponential_fit(const ExpData& d, NlrMethod method)
{
    static NlrWorkspace work;
    return nonlinear_fit(d, "a * exp(-b * t) + c", {"a", "b", "c"}, kExpStart, method, work);
}

Counters narrow_line_fit(const ExpData& d, NlrMethod method)
{
    static NlrWorkspace work;
    return nonlinear_fit(d, "a1*exp(-((t-a2)/a3)^2)+a4", {"a1", "a2", "a3", "a4"}, kLineStart, method, work);
}

// ---- GSL ----

#ifdef KES_HAVE_GSL

// Fit and the same figures from GSL's covariance and chi-square; design built in the loop as ours
// builds its powers.
Counters gsl_linear(const std::function<double(int, int)>& design, const std::vector<double>& y, int p)
{
    const auto n = static_cast<std::size_t>(y.size());
    gsl_matrix* x = gsl_matrix_alloc(n, static_cast<std::size_t>(p));
    for (std::size_t i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j)
            gsl_matrix_set(x, i, static_cast<std::size_t>(j), design(static_cast<int>(i) + 1, j));
    gsl_vector_const_view yv = gsl_vector_const_view_array(y.data(), n);
    gsl_vector* c = gsl_vector_alloc(static_cast<std::size_t>(p));
    gsl_matrix* cov = gsl_matrix_alloc(static_cast<std::size_t>(p), static_cast<std::size_t>(p));
    gsl_multifit_linear_workspace* work = gsl_multifit_linear_alloc(n, static_cast<std::size_t>(p));
    double chisq = 0.0;
    gsl_multifit_linear(x, &yv.vector, c, cov, &chisq, work);
    double mean = 0.0;
    for (const double v : y)
        mean += v;
    mean /= static_cast<double>(n);
    double sst = 0.0;
    for (const double v : y)
        sst += (v - mean) * (v - mean);
    const int df = static_cast<int>(n) - p;
    std::vector<double> half_widths;
    for (int k = 0; k < p; ++k)
        half_widths.push_back(Td(df) * std::sqrt(gsl_matrix_get(cov, static_cast<std::size_t>(k), static_cast<std::size_t>(k))));
    benchmark::DoNotOptimize(half_widths.data());
    Counters out;
    for (int j = 0; j < p; ++j)
        out.coefficients.push_back(gsl_vector_get(c, static_cast<std::size_t>(j)));
    out.r2 = 1.0 - chisq / sst;
    gsl_multifit_linear_free(work);
    gsl_matrix_free(cov);
    gsl_vector_free(c);
    gsl_matrix_free(x);
    return out;
}

struct GslExp {
    const ExpData* d;
    long long evaluations = 0;
};

int gsl_exp_residuals(const gsl_vector* a, void* params, gsl_vector* f)
{
    auto* data = static_cast<GslExp*>(params);
    const ExpData& d = *data->d;
    data->evaluations += kPoints;
    const double* p = a->data;
    for (int i = 1; i <= kPoints; ++i)
        gsl_vector_set(f, static_cast<std::size_t>(i - 1), p[0] * std::exp(-p[1] * d.t(i, 1)) + p[2] - d.y(i));
    return GSL_SUCCESS;
}

// Trust-region Levenberg-Marquardt with GSL's own finite-difference Jacobian, as ours differences.
Counters gsl_exponential(const ExpData& d)
{
    GslExp data{&d, 0};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = gsl_exp_residuals;
    fdf.n = kPoints;
    fdf.p = 3;
    fdf.params = &data;
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    gsl_multifit_nlinear_workspace* w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, kPoints, 3);
    std::vector<double> start = kExpStart;
    gsl_vector_view x0 = gsl_vector_view_array(start.data(), 3);
    gsl_multifit_nlinear_init(&x0.vector, &fdf, w);
    int info = 0;
    gsl_multifit_nlinear_driver(500, 1e-10, 1e-10, 0.0, nullptr, nullptr, &info, w);
    gsl_matrix* cov = gsl_matrix_alloc(3, 3);
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(w), 0.0, cov);
    Counters out;
    const gsl_vector* x = gsl_multifit_nlinear_position(w);
    for (std::size_t j = 0; j < 3; ++j)
        out.coefficients.push_back(gsl_vector_get(x, j));
    out.iterations = static_cast<int>(gsl_multifit_nlinear_niter(w));
    out.evaluations = data.evaluations;
    gsl_matrix_free(cov);
    gsl_multifit_nlinear_free(w);
    return out;
}

#endif

// ---- the analysis tab ----

struct AnalysisData {
    Vec x;
    Vec y;
    int n = 0;
};

// Distinct abscissas in a scrambled order (a stride coprime to n), y a smooth function of x.
AnalysisData analysis_data(int n, bool sorted)
{
    AnalysisData d{Vec(n), Vec(n), n};
    for (int i = 1; i <= n; ++i) {
        const int k = sorted ? i : static_cast<int>((static_cast<long long>(i) * 7919) % n) + 1;
        d.x(i) = 0.001 * k;
        d.y(i) = std::sin(d.x(i)) + 0.1 * d.x(i);
    }
    return d;
}

void add_analysis(const std::string& name, std::function<double()> run)
{
    benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) {
        double value = 0.0;
        for (auto _ : state)
            value = run();
        state.counters["value"] = value;
    })->Unit(benchmark::kMillisecond);
}

void register_benchmarks()
{
    static const Mat xy = polynomial_data();
    static std::vector<double> poly_y;
    for (int i = 1; i <= kPoints; ++i)
        poly_y.push_back(xy(i, 2));
    for (const int degree : {1, 3, 5}) {
        const std::string name = "polynomial_degree_" + std::to_string(degree);
        add(name + "/kes", [degree] { return polynomial_fit(xy, degree); });
#ifdef KES_HAVE_GSL
        add(name + "/gsl", [degree] {
            return gsl_linear([](int i, int j) { return std::pow(xy(i, 1), j); }, poly_y, degree + 1);
        });
#endif
    }

    static const LinearData linear3 = linear_data(3);
    static const LinearData linear10 = linear_data(10);
    for (const LinearData* d : {&linear3, &linear10}) {
        const int m = d->x.cols() - 1;
        const std::string name = "multiple_linear_" + std::to_string(m);
        add(name + "/kes", [d, m] { return multiple_linear_fit(*d, m); });
#ifdef KES_HAVE_GSL
        std::vector<double> y;
        for (int i = 1; i <= kPoints; ++i)
            y.push_back(d->y(i));
        add(name + "/gsl", [d, m, y] { return gsl_linear([d](int i, int j) { return d->x(i, j + 1); }, y, m + 1); });
#endif
    }

    static const ExpData exp_data = exponential_data();
    add("exponential/kes_mrqmin", [] { return exponential_fit(exp_data, NlrMethod::mrqmin); });
    add("exponential/kes_lm_fit", [] { return exponential_fit(exp_data, NlrMethod::lm); });
#ifdef KES_HAVE_GSL
    add("exponential/gsl_nlinear", [] { return gsl_exponential(exp_data); });
#endif
    static const ExpData line_data = narrow_line_data();
    add("narrow_line/kes_mrqmin", [] { return narrow_line_fit(line_data, NlrMethod::mrqmin); });
    add("narrow_line/kes_lm_fit", [] { return narrow_line_fit(line_data, NlrMethod::lm); });

    static const AnalysisData scrambled = analysis_data(kPoints, false);
    add_analysis("analysis/duplicates_and_sort_100000", [] {
        AnalysisData d = scrambled;
        double value = 0.0;
        const bool found = find_duplicate_x(d.x, d.n, value);
        sort_analysis_data(d.x, d.y, d.n);
        return found ? -1.0 : d.x(d.n);
    });
    static const AnalysisData sorted_big = analysis_data(kPoints, true);
    // The pages' three methods as the tab runs them, each on its own.
    add_analysis("analysis/differentiate_100000", [] {
        return differentiate_all(sorted_big.x, sorted_big.y, sorted_big.n, 50.0005)[Differentiation::spline].get();
    });
    static const AnalysisData sorted_small = analysis_data(10000, true);
    add_analysis("analysis/interpolate_10000", [] {
        return interpolate_all(sorted_small.x, sorted_small.y, sorted_small.n, 5.0005)[Interpolation::splint].get();
    });
    add_analysis("analysis/integrate_10000", [] {
        return integrate_all(sorted_small.x, sorted_small.y, sorted_small.n, 0.5, 9.5)[Integration::gauleg].get();
    });
}

const std::vector<std::pair<std::string, std::string>> kComparisons{
    {"polynomial_degree_1/kes", "polynomial_degree_1/gsl"},
    {"polynomial_degree_3/kes", "polynomial_degree_3/gsl"},
    {"polynomial_degree_5/kes", "polynomial_degree_5/gsl"},
    {"multiple_linear_3/kes", "multiple_linear_3/gsl"},
    {"multiple_linear_10/kes", "multiple_linear_10/gsl"},
    {"exponential/kes_mrqmin", "exponential/gsl_nlinear"},
    {"exponential/kes_lm_fit", "exponential/gsl_nlinear"},
};

}  // namespace

int main(int argc, char** argv)
{
#ifdef KES_HAVE_GSL
    gsl_set_error_handler_off();
#endif
    register_benchmarks();
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter))
        return 1;

    kes::bench::print_comparisons(reporter, kComparisons);
    // Each fit as the tab runs it, its minimum check and figures included, at most as long as GSL's
    // fit alone. SciPy's curve_fit (method "lm") on the same exponential is no dependency of the
    // build: its figure, where it could be measured, stands in the README's benchmark notes.
    kes::bench::print_ratio_aim(reporter, "mrqmin, 10^5-point exponential", "exponential/kes_mrqmin",
                                "exponential/gsl_nlinear", "GSL", 1.0);
    kes::bench::print_ratio_aim(reporter, "L-M, 10^5-point exponential", "exponential/kes_lm_fit",
                                "exponential/gsl_nlinear", "GSL", 1.0);
    return 0;
}
