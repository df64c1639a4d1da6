// The end check's scales: the size each variable is measured by at the point (its probe step is
// kProbeStep of it), and the target's own rounding where it loses digits inside. Every tolerance
// of the check follows from these and from the target near the point, never from how the run got
// there, so that the same point gets the same verdict in any units, from any start and with a
// constant added to the target.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "numerics/OptEndCheck.h"

namespace kes::opt_end {

namespace {

// A variable the target cannot tell from 0 has the size on which the target depends on it at the
// point: the least move that changes the target by this share of its size. A share far above the
// target's rounding (which a target that loses digits inside exceeds many times), so that the size
// is a scale of the target's own structure, and far below its whole value, so that a constant
// added to the target does not make every variable look large.
constexpr double kZeroSizeShare = 1e-4;
// A variable started away from 0 is never sized below this share of its start's magnitude: at a
// minimum of 0 that lies at 0 (0.26 (x^2 + y^2) - 0.48 x y) the target vanishes with the variables
// and registers any move, so nothing at the point tells a size, while the start's does.
constexpr double kCheckFloorShare = 1e-2;
// The fourth difference of a smooth target over the probe steps is far below its rounding; of a
// target that loses digits inside (a difference of nearly equal terms) it is about 8 times that
// lost precision (the square root of 1 + 16 + 36 + 16 + 1 for independent errors). Half that is
// taken as the target's own rounding, a margin against reading noise as structure.
constexpr double kNoiseFromFourthDifference = 4.0;
// A fourth difference that grows less than this when the steps double (a smooth target's grows
// 16 times) is rounding: the geometric middle between staying the same and growing sixteenfold.
constexpr double kNoiseGrowth = 4.0;
// The terms a target is computed from lose digits inside where they round by more than this many
// times the target's value: a sum of terms of its own size (3 + (x - 1)^4, |x - 1| + |x - 2|)
// stays well within it, a difference of nearly equal terms far exceeds it.
constexpr double kTermsLoseDigits = 16.0;

}  // namespace

// The target at the point and the start, each variable's size and probe step, and whether a pole
// lies within the probes. False where the target cannot be evaluated at the point or the start.
bool PointCheck::size_the_variables()
{
    f_ = opt_func(point_);
    f_start_ = opt_func(start_);
    if (eval_error_reported)
        return false;
    // The variables started away from 0 first: those started at 0 are told against the target's
    // change over the others' sizes too.
    Vec steps(n_);
    for (int j = 1; j <= n_; ++j)
        steps(j) = std::fabs(x_(j));
    target_size_ = target_size_over(steps);
    for (int j = 1; j <= n_; ++j)
        if (start_(j) != 0.0)
            steps(j) = size_(j) = own_size(j);
    target_size_ = std::max(target_size_, target_size_over(steps));
    for (int j = 1; j <= n_; ++j) {
        if (start_(j) == 0.0)
            size_(j) = own_size(j);
        h_(j) = kProbeStep * size_(j);
    }
    pole_within_probes_ = probes_across_a_pole();
    return true;
}

// The target's size at the point for sizing variables started at 0: its magnitude, or where
// larger its change over a move of a variable by steps(j) either way (a target that vanishes at
// its minimum has the size its other variables give it there); where all of those are 0, its
// magnitude at the start.
double PointCheck::target_size_over(const Vec& steps)
{
    double size = std::fabs(f_);
    for (int j = 1; j <= n_; ++j)
        if (steps(j) != 0.0)
            size = std::max(size, opt_target_beside(x_, j, steps(j)).largest_change(f_));
    return size > 0.0 ? size : std::fabs(f_start_);
}

// The size of variable j that the check measures its steps by, from the point: its magnitude,
// where the target registers a move by that much. Otherwise the variable is 0 as far as the target
// can tell, and its size is the least move (to a factor of 2) that the target registers: the scale
// on which the target depends on it, in whatever units it is written. The change is told against
// the target's value at the point or, for a variable started at 0 or where the target is 0 at the
// point, against the target's size there (target_size_). A variable started away from 0 is never
// sized below kCheckFloorShare of the start's magnitude where the target has fallen below its
// value at the start. Where nothing tells a size, the variable's magnitude, or 1 at 0, stands for it.
double PointCheck::own_size(int j)
{
    const double magnitude = std::fabs(x_(j));
    const bool from_zero = start_(j) == 0.0;
    // The start's floor stands for a scale only where the target has fallen below its size at the
    // start (towards a minimum of 0 that may lie at 0); beside a pole at 0, where it has risen far
    // beyond it, the point's own magnitude is the scale.
    const bool fallen = std::fabs(f_) < std::fabs(f_start_);
    const double floor = from_zero || !fallen ? 0.0 : kCheckFloorShare * std::fabs(start_(j));
    const double reference = from_zero || f_ == 0.0 ? target_size_ : 0.0;
    const double own = std::max(magnitude, floor);
    const double none = own > 0.0 ? own : 1.0;
    // Where the target is 0 at the point and the start alike, no change is small or large against
    // its size: the scale is where it stops changing in proportion to the move instead (a slope's
    // length against its curvature).
    const bool no_size = f_ == 0.0 && reference == 0.0;
    const auto tells = [&](double step) { return no_size ? curves(j, step) : registers(j, step, reference); };
    if (own > 0.0 && tells(own))
        return own;
    // Moves down to 2^-512, whose squares are still numbers: a target that only some power of
    // them would show is scale-free for the check.
    int low = own > 0.0 ? std::ilogb(own) : -std::numeric_limits<double>::max_exponent / 2;
    // Told by a move however small (a target that curves at every scale, as a quadratic form
    // at its 0 does): that tells no size either.
    if (no_size && own == 0.0 && tells(std::ldexp(1.0, low)))
        return none;
    // Up in strides of 2^32 to the first move that tells (moves far beyond it may overflow the
    // target, which tells nothing), then halving the stride.
    constexpr int kStride = 32;
    const int top = std::numeric_limits<double>::max_exponent - 2;
    int high = low;
    bool told = false;
    while (!told && high < top) {
        high = std::min(high + kStride, top);
        told = tells(std::ldexp(1.0, high));
    }
    if (!told)
        return none;
    low = std::max(low, high - kStride);
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (tells(std::ldexp(1.0, middle)) ? high : low) = middle;
    }
    return std::max(own, std::ldexp(1.0, high));
}

