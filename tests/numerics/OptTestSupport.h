#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"

namespace kes::testing {

// The number as the expression language reads it, with every digit, so that a target's
// coefficients are the numbers its closed form is computed from.
inline std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

using OptVariables = std::vector<std::pair<std::string, double>>;

// Fills the optimization tables as the window does (explicit rows "name = text") and clears the
// evaluation error state.
inline void fill_opt_tables(const std::string& target, const OptVariables& variables,
                            const std::vector<std::string>& explicit_rows = {})
{
    opt_var_count = static_cast<int>(variables.size());
    for (int k = 1; k <= opt_var_count; ++k) {
        opt_var_names(k) = variables[k - 1].first;
        opt_initial_values(k) = variables[k - 1].second;
    }
    opt_explicit_count = static_cast<int>(explicit_rows.size());
    for (int j = 1; j <= opt_explicit_count; ++j)
        opt_split_explicit_row(explicit_rows[j - 1], opt_explicit_names(j), opt_explicit_texts(j));
    opt_target_text = target;
    eval_error_reported = false;
    eval_error_message.clear();
}

// The preparation of a solve: tables, ordering and compilation; returns the compile's ok.
inline bool prepare_opt_problem(const std::string& target, const OptVariables& variables,
                                const std::vector<std::string>& explicit_rows = {})
{
    fill_opt_tables(target, variables, explicit_rows);
    order_explicit_equations_opt();
    bool ok = false;
    opt_compile(ok);
    return ok;
}

// The decision variables' current values (opt_initial_values 1..n) as a vector 1..n.
inline Vec opt_point()
{
    Vec x(opt_var_count);
    for (int k = 1; k <= opt_var_count; ++k)
        x(k) = opt_initial_values(k);
    return x;
}

}  // namespace kes::testing
