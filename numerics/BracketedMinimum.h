#pragma once

// One search closes in on the lowest point of a function of one variable within a bracket, for
// every place that looks for a least or a greatest value between two points: the pole reader's
// touching factor, the wall search's climb, the end check's line minimum, the fits' peak of a
// model between readings. Each asks the search with its own function and its own test of when it
// has seen enough.

#include <functional>
#include <limits>

namespace kes {

// A point of the search: where (t) and the function's value there (NaN where it has none).
struct SearchPoint {
    double t;
    double f;
};

// Where the search stands: lo.t < best.t < hi.t, best the lowest value found (no higher than
// either end), last the latest trial (t NaN before the first), trials the number made.
struct Bracket {
    SearchPoint lo;
    SearchPoint best;
    SearchPoint hi;
    SearchPoint last{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    int trials = 0;

    double width() const { return hi.t - lo.t; }
};

// How the trials are placed.
enum class BracketTrials {
    // The vertex of the parabola through the ends and the lowest point, where that falls inside the
    // bracket and not within a thousandth of its width of the lowest point; a golden section into
    // the larger part otherwise. This is not Brent's rule (the parabola through the three lowest
    // points, with his acceptance tests) on purpose: the end check's line minimum is the point a
    // stopped run restarts from, and from the points Brent's rule finds, with any tolerance or
    // budget tried, the restarts of Powell's badly scaled function and of the extended Powell
    // singular function by Conjugate Grad end where the check refuses them (both shown right
    // with this rule).
    parabolic,
    // Golden sections only: the bracket shrinks at a steady pace, 0.618 a trial, which a test of
    // how fast the values grow as it shrinks (a pole's rise) reads against.
    golden_sections,
};

// Closes in on the lowest point from the bracket given, trial after trial, each kept as the new
// lowest point or as the end on its side. stop is asked before each trial (the bracket as it
// stands) and the search ends where it says so, or after `budget` trials. A trial where f is NaN
// counts as higher than any.
Bracket bracketed_minimum(const std::function<double(double)>& f, Bracket bracket,
                          const std::function<bool(const Bracket&)>& stop, int budget,
                          BracketTrials trials = BracketTrials::parabolic);

}  // namespace kes
