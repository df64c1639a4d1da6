#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_CNLE.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/NleTestSupport.h"
#include "tests/numerics/NleTestSystems.h"
#include "tests/numerics/NumericsTestSupport.h"

using kes::Vec;
using kes::testing::error_number;
using kes::testing::nle_test_systems;
using kes::testing::NleTestSystem;
using kes::testing::prepare_nle_problem;
using kes::testing::set_nle_problem;

namespace {

struct Solver {
    const char* name;
    // Solves the prepared problem in place in nle_values and returns nle_fvec's residuals.
    std::function<Vec()> solve;
};

const Solver solvers[] = {
    {"newt",
     [] {
         int check = -1;
         kes::newt(kes::nle_values, kes::nle_eq_count, check, 150, 1e-7, 1e-7, 1e-7);
         return kes::nle_fvec;
     }},
    {"broydn",
     [] {
         int check = -1;
         kes::broydn(kes::nle_values, kes::nle_eq_count, check, 150, 1e-7, 1e-7, 1e-7, 1e-7);
         return kes::nle_fvec;
     }},
    {"mnewt",
     [] {
         kes::mnewt(kes::nle_values, kes::nle_eq_count, 1e-7, 1e-7, 150);
         return kes::nle_fvec;
     }},
    {"cnle",
     [] {
         const int n = kes::nle_eq_count;
         Vec fvec(n);
         double tol = 1e-7;
         int status = -1;
         int iterations = 0;
         kes::cnle(n, kes::nle_values, kes::nle_constraint_flags, tol, 150, fvec, status, iterations);
         EXPECT_EQ(status, 0);
         return fvec;
     }},
};

}  // namespace

TEST(NleSolvers, ReachTheKnownRootsOfClassicSystems)
{
    for (const NleTestSystem& system : nle_test_systems()) {
        for (const Solver& solver : solvers) {
            SCOPED_TRACE(system.name + " by " + solver.name);
            set_nle_problem(system.implicit, system.start, system.explicit_equations);
            prepare_nle_problem();
            Vec residuals;
            ASSERT_EQ(error_number([&] { residuals = solver.solve(); }), 0) << kes::nr_error_message;
            EXPECT_FALSE(kes::eval_error_reported) << kes::eval_error_message;

            const int n = kes::nle_eq_count;
            for (int i = 1; i <= n; ++i)
                EXPECT_NEAR(kes::nle_values(i), system.root[i - 1], system.root_tolerance) << i;
            // The residuals returned are those of the solution returned.
            Vec f(n);
            kes::eval_nle(kes::nle_values, f);
            for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(residuals(i), f(i)) << i;
                EXPECT_LT(std::fabs(f(i)), 1e-5) << i;
            }
            // The check takes it for a root by Newton steps alone, whatever the method said.
            EXPECT_EQ(kes::nle_root_check(kes::nle_values, n, f, 1e-7, 1e-7, false).verdict, kes::NleRootCheck::root);
        }
    }
}

TEST(NleSolvers, StepBackFromWhereTheEquationCannotBeEvaluated)
{
    // From 4 to 20 times the root e^20 the Newton step of ln(x) - 20 lands below 0, where ln cannot
    // be evaluated: a failed try that shortens the step, not the end of the run. From below, the
    // steps grow twentyfold each.
    for (const double start : {2e9, 3e9, 1e10, 1.0}) {
        for (const Solver& solver : solvers) {
            if (std::string(solver.name) == "cnle")
                continue;  // systems of two or more equations only
            SCOPED_TRACE(std::to_string(start) + " by " + solver.name);
            set_nle_problem({{"x", "ln(x) - 20"}}, {start});
            prepare_nle_problem();
            ASSERT_EQ(error_number([&] { solver.solve(); }), 0) << kes::nr_error_message;
            EXPECT_FALSE(kes::eval_error_reported) << kes::eval_error_message;
            // Within the methods' own tolerance: 1e-7 of the terms (about 40) in f, 4e-6 of x.
            EXPECT_NEAR(kes::nle_values(1), std::exp(20.0), 1e-5 * std::exp(20.0));
        }
    }
}

