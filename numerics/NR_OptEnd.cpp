// The end check of a minimisation: whether the point a method returned is a minimum, the walk along
// a ray that tells a fall without bound, and the restarts from a lower point beside the end.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "expr/basParse.h"
#include "numerics/BracketedMinimum.h"
#include "numerics/NR_Matrix.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_OptWall.h"
#include "numerics/RoundingScales.h"

namespace kes {

namespace {

// The probe step of the check, as a fraction of each variable's size (own_size): that of second
// differences.
constexpr double kProbeStep = rounding::kBalancedCentralStep;
// Where the method stopped by its own test, the point is taken as the minimum along a variable when
// the parabola through the three probes puts the minimum within this fraction of the variable's
// size of it. A method's gradient test places a point about this closely on targets whose
// curvature is small against their slope tests (a flat quartic's minimum cannot be placed closer
// in double precision without a far smaller gradient), while a point that is sloping towards a
// minimum further away than this is still on its way there. The same distance marks a fall the
// method missed: one that goes on further than this from the point.
constexpr double kVertexTolerance = 1e-4;
// Where a method ran out of evaluations or line searches, its point is the minimum along a variable
// also when the parabola puts the minimum within this fraction of the variable's size of it: near
// a minimum the target's rounding keeps a line search from placing the point closer than about
// sqrt(eps) in x, so its gradient test can stay out of reach at the minimum itself; a point placed
// within a sixtieth of the probe step (1e-7 against 6e-6) is placed as closely as the probes see.
constexpr double kStoppedVertexTolerance = 1e-7;
// The vertex tolerance places a point only where going on to the parabola's minimum would gain
// next to nothing: a fall of at most this share of how much the target changes over the
// variable's whole size on either side of the point (a scale of the target itself, whatever the
// start or a constant added). Close to a smooth minimum the fall is the square of the distance,
// far below it; a point half a width from the bottom of a well narrower than the tolerance (a
// resonance 3 Hz wide at 100 kHz) would gain a third of the well's depth and is no minimum.
constexpr double kVertexFallShare = 1e-6;
// A level reading is followed in doubling steps up to this many times the variable's size: over a
// whole size the target that still reads level does not depend on the variable there.
constexpr double kLevelReach = 1.0;
// A minimum is told not to be unique where the target reads level with it over this fraction of a
// variable's size or more: far wider than a smooth minimum reads level within rounding (a
// quartic's bottom over about 1e-4 of the size, 1 + x^8's over 0.015).
constexpr double kLevelNote = 0.1;
// The fourth difference of a smooth target over the probe steps is far below its rounding; of a
// target that loses digits inside (a difference of nearly equal terms) it is about 8 times that
// lost precision (the square root of 1 + 16 + 36 + 16 + 1 for independent errors). Half that is
// taken as the target's own rounding, a margin against reading noise as structure.
constexpr double kNoiseFromFourthDifference = 4.0;
// A fourth difference that grows less than this when the steps double (a smooth target's grows
// 16 times) is rounding: the geometric middle between staying the same and growing sixteenfold.
constexpr double kNoiseGrowth = 4.0;
// A variable the target cannot tell from 0 has the size on which the target depends on it at the
// point: the least move that changes the target by this share of its size. A share far above the target's rounding
// (which a target that loses digits inside exceeds many times), so that the size is a scale of the
// target's own structure, and far below its whole value, so that a constant added to the target
// does not make every variable look large.
constexpr double kZeroSizeShare = 1e-4;
// A variable started away from 0 is never sized below this share of its start's magnitude: at a
// minimum of 0 that lies at 0 (0.26 (x^2 + y^2) - 0.48 x y) the target vanishes with the variables
// and registers any move, so nothing at the point tells a size, while the start's does.
constexpr double kCheckFloorShare = 1e-2;
// A fall towards a pole beside the point that grows by half or more at each of this many halvings
// in a row of the way to it, down to the rounding of the variable, grows without bound.
constexpr int kPoleDoublings = 8;
// A refusal is put down to the target's own rounding when the falls that refused the point are
// within this many times it: a hundredfold margin, so that a point clearly beside its minimum is
// told as such.
constexpr double kNoiseExplains = 100.0;

// value lies below than by more than the rounding of numbers of their size.
bool below(double value, double than)
{
    return value < than - rounding::pair_rounding(value, than);
}

// The check of the point a method returned, with the evaluator's failure state clear on entry.
// Directions are given in units of each variable's probe step h(j) = kProbeStep size(j).
class PointCheck {
public:
    // stopped: the method did not end on its own test (it ran out of evaluations or line searches,
    // or its steps stopped moving the point while the target still sloped). Such a point is the
    // minimum only when no probe falls from it and, along each variable, the parabola's minimum
    // lies no lower than rounding or (unless stalled) within kStoppedVertexTolerance of it.
    // stalled: the steps stopped moving the point where the target is far from level, so the
    // point is placed no better than the method's shortest step: only the fall counts.
    PointCheck(const Vec& start, const Vec& x, int n, bool stopped, bool stalled = false)
        : start_(start), x_(x), n_(n), stopped_(stopped), stalled_(stalled), h_(n), size_(n), point_(x)
    {
    }

    OptEndJudgement run();

    // The target rounds worse than its digits (it loses them inside), so that the check had to
    // allow for more than rounding.
    bool noisy() const { return noisy_ && largest_fall_ <= kNoiseExplains * noise_; }

