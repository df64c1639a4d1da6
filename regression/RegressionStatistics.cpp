#include "regression/RegressionStatistics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "expr/CheckedArithmetic.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_LeastSquares.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_NLFIT.h"
#include "numerics/NR_Public.h"
#include "numerics/NR_REG.h"
#include "numerics/RoundingScales.h"

namespace kes {

namespace {

// P(|T| <= t) for Student's t with df degrees of freedom, by its closed form for whole df: with
// theta = atan(t / sqrt(df)), a finite sum of powers of cos(theta).
double two_sided_t_probability(double t, int df)
{
    const double theta = std::atan(t / std::sqrt(static_cast<double>(df)));
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double c2 = c * c;
    if (df % 2 == 1) {
        double sum = 0.0;
        if (df > 1) {
            double term = c;
            sum = c;
            for (int k = 3; k <= df - 2; k += 2) {
                term *= c2 * (k - 1) / k;
                sum += term;
            }
        }
        return 2.0 / std::numbers::pi * (theta + s * sum);
    }
    double term = 1.0;
    double sum = 1.0;
    for (int k = 2; k <= df - 2; k += 2) {
        term *= c2 * (k - 1) / k;
        sum += term;
    }
    return s * sum;
}

// The density of Student's t with df degrees of freedom at t.
double t_density(double t, int df)
{
    const double nu = df;
    return std::exp(std::lgamma(0.5 * (nu + 1.0)) - std::lgamma(0.5 * nu) - 0.5 * (nu + 1.0) * std::log1p(t * t / nu)) /
           std::sqrt(nu * std::numbers::pi);
}

// The 0.975 quantile of Student's t with df >= 1 degrees of freedom.
double t_quantile_975(int df)
{
    // The expansion in powers of 1 / df about the normal quantile z; beyond a thousand degrees of
    // freedom it is exact to the last digits, below it a start from below for Newton's method on
    // the closed form (which the concave distribution takes up to the quantile without overshoot).
    constexpr double z = 1.959963984540054;
    const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z, z9 = z7 * z * z;
    const double nu = df;
    double t = z + (z3 + z) / 4.0 / nu + (5 * z5 + 16 * z3 + 3 * z) / 96.0 / (nu * nu) +
               (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / 384.0 / (nu * nu * nu) +
               (79 * z9 + 776 * z7 + 1482 * z5 - 1920 * z3 - 945 * z) / 92160.0 / (nu * nu * nu * nu);
    if (df > 1000)
        return t;
    // The closed form's sum carries rounding of about 1e-13 at a thousand terms: steps below 1e-12
    // of t are that noise, far below the eight digits a report shows.
    for (int step = 0; step < 50; ++step) {
        const double change = (0.95 - two_sided_t_probability(t, df)) / (2.0 * t_density(t, df));
        t += change;
        if (!(std::fabs(change) > 1e-12 * t))
            break;
    }
    return t;
}

}  // namespace

double Td(int df)
{
    if (df == 0)
        return 0.0;
    return df < 0 ? 1.96 : t_quantile_975(df);
}

namespace {

// The largest Gauss-Newton step, relative to a parameter (or its standard error), that a minimum
// leaves: a tenth of a unit in the fifth digit, below the four digits a report shows of a
// parameter and its half-width, so that a point that passes shows the minimum's digits.
constexpr double kNegligibleStep = 1e-5;

// True when the step moves the model's values, as the Jacobian tells, by no more than the rounding
// of the values can. Where the data are exact the residuals at the minimum are that rounding
// alone, and so is the step they give: as large as the standard errors, and larger than a
// parameter whose value there is 0, yet no step a fit could take.
bool step_within_rounding(const Mat& jacobian, const Vec& f, int n, int p, const Vec& step)
{
    constexpr double value_rounding = rounding::kValueUlps * rounding::kEps;
    // Both sums relative to the largest value, so that no square overflows.
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(f(i)));
    if (!(largest > 0.0) || !std::isfinite(largest))
        return false;
    double moved = 0.0;
    double size = 0.0;
    for (int i = 1; i <= n; ++i) {
        double change = 0.0;
        for (int j = 1; j <= p; ++j)
            change += jacobian(i, j) * step(j);
        moved += (change / largest) * (change / largest);
        size += (f(i) / largest) * (f(i) / largest);
    }
    // Rounding at random in every value leaves a residual vector of about rounding times the
    // values' norm, of which the p directions the parameters can move take a share of p in n.
    return moved <= value_rounding * value_rounding * size * p / n;
}

// The condition number (1-norm) of the normal matrix scaled to a unit diagonal up to which its
// Cholesky factor keeps the digits a check needs: its rounding leaves the solution an error of
// about the condition times epsilon, 2e-10 here, far below the 1e-5 the check tests and the four
// digits a report shows. Worse conditioned normal equations go to the orthogonal factorisation.
constexpr double kNormalEquationsCondition = 1e6;

// The least-squares solution of J step = r and the diagonal of (J'J)^-1 by the normal equations,
// where they are well enough conditioned (see above) for the same digits as the orthogonal
// factorisation at a small part of its cost; false otherwise, and nothing written. explained
// receives step'J'r, the part of r'r the step takes away (r'r - explained is what it leaves).
bool well_conditioned_solution(const Mat& jacobian, const Vec& r, int n, int p, Vec& step, Vec& inverse_diagonal,
                               double& explained)
{
    if (p < 1 || n < p)
        return false;
    const auto m = static_cast<std::size_t>(p);
    std::vector<double> a(m * m, 0.0);
    std::vector<double> g(m, 0.0);
    for (int i = 1; i <= n; ++i) {
        const double* const row = jacobian.row_begin(i);
        const double ri = r(i);
        for (std::size_t j = 0; j < m; ++j) {
            for (std::size_t k = 0; k <= j; ++k)
                a[j * m + k] += row[j] * row[k];
            g[j] += row[j] * ri;
        }
    }
    std::vector<double> scale(m);
    for (std::size_t j = 0; j < m; ++j) {
        if (!(a[j * m + j] > 0.0) || !std::isfinite(a[j * m + j]) || !std::isfinite(g[j]))
            return false;
        scale[j] = std::sqrt(a[j * m + j]);
    }
    // C = D^-1 A D^-1 (unit diagonal), its Cholesky factor L (lower), then C^-1 column by column.
    std::vector<double> l(m * m, 0.0);
    for (std::size_t j = 0; j < m; ++j)
        for (std::size_t k = 0; k <= j; ++k) {
            double sum = a[j * m + k] / scale[j] / scale[k];
            for (std::size_t q = 0; q < k; ++q)
                sum -= l[j * m + q] * l[k * m + q];
            if (j == k) {
                if (!(sum > 0.0))
                    return false;
                l[j * m + j] = std::sqrt(sum);
            } else {
                l[j * m + k] = sum / l[k * m + k];
            }
        }
    std::vector<double> inverse(m * m, 0.0);
    for (std::size_t c = 0; c < m; ++c) {
        std::vector<double> z(m, 0.0);
        for (std::size_t j = 0; j < m; ++j) {
            double sum = j == c ? 1.0 : 0.0;
            for (std::size_t q = 0; q < j; ++q)
                sum -= l[j * m + q] * z[q];
            z[j] = sum / l[j * m + j];
        }
        for (std::size_t j = m; j-- > 0;) {
            double sum = z[j];
            for (std::size_t q = j + 1; q < m; ++q)
                sum -= l[q * m + j] * inverse[q * m + c];
            inverse[j * m + c] = sum / l[j * m + j];
        }
    }
    double norm = 0.0;
    double inverse_norm = 0.0;
    for (std::size_t c = 0; c < m; ++c) {
        double column = 0.0;
        double inverse_column = 0.0;
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t lo = std::min(j, c);
            const std::size_t hi = std::max(j, c);
            column += std::fabs(a[hi * m + lo] / scale[hi] / scale[lo]);
            inverse_column += std::fabs(inverse[j * m + c]);
        }
        norm = std::max(norm, column);
        inverse_norm = std::max(inverse_norm, inverse_column);
    }
    if (!(norm * inverse_norm <= kNormalEquationsCondition))
        return false;
    step.redim(p);
    inverse_diagonal.redim(p);
    explained = 0.0;
    for (std::size_t j = 0; j < m; ++j) {
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k)
            sum += inverse[j * m + k] * (g[k] / scale[k]);
        step(static_cast<int>(j) + 1) = sum / scale[j];
        inverse_diagonal(static_cast<int>(j) + 1) = inverse[j * m + j] / scale[j] / scale[j];
        explained += sum * (g[j] / scale[j]);
    }
    return true;
}