// Whether the target registers a move of variable j by step either way from the point: a change
// beyond kZeroSizeShare of the larger of the values and reference. A move to where the target
// cannot be evaluated or is no finite number tells nothing.
bool PointCheck::registers(int j, double step, double reference)
{
    const OptTargetBeside beside = opt_target_beside(x_, j, step);
    for (const double value : {beside.plus, beside.minus})
        if (!std::isnan(value) &&
            std::fabs(value - f_) > kZeroSizeShare * std::max({std::fabs(value), std::fabs(f_), reference}))
            return true;
    return false;
}

// Whether the target, 0 at the point, changes out of proportion to a move of variable j by step
// either way: by more than kZeroSizeShare of the larger change, at one step and at two.
bool PointCheck::curves(int j, double step)
{
    const OptTargetBeside one = opt_target_beside(x_, j, step);
    const OptTargetBeside two = opt_target_beside(x_, j, 2.0 * step);
    for (const auto& [at_one, at_two] : {std::pair{one.plus, two.plus}, std::pair{one.minus, two.minus}})
        if (!std::isnan(at_one) && !std::isnan(at_two) &&
            std::fabs(at_two - 2.0 * at_one) > kZeroSizeShare * std::max(std::fabs(at_two), std::fabs(at_one)))
            return true;
    return false;
}