TEST(NleRootCheck, TellsRootsFromPointsWhereTheResidualsAreMerelySmall)
{
    using kes::NleRootCheck;
    using kes::testing::Equation;
    const struct Case {
        const char* what;
        std::vector<Equation> equations;
        std::vector<double> x;
        double tolf;
        bool stopped_cleanly;
        NleRootCheck verdict;
    } cases[] = {
        {"a regular root", {{"x", "x - 2"}}, {2 + 1e-9}, 1e-7, true, NleRootCheck::root},
        {"beside a regular root, by one Newton step", {{"x", "x - 2"}}, {2 + 1e-6}, 1e-7, false, NleRootCheck::root},
        {"a minimum of |f| 1e-5 above zero", {{"x", "x^2 + 0.00001"}}, {0}, 1e-7, false, NleRootCheck::no_root},
        // Small against their own terms, these residuals are no more than a share of 1/18 and 1/2:
        // the steps that grow show that there is no root.
        {"exp(-x) at 17", {{"x", "exp(-x)"}}, {17}, 1e-7, true, NleRootCheck::no_root},
        {"1/(x - 1) far out", {{"x", "1/(x - 1)"}}, {-16776760.5}, 1e-7, true, NleRootCheck::no_root},
        // Beside terms of size 1 they fall below the tolerance, and the steps run away all the same.
        {"exp(-x) where it falls below the tolerance", {{"x", "1 + exp(-x) - 1"}}, {17}, 1e-7, true,
         NleRootCheck::runs_away},
        {"far out beside a pole", {{"x", "1 + 1/(x - 1) - 1"}}, {-16776760.5}, 1e-7, true, NleRootCheck::runs_away},
        // The Jacobian vanishes at the root: the steps halve.
        {"x^2 = 0 approached linearly", {{"x", "x^2"}}, {2.4e-4}, 1e-7, false, NleRootCheck::root},
        // At 1/3 the residual is round-off of terms of 3e9, above TOLF.
        {"terms of 1e10", {{"x", "1e10*x - 1e10/3"}}, {1.0 / 3 + 4e-10}, 1e-7, false, NleRootCheck::root},
        // y occurs in no equation: the step leaves it where it is.
        {"singular Jacobian, consistent", {{"x", "x - 2"}, {"y", "x^2 - 4"}}, {2 + 1e-9, 5}, 1e-7, false,
         NleRootCheck::root},
        {"singular Jacobian, inconsistent", {{"x", "x - 2"}, {"y", "x - 3"}}, {2, 5}, 1e-7, false,
         NleRootCheck::no_root},
        // Steps that shrink by 10/11 each, from where the methods stop.
        {"multiplicity 11", {{"x", "(x - 1)^11"}}, {1.22}, 1e-7, true, NleRootCheck::root},
        // Written out, rounding (near 1e-15) makes the steps grow before the limit is placed.
        {"triple root written out", {{"x", "x^3 - 3*x^2 + 3*x - 1"}}, {1.00003}, 1e-7, true, NleRootCheck::root},
        // Steps that shrink too slowly to tell from a drift, neither settling nor running away.
        {"multiplicity 60", {{"x", "(x - 1)^60"}}, {1.3}, 1e-7, true, NleRootCheck::unconfirmed},
        {"exp(-x^2) where it falls below the tolerance", {{"x", "exp(-x^2)"}}, {4.1}, 1e-7, true,
         NleRootCheck::unconfirmed},
        // A step of 1e-7 |x| leaves the domain: the method's own test stands.
        {"no derivative, own test passed", {{"x", "1e6*sqrt(3 - x) - 1"}}, {3 - 1e-12}, 1e-2, true,
         NleRootCheck::root},
        {"no derivative, own test failed", {{"x", "1e6*sqrt(3 - x) - 1"}}, {3 - 1e-12}, 1e-2, false,
         NleRootCheck::unverifiable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_nle_problem(c.equations, c.x);
        prepare_nle_problem();
        const int n = kes::nle_eq_count;
        Vec f(n);
        kes::eval_nle(kes::nle_values, f);
        ASSERT_FALSE(kes::eval_error_reported);
        const Vec x = kes::nle_values;
        const Vec before = f;
        kes::nle_fvec = Vec{42};
        kes::eval_error_reported = true;
        kes::eval_error_message = "earlier";
        const kes::NleRootCheckResult check = kes::nle_root_check(kes::nle_values, n, f, c.tolf, 1e-7, c.stopped_cleanly);
        EXPECT_EQ(check.verdict, c.verdict);
        // Nothing of the caller's is changed.
        EXPECT_TRUE(kes::eval_error_reported);
        EXPECT_EQ(kes::eval_error_message, "earlier");
        EXPECT_EQ(kes::nle_fvec(1), 42);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(kes::nle_values(i), x(i));
            EXPECT_EQ(f(i), before(i));
        }
        kes::eval_error_reported = false;
        kes::eval_error_message.clear();
        // A root is shown where the check's steps led, with the residuals there: no larger than at
        // the point itself.
        if (check.verdict == NleRootCheck::root) {
            Vec at(n);
            kes::eval_nle(check.x, at);
            for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(check.fvec(i), at(i)) << i;
                EXPECT_LE(std::fabs(check.fvec(i)), std::fabs(before(i))) << i;
            }
        }
    }
}

