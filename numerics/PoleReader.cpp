#include "numerics/PoleReader.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "expr/TermSize.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/BracketedMinimum.h"
#include "numerics/NR_OPT.h"
#include "numerics/RoundingScales.h"

namespace kes {

long long opt_wall_evaluations = 0;

namespace {

// Halvings of the way to where a pole factor or a variable it reads changes sign: 60 reach the
// rounding of any step.
constexpr int kZeroHalvings = 60;
// A pole factor that keeps its sign along a stretch is followed down to where it comes closest to
// 0 only where the parabola through its readings there falls below this share of the least of
// them: one that touches 0 (an expanded square) brings it to 0 or below, one that keeps well
// away from 0 leaves it near its least reading.
constexpr double kTouchShare = 1.0 / 16.0;
// Readings spent following such a factor down (bracketed_minimum): parabolic steps find a touching
// square's zero at once, and golden sections narrow any stretch to its fraction's rounding in 80.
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
// Where a factor rounds to its pole value over a band around its zero (exp(x) - 1 within a last
// place of 1 of x = 0), the samples of the rise start beyond the band, found in strides of 2^16
// of the distance: 140 of them cross the whole exponent range of a double.
constexpr double kBandStride = 0x1p16;
constexpr int kBandSkips = 140;

// Whether two values lie on opposite sides of 0.
bool opposite(double a, double b)
{
    return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0);
}

}  // namespace

bool SegmentSampler::beside(double t, double offset, double& value)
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

double SegmentSampler::finest_fraction(double t) const
{
    double finest = HUGE_VAL;
    for (int i = 1; i <= n_; ++i) {
        const double span = std::fabs(to_(i) - from_(i));
        const double at = std::fabs(from_(i) + t * (to_(i) - from_(i)));
        if (span > 0.0 && at > 0.0)
            finest = std::min(finest, rounding::kFinestMove * at / span);
    }
    return finest < HUGE_VAL ? finest : rounding::kFinestMove;
}

bool PoleReader::crossings(std::vector<Crossing>& found)
{
    found.clear();
    if (poles_.factors.empty())
        return true;
    std::vector<double> stops{0.0, 1.0};
    const Vec& from = sampler_.from();
    const Vec& to = sampler_.to();
    for (int j = 1; j <= sampler_.n(); ++j)
        if (opposite(from(j), to(j)) && poles_.read_by_a_factor(j))
            stops.push_back(from(j) / (from(j) - to(j)));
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
            if (!std::isfinite(before) || !std::isfinite(after) || before == 0.0 || opposite(before, after))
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

// Whether factor k's value, read as a, m (in the middle) and b along a stretch over which it
// keeps its sign, comes to 0 within its rounding between them; touch then holds where. Only a
// factor that the parabola through the readings brings below a sixteenth of the least of them
// (or below 0) is looked at further: golden sections and parabolic steps close in on where
// its magnitude is least, until it is 0 within the rounding of its terms there, or level
// within their rounding, or the stretch is closed in to the fraction's own rounding. Only
// the factor is read, never the target, where it reads no explicit variable.
bool PoleReader::touches_between(std::size_t k, FactorReading a, FactorReading m, FactorReading b, Crossing& touch)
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
    // Every reading of the factor's magnitude (on a's side of 0), for the rounding of its terms.
    std::vector<FactorReading> readings{a, m, b};
    const auto magnitude_at = [&](double t) {
        FactorReading reading{};
        if (!read_factor(k, t, reading))
            return std::nan("");
        reading.magnitude *= sign;
        readings.push_back(reading);
        return reading.magnitude;
    };
    const auto rounding_at = [&readings](const SearchPoint& point) {
        for (const FactorReading& reading : readings)
            if (reading.t == point.t)
                return rounding::term_rounding(reading.size);
        return 0.0;
    };
    // Whether a reading ends the search on the way down: where the factor or the problem cannot be
    // evaluated, the target has a gap, as at a zero; a factor past 0 after all has a zero its sign
    // tells, between the near end and there.
    const auto settles = [&touch](const SearchPoint& reading) {
        if (std::isnan(reading.f)) {
            touch.by = touch.touch_from = touch.touch_to = reading.t;
            return true;
        }
        if (reading.f < 0.0) {
            touch.touches = false;
            touch.by = reading.t;
            return true;
        }
        return false;
    };
    const double vertex_t = m.t + vertex_u * 0.5 * (b.t - a.t);
    const SearchPoint vertex{vertex_t, magnitude_at(vertex_t)};
    if (settles(vertex))
        return true;
    // The least of the four readings, between two higher ones.
    SearchPoint points[] = {{a.t, a.magnitude}, {m.t, m.magnitude}, {b.t, b.magnitude}, vertex};
    std::sort(std::begin(points), std::end(points), [](const SearchPoint& x, const SearchPoint& y) { return x.t < y.t; });
    std::size_t least = 0;
    for (std::size_t i = 1; i < 4; ++i)
        if (points[i].f < points[least].f)
            least = i;
    if (least == 0 || least == 3)
        return false;
    // Closed in on until the factor is 0 within the rounding of its terms there, or level with
    // both ends within theirs, or the stretch is closed in to the fraction's own rounding.
    bool settled = false;
    bool zero = false;
    const auto enough = [&](const Bracket& bracket) {
        settled = bracket.trials > 0 && settles(bracket.last);
        zero = !settled && bracket.best.f <= rounding_at(bracket.best);
        return settled || zero || !(bracket.width() > rounding::kFinestMove) ||
               (bracket.lo.f - bracket.best.f <= rounding_at(bracket.lo) &&
                bracket.hi.f - bracket.best.f <= rounding_at(bracket.hi));
    };
    const Bracket end =
        bracketed_minimum(magnitude_at, {points[least - 1], points[least], points[least + 1]}, enough, kTouchBudget);
    return settled || (zero && zero_band(k, end.best.t, touch));
}