// Whether a column the Jacobian took by differences lies within the digits such a column holds
// (rounding::kDifferencedColumnDigits of its length) of the span of the others: its distance from
// that span, relative to its length, is 1 / (|column| inverse_normal_root). The factorisation
// tells apart columns that differ beyond their rounding, but two differenced columns of
// parameters that change the model alike (b and c of a exp(b x + c x)) differ by what their steps
// left in them, and no step between such columns means anything. Columns of parameters the model
// is affine in hold the digits of its values and are judged by the factorisation alone.
bool differenced_column_within_others(const Mat& jacobian, int n, int p, const Vec& inverse_normal_root)
{
    for (int j = 1; j <= p; ++j) {
        if (nlr_model_linear_in(j))
            continue;
        double largest = 0.0;
        for (int i = 1; i <= n; ++i)
            largest = std::max(largest, std::fabs(jacobian(i, j)));
        if (!(largest > 0.0))
            continue;
        double sum = 0.0;
        for (int i = 1; i <= n; ++i)
            sum += (jacobian(i, j) / largest) * (jacobian(i, j) / largest);
        const double length = largest * std::sqrt(sum);
        if (!(length * inverse_normal_root(j) * rounding::kDifferencedColumnDigits < 1.0))
            return true;
    }
    return false;
}

// True when the observations y(1), ..., y(n) are all the same number.
template <typename Observation>
bool all_equal(int n, Observation y)
{
    for (int i = 2; i <= n; ++i)
        if (y(i) != y(1))
            return false;
    return true;
}

// R^2, R^2adj, Variance and Rmsd from the sums, for n observations and p parameters; y_equal when
// the observations are all the same (their SST, about a mean rounded in its last digit, need not
// be exactly 0 then, and R^2 from it would be noise).
// The sums are given in units of scale squared (scale a power of two): the figures are in the
// data's own units.
FitFigures figures_from_sums(double sse, double sst, int n, int p, bool y_equal, double scale)
{
    FitFigures f;
    f.y_constant = y_equal || sst == 0.0;
    const double undefined = std::numeric_limits<double>::quiet_NaN();
    f.r2 = f.y_constant ? undefined : 1.0 - checked_div(sse, sst);
    if (n == p) {
        f.r2adj = 0.0;
        f.variance = kNoDegreeOfFreedomVariance;
        f.residual_sd = std::sqrt(kNoDegreeOfFreedomVariance);
    } else {
        f.r2adj = f.y_constant ? undefined : 1.0 - checked_div((1.0 - f.r2) * (n - 1), n - p);
        const double variance = checked_div(sse, n - p);
        f.variance = square_in_data_units(variance, scale, f.variance_beyond_range);
        f.residual_sd = std::sqrt(variance) * scale;
    }
    f.rmsd = checked_sqrt(checked_div(sse, n)) * scale;
    return f;
}

}  // namespace

double data_scale(const Vec& y, int n)
{
    return nlr_data_scale(y, n);
}

double square_in_data_units(double scaled, double scale, bool& beyond_range)
{
    const double value = scaled * scale * scale;
    beyond_range = scaled != 0.0 && !(std::fabs(value) >= std::numeric_limits<double>::min() && std::isfinite(value));
    return value;
}

int polynomial_parameter_count(int degree, bool free_parameter)
{
    return free_parameter ? degree + 1 : degree;
}

double polynomial_value(const Vec& coefficients, int degree, bool free_parameter, double x)
{
    const int first_power = free_parameter ? 0 : 1;
    double value = 0.0;
    for (int j = first_power; j <= degree; ++j)
        value += coefficients(j - first_power + 1) * design_power(x, j);
    return check_finite(value);
}

void fit_least_squares(const Mat& data, int degree, const Vec& coefficients, const Vec& inverse_normal_root, int n,
                       bool free_parameter, FitFigures& figures, Vec& half_widths)
{
    const int m = polynomial_parameter_count(degree, free_parameter);
    Vec y(n);
    for (int i = 1; i <= n; ++i)
        y(i) = data(i, 2);
    // The sums in units of the data's scale (a power of two: the products are exact).
    const double scale = data_scale(y, n);
    const double unit = 1.0 / scale;

    double mean = 0.0;
    for (int i = 1; i <= n; ++i)
        mean += y(i) * unit / n;
    // The residuals in extended precision: their sum of squares is then as exact as the fit.
    long double sse = 0.0L;
    double sst = 0.0;
    for (int i = 1; i <= n; ++i) {
        const long double xi = data(i, 1);
        long double fitted = 0.0L;
        for (int j = m; j >= 1; --j)
            fitted = fitted * xi + coefficients(j);
        if (!free_parameter)
            fitted *= xi;
        const long double residual = (y(i) - fitted) * unit;
        sse += residual * residual;
        sst += (y(i) * unit - mean) * (y(i) * unit - mean);
    }
    const bool y_equal = all_equal(n, [&y](int i) { return y(i); });
    figures = figures_from_sums(check_finite(static_cast<double>(sse)), check_finite(sst), n, m, y_equal, scale);

    half_widths.redim(m);
    for (int k = 1; k <= m; ++k)
        half_widths(k) = std::fabs(inverse_normal_root(k)) * figures.residual_sd * Td(n - m);
}

Vec fitted_values(const Mat& x, const Vec& b, int n, int p)
{
    Vec fitted(n);
    for (int r = 1; r <= n; ++r) {
        double sum = 0.0;
        for (int k = 1; k <= p; ++k)
            sum += x(r, k) * b(k);
        fitted(r) = check_finite(sum);
    }
    return fitted;
}

