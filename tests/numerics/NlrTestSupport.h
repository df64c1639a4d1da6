#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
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

}  // namespace kes::testing
