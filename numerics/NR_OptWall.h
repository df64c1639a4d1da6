#pragma once

// Poles and walls across a step of a minimiser's search: a cost such as a/x + b*x is lower just
// beyond its pole at x = 0 than anywhere on the side its minimum lies, so a step that jumps across
// the pole lands on a fall without end. A trial beyond such a wall counts for nothing.

#include <vector>

#include "expr/PoleFactors.h"
#include "numerics/NR_Types.h"

namespace kes {

// The pole factors of the problem as compiled (of its explicit equations and its target), which a
// run holds while the trees stay as they are: where one changes sign along a step, the target may
// have a pole or a gap in its domain between the step's ends.
struct OptPoles {
    std::vector<PoleFactor> factors;
    // Whether a factor reads an explicit variable, directly or through others: then its value at a
    // point takes an evaluation of the problem there.
    bool reads_explicit = false;
    // By decision variable (1..n): whether a factor reads it, directly or through explicit ones.
    std::vector<bool> variables;

    bool read_by_a_factor(int j) const
    {
        return j < static_cast<int>(variables.size()) && variables[static_cast<std::size_t>(j)];
    }
};

// The pole factors of the problem in the optimization tables, as opt_compile left them.
OptPoles opt_poles();

// A step of a search from the point `from` (t = 0) to the point `to` (t = 1) of n variables, with
// the target at both ends and its slope df/dt there where the search knows it (NaN where not).
struct OptStep {
    const Vec& from;
    const Vec& to;
    int n;
    double f_from;
    double f_to;
    double slope_from;
    double slope_to;
};

// How thoroughly a step is looked at.
enum class OptWallLook {
    // Only where a pole factor of the problem, or a variable one reads, changes sign along it:
    // where the step's slopes are not known to tell a convex stretch, and a high smooth hump
    // between its ends is no concern (a point found beyond one is still a point the target
    // reaches lower).
    at_poles,
    // Only where the values and slopes at its ends are not those of a target that curves up along
    // it (a smooth bowl's never are): a pole or wall between them bends them so, and a smooth step
    // over a convex stretch, the common case near a minimum, costs no evaluation.
    where_not_convex,
    // Always: where a run would be ended by what lies beyond the step.
    always,
};

// Whether the target rises far above both ends between them (a pole, or a wall many times higher
// than the step's own scale of values) or cannot be evaluated somewhere between them: then the far
// end cannot be reached from the near one along the step, and is no point to go on from. Only a
// far end lower than the near one beyond the target's scatter is looked at. A rise that stays
// close to the ends (a smooth hump between two valleys) is no wall. Wherever one of poles' factors,
// or a variable one reads, changes sign along the step, the way to its zero is halved and the
// target sampled at each halving, on both sides of the zero (a step over which the target curves
// up is looked at there only, and costs nothing where nothing changes sign). Elsewhere the target is sampled at the
// middle, quarters and eighths of the step; up from the highest sample standing above its
// neighbours; and where the samples bend far more than they do elsewhere, closing in while the
// bend keeps growing. The evaluator's failure state is left as it was found.
bool opt_wall_between(const OptPoles& poles, const OptStep& step, OptWallLook look);

// Whether the target has a pole or an edge of its domain on the way from the point a to the point
// b (n variables): where one of poles' factors passes 0 (or another value that marks one) or
// touches it, read at both ends and where a variable one reads changes sign between them, the
// target rises without bound towards it or cannot be evaluated beside it; or the problem cannot
// be evaluated at those places. A factor that passes 0 where the target stays finite (a 0/0 with a
// finite limit, a cusp) marks none, and a failure on the zero itself, where a pole and a 0/0 fail
// alike, tells nothing. The evaluator's failure state is left as it was found.
bool opt_pole_between(const OptPoles& poles, const Vec& a, const Vec& b, int n);

// A difference step for variable j at x: step, halved until moving the variable by it either way
// takes none of poles' factors past a pole value (touching 0 aside), so that differences read the
// target on the point's own side of a pole however close it lies. The factors alone decide: a
// step that only shrinks beside a 0/0 loses nothing a difference needs, and the gradient asks at
// every point.
double opt_step_short_of_poles(const OptPoles& poles, const Vec& x, int n, int j, double step);

// Target evaluations made by opt_wall_between since the program started (for tests and benchmarks).
extern long long opt_wall_evaluations;

}  // namespace kes
