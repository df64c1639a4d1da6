#pragma once

// Where the optimization problem has a pole or an edge of its domain on the way between two
// points. Its pole factors (expr/PoleFactors.h) mark the places to look at: where one passes a
// pole value (a divisor 0, tan's argument an odd multiple of pi/2...) or touches 0 without
// changing sign. Whether the target has a pole there it tells itself: only where it rises without
// bound towards the place (1/x) or cannot be evaluated beside it (a logarithm's edge). A 0/0 with
// a finite limit (sin(x)/x at 0) or a cusp (sqrt(|x|)) is an ordinary point of the target.

#include <cstddef>
#include <functional>
#include <vector>

#include "expr/PoleFactors.h"
#include "numerics/NR_Types.h"

namespace kes {

// The pole factors of the problem as compiled (of its explicit equations and its target), which a
// run holds while the trees stay as they are.
struct OptPoles {
    std::vector<PoleFactor> factors;
    // Whether a factor reads an explicit variable, directly or through others: then its value at a
    // point takes an evaluation of the problem there.
    bool reads_explicit = false;
    // By decision variable (1..n): whether a factor reads it, directly or through explicit ones.
    std::vector<bool> variables;

    bool read_by_a_factor(int j) const
    {
        return j < static_cast<int>(variables.size()) && variables[static_cast<std::size_t>(j)];
    }
};

// The pole factors of the problem in the optimization tables, as opt_compile left them.
OptPoles opt_poles();

// The target at fractions of the way from the point `from` (t = 0) to the point `to` (t = 1) of n
// variables, each evaluation on its own: a point where it cannot be evaluated (or is no number)
// is told, and leaves no failure behind for the next.
class SegmentSampler {
public:
    SegmentSampler(const Vec& from, const Vec& to, int n) : from_(from), to_(to), n_(n), point_(n) {}

    bool at(double t, double& value) { return beside(t, 0.0, value); }

    // The target at the fraction t moved on by the fraction offset: the point at t is formed first,
    // so that an offset far finer than t's own rounding still moves it by as little as its
    // coordinates' rounding allows.
    bool beside(double t, double offset, double& value);

    // The least fraction of the way that moves some variable, at the fraction t, by more than its
    // rounding there.
    double finest_fraction(double t) const;

    const Vec& from() const { return from_; }
    const Vec& to() const { return to_; }
    int n() const { return n_; }

private:
    const Vec& from_;
    const Vec& to_;
    const int n_;
    Vec point_;
};

// The problem's pole factors read along the way of a sampler.
class PoleReader {
public:
    PoleReader(const OptPoles& poles, SegmentSampler& sampler) : poles_(poles), sampler_(sampler) {}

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
    // brings close to 0 is followed down to where it comes closest (touches). False where the
    // problem cannot be evaluated at one of those places beyond the near end, other than on a
    // factor's zero itself (where a pole and a 0/0 fail alike).
    bool crossings(std::vector<Crossing>& found);

    // Asked of each reading of the target on the way to a crossing: whether it settles that a wall
    // stands there (the wall search's height above the ends of its step).
    using WallTest = std::function<bool(double value)>;

    // The ends of the way: the higher one's value and the larger magnitude of the two, the size
    // within which a reading beside a 0/0 scatters by its terms' rounding.
    struct Ends {
        double top = 0.0;
        double size = 0.0;
    };

    // Whether the target has a pole or an edge of its domain at a crossing of the way (or walled
    // calls a reading on the way to one a wall), or the crossings cannot be read. The way to each
    // crossing is halved on its factor's sign, down to the rounding of the point's coordinates,
    // and the target read at each halving; then how it rises on either side of the zero tells a
    // pole (its rise keeps growing as the distance halves) from a finite limit or a cusp.
    bool any_pole(const WallTest& walled, Ends ends);

private:
    // A reading of one factor: where along the way, its value's magnitude and the size of the
    // terms it was made of.
    struct FactorReading {
        double t;
        double magnitude;
        double size;
    };
    // How a reading of the target stands to the zero being closed in on.
    enum class ZeroReading {
        before,   // on the near end's side
        beyond,   // on the far side
        on_zero,  // the target fails on the zero itself, where every pole and every 0/0 fails alike
        wall,     // the target is walled there, or cannot be evaluated
        unknown,  // the factor cannot be evaluated there
    };

    bool touches_between(std::size_t k, FactorReading a, FactorReading m, FactorReading b, Crossing& touch);
    bool zero_band(std::size_t k, double zero, Crossing& touch);
    bool read_factor(std::size_t k, double t, FactorReading& reading);
    void explicit_sizes();
    bool values_at(double t, std::vector<double>& values);
    void factor_values(std::vector<double>& values);
    bool put_the_point(double t);
    bool pole_beside_zero(const Crossing& crossing, const WallTest& walled);
    ZeroReading read_beside_zero(const Crossing& crossing, double base, double offset, const WallTest& walled);
    bool pole_beside_touch(const Crossing& touch, const WallTest& walled);
    bool on_its_pole_value(const Crossing& crossing);
    bool walled_beyond_rounding(const WallTest& walled, double value);
    bool rises_without_bound(const Crossing& crossing, double base, double edge, double outward, double closest);

    const OptPoles& poles_;
    SegmentSampler& sampler_;
    std::vector<double> slot_sizes_;
    std::vector<double> values_;
    Ends ends_;
};

// Whether the target has a pole or an edge of its domain on the way from the point a to the point
// b (n variables), as PoleReader::any_pole tells it. The evaluator's failure state is left as it
// was found.
bool opt_pole_between(const OptPoles& poles, const Vec& a, const Vec& b, int n);

// A difference step for variable j at x: step, halved until moving the variable by it either way
// takes none of poles' factors past a pole value (touching 0 aside), so that differences read the
// target on the point's own side of a pole however close it lies. The factors alone decide: a
// step that only shrinks beside a 0/0 loses nothing a difference needs, and the gradient asks at
// every point.
double opt_step_short_of_poles(const OptPoles& poles, const Vec& x, int n, int j, double step);

// Target evaluations made along ways between points (by SegmentSampler) since the program started,
// for tests and benchmarks.
extern long long opt_wall_evaluations;

}  // namespace kes
