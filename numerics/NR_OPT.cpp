#include "numerics/NR_OPT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "expr/ExprProgram.h"
#include "expr/RuntimeError.h"
#include "expr/TermSize.h"
#include "numerics/ExplicitOrdering.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_OptWall.h"
#include "numerics/NR_Public.h"

namespace kes {

int opt_var_count = 0;
BasicVec<std::string> opt_var_names(0, kOptMaxEntries);
Vec opt_initial_values(0, kOptMaxEntries);
int opt_explicit_count = 0;
BasicVec<std::string> opt_explicit_names(0, kOptMaxEntries);
BasicVec<std::string> opt_explicit_texts(0, kOptMaxEntries);
Vec opt_explicit_values(0, kOptMaxEntries);
std::string opt_target_text;
BasicVec<ParseTree> opt_explicit_trees;
ParseTree opt_target_tree;
clsParse opt_parser;
long long opt_func_evaluations = 0;

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where opt_func writes each value, learnt from one evaluation by name. The gradient alone costs
// dozens of evaluations per variable, and rebuilding the table by name each time (validity
// checks, hashing, and every tree resolving its variables anew) would dominate them. It is a cache
// of the problem tables and opt_parser, which are the program's own, and opt_func, which takes
// only the point, is how every part of a solve evaluates the problem (the minimisers, the
// gradient, the end check, the pole and wall searches, the window): so it lives beside them, is
// checked against opt_parser's layout and the tables' counts at every call, and is forgotten by
// opt_begin_solve whenever the tables are ordered, compiled or a minimiser starts.
struct EvaluationPlan {
    std::uint64_t stamp = 0;  // layout of opt_parser the slots belong to; 0 matches no table
    bool usable = false;
    int var_count = 0;
    int explicit_count = 0;
    std::vector<int> var_slots;       // -1: the name was refused, nothing is written
    std::vector<int> explicit_slots;  // likewise
    // Steps: the explicit equations, then the target. Compiled at the first evaluation by slot:
    // a table that changes at every call is not worth compiling for.
    ExprProgram program;
};
EvaluationPlan plan;

bool plan_current()
{
    return plan.usable && plan.stamp == opt_parser.layout_stamp() && plan.var_count == opt_var_count &&
           plan.explicit_count == opt_explicit_count;
}

// Compiles the explicit equations and the target over the slots learnt, unless compiled already;
// trees the program refuses (only trees built by hand can be) make the plan unusable.
bool plan_compiled()
{
    if (plan.program.bound_to(opt_parser))
        return true;
    std::vector<ProgramStep> steps;
    for (int j = 1; j <= plan.explicit_count; ++j)
        steps.push_back({&opt_explicit_trees(j), plan.explicit_slots[j]});
    steps.push_back({&opt_target_tree, -1});
    plan.usable = plan.program.compile(steps, opt_parser);
    return plan.usable;
}

// Adds name with value as opt_func does and tells the slot that now holds the value (-1 when the
// name was refused). usable turns false when an added name cannot be found back as written.
int add_and_locate(const std::string& name, double value, bool& usable)
{
    if (!opt_parser.Add_new_var(name, value))
        return -1;
    const int slot = opt_parser.find_slot(name);
    if (slot < 0)
        usable = false;
    return slot;
}

double opt_func_by_name(const Vec& x)
{
    const int n = opt_var_count;
    const int m = opt_explicit_count;
    bool usable = true;
    std::string message;
    opt_parser.remove_all_vars();
    plan.var_slots.assign(static_cast<std::size_t>(n + 1), -1);
    plan.explicit_slots.assign(static_cast<std::size_t>(m + 1), -1);
    for (int k = 1; k <= n; ++k)
        plan.var_slots[k] = add_and_locate(opt_var_names(k), x(k), usable);
    for (int j = 1; j <= m; ++j) {
        ParseTree& tree = opt_explicit_trees(j);
        // With the slots the table already holds every name, so an equation that reads a name
        // defined only after it (by name an undefined variable) must keep going by name.
        const auto undefined = [](const std::string& name) { return opt_parser.find_slot(name) < 0; };
        if (usable && any_variable(tree, 1, undefined))
            usable = false;
        const double value = evaluate_tree(tree, 1, opt_parser, message);
        plan.explicit_slots[j] = add_and_locate(opt_explicit_names(j), value, usable);
    }
    const double result = evaluate_tree(opt_target_tree, 1, opt_parser, message);
    plan.stamp = opt_parser.layout_stamp();
    plan.usable = usable;
    plan.var_count = n;
    plan.explicit_count = m;
    plan.program.clear();
    return result;
}

double opt_func_by_slot(const Vec& x)
{
    std::string message;
    for (int k = 1; k <= opt_var_count; ++k)
        if (plan.var_slots[k] >= 0)
            opt_parser.set_slot_value(plan.var_slots[k], x(k));
    // The program stores each explicit value in its slot, as opt_func_by_name does.
    plan.program.run(message);
    return plan.program.value(opt_explicit_count);
}

}  // namespace

void opt_split_explicit_row(const std::string& row, std::string& name, std::string& text)
{
    const std::size_t equals = row.find('=');
    const std::string left = row.substr(0, equals);
    const std::string right = equals == std::string::npos ? std::string() : row.substr(equals + 1);
    name.clear();
    for (const char c : left)
        if (!is_blank(c))
            name += c;
    std::size_t first = 0;
    std::size_t last = right.size();
    while (first < last && is_blank(right[first]))
        ++first;
    while (last > first && is_blank(right[last - 1]))
        --last;
    text = right.substr(first, last - first);
    for (char& c : text)
        if (is_blank(c))
            c = ' ';
}

