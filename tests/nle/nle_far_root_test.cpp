// Roots far from the guesses a user leaves as they are (0 and 1) and from starts far on either side,
// by every method the window offers, through the window's own solve: in the problem's units and in
// others (the unknowns scaled by sx and the equations by sf, 1e-9 .. 1e12), where a guess of 0 or 1
// says even less of where the root lies.

#include "tests/nle/nle_test_support.h"
#include "tests/nle/nle_units_support.h"

#include "expr/RuntimeError.h"
#include "expr/clsParse.h"
#include "nle/NleSolve.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace nle_units;

// A root of g in [a, b], where g changes sign, by bisection: a second method for the references.
double bisected(const std::function<double(double)>& g, double a, double b)
{
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b);
        if ((g(m) < 0) == (g(a) < 0))
            a = m;
        else
            b = m;
    }
    return 0.5 * (a + b);
}

class NleFarRoots : public NleSolvingTest {};

// A system f_i({x}, {y}) and its roots in the problem's units; each start is solved by every method.
struct FarSystem {
    const char* what;
    QStringList rows;
    std::vector<std::vector<double>> starts;
    // The starts are guesses typed as they are in any units (0, 1, 1e-3); otherwise they are the
    // problem's own and are rewritten with it.
    bool typed_as_they_are;
    std::vector<std::vector<double>> roots;
};

TEST_F(NleFarRoots, RootsFarFromTheGuessesAreReachedByEveryMethodInAnyUnits)
{
    // x^2 + (1 - exp(x))^2 = 4 where the circle meets y = 1 - exp(x).
    const auto on_circle = [](double x) { return x * x + (1 - std::exp(x)) * (1 - std::exp(x)) - 4; };
    const double left = bisected(on_circle, -3, -1);
    const double right = bisected(on_circle, 0.5, 2);
    const double e20 = std::exp(20.0);
    const std::vector<FarSystem> systems = {
        // At (0, 0) the circle's equation is level in both unknowns and the Jacobian singular: its
        // difference column registered only through the step's square, and fastnewt's first step
        // went to 8e14.
        {"a circle and an exponential", {"{x}^2 + {y}^2 - 4", "exp({x}) + {y} - 1"}, {{0, 0}}, true,
         {{left, 1 - std::exp(left)}, {right, 1 - std::exp(right)}}},
        // From a guess of 1 in units of 1e-9, exp(x / 1e-9) cannot be evaluated: this start is
        // taken in the problem's own units.
        {"a circle and an exponential", {"{x}^2 + {y}^2 - 4", "exp({x}) + {y} - 1"}, {{1, 1}}, false,
         {{left, 1 - std::exp(left)}, {right, 1 - std::exp(right)}}},
        // A million away: steps bounded by 100 n times the guess's size took 21213 of them.
        {"a root a million away", {"{x} + {y} - 2e6", "{x} - {y}"}, {{0, 0}, {1, 1}, {1e-3, 1e-3}}, true,
         {{1e6, 1e6}}},
        // From 4 to 20 times the root the first Newton step lands below 0, where ln cannot be
        // evaluated; from below, the steps grow twentyfold each.
        {"a logarithm from far starts", {"ln({x}) - 20", "{y} - 1"}, {{2e9, 1}, {3e9, 1}, {1e10, 1}, {1, 1}, {1e3, 1}},
         false, {{e20, 1}}},
        // An unknown of 1e13 beside one of 1: in the unknowns' own units the Jacobian's column of
        // ln(x) is 1e-13, below the constrained solver's pivots, which left it only steps of 1e-15.
        {"a logarithm of 1e13 beside an unknown of 1", {"ln({x}) - 30", "{y} - 1"}, {{1e13, 1}, {1e14, 1}, {1, 1}},
         false, {{std::exp(30.0), 1}}},
    };
    for (const FarSystem& s : systems) {
        for (const Units& units : kUnits) {
            for (const std::vector<double>& start : s.starts) {
                for (int method = 0; method <= 3; ++method) {
                    SCOPED_TRACE(std::string(s.what) + " from " + number(start[0]).toStdString() + " in units " +
                                 number(units.sx).toStdString() + ", " + number(units.sf).toStdString() + " by " +
                                 kMethodNames[method]);
                    kes::NleSolveInput input;
                    const QStringList names = {"x", "y"};
                    for (int i = 0; i < 2; ++i) {
                        const double guess = s.typed_as_they_are ? start[i] : start[i] * units.sx;
                        input.rows.push_back({QStringLiteral("f(") + names[i] + QStringLiteral(") = ") +
                                                  rewritten(s.rows[i], names, units),
                                              number(guess), {}});
                    }
                    input.method = method;
                    input.method_text = QLatin1String(kMethodNames[method]);
                    kes::nr_error_message.clear();
                    kes::NleSystemResult result;
                    try {
                        result = kes::nle_system_solve(input, parser);
                    } catch (const kes::RuntimeError& error) {
                        ADD_FAILURE() << error.description() << ' ' << kes::nr_error_message;
                        continue;
                    }
                    if (!result.completed || !result.converged) {
                        ADD_FAILURE() << (result.completed ? kes::nle_end_reason(result.verdict, method, result.status, 0.1).toStdString()
                                                           : "the run stopped where the equations cannot be evaluated");
                        continue;
                    }
                    bool at_a_root = false;
                    for (const std::vector<double>& root : s.roots) {
                        bool all = true;
                        for (int i = 0; i < 2; ++i)
                            all = all && std::fabs(result.implicit_rows[i].value / units.sx - root[i]) <=
                                             1e-8 * std::fabs(root[i]);
                        at_a_root = at_a_root || all;
                    }
                    EXPECT_TRUE(at_a_root) << result.implicit_rows[0].value << ", " << result.implicit_rows[1].value;
                }
            }
        }
    }
}

