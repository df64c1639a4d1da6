#pragma once

// The reference nonlinear fits are judged against: a model with its value and gradient written
// out, and the minimum of its sum of squares with the standard errors there, by Gauss-Newton steps
// in extended precision with those exact derivatives.

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/numerics/NlrTestSupport.h"

namespace kes::testing {

using Values = std::vector<long double>;

struct ExactModel {
    const char* text;
    std::vector<std::string> params;
    std::function<long double(const Values& a, long double x)> value;
    std::function<Values(const Values& a, long double x)> gradient;
};

// The minimum of the sum of squares of d.y - m.value, from a (the parameters the data came from)
// by 60 Gauss-Newton steps N^-1 g, N the normal matrix; se receives sqrt(SSE / (n - p) C(k, k)),
// C the inverse normal matrix at the minimum.
inline void reference_minimum(const ExactModel& m, const NlrData& d, Values& a, Values& se)
{
    const std::size_t p = a.size();
    std::vector<Values> inverse;
    long double sse = 0;
    for (int step = 0; step < 60; ++step) {
        std::vector<Values> normal(p, Values(p, 0));
        Values g_r(p, 0);
        sse = 0;
        for (int i = 1; i <= d.ndata; ++i) {
            const long double r = d.y(i) - m.value(a, d.x(i, 1));
            const Values g = m.gradient(a, d.x(i, 1));
            for (std::size_t k = 0; k < p; ++k) {
                for (std::size_t l = 0; l < p; ++l)
                    normal[k][l] += g[k] * g[l];
                g_r[k] += g[k] * r;
            }
            sse += r * r;
        }
        inverse = long_double_inverse(normal);
        for (std::size_t k = 0; k < p; ++k)
            for (std::size_t l = 0; l < p; ++l)
                a[k] += inverse[k][l] * g_r[l];
    }
    se.assign(p, 0);
    for (std::size_t k = 0; k < p; ++k)
        se[k] = std::sqrt(sse / (d.ndata - static_cast<int>(p)) * inverse[k][k]);
}

// A normal draw by Box and Muller from the Mersenne twister, whose draws are the same in every
// library.
inline double normal_draw(std::mt19937& draws)
{
    const double u = (static_cast<double>(draws()) + 0.5) / 4294967296.0;
    const double v = (static_cast<double>(draws()) + 0.5) / 4294967296.0;
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846 * v);
}

}  // namespace kes::testing