// Beside a removable 0/0 the evaluation keeps no digit of f: at 2.7e-16 the annuity's terms are
// near 1e20, rounded by units far above the values of 5000 it takes beside the point, and its
// residual there (2e-11, "within the rounding of its terms") is noise. Such a point is no root,
// however the method stopped and however the residuals read, in any units; roots where f keeps
// its digits, or lost to cancellation only near the root (a double root written out), or where f
// crosses zero at a 0/0, stand. The values beside a point are read one unknown's reach away (the
// range search gives its sample interval).
TEST(NleRootCheck, TakesNoRootFromWhereTheEvaluationKeepsNoDigit)
{
    using kes::NleRootCheck;
    const struct Case {
        const char* what;
        std::string f;  // of {x}
        double x;
        double reach;  // 0: the unknown's own scale
        NleRootCheck verdict;
    } cases[] = {
        {"an annuity beside its 0/0", "(1 - (1 + {x})^(-60))/{x}*500 - 25000", 2.6645352591003757e-16, 0,
         NleRootCheck::unresolved},
        {"an annuity beside its 0/0, read a sample away", "(1 - (1 + {x})^(-60))/{x}*500 - 25000",
         2.6645352591003757e-16, 1.2e-4, NleRootCheck::unresolved},
        {"a drag beside its 0/0", "9.81*68.1/{x}*(1 - exp(-({x}/68.1)*10)) - 40", 1.109347917e-15, 0.12,
         NleRootCheck::unresolved},
        {"an average of exp below its 0/0", "(exp({x}) - 1)/{x} - 0.5", -1.51788e-16, 0.018,
         NleRootCheck::unresolved},
        {"the annuity's own root", "(1 - (1 + {x})^(-60))/{x}*500 - 25000", 0.0061834131612539633, 0,
         NleRootCheck::root},
        {"a crossing at a 0/0", "(exp({x}) - 1)/{x} - 1", 1e-16, 0.012, NleRootCheck::root},
        {"a double root written out, read a sample away", "exp({x}) - 1 - {x}", -6.976897393e-09, 0.012,
         NleRootCheck::root},
        {"a root at 1e-8", "{x} - 1e-8", 1e-8 * (1 + 1e-12), 0, NleRootCheck::root},
    };
    const struct Units {
        double sx;
        double sf;
    } units[] = {{1, 1}, {1e-9, 1e-9}, {1e12, 1e-9}, {1e-9, 1e12}};
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        return std::string(text);
    };
    for (const Case& c : cases) {
        for (const Units& u : units) {
            SCOPED_TRACE(std::string(c.what) + " in units " + number(u.sx) + ", " + number(u.sf));
            std::string f = c.f;
            for (std::size_t at; (at = f.find("{x}")) != std::string::npos;)
                f.replace(at, 3, "(x/" + number(u.sx) + ")");
            set_nle_problem({{"x", number(u.sf) + "*(" + f + ")"}}, {c.x * u.sx});
            prepare_nle_problem();
            Vec fvec(1);
            kes::eval_nle(kes::nle_values, fvec);
            ASSERT_FALSE(kes::eval_error_reported);
            const Vec reach = c.reach > 0 ? Vec{c.reach * u.sx} : Vec();
            const kes::NleRootCheckResult check = kes::nle_root_check(kes::nle_values, 1, fvec, 1e-7, 1e-7, true, reach);
            EXPECT_EQ(check.verdict, c.verdict);
            EXPECT_FALSE(kes::eval_error_reported);
        }
    }
}

