#include "numerics/NR_NLE.h"

// The difference columns of the Newton Jacobians (difference_column): the step of each column, how
// it is judged on the equations that read its unknown, and the column of an unknown of 0.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "expr/basParse.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_Public.h"
#include "numerics/RoundingScales.h"

namespace kes {

namespace {

// The forward-difference step of the Newton Jacobians: 1e-7 of |x(j)|. Both Newtons take it
// (fastnewt's old absolute 1e-5 spanned half of an unknown of 2e-5 and kept ever fewer digits
// beyond 1e6). A step may move f by less than the rounding of its terms: beside a variable near 0,
// beside terms far larger than the unknown's own (x + y - 2e6 at x = 1e-3), or where f has a level
// tangent in it (x^2 at 0, where an unknown of 0 sits at a new problem's guess). A column whose
// step an equation that reads the unknown does not register is taken again with a step 64 times
// longer: the step then follows the problem's own scale, where it moves the equations' terms, so
// that a parameter that is 1e-20 still moves an equation of size 1. At an unknown of 0, which has
// no size, the first step is the one an unknown of size 1 takes.
constexpr double kNewtonStep = 1e-7;
constexpr double kRetakeGrowth = 64.0;
// A column that still registers no change after this many retakes (a step grown by 64^12, about
// 5e21) does not depend on the unknown: its difference stands as it is.
constexpr int kMostRetakes = 12;
// An equation that reads the unknown but did not register its step (nor kept six digits of it) is
// one the step may still move by a share that counts when the rounding of its terms could hide a
// change of this share of the largest change another equation registered; where even that would
// have shown, the unknown moves it by less, and its quotient stands as it came out.
constexpr double kMovedShare = 1.0 / 64;
// A row whose change keeps six digits (short of the eight a column asks) holds a quotient good
// enough to stand: it hides nothing of the unknown, and is taken at the first step that gives it.
constexpr double kUsableShare = rounding::kRegisteredSixDigits / rounding::kRegisteredEightDigits;

// ---- which equations read which unknown ----

// For each unknown j, the implicit equations that read it, directly or through the explicit ones:
// the only rows a change of it can move. Built once for each preparation of the tables.
struct EquationsReading {
    std::uint64_t preparation = 0;  // the preparation it was built for; 0 none
    int n = 0;
    int m = 0;
    std::vector<std::vector<int>> rows;  // rows[j], j = 1..n: the equations reading unknown j
};

EquationsReading equations_reading;

std::string trimmed_name(const std::string& name)
{
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// The equations reading unknown j of the tables as last prepared; null where they are not the
// tables of n equations (a column of another function): every row then counts.
const std::vector<int>* rows_reading(int j, int n)
{
    EquationsReading& known = equations_reading;
    if (known.preparation != nle_preparation_stamp() || known.n != nle_eq_count || known.m != nle_explicit_count) {
        known = EquationsReading();
        const int count = nle_eq_count;
        const int m = nle_explicit_count;
        // The names as nle_parser's table holds them, by slot: an unknown's index, an explicit
        // variable's index, 0 for neither.
        const int slots = nle_parser.count_variables();
        std::vector<int> unknown_at(static_cast<std::size_t>(slots), 0);
        std::vector<int> explicit_at(static_cast<std::size_t>(slots), 0);
        for (int i = 1; i <= count; ++i)
            if (const int slot = nle_parser.find_slot(trimmed_name(nle_var_names[i])); slot >= 0 && slot < slots)
                unknown_at[static_cast<std::size_t>(slot)] = i;
        for (int k = 1; k <= m; ++k)
            if (const int slot = nle_parser.find_slot(trimmed_name(nle_explicit_names[k])); slot >= 0 && slot < slots)
                explicit_at[static_cast<std::size_t>(slot)] = k;
        // The unknowns a tree reads into `reads`, through the explicit variables it reads (an
        // explicit variable defined at or after `defined_before`, which the evaluation reads before
        // it is set, or a name the table does not hold, counts as reading every unknown).
        std::vector<std::vector<int>> explicit_reads(static_cast<std::size_t>(m + 1));
        std::vector<int> seen(static_cast<std::size_t>(count + 1), 0);
        int pass = 0;
        const auto collect = [&](const ParseTree& tree, int defined_before, std::vector<int>& reads) {
            ++pass;
            bool every = false;
            const auto add = [&](int u) {
                if (seen[static_cast<std::size_t>(u)] != pass) {
                    seen[static_cast<std::size_t>(u)] = pass;
                    reads.push_back(u);
                }
            };
            any_variable(tree, 1, [&](const std::string& leaf) {
                const int slot = nle_parser.find_slot(leaf);
                if (slot < 0 || slot >= slots) {
                    every = true;
                    return false;
                }
                if (const int u = unknown_at[static_cast<std::size_t>(slot)])
                    add(u);
                if (const int k = explicit_at[static_cast<std::size_t>(slot)]) {
                    if (k < defined_before) {
                        for (const int u : explicit_reads[static_cast<std::size_t>(k)])
                            add(u);
                    } else {
                        every = true;
                    }
                }
                return false;  // every leaf is visited
            });
            if (every)
                for (int u = 1; u <= count; ++u)
                    add(u);
        };
        for (int k = 1; k <= m; ++k)
            collect(nle_explicit_trees[k], k, explicit_reads[static_cast<std::size_t>(k)]);
        known.rows.assign(static_cast<std::size_t>(count + 1), {});
        std::vector<int> reads;
        for (int i = 1; i <= count; ++i) {
            reads.clear();
            collect(nle_eq_trees[i], m + 1, reads);
            for (const int u : reads)
                known.rows[static_cast<std::size_t>(u)].push_back(i);
        }
        known.preparation = nle_preparation_stamp();
        known.n = count;
        known.m = m;
    }
    if (n != known.n || j < 1 || j > known.n)
        return nullptr;
    return &known.rows[static_cast<std::size_t>(j)];
}

// The change of an equation that registers: eight digits of the rounding of its terms (of its
// value where the terms' size is not known).
inline double registering_change(const double* size, const double* before, int i)
{
    const double against = size && !std::isnan(size[i]) ? size[i] : std::fabs(before[i]);
    return rounding::kRegisteredEightDigits * against;
}

// Where a row of a difference column stands: not yet taken (its change kept six digits where it was
// looked at), hidden (fewer than six: what the unknown does to it may not show yet), or taken (its
// quotient stands).
constexpr char kRowTaken = 0;
constexpr char kRowOpen = 1;
constexpr char kRowHidden = 2;

// One step of a difference column over the rows reading the unknown (every row where they are not
// known), each row taking its quotient (after - before) / taken as its state says. Returns whether
// the column stands: some row has registered, and no hidden row could hide, in the rounding of its
// terms, kMovedShare of the largest change registered at this step. Where the rows reading the
// unknown are not known, any registered row makes the column stand.
struct ColumnStep {
    const std::vector<int>* reading;
    int n;
    const double* size;
    const double* before;
    double* column;
    std::ptrdiff_t stride;
    std::vector<char>& state;  // 0-based by row: kRowOpen, kRowHidden or kRowTaken
    bool registered = false;   // some row has registered, at this step or before

    bool take(const double* after, double taken, std::uint64_t& marks)
    {
        double largest = 0.0;
        double open_threshold = 0.0;  // the largest change a hidden row would register
        bool any_hidden = false;
        // Until some row has registered, every row not yet taken takes this step's quotient; after
        // that, a row that registers, or that keeps six digits after it had fewer, takes the
        // quotient of that step, and any other keeps the quotient of the step where the first row
        // registered (a longer step would add truncation to what rounding hid).
        const bool provisional = !registered;
        const auto row = [&](int i) {
            const double change = std::fabs(after[i] - before[i]);
            const double threshold = registering_change(size, before, i);
            const bool now = change > threshold;
            if (now)
                largest = dmax(largest, change);
            char& at = state[static_cast<std::size_t>(i)];
            if (at == kRowTaken)
                return;
            const bool usable = change > kUsableShare * threshold;
            const bool takes = now || (usable && at == kRowHidden);
            if (takes || provisional) {
                const double quotient = (after[i] - before[i]) / taken;
                column[i * stride] = quotient;
                marks |= non_finite_mark(quotient);
            }
            if (takes) {
                at = kRowTaken;
            } else if (!usable) {
                at = kRowHidden;
                any_hidden = true;
                open_threshold = dmax(open_threshold, threshold);
            }
        };
        if (reading) {
            for (const int i : *reading)
                row(i - 1);
            if (largest > 0.0)
                registered = true;
            return registered && !(any_hidden && open_threshold >= kMovedShare * largest);
        }
        // Where the rows reading the unknown are not known, any registered row makes the column
        // stand, every row taking the quotient of that step.
        for (int i = 0; i < n; ++i) {
            // Most rows of a large sparse system do not change: they are passed four at a time.
            if (i + 4 <= n && (after[i] == before[i]) & (after[i + 1] == before[i + 1]) &
                                  (after[i + 2] == before[i + 2]) & (after[i + 3] == before[i + 3])) {
                for (int k = i; k < i + 4; ++k)
                    column[k * stride] = 0.0;
                i += 3;
                continue;
            }
            row(i);
        }
        if (largest > 0.0)
            registered = true;
        return registered;
    }
};

// Work of difference_column, kept between calls: each row's state, and at an unknown of 0 the rows
// whose change did not register at the first step.
std::vector<char> row_states;
std::vector<int> late_rows;
std::vector<int> all_rows;  // 1..n, where the rows reading an unknown are not known

// f at x into fnew, left out of the evaluator's state: false where it cannot be evaluated there or
// a value is not finite.
bool evaluated_aside(const Vec& x, Vec& fnew, int n, void (*evaluate)(const Vec&, Vec&))
{
    const SideEvaluation side;
    evaluate(x, fnew);
    if (eval_error_reported)
        return false;
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(fnew(i)))
            return false;
    return true;
}

// ---- the column of an unknown of 0 ----
//
// An unknown of 0 has no size of its own, and its first difference step, the one an unknown of
// size 1 takes, is as long as its units make it: in units of 1e-9 it spans 100 of the problem's.
// Two rules make the column follow the equations instead.
//
// A step that moves an equation by more than the size of its terms has left the neighbourhood the
// equation is linear in (exp(x / 1e-9) over 1e-7 grows by e^100): it is shortened 64 times over,
// while some equation still registers it, until it moves none by more than its terms (an equation
// whose terms are all 0 at the point, as x^2 at 0, has no size to measure it by).
//
// An equation that the unknown moves only through the step's square (its change grows 4096 times
// for a step 64 times longer, or has one sign whichever way the unknown moves: a level tangent, as
// x^2 + y^2 - 4 or cos(x) - 0.5 at 0) gives a Newton step no slope to follow, and one sized by the
// shortness of the difference step instead (8 / h^2 from (0, 0) of x^2 + y^2 - 4 and
// exp(x) + y - 1). Where its square moves it towards 0, the change of the unknown that takes it to
// 0 along that square is the unknown's scale as the equation sees it, and the column is the secant
// over it (the smallest where several equations offer one): 2 for x^2 - 4, a first step of the
// root's order. The secant is taken only where it keeps to the square it was read from: the
// equation that set it must come at least halfway to 0 there (not past a pole or a turn of f);
// otherwise it is halved, this many times at most.
constexpr int kMostSecantHalvings = 8;
// A change that grows at least this many times for a step 64 times longer is of second order (a
// first-order one grows 64 times, a square 4096 times).
constexpr double kSquareGrowth = 64.0 * 8.0;

// Work of column_at_zero, kept between calls: the changes of the rows at the step before, and which
// rows are a square's.
Vec changes_before;
std::vector<char> square_rows;
// For each unknown whose column was last taken at 0, its scale as its equations showed it there
// (column_at_zero); infinite where none did.
std::vector<double> scales_at_zero;

}  // namespace

double nle_scale_at_zero(int j)
{
    return static_cast<std::size_t>(j) < scales_at_zero.size() ? scales_at_zero[static_cast<std::size_t>(j)]
                                                             : std::numeric_limits<double>::infinity();
}

namespace {

// The change of unknown j from 0 that takes equation i, whose change over the step `up` was
// `change`, to 0 along the square; 0 where the square moves it away from 0.
double along_square_to_zero(double fi, double change, double up)
{
    if (!(change * fi < 0.0))
        return 0.0;
    const double to_zero = up * std::sqrt(std::fabs(fi) / std::fabs(change));
    return std::isfinite(to_zero) ? to_zero : 0.0;
}

// The column of unknown j at 0 (x(j) = 0), first taken over `step` by the rows reading it: the
// rules above. fnew holds f over `step`. Rewrites the rows' quotients in column (stride apart)
// where a rule applies.
void column_at_zero(int n, int j, Vec& x, const Vec& f, const double* size, double step, bool grown,
                    const std::vector<int>& rows, const std::vector<int>& late, Vec& fnew, double* column,
                    std::ptrdiff_t stride, void (*evaluate)(const Vec&, Vec&))
{
    const double* before = f.elements(n);
    double secant = 0.0;
    int secant_row = 0;
    // The unknown's scale as the equations show it: the least change of it that takes an equation
    // read through its square to 0, or that moves one read to first order by its terms' size.
    double scale = std::numeric_limits<double>::infinity();
    square_rows.assign(static_cast<std::size_t>(n + 1), 0);
    const auto offer = [&](int i, double to_zero) {
        square_rows[static_cast<std::size_t>(i)] = 1;
        if (to_zero > 0.0)
            scale = dmin(scale, to_zero);
        if (to_zero > step && (secant == 0.0 || to_zero < secant)) {
            secant = to_zero;
            secant_row = i;
        }
    };
    bool shortened = false;
    // Rows read to first order whose quotient holds six digits or more (row_states left by the
    // column's growth), or registers at the shortened step.
    const auto record_scale = [&] {
        for (const int i : rows) {
            if (square_rows[static_cast<std::size_t>(i)])
                continue;
            const double quotient = column[(i - 1) * stride];
            const bool registered = shortened ? std::fabs(quotient * step) > registering_change(size, before, i - 1)
                                              : row_states[static_cast<std::size_t>(i - 1)] != kRowHidden;
            const double against = size && !std::isnan(size[i - 1]) ? size[i - 1] : std::fabs(before[i - 1]);
            if (registered && quotient != 0.0 && against > 0.0)
                scale = dmin(scale, against / std::fabs(quotient));
        }
        if (scales_at_zero.size() < static_cast<std::size_t>(j + 1))
            scales_at_zero.resize(static_cast<std::size_t>(j + 1));
        scales_at_zero[static_cast<std::size_t>(j)] = scale;
    };
    // An equation whose terms are all 0 at the point (x^2 at 0) has no size to measure a change by.
    const auto beyond_terms = [&] {
        for (const int i : rows) {
            const double against = size && !std::isnan(size[i - 1]) ? size[i - 1] : std::fabs(before[i - 1]);
            if (against > 0.0 && std::fabs(fnew(i) - f(i)) > against)
                return true;
        }
        return false;
    };
    // Shortened while the step moves an equation beyond its terms.
    if (!grown) {
        fit_work(changes_before, n);
        for (int shrinks = 0; shrinks < kMostRetakes && beyond_terms(); ++shrinks) {
            for (const int i : rows)
                changes_before(i) = fnew(i) - f(i);
            x(j) = check_finite(step / kRetakeGrowth);
            const double shorter = x(j);
            const bool evaluated = evaluated_aside(x, fnew, n, evaluate);
            x(j) = 0.0;
            bool registers = false;
            for (const int i : rows)
                registers = registers || (evaluated && std::fabs(fnew(i) - f(i)) > registering_change(size, before, i - 1));
            if (!registers)
                break;
            step = shorter;
            shortened = true;
            for (const int i : rows) {
                const double change = fnew(i) - f(i);
                column[(i - 1) * stride] = change / step;
                // An equation whose change fell by a square's share with the step.
                if (change != 0.0 && std::fabs(changes_before(i)) >= kSquareGrowth * std::fabs(change))
                    offer(i, along_square_to_zero(f(i), change, step));
            }
        }
    }
    // Equations that did not register the first step: the step is grown for each until it does,
    // and a change of one sign whichever way the unknown moves is a square's.
    for (const int i : late) {
        const double fi = f(i);
        if (fi == 0.0)
            continue;
        double h = step;
        for (int grown_here = 0; grown_here <= kMostRetakes; ++grown_here, h *= kRetakeGrowth) {
            x(j) = check_finite(h);
            const double up = x(j);
            const bool ahead_evaluated = evaluated_aside(x, fnew, n, evaluate);
            const double ahead = fnew(i) - fi;
            x(j) = 0.0;
            if (!ahead_evaluated)
                break;
            if (!(std::fabs(ahead) > registering_change(size, before, i - 1)))
                continue;
            x(j) = check_finite(-h);
            const bool behind_evaluated = evaluated_aside(x, fnew, n, evaluate);
            const double behind = fi - fnew(i);
            x(j) = 0.0;
            if (behind_evaluated && ahead * behind < 0.0)
                offer(i, along_square_to_zero(fi, 0.5 * (std::fabs(ahead) + std::fabs(behind)) * (ahead < 0 ? -1.0 : 1.0), up));
            break;
        }
    }
    record_scale();
    for (int halvings = 0; secant > step && halvings <= kMostSecantHalvings; ++halvings, secant *= 0.5) {
        x(j) = check_finite(secant);
        const double taken = x(j);
        const bool evaluated = evaluated_aside(x, fnew, n, evaluate);
        x(j) = 0.0;
        if (evaluated && std::fabs(fnew(secant_row)) <= 0.5 * std::fabs(f(secant_row))) {
            for (const int i : rows)
                column[(i - 1) * stride] = (fnew(i) - f(i)) / taken;
            return;
        }
    }
}

}  // namespace

void difference_column(int n, int j, Vec& x, const Vec& f, const Vec& sizes, Vec& fnew, Mat& df,
                       void (*evaluate)(const Vec&, Vec&))
{
    const double temp = x(j);
    double h = kNewtonStep * std::fabs(temp);
    if (h == 0.0)
        h = kNewtonStep;
    if (n < 1) {
        x(j) = check_finite(temp + h);
        evaluate(x, fnew);
        x(j) = temp;
        return;
    }
    // Down column j of df, its bounds checked once; a quotient out of range is the overflow error,
    // as each one's own test would give.
    static_cast<void>(df(n, j));
    double* const column = &df(1, j);
    const std::ptrdiff_t stride = df.cols();
    const double* size = sizes.hi() >= n ? sizes.elements(n) : nullptr;
    const std::vector<int>* reading = rows_reading(j, n);
    row_states.assign(static_cast<std::size_t>(n), reading ? kRowTaken : kRowOpen);
    if (reading) {
        // A row that does not read the unknown does not move: its entry is 0 (the whole column,
        // for an unknown no equation reads).
        for (int i = 0; i < n; ++i)
            column[i * stride] = 0.0;
        if (reading->empty())
            return;
        for (const int i : *reading)
            row_states[static_cast<std::size_t>(i - 1)] = kRowOpen;
    }
    ColumnStep step{reading, n, size, f.elements(n), column, stride, row_states};
    std::uint64_t marks = 0;
    double last_step = h;
    int retakes_made = 0;
    for (int retakes = 0;; ++retakes) {
        x(j) = check_finite(temp + h);
        const double taken = x(j) - temp;  // the step actually taken, exactly representable
        // A longer step that leaves the equations' domain ends the growth: the rows still open keep
        // the quotients of the step before.
        if (retakes == 0) {
            evaluate(x, fnew);
        } else if (!evaluated_aside(x, fnew, n, evaluate)) {
            x(j) = temp;
            break;
        }
        x(j) = temp;
        if (taken == 0.0)
            raise_division_by_zero();
        last_step = h;
        retakes_made = retakes;
        const bool stands = step.take(fnew.elements(n), taken, marks);
        check_finite_marks(marks);
        if (retakes == 0 && temp == 0.0) {
            late_rows.clear();
            for (int i = 0; i < n; ++i)
                if (row_states[static_cast<std::size_t>(i)] != kRowTaken)
                    late_rows.push_back(i + 1);
        }
        if (stands || retakes == kMostRetakes)
            break;
        h *= kRetakeGrowth;
    }
    if (temp != 0.0)
        return;
    if (!reading) {
        all_rows.resize(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i)
            all_rows[static_cast<std::size_t>(i - 1)] = i;
    }
    column_at_zero(n, j, x, f, size, last_step, retakes_made > 0, reading ? *reading : all_rows, late_rows, fnew,
                   column, stride, evaluate);
}

}  // namespace kes
