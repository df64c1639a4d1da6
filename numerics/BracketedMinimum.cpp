#include "numerics/BracketedMinimum.h"

#include <cmath>

namespace kes {

Bracket bracketed_minimum(const std::function<double(double)>& f, Bracket bracket,
                          const std::function<bool(const Bracket&)>& stop, int budget, BracketTrials trials)
{
    constexpr double golden = 0.3819660112501051;  // (3 - sqrt 5) / 2
    // A parabolic trial closer to the lowest point than this share of the bracket's width would
    // hardly shrink the bracket: a golden section is taken instead.
    constexpr double least_share = 1e-3;
    // A point without a value stands higher than any.
    const auto height = [](const SearchPoint& point) { return std::isnan(point.f) ? HUGE_VAL : point.f; };
    SearchPoint& lo = bracket.lo;
    SearchPoint& hi = bracket.hi;
    SearchPoint& best = bracket.best;
    while (bracket.trials < budget && !stop(bracket)) {
        // The vertex of the parabola through the ends and the lowest point.
        const double p = (best.t - lo.t) * (height(best) - height(hi));
        const double q = (best.t - hi.t) * (height(best) - height(lo));
        double u = best.t - ((best.t - lo.t) * p - (best.t - hi.t) * q) / (2.0 * (p - q));
        if (trials == BracketTrials::golden_sections || !(u > lo.t && u < hi.t) || p == q ||
            std::fabs(u - best.t) < least_share * bracket.width())
            u = hi.t - best.t > best.t - lo.t ? best.t + golden * (hi.t - best.t) : best.t - golden * (best.t - lo.t);
        const SearchPoint trial{u, f(u)};
        bracket.last = trial;
        ++bracket.trials;
        if (height(trial) < height(best)) {
            (u > best.t ? lo : hi) = best;
            best = trial;
        } else {
            (u > best.t ? hi : lo) = trial;
        }
    }
    return bracket;
}

}  // namespace kes