// Bratu's problem -u'' = exp(u) on n points, from where newt stops when it starts from 0 (its
// values 0.003 .. 0.14), and the same point in units where u is sx times and f sf times those of
// the problem. The check's first Newton step moves the unknowns near the boundary by a few 1e-7 of
// themselves, as the equations' conditioning sets it, and lands where every residual is within the
// rounding of its terms: that step settles the check, in any units. The next one confirms the
// root, and the check costs two Newton steps (each a central Jacobian, formed again over a shorter
// quotient, and the point it leads to), never a third.
TEST(NleRootCheck, AStepThatLandsWithinTheRoundingOfTheTermsSettlesTheCheck)
{
    constexpr int n = 40;
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value);
        return std::string(text);
    };
    const auto set_bratu = [&](double sx, double sf) {
        const auto unknown = [&](int i) { return "(u" + std::to_string(i) + "/" + number(sx) + ")"; };
        std::vector<kes::testing::Equation> implicit;
        std::vector<kes::testing::Equation> explicit_equations;
        const double h = 1.0 / (n + 1);
        for (int i = 1; i <= n; ++i) {
            std::string text = (i > 1 ? unknown(i - 1) + " - 2*" : "-2*") + unknown(i);
            if (i < n)
                text += " + " + unknown(i + 1);
            text += " + " + number(h * h) + "*e" + std::to_string(i);
            implicit.push_back({"u" + std::to_string(i), number(sf) + "*(" + text + ")"});
            explicit_equations.push_back({"e" + std::to_string(i), "exp(" + unknown(i) + ")"});
        }
        set_nle_problem(implicit, std::vector<double>(n, 0.0), explicit_equations);
        prepare_nle_problem();
    };
    set_bratu(1, 1);
    int check = -1;
    ASSERT_EQ(error_number([&] { kes::newt(kes::nle_values, n, check, 150, 1e-7, 1e-7, 1e-7); }), 0);
    ASSERT_EQ(check, 0);
    const Vec stopped = kes::nle_values;
    const struct Units {
        double sx;
        double sf;
    } units[] = {{1, 1}, {1e-9, 1e-9}, {1e12, 1e-9}, {1e6, 1e12}};
    for (const Units& u : units) {
        SCOPED_TRACE("units " + number(u.sx) + ", " + number(u.sf));
        set_bratu(u.sx, u.sf);
        Vec x(n);
        for (int i = 1; i <= n; ++i)
            x(i) = stopped(i) * u.sx;
        Vec f(n);
        kes::eval_nle(x, f);
        const long long before = kes::nle_eval_count;
        const kes::NleRootCheckResult result = kes::nle_root_check(x, n, f, 1e-7, 1e-7, true);
        EXPECT_EQ(result.verdict, kes::NleRootCheck::root);
        EXPECT_LE(kes::nle_eval_count - before, 2 * (2 * (2 * n) + 1));
    }
}
