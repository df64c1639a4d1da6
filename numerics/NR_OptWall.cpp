#include "numerics/NR_OptWall.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "expr/TermSize.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_OPT.h"
#include "numerics/RoundingScales.h"

namespace kes {

long long opt_wall_evaluations = 0;

namespace {

// Slopes by differences are good to far better than this fraction; a convex target's own slopes
// never fall short by more.
constexpr double kSlopeTolerance = 1e-6;
// A bend of the samples this many times their median bend stands out: over a smooth step the
// target's curvature varies far less between eighths of it.
constexpr double kStandingOut = 4.0;
// Halvings of the way to where a pole factor or a variable it reads changes sign: 60 reach the
// rounding of any step.
constexpr int kZeroHalvings = 60;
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
// A pole factor that keeps its sign along a stretch is followed down to where it comes closest to
// 0 only where the parabola through its readings there falls below this share of the least of
// them: one that touches 0 (an expanded square) brings it to 0 or below, one that keeps well
// away from 0 leaves it near its least reading.
constexpr double kTouchShare = 1.0 / 16.0;
// Readings spent following such a factor down: parabolic steps find a touching square's zero at
// once, and golden sections between them narrow any stretch to its fraction's rounding in 80.
constexpr int kTouchBudget = 160;
// Where a touching factor is 0 within its rounding, the target is its rounding's ratio to the
// pole's weight: the rise towards the zero is read from where the factor stands this many
// roundings clear of 0.
constexpr double kTouchRoundings = 4.0;
// The rise towards a pole factor's zero is sampled from this many times the finest move of the
// point, so that the zero's place within its bracket shifts each distance by a few per cent at
// most, over this many doublings of the distance from where it registers: a pole's rise
// outgrows a smooth slope's change over them by 2^12 and more.
constexpr double kRiseFinestMoves = 16.0;
constexpr int kRiseDoublings = 6;
// Doublings of the distance spent in all: from the finest move of the variable the target
// registers least to one that the target registers, and then kRiseDoublings more.
constexpr int kRiseBudget = 40;
// Each change between neighbouring samples must stand this many roundings clear of the values.
constexpr double kRiseRoundings = 4.0;
// Doubling the distance from the zero halves a pole's rise and keeps a logarithm's; a cusp's
// (sqrt) grows by 1.41 and a smooth slope's by 2. A rise that grows by no more than this keeps
// its size.
constexpr double kRiseKeepsItsSize = 1.2;

struct Sample {
    double t;
    double f;
};

// The target at fractions of the step, each evaluation on its own: a point where the target
// cannot be evaluated is told and leaves nothing behind for the next.
class StepSampler {
public:
    StepSampler(const Vec& from, const Vec& to, int n) : from_(from), to_(to), n_(n), point_(n) {}

    bool at(double t, double& value) { return beside(t, 0.0, value); }

    // The target at the fraction t moved on by the fraction offset: the point at t is formed first,
    // so that an offset far finer than t's own rounding still moves it by as little as its
    // coordinates' rounding allows.
    bool beside(double t, double offset, double& value)
    {
        for (int i = 1; i <= n_; ++i)
            point_(i) = (from_(i) + t * (to_(i) - from_(i))) + offset * (to_(i) - from_(i));
        ++opt_wall_evaluations;
        value = opt_func(point_);
        if (eval_error_reported || std::isnan(value)) {
            forget_eval_failure();
            return false;
        }
        return true;
    }

private:
    const Vec& from_;
    const Vec& to_;
    const int n_;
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

// The value of every pole factor's sub-expression at the point the problem's variable table was
// last evaluated at; NaN for one that cannot be evaluated there.
void factor_values(const OptPoles& poles, std::vector<double>& values)
{
    values.clear();
    std::string message;
    for (const PoleFactor& factor : poles.factors) {
        const double value = evaluate_tree(*factor.tree, factor.node, opt_parser, message);
        if (eval_error_reported) {
            forget_eval_failure();
            values.push_back(std::nan(""));
        } else {
            values.push_back(value);
        }
    }
}

// Whether two values lie on opposite sides of 0.
bool opposite(double a, double b)
{
    return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0);
}

// The pole factors of a problem read along a segment from a point (t = 0) to another (t = 1).
class PoleReader {
public:
    PoleReader(const OptPoles& poles, const Vec& from, const Vec& to, int n, StepSampler& sampler)
        : poles_(poles), from_(from), to_(to), n_(n), sampler_(sampler)
    {
    }

