// How a minimisation ended: the point a method returns is a minimum only when it passes a check
// of its own, and a target that runs away stops the run.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptDFPMIN.h"
#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/OptTestSupport.h"

namespace kes {
namespace {

using testing::opt_point;
using testing::OptVariables;
using testing::prepare_opt_problem;

TEST(OptEndTest, ThePointIsCheckedOnItsOwn)
{
    struct Case {
        const char* what;
        const char* target;
        OptVariables start;  // names and initial guesses
        Vec end;             // the point a method returned
        OptEnd expected;
        int variable;  // of the slope or fall found, 0 when none
    };
    const double ln2 = std::log(2.0);
    const Case cases[] = {
        {"minimum", "(exp(s) - 2)^2 + 1", {{"s", 0.0}}, Vec{ln2}, OptEnd::converged, 0},
        {"minimum found from elsewhere", "(x - 1)^2 + 1e6*(y + 2)^2", {{"x", 0.0}, {"y", 0.0}}, Vec{1.0, -2.0},
         OptEnd::converged, 0},
        {"start already the minimum", "x^2 + y^2 + 4", {{"x", 0.0}, {"y", 0.0}}, Vec{0.0, 0.0}, OptEnd::converged, 0},
        // The target is 0 there and fell nothing: it rises on both sides of the point along each
        // variable, however little, and that is all a minimum can show.
        {"start already a minimum of 0", "(exp(x) - 1)^2 + (y - 0.3)^2", {{"x", 0.0}, {"y", 0.3}}, Vec{0.0, 0.3},
         OptEnd::converged, 0},
        // The parabola through the probes puts a quartic's minimum at a third of the distance:
        // 6.7e-5 from 1.0002 is within 1e-4; 1.7e-4 from 1.0005 is not, and the run would go on.
        {"minimum of a flat quartic", "(x - 1)^4", {{"x", 0.0}}, Vec{1.0002}, OptEnd::converged, 0},
        {"beside a flat quartic's minimum", "(x - 1)^4", {{"x", 0.0}}, Vec{1.0005}, OptEnd::still_sloping, 1},
        // dF/ds = 2 (e^s - 2) e^s = 0.936 at s = 0.79374.
        {"short of the minimum", "(exp(s) - 2)^2 + 1", {{"s", 0.0}}, Vec{0.79374}, OptEnd::still_sloping, 1},
        {"returned the start", "(x - 1)^2 + (y - 3)^2", {{"x", 1.0}, {"y", 0.0}}, Vec{1.0, 0.0}, OptEnd::no_progress,
         2},
        {"a maximum", "-x^2 - y^2", {{"x", 0.0}, {"y", 0.0}}, Vec{0.0, 0.0}, OptEnd::not_a_minimum, 1},
        {"a saddle", "x^2 - y^2", {{"x", 0.0}, {"y", 0.0}}, Vec{0.0, 0.0}, OptEnd::not_a_minimum, 2},
        // Saddles that rise along every variable: f(t, t) = -t^2, f(t, -t) = -t^2 + 0.2 t^4.
        {"saddle between the variables", "x^2 + y^2 - 3*x*y", {{"x", 0.0}, {"y", 0.0}}, Vec{0.0, 0.0},
         OptEnd::not_a_minimum, 1},
        {"saddle of a quartic", "x1*x2 + 0.1*(x1^4 + x2^4)", {{"x1", 1.0}, {"x2", 1.0}}, Vec{0.0, 0.0},
         OptEnd::not_a_minimum, 1},
        // The quadratic form x^2 + 0.4 x y + 0.01 y^2 has the determinant 0.01 - 0.04 < 0, yet it
        // rises along x, y, x + y and x - y. The target changes ten times slower along y, whose
        // size is ten times x's: in units of their sizes the fall leads with x.
        {"saddle off the pairs", "x^2 + 0.4*x*y + 0.01*y^2", {{"x", 1.0}, {"y", 1.0}}, Vec{0.0, 0.0},
         OptEnd::not_a_minimum, 1},
        // Its least curvature lies along x + y + z: f = -1.5 t^2 there, 3.5 t^2 along each pair opposed.
        {"saddle of three variables", "x^2 + y^2 + z^2 - 1.5*(x*y + y*z + z*x)", {{"x", 1.0}, {"y", 0.0}, {"z", 0.0}},
         Vec{0.0, 0.0, 0.0}, OptEnd::not_a_minimum, 1},
        // Level points that the target falls from on one side only, without bound: no curvature
        // and no slope shows them.
        {"monkey saddle", "x1^3 - 3*x1*x2^2", {{"x1", 1.0}, {"x2", 0.0}}, Vec{0.0, 0.0}, OptEnd::not_a_minimum, 1},
        {"inflection along a pair", "(x + y)^2 + (x - y)^3", {{"x", 1.0}, {"y", 1.0}}, Vec{0.0, 0.0},
         OptEnd::not_a_minimum, 1},
        {"inflection", "t^3", {{"t", 1.0}}, Vec{0.0}, OptEnd::not_a_minimum, 1},
        // Level along u = x + 2y - z and rising along every variable and pair: the second
        // differences curve down nowhere, yet the target falls as u^3 along -(0.5, 1, -0.5), which
        // in units of the variables' sizes (y's half as large again as x's and z's) the check
        // follows as -(1, 1, -1).
        {"inflection off the pairs", "x^2 + y^2 + z^2 - (x + 2*y - z)^2/6 + (x + 2*y - z)^3",
         {{"x", 1.0}, {"y", 0.0}, {"z", 0.0}}, Vec{0.0, 0.0, 0.0}, OptEnd::not_a_minimum, 1},
        // A local minimum is a minimum: the lower one at (5, 4) is not beside it. Its coordinates
        // from Newton's method on the closed-form gradient; its value 48.9842... as published.
        {"local minimum", "(-13 + x + ((5 - y)*y - 2)*y)^2 + (-29 + x + ((y + 1)*y - 14)*y)^2",
         {{"x", 0.5}, {"y", -2.0}}, Vec{11.412778986902095, -0.8968052532744764}, OptEnd::converged, 0},
        {"edge of the domain", "sqrt(x)", {{"x", 4.0}}, Vec{0.0}, OptEnd::unverifiable, 1},
        // The can 2 pi r^2 + 1000/(r - 3) in nanometres: its minimum lies 3.5e-9 from its pole,
        // and probes sized to the variable itself stay on the minimum's side.
        {"can in nanometres", "6.2831853071795862E18*x^2 + 1E-6/(x - 3E-9)", {{"x", 2e-8}}, Vec{6.4991681e-9},
         OptEnd::converged, 0},
        // A steep bowl at 1 with a pole 1e-6 beside its bottom: within the probe steps of a
        // variable of size 1, which read the target beyond the pole.
        {"minimum closer to a pole than the probes", "1E12*(x - 1)^2 + 1E-9/(x - 0.999999)", {{"x", 1.5}},
         Vec{1.0}, OptEnd::beside_a_pole, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(prepare_opt_problem(c.target, c.start));
        Vec start(opt_var_count);
        for (int k = 1; k <= opt_var_count; ++k) start(k) = opt_initial_values(k);
        eval_error_reported = false;
        const OptEndJudgement judgement = judge_opt_end(kCgConverged, start, c.end, opt_var_count);
        EXPECT_EQ(judgement.end, c.expected);
        EXPECT_EQ(judgement.variable, c.variable);
        EXPECT_FALSE(eval_error_reported) << "the check's own failures are not the run's";
        // The same point gets the same verdict from a start 100 times as far (away from the
        // point, wherever it lies), unless the point is the start itself.
        if (c.expected != OptEnd::no_progress) {
            Vec far(opt_var_count);
            for (int k = 1; k <= opt_var_count; ++k)
                far(k) = c.end(k) + 100.0 * (start(k) - c.end(k)) + (start(k) == c.end(k) ? 100.0 : 0.0);
            EXPECT_EQ(judge_opt_end(kCgConverged, far, c.end, opt_var_count).end, c.expected) << "from afar";
        }
    }

    ASSERT_TRUE(prepare_opt_problem("(exp(s) - 2)^2 + 1", {{"s", 0.0}}));
    const OptEndJudgement sloping = judge_opt_end(kCgConverged, Vec{0.0}, Vec{0.79374}, 1);
    EXPECT_NEAR(sloping.derivative, 2 * (std::exp(0.79374) - 2) * std::exp(0.79374), 1e-6);

    // The saddle's direction of fall, and a point along it to go on from: -t^2 + 0.2 t^4 along
    // x1 = -x2 = t is least, -1.25, at t^2 = 2.5.
    ASSERT_TRUE(prepare_opt_problem("x1*x2 + 0.1*(x1^4 + x2^4)", {{"x1", 1.0}, {"x2", 1.0}}));
    const OptEndJudgement saddle = judge_opt_end(kCgConverged, Vec{1.0, 1.0}, Vec{0.0, 0.0}, 2);
    EXPECT_TRUE(saddle.both_sides);
    EXPECT_FALSE(saddle.without_bound);
    EXPECT_EQ(std::fabs(saddle.direction(1)), 1.0);
    EXPECT_EQ(saddle.direction(2), -saddle.direction(1));
    ASSERT_EQ(saddle.lower.size(), 2);
    EXPECT_EQ(saddle.lower(2), -saddle.lower(1));
    EXPECT_LT(saddle.lower_value, -1.2);
    EXPECT_EQ(saddle.lower_value, opt_func(saddle.lower));
    // The monkey saddle falls without bound along -x1: no point to go on from.
    ASSERT_TRUE(prepare_opt_problem("x1^3 - 3*x1*x2^2", {{"x1", 1.0}, {"x2", 0.0}}));
    const OptEndJudgement monkey = judge_opt_end(kCgConverged, Vec{1.0, 0.0}, Vec{0.0, 0.0}, 2);
    EXPECT_TRUE(monkey.without_bound);
    EXPECT_FALSE(monkey.both_sides);
    EXPECT_EQ(monkey.lower.size(), 0);

    // A failure the method reports stands, except that a run stopped by its limits at a point
    // level to within 1e-7 of the target's size (as near the minimum as a line search can place
    // it) has converged there; a point the ordinary 1e-4 would pass is not level enough.
    ASSERT_TRUE(prepare_opt_problem("(exp(s) - 2)^2 + 1", {{"s", 0.0}}));
    struct Stop {
        int code;
        double at;
        OptEnd end;
    };
    const Stop stops[] = {
        {kCgTooManyEvaluations, ln2, OptEnd::converged},
        {kCgLineSearchFailed, ln2 + 1e-9, OptEnd::converged},
        {kCgTooManyEvaluations, ln2 + 1e-6, OptEnd::evaluation_limit},
        {kCgLineSearchFailed, ln2 + 1e-6, OptEnd::line_search_failed},
        {kCgNotDownhill, ln2, OptEnd::search_vector_failed},
        {kOptNoMinimum, ln2, OptEnd::no_minimum},
    };
    for (const Stop& stop : stops) {
        EXPECT_EQ(judge_opt_end(stop.code, Vec{0.0}, Vec{stop.at}, 1).end, stop.end) << stop.code << " at " << stop.at;
        EXPECT_EQ(judge_opt_end(kCgConverged, Vec{0.0}, Vec{stop.at}, 1).end, OptEnd::converged) << stop.at;
    }

    // A failure the run recorded before is neither in the check's way nor lost to the check's own.
    ASSERT_TRUE(prepare_opt_problem("sqrt(x)", {{"x", 4.0}}));
    eval_error_reported = true;
    eval_error_message = "the run's";
    EXPECT_EQ(judge_opt_end(kCgConverged, Vec{9.0}, Vec{4.0}, 1).end, OptEnd::still_sloping);
    EXPECT_EQ(judge_opt_end(kCgConverged, Vec{4.0}, Vec{0.0}, 1).end, OptEnd::unverifiable);
    EXPECT_TRUE(eval_error_reported);
    EXPECT_EQ(eval_error_message, "the run's");
    eval_error_reported = false;
    eval_error_message.clear();
}

// A target that falls without bound stops every method at the first point beyond the limits,
// instead of running on until the arithmetic fails or the method stops where it happens to.
// Whether a point is placed as closely as its minimum allows is a matter of the target around it:
// the same point gets the same verdict from a start at the minimum itself, nearby or 10 and 100
// times as far, and with a constant added or the target scaled. A flat quartic's point 2e-4 from
// its minimum is placed; a point half a width up the side of a well 3 wide at 100000, which the
// vertex tolerance of 10 spans, is not.
TEST(OptEndTest, AVerdictDoesNotDependOnTheStartOrAConstantAdded)
{
    struct Case {
        std::string target;
        double end;
        std::vector<double> starts;
        OptEnd expected;
    };
    std::vector<Case> cases = {
        {"(x - 1)^4", 1.0002, {0.0, 0.999, 1.0, 1.0003, 10.0}, OptEnd::converged},
        {"1e-9*(x - 1)^4", 1.0002, {0.0, 1.0, 100.0}, OptEnd::converged},
        {"1e12*(x - 1)^4", 1.0002, {0.0, 1.0, 100.0}, OptEnd::converged},
        {"3 + (x - 1)^4", 1.0002, {0.0, 1.0}, OptEnd::converged},
    };
    // A Lorentzian dip, and a Gaussian one on a shallow background, each 3 wide at 100000.
    const std::string u = "((x - 100000)/3)";
    for (const std::string constant : {"0", "1e6"}) {
        cases.push_back({constant + " - 1/(1 + " + u + "^2)", 100001.5, {0.0, 100000.0, 1e6}, OptEnd::still_sloping});
        cases.push_back({constant + " - exp(-" + u + "^2) + 1e-5*" + u + "^2", 100001.5, {100000.0, 1e6, 1e7},
                         OptEnd::still_sloping});
    }
    for (const Case& c : cases) {
        for (const double from : c.starts) {
            SCOPED_TRACE(c.target + " from " + std::to_string(from));
            ASSERT_TRUE(prepare_opt_problem(c.target, {{"x", from}}));
            EXPECT_EQ(judge_opt_end(kCgConverged, Vec{from}, Vec{c.end}, 1).end, c.expected);
        }
    }
}

TEST(OptEndTest, ARunawayTargetStopsTheRun)
{
    struct Case {
        const char* target;
        int method;  // 1 and 2 cg_qn_minimize's, 3 dfpmin
    };
    // Dfpmin's steps are bounded by 100 times the start's size: it reaches its iteration limit
    // on t and -t^2 long before a runaway, and follows its direction on from there.
    const Case cases[] = {{"-exp(t)", 1}, {"-exp(t)", 2}, {"-exp(t)", 3}, {"t", 1},    {"t", 2},
                          {"t", 3},       {"-t^2", 1},    {"-t^2", 2},    {"-t^2", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " by method " + std::to_string(c.method));
        ASSERT_TRUE(prepare_opt_problem(c.target, {{"t", 1.0}}));
        const double f_start = opt_func(Vec{1.0});
        int code = -1;
        int iterations = 0;
        double f = 0;
        if (c.method == 3)
            code = dfpmin(opt_initial_values, 1, 1e-9, iterations, f);
        else
            cg_qn_minimize(c.method, 1, 1e-9, 100, code, iterations, f, opt_initial_values);
        EXPECT_EQ(code, kOptNoMinimum);
        EXPECT_TRUE(opt_running_away(opt_point(), Vec{1.0}, 1, f, f_start));
        EXPECT_EQ(f, opt_func(opt_point())) << "the value belongs to the point returned";
    }
}

// The fall is measured against the target's size at the start and the coordinates against the
// start's largest, whatever their units; a start of 0 counts as one of size 1.
TEST(OptEndTest, RunningAway)
{
    const Vec origin{0, 0};
    EXPECT_FALSE(opt_running_away(Vec{1e15, -1e15}, origin, 2, -1e15, 1.0));
    EXPECT_TRUE(opt_running_away(Vec{1.0000001e15, 0}, origin, 2, 0, 0));
    EXPECT_TRUE(opt_running_away(Vec{0, 0}, origin, 2, -1.0000001e15, 0));
    EXPECT_FALSE(opt_running_away(Vec{0, 0}, origin, 2, -1e17, -200));
    EXPECT_TRUE(opt_running_away(Vec{0, 0}, origin, 2, -2.0000001e17, -200));
    EXPECT_FALSE(opt_running_away(Vec{6e23, 0}, Vec{-5e23, 0}, 2, 0, 0));
    EXPECT_TRUE(opt_running_away(Vec{5.0000001e38, 0}, Vec{-5e23, 0}, 2, 0, 0));
    EXPECT_TRUE(opt_running_away(Vec{0, 0}, origin, 2, -HUGE_VAL, 0));
    EXPECT_TRUE(opt_running_away(Vec{NAN, 0}, origin, 2, 0, 0));
    // The same points in units where x is sx and F is sf times its own. A coordinate that starts
    // at (or next to) 0 is measured against the other's start.
    for (const double sx : {1e-9, 1e-3, 1.0, 1e6, 1e12}) {
        for (const double sf : {1e-9, 1.0, 1e12}) {
            SCOPED_TRACE("x in " + std::to_string(sx) + ", F in " + std::to_string(sf));
            const Vec start{0.5 * sx, 1e-30 * sx};
            EXPECT_FALSE(opt_running_away(Vec{-4e14 * sx, 4e14 * sx}, start, 2, -4e14 * sf, 0.5 * sf));
            EXPECT_TRUE(opt_running_away(Vec{0, 5.0000001e14 * sx}, start, 2, 0.5 * sf, 0.5 * sf));
            EXPECT_TRUE(opt_running_away(Vec{0.5 * sx, 0}, start, 2, -5.0000001e14 * sf, 0.5 * sf));
        }
    }
}

// A start far beyond the limit in size is no sign of a run running away: the coordinates are
// measured against the start's size. At 1e16 a first step of unit length moves x not at all, and the
// line search's cubic through two trials with the same value and slope has no minimiser: it takes
// a longer step instead of dividing by zero.
TEST(OptEndTest, AStartBeyondTheLimitIsNoRunaway)
{
    struct Case {
        int method;  // 1 and 2 cg_qn_minimize's, 3 dfpmin
        int maxiter;
    };
    const Case cases[] = {{1, 100}, {1, 300}, {2, 100}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", maxiter " + std::to_string(c.maxiter));
        ASSERT_TRUE(prepare_opt_problem("(x - 3)^2 + 1", {{"x", 1e16}}));
        int code = -1;
        int iterations = 0;
        double f = 0;
        EXPECT_EQ(testing::error_number([&] {
                      if (c.method == 3)
                          code = dfpmin(opt_initial_values, 1, 1e-9, iterations, f);
                      else
                          cg_qn_minimize(c.method, 1, 1e-9, c.maxiter, code, iterations, f, opt_initial_values);
                  }),
                  0);
        EXPECT_EQ(code, kCgConverged);
        EXPECT_EQ(f, opt_func(opt_point()));
        EXPECT_NEAR(opt_point()(1), 3.0, 1e-6);
        EXPECT_NEAR(f, 1.0, 1e-12);
    }
}

// A run that a method ends at a saddle goes on from the lower point the check found beside it,
// up to the restart limit.
TEST(OptEndTest, ARunGoesOnFromBesideASaddle)
{
    // -t^2 + 0.2 t^4 along x1 = -x2 = t: the minima are -1.25 at t = +-sqrt(2.5). From (1, 1)
    // dfpmin's first line search ends at the saddle (0, 0).
    ASSERT_TRUE(prepare_opt_problem("x1*x2 + 0.1*(x1^4 + x2^4)", {{"x1", 1.0}, {"x2", 1.0}}));
    const OptMinimiser by_dfpmin = [](Vec& x, int& iterations, double& f) {
        return dfpmin(x, opt_var_count, 1e-9, iterations, f);
    };
    OptOutcome outcome = minimise_and_judge(by_dfpmin, Vec{1.0, 1.0}, opt_initial_values, 2);
    EXPECT_EQ(outcome.judgement.end, OptEnd::converged);
    EXPECT_EQ(outcome.restarts, 1);
    EXPECT_NEAR(outcome.f, -1.25, 1e-12);
    EXPECT_NEAR(std::fabs(opt_point()(1)), std::sqrt(2.5), 1e-6);
    EXPECT_NEAR(opt_point()(2), -opt_point()(1), 1e-6);

    // A method that never gets past the saddle: the run gives up after the last restart, with
    // every run's iterations counted.
    int runs = 0;
    const OptMinimiser stuck = [&runs](Vec& x, int& iterations, double& f) {
        ++runs;
        x(1) = 0.0;
        x(2) = 0.0;
        iterations = 2;
        f = 0.0;
        return kCgConverged;
    };
    Vec x{1.0, 1.0};
    outcome = minimise_and_judge(stuck, Vec{1.0, 1.0}, x, 2);
    EXPECT_EQ(runs, kOptMaxRestarts + 1);
    EXPECT_EQ(outcome.restarts, kOptMaxRestarts);
    EXPECT_EQ(outcome.iterations, 2 * (kOptMaxRestarts + 1));
    EXPECT_EQ(outcome.judgement.end, OptEnd::not_a_minimum);
    EXPECT_EQ(x, (Vec{0.0, 0.0}));

    // Nothing to go on from where the target falls without bound.
    ASSERT_TRUE(prepare_opt_problem("x1^3 - 3*x1*x2^2", {{"x1", 1.0}, {"x2", 0.0}}));
    runs = 0;
    x = Vec{1.0, 0.0};
    outcome = minimise_and_judge(stuck, Vec{1.0, 0.0}, x, 2);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(outcome.judgement.without_bound);
}

// Differences past 1e30 still give a derivative: none at all would leave the last point's value.
TEST(OptEndTest, TheGradientIsAlwaysWritten)
{
    ASSERT_TRUE(prepare_opt_problem("exp(r) - 3*r", {{"s", 0.0}}, {"r = exp(s)"}));
    Vec x{0.0};
    Vec g{12345.0};
    double f = 0;
    opt_func_grad(1, x, f, g);
    EXPECT_LT(g(1), 0.0);  // e - 3
}

}  // namespace
}  // namespace kes