void opt_begin_solve()
{
    plan = EvaluationPlan();
}

void order_explicit_equations_opt()
{
    opt_begin_solve();
    const int m = opt_explicit_count;
    std::vector<std::string> names(static_cast<std::size_t>(m + 1));
    std::vector<std::string> texts(static_cast<std::size_t>(m + 1));
    for (int j = 1; j <= m; ++j) {
        names[j] = opt_explicit_names(j);
        texts[j] = opt_explicit_texts(j);
    }
    const ExplicitOrderingResult result = order_explicit_equations(names, texts, m);
    for (int j = 1; j <= m; ++j) {
        opt_explicit_names(j) = names[j];
        opt_explicit_texts(j) = texts[j];
    }
    if (!result.ordered)
        nrerror("Circular definition of explicit variables not allowed.");

    opt_parser.remove_all_vars();
    for (int k = 1; k <= opt_var_count; ++k)
        opt_parser.Add_new_var(opt_var_names(k), 0.0);
    for (int j = 1; j <= m; ++j)
        opt_parser.Add_new_var(opt_explicit_names(j), 0.0);
}

void opt_compile(bool& ok)
{
    opt_begin_solve();
    ok = false;
    const int m = opt_explicit_count;
    opt_explicit_trees.redim(1, m);
    clear_nodes(opt_target_tree);
    for (int j = 1; j <= m; ++j)
        if (!compile_or_show(opt_explicit_texts(j), opt_explicit_trees(j), opt_parser,
                             "Explicit expression # " + std::to_string(j)))
            return;
    if (!compile_or_show(opt_target_text, opt_target_tree, opt_parser, "Target function error."))
        return;
    ok = true;
}

double opt_func(const Vec& x)
{
    ++opt_func_evaluations;
    return plan_current() && plan_compiled() ? opt_func_by_slot(x) : opt_func_by_name(x);
}

double opt_term_size(const Vec& x)
{
    const SideEvaluation side;
    opt_func(x);
    return eval_error_reported ? std::nan("") : opt_evaluated_term_size();
}

void opt_explicit_term_sizes(std::vector<double>& slot_sizes)
{
    // The table holds the decision variables and the explicit values of x: the sizes follow the
    // explicit equations in order, a name repeated keeping the size of its first value as it
    // keeps that value.
    slot_sizes.assign(static_cast<std::size_t>(opt_parser.count_variables()), std::nan(""));
    for (int j = 1; j <= opt_explicit_count; ++j) {
        const SizedValue sized = evaluate_with_term_size(opt_explicit_trees(j), opt_parser, slot_sizes);
        const int slot = opt_parser.find_slot(opt_explicit_names(j));
        if (slot >= 0 && static_cast<std::size_t>(slot) < slot_sizes.size() &&
            std::isnan(slot_sizes[static_cast<std::size_t>(slot)]))
            slot_sizes[static_cast<std::size_t>(slot)] = sized.size;
    }
}

double opt_evaluated_term_size()
{
    std::vector<double> slot_sizes;
    opt_explicit_term_sizes(slot_sizes);
    return evaluate_with_term_size(opt_target_tree, opt_parser, slot_sizes).size;
}

namespace {

// The first step of the extrapolation, as a fraction of the variable's size (OptSizes): large
// enough for the extrapolation to have room to work, small enough that a target changing by
// orders of magnitude over a unit (x^8 at 1, exp(x^2)) is still smooth on it.
constexpr double kGradFirstStep = 0.1;
// An estimate is taken at once when its error estimate is within what central differences can
// reach (rounding::kCentralDifferenceAccuracy) of it, or when its error is no larger than this
// many times the rounding of the target's value at the
// point over the smallest step the tableau used: the estimate is then as good as the target's
// digits allow (a slope of 0 at a minimum has no relative accuracy at all). The value at the point,
// not on the steps: where the steps reach values far larger than it, smaller steps do better.
constexpr double kGradRounding = 100.0;
// Each further try starts at the previous try's smallest step, 1.4^9 below its first.
constexpr double kGradShrink = 20.0;
// Steps below this fraction of the variable's size are lost to rounding in the point itself long
// before they resolve any structure of the target.
constexpr double kGradSmallestStep = 1e-9;

// Steps that straddle a well or a peak narrower than themselves read the target alike on both
// sides, whatever their length: their central differences agree on the slope of what lies around
// the feature (0, or a background's) while the target at the point lies far from both ends. The
// gap between the point and its two ends (the second difference) of a smooth target changes with
// the step, as h^2 near a minimum, faster where higher terms lead (a quartic's h^4), slower at a
// kink (h); over a feature narrower than the step a part of it stays the same at every step. That
// lasting part is told from each two levels of a try as the gap less its h^2 share; where it
// keeps its size to a tenth over the try's last three levels (or the gap itself does, over two),
// is more than a twentieth of the gap and stands far above the target's rounding
// (rounding::kFarAboveRounding of its value), the steps are too long to see the slope: smaller
// ones are tried.
constexpr double kStraddleSteady = 0.1;
constexpr double kStraddleShare = 0.05;

struct RiddersEstimate {
    double value = 0.0;
    double error = HUGE_VAL;
    double rounding = 0.0;  // the rounding of the point's value over the smallest step used
    bool straddles = false; // the steps reach across a feature narrower than themselves
};

}  // namespace