    // The first pole or edge that a factor's values pass on the way from the near end: the
    // factor, the pole's value, the factor's value less it at the near end, and the fraction of
    // the way by which it has been passed. A divisor (or a logarithm's argument...) that comes to
    // 0 without changing sign, as an expanded square does, touches: then the fractions from
    // touch_from to touch_to hold where it is 0 within its rounding.
    struct Crossing {
        std::size_t factor;
        double pole;
        double on_near;
        double by;
        bool touches = false;
        double touch_from = 0.0;
        double touch_to = 0.0;
    };

    // The crossings of the way. The factors are read at the ends and where a decision variable
    // that one reads changes sign (a way across a whole gap, sqrt(x^2 - 1) from -2 to 3, or across
    // both poles of 1/(x^2 - 1), leaves every factor at its far end on the side it started).
    // A factor read as its own value that keeps its sign from one of those places to the next is
    // read in the middle too where some such factor does: a factor that changes sign there twice
    // ((x - 2)*(x - 4) expanded) is caught there, and one the parabola through the three readings
    // brings close to 0 is followed down to where it comes closest (touches).
    // False where the problem cannot be evaluated at one of those places beyond the near end.
    bool crossings(std::vector<Crossing>& found)
    {
        found.clear();
        if (poles_.factors.empty())
            return true;
        std::vector<double> stops{0.0, 1.0};
        for (int j = 1; j <= n_; ++j)
            if (opposite(from_(j), to_(j)) && poles_.read_by_a_factor(j))
                stops.push_back(from_(j) / (from_(j) - to_(j)));
        std::sort(stops.begin(), stops.end());
        std::vector<std::vector<double>> at_stops(stops.size());
        for (std::size_t stop = 0; stop < stops.size(); ++stop)
            if (!values_at(stops[stop], at_stops[stop]))
                return stop == 0;
        // The readings in the middle of each stretch between stops, made on first need; a stretch
        // whose middle cannot be read is left to the other looks at the step.
        std::vector<std::vector<double>> at_middles(stops.size());
        std::vector<bool> middle_read(stops.size(), false);
        const auto middle = [&](std::size_t stop) -> const std::vector<double>& {
            if (!middle_read[stop]) {
                middle_read[stop] = true;
                if (!values_at(0.5 * (stops[stop - 1] + stops[stop]), at_middles[stop]))
                    at_middles[stop].clear();
            }
            return at_middles[stop];
        };
        for (std::size_t k = 0; k < poles_.factors.size(); ++k) {
            const double at_near = at_stops[0][k];
            for (std::size_t stop = 1; stop < stops.size(); ++stop) {
                double pole = 0.0;
                if (first_pole_value_between(poles_.factors[k], at_near, at_stops[stop][k], pole)) {
                    found.push_back({k, pole, at_near - pole, stops[stop]});
                    break;
                }
                if (poles_.factors[k].form != PoleFactor::Form::value)
                    continue;
                const double before = at_stops[stop - 1][k];
                const double after = at_stops[stop][k];
                if (!known(before) || !known(after) || before == 0.0 || opposite(before, after))
                    continue;
                const std::vector<double>& in_middle = middle(stop);
                if (in_middle.empty())
                    continue;
                const double half_way = 0.5 * (stops[stop - 1] + stops[stop]);
                if (opposite(in_middle[k], at_near) || in_middle[k] == 0.0) {
                    found.push_back({k, 0.0, at_near, half_way});
                    break;
                }
                Crossing touch{k, 0.0, at_near, 0.0, true};
                // The sizes of the factor's terms at these readings are not known.
                const double unknown = std::nan("");
                if (touches_between(k, {stops[stop - 1], before, unknown}, {half_way, in_middle[k], unknown},
                                    {stops[stop], after, unknown}, touch)) {
                    found.push_back(touch);
                    break;
                }
            }
        }
        return true;
    }

private:
    // A reading of one factor: where along the way, its value's magnitude and the size of the
    // terms it was made of.
    struct FactorReading {
        double t;
        double magnitude;
        double size;
    };

