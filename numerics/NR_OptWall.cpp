#include "numerics/NR_OptWall.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"

namespace kes {

long long opt_wall_evaluations = 0;

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// Two values differ beyond rounding when they differ by more than this many units in the last
// place of the larger (as the end check of the minimisers counts them).
constexpr double kRoundingUlps = 16.0;
// The values of a target that loses digits inside (a sum of squares of small residuals, a
// difference of nearly equal terms) scatter by far more than that. A wall stands clear of any such
// scatter: values that differ by less than this fraction of the larger tell nothing of one.
constexpr double kScatter = 1e-9;
// Slopes by differences are good to far better than this fraction; a convex target's own slopes
// never fall short by more.
constexpr double kSlopeTolerance = 1e-6;
// A change between neighbouring samples this many times the mean of its neighbours' stands out:
// over a smooth step the changes between eighths of it vary as gradually as its slope does.
constexpr double kStandingOut = 2.5;
// The sample short of where a variable changes sign along the step, as a fraction of the way there.
constexpr double kBesideTheSign = 1e-6;
// A rise above both ends is a wall once it is this many times the step's own scale of values.
constexpr double kWallHeight = 4.0;
// Halvings spent on the stretches where the target changes most: 40 narrow a stretch to 1e-12 of
// the step, and a pole's rise grows past any height long before that.
constexpr int kHalvingBudget = 40;
// A halving over a smooth stretch leaves each half with at most this much of the whole's change
// (a straight stretch half of it); after this many such halvings in a row the step is smooth.
constexpr double kSmoothShrink = 0.75;
constexpr int kSmoothHalvings = 3;
// Samples spent following a rise above both ends up to its top: golden sections shrink its
// bracket 4e-9 times in 40.
constexpr int kClimbBudget = 40;
constexpr double kGolden = 0.3819660112501051;

struct Sample {
    double t;
    double f;
};

// The target at fractions of the step, each evaluation on its own: a point where the target
// cannot be evaluated is told and leaves nothing behind for the next.
class StepSampler {
public:
    explicit StepSampler(const OptStep& step) : step_(step), point_(step.n) {}

    bool at(double t, double& value)
    {
        for (int i = 1; i <= step_.n; ++i)
            point_(i) = step_.from(i) + t * (step_.to(i) - step_.from(i));
        ++opt_wall_evaluations;
        value = opt_func(point_);
        if (eval_error_reported || std::isnan(value)) {
            eval_error_reported = false;
            eval_error_message.clear();
            eval_error_values.clear();
            return false;
        }
        return true;
    }

private:
    const OptStep& step_;
    Vec point_;
};

bool known(double value)
{
    return std::isfinite(value);
}

// The rounding of two values of the target, of those that are numbers.
double rounding_of(double a, double b)
{
    return kRoundingUlps * kEps * std::max(known(a) ? std::fabs(a) : 0.0, known(b) ? std::fabs(b) : 0.0);
}

// The scatter of two values of the target that tells nothing of a wall.
double scatter_of(double a, double b)
{
    return kScatter * std::max(known(a) ? std::fabs(a) : 0.0, known(b) ? std::fabs(b) : 0.0);
}

// Whether the ends' values and slopes are those of a target that curves up along the step: each
// end above the tangent at the other, the slope rising. Unknown slopes prove nothing.
bool looks_convex(const OptStep& s)
{
    if (!known(s.f_from) || !known(s.f_to) || !known(s.slope_from))
        return false;
    const double values = rounding_of(s.f_from, s.f_to);
    const double slopes =
        kSlopeTolerance * (std::fabs(s.slope_from) + (known(s.slope_to) ? std::fabs(s.slope_to) : 0.0));
    const double allowance = values + slopes;
    if (s.f_to < s.f_from + s.slope_from - allowance)
        return false;
    if (!known(s.slope_to))
        return true;
    return s.f_from >= s.f_to - s.slope_to - allowance && s.slope_to >= s.slope_from - slopes;
}

class WallSearch {
public:
    explicit WallSearch(const OptStep& step)
        : step_(step), sampler_(step), top_(std::max(step.f_from, step.f_to)),
          scatter_(scatter_of(step.f_from, step.f_to))
    {
        samples_.push_back({0.0, step.f_from});
        samples_.push_back({1.0, step.f_to});
    }

    // Whether a wall stands between the ends, looked for everywhere along the step.
    bool run()
    {
        bool wall = false;
        if (beside_sign_changes(wall))
            return wall;
        // The middle, the quarters and the eighths: a pole's rise spans a good part of the way to
        // it, and a wall's top stands above both ends.
        for (const double t : {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875}) {
            double value = 0.0;
            if (!sample_at(t, value))
                return true;
            if (above(value))
                return climb();
        }
        // None rises above them; but across an odd pole the target falls from above to below
        // both, by far more than across the stretches beside it.
        const std::size_t jump = standing_out();
        if (jump == kNone)
            return false;
        if (follow_jump(jump, wall))
            return wall;
        return climb();
    }

