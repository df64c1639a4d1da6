#pragma once
// How far one step of an iterative method may go from the point it is at: one rule for every
// method that bounds its steps (the Newton and Broyden solvers' line searches and plain Newton
// steps, the constrained solver's damping, the variable-metric minimiser's line search).
//
// The bound starts from the size of the guess, but a guess is no evidence of how far away the
// answer lies: a guess of 0 or 1 is most often just a default, and an answer a million away in the
// problem's units would take ten thousand steps of a bound of 100. So the bound grows tenfold while
// steps keep reaching it: steps cut to it, taken whole (the method found nothing to shorten them
// for), each going the same way as the one before (their directions within 60 degrees). A run
// walking steadily towards something far away gets there in a few steps more, whatever the shape
// of the way (a Newton step from below a far root of a concave function grows as the run nears it,
// one of a convex function shrinks); a run whose cut steps are shortened, rejected or turned about
// (a model that wanders among poles) keeps its bound.
//
// How many such steps in a row it takes is the evidence each method needs. The minimiser's bound
// grows after one: a target that falls without bound is caught by its test of a run going astray.
// A root finder's grows after two: its merit keeps falling along an asymptote with nothing to stop
// it, and its first step from a guess where the Jacobian is singular may be a jump to anywhere,
// which one more step the same way tells from a walk.

#include <cmath>

#include "numerics/NR_Checked.h"
#include "numerics/NR_Types.h"

namespace kes {

// The length of v(1..n), also where the sum of its squares goes beyond the range of numbers (it is
// then measured against its largest element).
inline double step_length(const Vec& v, int n)
{
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum += v(i) * v(i);
    if (!std::isinf(sum))
        return std::sqrt(check_finite(sum));
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::fmax(largest, std::fabs(v(i)));
    double scaled = 0.0;
    for (int i = 1; i <= n; ++i)
        scaled += (v(i) / largest) * (v(i) / largest);
    return largest * std::sqrt(scaled);
}

// Whether the step from `from` to `to` is the whole of `step`, to the bit.
inline bool taken_whole(const Vec& from, const Vec& to, const Vec& step, int n)
{
    for (int i = 1; i <= n; ++i)
        if (to(i) != from(i) + step(i))
            return false;
    return true;
}

class StepBound {
public:
    // How much longer than the guess's size a step may be at first.
    static constexpr double kStartFactor = 100.0;
    // How much the bound grows each time steps keep reaching it.
    static constexpr double kGrowth = 10.0;
    // Two steps go the same way when the cosine of the angle between them is at least this.
    static constexpr double kSameWay = 0.5;
    // Steps in a row that must reach the bound before it grows: a root finder's and the minimiser's.
    static constexpr int kRootFinderSteps = 2;
    static constexpr int kMinimiserSteps = 1;

    // A bound of `length` that grows after `steps_in_a_row` steps reach it.
    StepBound(double length, int steps_in_a_row) : length_(length), steps_in_a_row_(steps_in_a_row) {}

    // The bound of a run from x(1..n) whose variables each count as at least `floor` large:
    // kStartFactor times the larger of |x| and n floor, which is the bound of 100 n of variables of
    // size 1 made to follow their own sizes.
    static StepBound from_start(const Vec& x, int n, double floor, int steps_in_a_row)
    {
        double sum = 0.0;
        for (int i = 1; i <= n; ++i)
            sum += x(i) * x(i);
        const double length = std::sqrt(check_finite(sum));
        return StepBound(kStartFactor * (length > n * floor ? length : n * floor), steps_in_a_row);
    }

    double length() const { return length_; }

    // Whether a step of this length goes beyond the bound, to be cut to it.
    bool cuts(double step_length) const { return step_length > length_; }

    // After a step (1..n, as taken): whether it was cut to the bound and then taken whole.
    void taken(bool cut_and_whole, const Vec& step, int n)
    {
        if (!cut_and_whole) {
            in_a_row_ = 0;
            return;
        }
        const double length = step_length(step, n);
        double along = 0.0;
        if (in_a_row_ > 0)
            for (int i = 1; i <= n; ++i)
                along += step(i) * last_cut_(i);
        in_a_row_ = in_a_row_ > 0 && along >= kSameWay * length * last_cut_length_ ? in_a_row_ + 1 : 1;
        if (in_a_row_ >= steps_in_a_row_)
            length_ *= kGrowth;
        last_cut_ = step;
        last_cut_length_ = length;
    }

private:
    double length_;
    int steps_in_a_row_;
    int in_a_row_ = 0;              // steps reaching the bound in a row, up to the last one
    Vec last_cut_;                  // the last of them
    double last_cut_length_ = 0.0;  // its length
};

}  // namespace kes