    // Whether factor k's value, read as a, m (in the middle) and b along a stretch over which it
    // keeps its sign, comes to 0 within its rounding between them; touch then holds where. Only a
    // factor that the parabola through the readings brings below a sixteenth of the least of them
    // (or below 0) is looked at further: golden sections and parabolic steps close in on where
    // its magnitude is least, until it is 0 within the rounding of its terms there, or level
    // within their rounding, or the stretch is closed in to the fraction's own rounding. Only
    // the factor is read, never the target, where it reads no explicit variable.
    bool touches_between(std::size_t k, FactorReading a, FactorReading m, FactorReading b, Crossing& touch)
    {
        const double sign = a.magnitude < 0.0 ? -1.0 : 1.0;
        a.magnitude *= sign;
        m.magnitude *= sign;
        b.magnitude *= sign;
        // The parabola through the three in u = (t - m.t) / half the stretch.
        const double curvature = 0.5 * (a.magnitude + b.magnitude) - m.magnitude;
        if (!(curvature > 0.0))
            return false;
        const double vertex_u = (a.magnitude - b.magnitude) / (4.0 * curvature);
        const double lowest = m.magnitude - curvature * vertex_u * vertex_u;
        if (!(std::fabs(vertex_u) < 1.0) ||
            !(lowest < kTouchShare * std::min({a.magnitude, m.magnitude, b.magnitude})))
            return false;
        // Where the factor or the problem cannot be evaluated on the way down, the search is over:
        // the target has a gap there, as at a zero.
        const auto unevaluable_at = [&touch](double t) {
            touch.by = touch.touch_from = touch.touch_to = t;
            return true;
        };
        FactorReading at_vertex{};
        if (!read_factor(k, m.t + vertex_u * 0.5 * (b.t - a.t), at_vertex))
            return unevaluable_at(at_vertex.t);
        at_vertex.magnitude *= sign;
        if (at_vertex.magnitude < 0.0) {
            // Past 0 after all: a zero its sign tells, between the near end and the vertex.
            touch.touches = false;
            touch.by = at_vertex.t;
            return true;
        }
        // The least of the four readings, between two higher ones.
        FactorReading readings[] = {a, m, b, at_vertex};
        std::sort(std::begin(readings), std::end(readings),
                  [](const FactorReading& x, const FactorReading& y) { return x.t < y.t; });
        std::size_t least = 0;
        for (std::size_t i = 1; i < 4; ++i)
            if (readings[i].magnitude < readings[least].magnitude)
                least = i;
        if (least == 0 || least == 3)
            return false;
        FactorReading lo = readings[least - 1];
        FactorReading best = readings[least];
        FactorReading hi = readings[least + 1];
        for (int step = 0; step < kTouchBudget; ++step) {
            if (best.magnitude <= rounding::term_rounding(best.size))
                return zero_band(k, best.t, touch);
            if (!(hi.t - lo.t > rounding::kFinestMove) ||
                (lo.magnitude - best.magnitude <= rounding::term_rounding(lo.size) &&
                 hi.magnitude - best.magnitude <= rounding::term_rounding(hi.size)))
                return false;
            // A parabolic step every other time, where it falls inside; a golden section into the
            // longer side otherwise.
            double u = HUGE_VAL;
            if (step % 2 == 0) {
                const double left = (best.t - lo.t) * (best.magnitude - hi.magnitude);
                const double right = (best.t - hi.t) * (best.magnitude - lo.magnitude);
                const double denominator = 2.0 * (left - right);
                if (denominator != 0.0)
                    u = best.t - ((best.t - lo.t) * left - (best.t - hi.t) * right) / denominator;
            }
            if (!(u > lo.t && u < hi.t && u != best.t))
                u = hi.t - best.t > best.t - lo.t ? best.t + kGolden * (hi.t - best.t)
                                                  : best.t - kGolden * (best.t - lo.t);
            FactorReading at_u{};
            if (!read_factor(k, u, at_u))
                return unevaluable_at(u);
            at_u.magnitude *= sign;
            if (at_u.magnitude < 0.0) {
                // Past 0 after all: a zero its sign tells, between the near end and u.
                touch.touches = false;
                touch.by = u;
                return true;
            }
            if (at_u.magnitude < best.magnitude) {
                (u < best.t ? hi : lo) = best;
                best = at_u;
            } else {
                (u < best.t ? lo : hi) = at_u;
            }
        }
        return false;
    }