void calc_mlr_confidence(const Mat& x, const Vec& y, int m, const Vec& b, const Vec& inverse_normal_root, int n,
                         bool free_parameter, FitFigures& figures, Vec& half_widths)
{
    const int p = free_parameter ? m + 1 : m;
    // The sums in units of the data's scale (a power of two: the products are exact).
    const double scale = data_scale(y, n);
    const double unit = 1.0 / scale;
    double sum = 0.0;
    for (int r = 1; r <= n; ++r)
        sum += y(r) * unit;
    const double mean = sum / n;
    // The residuals in extended precision: their sum of squares is then as exact as the fit.
    long double sse = 0.0L;
    double sst = 0.0;
    for (int r = 1; r <= n; ++r) {
        long double fitted = 0.0L;
        for (int k = 1; k <= p; ++k)
            fitted += static_cast<long double>(x(r, k)) * b(k);
        const long double residual = (y(r) - fitted) * unit;
        sse += residual * residual;
        sst += (y(r) * unit - mean) * (y(r) * unit - mean);
    }
    figures = figures_from_sums(check_finite(static_cast<double>(sse)), check_finite(sst), n, p,
                                all_equal(n, [&y](int i) { return y(i); }), scale);

    half_widths.redim(p);
    for (int k = 1; k <= p; ++k)
        half_widths(k) = Td(n - p) * figures.residual_sd * std::fabs(inverse_normal_root(k));
}

void calc_nlr_statistics(const Mat& x, const Vec& y, const Vec& a, int n, int p, FitFigures& figures,
                         NlrWorkspace* work)
{
    const double scale = data_scale(y, n);
    // The scale is a power of two: a product by its inverse is the quotient to the bit.
    const double unit = 1.0 / scale;
    const double* const ys = n > 0 ? y.elements(n) : nullptr;
    // (A sum of its own, so that it stays in a register through the loop.)
    const double mean = [&] {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += ys[i] * unit;
        return sum;
    }() / n;
    double sse = 0.0;
    double sst = 0.0;
    // The values at a fit's answer are mostly kept from its last pass.
    NlrWorkspace own;
    const Vec& fitted = nlr_model_values(work ? *work : own, x, n, a);
    const double* const f = n > 0 ? fitted.elements(n) : nullptr;
    for (int i = 0; i < n; ++i) {
        const double r = (ys[i] - f[i]) * unit;
        const double d = ys[i] * unit - mean;
        sse += r * r;
        sst += d * d;
    }
    figures = figures_from_sums(check_finite(sse), check_finite(sst), n, p, all_equal(n, [&y](int i) { return y(i); }),
                                scale);
}

void calc_nlr_confidence(const Mat& /*x*/, const Vec& /*y*/, const Vec& /*a*/, int n, int p, Vec& half_width,
                         const Mat& covar, double chisq)
{
    half_width.redim(p);
    // Without a degree of freedom Td is 0: there is no interval to give, and nothing to divide.
    for (int k = 1; k <= p; ++k)
        half_width(k) = n == p ? 0.0 : Td(n - p) * checked_sqrt(checked_div(covar(k, k) * chisq, n - p));
}

NlrMinimumCheck nlr_minimum_check(NlrWorkspace& work, const Mat& x, const Vec& y, int n, const Vec& a)
{
    NlrMinimumCheck check;
    const int p = a.hi();  // parameters 1..p (a fitter's own vectors may start at 0)
    const bool failed_before = eval_error_reported;
    const NlrJacobian* model = nullptr;
    try {
        model = &nlr_jacobian(work, x, n, a);
    } catch (const RuntimeError& error) {
        if (error.number() != RuntimeError::kOverflow)
            throw;
        return check;  // derivatives beyond the range of numbers: nothing to check by
    }
    // A model that fails beside a (a domain boundary within the differences' reach) cannot be
    // checked there; that failure is the check's, not the fit's.
    if (eval_error_reported && !failed_before) {
        eval_error_reported = false;
        eval_error_message.clear();
        return check;
    }
    // Residuals and values in units of the data's scale, each derivative in units of its own
    // column's (all powers of two, exact): no square overflows or vanishes, and the step and
    // the standard errors come back in each parameter's own units. Sizes within 2^256 of 1 need
    // no such units (their squares, summed, stay far inside the range): the fit's own Jacobian
    // serves as it stands.
    constexpr int kPlainRange = 256;
    int data_exponent = std::ilogb(nlr_data_scale(y, n));
    std::vector<int> shift(static_cast<std::size_t>(p + 1), 0);
    bool plain = std::abs(data_exponent) <= kPlainRange;
    for (int j = 1; j <= p; ++j) {
        double largest = 0.0;
        for (int i = 1; i <= n; ++i)
            largest = std::max(largest, std::fabs(model->jacobian(i, j)));
        const int exponent = largest > 0.0 ? std::ilogb(largest) : 0;
        shift[static_cast<std::size_t>(j)] = data_exponent - exponent;
        plain = plain && std::abs(exponent) <= kPlainRange;
    }
    if (plain) {
        data_exponent = 0;
        std::fill(shift.begin(), shift.end(), 0);
    }
    const double data_factor = std::ldexp(1.0, -data_exponent);
    Vec& residuals = work.residuals;
    fit_work(residuals, n);
    double sse = 0.0;
    for (int i = 1; i <= n; ++i) {
        residuals(i) = (y(i) - model->f(i)) * data_factor;
        sse += residuals(i) * residuals(i);
    }
    Mat scaled;
    Vec scaled_values;
    if (!plain) {
        scaled.redim(n, p);
        scaled_values.redim(n);
        std::vector<double> factors(static_cast<std::size_t>(p + 1), 1.0);
        for (int j = 1; j <= p; ++j)
            factors[static_cast<std::size_t>(j)] = std::ldexp(1.0, shift[static_cast<std::size_t>(j)] - data_exponent);
        for (int i = 1; i <= n; ++i) {
            scaled_values(i) = model->f(i) * data_factor;
            for (int j = 1; j <= p; ++j)
                scaled(i, j) = model->jacobian(i, j) * factors[static_cast<std::size_t>(j)];
        }
    }
    const Mat& jacobian = plain ? model->jacobian : scaled;
    const Vec& values = plain ? model->f : scaled_values;
    // The sum of squares the step would leave, as the Jacobian tells: at a minimum it is the sum
    // at a; far from one (guesses the fit never left) it is far smaller, since the step takes away
    // the residuals it can explain.
    Vec step;
    Vec inverse_normal_diagonal;
    double explained = 0.0;
    double sse_after_step = 0.0;
    if (well_conditioned_solution(jacobian, residuals, n, p, step, inverse_normal_diagonal, explained)) {
        sse_after_step = std::max(sse - explained, 0.0);
    } else {
        if (!least_squares(jacobian, residuals, n, p, step, inverse_normal_diagonal))
            return check;  // the parameters are not determined at a
        if (differenced_column_within_others(jacobian, n, p, inverse_normal_diagonal))
            return check;  // the parameters are not determined at a, to the digits of differences
        // Its roots squared: in the units here (each column's own) the squares are numbers.
        for (int j = 1; j <= p; ++j)
            inverse_normal_diagonal(j) *= inverse_normal_diagonal(j);
        // What the columns leave of the residuals, formed from them: a design this ill
        // conditioned is one whose steps cancel, and the difference of the sums would lose it.
        for (int i = 1; i <= n; ++i) {
            const double* const row = jacobian.row_begin(i);
            double moved = 0.0;
            for (int j = 1; j <= p; ++j)
                moved += row[j - 1] * step(j);
            const double left = residuals(i) - moved;
            sse_after_step += left * left;
        }
    }
    check.determined = true;
    check_finite(sse);
    const double variance = n > p ? sse / (n - p) : 0.0;
    const double variance_after_step = n > p ? std::min(sse, sse_after_step) / (n - p) : 0.0;
    check.standard_error.redim(p);
    check.minimum_error.redim(p);
    check.step.redim(p);
    check.sum_of_squares = sse;
    check.sum_unit = data_exponent;
    check.at_minimum = true;
    for (int j = 1; j <= p; ++j) {
        const int to_parameter = shift[static_cast<std::size_t>(j)];
        check.standard_error(j) = std::ldexp(std::sqrt(variance * inverse_normal_diagonal(j)), to_parameter);
        check.minimum_error(j) = std::ldexp(std::sqrt(variance_after_step * inverse_normal_diagonal(j)), to_parameter);
        check.step(j) = std::ldexp(step(j), to_parameter);
        if (!(std::fabs(check.step(j)) <= kNegligibleStep * std::max(std::fabs(a(j)), check.minimum_error(j))))
            check.at_minimum = false;
    }
    if (!check.at_minimum)
        check.at_minimum = step_within_rounding(jacobian, values, n, p, step);
    return check;
}

