#pragma once

// The working parts of the end check (judge_opt_end), shared by the files that carry out its rules
// and by no one else. NR_OptEnd.cpp applies the rules in order (PointCheck::judge); the rules
// live in OptEndScales.cpp (each variable's size and the target's own rounding), OptEndProbes.cpp
// (the target a probe step either side of the point: along the variables, their pairs and the
// least curvature) and OptEndFalls.cpp (a fall or a slope followed from the point, to a lower
// point or without bound).

#include <algorithm>
#include <cmath>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_OPT.h"
#include "numerics/NR_Types.h"
#include "numerics/PoleReader.h"
#include "numerics/RoundingScales.h"

namespace kes::opt_end {

// The probe step, as a fraction of each variable's size: that of second differences.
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
// A reading level with the point is followed in doubling steps as far as the variable's size (in
// probe steps): over a whole size the target that still reads level does not depend on it there.
constexpr double kLevelReach = 1.0 / kProbeStep;
// A refusal is put down to the target's own rounding when the falls that refused the point are
// within this many times it: a hundredfold margin, so that a point clearly beside its minimum is
// told as such.
constexpr double kNoiseExplains = 100.0;

// value lies below than by more than the rounding of numbers of their size.
inline bool below(double value, double than)
{
    return value < than - rounding::pair_rounding(value, than);
}

// The first index of direction's largest coefficient in magnitude.
inline int leading_variable(const Vec& direction)
{
    int lead = 1;
    for (int j = 2; j <= direction.size(); ++j)
        if (std::fabs(direction(j)) > std::fabs(direction(lead)))
            lead = j;
    return lead;
}

// The check of the point x a method returned from start, with the evaluator's failure state clear
// on entry. Directions are given in units of each variable's probe step h(j) = kProbeStep size(j).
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

    OptEndJudgement run() { return unless_beside_a_pole(judge()); }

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

    // The rules, in the order judge() applies them. Those returning bool give true where they
    // settle the verdict, which is then judgement_.
    OptEndJudgement judge();
    bool size_the_variables();
    bool measure_rounding();
    void allow_for_the_terms();
    bool falls_into_a_pole();
    bool judge_variable(int j);
    bool judge_pairs();
    bool judge_least_curvature();
    bool follow_falls(OptEndJudgement& missed);
    OptEndJudgement slope_verdict();
    OptEndJudgement along_a_valley();
    OptEndJudgement across_a_kink();

    // Sizes and rounding (OptEndScales.cpp).
    double target_size_over(const Vec& steps);
    double own_size(int j);
    bool registers(int j, double step, double reference);
    bool curves(int j, double step);
    bool rounding_at_fine_steps(const Vec& direction, double fourth);
    int probes_across_a_pole() const;

    // Probes (OptEndProbes.cpp).
    void resolve(const Vec& direction, double& t, double& plus, double& minus);
    bool judge_probe(const Vec& direction, double t, double f_plus, double f_minus);
    bool parabola_places_the_minimum(int j, double plus, double minus, double t, bool falls_further,
                                     double& vertex);
    double change_over_size(int j);
    bool second_differences(double t, const Vec& plus, const Vec& minus, Mat& second, bool judge);

    // Falls (OptEndFalls.cpp).
    OptMarch march(const Vec& direction, double t) const;
    OptEndJudgement fall_along(const Vec& direction, const OptMarch& march) const;
    OptEndJudgement lower_along(Vec direction, double t, double vertex, double tolerance);
    OptMarch line_minimum(const Vec& direction, double t, double vertex);
    bool newton_over(double t, Vec& newton);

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
    double allowance(double a, double b) const { return rounding::pair_rounding(a, b) + noise_; }
    bool lower(double value, double than) const { return value < than - allowance(value, than); }
    bool level(double value) const { return !lower(value, f_) && !lower(f_, value); }
    // Whether value, the reading along() made last, reads level with the point within its own
    // rounding as well as the point's. Where the target loses digits to its terms, a reading
    // closer to the 0/0 than the point (x/(exp(x) - 1) nearer 0) rounds by more than the point
    // does, and a change within that tells nothing: a walk looking for a change goes on past it.
    bool level_as_read(double value) const
    {
        if (level(value) || !noisy_)
            return level(value);
        const double terms = rounding::term_rounding(opt_evaluated_term_size());
        return std::fabs(value - f_) <= allowance(value, f_) + (std::isnan(terms) ? 0.0 : terms);
    }

    // How far point lies from the point checked: the largest change of a variable against its size.
    double reach(const Vec& point) const
    {
        double largest = 0.0;
        for (int j = 1; j <= n_; ++j)
            largest = std::max(largest, std::fabs(point(j) - x_(j)) / size_(j));
        return largest;
    }

    // The target read level with the point as far as t probe steps along a probe direction. It is
    // bounded where a reading stood out of the rounding within the variable's size: beyond t (short
    // of kLevelReach), or on the other side.
    void note_level_reach(double t, bool bounded)
    {
        level_reach_ = std::max(level_reach_, t * kProbeStep);
        if (bounded)
            rounding_reach_ = std::max(rounding_reach_, t * kProbeStep);
    }
    void note_level_reach(double t) { note_level_reach(t, t < kLevelReach); }

    OptEndJudgement unverifiable(const Vec& direction) const
    {
        return {OptEnd::unverifiable, leading_variable(direction)};
    }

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
    double f_start_ = 0.0;      // for telling a runaway, and where the point tells no size
    double target_size_ = 0.0;  // target_size_over the variables' magnitudes and sizes
    double noise_ = 0.0;        // the target's own rounding, where larger than its digits'
    bool digits_lost_ = false;  // a fourth difference showed rounding beyond the values' own
    bool on_a_kink_ = false;    // a second difference along a variable grows linearly with the step
    bool noisy_ = false;        // digits lost beyond the rounding of the target's value
    int pole_within_probes_ = 0;  // the variable along which the probes reach across a pole, 0 none
    double largest_fall_ = 0.0;   // of the falls and slopes that refused the point
    bool failed_ = false;
    double level_reach_ = 0.0;  // how far the target read level along a probe direction, in sizes
    // The same along the directions in which it stopped reading level within the variable's size:
    // how far its rounding hides the target's shape (a direction level all along hides none).
    double rounding_reach_ = 0.0;
    Vec up_;                    // the target one probe step up along each variable
    Vec down_;                  // and down
    std::vector<Fall> falls_;
    Vec least_;    // the direction of least curvature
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

}  // namespace kes::opt_end