    // Whether the target rises to a wall just short of where a variable changes sign along the
    // step: a term a/x has its pole there. True when decided, with wall its verdict.
    bool beside_sign_changes(bool& wall)
    {
        for (int j = 1; j <= step_.n; ++j) {
            const double from = step_.from(j);
            const double to = step_.to(j);
            if (!((from > 0.0 && to < 0.0) || (from < 0.0 && to > 0.0)))
                continue;
            double value = 0.0;
            if (!add(from / (from - to) * (1.0 - kBesideTheSign), value)) {
                wall = true;
                return true;
            }
            if (above(value)) {
                wall = climb();
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    bool above(double value) const { return value > top_ + scatter_; }
    bool walled(double value) { return !(value - top_ <= height()); }

    // How far above both ends a wall rises: kWallHeight times the step's own scale of values, the
    // fall from one end to the other or, where smaller, the fall the near end's slope promises over
    // the step (a far end beside a pole can be lower by any amount). Where that slope is not known,
    // the fall over the first eighth of the step, eight times over, stands for it.
    double height()
    {
        if (height_ < 0.0) {
            double near_fall = std::fabs(step_.slope_from);
            if (!known(near_fall)) {
                double eighth = 0.0;
                // Where it cannot be evaluated there, the step crosses a gap in the domain: any rise
                // makes a wall.
                near_fall = sample_at(0.125, eighth) ? 8.0 * std::fabs(eighth - step_.f_from) : 0.0;
            }
            height_ = kWallHeight * std::min(std::fabs(step_.f_from - step_.f_to), near_fall) + scatter_;
        }
        return height_;
    }

    // The target at t, sampled once.
    bool sample_at(double t, double& value)
    {
        for (const Sample& s : samples_)
            if (s.t == t) {
                value = s.f;
                return true;
            }
        return add(t, value);
    }
    double change(std::size_t i) const { return std::fabs(samples_[i + 1].f - samples_[i].f); }

    // Samples t, kept in order; false where the target cannot be evaluated there.
    bool add(double t, double& value)
    {
        if (!sampler_.at(t, value))
            return false;
        const auto at = std::lower_bound(samples_.begin(), samples_.end(), t,
                                         [](const Sample& s, double u) { return s.t < u; });
        samples_.insert(at, {t, value});
        return true;
    }

    // The stretch between neighbouring samples (by its first) whose change stands out most against
    // the mean of its neighbours' changes, kNone where none stands out kStandingOut times.
    std::size_t standing_out() const
    {
        std::size_t most = kNone;
        double most_ratio = kStandingOut;
        const std::size_t stretches = samples_.size() - 1;
        for (std::size_t i = 0; i < stretches; ++i) {
            double beside = 0.0;
            int count = 0;
            if (i > 0) {
                beside += change(i - 1);
                ++count;
            }
            if (i + 1 < stretches) {
                beside += change(i + 1);
                ++count;
            }
            const double ratio = change(i) / (beside / count + scatter_);
            if (!(ratio <= most_ratio)) {
                most_ratio = ratio;
                most = i;
            }
        }
        return most;
    }

    // Halves the stretch starting at sample i, then the half over which the target changes more,
    // and so on. Over a smooth stretch the larger half changes by little more than half the whole,
    // and the halving stops after a few such; across a pole the half holding it changes as much or
    // more, and the samples beside the pole rise without bound. True when decided: wall is then
    // whether one rose a wall's height above both ends, or could not be evaluated.
    bool follow_jump(std::size_t i, bool& wall)
    {
        Sample l = samples_[i];
        Sample r = samples_[i + 1];
        int smooth_halvings = 0;
        for (int k = 0; k < kHalvingBudget && smooth_halvings < kSmoothHalvings; ++k) {
            const double jump = std::fabs(r.f - l.f);
            if (!(jump > scatter_) || r.t - l.t <= 4.0 * kEps)
                break;
            const Sample m{0.5 * (l.t + r.t), 0.0};
            double value = 0.0;
            if (!add(m.t, value) || walled(value)) {
                wall = true;
                return true;
            }
            const double left = std::fabs(value - l.f);
            const double right = std::fabs(r.f - value);
            smooth_halvings = std::max(left, right) <= kSmoothShrink * jump ? smooth_halvings + 1 : 0;
            if (left > right)
                r = {m.t, value};
            else
                l = {m.t, value};
        }
        // Without a sample above both ends there is nothing to climb.
        for (std::size_t j = 1; j + 1 < samples_.size(); ++j)
            if (above(samples_[j].f))
                return false;
        return true;
    }

    // From the highest sample, golden sections within its neighbours, for as long as the rise
    // keeps below a wall's height and the bracket can still shrink: a smooth hump levels off
    // below it, a pole's rise does not.
    bool climb()
    {
        const auto highest = std::max_element(samples_.begin() + 1, samples_.end() - 1,
                                              [](const Sample& a, const Sample& b) { return a.f < b.f; });
        Sample l = *(highest - 1);
        Sample m = *highest;
        Sample r = *(highest + 1);
        for (int k = 0; k < kClimbBudget; ++k) {
            if (walled(m.f))
                return true;
            if (r.t - l.t <= 4.0 * kEps)
                return false;
            const bool right = r.t - m.t > m.t - l.t;
            const double u = right ? m.t + kGolden * (r.t - m.t) : m.t - kGolden * (m.t - l.t);
            double fu = 0.0;
            if (!sampler_.at(u, fu))
                return true;
            if (fu > m.f) {
                (right ? l : r) = m;
                m = {u, fu};
            } else {
                (right ? r : l) = {u, fu};
            }
        }
        return walled(m.f);
    }

    const OptStep& step_;
    StepSampler sampler_;
    std::vector<Sample> samples_;
    const double top_;
    const double scatter_;
    double height_ = -1.0;  // until height() is first asked
};

}  // namespace

bool opt_wall_between(const OptStep& step, OptWallLook look)
{
    // A far end level with the near one within the target's scatter leads nowhere: the fall beyond
    // a pole is far larger.
    if (!(step.f_to < step.f_from - scatter_of(step.f_from, step.f_to)))
        return false;
    const SideEvaluation side;
    WallSearch search(step);
    if (look == OptWallLook::where_not_convex && looks_convex(step)) {
        // A step over which the target looks convex can still cross a pole where a variable
        // changes sign (the far side of a/x + b*x rises away from it too).
        bool wall = false;
        return search.beside_sign_changes(wall) && wall;
    }
    return search.run();
}

}  // namespace kes