namespace {

// The shortest text that reads back as v.
std::string shortest_text(double v)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// A damping at which mrqmin's steps no longer change chi-square: the diagonal then outweighs the
// rest of the curvature ten billion times, and the step is below 1e-10 of a plain gradient step,
// shorter than any digit of chi-square could show.
constexpr double kUselessDamping = 1e10;

// The rounding of values computed in double precision, in units of their size.
constexpr double kValueRounding = rounding::kValueUlps * rounding::kEps;

// The half-widths of a converged fit from the check at its answer: Td(n - p) times the square
// root of C(k, k) SSE / (n - p), as mrqmin's covariance gives them but from the accurate
// Jacobian's factorisation instead of differences of a few digits in normal equations.
void half_widths_from_check(const NlrMinimumCheck& check, int n, int p, NlrFit& fit)
{
    fit.half_width.redim(p);
    for (int k = 1; k <= p; ++k)
        fit.half_width(k) = Td(n - p) * check.standard_error(k);
}

// The point the check's Gauss-Newton step from a reaches, with the check made there, where that
// check can be made and the sum of squares there is no larger than at a (near a minimum the sums
// differ in their last digits only: a sum larger by less than the square root of epsilon, relative,
// is the rounding of summing the squares, not a rise). False otherwise, and nothing changed.
bool gauss_newton_step(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p, const Vec& a,
                       const NlrMinimumCheck& check, Vec& next, NlrMinimumCheck& there)
{
    next.redim(p);
    for (int j = 1; j <= p; ++j) {
        next(j) = a(j) + check.step(j);
        if (!std::isfinite(next(j)))
            return false;
    }
    if (!nlr_trial([&] { there = nlr_minimum_check(work, x, y, n, next); }) || !there.determined)
        return false;
    return there.sum_unit != check.sum_unit ||
           there.sum_of_squares <= check.sum_of_squares * (1 + rounding::kSumOfSquaresRounding);
}

// A converged fit's answer is within a hundred-thousandth of its standard errors of the minimum;
// the Gauss-Newton step the check found there, by accurate derivatives, takes it to all the digits
// those derivatives hold. The step is taken where the point it reaches passes the check too
// without a larger sum of squares; its figures are then the new point's.
void polish(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p, Vec& a, NlrMinimumCheck& check)
{
    if (!check.determined || eval_error_reported)
        return;
    // A step below 1e-10 of each parameter (or of its standard error, where that is larger) is
    // within the digits central differences hold: the point is already all they can tell.
    constexpr double kWithinDigits = 1e-10;
    bool moves = false;
    for (int j = 1; j <= p; ++j)
        moves = moves || std::fabs(check.step(j)) > kWithinDigits * std::max(std::fabs(a(j)), check.standard_error(j));
    Vec next;
    NlrMinimumCheck there;
    if (!moves || !gauss_newton_step(work, x, y, n, p, a, check, next, there) || !there.at_minimum)
        return;
    a = next;
    check = there;
}

// The largest Gauss-Newton step, in standard errors, from which a fit that stopped without passing
// the check still reaches the minimum by taking that step: a stop so near it is the fitter's own
// derivatives and sums failing to see a step that small (as the rounding of data near 1e9 hides
// a change of chi-square a tenth of a standard error away), not a minimum lying elsewhere.
constexpr double kTinyStep = 0.25;

// A fit stopped (no lowering step, or the iterations out) at a, where the check's step is tiny in
// standard errors: the step is taken and the check made again, up to three times while each step
// stays tiny and the sum of squares does not rise. True when a point that passes the check is
// reached; a and check are then that point's.
bool finish_by_gauss_newton(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p, Vec& a,
                            NlrMinimumCheck& check)
{
    for (int taken = 0; taken < 3 && check.determined && !check.at_minimum && !eval_error_reported; ++taken) {
        for (int j = 1; j <= p; ++j)
            if (!(std::fabs(check.step(j)) <= kTinyStep * check.minimum_error(j)))
                return false;
        Vec next;
        NlrMinimumCheck there;
        if (!gauss_newton_step(work, x, y, n, p, a, check, next, there))
            return false;
        a = next;
        check = there;
    }
    return check.determined && check.at_minimum && !eval_error_reported;
}

// The values of the parameters as the messages give them: "a = 1, b = 0.25".
std::string parameter_values(const Vec& a, int p)
{
    std::string values;
    for (int j = 1; j <= p; ++j)
        values += (j > 1 ? ", " : "") + nlr_param_names(j) + " = " + shortest_text(a(j));
    return values;
}

// A parameter whose column of the Jacobian moves the model, over a change of the parameter's own size
// (or of 1, where it is smaller), by less than a millionth of the data's spread: the model is flat
// in it at these values, and no step the data ask for can be told from rounding. Such a column may
// still hold numbers (a rate so large that its exponential is 1e-14 at the first point).
constexpr double kFlatColumn = 1e-6;

// The first parameter the model is flat in at a by that measure, 0 for none; exactly, when its
// column is all zeros.
int flat_parameter(const NlrJacobian& model, const Vec& y, int n, int p, const Vec& a, bool& exactly)
{
    // The data's spread about their mean: a constant added to them (readings near 1e9) changes
    // nothing that a parameter has to explain.
    double mean = 0.0;
    for (int i = 1; i <= n; ++i)
        mean += y(i) / n;
    double spread = 0.0;
    for (int i = 1; i <= n; ++i)
        spread = std::max(spread, std::fabs(y(i) - mean));
    for (int j = 1; j <= p; ++j) {
        double largest = 0.0;
        for (int i = 1; i <= n; ++i)
            largest = std::max(largest, std::fabs(model.jacobian(i, j)));
        exactly = largest == 0.0;
        if (exactly || largest * std::max(std::fabs(a(j)), 1.0) < kFlatColumn * spread)
            return j;
    }
    return 0;
}

// What a fit says that ends at a where its model is flat in a parameter, or where its system of
// equations is singular: the parameter it is flat in, or else the two parameters whose columns come
// nearest to one another, which change the model alike there. With singular false, "" where no
// parameter is flat.
std::string flat_or_singular_message(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p, const Vec& a,
                                     bool singular)
{
    const std::string at = parameter_values(a, p);
    const NlrJacobian* model = nullptr;
    if (!nlr_trial([&] { model = &nlr_jacobian(work, x, n, a); }) || p < 1)
        return singular ? "The fit's system of equations is singular at " + at +
                              ", where the model's derivatives could not be formed. Try other initial guesses."
                        : std::string();
    bool exactly = false;
    if (const int flat = flat_parameter(*model, y, n, p, a, exactly)) {
        const std::string name = nlr_param_names(flat);
        return "The model " + std::string(exactly ? "does not depend" : "hardly depends") + " on parameter " + name +
               " at " + at + ": it is flat in " + name + " at these values, so the fit cannot tell where " + name +
               " belongs. Try another initial guess for " + name + ", or a model without it.";
    }
    if (!singular)
        return {};
    std::vector<double> length(static_cast<std::size_t>(p + 1), 0.0);
    for (int j = 1; j <= p; ++j) {
        double largest = 0.0;
        for (int i = 1; i <= n; ++i)
            largest = std::max(largest, std::fabs(model->jacobian(i, j)));
        double sum = 0.0;
        for (int i = 1; i <= n; ++i)
            sum += (model->jacobian(i, j) / largest) * (model->jacobian(i, j) / largest);
        length[static_cast<std::size_t>(j)] = largest * std::sqrt(sum);
    }
    int first = 1;
    int second = std::min(2, p);
    double nearest = -1.0;
    for (int j = 1; j <= p; ++j)
        for (int k = j + 1; k <= p; ++k) {
            double dot = 0.0;
            for (int i = 1; i <= n; ++i)
                dot += (model->jacobian(i, j) / length[static_cast<std::size_t>(j)]) *
                       (model->jacobian(i, k) / length[static_cast<std::size_t>(k)]);
            if (std::fabs(dot) > nearest) {
                nearest = std::fabs(dot);
                first = j;
                second = k;
            }
        }
    return "The fit's system of equations is singular at " + at + ": parameters " + nlr_param_names(first) +
           " and " + nlr_param_names(second) +
           " change the model alike there, so the data cannot set them apart. Try other initial guesses, or a "
           "model without one of them.";
}

// A fit that stopped without converging at a point where its model is flat in a parameter says so:
// that, not the damping or the iterations, is what holds it there. True when it did.
bool tell_flat_parameter(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p, NlrFit& fit)
{
    if (fit.converged() || fit.evaluation_failed || eval_error_reported)
        return false;
    const std::string message = flat_or_singular_message(work, x, y, n, p, fit.a, false);
    if (message.empty())
        return false;
    fit.evaluation_failed = true;
    fit.evaluation_message = message;
    return true;
}

// True when every diagonal term of a fit's covariance is a positive number, as that of a regular
// curvature is, so that half-widths can be formed from it; without a degree of freedom (n = p)
// there are none to form.
bool covariance_diagonal_positive(const Mat& covar, int n, int p)
{
    for (int k = 1; k <= p && n > p; ++k)
        if (!(covar(k, k) > 0.0))
            return false;
    return true;
}

// A fit that stopped short (the iterations out, or no step lowering the sum of squares) at a point
// where its check found the parameters undetermined (the accurate Jacobian has a column the others
// reproduce to within rounding) has no half-widths there: its method's own would come from a
// singular matrix, as numbers that mean nothing (an inverse with a direction left out, or lost to
// rounding). True, with the fit told so as a singular system is, with the values reached.
bool tell_undetermined_where_stopped(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p,
                                     const NlrMinimumCheck& check, NlrFit& fit)
{
    const bool stopped_short = fit.stop == NlrStop::iteration_limit || fit.stop == NlrStop::no_progress;
    if (!stopped_short || check.determined || fit.evaluation_failed || eval_error_reported)
        return false;
    fit.evaluation_failed = true;
    fit.evaluation_message = flat_or_singular_message(work, x, y, n, p, fit.a, true);
    return true;
}

// mrqmin's derivatives are set back to its own when the fit ends, however it ends.
struct MrqminDerivatives {
    MrqminDerivatives() { mrqmin_accurate_derivatives(false); }
    ~MrqminDerivatives() { mrqmin_accurate_derivatives(false); }
    MrqminDerivatives(const MrqminDerivatives&) = delete;
    MrqminDerivatives& operator=(const MrqminDerivatives&) = delete;
};

// Drives mrqmin: three start steps, then steps until one is accepted with a relative decrease of
// chi-square below tol at a minimum, or chi-square is down to the rounding of the data (an exact
// fit), or the limits end the run; then the covariance. Where its own test passes and the check
// does not, its forward differences may hold it just outside the check: it goes on from there
// with accurate derivatives. However the iterations end, a point that passes the check is the
// minimum they reached. sig is 0.1 times the data's scale (a power of two), so that chi-square and
// the curvature stay within the range of numbers for data of any size; the reported chi-square is
// in the units of sig 0.1.
void fit_by_mrqmin(const Mat& x, const Vec& y, int n, int p, const NlrSettings& settings, NlrFit& fit,
                   NlrWorkspace& work)
{
    const double scale = nlr_data_scale(y, n);
    Vec sig(n);
    sig.fill(0.1 * scale);
    // Chi-square of residuals that are the rounding of the values alone.
    double exact_level = 0.0;
    for (int i = 1; i <= n; ++i)
        exact_level += (y(i) / sig(i)) * (y(i) / sig(i));
    exact_level *= kValueRounding * kValueRounding;
    IVec ia(p);
    ia.fill(1);
    Mat covar(p, p);
    Mat alpha(p, p);
    fit.max_iterations = settings.maxiter;
    const MrqminDerivatives derivatives;
    bool accurate = false;
    NlrMinimumCheck check;
    double chisq = 0.0;
    double alamda = -1.0;
    // The first call sets the fit up at the guesses. An overflow there leaves no accepted point
    // and nothing set up to take the covariance from: it is raised as it stands.
    int iterations = 1;
    mrqmin(x, y, sig, n, fit.a, ia, p, covar, alpha, chisq, alamda, &work);
    try {
        for (int start = 2; start <= 3; ++start) {
            ++iterations;
            mrqmin(x, y, sig, n, fit.a, ia, p, covar, alpha, chisq, alamda, &work);
        }
        for (;;) {
            ++iterations;
            const double chisq_before = chisq;
            const double alamda_before = alamda;
            mrqmin(x, y, sig, n, fit.a, ia, p, covar, alpha, chisq, alamda, &work);
            // A rejected step leaves chi-square as it was and raises the damping: it says nothing
            // about convergence.
            const bool accepted = alamda < alamda_before;
            if (chisq <= exact_level) {
                fit.stop = NlrStop::converged;
                check = nlr_minimum_check(work, x, y, n, fit.a);
                break;
            }
            if (accepted && chisq_before - chisq < settings.tol * chisq) {
                check = nlr_minimum_check(work, x, y, n, fit.a);
                if (check.at_minimum) {
                    fit.stop = NlrStop::converged;
                    break;
                }
                if (!accurate) {
                    accurate = true;
                    mrqmin_accurate_derivatives(true);
                    mrqmin_refresh(x, y, sig, n, fit.a, ia, p, alpha, chisq);
                }
            }
            if (iterations > fit.max_iterations || alamda > kUselessDamping) {
                // No step lowers chi-square, or the iterations ran out: at a minimum that is the
                // end it should be, and so is one a tiny step away.
                check = nlr_minimum_check(work, x, y, n, fit.a);
                fit.stop = check.at_minimum || finish_by_gauss_newton(work, x, y, n, p, fit.a, check)
                               ? NlrStop::converged
                           : iterations > fit.max_iterations ? NlrStop::iteration_limit
                                                             : NlrStop::no_progress;
                break;
            }
        }
    } catch (const RuntimeError& error) {
        if (eval_error_reported)
            throw;
        // A curvature singular at the last accepted point (a step's system, before its trial): the
        // parameters are not determined there, as the final call would find.
        if (error.number() == RuntimeError::kUserError) {
            fit.iterations = iterations;
            fit.evaluation_failed = true;
            fit.evaluation_message = flat_or_singular_message(work, x, y, n, p, fit.a, true);
            return;
        }
        // A trial point whose chi-square overflows; the parameters stay at the last accepted one.
        if (error.number() != RuntimeError::kOverflow)
            throw;
        fit.stop = NlrStop::overflow;
    }
    double covariance_only = 0.0;  // alamda keeps the damping of the last step for the report
    try {
        mrqmin(x, y, sig, n, fit.a, ia, p, covar, alpha, chisq, covariance_only, &work);
    } catch (const RuntimeError& error) {
        // The curvature at the point reached is singular: its parameters are not determined there.
        if (error.number() != RuntimeError::kUserError)
            throw;
        fit.iterations = iterations;
        fit.evaluation_failed = true;
        fit.evaluation_message = flat_or_singular_message(work, x, y, n, p, fit.a, true);
        return;
    }

    fit.iterations = iterations;
    fit.chisq = square_in_data_units(chisq, scale, fit.chisq_beyond_range);
    fit.alamda = alamda;
    if (tell_flat_parameter(work, x, y, n, p, fit))
        return;
    if (fit.converged())
        polish(work, x, y, n, p, fit.a, check);
    calc_nlr_statistics(x, y, fit.a, n, p, fit.figures, &work);
    if (fit.converged() && check.determined) {
        half_widths_from_check(check, n, p, fit);
        return;
    }
    // Where the fit stopped short, the curvature may be singular to working precision: the check
    // found the parameters undetermined there, or a covariance term that is not positive has lost
    // every digit to rounding; no half-width is formed from it, and that is told as a singular
    // system is. Half-widths beyond the range of numbers say that those values are not determined
    // there, and are no overflow of the fit.
    if (tell_undetermined_where_stopped(work, x, y, n, p, check, fit))
        return;
    if (!covariance_diagonal_positive(covar, n, p)) {
        fit.evaluation_failed = true;
        fit.evaluation_message = flat_or_singular_message(work, x, y, n, p, fit.a, true);
        return;
    }
    try {
        calc_nlr_confidence(x, y, fit.a, n, p, fit.half_width, covar, chisq);
    } catch (const RuntimeError& error) {
        if (error.number() != RuntimeError::kOverflow)
            throw;
        fit.half_width.redim(p);
        fit.half_width.fill(std::numeric_limits<double>::infinity());
    }
}

// How far L-M's search box reaches on either side of a parameter's value a, as around a guess.
double box_half_width(double a)
{
    return nlr_step_reach(a);
}

// The box around each parameter: a +/- box_half_width(a).
void box_around(const Vec& a, int p, Vec& upper, Vec& lower)
{
    for (int k = 1; k <= p; ++k) {
        upper(k) = a(k) + box_half_width(a(k));
        lower(k) = a(k) - box_half_width(a(k));
    }
}

// lm_fit with the box set around the guesses. Where the fit has come up against a bound and a
// trial would go beyond it, that parameter's box moves with the fit: it is set around the point
// reached, as it was around the guess, so that an answer beyond the first box is reached (within
// the iteration limit), while the box still bounds each step as it did. A parameter the model is
// affine in is not held by the box at all.
void fit_by_lm(const Mat& x, const Vec& y, int n, int p, const NlrSettings& settings, NlrFit& fit,
               NlrWorkspace& work)
{
    Vec upper(p);
    Vec lower(p);
    box_around(fit.a, p, upper, lower);
    fit.max_iterations = settings.lm_maxiter;
    Vec fitted(p);
    Vec std_err(p);
    NlrMinimumCheck check;  // the last check made, at the last point its own test passed
    const auto at_minimum = [&](const Vec& a) {
        // After an evaluation failure every value is 0: that failure is the fit's answer.
        if (eval_error_reported)
            return true;
        check = nlr_minimum_check(work, x, y, n, a);
        return check.at_minimum;
    };
    // Whether the undamped step from at of every parameter the model is not affine in lies within
    // the box the guess rule sets around at: the other parameters are near enough for an affine
    // one's box to take its trial (see move_box). Where the normal equations do not determine those
    // steps (a model flat in them at at), nothing shows them far off.
    const auto others_near = [p](const Vec& at, const Vec* gauss_newton) {
        for (int j = 1; j <= p && gauss_newton; ++j)
            if (!nlr_model_linear_in(j) && !(std::fabs((*gauss_newton)(j) - at(j)) < box_half_width(at(j))))
                return false;
        return true;
    };
    const LmBoxMove move_box = [&](const Vec& at, const Vec& trial, const Vec* gauss_newton, Vec& hi, Vec& lo) {
        bool moved = false;
        for (int k = 1; k <= p; ++k) {
            if (lo(k) < trial(k) && trial(k) < hi(k))
                continue;
            // A bound the point has come up against moves: within a hundredth of the box's width
            // of it, the fit is on the edge, not merely heading for it.
            const double near = 0.01 * (hi(k) - lo(k));
            const bool held = (trial(k) >= hi(k) && hi(k) - at(k) < near) || (trial(k) <= lo(k) && at(k) - lo(k) < near);
            // A parameter the model is affine in moves the model by its column times the step,
            // wherever it goes: the box set by its size would hold it for nothing, and is widened
            // to take the trial. Along the valley of a nearly collinear design (an intercept of 5e4
            // guessed as 1 beside a coefficient of years cubed) such a parameter must go many times
            // the box's reach while the model's values hardly change. That is so once the other
            // parameters are near enough for their undamped steps to lie within their boxes; while
            // one is still far off (the midpoint of a dose response far beside the readings, where
            // the model hardly changes between them), the affine ones' best values follow the
            // wrong shape without bound, and their boxes hold them as any other's.
            const bool affine = nlr_model_linear_in(k) && others_near(at, gauss_newton);
            if (!held && !affine)
                continue;
            const double half = std::max(box_half_width(at(k)), affine ? 2 * std::fabs(trial(k) - at(k)) : 0.0);
            hi(k) = at(k) + half;
            lo(k) = at(k) - half;
            moved = true;
        }
        return moved;
    };
    // The first parameter whose Gauss-Newton step from a (the check's) leaves the box the guess rule
    // sets around a: the box holds the fit there. 0 for none.
    // (A parameter the model is affine in is held by no box.)
    const auto held_by_box = [p](const Vec& a, const NlrMinimumCheck& at) {
        if (!at.determined)
            return 0;
        for (int k = 1; k <= p; ++k)
            if (!nlr_model_linear_in(k) && !(std::fabs(at.step(k)) < box_half_width(a(k))))
                return k;
        return 0;
    };
    LmEnd end = LmEnd::no_improvement;
    Vec start = fit.a;
    int used = 0;
    int held = 0;
    for (int attempt = 1;; ++attempt) {
        int limit = settings.lm_maxiter - used;
        int iterations = 0;
        end = lm_fit(p, n, x, y, start, upper, lower, fitted, std_err, iterations, limit, at_minimum, &work, move_box);
        used += iterations;
        fit.max_iterations = std::max(settings.lm_maxiter, limit + used - iterations);
        if (end == LmEnd::converged || end == LmEnd::flat_parameter || eval_error_reported)
            break;
        // A fit that ends where the step it needs leaves the box (a guess far below the answer's
        // scale, as 0 for a constant of 1e197) goes on once from there, the box set around the
        // point wide enough for that step, within the iterations left.
        const NlrMinimumCheck there = nlr_minimum_check(work, x, y, n, fitted);
        held = there.at_minimum ? 0 : held_by_box(fitted, there);
        if (!held || attempt == 2 || used >= settings.lm_maxiter)
            break;
        for (int k = 1; k <= p; ++k) {
            const double half = std::max(box_half_width(fitted(k)), 2.0 * std::fabs(there.step(k)));
            upper(k) = fitted(k) + half;
            lower(k) = fitted(k) - half;
        }
        start = fitted;
    }
    fit.iterations = used;
    fit.a = fitted;
    switch (end) {
    case LmEnd::converged: fit.stop = NlrStop::converged; break;
    case LmEnd::iteration_limit:
    case LmEnd::no_improvement:
        // However the iterations ended, at a minimum that is the end they should have, and so is
        // one a tiny step away.
        fit.stop = !eval_error_reported && (at_minimum(fit.a) || finish_by_gauss_newton(work, x, y, n, p, fit.a, check))
                       ? NlrStop::converged
                   : end == LmEnd::iteration_limit ? NlrStop::iteration_limit
                                                   : NlrStop::no_progress;
        break;
    case LmEnd::flat_parameter:
        fit.evaluation_failed = true;
        fit.evaluation_message = flat_or_singular_message(work, x, y, n, p, fit.a, true);
        return;
    }
    if (tell_flat_parameter(work, x, y, n, p, fit))
        return;
    if (!fit.converged() && held && !eval_error_reported) {
        const std::string name = nlr_param_names(held);
        fit.evaluation_failed = true;
        // Named with every value reached, as every other fit that stops short is.
        fit.evaluation_message = "The L-M fit was held by the search bound of parameter " + name + " at " +
                                 parameter_values(fit.a, p) + ": the step it needs from " + name + " = " +
                                 shortest_text(fit.a(held)) +
                                 " goes beyond 1 + 100 times the size of that value. Enter an initial guess for " +
                                 name + " nearer its answer.";
        return;
    }
    if (tell_undetermined_where_stopped(work, x, y, n, p, check, fit))
        return;
    if (fit.converged())
        polish(work, x, y, n, p, fit.a, check);
    fit.half_width.redim(p);
    if (fit.converged() && check.determined && n > p) {
        half_widths_from_check(check, n, p, fit);
    } else {
        for (int k = 1; k <= p; ++k)
            fit.half_width(k) = Td(n - p) * std_err(k);
    }
}

// Chi-square at a with sig all of one value; nothing where the model cannot be evaluated there or
// the sum overflows.
std::optional<double> chisq_if_evaluated(NlrWorkspace& work, const Mat& x, const Vec& y, int n, const Vec& a,
                                         const Vec& sig)
{
    double chisq = 0.0;
    if (!nlr_trial([&] { chisq = weighted_chisq(work, x, y, sig, n, a); }))
        return std::nullopt;
    return chisq;
}

// The parameter the model is flat in at a, 0 for none (or where its derivatives cannot be formed).
int flat_parameter_at(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p, const Vec& a)
{
    const NlrJacobian* model = nullptr;
    if (!nlr_trial([&] { model = &nlr_jacobian(work, x, n, a); }))
        return 0;
    bool exactly = false;
    return flat_parameter(*model, y, n, p, a, exactly);
}

// Powers of two a flat parameter is tried at, up and down from its value.
constexpr int kFlatScanOctaves = 40;
// A new start for a fit lowers the sum of squares by more than this fraction.
constexpr double kClearlyLower = 1e-3;

// A fit may end where the model is flat in parameter j because a step led it there (from guesses of
// 1 a first step can take a rate to 31, where exp(-31 x) has died out over the data): the model
// then no longer shows which way j should go, though values of it elsewhere fit the data far
// better. j is tried at its guess and at its value times powers of two (either sign), the others
// held where they are; the value that lowers the sum of squares most, clearly, is put in a. False
// when none does.
bool leave_flat_parameter(NlrWorkspace& work, const Mat& x, const Vec& y, int n, Vec& a, int j, double guess)
{
    // In units of the data's scale (a power of two), so that data of any size keep the sums
    // within the range of numbers.
    Vec sig(n);
    sig.fill(nlr_data_scale(y, n));
    const std::optional<double> now = chisq_if_evaluated(work, x, y, n, a, sig);
    if (!now)
        return false;
    std::vector<double> candidates{guess};
    // A parameter the model is affine in has a best value for the others as they stand, one linear
    // fit away, however far it lies (an Arrhenius A of 1e27 beside an Ea three times too large).
    if (nlr_model_linear_in(j)) {
        const Vec values = nlr_model_values(work, x, n, a);
        Vec raised = a;
        raised(j) = a(j) + nlr_affine_step(a(j));
        std::optional<double> best_value;
        if (nlr_trial([&] {
                const Vec& moved = nlr_model_values(work, x, n, raised);
                double along = 0.0;
                double square = 0.0;
                for (int i = 1; i <= n; ++i) {
                    const double column = (moved(i) - values(i)) / (raised(j) - a(j));
                    along += column * (y(i) - values(i));
                    square += column * column;
                }
                if (square > 0.0)
                    best_value = a(j) + along / square;
            }) &&
            best_value && std::isfinite(*best_value))
            candidates.push_back(*best_value);
    }
    const double from = a(j) != 0.0 ? a(j) : 1.0;
    for (int k = -kFlatScanOctaves; k <= kFlatScanOctaves; ++k) {
        const double value = std::ldexp(from, k);
        if (std::isfinite(value) && value != 0.0) {
            candidates.push_back(value);
            candidates.push_back(-value);
        }
    }
    Vec trial = a;
    double best = *now * (1.0 - kClearlyLower);
    std::optional<double> chosen;
    for (const double value : candidates) {
        trial(j) = value;
        const std::optional<double> sum = chisq_if_evaluated(work, x, y, n, trial, sig);
        if (sum && *sum < best) {
            best = *sum;
            chosen = value;
        }
    }
    if (!chosen)
        return false;
    a(j) = *chosen;
    return true;
}

// The most times a fit starts again from beside a parameter it found the model flat in.
constexpr int kMostFlatRestarts = 2;

// What a converged fit's answer must show besides being a minimum: the stop says where it fails
// (see fit_nonlinear_model). The figures are the answer's.
void judge_answer(NlrWorkspace& work, const Mat& x, const Vec& y, int n, int p, NlrFit& fit)
{
    if (fit.evaluation_failed || !fit.converged())
        return;
    fit.pole = nlr_pole_between_readings(x, n, fit.a);
    if (fit.pole.found) {
        fit.stop = NlrStop::pole_between_readings;
        const Vec* fitted = nullptr;
        if (nlr_trial([&] { fitted = &nlr_model_values(work, x, n, fit.a); }))
            fit.pole.readings_across = nlr_readings_across_pole(x, y, *fitted, n, fit.pole);
        return;
    }
    // Worse than the mean only beyond the rounding of the sums: a model whose best is the mean
    // itself (a line through readings without a trend) fits exactly as well as the mean.
    if (!fit.figures.r2_defined() || !(fit.figures.r2 < -rounding::kSumOfSquaresRounding))
        return;
    const NlrJacobian* model = nullptr;
    if (nlr_trial([&] { model = &nlr_jacobian(work, x, n, fit.a); }) && nlr_model_takes_constant(*model, n, p))
        fit.stop = NlrStop::worse_than_mean;
}

}  // namespace

