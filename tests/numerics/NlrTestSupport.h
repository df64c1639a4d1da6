#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_REG.h"
#include "numerics/NR_Types.h"
#include "tests/numerics/NumericsTestSupport.h"

namespace kes::testing {

// Fills the nonlinear-regression tables as the regression tab does before a fit and clears the
// evaluation error state.
inline void set_nlr_model(const std::string& model, const std::vector<std::string>& params,
                          const std::vector<std::string>& indeps)
{
    std::string message;
    ASSERT_TRUE(set_nlr_tables(model, params, indeps, message)) << model << ": " << message;
    eval_error_reported = false;
    eval_error_message.clear();
}

// One independent variable: x(i, 1) = xs[i - 1].
struct NlrData {
    int ndata = 0;
    Mat x;
    Vec y;
};

inline NlrData nlr_data(const std::vector<double>& xs, const std::vector<double>& ys)
{
    NlrData d;
    d.ndata = static_cast<int>(xs.size());
    d.x.redim(d.ndata, 1);
    d.y.redim(d.ndata);
    for (int i = 1; i <= d.ndata; ++i) {
        d.x(i, 1) = xs[i - 1];
        d.y(i) = ys[i - 1];
    }
    return d;
}

// Three points on the line y = 1 + 2 x.
inline NlrData exact_line()
{
    return nlr_data({1, 2, 3}, {3, 5, 7});
}

// Sets the model a * exp(-b * t) and returns twelve exact points of 5 exp(-0.3 t),
// t = 0, 0.5, ..., 5.5.
inline NlrData exponential_decay_problem()
{
    std::vector<double> ts;
    std::vector<double> ys;
    for (int i = 0; i < 12; ++i) {
        ts.push_back(0.5 * i);
        ys.push_back(5.0 * std::exp(-0.3 * 0.5 * i));
    }
    set_nlr_model("a * exp(-b * t)", {"a", "b"}, {"t"});
    return nlr_data(ts, ys);
}

// A NIST StRD nonlinear data set: the data, the certified values by name (b1.., sd_b1.., rss)
// and the two published starting points.
struct NistNonlinear {
    std::map<std::string, double> certified;
    NlrData data;
    std::vector<std::vector<double>> starts;
};

inline NistNonlinear load_nist_nonlinear(const std::string& file_name, int parameters)
{
    const CertifiedData file = load_certified_data(file_name);
    NistNonlinear set{file.certified, nlr_data(file.x, file.y), {}};
    for (const std::string start : {"start1", "start2"}) {
        std::vector<double> values;
        for (int j = 1; j <= parameters; ++j)
            values.push_back(set.certified.at(start + "_b" + std::to_string(j)));
        set.starts.push_back(values);
    }
    return set;
}

inline NistNonlinear load_misra1a()
{
    return load_nist_nonlinear("nist_misra1a.txt", 2);
}

inline void set_misra1a_model()
{
    set_nlr_model("b1 * (1 - exp(-b2 * x))", {"b1", "b2"}, {"x"});
}

// An easy fit: a two-parameter model (a, b, independent x) with its value and derivatives written
// out, data generated from it with noise, and guesses near its parameters.
struct EasyFit {
    std::string model;
    double (*value)(double a, double b, double x) = nullptr;
    double (*d_a)(double a, double b, double x) = nullptr;
    double (*d_b)(double a, double b, double x) = nullptr;
    double a = 0.0;  // the parameters the data come from
    double b = 0.0;
    double guess_a = 0.0;
    double guess_b = 0.0;
    NlrData data;
};

// Twenty easy fits, the four models a*exp(b*x), a*(1-exp(-b*x)), a*x/(b+x) and a*x^b in turn, on
// 8 to 32 points over x in (0, 10], with noise of 0.1 to 2 % of the data's largest value and
// guesses within half and one and a half times the parameters. The seed is fixed (the Mersenne
// twister's draws are the same in every library), so the fits are the same everywhere.
inline std::vector<EasyFit> easy_fits()
{
    using F = double (*)(double, double, double);
    const struct {
        const char* model;
        F value, d_a, d_b;
        double b_low, b_span;
    } models[] = {
        {"a*exp(b*x)", [](double a, double b, double x) { return a * std::exp(b * x); },
         [](double, double b, double x) { return std::exp(b * x); },
         [](double a, double b, double x) { return a * x * std::exp(b * x); }, 0.1, 0.6},
        {"a*(1-exp(-b*x))", [](double a, double b, double x) { return a * (1 - std::exp(-b * x)); },
         [](double, double b, double x) { return 1 - std::exp(-b * x); },
         [](double a, double b, double x) { return a * x * std::exp(-b * x); }, 0.2, 1.0},
        {"a*x/(b+x)", [](double a, double b, double x) { return a * x / (b + x); },
         [](double, double b, double x) { return x / (b + x); },
         [](double a, double b, double x) { return -a * x / ((b + x) * (b + x)); }, 0.5, 5.0},
        {"a*x^b", [](double a, double b, double x) { return a * std::pow(x, b); },
         [](double, double b, double x) { return std::pow(x, b); },
         [](double a, double b, double x) { return a * std::pow(x, b) * std::log(x); }, 0.3, 1.5},
    };
    std::mt19937 draws(1);
    const auto uniform = [&draws] { return (static_cast<double>(draws()) + 0.5) / 4294967296.0; };
    std::vector<EasyFit> fits;
    for (int k = 0; k < 20; ++k) {
        const auto& m = models[k % 4];
        EasyFit fit;
        fit.model = m.model;
        fit.value = m.value;
        fit.d_a = m.d_a;
        fit.d_b = m.d_b;
        const int n = 8 + static_cast<int>(uniform() * 25);
        fit.a = 0.5 + 5 * uniform();
        fit.b = m.b_low + m.b_span * uniform();
        const double noise = 0.001 + 0.019 * uniform();
        double largest = 0.0;
        for (int i = 1; i <= n; ++i)
            largest = std::max(largest, std::fabs(m.value(fit.a, fit.b, 10.0 * i / n)));
        std::vector<double> xs;
        std::vector<double> ys;
        for (int i = 1; i <= n; ++i) {
            const double x = 10.0 * i / n;
            xs.push_back(x);
            ys.push_back(m.value(fit.a, fit.b, x) + 1.7 * largest * noise * (2 * uniform() - 1));
        }
        fit.guess_a = fit.a * (0.5 + uniform());
        fit.guess_b = fit.b * (0.5 + uniform());
        fit.data = nlr_data(xs, ys);
        fits.push_back(fit);
    }
    return fits;
}

}  // namespace kes::testing