OptSizes opt_sizes(const Vec& start, int n)
{
    OptSizes sizes{Vec(n)};
    for (int j = 1; j <= n; ++j)
        sizes.floor(j) = start(j) != 0.0 ? kOptSizeFloorShare * std::fabs(start(j)) : 1.0;
    return sizes;
}

void OptSizes::settle(const Vec& x)
{
    for (int j = 1; j <= floor.size(); ++j)
        if (x(j) != 0.0)
            floor(j) = std::min(floor(j), kOptSizeFloorShare * std::fabs(x(j)));
}

double opt_length_in_sizes(const Vec& v, const Vec& x, const OptSizes& sizes, int n)
{
    // Measured against its largest share, whose square is 1.
    double largest = 0.0;
    for (int j = 1; j <= n; ++j)
        largest = std::max(largest, std::fabs(v(j) / sizes.at(j, x(j))));
    if (!(largest > 0.0) || !std::isfinite(largest))
        return largest;
    double squares = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double share = v(j) / sizes.at(j, x(j)) / largest;
        squares += share * share;
    }
    return largest * std::sqrt(squares);
}

OptTargetBeside opt_target_beside(const Vec& x, int j, double step)
{
    const SideEvaluation side;
    Vec point = x;
    const auto at = [&](double sign) {
        point(j) = x(j) + sign * step;
        const double value = opt_func(point);
        const bool failed = eval_error_reported;
        forget_eval_failure();
        return failed || !std::isfinite(value) ? std::nan("") : value;
    };
    const double plus = at(1.0);
    return {plus, at(-1.0)};
}

void opt_change_over_sizes(const Vec& x, double f, const OptSizes& sizes, int n, Vec& change)
{
    for (int j = 1; j <= n; ++j)
        change(j) = std::max(0.0, opt_target_beside(x, j, sizes.at(j, x(j))).largest_change(f));
}

double OptTargetSize::largest_share(const Vec& g, const Vec& x, double f, const OptSizes& sizes) const
{
    double largest = 0.0;
    for (int j = 1; j <= n_; ++j) {
        const double moves = std::fabs(g(j)) * sizes.at(j, x(j));
        const double size = std::max(std::fabs(f), change_(j));
        // A target of size 0 there is level only where nothing changes.
        largest = std::max(largest, size > 0.0 ? moves / size : moves > 0.0 ? HUGE_VAL : 0.0);
    }
    return largest;
}

