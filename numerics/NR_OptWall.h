#pragma once

// Poles and walls across a step of a minimiser's search: a cost such as a/x + b*x is lower just
// beyond its pole at x = 0 than anywhere on the side its minimum lies, so a step that jumps across
// the pole lands on a fall without end. A trial beyond such a wall counts for nothing.

#include "numerics/NR_Types.h"
#include "numerics/PoleReader.h"

namespace kes {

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

}  // namespace kes
