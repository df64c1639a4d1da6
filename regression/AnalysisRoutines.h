#pragma once

// Interpolation, differentiation and integration of tabulated points (x(i), y(i)), i = 1..n, for
// the analysis tab: no window, no Qt. Arrays are 1-based; the tab refuses repeated abscissas,
// sorts the points by ascending x and checks that the point of evaluation (or both integration
// bounds) lies between the smallest and the largest x before it calls the routines below, which
// rely on that. Numerical failures go through nrerror (error 8888 with nr_error_message); an
// index beyond the data is error 9, an arithmetic fault 5, 6 or 11.

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <vector>

#include "numerics/NR_Types.h"

namespace kes {

// ---- Preparing the data ------------------------------------------------------------------

// Whether some abscissa occurs twice, and which: of all equal pairs (i < j) in the order i
// ascending, then j ascending, the last one names the value reported (so 1, 2, 1, 2 reports 2).
// Sorting keeps it at O(n log n).
bool find_duplicate_x(const Vec& x, int n, double& value);

// Sorts the points by ascending x, each y staying with its x. The abscissas are distinct here.
void sort_analysis_data(Vec& x, Vec& y, int n);

// True when the smallest x <= v <= the largest x; false for n = 0.
bool x_in_data_range(const Vec& x, int n, double v);

// ---- Interpolation -----------------------------------------------------------------------

// The two readings on either side of xv (inside the sorted data's range) and how far beyond their
// range a value interpolated between them may lie and still follow them, above and below: half
// their difference, or twice as far as a parabola through them and the reading beside either
// leaves their range on that side between them (a peak between two readings, a trough), and never
// less than the rounding of the arithmetic through all the readings. A value beyond it is far
// outside the readings: a value a whole step outside a line's readings is, and so is a value well
// outside two close readings, however much the readings beside them scatter.
struct NeighbouringReadings {
    double low = 0.0;  // the smaller of the two
    double high = 0.0;
    double margin_below = 0.0;
    double margin_above = 0.0;
    bool follow(double value) const { return low - margin_below <= value && value <= high + margin_above; }
};
NeighbouringReadings neighbouring_readings(const Vec& x, const Vec& y, int n, double xv);

// Linear interpolation between the nearest point at or above xv and the nearest one below it
// (the points need not be sorted). Without a point below, the lower point is index 2; without one
// at or above, the upper point is index n - 1. At a data abscissa the result is its ordinate.
double interpolate_linear(const Vec& x, const Vec& y, int n, double xv);

// What stops RATINT, as nrerror says it.
// The rational function through the readings has a pole at x.
inline constexpr const char* kRatintPole = "Error in routine ratint";
// Its numerator and denominator are both 0 at x.
inline constexpr const char* kRatintUndetermined = "The rational function through the readings is undetermined (0/0) at x";
// Every rational function of its kind through the other readings is 0/0 at a reading beside x, and
// misses it.
inline constexpr const char* kRatintMissesReading =
    "No rational function of the kind RATINT takes passes through all the readings: it misses a reading beside x, "
    "where it is undetermined (0/0)";
// Between two equal readings.
inline constexpr const char* kRatintEqualReadings =
    "Equal readings on either side of x leave the rational function through the readings undetermined there";

// The readings a value went through: first .. first + count - 1.
struct ReadingWindow {
    int first = 1;
    int count = 0;
    // Fewer than all because the rational function through more of them does not hold its digits
    // at x and they are too many for the weights; otherwise because of equal readings beyond them.
    bool more_lose_their_digits = false;
};

// The diagonal rational function through the points at x, and dy, the difference from the one
// through all of them but an end point (the tableau's last correction), as its error estimate; the
// window returned names the points it went through. At a data abscissa y is its ordinate and dy 0;
// elsewhere dy is never below the rounding of the arithmetic through the readings. Two equal
// neighbouring readings leave every rational function through them and a reading beside them
// undetermined or constant, so the points taken are those around x up to such a pair (all n where
// there is none); between the two equal readings themselves that is the numerical error
// kRatintEqualReadings.
//
// The value is the Bulirsch-Stoer tableau's where the function's barycentric weights
// (rational_from_weights) give the same within the agreement of two evaluations, and the weights'
// where not: on readings that functions of lower degree pass through (a line, readings odd or even
// about a centre) the tableau meets 0 / 0, and the trace that keeps a reading of 0 from its way, or
// rounding, decides its value. Near a pole, where the readings' rounding moves the weights' value,
// the tableau's stands unless its trace decided it or it stopped. Where the weights find no value
// at x that is the numerical error kRatintPole, kRatintUndetermined or kRatintMissesReading. Beyond
// kMostReadingsForWeights points the tableau's value stands where the points moved by their
// rounding give the same, and otherwise the weights of the kMostReadingsForWeights points nearest
// x decide.
ReadingWindow ratint(const Vec& xa, const Vec& ya, int n, double x, double& y, double& dy);

// The second derivatives y2(1..n) of the natural cubic spline through the points.
void spline(const Vec& x, const Vec& y, int n, Vec& y2);

// The interval x(k) <= v < x(k + 1) of the sorted abscissas x(1..n) by bisection: k, or n - 1 at
// and above x(n), 1 below x(1) (n at least 2).
int interval_holding(const Vec& x, int n, double v);

// The spline with second derivatives y2a at x (outside the data, the end interval's cubic); two
// equal abscissas around x are the numerical error "Bad xa input to routine splint".
double splint(const Vec& xa, const Vec& ya, const Vec& y2a, int n, double x);

// The natural spline of one set of points, built once and then evaluated as often as wanted
// (the Gauss rule of the integration evaluates it at n nodes).
class NaturalSpline {
public:
    NaturalSpline(const Vec& x, const Vec& y, int n);
    double operator()(double x) const { return splint(x_, y_, y2_, n_, x); }
    // The step h at x for which the central quotient (s(x + h) - s(x - h)) / 2h comes nearest the
    // spline's slope: it follows the scale on which x varies in the data (the spacing of the
    // readings, never the size of x alone: a minute is 1e-7 of a time in seconds since 1970) and
    // the spline's shape and rounding there, and it stays above x's own rounding, so it never
    // vanishes, at x = 0 either.
    double difference_step(double x) const;
    // The rounding that a slope of the spline at x carries: the rounding of its values there over
    // the difference step, and of the readings' places (their x rounded to its own size). A slope
    // within it of 0 has no digit but that it is 0.
    double slope_rounding(double x) const;

private:
    // The spline where a difference quotient at x reaches: the interval holding x and the two
    // beside it.
    struct AroundX {
        double level = 0.0;      // the size of the readings there
        double bend = 0.0;       // of the second derivative
        double jerk = 0.0;       // of the third, constant on each interval
        double narrowest = 0.0;  // interval
        double place = 0.0;      // the largest magnitude of the readings' x
        // The size of the spline's values there, its bend over the narrowest interval included.
        double values_size() const { return level + 0.5 * bend * narrowest * narrowest; }
    };
    AroundX around(double x) const;
    static double difference_step_there(const AroundX& there, double x);