// Along each variable, at one, two and four probe steps: the fourth difference tells the target's
// own rounding where it is larger than that of its digits. Rounding keeps its size when the steps
// double; a smooth target's fourth difference grows sixteenfold, and one whose structure is far
// finer than the steps grows as fast or faster: that is no rounding. The second differences tell a
// kink within the probe step (on_a_kink_). False where a probe cannot be evaluated.
bool PointCheck::measure_rounding()
{
    up_.redim(n_);
    down_.redim(n_);
    for (int j = 1; j <= n_; ++j) {
        const Vec axis = unit(j);
        up_(j) = along(axis, 1.0);
        down_(j) = along(axis, -1.0);
        const double up2 = along(axis, 2.0);
        const double down2 = along(axis, -2.0);
        const double up4 = along(axis, 4.0);
        const double down4 = along(axis, -4.0);
        if (failed_) {
            judgement_ = unverifiable(axis);
            return false;
        }
        // A smooth target's second difference grows fourfold when the steps double; one with a
        // kink within the probe step grows about twofold: linearly, as the kink's two slopes make it.
        const double second = up_(j) + down_(j) - 2.0 * f_;
        const double second_wide = up2 + down2 - 2.0 * f_;
        on_a_kink_ = on_a_kink_ || (second > allowance(f_, std::max(up2, down2)) && second_wide < 3.0 * second);
        const double fourth = up2 - 4.0 * up_(j) + 6.0 * f_ - 4.0 * down_(j) + down2;
        const double fourth_wide = up4 - 4.0 * up2 + 6.0 * f_ - 4.0 * down2 + down4;
        // Within the rounding the five values it combines (weighted up to 6) carry themselves, it
        // is their own rounding, larger than the point's where they are larger; beyond it, and
        // keeping its size at finer steps, the target loses digits inside.
        const double values_rounding = rounding::kFourthDifferenceUlps * rounding::kEps *
                                       std::max({std::fabs(f_), std::fabs(up2), std::fabs(down2)});
        if (std::fabs(fourth_wide) < kNoiseGrowth * std::fabs(fourth)) {
            const bool digits_lost = std::fabs(fourth) > values_rounding && rounding_at_fine_steps(axis, fourth);
            if (digits_lost || std::fabs(fourth) <= values_rounding)
                noise_ = std::max(noise_, std::fabs(fourth) / kNoiseFromFourthDifference);
            digits_lost_ = digits_lost_ || digits_lost;
        }
    }
    noisy_ = digits_lost_ && noise_ > rounding::value_rounding(f_);
    allow_for_the_terms();
    return true;
}

// The rounding of the terms the target is computed from, where it exceeds that of the target's
// value: beside a removable 0/0 (x/(exp(x) - 1), (1 - cos(x))/x^2 near 0) the value rounds by
// units of its terms, which do not cancel there, and a change of the target smaller than that is
// noise even where the probes happen to read it smoothly (a difference quotient of exp(x) - 1
// over steps far finer than x reads a steady slope of its rounding). Readings within it are level:
// the check looks further until a change stands out of it, and a point that reads level within
// it further than the vertex tolerance is told as rounding-limited, never shown with digits that
// are noise.
void PointCheck::allow_for_the_terms()
{
    const double terms = rounding::term_rounding(opt_term_size(x_));
    if (!(terms > noise_) || !(terms > kTermsLoseDigits * rounding::value_rounding(f_)))
        return;
    noise_ = terms;
    noisy_ = true;
}

// Whether a fourth difference over the probe steps along direction that keeps its size as the
// steps double is the target's rounding: rounding keeps its size at steps far finer too, while
// a kink (abs, a switch) within the probe steps gives one that shrinks with the steps, by 16
// and 64 times at steps 16 and 64 times finer, and smooth structure one that shrinks faster.
bool PointCheck::rounding_at_fine_steps(const Vec& direction, double fourth)
{
    double finest = 0.0;
    for (const double d : {1.0 / 16.0, 1.0 / 64.0}) {
        const double fine = along(direction, 2.0 * d) - 4.0 * along(direction, d) + 6.0 * f_ -
                            4.0 * along(direction, -d) + along(direction, -2.0 * d);
        finest = std::max(finest, std::fabs(fine));
    }
    return !failed_ && kNoiseGrowth * finest >= std::fabs(fourth);
}

// The first variable whose probe steps either way from the point reach across a pole or an edge
// of the problem's pole factors; 0 where none does.
int PointCheck::probes_across_a_pole() const
{
    for (int j = 1; j <= n_; ++j)
        for (const double side : {1.0, -1.0})
            if (opt_pole_between(poles_, x_, step_point(unit(j, side), 1.0), n_))
                return j;
    return 0;
}

}  // namespace kes::opt_end
