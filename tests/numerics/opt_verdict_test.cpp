// Verdicts of the three methods over targets and starts built to fool the end check, with easy
// controls: a point is shown as the solution only at a minimum, wherever the run started and
// whatever constant the target carries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"

namespace kes {
namespace {

enum class Expect {
    right,          // converges, at the minimum
    right_or_told,  // a method may fail here, but must say so
    told,           // there is no minimum to show
};

struct VerdictCase {
    const char* what;
    std::string target;
    testing::OptVariables start;
    std::vector<double> minima;  // F at its minima (closed form or published), local ones too
    Expect expect;
    std::vector<std::string> explicit_rows = {};
    // A point shown as the solution has F within this of a minimum, relative to it (at least 1):
    // the target's own scale, never where the run started. Terms of 1e-9 take 1e-8 of theirs.
    double tolerance = 1e-8;
};

const char* const kRosenbrock = "100*(y - x^2)^2 + (1 - x)^2";
const char* const kWood = "100*(x2 - x1^2)^2 + (1 - x1)^2 + 90*(x4 - x3^2)^2 + (1 - x3)^2 + "
                          "10.1*((x2 - 1)^2 + (x4 - 1)^2) + 19.8*(x2 - 1)*(x4 - 1)";
const char* const kPowell = "(x1 + 10*x2)^2 + 5*(x3 - x4)^2 + (x2 - 2*x3)^4 + 10*(x1 - x4)^4";
const char* const kFreudenstein = "(-13 + x + ((5 - y)*y - 2)*y)^2 + (-29 + x + ((y + 1)*y - 14)*y)^2";
const char* const kBeale = "(1.5 - x*(1 - y))^2 + (2.25 - x*(1 - y^2))^2 + (2.625 - x*(1 - y^3))^2";

std::vector<VerdictCase> verdict_cases()
{
    return {
        // Easy smooth targets that change by orders of magnitude within a few units of the point.
        {"exp((x-1)^2) + y^2", "exp((x - 1)^2) + y^2", {{"x", -1.2}, {"y", 1.0}}, {1.0}, Expect::right},
        {"x^8", "x^8", {{"x", 1.0}}, {0.0}, Expect::right},
        {"(x^2+y^2)^4", "(x^2 + y^2)^4", {{"x", 1.0}, {"y", 0.5}}, {0.0}, Expect::right},
        // Controls that every method gets right today.
        {"Rosenbrock", kRosenbrock, {{"x", -1.2}, {"y", 1.0}}, {0.0}, Expect::right},
        {"quartic saddle", "x1*x2 + 0.1*(x1^4 + x2^4)", {{"x1", 1.0}, {"x2", 1.0}}, {-1.25}, Expect::right},
        {"x^4 + y^4", "x^4 + y^4", {{"x", 1.0}, {"y", -2.0}}, {0.0}, Expect::right},
        {"badly scaled quadratic", "(x - 1)^2 + 1E6*(y + 2)^2", {{"x", 0.0}, {"y", 0.0}}, {0.0}, Expect::right},
        {"Freudenstein-Roth", kFreudenstein, {{"x", 0.5}, {"y", -2.0}}, {0.0, 48.98425367924}, Expect::right},
        // Far starts, 10 and 100 times the standard ones.
        {"Rosenbrock x10", kRosenbrock, {{"x", -12.0}, {"y", 10.0}}, {0.0}, Expect::right_or_told},
        {"Rosenbrock x100", kRosenbrock, {{"x", -120.0}, {"y", 100.0}}, {0.0}, Expect::right_or_told},
        {"Rosenbrock from (-1200, 1)", kRosenbrock, {{"x", -1200.0}, {"y", 1.0}}, {0.0}, Expect::right_or_told},
        {"Wood x10", kWood, {{"x1", -30.0}, {"x2", -10.0}, {"x3", -30.0}, {"x4", -10.0}}, {0.0}, Expect::right_or_told},
        {"Powell singular x10", kPowell, {{"x1", 30.0}, {"x2", -10.0}, {"x3", 0.0}, {"x4", 10.0}}, {0.0},
         Expect::right_or_told},
        {"Beale x10", kBeale, {{"x", 10.0}, {"y", 10.0}}, {0.0}, Expect::right_or_told},
        {"Freudenstein-Roth x10", kFreudenstein, {{"x", 5.0}, {"y", -20.0}}, {0.0, 48.98425367924}, Expect::right_or_told},
        {"Wood x100", kWood, {{"x1", -300.0}, {"x2", -100.0}, {"x3", -300.0}, {"x4", -100.0}}, {0.0},
         Expect::right_or_told},
        {"Powell singular x100", kPowell, {{"x1", 300.0}, {"x2", -100.0}, {"x3", 0.0}, {"x4", 100.0}}, {0.0},
         Expect::right_or_told},
        {"Beale x100", kBeale, {{"x", 100.0}, {"y", 100.0}}, {0.0}, Expect::right_or_told},
        {"Freudenstein-Roth x100", kFreudenstein, {{"x", 50.0}, {"y", -200.0}}, {0.0, 48.98425367924},
         Expect::right_or_told},
        // The same targets with a constant added: the same verdicts.
        {"x^3", "x^3", {{"x", 1.0}}, {0.0}, Expect::told},
        {"1 + x^3", "1 + x^3", {{"x", 1.0}}, {0.0}, Expect::told},
        {"x^2 - y^4", "x^2 - y^4", {{"x", 1.0}, {"y", 0.0}}, {0.0}, Expect::told},
        {"1 + x^2 - y^4", "1 + x^2 - y^4", {{"x", 1.0}, {"y", 0.0}}, {0.0}, Expect::told},
        {"1000 + x^2 - y^4", "1000 + x^2 - y^4", {{"x", 1.0}, {"y", 0.0}}, {0.0}, Expect::told},
        {"1 + x^8", "1 + x^8", {{"x", 1.0}}, {1.0}, Expect::right},
        {"1000 + Rosenbrock", std::string("1000 + ") + kRosenbrock, {{"x", -1.2}, {"y", 1.0}}, {1000.0}, Expect::right},
        {"1 + x^4 + y^4", "1 + x^4 + y^4", {{"x", 1.0}, {"y", -2.0}}, {1.0}, Expect::right},
        // Scales of F from 1e-9 to 1e12.
        {"1e-9 quadratic", "1E-9*((x - 1)^2 + (y - 2)^2)", {{"x", 0.0}, {"y", 0.0}}, {0.0}, Expect::right_or_told, {},
         1e-17},
        {"1e12 quadratic", "1E12*((x - 1)^2 + (y - 2)^2)", {{"x", 0.0}, {"y", 0.0}}, {0.0}, Expect::right_or_told},
        // Dfpmin's steps stop moving the point 1e-8 from the minimum, where the slope is still
        // steep; the run goes on from the Newton step of the check's differences.
        {"1e6 Rosenbrock", std::string("1E6*(") + kRosenbrock + ")", {{"x", 0.0}, {"y", 0.0}}, {0.0}, Expect::right},
        // Variables on scales from 1e-9 to 1e12: the structure along x may be far finer than the
        // check's probe steps, which is no rounding of the target's.
        {"x on a scale of 1e-9", "((1E9*x - 2)^2 + (y - 1)^2)^2", {{"x", 0.0}, {"y", 0.0}}, {0.0},
         Expect::right_or_told},
        {"x on a scale of 1e9", "(1E-9*x - 2)^2 + (y - 1)^2", {{"x", 0.0}, {"y", 0.0}}, {0.0}, Expect::right},
        {"x near 1e12", "(x - 1E12)^2/1E24 + (y - 1)^2", {{"x", 1E11}, {"y", 0.0}}, {0.0}, Expect::right},
        // A minimum within 5e-9 of the start, where the slope is 1e11.
        {"steep quadratic beside the start", "1E19*(x - 5E-9)^2", {{"x", 0.0}}, {0.0}, Expect::right_or_told},
        // The target loses ten digits to cancellation: s is x^2, rounded at 1e6.
        {"cancellation", "s - 2*x + 2 + (y - 3)^2", {{"x", 0.0}, {"y", 0.0}}, {1.0}, Expect::right_or_told,
         {"s = (1000 + x)^2 - 1000000 - 2000*x"}},
    };
}

TEST(OptVerdictTest, OnlyAMinimumIsShownAsTheSolution)
{
    for (const VerdictCase& c : verdict_cases()) {
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(std::string(c.what) + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem(c.target, c.start, c.explicit_rows));
            const testing::OptRun run = testing::run_opt_method(method);
            if (c.expect == Expect::told) {
                EXPECT_FALSE(run.converged) << "shown as the solution at F = " << run.f;
                continue;
            }
            if (c.expect == Expect::right) {
                EXPECT_TRUE(run.converged) << run.how << ", F = " << run.f;
            }
            if (run.converged) {
                const bool at_a_minimum = std::any_of(c.minima.begin(), c.minima.end(), [&](double minimum) {
                    return std::fabs(run.f - minimum) <= c.tolerance * std::max(1.0, std::fabs(minimum));
                });
                EXPECT_TRUE(at_a_minimum) << "shown as the solution at F = " << run.f;
            }
        }
    }
}

}  // namespace
}  // namespace kes
