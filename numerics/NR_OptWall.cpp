#include "numerics/NR_OptWall.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_OPT.h"

namespace kes {

long long opt_wall_evaluations = 0;

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// The values of a target that loses digits inside (a sum of squares of small residuals, a
// difference of nearly equal terms) scatter by far more than their rounding (rounding::kValueUlps).
// A wall stands clear of any such scatter: values that differ by less than this fraction of the
// larger tell nothing of one.
constexpr double kScatter = 1e-9;
// Slopes by differences are good to far better than this fraction; a convex target's own slopes
// never fall short by more.
constexpr double kSlopeTolerance = 1e-6;
// A bend of the samples this many times their median bend stands out: over a smooth step the
// target's curvature varies far less between eighths of it.
constexpr double kStandingOut = 4.0;
// Halvings of the way to where a pole factor changes sign: 60 reach the rounding of any step.
constexpr int kZeroHalvings = 60;
// The sample short of where a variable changes sign along the step, as a fraction of the way there.
constexpr double kBesideTheSign = 1e-6;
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
// bracket 4e-9 times in 40. Within a millionth of the step the rise of a smooth hump has levelled
// off, while a pole's has grown a million times past where the climb began.
constexpr int kClimbBudget = 40;
constexpr double kClimbResolution = 1e-6;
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
            forget_eval_failure();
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
    return rounding::pair_rounding(known(a) ? a : 0.0, known(b) ? b : 0.0);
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

// A factor of a denominator of the problem, or of the argument of a root or a logarithm: where its
// value changes sign, the target has a pole (or at least a division by zero, unless its numerator
// vanishes there too) or the edge of its domain.
struct PoleFactor {
    ParseTree* tree;
    int node;
};

// The factors of the sub-tree at node whose sign decides where it is 0: those of a product, the
// base of a power with a number for exponent, the argument of a root or of abs, else the node.
void add_factors(ParseTree& tree, int node, std::vector<PoleFactor>& factors)
{
    if (node < 1 || node > kMaxNodes)
        return;
    const ParseNode& at = tree.nodes[node];
    if (at.arity == 0 && at.is_number)
        return;
    if (at.arity == 2 && at.code == NodeCode::Multiply) {
        add_factors(tree, at.child1, factors);
        add_factors(tree, at.child2, factors);
        return;
    }
    if (at.arity == 2 && at.code == NodeCode::Power && tree.nodes[at.child2].arity == 0 &&
        tree.nodes[at.child2].is_number) {
        add_factors(tree, at.child1, factors);
        return;
    }
    if (at.arity == 1 && (at.code == NodeCode::Sqrt || at.code == NodeCode::Cbrt || at.code == NodeCode::Abs)) {
        add_factors(tree, at.child1, factors);
        return;
    }
    factors.push_back({&tree, node});
}

// Every pole factor of the sub-tree at node: of the divisor of a division, of the base of a power
// to a negative number, of the argument of a function that divides by a sine or its like (cosec x,
// cotan x and their hyperbolic kin have a pole at 0), of the argument of a root or a logarithm.
void add_pole_factors(ParseTree& tree, int node, std::vector<PoleFactor>& factors)
{
    if (node < 1 || node > kMaxNodes)
        return;
    const ParseNode& at = tree.nodes[node];
    if (at.arity == 2 && at.code == NodeCode::Divide)
        add_factors(tree, at.child2, factors);
    if (at.arity == 2 && at.code == NodeCode::Power && tree.nodes[at.child2].arity == 0 &&
        tree.nodes[at.child2].is_number && tree.nodes[at.child2].value < 0.0)
        add_factors(tree, at.child1, factors);
    if (at.arity == 1 && (at.code == NodeCode::Cosec || at.code == NodeCode::Cotan || at.code == NodeCode::Cosech ||
                          at.code == NodeCode::Coth || at.code == NodeCode::Sqrt || at.code == NodeCode::Ln ||
                          at.code == NodeCode::Log))
        add_factors(tree, at.child1, factors);
    if (at.arity >= 1)
        add_pole_factors(tree, at.child1, factors);
    if (at.arity >= 2)
        add_pole_factors(tree, at.child2, factors);
    if (at.arity >= 3)
        add_pole_factors(tree, at.child3, factors);
}

// Where the problem can have poles or edges of its domain: the pole factors of its explicit
// equations and its target, and the decision variables they depend on (directly or through
// explicit variables). Found once per solve: the trees do not change while a minimiser runs.
struct ProblemPoles {
    bool found = false;
    std::vector<PoleFactor> factors;
    std::vector<bool> in_a_factor;  // by decision variable, 1..n
};
ProblemPoles poles;

const ProblemPoles& problem_poles()
{
    if (poles.found)
        return poles;
    poles.factors.clear();
    for (int j = 1; j <= opt_explicit_count; ++j)
        add_pole_factors(opt_explicit_trees(j), 1, poles.factors);
    add_pole_factors(opt_target_tree, 1, poles.factors);
    // The names the factors read, and those the explicit variables among them read in turn.
    std::vector<std::string> names;
    const auto read = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        return false;
    };
    for (const PoleFactor& factor : poles.factors)
        any_variable(*factor.tree, factor.node, read);
    for (std::size_t k = 0; k < names.size(); ++k)
        for (int j = 1; j <= opt_explicit_count; ++j)
            if (opt_explicit_names(j) == names[k])
                any_variable(opt_explicit_trees(j), 1, read);
    poles.in_a_factor.assign(static_cast<std::size_t>(opt_var_count + 1), false);
    for (int k = 1; k <= opt_var_count; ++k)
        poles.in_a_factor[static_cast<std::size_t>(k)] =
            std::find(names.begin(), names.end(), opt_var_names(k)) != names.end();
    poles.found = true;
    return poles;
}