    // Where factor k, 0 within its rounding at the fraction zero, stays so: from zero, the
    // distance is doubled on each side until the factor stands kTouchRoundings of its rounding
    // clear of 0.
    bool zero_band(std::size_t k, double zero, Crossing& touch)
    {
        touch.by = zero;
        double ends[2] = {zero, zero};
        for (int side = 0; side < 2; ++side) {
            const double outward = side == 0 ? -1.0 : 1.0;
            double distance = rounding::kFinestMove * std::max(std::fabs(zero), rounding::kFinestMove);
            for (int doubling = 0; doubling < 2 * kZeroHalvings; ++doubling, distance *= 2.0) {
                const double t = zero + outward * distance;
                FactorReading reading{};
                if (!(t > 0.0 && t < 1.0) || !read_factor(k, t, reading))
                    break;
                ends[side] = t;
                if (std::fabs(reading.magnitude) > kTouchRoundings * rounding::term_rounding(reading.size))
                    break;
            }
        }
        touch.touch_from = ends[0];
        touch.touch_to = ends[1];
        return true;
    }

    // Factor k at t along the way: its value (signed, in magnitude) and the size of its terms;
    // false where it cannot be evaluated there.
    bool read_factor(std::size_t k, double t, FactorReading& reading)
    {
        reading.t = t;
        if (poles_.reads_explicit || !put_the_point(t)) {
            double value = 0.0;
            if (!sampler_.at(t, value))
                return false;
        }
        if (poles_.reads_explicit)
            explicit_sizes();
        const PoleFactor& factor = poles_.factors[k];
        const SizedValue sized = evaluate_with_term_size(*factor.tree, factor.node, opt_parser, slot_sizes_);
        reading = {t, sized.value, sized.size};
        return known(sized.value) && known(sized.size);
    }

    // The size of the terms of each explicit variable at the point the problem was last evaluated
    // at, by its slot: a factor that reads one (1/q, with q = r^2 - 6r + 9) is rounded as q's
    // terms are, not as q's own small value. A name repeated keeps the size of its first value.
    void explicit_sizes()
    {
        slot_sizes_.assign(static_cast<std::size_t>(opt_parser.count_variables()), std::nan(""));
        for (int j = 1; j <= opt_explicit_count; ++j) {
            const SizedValue sized = evaluate_with_term_size(opt_explicit_trees(j), opt_parser, slot_sizes_);
            const int slot = opt_parser.find_slot(opt_explicit_names(j));
            if (slot >= 0 && static_cast<std::size_t>(slot) < slot_sizes_.size() &&
                std::isnan(slot_sizes_[static_cast<std::size_t>(slot)]))
                slot_sizes_[static_cast<std::size_t>(slot)] = sized.size;
        }
    }

    // The value of every factor's sub-expression at t along the way; false where the problem
    // cannot be evaluated there. Factors that read only decision variables are evaluated alone,
    // the variables put straight into the table; the others take the whole problem's evaluation.
    bool values_at(double t, std::vector<double>& values)
    {
        if (poles_.reads_explicit || !put_the_point(t)) {
            double value = 0.0;
            if (!sampler_.at(t, value)) {
                // Where a factor stands exactly on its pole value, a pole and a 0/0 fail alike:
                // that failure is the zero's own, no gap in the domain.
                factor_values(poles_, values);
                for (std::size_t k = 0; k < values.size(); ++k)
                    if (at_a_pole_value(poles_.factors[k], values[k]))
                        return true;
                return false;
            }
        }
        factor_values(poles_, values);
        return true;
    }

    // Puts the decision variables' values at t into the problem's variable table, as an
    // evaluation there adds them (a repeated name keeps its first value); false where a name has
    // no place in the table.
    bool put_the_point(double t)
    {
        for (int k = 1; k <= n_; ++k) {
            bool repeated = false;
            for (int i = 1; i < k && !repeated; ++i)
                repeated = opt_var_names(i) == opt_var_names(k);
            if (repeated)
                continue;
            const int slot = opt_parser.find_slot(opt_var_names(k));
            if (slot < 0)
                return false;
            opt_parser.set_slot_value(slot, from_(k) + t * (to_(k) - from_(k)));
        }
        return true;
    }

