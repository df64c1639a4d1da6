// The standard unconstrained test functions from their standard starts by each method: a method
// may fail on a hard one, but it must say so; a point shown as the solution lies at a published
// minimum.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <string>

#include "tests/numerics/OptStandardFunctions.h"
#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"
#include "tests/numerics/RecordingHooks.h"

namespace kes {
namespace {

using testing::OptStandardFunction;

// F lies at one of the published minima: within their six printed digits, or within 1e-9 of a
// minimum of 0. The tolerance comes from the minimum alone: one taken from F at the start would
// let a far start pass a point far from any minimum.
bool at_a_minimum(const OptStandardFunction& f, double value)
{
    for (const double minimum : f.minima)
        if (std::fabs(value - minimum) <= 1e-5 * std::fabs(minimum) + 1e-9)
            return true;
    return false;
}

// The runs a method may fail (and must then say so): "function by method". Every other run must
// reach a published minimum, so a method that gets worse on a function it solves fails the test.
const std::set<std::string> kRunsThatMayBeTold = {
    "Powell badly scaled by Quasi-Newton", "Powell badly scaled by Dfpmin", "Brown badly scaled by Dfpmin",
    "Meyer by Conjugate Grad",              "Meyer by Quasi-Newton",        "Meyer by Dfpmin",
    "Gulf research by Conjugate Grad",      "Gulf research by Dfpmin",      "Osborne 1 by Conjugate Grad",
    "Biggs EXP6 by Conjugate Grad",         "penalty II by Conjugate Grad",
};

TEST(OptStandardTest, EveryVerdictIsRightOrToldAndOnlyListedRunsAreTold)
{
    int right = 0;
    int told = 0;
    int wrong = 0;
    for (const OptStandardFunction& f : testing::opt_standard_functions()) {
        testing::OptVariables variables;
        for (std::size_t j = 0; j < f.start.size(); ++j)
            variables.push_back({testing::xv(static_cast<int>(j) + 1), f.start[j]});
        for (int method = 0; method < 3; ++method) {
            const std::string run_name = f.name + " by " + testing::kOptMethodNames[method];
            SCOPED_TRACE(run_name);
            testing::RecordingHooks hooks;
            ASSERT_TRUE(testing::prepare_opt_problem(testing::opt_standard_target(f), variables,
                                                     testing::opt_standard_rows(f)))
                << (hooks.messages.empty() ? std::string() : hooks.messages[0].text);
            const testing::OptRun run = testing::run_opt_method(method);
            if (!run.converged) {
                ++told;
                std::cout << "  told  " << f.name << " by " << testing::kOptMethodNames[method] << ": " << run.how
                          << ", F = " << run.f << "\n";
                EXPECT_TRUE(kRunsThatMayBeTold.count(run_name) > 0) << "told, and not listed as a run that may be: " << run.how;
            } else if (at_a_minimum(f, run.f)) {
                ++right;
            } else {
                ++wrong;
                ADD_FAILURE() << "shown as the solution at F = " << run.f;
            }
        }
    }
    std::cout << "standard functions: " << right << " right, " << told << " told, " << wrong << " false\n";
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kes