    Vec x_;
    Vec y_;
    Vec y2_;
    int n_;
};

// ---- Differentiation ---------------------------------------------------------------------

// The natural spline's second derivatives S(1..n) by over-relaxation (factor 8 - 4 sqrt 3), sweeps
// repeated until the largest correction is within the rounding of the arithmetic through the
// readings of the largest right-hand side (or is 0): the same share of S at every scale of x and y.
// More than 10000 sweeps is the numerical error "Spline relaxation did not converge in 10000
// sweeps." and a correction that is not finite the overflow error 6.
void relaxed_second_derivatives(const Vec& x, const Vec& y, int n, Vec& s);

// The central difference quotient (s(xv + h) - s(xv - h)) / 2h of the natural spline s of the
// points, h from NaturalSpline::difference_step, divided by the distance between xv - h and
// xv + h as they are represented.
double standard_derivative(const Vec& x, const Vec& y, int n, double xv);

// The exact derivative at xv of the spline's cubic on the interval holding xv (S from the
// relaxation). xv above x(n) reads beyond the data (error 9).
double spline_derivative(int n, const Vec& x, const Vec& y, double xv);

// The derivative at xv of the Lagrange polynomial through m + 1 consecutive points (m at most 9):
// from the last point at or below xv, or the last m + 1 points where fewer remain after it.
double lagrange_derivative(int m, const Vec& x, const Vec& y, int n, double xv);
// The order the analysis tab takes for it over n points: 3, or n - 2 where fewer points are given.
inline int lagrange_derivative_order(int n) { return n - 2 < 3 ? n - 2 : 3; }

// ---- Integration -------------------------------------------------------------------------

// The exact integral of the natural spline (S from the relaxation) from x(1) to x(n); with two
// points the trapezoid.
double spline_integral(int n, const Vec& x, const Vec& y);

// The n abscissas and weights of the Gauss-Legendre rule on x1..x2 (x1 > x2 gives negative
// weights); n below 1 leaves the arrays untouched.
void gauleg(double x1, double x2, int n, Vec& x, Vec& w);

// The sum of the exact integrals of the parabolas through the points 1-2-3, 3-4-5, ... (spacing
// may be unequal); with an even n the last interval is not covered.
double simpson_integral(int n, const Vec& x, const Vec& y);

// The spread of results: their mean absolute deviation over the magnitude of their mean. Equal
// results spread by 0; where the mean is within `rounding` of 0 (the rounding of what the results
// compute; 0 where none is known) it is no size to measure the spread by, and the largest magnitude
// takes its place. Needs one result at least.
double spread_of_results(const std::vector<double>& results, double rounding = 0.0);
double spread_of_results(double r1, double r2, double r3);

// ---- The three methods of each page ------------------------------------------------------
// Each page of the analysis tab computes its value by its three methods, shows the chosen one's
// answer and compares them. These are the lists the tab runs (and its benchmark and tests): the
// methods' names in the order of the page's list, and their answers in that order. x, y are the
// sorted analysis points, the value (or both bounds) inside their range. No method takes a value
// from another: one that stops leaves the others their answers.

// One method's answer, or what stopped it.
struct MethodAnswer {
    const char* name = "";          // as the page lists it
    std::optional<double> value;    // none when the method stopped
    std::exception_ptr failure;     // what stopped it
    double error_estimate = 0.0;    // RATINT's estimate of its error (dy); 0 for the others
    ReadingWindow readings;         // RATINT: the readings its value went through
    bool far_from_readings = false; // interpolation: the value lies far outside the readings beside x
    // The value, or the method's failure raised again.
    double get() const;
};

using MethodNames = std::array<const char*, 3>;

// A page's answers, in the order of its list; Method names the places.
template <typename Method>
struct PageAnswers {
    std::array<MethodAnswer, 3> methods;
    // The rounding of the arithmetic through the readings, scaled to what the page computes. A
    // result within it of 0 has no digit but that it is 0, and is given as 0; where the methods'
    // mean is within it, their spread is measured against the largest of them.
    double rounding = 0.0;
    const MethodAnswer& operator[](Method m) const { return methods[static_cast<std::size_t>(m)]; }
};

enum class Interpolation { ratint, splint, linear };
inline constexpr MethodNames kInterpolationMethods{"RATINT", "SPLINT", "LINEAR"};
// RATINT: the rational function through all points (or the readings around x where that through
// all has no determined value), with its error estimate; SPLINT: the natural cubic spline; LINEAR:
// the chord of the neighbouring points. Each value is judged against the readings beside x. The
// page's rounding is that of the arithmetic through the readings and of the places of the readings
// beside x (at a reading, where every method gives the reading itself, none).
PageAnswers<Interpolation> interpolate_all(const Vec& x, const Vec& y, int n, double xv);

enum class Differentiation { standa, lagrange, spline };
inline constexpr MethodNames kDifferentiationMethods{"STANDA", "LAGRANGE", "SPLINE"};
// STANDA: the difference quotient of the natural spline over a step sized to x; LAGRANGE: through
// 4 points, or 3 when n is 4; SPLINE: the spline's exact derivative. Needs n >= 4. The page's
// rounding is NaturalSpline::slope_rounding, that of the readings beside x over the difference step:
// the slope at the centre of even readings is 0.
PageAnswers<Differentiation> differentiate_all(const Vec& x, const Vec& y, int n, double xv);

enum class Integration { gauleg, spline, simpson };
inline constexpr MethodNames kIntegrationMethods{"GAULEG", "SPLINE", "SIMPSON"};
// From a to b; for a > b each rule runs from b to a and changes sign, equal bounds give 0. The
// page's rounding is that of the sum of |y| dx over the range and of the readings' places (their x
// rounded to its own size): the integral of odd readings over a range symmetric about their centre
// is 0.
PageAnswers<Integration> integrate_all(const Vec& x, const Vec& y, int n, double a, double b);

// GAULEG: the n-point Gauss rule on the natural spline of the data (the Gauss weights change sign
// with the bounds).
double integrate_gauleg(const Vec& x, const Vec& y, int n, double a, double b);
// SPLINE: the exact integral of a natural spline through the integration points: the bound a,
// the data points strictly between the bounds and the bound b, a bound that is no data abscissa
// with its ordinate on the natural spline of the data.
double integrate_spline(const Vec& x, const Vec& y, int n, double a, double b);
// SIMPSON: parabolas through the integration points, a bound that is no data abscissa with its
// ordinate on the parabola through the three data points nearest it; when their number is even,
// the midpoint of the last interval is added, its ordinate on the parabola of its three nearest
// data points too.
double integrate_simpson(const Vec& x, const Vec& y, int n, double a, double b);

// The ordinate at v (inside the data's range) of the parabola through the three consecutive data
// points nearest v (the line through both where n is 2); at a data abscissa its own ordinate.
double parabola_through_nearest(const Vec& x, const Vec& y, int n, double v);

// The comparison of a page's answers: the spread of those that answered (two at least), in the
// order of the list.
struct Comparison {
    bool compared = false;  // two methods or more answered
    double spread = 0.0;
};
template <typename Method>
Comparison compare_answers(const PageAnswers<Method>& answers)
{
    std::vector<double> values;
    for (const MethodAnswer& answer : answers.methods)
        if (answer.value)
            values.push_back(*answer.value);
    // One answer alone agrees with nothing.
    if (values.size() < 2)
        return {};
    return {true, spread_of_results(values, answers.rounding)};
}

}  // namespace kes
