#include "expr/SpecialFunctions.h"

#include <cmath>

#include "expr/CheckedArithmetic.h"

namespace kes {

namespace {

// Pi to fifteen significant digits, not to full precision: both functions' results depend on
// this exact value.
constexpr double kPi = 3.14159265358979;
constexpr double kEulerGamma = 0.577215664901533;
constexpr double kTwoLn2 = 1.38629436111989;

// Whole and half-integer arguments use exact harmonic sums up to this many terms; beyond it the
// asymptotic series is as accurate and does not take time proportional to the argument.
constexpr double kMaxHarmonicTerms = 10000;

bool is_whole(double x)
{
    return x == std::floor(x);
}

// ln x - 1/(2x) - sum of B2k / (2k x^2k), for x >= 10.
double psi_asymptotic(double x)
{
    constexpr double a1 = -0.08333333333333;
    constexpr double a2 = 0.00833333333333333;
    constexpr double a3 = -0.00396825396825397;
    constexpr double a4 = 0.00416666666666667;
    constexpr double a5 = -0.00757575757575758;
    constexpr double a6 = 0.0210927960927961;
    constexpr double a7 = -0.0833333333333333;
    constexpr double a8 = 0.443259803921569;
    const double t = 1.0 / (x * x);
    const double series = ((((((((a8 * t + a7) * t + a6) * t + a5) * t + a4) * t + a3) * t + a2) * t + a1));
    return std::log(x) - 0.5 / x + t * series;
}

}  // namespace

double erf(double x)
{
    const double s = x * x;
    if (std::isinf(s)) {
        raise_overflow();
    }
    const double ax = std::fabs(x);
    if (ax < 3.5) {
        // Power series; every term is positive, so it stops once the sum no longer changes at
        // eleven digits.
        double term = 1.0;
        double sum = 1.0;
        for (int k = 1; k <= 50; ++k) {
            term = (s * term) / (k + 0.5);
            sum += term;
            if (std::fabs(sum) * 1e-11 >= std::fabs(term)) {
                break;
            }
        }
        return x * (2.0 / std::sqrt(kPi)) * std::exp(-s) * sum;
    }
    // Asymptotic expansion of the complementary function, a fixed twelve terms.
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 12; ++k) {
        term = ((k - 0.5) * (-term)) / s;
        sum += term;
    }
    const double result = 1.0 - (std::exp(-s) / (std::sqrt(kPi) * ax)) * sum;
    return x < 0 ? -result : result;
}

double psi(double x)
{
    if (x <= 0 && is_whole(x)) {
        return 1e+300;  // the poles
    }
    double xa = std::fabs(x);
    double ps = 0.0;
    if (is_whole(xa) && xa - 1 <= kMaxHarmonicTerms) {
        const int terms = static_cast<int>(xa) - 1;
        double s = 0.0;
        for (int k = 1; k <= terms; ++k) {
            s += 1.0 / k;
        }
        ps = -kEulerGamma + s;
    } else if (is_whole(xa + 0.5) && xa - 0.5 <= kMaxHarmonicTerms) {
        const int terms = static_cast<int>(xa - 0.5);
        double s = 0.0;
        for (int k = 1; k <= terms; ++k) {
            s += 1.0 / (2 * k - 1);
        }
        ps = -kEulerGamma + 2 * s - kTwoLn2;
    } else {
        // Raise small arguments to 10 or more by the recurrence, then use the asymptotic series.
        double s = 0.0;
        if (xa < 10) {
            const int m = 10 - static_cast<int>(std::floor(xa));
            for (int k = 0; k < m; ++k) {
                s += 1.0 / (xa + k);
            }
            xa += m;
        }
        ps = psi_asymptotic(xa) - s;
    }
    if (x < 0) {
        // Reflection from |x| to x.
        ps = ps - kPi * std::cos(kPi * x) / std::sin(kPi * x) - 1.0 / x;
    }
    // Arguments this close to a pole (subnormal ones) give an infinity or NaN on the way.
    return check_finite(ps);
}

double fact(double x)
{
    const double n = std::nearbyint(x);
    if (n > 170) {
        raise_overflow();  // 171! exceeds the largest double
    }
    double p = 1.0;
    for (int k = 1; k <= n; ++k) {
        p *= k;
    }
    return p;
}

}  // namespace kes
