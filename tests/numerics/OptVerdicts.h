#pragma once

// Runs a prepared optimization problem by one of the window's three methods, with the window's
// default settings, and says how the run ended: converged at a point (right or not, as the caller
// judges), or told that it did not.

#include <cmath>
#include <string>

#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptDFPMIN.h"

namespace kes::testing {

inline const char* const kOptMethodNames[] = {"Conjugate Grad", "Quasi-Newton", "Dfpmin"};

struct OptRun {
    bool converged = false;  // shown as the solution
    double f = 0;
    Vec x;
    std::string how;  // the failure, for messages
};

// method: 0 conjugate gradient, 1 quasi-Newton, 2 dfpmin, with the window's defaults.
inline OptRun run_opt_method(int method)
{
    const int n = opt_var_count;
    Vec start(n);
    for (int k = 1; k <= n; ++k)
        start(k) = opt_initial_values(k);
    const OptMinimiser minimiser = [method, n](Vec& x, int& iterations, double& f) {
        if (method == 2)
            return dfpmin(x, n, 1e-9, iterations, f);
        int code = kCgConverged;
        cg_qn_minimize(method + 1, n, 1e-9, 100, code, iterations, f, x);
        return code;
    };
    OptRun run;
    try {
        const OptOutcome outcome = minimise_and_judge(minimiser, start, opt_initial_values, n);
        run.f = outcome.f;
        if (eval_error_reported) {
            run.how = "evaluation error: " + eval_error_message;
        } else {
            run.converged = outcome.judgement.end == OptEnd::converged;
            run.how = "end " + std::to_string(static_cast<int>(outcome.judgement.end));
        }
    } catch (const RuntimeError& e) {
        run.how = "error " + std::to_string(e.number()) + " " + e.description();
    }
    run.x = Vec(n);
    for (int k = 1; k <= n; ++k)
        run.x(k) = opt_initial_values(k);
    eval_error_reported = false;
    eval_error_message.clear();
    return run;
}

}  // namespace kes::testing