void opt_func_grad(int n, Vec& x, double& f, Vec& g, const OptPoles* poles, const OptSizes* sizes)
{
    constexpr double con = 1.4;
    constexpr double con2 = con * con;
    constexpr int ntab = 10;
    constexpr double safe = 2.0;

    Vec x0(n);  // the point, restored into x coordinate after coordinate
    for (int k = 1; k <= n; ++k)
        x0(k) = x(k);
    // The extrapolation tableau a(order, step level), both from 1.
    double tableau[ntab + 1][ntab + 1];
    const auto a = [&tableau](int order, int level) -> double& { return tableau[order][level]; };
    f = opt_func(x0);

    // Where the run has recorded no failure yet, a step on which the target cannot be evaluated
    // (it leaves the target's domain) or whose differences overflow spoils only its own try:
    // smaller steps may stay inside, as they must beside the edge of a domain.
    const bool clean = !eval_error_reported;
    for (int j = 1; j <= n; ++j) {
        for (int k = 1; k <= n; ++k)
            x(k) = x0(k);
        bool spoiled = false;
        const auto usable = [&](double value) {
            if ((clean && eval_error_reported) || !std::isfinite(value)) {
                spoiled = true;
                if (clean)
                    forget_eval_failure();
            }
            return !spoiled;
        };
        double ends = 0.0;  // fp + fm of the last central difference
        const auto central_difference = [&](double hh) {
            x(j) = x0(j) + hh;
            const double fp = opt_func(x);
            x(j) = x0(j) - hh;
            const double fm = opt_func(x);
            ends = fp + fm;
            return (fp - fm) / (hh + hh);
        };
        double ends_at[ntab + 1];  // ends at each level of a try, written before straddles reads it
        // Whether a try's steps reach across a feature narrower than themselves, from its levels
        // 1 to last; slope and step are its last central difference.
        const auto straddles = [&](int last, double slope, double step) {
            const auto gap_at = [&](int level) { return ends_at[level] - 2.0 * f; };
            // The gap less its h^2 share, from a level and the one before it.
            const auto lasting = [&](int level) {
                return (con2 * gap_at(level) - gap_at(level - 1)) / (con2 - 1.0);
            };
            const double gap = gap_at(last);
            double lasts = 0.0;
            if (last >= 3) {
                lasts = lasting(last);
                if (std::fabs(lasts - lasting(last - 1)) > kStraddleSteady * std::fabs(lasts))
                    return false;
            } else if (last == 2) {
                lasts = gap;
                if (std::fabs(gap_at(1) - gap) > kStraddleSteady * std::fabs(gap))
                    return false;
            } else {
                return false;
            }
            // A lasting part of weight, and ends that differ from each other by less than the point
            // differs from them.
            return std::fabs(lasts) > kStraddleShare * std::fabs(gap) &&
                   std::fabs(lasts) > rounding::kFarAboveRounding * std::fabs(f) &&
                   std::fabs(slope) * (step + step) < std::fabs(gap);
        };
        // Ridders' extrapolation of central differences from the first step down by 1.4 a level.
        const auto ridders = [&](double first) {
            RiddersEstimate estimate;
            std::fill(&tableau[0][0], &tableau[0][0] + (ntab + 1) * (ntab + 1), 0.0);
            double hh = first;
            a(1, 1) = central_difference(hh);
            if (!usable(a(1, 1)))
                return estimate;
            ends_at[1] = ends;
            int last = 1;
            for (int i = 2; i <= ntab; ++i) {
                hh /= con;
                a(1, i) = central_difference(hh);
                if (!usable(a(1, i)))
                    return RiddersEstimate();
                ends_at[i] = ends;
                last = i;
                double fac = con2;
                for (int k = 2; k <= i; ++k) {
                    a(k, i) = (a(k - 1, i) * fac - a(k - 1, i - 1)) / (fac - 1.0);
                    if (!usable(a(k, i)))
                        return RiddersEstimate();
                    fac *= con2;
                    const double errt = dmax(std::fabs(a(k, i) - a(k - 1, i)), std::fabs(a(k, i) - a(k - 1, i - 1)));
                    if (errt <= estimate.error) {
                        estimate.error = errt;
                        estimate.value = a(k, i);
                    }
                }
                // Higher orders have started to lose precision faster than they gain it.
                if (std::fabs(a(i, i) - a(i - 1, i - 1)) >= safe * estimate.error)
                    break;
            }
            estimate.rounding = rounding::last_place(f) / hh;
            estimate.straddles = straddles(last, a(1, last), hh);
            return estimate;
        };

        // The first step is sized to the variable; where the extrapolation cannot vouch for its
        // estimate (the target changes too much over the steps, or leaves its domain), it starts
        // again from smaller ones.
        // Without the run's sizes the point stands for the start: a variable at 0 is of size 1.
        const double size = sizes ? sizes->at(j, x0(j)) : x0(j) != 0.0 ? std::fabs(x0(j)) : 1.0;
        // Steps that reach across a pole read the target on its far side: they start short of it.
        const double longest =
            poles ? opt_step_short_of_poles(*poles, x0, n, j, kGradFirstStep * size) : kGradFirstStep * size;
        const double shortest = longest * (kGradSmallestStep / kGradFirstStep);
        RiddersEstimate best;
        RiddersEstimate first_straddled;  // taken only where every try straddles or fails
        bool accepted = false;
        for (double first = longest; first >= shortest; first /= kGradShrink) {
            spoiled = false;
            const RiddersEstimate estimate = ridders(first);
            if (spoiled)
                continue;
            if (estimate.straddles) {
                if (first_straddled.error == HUGE_VAL)
                    first_straddled = estimate;
                continue;
            }
            if (estimate.error <= rounding::kCentralDifferenceAccuracy * std::fabs(estimate.value) ||
                estimate.error <= kGradRounding * estimate.rounding) {
                best = estimate;
                accepted = true;
                break;
            }
            if (estimate.error * std::fabs(best.value) < best.error * std::fabs(estimate.value) ||
                best.error == HUGE_VAL)
                best = estimate;
        }
        if (best.error == HUGE_VAL && !accepted)
            best = first_straddled;
        if (best.error == HUGE_VAL && !accepted) {
            // Every step failed, down to the smallest: the first one is made again for the run to
            // record its failure (or raise its overflow) where it happened.
            g(j) = check_finite(central_difference(longest));
            x(j) = x0(j);
            continue;
        }
        // An estimate whose error is as large as itself tells nothing of the slope, not even its
        // sign: the target is level within what differences can see.
        g(j) = accepted || best.error < std::fabs(best.value) ? best.value : 0.0;
        x(j) = x0(j);
    }
    for (int k = 1; k <= n; ++k)
        x(k) = x0(k);
}

bool opt_func_grad_where_defined(int n, Vec& x, double& f, Vec& g, const OptPoles* poles, const OptSizes* sizes)
{
    const SideEvaluation side;
    try {
        opt_func_grad(n, x, f, g, poles, sizes);
    } catch (const RuntimeError& failure) {
        if (failure.number() != RuntimeError::kOverflow)
            throw;
        return false;
    }
    return !eval_error_reported;
}

namespace {

// The line search extrapolates by at most this factor of its longest trial so far: a cubic fitted
// through two trials of nearly equal slope can propose a step of any length.
constexpr double kExtrapolationCap = 4.0;
// Nor by less than this factor, so that it gets on.
constexpr double kExtrapolationLeast = 1.1;
// An interpolated trial keeps this fraction of the bracket's width from either end.
constexpr double kBracketMargin = 0.01;
// A bracket that has not shrunk to this fraction of its width over two trials is bisected.
constexpr double kBracketShrink = 0.66;

// A trial of the line search: its step along the search vector, the target and its slope there;
// valued false where the target could not be evaluated (or overflowed).
struct LineTrial {
    double step = 0.0;
    double f = 0.0;
    double slope = 0.0;
    bool valued = true;
};

// One run of the Shanno-Phua minimiser. The work array w holds, from NX = n and NG = 2n on, the
// search vector s(1..n), the line-search start point xs (later the new direction) and its
// gradient gs (later scratch); method 1 adds the Beale restart vectors and their products, method
// 2 the packed upper triangle of the inverse Hessian.
class Conmin {
public:
    Conmin(int method, int n, double eps, int maxiter, Vec& x, double& f)
        : method_(method), n_(n), eps_(eps), maxiter_(maxiter), x_(x), f_(f), g_(0, n),
          w_(0, method == 1 ? 5 * n + 2 : n * (n + 7) / 2), ncons_(method == 1 ? 5 * n : 3 * n),
          sizes_(opt_sizes(x, n))
    {
    }