namespace {

// The fit of fit_nonlinear_model, by its method as it stands.
NlrFit fit_from_guesses(const Mat& x, const Vec& y, int n, const Vec& guesses, NlrMethod method,
                        const NlrSettings& settings, NlrWorkspace* workspace)
{
    const int p = guesses.size();
    // The passes of this fit, shared by its method, check and figures.
    NlrWorkspace own;
    NlrWorkspace& work = workspace ? *workspace : own;
    work.clear();
    NlrFit fit;
    fit.a = guesses;
    eval_error_reported = false;
    eval_error_message.clear();
    bool overflowed = false;
    try {
        // A fit started again goes on within the iterations the earlier runs left.
        NlrSettings left = settings;
        int iterations_before = 0;
        for (int restart = 0;; ++restart) {
            if (method == NlrMethod::mrqmin)
                fit_by_mrqmin(x, y, n, p, left, fit, work);
            else
                fit_by_lm(x, y, n, p, left, fit, work);
            fit.iterations += iterations_before;
            fit.max_iterations += iterations_before;
            if (!fit.evaluation_failed || eval_error_reported || restart == kMostFlatRestarts)
                break;
            left.maxiter = settings.maxiter - fit.iterations;
            left.lm_maxiter = settings.lm_maxiter - fit.iterations;
            if ((method == NlrMethod::mrqmin ? left.maxiter : left.lm_maxiter) <= 0)
                break;
            // Where the model came out flat in a parameter, the fit goes on from the value of it
            // that fits the data clearly better, if there is one; the message stands otherwise.
            const int flat = flat_parameter_at(work, x, y, n, p, fit.a);
            Vec start = fit.a;
            if (!flat || !leave_flat_parameter(work, x, y, n, start, flat, guesses(flat)))
                break;
            iterations_before = fit.iterations;
            fit = NlrFit{};
            fit.a = start;
            work.clear();
        }
        if (!fit.evaluation_failed) {
            calc_nlr_statistics(x, y, fit.a, n, p, fit.figures, &work);
            judge_answer(work, x, y, n, p, fit);
        }
    } catch (const RuntimeError& error) {
        if (!eval_error_reported && error.number() != RuntimeError::kOverflow)
            throw;
        overflowed = !eval_error_reported;
    }
    if (eval_error_reported || overflowed) {
        fit.evaluation_failed = true;
        fit.evaluation_message =
            overflowed || is_overflow_message(eval_error_message) ? std::string(kNlrOverflowMessage) : eval_error_message;
    }
    return fit;
}


// The fitters' steps along a curved valley (nlr_projected_trial) reach answers their plain steps
// do not; where that way ends short of a solution, the plain way may not (it takes other steps
// into other valleys), and the fit is made again without them. Its answer is taken where it is a
// solution; otherwise the first fit stands, its evaluation state as it left it.
struct ProjectionOff {
    ProjectionOff() { nlr_affine_projection(false); }
    ~ProjectionOff() { nlr_affine_projection(true); }
    ProjectionOff(const ProjectionOff&) = delete;
    ProjectionOff& operator=(const ProjectionOff&) = delete;
};

}  // namespace

NlrFit fit_nonlinear_model(const Mat& x, const Vec& y, int n, const Vec& guesses, NlrMethod method,
                           const NlrSettings& settings, NlrWorkspace* workspace)
{
    const long long projected_before = nlr_projected_trials;
    NlrFit fit = fit_from_guesses(x, y, n, guesses, method, settings, workspace);
    fit.method = method;
    if ((!fit.evaluation_failed && fit.converged()) || nlr_projected_trials == projected_before)
        return fit;
    const bool failed = eval_error_reported;
    const std::string message = eval_error_message;
    NlrFit plain;
    {
        const ProjectionOff off;
        plain = fit_from_guesses(x, y, n, guesses, method, settings, workspace);
        plain.method = method;
    }
    if (!plain.evaluation_failed && plain.converged())
        return plain;
    eval_error_reported = failed;
    eval_error_message = message;
    return fit;
}

}  // namespace kes