    const OptPoles& poles_;
    const Vec& from_;
    const Vec& to_;
    const int n_;
    StepSampler& sampler_;
    std::vector<double> slot_sizes_;
};

class WallSearch {
public:
    // With by_height false, only a pole or an edge of the domain counts: a rise without bound, or a
    // place where the target cannot be evaluated; the step's values are not needed.
    WallSearch(const OptPoles& poles, const OptStep& step, bool by_height = true)
        : poles_(poles), step_(step), sampler_(step.from, step.to, step.n),
          reader_(poles, step.from, step.to, step.n, sampler_), top_(std::max(step.f_from, step.f_to)),
          scatter_(scatter_of(step.f_from, step.f_to)), by_height_(by_height)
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

    // Whether the target rises to a wall, or cannot be evaluated, beside a place where one of the
    // problem's pole factors marks a pole or an edge of the domain along the step. The factors are
    // read at the ends and where a decision variable that one reads changes sign (a step across
    // a whole gap, sqrt(x^2 - 1) from -2 to 3, or across both poles of 1/(x^2 - 1), leaves every
    // factor at its far end on the side it started); the first pole or edge a factor's values pass
    // on the way from the near end is closed in on.
    bool across_sign_changes()
    {
        std::vector<PoleReader::Crossing> crossings;
        if (!reader_.crossings(crossings))
            return true;  // a gap in the domain within the step
        std::vector<double> values;
        for (const PoleReader::Crossing& crossing : crossings) {
            if (crossing.touches) {
                if (walled_beside_touch(crossing))
                    return true;
                continue;
            }
            const auto side_at = [&] {
                // The sampler has just evaluated the problem there.
                factor_values(poles_, values);
                return values[crossing.factor] - crossing.pole;
            };
            if (walled_beside_zero(side_at, crossing.on_near, crossing.by))
                return true;
        }
        return false;
    }

    // Whether the target rises to a wall, or cannot be evaluated, beside the zero between the near
    // end and far (a fraction of the step) of a quantity whose value side_at() where the problem
    // was last evaluated (NaN where unknown) is on_near at the near end: the way to the zero is
    // halved on the quantity's sign, and the target sampled at each halving, on both sides of the
    // zero, closes in on a pole's rise. The halving goes on past the rounding of the fraction
    // itself, by offsets from the point it reached, down to the rounding of the point's
    // coordinates; there the way the target rises on either side tells a pole whose rise no height
    // shows.
    template <typename SideAt>
    bool walled_beside_zero(const SideAt& side_at, double on_near, double far)
    {
        // The zero lies between base + near and base + far.
        double base = 0.0;
        double near = 0.0;
        bool by_offsets = false;
        bool on_the_zero = false;  // the search stood on the zero, and read neither side beside it
        for (int halving = 0; halving < 2 * kZeroHalvings; ++halving) {
            if (!(far - near > rounding::kFinestMove) && !by_offsets) {
                // On by offsets from the near end, whose point rounds apart from the fractions'
                // points by up to a last place of its coordinates: the far end is read again as the
                // offsets reach it, and moved on outward while the zero lies beyond it.
                by_offsets = true;
                base = near;
                far -= near;
                near = 0.0;
                ZeroReading at_far = ZeroReading::before;
                for (int k = 0; k < kZeroHalvings; ++k, near = far, far *= 2.0)
                    if ((at_far = read_beside_zero(base, far, side_at, on_near)) != ZeroReading::before)
                        break;
                if (at_far == ZeroReading::wall)
                    return true;
                if (at_far == ZeroReading::unknown || at_far == ZeroReading::before)
                    return false;
                if (at_far == ZeroReading::on_zero) {
                    near = far;
                    on_the_zero = true;
                    break;
                }
            }
            if (by_offsets && !(far - near > finest_fraction(base)))
                break;
            const double offset = 0.5 * (near + far);
            const ZeroReading reading = read_beside_zero(base, offset, side_at, on_near);
            if (reading == ZeroReading::wall)
                return true;
            if (reading == ZeroReading::unknown)
                return false;
            if (reading == ZeroReading::on_zero) {
                near = far = offset;
                on_the_zero = true;
                break;
            }
            (reading == ZeroReading::beyond ? far : near) = offset;
        }
        const double closest = std::max(far - near, finest_fraction(base));
        if (on_the_zero) {
            // Where the target cannot be evaluated just beside the zero, it has an edge there.
            for (const double outward : {-1.0, 1.0}) {
                const double offset = near + outward * kRiseFinestMoves * closest;
                double value = 0.0;
                if (base + offset > 0.0 && base + offset < 1.0 && !sampler_.beside(base, offset, value))
                    return true;
            }
        }
        return rises_without_bound(base, near, -1.0, closest) || rises_without_bound(base, far, 1.0, closest);
    }

