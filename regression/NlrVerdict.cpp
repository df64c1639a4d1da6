#include "regression/NlrVerdict.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "expr/PoleFactors.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/BracketedMinimum.h"
#include "numerics/NR_LeastSquares.h"
#include "numerics/RoundingScales.h"

namespace kes {

namespace {

bool is_independent(const std::string& name)
{
    for (int k = 1; k <= nlr_indep_count; ++k)
        if (nlr_indep_names(k) == name)
            return true;
    return false;
}

// The samples taken between two neighbouring readings: up to this many, fewer where the readings
// are many, so that the grid costs about as much as a few passes over the data.
constexpr int kMostSamplesPerGap = 8;
constexpr int kGridBudget = 4096;

// A sign change or a peak of the grid is closed in on this many times (bisections, or golden
// sections for a peak), and looked at first after kFirstLook of them: a pole's values grow by about
// the factor the bracket shrinks in between (a thousandfold and more), a root's shrink, and a smooth
// peak's or a jump's stay as they were.
constexpr int kFirstLook = 10;
constexpr int kClosingIn = 30;
// Growth from the first look to the last that only a value rising without bound shows.
constexpr double kUnboundedGrowth = 16.0;
// Sign changes and peaks closed in on at most, the largest values first: a pole's neighbourhood
// holds the grid's largest values.
constexpr int kMostCandidates = 64;

// The model's values at points(1..count, 1) for a, computed in columns where they can be.
void values_at(const Mat& points, int count, const Vec& a, std::vector<double>& out)
{
    out.assign(static_cast<std::size_t>(count), 0.0);
    const std::vector<ParameterChange> as_given{{}};
    nlr_model_blocks(
        points, 1, count, a, as_given,
        [&](int i, int run, const ModelColumns& columns) {
            std::copy_n(columns.column(0), run, out.data() + (i - 1));
        },
        [&](int i) { out[static_cast<std::size_t>(i - 1)] = nlr_model_value(points, i, a); });
}

// One value of the model at t, or NaN where it cannot be evaluated or overflows.
double value_at(double t, const Vec& a)
{
    Mat point(1, 1);
    point(1, 1) = t;
    double v = 0.0;
    try {
        v = nlr_model_value(point, 1, a);
    } catch (const RuntimeError& error) {
        if (error.number() != RuntimeError::kOverflow)
            throw;
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (eval_error_reported) {
        forget_eval_failure();
        return std::numeric_limits<double>::quiet_NaN();
    }
    return v;
}

// A sign change of the model between lo and hi (values flo, fhi of opposite signs), closed in on by
// bisection: true where the values at the bracket's ends grow without bound, or the model cannot be
// evaluated inside it.
bool sign_change_is_pole(double lo, double hi, double flo, double fhi, const Vec& a)
{
    double first = 0.0;
    for (int step = 1; step <= kClosingIn; ++step) {
        const double mid = lo + (hi - lo) / 2;
        if (mid == lo || mid == hi)
            break;
        const double fmid = value_at(mid, a);
        if (std::isnan(fmid) || std::isinf(fmid))
            return true;
        if ((fmid < 0) == (flo < 0)) {
            lo = mid;
            flo = fmid;
        } else {
            hi = mid;
            fhi = fmid;
        }
        if (step == kFirstLook)
            first = std::max(std::fabs(flo), std::fabs(fhi));
    }
    return first > 0.0 && std::max(std::fabs(flo), std::fabs(fhi)) > kUnboundedGrowth * first;
}

// A peak of |model| at m between lo and hi on the grid (with the model's values there), closed in
// on (bracketed_minimum of -|model|): true where its height grows without bound, or the model
// cannot be evaluated near it.
bool peak_is_pole(SearchPoint lo, SearchPoint m, SearchPoint hi, const Vec& a)
{
    const auto depth = [&a](double t) {
        const double value = value_at(t, a);
        return std::isinf(value) ? std::nan("") : -std::fabs(value);
    };
    const auto unevaluable = [](const Bracket& bracket) { return bracket.trials > 0 && std::isnan(bracket.last.f); };
    double first = 0.0;
    const auto enough = [&](const Bracket& bracket) {
        if (bracket.trials == kFirstLook)
            first = -bracket.best.f;
        return unevaluable(bracket);
    };
    for (SearchPoint* point : {&lo, &m, &hi})
        point->f = -std::fabs(point->f);
    // Golden sections: from the first look to the last the bracket shrinks a thousandfold.
    const Bracket peak = bracketed_minimum(depth, {lo, m, hi}, enough, kClosingIn, BracketTrials::golden_sections);
    return unevaluable(peak) || (first > 0.0 && -peak.best.f > kUnboundedGrowth * first);
}

struct Candidate {
    double size = 0.0;  // the largest |value| beside it, for the order they are looked at in
    int gap = 0;
    int k = 0;          // the sample (sign change: between k and k + 1; peak: at k)
    bool peak = false;
};

}  // namespace

bool nlr_model_may_rise_without_bound()
{
    for (const ParseNode& node : nlr_model_tree.nodes)
        if (node.arity == 1 && node.code == NodeCode::Rand)
            return false;
    // A pole between readings needs a pole factor that the readings move: one read only by the
    // parameters keeps its sign over the readings.
    std::vector<PoleFactor> factors;
    add_pole_factors(nlr_model_tree, factors);
    return std::any_of(factors.begin(), factors.end(), [](const PoleFactor& factor) {
        return any_variable(*factor.tree, factor.node, is_independent);
    });
}

NlrPole nlr_pole_between_readings(const Mat& x, int n, const Vec& a)
{
    NlrPole pole;
    if (nlr_indep_count != 1 || n < 2 || !nlr_model_may_rise_without_bound())
        return pole;
    // The evaluations here are the verdict's own: no failure of theirs reaches the fit.
    const SideEvaluation own_failures;
    std::vector<double> readings;
    for (int i = 1; i <= n; ++i)
        readings.push_back(x(i, 1));
    std::sort(readings.begin(), readings.end());
    readings.erase(std::unique(readings.begin(), readings.end()), readings.end());
    const int gaps = static_cast<int>(readings.size()) - 1;
    if (gaps < 1)
        return pole;
    const int per_gap = std::clamp(kGridBudget / gaps, 1, kMostSamplesPerGap);
    const int stride = per_gap + 1;  // the gap's first reading and its samples
    const int count = gaps * stride + 1;
    Mat grid(count, 1);
    for (int g = 0; g < gaps; ++g) {
        const double lo = readings[static_cast<std::size_t>(g)];
        const double hi = readings[static_cast<std::size_t>(g + 1)];
        grid(g * stride + 1, 1) = lo;
        for (int k = 1; k <= per_gap; ++k)
            grid(g * stride + 1 + k, 1) = lo + (hi - lo) * k / stride;
    }
    grid(count, 1) = readings.back();
    std::vector<double> v;
    values_at(grid, count, a, v);
    const auto tell = [&](int g) {
        pole.found = true;
        pole.below = readings[static_cast<std::size_t>(g)];
        pole.above = readings[static_cast<std::size_t>(g + 1)];
        return pole;
    };
    if (eval_error_reported) {
        // The first gap in which the model cannot be evaluated (the readings themselves can).
        forget_eval_failure();
        for (int i = 1; i <= count; ++i)
            if (std::isnan(value_at(grid(i, 1), a)))
                return tell(std::min((i - 1) / stride, gaps - 1));
        return pole;
    }
    std::vector<Candidate> candidates;
    for (int i = 0; i + 1 < count; ++i) {
        const double here = v[static_cast<std::size_t>(i)];
        const double next = v[static_cast<std::size_t>(i + 1)];
        const int g = i / stride;
        if ((here < 0 && next > 0) || (here > 0 && next < 0))
            candidates.push_back({std::max(std::fabs(here), std::fabs(next)), g, i, false});
        // A peak of |value| at a sample between readings, above the gap's own readings (the first
        // of two equal samples, as either side of a pole midway between them).
        if (i % stride != 0) {
            const double before = std::fabs(v[static_cast<std::size_t>(i - 1)]);
            const double ends = std::max(std::fabs(v[static_cast<std::size_t>(g * stride)]),
                                         std::fabs(v[static_cast<std::size_t>((g + 1) * stride)]));
            if (std::fabs(here) > before && std::fabs(here) >= std::fabs(next) && std::fabs(here) > ends)
                candidates.push_back({std::fabs(here), g, i, true});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& l, const Candidate& r) { return l.size > r.size; });
    if (candidates.size() > static_cast<std::size_t>(kMostCandidates))
        candidates.resize(static_cast<std::size_t>(kMostCandidates));
    for (const Candidate& c : candidates) {
        const auto at = [&](int i) { return grid(i + 1, 1); };
        const auto value = [&](int i) { return v[static_cast<std::size_t>(i)]; };
        const auto point = [&](int i) { return SearchPoint{at(i), value(i)}; };
        const bool rises = c.peak ? peak_is_pole(point(c.k - 1), point(c.k), point(c.k + 1), a)
                                  : sign_change_is_pole(at(c.k), at(c.k + 1), value(c.k), value(c.k + 1), a);
        if (rises)
            return tell(c.gap);
    }
    return pole;
}

bool nlr_model_takes_constant(const NlrJacobian& model, int n, int p)
{
    if (n < 1 || p < 1)
        return false;
    Vec ones(n);
    ones.fill(1.0);
    Vec coef;
    Vec roots;
    if (!least_squares(model.jacobian, ones, n, p, coef, roots))
        return false;
    long double left = 0.0L;
    for (int i = 1; i <= n; ++i) {
        long double reproduced = 0.0L;
        for (int j = 1; j <= p; ++j)
            reproduced += static_cast<long double>(model.jacobian(i, j)) * coef(j);
        left += (1.0L - reproduced) * (1.0L - reproduced);
    }
    return std::sqrt(static_cast<double>(left) / n) <= rounding::kSpanOfDifferencedColumns;
}

bool nlr_readings_across_pole(const Mat& x, const Vec& y, const Vec& fitted, int n, const NlrPole& pole)
{
    if (!pole.found || n < 2)
        return false;
    int below = 0;
    int above = 0;
    std::vector<double> sizes;
    for (int i = 1; i <= n; ++i) {
        if (x(i, 1) == pole.below)
            below = i;
        if (x(i, 1) == pole.above)
            above = i;
        sizes.push_back(std::fabs(y(i)));
    }
    if (below == 0 || above == 0)
        return false;
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    const double median = sizes[sizes.size() / 2];
    const auto on_branch = [&](int i) { return fitted(i) * y(i) > 0.0 && std::fabs(y(i)) >= median; };
    return y(below) * y(above) < 0.0 && on_branch(below) && on_branch(above);
}

}  // namespace kes