// The value of a factor at the point the problem's variable table was last evaluated at; NaN where
// it cannot be evaluated.
double factor_value(const PoleFactor& factor)
{
    std::string message;
    const double value = evaluate_tree(*factor.tree, factor.node, opt_parser, message);
    if (eval_error_reported) {
        forget_eval_failure();
        return std::nan("");
    }
    return value;
}

// Whether variable j changes sign along the step and a pole factor depends on it.
bool crosses_pole_variable_sign(const OptStep& step, int j)
{
    const double from = step.from(j);
    const double to = step.to(j);
    if (!((from > 0.0 && to < 0.0) || (from < 0.0 && to > 0.0)))
        return false;
    const std::vector<bool>& in_a_factor = problem_poles().in_a_factor;
    return j < static_cast<int>(in_a_factor.size()) && in_a_factor[static_cast<std::size_t>(j)];
}

bool crosses_a_pole_variable_sign(const OptStep& step)
{
    for (int j = 1; j <= step.n; ++j)
        if (crosses_pole_variable_sign(step, j))
            return true;
    return false;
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
        if (beside_sign_changes() || at_pole_factor_zeros())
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

    // Whether the target rises to a wall just short of where a variable that a pole factor depends
    // on changes sign along the step: a term a/x has its pole there, sqrt(x) its domain's edge.
    bool beside_sign_changes()
    {
        for (int j = 1; j <= step_.n; ++j) {
            if (!crosses_pole_variable_sign(step_, j))
                continue;
            const double from = step_.from(j);
            const double to = step_.to(j);
            double value = 0.0;
            if (!add(from / (from - to) * (1.0 - kBesideTheSign), value))
                return true;
            if (above(value) && climb())
                return true;
        }
        return false;
    }

    // Whether the target rises to a wall, or cannot be evaluated, where a pole factor changes sign
    // along the step: the way there is halved on the factor's sign, and the samples beside the
    // zero rise without bound where it is a pole.
    bool at_pole_factor_zeros()
    {
        const std::vector<PoleFactor>& factors = problem_poles().factors;
        if (factors.empty())
            return false;
        double value = 0.0;
        std::vector<double> at_from;
        if (!sampler_.at(0.0, value))
            return false;
        for (const PoleFactor& factor : factors)
            at_from.push_back(factor_value(factor));
        if (!sampler_.at(1.0, value))
            return false;
        for (std::size_t k = 0; k < factors.size(); ++k) {
            const double from = at_from[k];
            const double to = factor_value(factors[k]);
            if (!((from > 0.0 && to < 0.0) || (from < 0.0 && to > 0.0)))
                continue;
            // The zero lies between near and far; the target is sampled at each halving.
            double near = 0.0;
            double far = 1.0;
            for (int halving = 0; halving < kZeroHalvings && far - near > 4.0 * kEps; ++halving) {
                const double t = 0.5 * (near + far);
                if (!sampler_.at(t, value) || walled(value))
                    return true;
                const double sign = factor_value(factors[k]);
                if (std::isnan(sign))
                    break;
                ((sign > 0.0) == (from > 0.0) ? near : far) = t;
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
            if (samples_[stretch + 1].t - samples_[stretch].t <= 4.0 * kEps)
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

    // From the highest sample that stands above its neighbours, golden sections within them, for
    // as long as the rise keeps below a wall's height and the bracket is wider than
    // kClimbResolution: a smooth hump levels off below it, a pole's rise does not.
    bool climb()
    {
        const std::size_t highest = highest_hump();
        if (highest == kNone)
            return false;
        Sample l = samples_[highest - 1];
        Sample m = samples_[highest];
        Sample r = samples_[highest + 1];
        for (int k = 0; k < kClimbBudget; ++k) {
            if (walled(m.f))
                return true;
            if (r.t - l.t <= kClimbResolution)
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

void opt_wall_begin_solve()
{
    poles = ProblemPoles();
}

bool opt_wall_between(const OptStep& step, OptWallLook look)
{
    // A far end level with the near one within the target's scatter leads nowhere: the fall beyond
    // a pole is far larger.
    if (!(step.f_to < step.f_from - scatter_of(step.f_from, step.f_to)))
        return false;
    // A step over which the target looks convex can still cross a pole where a variable changes
    // sign (the far side of a/x + b*x rises away from it too), or a gap in the domain; most cross
    // none, and cost nothing.
    const bool convex = look == OptWallLook::where_not_convex && looks_convex(step);
    if (convex && !crosses_a_pole_variable_sign(step))
        return false;
    const SideEvaluation side;
    WallSearch search(step);
    return convex ? search.beside_sign_changes() : search.run();
}

}  // namespace kes
