// Verdicts at every magnitude: equations and systems from physics and chemistry in SI units, with
// terms from 1e-10 to 1e28, and the same problems rewritten in other units (the unknowns scaled by
// sx and the equations by sf, from 1e-9 to 1e12). A residual is judged against the size of its
// equation's terms, so a root is found, and shown with the digits it has, at every scale; a problem
// without a root is told at every scale; and the easy problems of size 1 keep their verdicts.

#include "tests/nle/nle_test_support.h"
#include "tests/nle/nle_units_support.h"

#include "app/basGeneral_Lib.h"
#include "app/basMain_Kes.h"
#include "expr/RuntimeError.h"
#include "expr/clsParse.h"
#include "nle/NleSolve.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_Public.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace nle_units;

class NleScales : public NleSolvingTest {};

// One equation f({x}) searched over [lower, upper]; the roots there from closed forms (none: no
// root).
struct SearchedEquation {
    const char* what;
    QString f;
    double guess, lower, upper;
    std::vector<double> roots;
};

TEST_F(NleScales, RootsOfOneEquationAreFoundAndShownWithTheirDigitsInAnyUnits)
{
    const double pi = 3.14159265358979;
    const double year = 365.25 * 86400;
    const long double kepler = std::cbrt(6.674e-11L * 1.989e30L * year * year / (4 * pi * pi));
    const double moon = std::sqrt(6.674e-11 * 5.972e24 * 7.342e22 / 1.982e20);
    const double ka = 6.2e-10;
    const double acid = (-ka + std::sqrt(ka * ka + 4 * 0.1 * ka)) / 2;
    const std::vector<SearchedEquation> equations = {
        {"an orbit's radius from its period (terms of 1e15)",
         "4*3.14159265358979^2*{x}^3/(6.674e-11*1.989e30) - (365.25*86400)^2", 1e11, 1e10, 1e12,
         {static_cast<double>(kepler)}},
        {"the Moon's distance from its force (terms of 1e20)", "6.674e-11*5.972e24*7.342e22/{x}^2 - 1.982e20", 4e8,
         1e8, 1e9, {moon}},
        {"a weak acid's [H+] (terms of 1e-9)", "{x}^2/(0.1 - {x}) - 6.2e-10", 1e-5, 0, 0.01, {acid}},
        {"a parabola of size 1", "{x}^2 - 4", 1, 0, 5, {2}},
        {"no root, terms of 1e15", "{x}^2 + 1e15", 1, -10, 10, {}},
        {"no root, terms of 1e20", "({x} - 1e11)^2 + 1e20", 1e11, 0, 2e11, {}},
        {"no root, terms of 1e-9", "1e-9*({x}^2 + 1)", 0.5, -1, 1, {}},
        {"no root, size 1", "{x}^2 + 1", 0.5, -1, 1, {}},
    };
    for (const SearchedEquation& e : equations) {
        for (const Units& units : kUnits) {
            for (int method = 0; method <= 2; ++method) {
                SCOPED_TRACE(std::string(e.what) + " in units " + std::to_string(units.sx) + ", " +
                             std::to_string(units.sf) + " by " + kMethodNames[method]);
                const kes::NleSolveInput input =
                    single_equation(e.f, e.guess, e.lower, e.upper, units, method);
                const kes::NleSearchResult result = kes::nle_search(input, parser);
                ASSERT_TRUE(result.completed);
                ASSERT_EQ(result.roots.size(), e.roots.size());
                const QString report = kes::nle_search_report(input, result);
                for (std::size_t k = 0; k < e.roots.size(); ++k) {
                    const double root = e.roots[k] * units.sx;
                    EXPECT_NEAR(result.roots[k].value, root, 1e-12 * root);
                    // Every digit the report shows is the root's.
                    EXPECT_TRUE(report.contains(kes::format_number(root))) << kes::format_number(root).toStdString();
                }
            }
        }
    }
}