    // How a reading of the target at base + offset stands to the zero being closed in on, of a
    // quantity whose value side_at() is on_near at the near end.
    enum class ZeroReading {
        before,   // on the near end's side
        beyond,   // on the far side
        on_zero,  // the target fails on the zero itself, where every pole and every 0/0 fails alike
        wall,     // the target rises a wall's height there, or cannot be evaluated
        unknown,  // the quantity cannot be evaluated there
    };
    template <typename SideAt>
    ZeroReading read_beside_zero(double base, double offset, const SideAt& side_at, double on_near)
    {
        double value = 0.0;
        const bool valued = sampler_.beside(base, offset, value);
        // Read before the wall's height is first asked, which may sample elsewhere.
        const double side = side_at();
        if (!valued)
            return side == 0.0 ? ZeroReading::on_zero : ZeroReading::wall;
        if (walled(value))
            return ZeroReading::wall;
        if (std::isnan(side))
            return ZeroReading::unknown;
        return opposite(side, on_near) ? ZeroReading::beyond : ZeroReading::before;
    }

    // Whether the target rises to a wall, or cannot be evaluated, where a pole factor touches 0
    // without changing sign: there and at the edges of the stretch over which the factor is 0
    // within its rounding; beyond them the way the target rises on either side tells a pole
    // whose rise no height shows, as beside a zero the sign tells.
    bool walled_beside_touch(const PoleReader::Crossing& touch)
    {
        for (const double t : {touch.by, touch.touch_from, touch.touch_to}) {
            double value = 0.0;
            if (!sampler_.at(t, value) || walled(value))
                return true;
        }
        const double closest = std::max({touch.by - touch.touch_from, touch.touch_to - touch.by, finest_fraction(touch.by)});
        return rises_without_bound(0.0, touch.touch_from, -1.0, closest) ||
               rises_without_bound(0.0, touch.touch_to, 1.0, closest);
    }

    // Whether the target rises without bound towards the zero of a pole factor, from the side of
    // it where base + edge (fractions of the step, next to the zero, within closest of it) lies,
    // outward +1 or -1 along the step away from the zero. A pole far from 0 (1000/(r - 3e6) beside
    // 2 pi r^2 of 6e13) may rise less than the target's own size even a last place from its zero,
    // so no height above the ends tells it; how it rises does. Sampled at distances from the zero doubling from the
    // first at which the target changes beyond its rounding, a pole's (or a logarithm's) rise
    // towards it grows, or keeps its size, from one doubling to the next, while the target's change
    // over a smooth stretch or a cusp (sqrt(|x - 3|)) shrinks by half or more.
    bool rises_without_bound(double base, double edge, double outward, double closest)
    {
        const double finest = kRiseFinestMoves * closest;
        double previous = 0.0;
        double previous_rise = 0.0;
        int rises = 0;
        for (int k = 0; k <= kRiseBudget && rises < kRiseDoublings; ++k) {
            const double offset = edge + outward * finest * std::ldexp(1.0, k);
            if (!(base + offset > 0.0 && base + offset < 1.0))
                return false;
            double value = 0.0;
            if (!sampler_.beside(base, offset, value))
                return false;
            if (k > 0) {
                // The fall from the closer sample to this one, which a rise towards the zero makes
                // positive; until it stands clear of the values' rounding, the distance only grows.
                const double rise = previous - value;
                const bool registers = rise > kRiseRoundings * rounding::pair_rounding(previous, value);
                if (rises == 0 && !registers) {
                    if (rise < 0.0 && -rise > kRiseRoundings * rounding::pair_rounding(previous, value))
                        return false;  // it falls towards the zero
                } else if (!registers || (rises > 0 && !(rise <= kRiseKeepsItsSize * previous_rise))) {
                    return false;
                } else {
                    ++rises;
                    previous_rise = rise;
                }
            }
            previous = value;
        }
        return rises == kRiseDoublings;
    }