// Where factor k, 0 within its rounding at the fraction zero, stays so: from zero, the
// distance is doubled on each side until the factor stands kTouchRoundings of its rounding
// clear of 0.
bool PoleReader::zero_band(std::size_t k, double zero, Crossing& touch)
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
bool PoleReader::read_factor(std::size_t k, double t, FactorReading& reading)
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
    return std::isfinite(sized.value) && std::isfinite(sized.size);
}

// The size of the terms of each explicit variable at the point the problem was last evaluated
// at, by its slot: a factor that reads one (1/q, with q = r^2 - 6r + 9) is rounded as q's
// terms are, not as q's own small value. A name repeated keeps the size of its first value.
void PoleReader::explicit_sizes() { opt_explicit_term_sizes(slot_sizes_); }

// The value of every factor's sub-expression at t along the way; false where the problem
// cannot be evaluated there. Factors that read only decision variables are evaluated alone,
// the variables put straight into the table; the others take the whole problem's evaluation.
bool PoleReader::values_at(double t, std::vector<double>& values)
{
    if (poles_.reads_explicit || !put_the_point(t)) {
        double value = 0.0;
        if (!sampler_.at(t, value)) {
            // Where a factor stands exactly on its pole value, a pole and a 0/0 fail alike:
            // that failure is the zero's own, no gap in the domain.
            factor_values(values);
            for (std::size_t k = 0; k < values.size(); ++k)
                if (at_a_pole_value(poles_.factors[k], values[k]))
                    return true;
            return false;
        }
    }
    factor_values(values);
    return true;
}

// Puts the decision variables' values at t into the problem's variable table, as an
// evaluation there adds them (a repeated name keeps its first value); false where a name has
// no place in the table.
bool PoleReader::put_the_point(double t)
{
    for (int k = 1; k <= sampler_.n(); ++k) {
        bool repeated = false;
        for (int i = 1; i < k && !repeated; ++i)
            repeated = opt_var_names(i) == opt_var_names(k);
        if (repeated)
            continue;
        const int slot = opt_parser.find_slot(opt_var_names(k));
        if (slot < 0)
            return false;
        opt_parser.set_slot_value(slot, sampler_.from()(k) + t * (sampler_.to()(k) - sampler_.from()(k)));
    }
    return true;
}

// The value of every pole factor's sub-expression at the point the problem's variable table was
// last evaluated at; NaN for one that cannot be evaluated there.
void PoleReader::factor_values(std::vector<double>& values)
{
    values.clear();
    std::string message;
    for (const PoleFactor& factor : poles_.factors) {
        const double value = evaluate_tree(*factor.tree, factor.node, opt_parser, message);
        if (eval_error_reported) {
            forget_eval_failure();
            values.push_back(std::nan(""));
        } else {
            values.push_back(value);
        }
    }
}