// Equations with a removable 0/0 at an end of the range, where f tends to a value far from zero:
// beside that end the evaluation keeps no digit of f (at 1e-16 an annuity's terms are near 1e20,
// rounded by units far above its values of 1e4 beside), and no root is listed there, at either end,
// in any units, whether the solver gets there from a start the scan finds or from the guess. Roots
// that keep their digits stand beside them: at a bound, below 1e-6, of multiplicity 3, and one lost
// to cancellation only near itself (exp(x) - 1 - x, placed to about 1e-7 in its units). Roots from
// mpmath's findroot at 30 digits.
TEST_F(NleScales, NoRootIsListedWhereTheEvaluationKeepsNoDigitOfF)
{
    const double annuity = 0.0061834131612539633;  // (1 - (1 + x)^(-60))/x*500 = 25000
    const double drag = 14.801135944991260;        // the parachutist's drag coefficient
    const std::vector<SearchedEquation> equations = {
        {"an annuity's rate, 0/0 at the lower bound", "(1 - (1 + {x})^(-60))/{x}*500 - 25000", 0.005, 0, 0.02,
         {annuity}},
        {"the same from a guess beside the 0/0", "(1 - (1 + {x})^(-60))/{x}*500 - 25000", 1e-16, 0, 0.02, {annuity}},
        {"an annuity's rate, 0/0 at the upper bound", "(1 - (1 - {x})^(-60))/(-{x})*500 - 25000", -0.005, -0.02, 0,
         {-annuity}},
        {"a drag, 0/0 at the lower bound", "9.81*68.1/{x}*(1 - exp(-({x}/68.1)*10)) - 40", 10, 0, 20, {drag}},
        {"an average of exp, 0/0 at the upper bound", "(exp({x}) - 1)/{x} - 0.5", -1, -3, 0, {-1.5936242600400401}},
        {"1 - cos over x^2, 0/0 at the lower bound", "(1 - cos({x}))/{x}^2 - 0.3", 1, 0, 3, {2.4121572706690184}},
        {"no root, an annuity from a guess beside its 0/0", "(1 - (1 + {x})^(-60))/{x}*500 + 100", 1e-16, 0, 0.02,
         {}},
        {"roots at a bound and inside", "sin({x})", 1, 0, 4, {0, 3.1415926535897932}},
        {"a root at the lower bound", "{x}*exp({x})", 0.5, 0, 1, {0}},
        {"a root at 1e-8", "{x} - 1e-8", 0.5, 0, 1, {1e-8}},
        {"a triple root", "{x}^3", 0.5, -1, 1, {0}},
        {"a double root lost to cancellation", "exp({x}) - 1 - {x}", 0.5, -1, 1, {0}},
    };
    for (const SearchedEquation& e : equations) {
        for (const Units& units : kUnits) {
            for (int method = 0; method <= 2; ++method) {
                SCOPED_TRACE(std::string(e.what) + " in units " + std::to_string(units.sx) + ", " +
                             std::to_string(units.sf) + " by " + kMethodNames[method]);
                const kes::NleSolveInput input =
                    single_equation(e.f, e.guess, e.lower, e.upper, units, method);
                const kes::NleSearchResult result = kes::nle_search(input, parser);
                ASSERT_TRUE(result.completed);
                std::string listed;
                for (const kes::NleSearchResult::Root& root : result.roots) listed += ' ' + std::to_string(root.value);
                ASSERT_EQ(result.roots.size(), e.roots.size()) << listed;
                for (std::size_t k = 0; k < e.roots.size(); ++k)
                    EXPECT_NEAR(result.roots[k].value / units.sx, e.roots[k], 1e-6 * std::max(std::fabs(e.roots[k]), 1.0));
            }
        }
    }
}

// A system of equations f_i({x1}, {x2}, ...); its root from a closed form or an independent solve
// (none: no root).
struct ScaledSystem {
    const char* what;
    QStringList names;
    QStringList rows;
    std::vector<double> guesses;
    std::vector<double> root;
};