    // Runs to the end and returns the error code; afterwards x and f are the best point seen.
    int run(int& iterations)
    {
        iterations = 0;
        const int code = minimise(iterations);
        if (best_f_ < f_) {
            for (int i = 1; i <= n_; ++i)
                x_(i) = best_x_(i);
            f_ = best_f_;
        }
        return code;
    }

private:
    double& s(int i) { return w_(i); }
    double& xs(int i) { return w_(n_ + i); }
    double& gs(int i) { return w_(2 * n_ + i); }
    double& yr(int i) { return w_(3 * n_ + i); }
    double& dr(int i) { return w_(4 * n_ + i); }
    double& yy() { return w_(ncons_ + 1); }
    double& dy() { return w_(ncons_ + 2); }
    // Inverse Hessian element (i, j), stored once for i <= j, row after row.
    double& h(int i, int j)
    {
        if (i > j)
            std::swap(i, j);
        return w_(ncons_ + (i - 1) * n_ - (i - 1) * (i - 2) / 2 + (j - i + 1));
    }

    // The target and its gradient at x; a point the run moved to may show it running away.
    void evaluate()
    {
        opt_func_grad(n_, x_, f_, g_, &poles_, &sizes_);
        note_evaluation();
    }

    void note_evaluation()
    {
        if (evaluations_++ == 0) {
            x_start_ = x_;
            f_start_ = f_;
        } else {
            ran_away_ = opt_running_away(x_, x_start_, n_, f_, f_start_);
        }
        if (f_ < best_f_) {
            best_f_ = f_;
            best_x_ = x_;
        }
    }

    // The target and its gradient at a trial point of the line search, not yet noted. False where
    // they cannot be evaluated there (it leaves its domain, or overflows): the trial went too far,
    // which is no failure of the run, so the evaluator's state is left as it was and the point
    // counts for nothing.
    bool evaluate_trial()
    {
        return opt_func_grad_where_defined(n_, x_, f_, g_, &poles_, &sizes_) &&
               (std::isfinite(f_) || f_ == -HUGE_VAL) && gradient_squares();
    }

    // Whether the gradient's squared length is a number: a target that steepens without bound
    // towards the edge of its domain (ln x towards 0) has gradients there whose squares overflow,
    // a point as far out of the search's reach as one outside the domain.
    bool gradient_squares() const
    {
        double total = 0.0;
        for (int i = 1; i <= n_; ++i)
            total += g_(i) * g_(i);
        return std::isfinite(total);
    }

    // The sum of term(i) over i = 1..n.
    template <typename Term>
    double sum(const Term& term) const
    {
        double total = 0.0;
        for (int i = 1; i <= n_; ++i)
            total += term(i);
        return check_finite(total);
    }
    double squared_norm(const Vec& v) const
    {
        return sum([&](int i) { return v(i) * v(i); });
    }

    // The gradient test (OptTargetSize) with the tolerance eps.
    bool converged() { return target_size_.level_within(eps_, g_, x_, f_, sizes_); }

    // The sizes settle after the run's first search (OptSizes::settle).
    void settle_sizes()
    {
        if (!settled_) {
            sizes_.settle(x_);
            settled_ = true;
        }
    }

    // Whether the step alpha along s moves no variable by more than its rounding at its size: the
    // line search can tell such trials from the start no longer.
    bool step_negligible(double alpha)
    {
        for (int i = 1; i <= n_; ++i)
            if (std::fabs(alpha * s(i)) > rounding::kFinestMove * sizes_.at(i, xs(i)))
                return false;
        return true;
    }

    // How a line search ended.
    enum class Search {
        accepted,            // at a trial that passes the step tests: x, f and g are its
        accepted_by_rounding,  // at the lowest trial, where the bracket shrank to the target's
                               // rounding before any trial passed: x, f and g are that trial's
        failed,              // no trial lower than the start: x, f and g are the start's
        stopped,             // the run ends with code
    };

    int minimise(int& iterations);
    Search line_search(double& alpha, double fmin, double dg, int ncalls, int& ifun, int& code);
    bool beyond_a_wall(const LineTrial& lo, double alpha, double dal) const;
    void keep_lowest();
    void back_to_lowest();
    bool down_to_rounding(const LineTrial& lo, const LineTrial& hi);
    double next_trial(const LineTrial& before, const LineTrial& lo, const LineTrial& hi, bool bracketed,
                      bool bisect) const;
    void conjugate_direction();
    void bfgs_direction();
    static double cubic_step(double ap, double fp, double dp, double alpha, double f, double dal);

    const int method_;
    const int n_;
    const double eps_;
    const int maxiter_;
    Vec& x_;
    double& f_;
    Vec g_;
    Vec w_;
    const int ncons_;
    const OptPoles poles_ = opt_poles();
    OptSizes sizes_;
    OptTargetSize target_size_{n_};
    bool settled_ = false;         // the sizes have settled after the first search