bool PoleReader::any_pole(const WallTest& walled, Ends ends)
{
    ends_ = ends;
    std::vector<Crossing> crossings;
    if (!this->crossings(crossings))
        return true;  // a gap in the domain on the way
    for (const Crossing& crossing : crossings)
        if (crossing.touches ? pole_beside_touch(crossing, walled) : pole_beside_zero(crossing, walled))
            return true;
    return false;
}

// Whether the target has a pole or an edge at the zero of crossing's factor (less its pole value)
// between the near end and the fraction crossing.by, or walled calls a reading a wall: the way to
// the zero is halved on the factor's sign, and the target read at each halving, on both sides of
// the zero. The halving goes on past the rounding of the fraction itself, by offsets from the
// point it reached, down to the rounding of the point's coordinates; there the way the target
// rises on either side tells a pole whose rise no height shows.
bool PoleReader::pole_beside_zero(const Crossing& crossing, const WallTest& walled)
{
    // The zero lies between base + near and base + far.
    double base = 0.0;
    double near = 0.0;
    double far = crossing.by;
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
                if ((at_far = read_beside_zero(crossing, base, far, walled)) != ZeroReading::before)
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
        if (by_offsets && !(far - near > sampler_.finest_fraction(base)))
            break;
        const double offset = 0.5 * (near + far);
        const ZeroReading reading = read_beside_zero(crossing, base, offset, walled);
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
    const double closest = std::max(far - near, sampler_.finest_fraction(base));
    if (on_the_zero) {
        // Where the target cannot be evaluated just beside the zero, it has an edge there.
        for (const double outward : {-1.0, 1.0}) {
            const double offset = near + outward * kRiseFinestMoves * closest;
            double value = 0.0;
            if (base + offset > 0.0 && base + offset < 1.0 && !sampler_.beside(base, offset, value) &&
                !on_its_pole_value(crossing))
                return true;
        }
    }
    return rises_without_bound(crossing, base, near, -1.0, closest) ||
           rises_without_bound(crossing, base, far, 1.0, closest);
}

// Whether walled calls value, the reading the sampler made last, a wall. Beside a removable 0/0
// (x/(exp(x) - 1) within 1e-15 of 0) a reading rounds by units of its terms, far above the height
// a wall must rise to: -0.45 beside values of -1, a scatter that would end every search crossing
// such a 0/0 from a point inside its noise. Such a reading stays within the ends' own size of
// them, and there it is a wall only at the low end of its terms' rounding. A pole's reading rounds
// as much (r + 1/q with q an expanded square), but grows far beyond the ends as the zero nears.
bool PoleReader::walled_beyond_rounding(const WallTest& walled, double value)
{
    if (!walled(value))
        return false;
    const double terms = rounding::term_rounding(opt_evaluated_term_size());
    const bool within_the_ends = value - ends_.top <= ends_.size;
    return !within_the_ends || std::isnan(terms) || walled(value - terms);
}

// Whether crossing's factor reads exactly its pole value where the sampler evaluated last: a
// failure of the target there is the zero's own.
bool PoleReader::on_its_pole_value(const Crossing& crossing)
{
    factor_values(values_);
    return values_[crossing.factor] == crossing.pole;
}

PoleReader::ZeroReading PoleReader::read_beside_zero(const Crossing& crossing, double base, double offset,
                                                     const WallTest& walled)
{
    double value = 0.0;
    const bool valued = sampler_.beside(base, offset, value);
    // The factor where the sampler has just evaluated the problem, read before walled, which may
    // sample elsewhere.
    factor_values(values_);
    const double side = values_[crossing.factor] - crossing.pole;
    if (!valued)
        return side == 0.0 ? ZeroReading::on_zero : ZeroReading::wall;
    if (walled_beyond_rounding(walled, value))
        return ZeroReading::wall;
    if (std::isnan(side))
        return ZeroReading::unknown;
    return opposite(side, crossing.on_near) ? ZeroReading::beyond : ZeroReading::before;
}

