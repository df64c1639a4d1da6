#include "numerics/NR_OptWall.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "expr/basParse.h"
#include "numerics/BracketedMinimum.h"
#include "numerics/RoundingScales.h"

namespace kes {

namespace {

// Slopes by differences are good to far better than this fraction; a convex target's own slopes
// never fall short by more.
constexpr double kSlopeTolerance = 1e-6;
// A bend of the samples this many times their median bend stands out: over a smooth step the
// target's curvature varies far less between eighths of it.
constexpr double kStandingOut = 4.0;
// A rise above both ends is a wall once it is this many times the step's own scale of values.
constexpr double kWallHeight = 4.0;
// Halvings spent where the target bends most: 40 narrow a stretch to 1e-12 of the step, and a
// pole's rise grows past any height long before that.
constexpr int kHalvingBudget = 40;
// A halving over a smooth stretch changes the sharpest bend by less than this factor (it settles
// to the target's curvature); beside a pole it grows fourfold or more. After this many smooth
// halvings in a row the step is smooth.
constexpr double kBendGrowth = 1.5;
constexpr int kSmoothHalvings = 3;
// Samples spent following a rise above both ends up to its top: golden sections shrink its
// bracket 4e-9 times in 40. Within a millionth of the step the rise of a smooth hump
// has levelled off, while a pole's has grown a million times past where the climb began.
constexpr int kClimbBudget = 40;
constexpr double kClimbResolution = 1e-6;

struct Sample {
    double t;
    double f;
};

bool known(double value)
{
    return std::isfinite(value);
}

// The rounding of two values of the target, of those that are numbers.
double rounding_of(double a, double b)
{
    return rounding::pair_rounding(known(a) ? a : 0.0, known(b) ? b : 0.0);
}

// The scatter of two values of the target that tells nothing of a wall.
double scatter_of(double a, double b)
{
    return rounding::kTargetScatter * std::max(known(a) ? std::fabs(a) : 0.0, known(b) ? std::fabs(b) : 0.0);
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
    WallSearch(const OptPoles& poles, const OptStep& step)
        : step_(step), sampler_(step.from, step.to, step.n), reader_(poles, sampler_),
          top_(std::max(step.f_from, step.f_to)),
          scatter_(scatter_of(step.f_from, step.f_to))
    {
        samples_.push_back({0.0, step.f_from});
        samples_.push_back({1.0, step.f_to});
    }

    // Whether a wall stands between the ends, looked for everywhere along the step.
    bool run()
    {
        if (across_sign_changes())
            return true;
        // The middle, the quarters and the eighths: a pole's rise spans a good part of the way to
        // it, and a wall's top stands above both ends.
        for (const double t : {0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875}) {
            double value = 0.0;
            if (!sample_at(t, value))
                return true;
        }
        // A sample above both its neighbours stands on a hump, or beside a pole.
        if (climb())
            return true;
        // A pole the samples straddle, or whose rise they missed, bends them far more than the
        // target bends elsewhere.
        bool wall = false;
        if (follow_bends(wall))
            return wall;
        return climb();
    }

    // Whether the target rises to a wall, or has a pole or an edge, where one of the problem's pole
    // factors marks one along the step (PoleReader::any_pole).
    bool across_sign_changes()
    {
        const double size = std::max(known(step_.f_from) ? std::fabs(step_.f_from) : 0.0,
                                     known(step_.f_to) ? std::fabs(step_.f_to) : 0.0);
        return reader_.any_pole([this](double value) { return walled(value); }, {top_, size});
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

    // The highest sample between the ends that stands above both its neighbours beyond scatter,
    // kNone where none does.
    std::size_t highest_hump() const
    {
        std::size_t highest = kNone;
        for (std::size_t i = 1; i + 1 < samples_.size(); ++i)
            if (samples_[i].f > std::max(samples_[i - 1].f, samples_[i + 1].f) + scatter_ &&
                (highest == kNone || samples_[i].f > samples_[highest].f))
                highest = i;
        return highest;
    }

    // The bend of the sampled target at sample i between the ends: its second divided difference,
    // which over a smooth stretch is about the target's second derivative, whatever the spacing,
    // and beside a pole grows without bound as the samples close in on it.
    double bend(std::size_t i) const
    {
        const Sample& a = samples_[i - 1];
        const Sample& b = samples_[i];
        const Sample& c = samples_[i + 1];
        return std::fabs(2.0 * ((c.f - b.f) / (c.t - b.t) - (b.f - a.f) / (b.t - a.t)) / (c.t - a.t));
    }

    // The sample between the ends where the target bends most, its bend and the median bend.
    std::size_t sharpest_bend(double& sharpest, double& median) const
    {
        std::vector<double> bends;
        std::size_t at = kNone;
        sharpest = 0.0;
        for (std::size_t i = 1; i + 1 < samples_.size(); ++i) {
            bends.push_back(bend(i));
            if (!(bends.back() <= sharpest)) {
                sharpest = bends.back();
                at = i;
            }
        }
        const auto middle = bends.begin() + static_cast<std::ptrdiff_t>(bends.size() / 2);
        std::nth_element(bends.begin(), middle, bends.end());
        median = *middle;
        return at;
    }

    // Where the target bends at one sample far more than it does typically, and by more than its
    // scatter over the eighths, the samples are refined there: the stretch beside that sample over
    // which the target changes more is halved, again and again. Over a smooth stretch the bend
    // settles to the target's curvature, and the halving stops after a few such; beside a pole it
    // keeps growing as the samples close in on it, and they rise above both ends (an odd pole's
    // fall from above to below both ends bends the samples beside it as much). True when decided:
    // wall is then whether a sample rose a wall's height above both ends, or could not be
    // evaluated.
    bool follow_bends(bool& wall)
    {
        double sharpest = 0.0;
        double median = 0.0;
        std::size_t at = sharpest_bend(sharpest, median);
        if (at == kNone || !(sharpest > kStandingOut * median) || !(sharpest / 512.0 > scatter_))
            return true;
        int smooth_halvings = 0;
        for (int k = 0; k < kHalvingBudget && smooth_halvings < kSmoothHalvings; ++k) {
            const std::size_t stretch = change(at - 1) > change(at) ? at - 1 : at;
            const double t = 0.5 * (samples_[stretch].t + samples_[stretch + 1].t);
            if (samples_[stretch + 1].t - samples_[stretch].t <= rounding::kFinestMove)
                break;
            double value = 0.0;
            if (!add(t, value) || walled(value)) {
                wall = true;
                return true;
            }
            if (above(value))
                return false;
            const double before = sharpest;
            at = sharpest_bend(sharpest, median);
            smooth_halvings = sharpest <= kBendGrowth * before ? smooth_halvings + 1 : 0;
        }
        for (std::size_t j = 1; j + 1 < samples_.size(); ++j)
            if (above(samples_[j].f))
                return false;
        return true;
    }

    // Up from the highest sample that stands above its neighbours, by golden sections within them
    // (bracketed_minimum of the negated target), for as long as the rise keeps below a wall's
    // height and the bracket is wider than kClimbResolution: a smooth hump levels off below it, a
    // pole's rise does not. A point where the target cannot be evaluated on the way up is a wall.
    bool climb()
    {
        const std::size_t highest = highest_hump();
        if (highest == kNone)
            return false;
        const auto below = [this](double t) {
            double value = 0.0;
            return sampler_.at(t, value) ? -value : std::nan("");
        };
        const auto negated = [this](std::size_t i) { return SearchPoint{samples_[i].t, -samples_[i].f}; };
        const auto unevaluable = [](const Bracket& bracket) { return bracket.trials > 0 && std::isnan(bracket.last.f); };
        const auto enough = [&](const Bracket& bracket) {
            return unevaluable(bracket) || walled(-bracket.best.f) || bracket.width() <= kClimbResolution;
        };
        const Bracket top = bracketed_minimum(below, {negated(highest - 1), negated(highest), negated(highest + 1)},
                                              enough, kClimbBudget, BracketTrials::golden_sections);
        return unevaluable(top) || walled(-top.best.f);
    }

    const OptStep& step_;
    SegmentSampler sampler_;
    PoleReader reader_;
    std::vector<Sample> samples_;
    const double top_;
    const double scatter_;
    double height_ = -1.0;  // until height() is first asked
};

}  // namespace

bool opt_wall_between(const OptPoles& poles, const OptStep& step, OptWallLook look)
{
    // A far end level with the near one within rounding leads nowhere.
    if (!(step.f_to < step.f_from - rounding_of(step.f_from, step.f_to)))
        return false;
    // A step over which the target looks convex can still cross a pole where a pole factor changes
    // sign (the far side of a/(x - 3) + b*x^2 rises away from it too), or a gap in the domain;
    // most cross none, and a target without pole factors is never looked at there. So is a far
    // end lower by no more than the target's scatter: a target that loses digits scatters so
    // anywhere, but a pole far from 0 (x^2 + 1/(x - 1e8)^2) may have its whole structure there.
    const bool within_scatter = !(step.f_to < step.f_from - scatter_of(step.f_from, step.f_to));
    const bool only_at_poles = within_scatter || look == OptWallLook::at_poles ||
                               (look == OptWallLook::where_not_convex && looks_convex(step));
    if (only_at_poles && poles.factors.empty())
        return false;
    const SideEvaluation side;
    WallSearch search(poles, step);
    return only_at_poles ? search.across_sign_changes() : search.run();
}

}  // namespace kes