// One equation searched over a range where it keeps one sign: the search tries the method from the
// guess, which must reach the root beyond the range rather than stop where f cannot be evaluated.
TEST_F(NleFarRoots, TheSearchFromAFarGuessReachesTheRootBeyondTheRange)
{
    struct Searched {
        double guess, lower, upper;
    } const searches[] = {{2e9, 2e9, 2e10}, {3e9, 2e9, 2e10}, {1e10, 2e9, 2e10}, {10, 1, 100}};
    const double e20 = std::exp(20.0);
    for (const Units& units : {Units{1, 1}, Units{1e-9, 1e-9}, Units{1e12, 1e-9}}) {
        for (const Searched& c : searches) {
            for (int method = 0; method <= 2; ++method) {
                SCOPED_TRACE("ln(x) - 20 from " + number(c.guess).toStdString() + " in units " +
                             number(units.sx).toStdString() + " by " + kMethodNames[method]);
                const kes::NleSolveInput input =
                    single_equation("ln({x}) - 20", c.guess, c.lower, c.upper, units, method);
                const kes::NleSearchResult result = kes::nle_search(input, parser);
                ASSERT_TRUE(result.completed);
                ASSERT_EQ(result.roots.size(), 1u) << result.fallback_unevaluated.toStdString();
                EXPECT_NEAR(result.roots[0].value / units.sx, e20, 1e-9 * e20);
            }
        }
    }
}

// A point reached far from the root (fastnewt from (0, 0) once stopped at x = -4.8e7, its residual
// 2.3e15): the Newton steps from it shrink by half each time, carrying the check's iterates towards
// the root, 4.8e7 away. It is no root, and the reason says so, not that the steps neither settle nor
// run away.
TEST_F(NleFarRoots, APointTheNewtonStepsLeadFarAwayFromIsToldSo)
{
    kes::nle_eq_count = 2;
    kes::nle_explicit_count = 0;
    kes::nle_var_names[1] = "x";
    kes::nle_var_names[2] = "y";
    kes::nle_eq_texts[1] = "x^2 + y^2 - 4";
    kes::nle_eq_texts[2] = "exp(x) + y - 1";
    kes::order_explicit_equations_nle();
    bool ok = false;
    kes::check_nle_expressions(ok);
    ASSERT_TRUE(ok);
    kes::Vec x(2);
    x(1) = -47783577;
    x(2) = 1;
    kes::Vec f(2);
    kes::eval_nle(x, f);
    double share = 0;
    const kes::NleEnd end = kes::judge_solver_end({false, true, 1e-7, 1e-7}, x, f, 2, share);
    EXPECT_EQ(end, kes::NleEnd::leads_away);
    const QString reason = kes::nle_end_reason(end, 0, 0, 0.1);
    EXPECT_TRUE(reason.contains("lead away from it")) << reason.toStdString();
    EXPECT_FALSE(reason.contains("neither settle"));
}

}  // namespace