// Whether the target has a pole or an edge, or walled calls a reading a wall, where a pole factor
// touches 0 without changing sign: there and at the edges of the stretch over which the factor is
// 0 within its rounding; beyond them the way the target rises on either side tells a pole whose
// rise no height shows, as beside a zero the sign tells.
bool PoleReader::pole_beside_touch(const Crossing& touch, const WallTest& walled)
{
    for (const double t : {touch.by, touch.touch_from, touch.touch_to}) {
        double value = 0.0;
        if (!sampler_.at(t, value) || walled_beyond_rounding(walled, value))
            return true;
    }
    const double closest = std::max({touch.by - touch.touch_from, touch.touch_to - touch.by,
                                     sampler_.finest_fraction(touch.by)});
    return rises_without_bound(touch, 0.0, touch.touch_from, -1.0, closest) ||
           rises_without_bound(touch, 0.0, touch.touch_to, 1.0, closest);
}

// Whether the target rises without bound towards the zero of a pole factor, from the side of
// it where base + edge (fractions of the step, next to the zero, within closest of it) lies,
// outward +1 or -1 along the step away from the zero. A pole far from 0 (1000/(r - 3e6) beside
// 2 pi r^2 of 6e13) may rise less than the target's own size even a last place from its zero,
// so no height above the ends tells it; how it rises does. Sampled at distances from the zero doubling from the
// first at which the target changes beyond its rounding, a pole's (or a logarithm's) rise
// towards it grows, or keeps its size, from one doubling to the next, while the target's change
// over a smooth stretch or a cusp (sqrt(|x - 3|)) shrinks by half or more.
bool PoleReader::rises_without_bound(const Crossing& crossing, double base, double edge, double outward,
                                     double closest)
{
    double distance = kRiseFinestMoves * closest;
    double previous = 0.0;
    double previous_rounding = 0.0;
    double previous_rise = 0.0;
    int rises = 0;
    for (int k = 0; k <= kRiseBudget && rises < kRiseDoublings; ++k, distance *= 2.0) {
        double offset = edge + outward * distance;
        double value = 0.0;
        bool valued = false;
        // Where the factor still rounds to its pole value, the target fails as every 0/0 does
        // (exp(x) - 1 is exactly 0 for |x| below a last place of 1): that is the zero's own band,
        // and the samples start beyond it.
        for (int skips = 0; skips < kBandSkips; ++skips, distance *= kBandStride, offset = edge + outward * distance) {
            if (!(base + offset > 0.0 && base + offset < 1.0))
                return false;
            valued = sampler_.beside(base, offset, value);
            if (valued || k > 0 || !on_its_pole_value(crossing))
                break;
        }
        if (!valued)
            return false;
        // A reading rounds by its terms' rounding where that exceeds its own: beside a removable
        // 0/0 (x/(exp(x) - 1) near 0) the readings scatter by far more than their own last
        // places, and a scatter that happens to grow towards the zero is no rise.
        const double terms = rounding::term_rounding(opt_evaluated_term_size());
        const double reading_rounding = std::isnan(terms) ? 0.0 : terms;
        if (k > 0) {
            // The fall from the closer sample to this one, which a rise towards the zero makes
            // positive; until it stands clear of the values' rounding, the distance only grows.
            const double rise = previous - value;
            const double rounding = std::max(rounding::pair_rounding(previous, value),
                                             std::max(previous_rounding, reading_rounding));
            const bool registers = rise > kRiseRoundings * rounding;
            if (rises == 0 && !registers) {
                if (rise < 0.0 && -rise > kRiseRoundings * rounding)
                    return false;  // it falls towards the zero
            } else if (!registers || (rises > 0 && !(rise <= kRiseKeepsItsSize * previous_rise))) {
                return false;
            } else {
                ++rises;
                previous_rise = rise;
            }
        }
        previous = value;
        previous_rounding = reading_rounding;
    }
    return rises == kRiseDoublings;
}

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
    SegmentSampler sampler(a, b, n);
    std::vector<PoleReader::Crossing> crossings;
    if (!PoleReader(poles, sampler).crossings(crossings))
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
    SegmentSampler sampler(a, b, n);
    return PoleReader(poles, sampler).any_pole([](double) { return false; }, {});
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

}  // namespace kes