TEST_F(NleScales, SystemsAreSolvedOrToldAlikeInAnyUnits)
{
    const double pi = 3.14159265358979;
    const auto orbit = [&](double days) {
        const long double period = days * 86400.0L;
        return static_cast<double>(std::cbrt(6.674e-11L * 1.989e30L * period * period / (4 * pi * pi)));
    };
    const std::vector<ScaledSystem> systems = {
        {"two orbits from their periods (terms of 1e15)",
         {"a", "b"},
         {"4*3.14159265358979^2*{a}^3/(6.674e-11*1.989e30) - (365.25*86400)^2",
          "4*3.14159265358979^2*{b}^3/(6.674e-11*1.989e30) - (687*86400)^2"},
         {1e11, 2e11},
         {orbit(365.25), orbit(687)}},
        // Michaelis-Menten from two readings in mol/L (Vmax 6e-12 mol/L/s, Km 1e-9 mol/L).
        {"Michaelis-Menten at 1e-11 .. 1e-9",
         {"x1", "x2"},
         {"{x1}*0.5e-9/({x2} + 0.5e-9) - 2e-12", "{x1}*2e-9/({x2} + 2e-9) - 4e-12"},
         {1e-11, 2e-9},
         {6e-12, 1e-9}},
        // The ammonia equilibrium of the ordinary systems with its extents in units of 1e7.
        {"an ammonia equilibrium at 1e-7",
         {"x1", "x2"},
         {"(2*{x1}*1e7)^2*(4 - 2*{x1}*1e7)^2/((1 - {x1}*1e7)*(3 - 3*{x1}*1e7)^3*100^2) - 1.6e-4",
          "{x2}*1e7 - 2*{x1}*1e7/(4 - 2*{x1}*1e7)"},
         {0.5e-7, 0.3e-7},
         {0.38491144945697725e-7, 0.2383221956019457e-7}},
        {"a sphere, a plane and a cylinder at 1e6",
         {"x1", "x2", "x3"},
         {"{x1}^2 + {x2}^2 + {x3}^2 - 14e12", "{x1} + {x2} + {x3} - 6e6", "{x1}^2 + {x2}^2 - 5e12"},
         {1e6, 1e6, 3e6},
         {}},  // either root, (1, 2, 3) or (2, 1, 3) in millions
        {"circle and parabola of size 1", {"x1", "x2"}, {"{x1}^2 + {x2}^2 - 4", "{x2} - {x1}^2 + 1"}, {1, 1},
         {1.5174899135519797, 1.3027756377319948}},
        {"no root, terms of 1e20", {"x1", "x2"}, {"{x1}^2 + {x2}^2 + 1e20", "{x1} - {x2}"}, {1e9, 2e9}, {}},
        {"no root, terms of 1e-9", {"x1", "x2"}, {"1e-9*({x1}^2 + {x2}^2 + 1)", "{x1} - {x2}"}, {1, 0.5}, {}},
    };
    for (const ScaledSystem& s : systems) {
        const bool has_root = !s.root.empty() || s.names.size() == 3;
        // The sphere's guess has x1 = x2, where its Jacobian is singular: what the methods make of
        // the first steps from there is rounding (the constrained solver's regularised step, the
        // balance of its rows), and any may be told in some units; in its own units (1e6) the
        // constrained solver solves it.
        const bool singular_start = s.names.size() == 3;
        for (const Units& units : kUnits) {
            for (int method = 0; method <= 3; ++method) {
                SCOPED_TRACE(std::string(s.what) + " in units " + std::to_string(units.sx) + ", " +
                             std::to_string(units.sf) + " by " + kMethodNames[method]);
                kes::NleSolveInput input;
                for (qsizetype i = 0; i < s.names.size(); ++i)
                    input.rows.push_back({QStringLiteral("f(") + s.names[i] + QStringLiteral(") = ") +
                                              rewritten(s.rows[i], s.names, units),
                                          number(s.guesses[static_cast<std::size_t>(i)] * units.sx), {}});
                input.method = method;
                input.method_text = QLatin1String(kMethodNames[method]);
                kes::NleSystemResult result;
                try {
                    result = kes::nle_system_solve(input, parser);
                } catch (const kes::RuntimeError& error) {
                    EXPECT_TRUE(singular_start && method != 3) << error.description();
                    continue;
                }
                ASSERT_TRUE(result.completed);
                if (singular_start && !result.converged && !(method == 3 && units.sx == 1 && units.sf == 1)) continue;
                EXPECT_EQ(result.converged, has_root);
                if (!result.converged || !has_root) continue;
                const auto value = [&](std::size_t k) { return result.implicit_rows[k].value / units.sx; };
                if (s.root.empty()) {
                    // The sphere's two roots, in millions.
                    EXPECT_NEAR(value(2), 3e6, 3e-6);
                    EXPECT_NEAR(value(0) * value(1), 2e12, 2e3);
                } else {
                    for (std::size_t k = 0; k < s.root.size(); ++k)
                        EXPECT_NEAR(value(k), s.root[k], 1e-9 * std::fabs(s.root[k]));
                }
            }
        }
    }
}

}  // namespace