    // A verdict that rests on what the probes read (converged, rounding_limited) says instead that
    // a pole lies within them, where one does: beyond it they read nothing of the point.
    OptEndJudgement unless_beside_a_pole(const OptEndJudgement& judgement) const;

private:
    // A probe direction along which the target falls on one side of the point, oriented to that
    // side, by fall at t probe steps.
    struct Fall {
        Vec direction;
        double fall;
        double t;
    };

    // t direction in probe steps, as a move of the variables.
    Vec offset(const Vec& direction, double t) const
    {
        Vec move(n_);
        for (int j = 1; j <= n_; ++j)
            move(j) = t * direction(j) * h_(j);
        return move;
    }

    // The point x + t direction (in probe steps).
    Vec step_point(const Vec& direction, double t) const
    {
        Vec point(n_);
        for (int j = 1; j <= n_; ++j)
            point(j) = x_(j) + t * direction(j) * h_(j);
        return point;
    }

    // The target at x + t direction (in probe steps); failed_ tells of an evaluation failure.
    double along(const Vec& direction, double t)
    {
        for (int j = 1; j <= n_; ++j)
            point_(j) = x_(j) + t * direction(j) * h_(j);
        const double value = opt_func(point_);
        failed_ = failed_ || eval_error_reported;
        return value;
    }

    // The same where it can be evaluated, HUGE_VAL where not: a failure beside a pole or beside the
    // point, which is not the check's to keep.
    double along_where_defined(const Vec& direction, double t)
    {
        const double value = along(direction, t);
        if (!failed_)
            return value;
        eval_error_reported = false;
        failed_ = false;
        return HUGE_VAL;
    }

    Vec unit(int j, double sign = 1.0) const
    {
        Vec d(n_);
        d(j) = sign;
        return d;
    }
    Vec scaled(Vec v, double factor) const
    {
        for (int j = 1; j <= n_; ++j)
            v(j) *= factor;
        return v;
    }

    // The rounding two values of the target may differ by: of their size, or the target's own.
    double allowance(double a, double b) const
    {
        return rounding::pair_rounding(a, b) + noise_;
    }
    bool lower(double value, double than) const { return value < than - allowance(value, than); }
    // How far point lies from the point checked: the largest change of a variable against its size.
    double reach(const Vec& point) const
    {
        double largest = 0.0;
        for (int j = 1; j <= n_; ++j)
            largest = std::max(largest, std::fabs(point(j) - x_(j)) / size_(j));
        return largest;
    }
    bool level(double value) const { return !lower(value, f_) && !lower(f_, value); }

    // The values at plus and minus t probe steps along direction, t doubled from 1 while both
    // read level with the point, as far as reach probe steps and the last at reach itself: a
    // reading level within rounding is no evidence either way.
    void resolve(const Vec& direction, double reach, double& t, double& plus, double& minus)
    {
        while (level(plus) && level(minus) && t < reach && !failed_) {
            t = std::min(2.0 * t, reach);
            plus = along(direction, t);
            minus = along(direction, -t);
        }
    }

    // The target read level with the point as far as t probe steps along a probe direction.
    void note_level_reach(double t) { level_reach_ = std::max(level_reach_, t * kProbeStep); }

    // Whether a fourth difference over the probe steps along direction that keeps its size as the
    // steps double is the target's rounding: rounding keeps its size at steps far finer too, while
    // a kink (abs, a switch) within the probe steps gives one that shrinks with the steps, by 16
    // and 64 times at steps 16 and 64 times finer, and smooth structure one that shrinks faster.
    bool rounding_at_fine_steps(const Vec& direction, double fourth)
    {
        double finest = 0.0;
        for (const double d : {1.0 / 16.0, 1.0 / 64.0}) {
            const double fine = along(direction, 2.0 * d) - 4.0 * along(direction, d) + 6.0 * f_ -
                                4.0 * along(direction, -d) + along(direction, -2.0 * d);
            finest = std::max(finest, std::fabs(fine));
        }
        return !failed_ && kNoiseGrowth * finest >= std::fabs(fourth);
    }

    // Judges the target's values on both sides of the point along a probe direction at t probe
    // steps. True when it falls on both sides: judgement_ is then the verdict. A fall on one side
    // only is added to falls_.
    bool judge_probe(const Vec& direction, double t, double f_plus, double f_minus);
    // The verdict for a fall from the point along direction (oriented to the lower side, at t
    // probe steps), on both sides of it or not: follows it in doubling steps.
    OptEndJudgement descent(const Vec& direction, double t, bool both_sides);
    // The lowest point found along direction (oriented downhill) from the point: from the
    // parabola's minimum at vertex probe steps (0 when there is none) or t probe steps, a bracket
    // of doubling or quartering steps, then parabolic steps within it.
    OptMarch line_minimum(const Vec& direction, double t, double vertex);
    OptEndJudgement across_a_kink();
    // The rules of run(), in the order it applies them; those returning bool give true when they
    // settle the verdict, which is then judgement_.
    bool evaluate_the_point();
    double target_size_over(const Vec& steps);
    double own_size(int j);
    bool registers(int j, double step, double reference);
    bool curves(int j, double step);
    bool measure_rounding();
    bool falls_into_a_pole();
    int probes_across_a_pole() const;
    OptEndJudgement judge();
    bool judge_variable(int j);
    bool parabola_places_the_minimum(int j, double plus, double minus, double t, bool falls_further,
                                     double& vertex);
    double change_over_size(int j);
    bool judge_pairs();
    bool judge_least_curvature();
    bool follow_falls(OptEndJudgement& missed);
    OptEndJudgement slope_verdict();
    OptEndJudgement along_a_valley();
    bool second_differences(double t, const Vec& plus, const Vec& minus, Mat& second, bool judge);
    // not_a_minimum along direction (oriented downhill), with the lowest point march found.
    OptEndJudgement fall_along(const Vec& direction, const OptMarch& march) const;
    // Where the lowest point found along direction (from vertex probe steps, or t) is lower than
    // the point beyond rounding, further than twice tolerance of the variables' sizes, or the fall
    // runs away: no minimum that way (the direction's largest coefficient 1). Otherwise converged.
    OptEndJudgement lower_along(Vec direction, double t, double vertex, double tolerance);
    bool newton_over(double t, Vec& newton);
    OptEndJudgement unverifiable(const Vec& direction) const;