    // The least fraction of the step that moves some variable, at the fraction t, by more than its
    // rounding there.
    double finest_fraction(double t) const
    {
        double finest = HUGE_VAL;
        for (int i = 1; i <= step_.n; ++i) {
            const double span = std::fabs(step_.to(i) - step_.from(i));
            const double at = std::fabs(step_.from(i) + t * (step_.to(i) - step_.from(i)));
            if (span > 0.0 && at > 0.0)
                finest = std::min(finest, rounding::kFinestMove * at / span);
        }
        return finest < HUGE_VAL ? finest : rounding::kFinestMove;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    bool above(double value) const { return value > top_ + scatter_; }
    bool walled(double value) { return by_height_ && !(value - top_ <= height()); }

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

    const OptPoles& poles_;
    const OptStep& step_;
    StepSampler sampler_;
    PoleReader reader_;
    std::vector<Sample> samples_;
    const double top_;
    const double scatter_;
    const bool by_height_;
    double height_ = -1.0;  // until height() is first asked
};

}  // namespace

OptPoles opt_poles()
{
    OptPoles poles;
    for (int j = 1; j <= opt_explicit_count; ++j)
        add_pole_factors(opt_explicit_trees(j), poles.factors);
    add_pole_factors(opt_target_tree, poles.factors);
    // The names the factors read, and those the explicit variables among them read in turn.
    std::vector<std::string> names;
    const auto read = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        return false;
    };
    for (const PoleFactor& factor : poles.factors)
        any_variable(*factor.tree, factor.node, read);
    for (std::size_t k = 0; k < names.size(); ++k) {
        for (int j = 1; j <= opt_explicit_count; ++j) {
            if (opt_explicit_names(j) == names[k]) {
                poles.reads_explicit = true;
                any_variable(opt_explicit_trees(j), 1, read);
            }
        }
    }
    poles.variables.assign(static_cast<std::size_t>(opt_var_count + 1), false);
    for (int k = 1; k <= opt_var_count; ++k)
        poles.variables[static_cast<std::size_t>(k)] =
            std::find(names.begin(), names.end(), opt_var_names(k)) != names.end();
    return poles;
}

namespace {

// Whether one of poles' factors passes a pole or an edge on the way from a to b (touching 0 aside),
// or the problem cannot be evaluated where the factors are read: the factors alone tell it, not
// whether the target rises there.
bool factor_passes_a_pole(const OptPoles& poles, const Vec& a, const Vec& b, int n)
{
    if (poles.factors.empty())
        return false;
    const SideEvaluation side;
    StepSampler sampler(a, b, n);
    std::vector<PoleReader::Crossing> crossings;
    if (!PoleReader(poles, a, b, n, sampler).crossings(crossings))
        return true;
    return std::any_of(crossings.begin(), crossings.end(),
                       [](const PoleReader::Crossing& crossing) { return !crossing.touches; });
}

}  // namespace

bool opt_pole_between(const OptPoles& poles, const Vec& a, const Vec& b, int n)
{
    if (poles.factors.empty())
        return false;
    const SideEvaluation side;
    // A factor that passes 0 marks a pole only where the target rises without bound there: a 0/0
    // with a finite limit (sin(x)/x at 0) or a cusp (the tip of a cone, sqrt(x^2)) is an ordinary
    // point of the target, where it may have its minimum.
    const double unknown = std::nan("");
    const OptStep step{a, b, n, unknown, unknown, unknown, unknown};
    return WallSearch(poles, step, false).across_sign_changes();
}

double opt_step_short_of_poles(const OptPoles& poles, const Vec& x, int n, int j, double step)
{
    if (!poles.read_by_a_factor(j))
        return step;
    Vec minus = x;
    Vec plus = x;
    for (int halving = 0; halving < kZeroHalvings; ++halving, step *= 0.5) {
        minus(j) = x(j) - step;
        plus(j) = x(j) + step;
        if (!factor_passes_a_pole(poles, x, minus, n) && !factor_passes_a_pole(poles, x, plus, n))
            break;
    }
    return step;
}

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
