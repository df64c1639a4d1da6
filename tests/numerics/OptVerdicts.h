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
    OptEndJudgement judgement;
};

// The window's default settings of the conjugate-gradient and quasi-Newton methods.
constexpr double kOptDefaultEps = 1e-9;
constexpr int kOptDefaultMaxiter = 100;

// method: the window's index, 0 conjugate gradient, 1 quasi-Newton, 2 dfpmin, with its default
// settings; the run goes the window's way, through minimise_and_judge.
inline OptRun run_opt_method(int method)
{
    const int n = opt_var_count;
    Vec start(n);
    for (int k = 1; k <= n; ++k)
        start(k) = opt_initial_values(k);
    const OptMinimiser minimiser = opt_method_minimiser(method, n, kOptDefaultEps, kOptDefaultMaxiter);
    OptRun run;
    try {
        const OptOutcome outcome = minimise_and_judge(minimiser, start, opt_initial_values, n);
        run.f = outcome.f;
        if (eval_error_reported) {
            run.how = "evaluation error: " + eval_error_message;
        } else {
            run.converged = outcome.judgement.end == OptEnd::converged;
            run.judgement = outcome.judgement;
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