    const Vec& start_;
    const Vec& x_;
    const int n_;
    const bool stopped_;
    const bool stalled_;
    const OptPoles poles_ = opt_poles();
    Vec h_;
    Vec size_;
    Vec point_;
    double f_ = 0.0;
    double f_start_ = 0.0;  // for telling a runaway, and where the point tells no size
    double target_size_ = 0.0;  // target_size_over the variables' magnitudes and sizes
    double noise_ = 0.0;
    bool digits_lost_ = false;  // a fourth difference showed rounding beyond the values' own
    bool on_a_kink_ = false;    // a second difference along a variable grows linearly with the step
    bool noisy_ = false;
    int pole_within_probes_ = 0;  // the variable along which the probes reach across a pole, 0 none
    double largest_fall_ = 0.0;  // of the falls and slopes that refused the point
    bool failed_ = false;
    // How far, against the variables' sizes, the target read level with the point along a probe
    // direction.
    double level_reach_ = 0.0;
    Vec up_;    // the target one probe step up along each variable
    Vec down_;  // and down
    std::vector<Fall> falls_;
    Vec least_;  // the direction of least curvature
    Mat hessian_;  // the second differences in probe steps
    OptEndJudgement judgement_;
    // Along the variables: how many read level over their whole size, and the steepest slope
    // (steepest_, with its slope per probe step, the step to look for a lower point from and the
    // parabola's vertex along it, in probe steps).
    int level_variables_ = 0;
    OptEndJudgement steepest_;
    double steepest_slope_ = 0.0;
    double steepest_t_ = 1.0;
    double steepest_vertex_ = 0.0;
};

// The Newton step in probe steps from the second differences second(1..n, 1..n) and the central
// differences of the values plus(1..n) and minus(1..n) a step either side. False where the second
// differences are not positive definite: no step towards a minimum.
bool newton_step(const Mat& second, const Vec& plus, const Vec& minus, int n, Vec& d)
{
    Vec downhill(n);
    for (int i = 1; i <= n; ++i)
        downhill(i) = -((plus(i) - minus(i)) / 2.0);
    return cholesky_solve(second, downhill, n, d);
}

int leading_variable(const Vec& direction)
{
    int lead = 1;
    for (int j = 2; j <= direction.size(); ++j)
        if (std::fabs(direction(j)) > std::fabs(direction(lead)))
            lead = j;
    return lead;
}

OptEndJudgement PointCheck::unverifiable(const Vec& direction) const
{
    return {OptEnd::unverifiable, leading_variable(direction)};
}

bool PointCheck::judge_probe(const Vec& direction, double t, double f_plus, double f_minus)
{
    const bool falls_plus = lower(f_plus, f_);
    const bool falls_minus = lower(f_minus, f_);
    if (falls_plus && falls_minus) {
        judgement_ = descent(f_minus < f_plus ? scaled(direction, -1.0) : direction, t, true);
        return true;
    }
    if (falls_plus || falls_minus)
        largest_fall_ = std::max(largest_fall_, f_ - std::min(f_plus, f_minus));
    if (falls_plus)
        falls_.push_back({direction, f_ - f_plus, t});
    if (falls_minus)
        falls_.push_back({scaled(direction, -1.0), f_ - f_minus, t});
    return false;
}

OptEndJudgement PointCheck::descent(const Vec& direction, double t, bool both_sides)
{
    OptEndJudgement judgement = fall_along(direction, opt_march(poles_, x_, f_, offset(direction, t), n_, start_, f_start_));
    judgement.both_sides = both_sides;
    return judgement;
}

OptEndJudgement PointCheck::fall_along(const Vec& direction, const OptMarch& march) const
{
    OptEndJudgement judgement{OptEnd::not_a_minimum, leading_variable(direction)};
    judgement.direction = direction;
    judgement.without_bound = march.without_bound;
    judgement.lower_value = march.f_lowest;
    if (!march.without_bound && below(march.f_lowest, f_))
        judgement.lower = march.lowest;
    return judgement;
}

OptEndJudgement PointCheck::lower_along(Vec direction, double t, double vertex, double tolerance)
{
    const OptMarch march = line_minimum(direction, t, vertex);
    if (!march.without_bound && !(lower(march.f_lowest, f_) && reach(march.lowest) > 2.0 * tolerance))
        return {};
    const double lead = std::fabs(direction(leading_variable(direction)));
    for (int j = 1; j <= n_; ++j)
        direction(j) /= lead;
    return fall_along(direction, march);
}

OptMarch PointCheck::line_minimum(const Vec& direction, double t, double vertex)
{
    OptMarch best{x_, f_};
    // The target at u probe steps along direction, HUGE_VAL where it cannot be evaluated, or
    // where it is lower than at the point but a pole of the target lies between them: a Newton
    // step or a doubling of the search may reach across one.
    const auto at = [&](double u) {
        const double value = along(direction, u);
        ++best.evaluations;
        if (failed_ || std::isnan(value))
            return HUGE_VAL;
        const Vec point = step_point(direction, u);
        const OptStep from_the_point{x_, point, n_, f_, value, std::nan(""), std::nan("")};
        return value < f_ && opt_wall_between(poles_, from_the_point, OptWallLook::at_poles) ? HUGE_VAL : value;
    };
    const auto keep = [&](double u, double value) {
        if (value < best.f_lowest) {
            best.f_lowest = value;
            best.lowest = step_point(direction, u);
            if (opt_running_away(best.lowest, start_, n_, value, f_start_))
                best.without_bound = true;
        }
    };
    // Whether the point at v probe steps, where the target is fv, lies beyond a pole or a wall from
    // the one at u, where it is fu and falls with slope (per probe step) towards it.
    const auto beyond_a_wall = [&](double u, double fu, double v, double fv, double slope, OptWallLook look) {
        const Vec from = step_point(direction, u);
        const Vec to = step_point(direction, v);
        return opt_wall_between(poles_, {from, to, n_, fu, fv, slope * (v - u), std::nan("")}, look);
    };
    // A bracket a < b < c (in probe steps) with the target at b below both ends.
    double a = 0.0;
    double fa = f_;
    double b = vertex > 0.0 ? vertex : t;
    double fb = at(b);
    double c = 0.0;
    double fc = 0.0;
    // The bracket's far end was put where a wall stands: a lower point found within it may lie
    // beyond the wall too.
    bool walled = false;
    keep(b, fb);
    if (fb < fa) {
        c = 2.0 * b;
        fc = at(c);
        // Past 2^200 steps every coordinate that moves has run away from any start that is a number.
        for (int k = 0; k < 200 && fc < fb && !best.without_bound; ++k) {
            const bool runs_away = opt_running_away(step_point(direction, c), start_, n_, fc, f_start_);
            if (beyond_a_wall(b, fb, c, fc, (fb - fa) / (b - a),
                              runs_away ? OptWallLook::always : OptWallLook::where_not_convex)) {
                fc = HUGE_VAL;
                walled = true;
                break;
            }
            keep(c, fc);
            a = b;
            fa = fb;
            b = c;
            fb = fc;
            c = 2.0 * b;
            fc = at(c);
        }
        if (best.without_bound || fc < fb)
            return best;
    } else {
        // Closer in: the minimum lies nearer than the first trial. Sixty quarterings reach below
        // any step that still moves the point.
        c = b;
        fc = fb;
        for (int k = 0; k < 60 && fb >= fa; ++k) {
            c = b;
            fc = fb;
            b = c / 4.0;
            fb = at(b);
            keep(b, fb);
        }
        if (fb >= fa)
            return best;
    }
    // Within the bracket (bracketed_minimum): twenty trials narrow it to well within the vertex
    // tolerance of the point from any start. A lower trial beyond a wall from the lowest point, in
    // a bracket that ends at one, counts as none.
    SearchPoint lowest{b, fb};
    const auto trial = [&](double u) {
        double fu = at(u);
        if (walled && fu < lowest.f && beyond_a_wall(lowest.t, lowest.f, u, fu, std::nan(""), OptWallLook::always))
            fu = HUGE_VAL;
        keep(u, fu);
        if (fu < lowest.f)
            lowest = {u, fu};
        return fu;
    };
    const auto enough = [&](const Bracket& bracket) {
        return failed_ || bracket.width() <= 1e-6 * bracket.best.t;
    };
    bracketed_minimum(trial, {{a, fa}, {b, fb}, {c, fc}}, enough, 20);
    return best;
}

OptEndJudgement PointCheck::run()
{
    return unless_beside_a_pole(judge());
}

OptEndJudgement PointCheck::judge()
{
    if (!evaluate_the_point())
        return {OptEnd::unverifiable};
    if (!measure_rounding())
        return judgement_;
    if (digits_lost_ && falls_into_a_pole())
        return judgement_;
    for (int j = 1; j <= n_; ++j)
        if (judge_variable(j))
            return judgement_;
    // Level along every variable as far as its whole size: a plateau, which tells nothing of a
    // minimum either.
    if (level_variables_ == n_)
        return {OptEnd::level};
    if (judge_pairs() || judge_least_curvature())
        return judgement_;
    OptEndJudgement missed;
    if (follow_falls(missed))
        return missed;
    if (steepest_.end == OptEnd::still_sloping)
        return slope_verdict();
    if (missed.end == OptEnd::converged)
        missed = along_a_valley();
    if (missed.end == OptEnd::converged)
        missed = across_a_kink();
    // A target that loses digits inside reads level within them over more than the vertex
    // tolerance: the point is placed no closer than its rounding lets any probe place it.
    if (missed.end == OptEnd::converged && noisy_ && level_reach_ > kVertexTolerance)
        return {OptEnd::rounding_limited};
    if (missed.end == OptEnd::converged)
        missed.not_unique = level_reach_ >= kLevelNote;
    return missed;
}

OptEndJudgement PointCheck::unless_beside_a_pole(const OptEndJudgement& judgement) const
{
    const bool rests_on_the_probes = judgement.end == OptEnd::converged || judgement.end == OptEnd::rounding_limited;
    return rests_on_the_probes && pole_within_probes_ > 0 ? OptEndJudgement{OptEnd::beside_a_pole, pole_within_probes_}
                                                           : judgement;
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

bool PointCheck::evaluate_the_point()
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
// on which the target depends on it, in whatever units it is written, found in strides of the
// exponent and then by halving them. The change is told against the target's value at the point
// or, for a variable started at 0 or where the target is 0 at the point, against the target's size
// there (target_size_over the variables' magnitudes and sizes). A variable started away from 0 is never sized below
// kCheckFloorShare of the start's magnitude where the target has fallen below its value at the
// start. Where nothing tells a size (the target registers no move of the variable at all, or is 0
// at the point and the start alike and curves at every scale), the variable's magnitude, or 1 at
// 0, stands for it.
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
// finer than the steps grows as fast or faster: that is no rounding.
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
    return true;
}

// A point beside a pole of the target, on the side where it falls without bound towards it (1/x
// just left of 0), looks to the probes like a sharp minimum on a target that loses its digits: the
// probes reach across the pole. Closer in, the target is lower on the pole's side; followed there
// by halving the way to the pole, it falls on without end. No minimum, then, and the point is
// told as beside a pole rather than as one the target's rounding hides.
bool PointCheck::falls_into_a_pole()
{
    const double finest = rounding::kFinestMove / kProbeStep;  // the variable's rounding, in probe steps
    for (int j = 1; j <= n_; ++j) {
        for (const double side : {1.0, -1.0}) {
            const Vec axis = unit(j, side);
            // Closer in by quarters to a step where the target is lower than the point.
            double beyond = 1.0;  // a step where it is not
            double fall = 0.25;
            double f_lowest = f_;
            while (fall > finest && !below(f_lowest = along_where_defined(axis, fall), f_)) {
                beyond = fall;
                fall /= 4.0;
            }
            if (!(fall > finest))
                continue;
            // Halve the way between the lower step and the step beyond until the target runs away
            // or the steps no longer move the variable.
            int doublings = 0;  // halvings in a row over which the fall at least grew by half
            for (int k = 0; k < 200 && beyond - fall > finest * 0.25; ++k) {
                const double middle = 0.5 * (fall + beyond);
                const double value = along_where_defined(axis, middle);
                if (!(value < f_lowest)) {
                    beyond = middle;
                    continue;
                }
                doublings = f_ - value >= 1.5 * (f_ - f_lowest) ? doublings + 1 : 0;
                fall = middle;
                f_lowest = value;
                if (opt_running_away(step_point(axis, fall), start_, n_, f_lowest, f_start_))
                    break;
            }
            if (!opt_running_away(step_point(axis, fall), start_, n_, f_lowest, f_start_) &&
                doublings < kPoleDoublings)
                continue;
            judgement_ = {OptEnd::not_a_minimum, j};
            judgement_.direction = axis;
            judgement_.without_bound = true;
            judgement_.pole_distance = beyond * h_(j);
            judgement_.lower_value = f_lowest;
            return true;
        }
    }
    return false;
}

// Along variable j: the target falls on both sides (a final verdict, true), reads level over the
// variable's whole size, lies at the minimum along it as the parabola through the probes places
// it, or slopes, when the steepest slope so far is kept in steepest_ for slope_verdict.
bool PointCheck::judge_variable(int j)
{
    const Vec axis = unit(j);
    double t = 1.0;
    double plus = up_(j);
    double minus = down_(j);
    resolve(axis, kLevelReach / kProbeStep, t, plus, minus);
    if (failed_) {
        judgement_ = unverifiable(axis);
        return true;
    }
    if (judge_probe(axis, t, plus, minus))
        return true;
    if (level(plus) && level(minus)) {
        ++level_variables_;  // level over the variable's whole size: no dependence on it here
        note_level_reach(t);
        return false;
    }
    note_level_reach(t / 2.0);
    // How the probes differ: the slope along the variable, over two steps t.
    double difference = minus - plus;
    // Rising on one side and level on the other: the level side is followed further, as a slope
    // lost in the target's rounding reads so as well as a flat bottom does.
    bool falls_further = false;
    if (!lower(plus, f_) && !lower(minus, f_) && level(plus) != level(minus)) {
        const double side = level(plus) ? 1.0 : -1.0;
        double u = t;
        double value = level(plus) ? plus : minus;
        while (level(value) && u < kLevelReach / kProbeStep && !failed_) {
            u = std::min(2.0 * u, kLevelReach / kProbeStep);
            value = along(axis, side * u);
        }
        if (failed_) {
            judgement_ = unverifiable(axis);
            return true;
        }
        note_level_reach(level(value) ? u : u / 2.0);
        // Level as far as the variable's whole size on one side and rising on the other: the point
        // lies on the edge of a level region, as low as any point inside it.
        if (level(value))
            return false;
        if (lower(value, f_)) {
            falls_further = true;
            judge_probe(axis, u, side > 0 ? value : f_, side > 0 ? f_ : value);
            difference = side * (f_ - value) * t / u;  // the slope it shows, at the step t
        }
    }
    const bool lower_beside = lower(plus, f_) || lower(minus, f_) || falls_further;
    double vertex = 0.0;
    bool passes = parabola_places_the_minimum(j, plus, minus, t, falls_further, vertex);
    // The side the target goes down on, and the step to look for the lower point from.
    double side = difference > 0.0 ? 1.0 : -1.0;
    double from = t;
    // A stopped run's point where the target is lower on neither side, but the parabola does not
    // place it closely enough: at a kink the parabola is no model. Nothing lower beside it at steps
    // ever finer by eighths, down to kStoppedVertexTolerance of the variable's size (the minimum
    // then lies within that of the point) or, for a stalled run, to its rounding, places it as
    // closely as any.
    if (!passes && stopped_ && !lower_beside) {
        const double finest = stalled_ ? rounding::kFinestMove : kStoppedVertexTolerance;
        passes = true;
        for (double u = t / 8.0; passes && u * kProbeStep * 8.0 > finest; u /= 8.0) {
            const double up = along(axis, u);
            const double down = along(axis, -u);
            passes = !failed_ && !lower(up, f_) && !lower(down, f_);
            if (!passes && (up < down ? 1.0 : -1.0) != side) {
                // Lower on the other side than the parabola's minimum: a kink, no parabola.
                side = -side;
                vertex = 0.0;
                from = u;
            }
        }
    }
    if (passes)
        return false;
    largest_fall_ = std::max(largest_fall_, std::fabs(difference) / 2.0);
    const double slope = std::fabs(difference) / (2.0 * t);  // per probe step
    if (slope >= steepest_slope_) {
        steepest_slope_ = slope;
        steepest_ = {OptEnd::still_sloping, j, (plus - minus) / (2.0 * t * h_(j))};
        steepest_.direction = unit(j, side);
        steepest_t_ = from;
        steepest_vertex_ = std::fabs(vertex);
    }
    return false;
}

// Whether the parabola through the point and its probes t probe steps away on either side, where
// the target is plus and minus, places the minimum along the variable at the point. Where the
// method stopped by its own test and the target is lower on neither side, the minimum lies within
// the step, as closely as the target's rounding lets any probe place it (a flat bottom is level
// within rounding all across); otherwise it must lie within kVertexTolerance of the variable's
// size. A stopped run's must lie no lower than rounding or (unless stalled) within
// kStoppedVertexTolerance. Where the target falls on further (falls_further) no parabola places
// it. vertex is where the parabola puts it, in probe steps (0 where it curves too little).
bool PointCheck::parabola_places_the_minimum(int j, double plus, double minus, double t, bool falls_further,
                                             double& vertex)
{
    const double curvature = plus + minus - 2.0 * f_;
    const double difference = minus - plus;
    const bool passes = !stopped_ && !lower(plus, f_) && !lower(minus, f_) && !falls_further;
    vertex = 0.0;
    if (falls_further || !(curvature > allowance(f_, std::max(plus, minus))))
        return passes;
    vertex = t * difference / (2.0 * curvature);
    if (stopped_)
        return difference * difference / (8.0 * curvature) <= allowance(f_, f_) ||
               (!stalled_ && std::fabs(vertex) * kProbeStep <= kStoppedVertexTolerance);
    if (passes || std::fabs(vertex) * kProbeStep > kVertexTolerance)
        return passes;
    const double fall = difference * difference / (8.0 * curvature);
    return fall <= kVertexFallShare * change_over_size(j);
}

// The largest change of the target from the point to where variable j is a whole size larger or
// smaller, of those that can be evaluated (infinite where neither can: the vertex tolerance then
// stands alone).
double PointCheck::change_over_size(int j)
{
    const double largest = opt_target_beside(x_, j, size_(j)).largest_change(f_);
    return largest < 0.0 ? HUGE_VAL : largest;
}

// Along each pair of variables, together and opposed; with the single variables these give the
// second differences of the target in probe steps (hessian_). True when a probe settles it.
bool PointCheck::judge_pairs()
{
    return second_differences(1.0, up_, down_, hessian_, true);
}

// The second differences of the target in probe steps over t probe steps: along each variable from
// its values plus(j) and minus(j) there, along each pair of variables together and opposed from
// readings made here. With judge, each pair's readings are judged first: true where one settles
// the check.
bool PointCheck::second_differences(double t, const Vec& plus, const Vec& minus, Mat& second, bool judge)
{
    second = Mat(n_, n_);
    for (int j = 1; j <= n_; ++j)
        second(j, j) = plus(j) + minus(j) - 2.0 * f_;
    for (int i = 1; i < n_; ++i) {
        for (int j = i + 1; j <= n_; ++j) {
            for (const double sign : {1.0, -1.0}) {
                Vec pair = unit(i);
                pair(j) = sign;
                const double f_plus = along(pair, t);
                const double f_minus = along(pair, -t);
                if (judge && failed_) {
                    judgement_ = unverifiable(pair);
                    return true;
                }
                if (judge && judge_probe(pair, t, f_plus, f_minus))
                    return true;
                second(i, j) += sign * (f_plus + f_minus) / 4.0;
            }
            second(j, i) = second(i, j);
        }
    }
    return false;
}

// Along the direction of least curvature, unless it curves up beyond the rounding of the
// differences: a saddle can rise along every variable and every pair of them, and so can a point
// the target only levels out at before falling on, as u^3 beside a valley along u. Each entry of
// the second differences carries up to rounding::kSecondDifferenceUlps units of the largest value;
// the least eigenvalue of n such rows up to n times that. True when a probe settles it.
bool PointCheck::judge_least_curvature()
{
    if (n_ < 2)
        return false;
    double largest = std::fabs(f_);
    for (int j = 1; j <= n_; ++j)
        largest = std::max({largest, std::fabs(up_(j)), std::fabs(down_(j))});
    Mat second = hessian_;
    const double curvature = symmetric_least_eigenpair(second, n_, least_);
    if (curvature > n_ * rounding::kSecondDifferenceUlps * rounding::kEps * std::fabs(largest) + noise_)
        return false;
    const double lead = std::fabs(least_(leading_variable(least_)));
    for (int j = 1; j <= n_; ++j)
        least_(j) /= lead;
    double t = 1.0;
    double f_plus = along(least_, 1.0);
    double f_minus = along(least_, -1.0);
    resolve(least_, kLevelReach / kProbeStep, t, f_plus, f_minus);
    if (failed_) {
        judgement_ = unverifiable(least_);
        return true;
    }
    if (judge_probe(least_, t, f_plus, f_minus))
        return true;
    note_level_reach(level(f_plus) && level(f_minus) ? t : t / 2.0);
    return false;
}

// Where the target falls on one side only, the point may lie a little beside a minimum, as any
// method's stopping test leaves it, or at a point where the target only levels out before falling
// on (x^3 at 0). Following each fall tells them apart: one that goes on without bound leaves no
// minimum to find (true, missed its verdict); one that goes on beyond twice the vertex tolerance
// (doubling steps can overshoot a minimum by its own distance) is one the method missed (missed
// its verdict). A point of a stopped run must show no fall at all. The steepest first, within a
// budget as large as the pairs' probes, plus 100: enough for one march to double its step from
// the probe step past the runaway limit (about 70 doublings).
bool PointCheck::follow_falls(OptEndJudgement& missed)
{
    std::stable_sort(falls_.begin(), falls_.end(), [](const Fall& a, const Fall& b) { return a.fall > b.fall; });
    long budget = 2L * n_ * (n_ - 1) + 100;
    for (const Fall& fall : falls_) {
        if (budget <= 0)
            break;
        const OptMarch march = opt_march(poles_, x_, f_, offset(fall.direction, fall.t), n_, start_, f_start_);
        budget -= march.evaluations;
        if (march.without_bound ||
            (missed.end == OptEnd::converged && (stopped_ || reach(march.lowest) > 2.0 * kVertexTolerance))) {
            missed = fall_along(fall.direction, march);
            if (march.without_bound)
                return true;
        }
    }
    return false;
}


// The point slopes (steepest_): where the target goes down to along the slope, and along the
// Newton step of the differences (a valley across the variables is followed so), the lower is a
// point to go on from. At the start itself, the method made no progress.
OptEndJudgement PointCheck::slope_verdict()
{
    OptEndJudgement steepest = steepest_;
    bool moved = false;
    for (int j = 1; j <= n_; ++j)
        moved = moved || x_(j) != start_(j);
    if (!moved)
        steepest.end = OptEnd::no_progress;
    OptMarch lowest = line_minimum(steepest.direction, steepest_t_, steepest_vertex_);
    // A failure to evaluate ended the first search only: every later value would be 0.
    const auto follow_newton = [&](const Vec& newton) {
        eval_error_reported = false;
        failed_ = false;
        const OptMarch along_newton = line_minimum(newton, 1.0, 1.0);
        if (along_newton.without_bound || along_newton.f_lowest < lowest.f_lowest)
            lowest = along_newton;
    };
    Vec newton;
    if (newton_step(hessian_, up_, down_, n_, newton))
        follow_newton(newton);
    // Differences over the probe steps can miss a slight slope along a narrow valley, where the
    // target's third derivatives outweigh it; over steps 64 times finer they do not.
    if (!lowest.without_bound && newton_over(1.0 / 64.0, newton))
        follow_newton(newton);
    if (!lowest.without_bound && below(lowest.f_lowest, f_)) {
        steepest.lower = lowest.lowest;
        steepest.lower_value = lowest.f_lowest;
    }
    return steepest;
}

// A valley across the variables: each variable's parabola, and each pair's, can put the minimum
// beside the point while the quadratic of all the second differences puts it further along the
// valley. There the point is a minimum only if the target is nowhere lower along the valley as far
// as a fall the method missed would reach.
OptEndJudgement PointCheck::along_a_valley()
{
    Vec newton;
    if (!newton_step(hessian_, up_, down_, n_, newton))
        return {};
    double newton_reach = 0.0;
    for (int j = 1; j <= n_; ++j)
        newton_reach = std::max(newton_reach, std::fabs(newton(j)) * kProbeStep);
    if (newton_reach <= kVertexTolerance)
        return {};
    return lower_along(newton, 1.0, 1.0, kVertexTolerance);
}

// The Newton step, in probe steps, of the second and central differences over t probe steps along
// each variable and each pair of them. False where they are not positive definite or cannot be
// evaluated.
bool PointCheck::newton_over(double t, Vec& newton)
{
    Vec plus(n_);
    Vec minus(n_);
    for (int j = 1; j <= n_; ++j) {
        plus(j) = along(unit(j), t);
        minus(j) = along(unit(j), -t);
    }
    Mat second;
    second_differences(t, plus, minus, second, false);
    if (failed_ || !newton_step(second, plus, minus, n_, newton))
        return false;
    for (int j = 1; j <= n_; ++j)
        newton(j) *= t;
    return true;
}

// A point on a kink (abs, a switch between formulas) where the target falls along the kink: every
// variable, every pair and the quadratic of the differences can see it rise, as each step leaves
// the kink. The slopes on the plus sides of the variables and those on the minus sides are then
// those of the pieces the kink joins; the shortest combination of the two is less than each of
// them along any direction, and its opposite leads down both pieces at once, along the kink. The
// point is a minimum only if the target is not lower that way as far as a fall the method missed
// would reach.
OptEndJudgement PointCheck::across_a_kink()
{
    Vec forward(n_);
    Vec backward(n_);
    for (int j = 1; j <= n_; ++j) {
        forward(j) = up_(j) - f_;
        backward(j) = f_ - down_(j);
    }
    // The point of the segment from backward to forward nearest to 0.
    double dot = 0.0;
    double span = 0.0;
    for (int j = 1; j <= n_; ++j) {
        const double d = forward(j) - backward(j);
        dot -= backward(j) * d;
        span += d * d;
    }
    const double share = span > 0.0 ? std::clamp(dot / span, 0.0, 1.0) : 0.0;
    Vec down_both(n_);
    double largest = 0.0;
    for (int j = 1; j <= n_; ++j) {
        down_both(j) = -(backward(j) + share * (forward(j) - backward(j)));
        largest = std::max(largest, std::fabs(down_both(j)));
    }
    if (!(largest > allowance(f_, f_)))
        return {};
    for (int j = 1; j <= n_; ++j)
        down_both(j) /= largest;
    // On a kink the target rises in proportion to the distance, so a point beside the minimum is
    // no closer than a stopped run's must be: the vertex tolerance of smooth minima, which their
    // slope tests need, has no reason there.
    return lower_along(down_both, 1.0, 0.0, on_a_kink_ ? kStoppedVertexTolerance : kVertexTolerance);
}

}  // namespace

OptMarch opt_march(const OptPoles& poles, const Vec& x, double f, const Vec& d, int n, const Vec& start,
                   double f_start, double slope)
{
    const SideEvaluation side;
    OptMarch march{Vec(n), f};
    for (int i = 1; i <= n; ++i)
        march.lowest(i) = x(i);
    Vec point(n);
    double t = 1.0;
    double t_lowest = 0.0;
    // The slope along the next stretch at the last point, over the stretch: for the first the
    // caller's, for later ones that of the stretch before, which a target that curves up exceeds.
    double slope_ahead = slope;
    // Past 2^200 steps every coordinate that moves has run away from any start that is a number.
    for (int k = 0; k < 200; ++k, t *= 2.0) {
        for (int i = 1; i <= n; ++i)
            point(i) = x(i) + t * d(i);
        const double value = opt_func(point);
        ++march.evaluations;
        if (eval_error_reported || std::isnan(value) || !(value == -HUGE_VAL || below(value, march.f_lowest)))
            break;
        // A fall beyond a pole or a wall is no fall along a path: the walk ends before it. A stretch
        // whose slope is not known is looked at where a pole factor passes a pole along it.
        const bool runs_away = opt_running_away(point, start, n, value, f_start);
        const OptWallLook look = runs_away                    ? OptWallLook::always
                                 : std::isfinite(slope_ahead) ? OptWallLook::where_not_convex
                                                              : OptWallLook::at_poles;
        const OptStep stretch{march.lowest, point, n, march.f_lowest, value, slope_ahead, std::nan("")};
        if (opt_wall_between(poles, stretch, look))
            break;
        slope_ahead = (value - march.f_lowest) / (t - t_lowest) * t;  // the next stretch is t long
        march.lowest = point;
        march.f_lowest = value;
        t_lowest = t;
        if (runs_away) {
            march.without_bound = true;
            break;
        }
    }
    return march;
}

OptEndJudgement judge_opt_end(int code, const Vec& start, const Vec& x, int n)
{
    const SideEvaluation side;
    switch (code) {
    case kOptNoMinimum: return {OptEnd::no_minimum};
    case kCgNotDownhill: return {OptEnd::search_vector_failed};
    case kCgTooManyEvaluations:
    case kCgLineSearchFailed:
    case kOptStalled: {
        // Stopped short of its own test, perhaps at the minimum where that test could not pass.
        PointCheck check(start, x, n, true, code == kOptStalled);
        OptEndJudgement seen = check.run();
        // A minimum, or a fall without bound beside the point: the limit made no difference.
        if (seen.end == OptEnd::converged || seen.without_bound)
            return seen;
        if (seen.lower.size() == 0 && check.noisy())
            return check.unless_beside_a_pole({OptEnd::rounding_limited});
        if (code == kOptStalled)
            return seen;
        // The limit is told with what the check saw, and the lower point it found beside the
        // point, if any, for the run to go on from first.
        seen.seen = seen.end;
        seen.end = code == kCgTooManyEvaluations ? OptEnd::evaluation_limit : OptEnd::line_search_failed;
        return seen;
    }
    default: return PointCheck(start, x, n, false).run();
    }
}

OptOutcome minimise_and_judge(const OptMinimiser& minimiser, const Vec& start, Vec& x, int n)
{
    OptOutcome outcome;
    for (;;) {
        int iterations = 0;
        outcome.code = minimiser(x, iterations, outcome.f);
        outcome.iterations += iterations;
        if (eval_error_reported)
            return outcome;
        outcome.judgement = judge_opt_end(outcome.code, start, x, n);
        const OptEndJudgement& j = outcome.judgement;
        const bool goes_on = j.end == OptEnd::not_a_minimum || j.end == OptEnd::still_sloping ||
                             j.end == OptEnd::no_progress || j.end == OptEnd::evaluation_limit ||
                             j.end == OptEnd::line_search_failed;
        if (!goes_on || j.lower.size() == 0 || outcome.restarts == kOptMaxRestarts)
            return outcome;
        ++outcome.restarts;
        for (int k = 1; k <= n; ++k)
            x(k) = j.lower(k);
        outcome.f = j.lower_value;
    }
}

}  // namespace kes