    int nrst_ = 0;     // iterations since the last restart, reset to n to force one
    bool rsw_ = true;  // the direction is steepest descent
    double dg1_ = 0.0; // slope of the new direction
    double gsq_ = 0.0;
    int evaluations_ = 0;
    Vec x_start_;
    double f_start_ = 0.0;
    bool ran_away_ = false;
    double best_f_ = HUGE_VAL;
    Vec best_x_;
    // The lowest point of the current line search, its value and gradient.
    Vec lowest_x_;
    double lowest_f_ = 0.0;
    Vec lowest_g_;
};

void Conmin::keep_lowest()
{
    lowest_x_ = x_;
    lowest_f_ = f_;
    lowest_g_ = g_;
}

void Conmin::back_to_lowest()
{
    for (int i = 1; i <= n_; ++i) {
        x_(i) = lowest_x_(i);
        g_(i) = lowest_g_(i);
    }
    f_ = lowest_f_;
}

int Conmin::minimise(int& iterations)
{
    // The step and the slope at the start of the last line search: the next search's first step
    // scales the last one by the change of slope, except after a start or restart, whose steepest
    // descent sizes its own.
    double alpha = 0.0;
    double dg = 0.0;
    int ifun = 0;

    for (;;) {  // start, and restart with steepest descent
        evaluate();
        if (ran_away_)
            return kOptNoMinimum;
        nrst_ = n_;
        rsw_ = true;
        for (int i = 1; i <= n_; ++i)
            s(i) = -g_(i);
        gsq_ = squared_norm(g_);
        dg1_ = -gsq_;
        if (converged())
            return kCgConverged;

        bool restart = false;
        while (!restart) {  // iteration
            const double fmin = f_;
            const int ncalls = ifun;
            alpha = checked_div(alpha * dg, dg1_);
            if (method_ == 2 || nrst_ == 1)
                alpha = 1.0;
            if (rsw_) {
                // Steepest descent: a first step sized to the variables, as the gradient's steps
                // are sized; a unit length whatever their size left the domain of a target on
                // small variables and crawled on large ones.
                Vec direction(n_);
                for (int i = 1; i <= n_; ++i)
                    direction(i) = s(i);
                alpha = checked_div(kOptFirstStep, opt_length_in_sizes(direction, x_, sizes_, n_));
            }
            dg = dg1_;
            ++iterations;
            for (int i = 1; i <= n_; ++i) {
                xs(i) = x_(i);
                gs(i) = g_(i);
            }

            int code = kCgConverged;
            const Search end = line_search(alpha, fmin, dg, ncalls, ifun, code);
            if (end == Search::stopped)
                return code;
            if (end == Search::failed) {
                // Nothing lower along a steepest descent either: the line search has failed.
                if (rsw_)
                    return kCgLineSearchFailed;
                restart = true;  // steepest descent from the start of the search
                break;
            }
            gsq_ = squared_norm(g_);
            settle_sizes();
            if (converged())
                return kCgConverged;
            if (end == Search::accepted_by_rounding) {
                // The point is lower, but its slope along the line may not have risen enough for
                // the update to stay positive definite: go on by steepest descent from it.
                restart = true;
                break;
            }
            for (int i = 1; i <= n_; ++i)
                s(i) *= alpha;  // the step just taken
            if (method_ == 1)
                conjugate_direction();
            else
                bfgs_direction();
            // Level counts as uphill: a slope of 0 would also divide the next step by 0.
            if (dg1_ >= 0.0)
                return kCgNotDownhill;
            rsw_ = false;
        }
    }
}

// The line search from xs along s, where the target is fmin and falls with the slope dg, with a
// first trial step alpha (returned as the step taken). It keeps a bracket: lo, the lowest trial
// so far (the start at first), whose slope falls towards hi, the nearest trial beyond which the
// target does not fall on (it is higher than lo, rises, or cannot be evaluated there). Until a
// trial is higher or rises it extrapolates, by at most kExtrapolationCap times the longest trial;
// then every trial lies inside the bracket. A trial where the target cannot be evaluated is too
// far: it ends the bracket, and the next trial is shorter. Where the bracket has shrunk to what
// the target's rounding can tell apart, the lowest trial is taken if it is lower than the start.
Conmin::Search Conmin::line_search(double& alpha, double fmin, double dg, int ncalls, int& ifun, int& code)
{
    LineTrial lo{0.0, fmin, dg};
    LineTrial hi;
    LineTrial before = lo;  // the lowest trial before lo, for the cubic of an extrapolation
    bool bracketed = false;
    double width = HUGE_VAL;
    double width_before = HUGE_VAL;
    keep_lowest();
    for (;;) {
        if (step_negligible(alpha))
            break;
        bool finite = true;
        for (int i = 1; i <= n_; ++i) {
            x_(i) = xs(i) + alpha * s(i);
            finite = finite && std::isfinite(x_(i));
        }
        bool valued = finite && evaluate_trial();
        double dal = 0.0;
        if (valued) {
            dal = sum([&](int i) { return g_(i) * s(i); });
            // A trial lower than the start beyond a pole or a wall from the lowest trial is as far
            // out of reach as one outside the domain: the fall beyond it is no way to a minimum.
            if (f_ < fmin && beyond_a_wall(lo, alpha, dal))
                valued = false;
            else
                note_evaluation();
        }
        ++ifun;
        if (ifun > maxiter_) {
            if (!valued)
                back_to_lowest();
            code = kCgTooManyEvaluations;
            return Search::stopped;
        }
        const bool lower = valued && f_ < lo.f;
        if (lower && ran_away_) {
            // The values fell on as far as the run ran away: no minimum to find.
            code = kOptNoMinimum;
            return Search::stopped;
        }
        if (!valued || ran_away_) {
            hi = {alpha, 0.0, 0.0, false};
            bracketed = true;
            back_to_lowest();
        } else {
            const double slope_ratio = std::fabs(checked_div(dal, dg));
            if (f_ <= fmin + 0.0001 * alpha * dg && slope_ratio <= 0.9 &&
                (method_ != 1 || ifun - ncalls > 1 || slope_ratio <= eps_))
                return Search::accepted;
            const LineTrial trial{alpha, f_, dal};
            if (!lower) {
                hi = trial;
                bracketed = true;
                back_to_lowest();
            } else {
                if (dal * (alpha - lo.step) >= 0.0) {
                    // It rises beyond the new lowest trial: the minimum lies between them.
                    hi = lo;
                    bracketed = true;
                }
                before = lo;
                lo = trial;
                keep_lowest();
            }
        }
        if (bracketed && down_to_rounding(lo, hi))
            break;
        const double new_width = bracketed ? std::fabs(hi.step - lo.step) : HUGE_VAL;
        const bool bisect = bracketed && new_width > kBracketShrink * width_before;
        width_before = width;
        width = new_width;
        alpha = next_trial(before, lo, hi, bracketed, bisect);
    }
    if (lo.step == 0.0)
        return Search::failed;
    alpha = lo.step;
    back_to_lowest();
    return Search::accepted_by_rounding;
}

// Whether the trial at alpha, where the target's slope along s is dal, lies beyond a pole or a
// wall from the lowest trial lo. Every trial that would end the run as running away is looked at;
// others only where the two do not look like a stretch of a target that curves up.
bool Conmin::beyond_a_wall(const LineTrial& lo, double alpha, double dal) const
{
    const double span = alpha - lo.step;
    const OptStep step{lowest_x_, x_, n_, lo.f, f_, lo.slope * span, dal * span};
    const bool runs_away = opt_running_away(x_, x_start_, n_, f_, f_start_);
    return opt_wall_between(poles_, step, runs_away ? OptWallLook::always : OptWallLook::where_not_convex);
}

// The bracket no longer holds points the target can tell apart: both ends are the same point to
// within rounding, or the values at both ends and the fall lo's slope promises across the bracket
// are all within the rounding of the target's value.
bool Conmin::down_to_rounding(const LineTrial& lo, const LineTrial& hi)
{
    const double width = std::fabs(hi.step - lo.step);
    if (step_negligible(width))
        return true;
    bool same_point = true;
    for (int i = 1; i <= n_ && same_point; ++i) {
        const double at_lo = xs(i) + lo.step * s(i);
        const double at_hi = xs(i) + hi.step * s(i);
        same_point = rounding::same_point(at_lo, at_hi);
    }
    if (same_point || !hi.valued)
        return same_point;
    const double rounding = rounding::pair_rounding(lo.f, hi.f);
    return std::fabs(hi.f - lo.f) <= rounding && width * std::fabs(lo.slope) <= rounding;
}

// The next trial step: beyond lo while nothing bounds the search (the cubic through before and
// lo, kept between kExtrapolationLeast and kExtrapolationCap times lo), else inside the bracket:
// the cubic through its ends, kept kBracketMargin of its width from them, or its middle where hi
// has no value, where the cubic has no minimum or where the bracket is slow to shrink.
double Conmin::next_trial(const LineTrial& before, const LineTrial& lo, const LineTrial& hi, bool bracketed,
                          bool bisect) const
{
    if (!bracketed) {
        const double at = cubic_step(before.step, before.f, before.slope, lo.step, lo.f, lo.slope);
        return at > 0.0 ? std::clamp(at, kExtrapolationLeast * lo.step, kExtrapolationCap * lo.step)
                        : kExtrapolationCap * lo.step;
    }
    const double middle = 0.5 * (lo.step + hi.step);
    if (!hi.valued || bisect)
        return middle;
    const double at = cubic_step(hi.step, hi.f, hi.slope, lo.step, lo.f, lo.slope);
    const double left = std::min(lo.step, hi.step);
    const double right = std::max(lo.step, hi.step);
    const double margin = kBracketMargin * (right - left);
    if (!(at > left && at < right))
        return middle;
    return std::clamp(at, left + margin, right - margin);
}

// The minimiser of the cubic through the trial steps ap and alpha with their values fp, f and
// slopes dp, dal, in either order. Where the two trials cannot define one (the same step, or values and slopes
// that leave its denominator 0, as where a step too small to move x gives the same value and
// slope twice) or it is no number, -1: a step the caller replaces.
double Conmin::cubic_step(double ap, double fp, double dp, double alpha, double f, double dal)
{
    constexpr double none = -1.0;
    if (ap == alpha)
        return none;
    const double u1 = dp + dal - 3.0 * (fp - f) / (ap - alpha);
    double u2 = u1 * u1 - dp * dal;
    // The root's sign follows the order of the two steps: the formula holds for either.
    u2 = std::copysign(std::sqrt(u2 < 0.0 ? 0.0 : u2), alpha - ap);
    const double denominator = dal - dp + 2.0 * u2;
    if (denominator == 0.0)
        return none;
    const double at = alpha - (alpha - ap) * (dal + u2 - u1) / denominator;
    return std::isfinite(at) ? at : none;
}

void Conmin::conjugate_direction()
{
    const double rtst = sum([&](int i) { return g_(i) * gs(i); });
    if (std::fabs(checked_div(rtst, gsq_)) > 0.2)  // Powell's test: gradients far from orthogonal
        nrst_ = n_;

    if (nrst_ == n_) {
        // Beale restart vectors: the gradient change and the step of this iteration.
        yy() = 0.0;
        dy() = 0.0;
        for (int i = 1; i <= n_; ++i) {
            yr(i) = g_(i) - gs(i);
            dr(i) = s(i);
            yy() += yr(i) * yr(i);
            dy() += s(i) * yr(i);
        }
        check_finite(yy());
        check_finite(dy());
    }

    // The restart matrix times the gradient, into xs.
    double u1 = 0.0;
    double u2 = 0.0;
    for (int i = 1; i <= n_; ++i) {
        u1 -= checked_div(dr(i) * g_(i), yy());
        u2 += checked_div(dr(i) * g_(i) * 2.0, dy()) - checked_div(yr(i) * g_(i), yy());
    }
    const double u3 = checked_div(dy(), yy());
    for (int i = 1; i <= n_; ++i)
        xs(i) = check_finite(-u3 * g_(i) - u1 * yr(i) - u2 * dr(i));

    if (nrst_ != n_) {
        // Doubly updated direction: first t = restart matrix times y (into gs), then the update
        // by the latest step.
        u1 = 0.0;
        u2 = 0.0;
        double sy = 0.0;
        for (int i = 1; i <= n_; ++i) {
            gs(i) = g_(i) - gs(i);  // y
            u1 -= checked_div(gs(i) * dr(i), yy());
            u2 += -checked_div(gs(i) * yr(i), yy()) + checked_div(2.0 * dr(i) * gs(i), dy());
            sy += s(i) * gs(i);
        }
        double u4 = 0.0;
        for (int i = 1; i <= n_; ++i) {
            const double t = checked_div(dy(), yy()) * gs(i) + u1 * yr(i) + u2 * dr(i);
            u4 += t * gs(i);
            gs(i) = t;
        }
        u1 = 0.0;
        u2 = 0.0;
        for (int i = 1; i <= n_; ++i) {
            u1 -= checked_div(s(i) * g_(i), sy);
            u2 += checked_div((1.0 + checked_div(u4, sy)) * s(i) * g_(i), sy) - checked_div(gs(i) * g_(i), sy);
        }
        for (int i = 1; i <= n_; ++i)
            xs(i) = check_finite(xs(i) - u1 * gs(i) - u2 * s(i));
    }

    for (int i = 1; i <= n_; ++i)
        s(i) = xs(i);
    dg1_ = sum([&](int i) { return s(i) * g_(i); });
    if (dg1_ >= 0.0)
        return;
    if (nrst_ == n_)
        nrst_ = 0;
    ++nrst_;
}

void Conmin::bfgs_direction()
{
    for (int i = 1; i <= n_; ++i)
        gs(i) = g_(i) - gs(i);  // y
    const double u1 = sum([&](int i) { return s(i) * gs(i); });  // s'y

    double u2 = 0.0;
    if (rsw_) {
        // First update after a (re)start: H = (s'y / y'y) I.
        u2 = sum([&](int i) { return gs(i) * gs(i); });
        const double u3 = checked_div(u1, u2);
        for (int i = 1; i <= n_; ++i) {
            for (int j = i; j <= n_; ++j)
                h(i, j) = 0.0;
            h(i, i) = u3;
            xs(i) = u3 * gs(i);
        }
        u2 *= u3;
    } else {
        for (int i = 1; i <= n_; ++i)
            xs(i) = sum([&](int j) { return h(i, j) * gs(j); });
        u2 = sum([&](int i) { return xs(i) * gs(i); });
    }
    const double u4 = 1.0 + checked_div(u2, u1);
    for (int i = 1; i <= n_; ++i)
        gs(i) = u4 * s(i) - xs(i);  // z
    for (int i = 1; i <= n_; ++i) {
        const double si = checked_div(s(i), u1);
        const double vi = checked_div(xs(i), u1);
        for (int j = i; j <= n_; ++j)
            h(i, j) = check_finite(h(i, j) + si * gs(j) - vi * s(j));
    }
    for (int i = 1; i <= n_; ++i)
        s(i) = -sum([&](int j) { return h(i, j) * g_(j); });
    dg1_ = sum([&](int i) { return s(i) * g_(i); });
}

}  // namespace

bool opt_running_away(const Vec& x, const Vec& start, int n, double f, double f_start)
{
    // Measured against the start's own sizes: the target's there, and the largest of its
    // coordinates (a coordinate the start put at 0, or within rounding of it, as a restart from a
    // point found beside a minimum may, tells no scale of its own). A start at exactly 0 gives
    // none, and is taken as one of size 1, as a variable is (opt_sizes).
    double largest = 0.0;
    for (int i = 1; i <= n; ++i)
        largest = std::max(largest, std::fabs(start(i)));
    const double x_limit = kOptRunawayLimit * (largest > 0.0 ? largest : 1.0);
    const double f_limit = kOptRunawayLimit * (f_start != 0.0 ? std::fabs(f_start) : 1.0);
    if (!std::isfinite(f) || f < -f_limit)
        return true;
    for (int i = 1; i <= n; ++i)
        if (!(std::fabs(x(i)) <= x_limit))
            return true;
    return false;
}

void cg_qn_minimize(int method, int n, double eps, int maxiter, int& error_code, int& iterations,
                    double& f_min, Vec& x)
{
    opt_begin_solve();
    Conmin run(method, n, eps, maxiter, x, f_min);
    error_code = run.run(iterations);
}

}  // namespace kes
