#include "numerics/NR_ODE.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "expr/ExprProgram.h"
#include "numerics/ExplicitOrdering.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_Hooks.h"
#include "numerics/NR_Public.h"

namespace kes {

std::vector<std::string> deq_var_names(kDeqMaxEquations + 1);
std::vector<std::string> deq_rhs_texts(kDeqMaxEquations + 1);
std::string deq_indep_name;
int deq_count = 0;
std::vector<std::string> deq_explicit_names(kDeqMaxEquations + 1);
std::vector<std::string> deq_explicit_texts(kDeqMaxEquations + 1);
int deq_explicit_count = 0;
std::vector<ParseTree> deq_trees;
std::vector<ParseTree> deq_explicit_trees;

bool calc_aborted = false;

int ode_kount = 0;
namespace {
Vec ode_points() { return Vec(0, kOdeMaxPoints); }
Mat ode_point_values() { return Mat(0, kDeqMaxEquations, 0, kOdeMaxPoints); }
}  // namespace
MadeOnFirstUse<Vec> ode_xp(ode_points);
MadeOnFirstUse<Mat> ode_yp(ode_point_values);
MadeOnFirstUse<Mat> ode_explicit_p(ode_point_values);
double ode_dxsav = 0.0;
clsParse ode_parser;

std::int64_t ode_derivs_count = 0;
double ode_last_x = 0.0;
std::vector<double> ode_last_y;

namespace {

// Keeps where the right-hand sides were last evaluated: there a failed run stopped.
void note_last_evaluation(double x, const double* y, int n)
{
    ode_last_x = x;
    ode_last_y.assign(y, y + n);
}

}  // namespace
std::chrono::steady_clock::duration ode_progress_interval = std::chrono::milliseconds(40);

namespace {

// Where the right-hand side writes its variables in ode_parser, resolved once per solve so that
// derivs needs no name lookup, and the explicit and differential equations compiled into one
// program over that table. Valid only while the table keeps the layout it was resolved for. The
// program is compiled at the first call in that layout that finds the slots resolved: a table
// that changes at every call is not worth compiling for.
struct SlotCache {
    bool valid = false;
    std::uint64_t stamp = 0;
    int count = 0;
    int explicit_count = 0;
    std::vector<int> var_slots;       // 1..count
    std::vector<int> explicit_slots;  // 1..explicit_count
    int indep_slot = -1;
    ExprProgram program;  // steps: the explicit equations, then the differential ones
};

SlotCache slots;
// The trees hold what the program does not take (only a tree built by hand can): derivs goes by
// name until they are prepared again.
bool program_refused = false;
std::string discarded_eval_message;  // the evaluator's messages are not used here

// Work vectors of jacobn, kept between calls.
Vec jac_f0;
Vec jac_f1;
Vec jac_y;
Vec jac_steps;

// Which dependent variables each right-hand side reads, directly or through the explicit
// equations, found from the trees once the slots are resolved, and the columns of the Jacobian
// gathered into groups of which no two are read by one right-hand side. One evaluation with
// every column of a group moved gives each of them its derivatives: a right-hand side that does
// not read a variable is computed from the very same values whether that variable moved or not,
// so its difference is that of the unmoved evaluation. A right-hand side of a discretised
// diffusion reads three neighbours, and three evaluations serve every column.
struct JacobianGroups {
    bool built = false;
    bool usable = false;                     // false: one evaluation per column
    std::vector<std::vector<int>> rows_of;   // column j: the right-hand sides that read y(j)
    std::vector<std::vector<int>> groups;    // columns, in order
    std::vector<int> first_read;             // row i: the first and last column it reads, from 0
    std::vector<int> last_read;
};

JacobianGroups jacobian_groups;

// The dependent variables (1..deq_count) the tree reads, given those of the explicit equations
// before the one being read (explicit_reads, by evaluation order). False when the tree may give
// different values for the same variables: it draws random numbers, or it reads an explicit
// variable not yet evaluated in the call (its value is the previous call's).
bool collect_reads(const ParseTree& tree, int before_explicit, const std::vector<int>& var_of_slot,
                   const std::vector<int>& explicit_of_slot, const std::vector<std::vector<int>>& explicit_reads,
                   std::vector<int>& reads)
{
    // The nodes reachable from the root; a tree keeps stale nodes of earlier parses beyond them.
    std::vector<int> pending{1};
    while (!pending.empty()) {
        const int k = pending.back();
        pending.pop_back();
        if (k < 1 || k > kMaxNodes)
            continue;
        const ParseNode& node = tree.nodes[static_cast<std::size_t>(k)];
        if (node.arity > 0) {
            if (node.arity == 1 && node.code == NodeCode::Rand)
                return false;
            pending.push_back(node.child1);
            if (node.arity >= 2)
                pending.push_back(node.child2);
            if (node.arity >= 3)
                pending.push_back(node.child3);
            continue;
        }
        if (node.is_number)
            continue;
        const int slot = ode_parser.find_slot(node.name);
        if (slot < 0)
            continue;
        if (var_of_slot[slot] > 0)
            reads.push_back(var_of_slot[slot]);
        if (explicit_of_slot[slot] > 0) {
            const int m = explicit_of_slot[slot];
            if (m >= before_explicit)
                return false;
            reads.insert(reads.end(), explicit_reads[m].begin(), explicit_reads[m].end());
        }
    }
    std::sort(reads.begin(), reads.end());
    reads.erase(std::unique(reads.begin(), reads.end()), reads.end());
    return true;
}

void build_jacobian_groups()
{
    JacobianGroups& g = jacobian_groups;
    g = JacobianGroups();
    g.built = true;
    const int n = slots.count;
    const int m = slots.explicit_count;
    const std::size_t table_size = static_cast<std::size_t>(ode_parser.count_variables()) + 1;
    std::vector<int> var_of_slot(table_size, 0);
    std::vector<int> explicit_of_slot(table_size, 0);
    for (int i = 1; i <= n; ++i)
        var_of_slot[static_cast<std::size_t>(slots.var_slots[i])] = i;
    for (int j = 1; j <= m; ++j) {
        int& owner = explicit_of_slot[static_cast<std::size_t>(slots.explicit_slots[j])];
        // A name defined twice, or both dependent and explicit, is left to the plain way.
        if (owner != 0 || var_of_slot[static_cast<std::size_t>(slots.explicit_slots[j])] != 0)
            return;
        owner = j;
    }
    if (static_cast<int>(deq_explicit_trees.size()) <= m || static_cast<int>(deq_trees.size()) <= n)
        return;

    std::vector<std::vector<int>> explicit_reads(static_cast<std::size_t>(m) + 1);
    for (int j = 1; j <= m; ++j)
        if (!collect_reads(deq_explicit_trees[j], j, var_of_slot, explicit_of_slot, explicit_reads,
                           explicit_reads[j]))
            return;
    g.rows_of.assign(static_cast<std::size_t>(n) + 1, {});
    g.first_read.assign(static_cast<std::size_t>(n) + 1, n);
    g.last_read.assign(static_cast<std::size_t>(n) + 1, -1);
    for (int i = 1; i <= n; ++i) {
        std::vector<int> reads;
        if (!collect_reads(deq_trees[i], m + 1, var_of_slot, explicit_of_slot, explicit_reads, reads))
            return;
        for (const int j : reads)
            g.rows_of[j].push_back(i);
        if (!reads.empty()) {
            g.first_read[i] = reads.front() - 1;
            g.last_read[i] = reads.back() - 1;
        }
    }

    // Each column joins the first group none of whose columns is read by one of its rows.
    std::vector<std::vector<char>> rows_taken;
    for (int j = 1; j <= n; ++j) {
        std::size_t group = 0;
        for (; group < g.groups.size(); ++group) {
            bool free = true;
            for (const int i : g.rows_of[j])
                free = free && !rows_taken[group][i];
            if (free)
                break;
        }
        if (group == g.groups.size()) {
            g.groups.emplace_back();
            rows_taken.emplace_back(static_cast<std::size_t>(n) + 1, 0);
        }
        g.groups[group].push_back(j);
        for (const int i : g.rows_of[j])
            rows_taken[group][i] = 1;
    }
    g.usable = static_cast<int>(g.groups.size()) < n;
}

void resolve_slots()
{
    jacobian_groups = JacobianGroups();
    // The program compiled for the same slots stays: each integration resolves them again.
    const std::uint64_t old_stamp = slots.valid ? slots.stamp : 0;
    const int old_count = slots.count;
    const std::vector<int> old_explicit_slots = slots.explicit_slots;
    slots.valid = false;
    slots.count = deq_count;
    slots.explicit_count = deq_explicit_count;
    slots.var_slots.resize(static_cast<std::size_t>(deq_count) + 1);
    slots.explicit_slots.resize(static_cast<std::size_t>(deq_explicit_count) + 1);
    for (int i = 1; i <= deq_count; ++i) {
        slots.var_slots[i] = ode_parser.find_slot(deq_var_names[i]);
        if (slots.var_slots[i] < 0)
            return;
    }
    slots.indep_slot = ode_parser.find_slot(deq_indep_name);
    if (slots.indep_slot < 0)
        return;
    for (int j = 1; j <= deq_explicit_count; ++j) {
        slots.explicit_slots[j] = ode_parser.find_slot(deq_explicit_names[j]);
        if (slots.explicit_slots[j] < 0)
            return;
    }
    slots.stamp = ode_parser.layout_stamp();
    slots.valid = true;
    if (slots.stamp != old_stamp || slots.count != old_count || slots.explicit_slots != old_explicit_slots)
        slots.program.clear();
}

bool slots_current()
{
    return slots.valid && slots.stamp == ode_parser.layout_stamp() && slots.count == deq_count &&
           slots.explicit_count == deq_explicit_count;
}

bool program_ready()
{
    return slots.program.bound_to(ode_parser) ||
           compile_system(slots.program, program_refused, deq_explicit_trees, slots.explicit_slots,
                          slots.explicit_count, deq_trees, slots.count, ode_parser);
}

// Forgets the slots and the program: the table or the trees are about to change.
void forget_slots()
{
    jacobian_groups = JacobianGroups();
    slots.valid = false;
    slots.program.clear();
    program_refused = false;
}

// The by-name form, which also creates a variable that is missing from the table.
void derivs_by_name(double x, const Vec& y, Vec& dydx)
{
    note_last_evaluation(x, y.elements(deq_count), deq_count);
    for (int i = 1; i <= deq_count; ++i)
        ode_parser.modify_add_var_value(deq_var_names[i], y(i));
    ode_parser.modify_add_var_value(deq_indep_name, x);
    for (int j = 1; j <= deq_explicit_count; ++j) {
        const double v = evaluate_tree(deq_explicit_trees[j], 1, ode_parser, discarded_eval_message);
        ode_parser.modify_add_var_value(deq_explicit_names[j], v);
    }
    for (int i = 1; i <= deq_count; ++i)
        dydx(i) = evaluate_tree(deq_trees[i], 1, ode_parser, discarded_eval_message);
}

}  // namespace

double jacobian_difference_step(double v)
{
    // 1e-7 of the value at every size: an absolute floor such as 1e-10 spans a concentration of
    // 1e-12 mol/L a hundred times over, and a Jacobian that far off sends the stiff methods to
    // answers many times too high. A value with no size to follow (0, or one so small that its
    // step rounds away) takes 1e-10.
    const double relative = v + 1e-7 * std::fabs(v);
    const double moved = relative != v ? relative : v + 1e-10;
    return moved - v;
}

double jacobian_x_step(double x, double h)
{
    // The right-hand sides change with x over the steps taken, not over |x|: 1e-7 of a clock time
    // of 1e6 s is 0.1 s, the whole of an interval of milliseconds.
    const double moved = x + 1e-7 * std::fabs(h);
    return moved != x ? moved - x : std::nextafter(x, INFINITY) - x;
}

void order_explicit_equations()
{
    nr_error_message.clear();
    forget_slots();
    const ExplicitOrderingResult result =
        order_explicit_equations(deq_explicit_names, deq_explicit_texts, deq_explicit_count);
    if (!result.ordered)
        nrerror("Circular definition of explicit variables not allowed.Variable: " +
                deq_explicit_names[result.last_moved] +
                "Expression: " + deq_explicit_texts[result.last_moved]);

    ode_parser.remove_all_vars();
    for (int i = 1; i <= deq_count; ++i)
        ode_parser.Add_new_var(deq_var_names[i], 0.0);
    ode_parser.Add_new_var(deq_indep_name, 0.0);
    for (int j = 1; j <= deq_explicit_count; ++j)
        ode_parser.Add_new_var(deq_explicit_names[j], 0.0);
}

void check_deq_expressions(bool& ok)
{
    forget_slots();
    if (static_cast<int>(deq_explicit_trees.size()) <= deq_explicit_count)
        deq_explicit_trees.resize(static_cast<std::size_t>(deq_explicit_count) + 1);
    if (static_cast<int>(deq_trees.size()) <= deq_count)
        deq_trees.resize(static_cast<std::size_t>(deq_count) + 1);
    for (int j = 1; j <= deq_explicit_count; ++j)
        clear_nodes(deq_explicit_trees[j]);
    for (int i = 1; i <= deq_count; ++i)
        clear_nodes(deq_trees[i]);

    ok = false;
    for (int j = 1; j <= deq_explicit_count; ++j)
        if (!compile_or_show(deq_explicit_texts[j], deq_explicit_trees[j], ode_parser,
                             "Explicit expression # " + std::to_string(j)))
            return;
    for (int i = 1; i <= deq_count; ++i)
        if (!compile_or_show(deq_rhs_texts[i], deq_trees[i], ode_parser, "Differential equation # " + std::to_string(i)))
            return;
    ok = true;
}

void derivs(double x, const Vec& y, Vec& dydx)
{
    ++ode_derivs_count;
    if (!slots_current() || !program_ready()) {
        derivs_by_name(x, y, dydx);
        resolve_slots();
        return;
    }
    // Every integration step makes several calls: the vectors are checked once, then walked by
    // raw pointers.
    const int n = deq_count;
    const double* const values = y.elements(n);
    double* const rates = dydx.elements(n);
    note_last_evaluation(x, values, n);
    double* const table = ode_parser.slot_values();
    const int* const var_slots = slots.var_slots.data() + 1;
    for (int i = 0; i < n; ++i)
        table[var_slots[i]] = values[i];
    table[slots.indep_slot] = x;
    // The program stores each explicit value in its slot, as derivs_by_name does.
    slots.program.run(discarded_eval_message);
    const int m = deq_explicit_count;
    for (int i = 0; i < n; ++i)
        rates[i] = slots.program.value(m + i);
}

namespace {

// jacobn, with the envelope of dfdy when the caller keeps one.
void forward_differences(double x, double h, const Vec& y, Vec& dfdx, Mat& dfdy, int n, JacobianEnvelope* envelope)
{
    fit_work(jac_f0, n);
    fit_work(jac_f1, n);
    fit_work(jac_y, n);
    fit_work(jac_steps, n);
    derivs(x, y, jac_f0);

    const double dx = jacobian_x_step(x, h);
    derivs(x + dx, y, jac_f1);
    for (int i = 1; i <= n; ++i)
        dfdx(i) = (jac_f1(i) - jac_f0(i)) / dx;

    for (int i = 1; i <= n; ++i)
        jac_y(i) = y(i);
    for (int j = 1; j <= n; ++j)
        jac_steps(j) = jacobian_difference_step(y(j));

    // As the last call left the matrix: its envelope, when known.
    const bool kept = envelope && envelope->known && n >= 1 && envelope->n == n &&
                      envelope->matrix == dfdy.row_begin(1) && dfdy.col_lo() == 1;
    if (envelope)
        envelope->known = false;

    // By groups of columns while no evaluation fails: after a failure every evaluation gives 0,
    // and what each column receives depends on where the failure fell. The right-hand sides
    // must be those the groups were found for, and evaluated by the compiled program.
    if (!eval_error_reported && n == deq_count && slots_current() && program_ready()) {
        if (!jacobian_groups.built)
            build_jacobian_groups();
        const JacobianGroups& g = jacobian_groups;
        if (g.usable) {
            const std::string message_before = eval_error_message;
            // First every element as for a right-hand side that does not read the column,
            // (f0(i) - f0(i)) / dy(j): with f0(i) finite and dy(j) above zero (it is, unless
            // undefined), that is +0, and the row needs zeros only where it may hold others.
            bool steps_above_zero = true;
            for (int j = 1; j <= n; ++j)
                steps_above_zero = steps_above_zero && jac_steps(j) > 0.0;
            static_cast<void>(dfdy(n, n));
            std::vector<int> first(static_cast<std::size_t>(n));
            std::vector<int> last(static_cast<std::size_t>(n));
            for (int i = 1; i <= n; ++i) {
                const double unread = jac_f0(i) - jac_f0(i);
                double* row = &dfdy(i, 1);
                if (steps_above_zero && unread == 0.0) {
                    const int from = kept ? envelope->first[i - 1] : 0;
                    const int to = kept ? envelope->last[i - 1] : n - 1;
                    if (from <= to)
                        std::fill(row + from, row + to + 1, 0.0);
                    first[i - 1] = g.first_read[i];
                    last[i - 1] = g.last_read[i];
                } else {
                    for (int j = 1; j <= n; ++j)
                        row[j - 1] = unread / jac_steps(j);
                    first[i - 1] = 0;
                    last[i - 1] = n - 1;
                }
            }
            for (const std::vector<int>& group : g.groups) {
                for (const int j : group)
                    jac_y(j) = y(j) + jac_steps(j);
                derivs(x, jac_y, jac_f1);
                for (const int j : group) {
                    jac_y(j) = y(j);
                    for (const int i : g.rows_of[j])
                        dfdy(i, j) = (jac_f1(i) - jac_f0(i)) / jac_steps(j);
                }
            }
            if (!eval_error_reported) {
                if (envelope) {
                    envelope->known = true;
                    envelope->matrix = dfdy.row_begin(1);
                    envelope->n = n;
                    envelope->first = std::move(first);
                    envelope->last = std::move(last);
                }
                return;
            }
            // Column by column from the start, as if the groups had not been tried.
            eval_error_reported = false;
            eval_error_message = message_before;
        }
    }
    for (int j = 1; j <= n; ++j) {
        const double dy = jac_steps(j);
        jac_y(j) = y(j) + dy;
        derivs(x, jac_y, jac_f1);
        for (int i = 1; i <= n; ++i)
            dfdy(i, j) = (jac_f1(i) - jac_f0(i)) / dy;
        jac_y(j) = y(j);
    }
}

}  // namespace

void jacobn(double x, double h, const Vec& y, Vec& dfdx, Mat& dfdy, int n)
{
    forward_differences(x, h, y, dfdx, dfdy, n, nullptr);
}

void jacobn(double x, double h, const Vec& y, Vec& dfdx, Mat& dfdy, int n, JacobianEnvelope& envelope)
{
    forward_differences(x, h, y, dfdx, dfdy, n, &envelope);
}

void update_progress(double x, double x1, double x2)
{
    double fraction = x2 == x1 ? 1.0 : (x - x1) / (x2 - x1);
    if (fraction > 1.0)
        fraction = 1.0;
    // The progress bar holds a single-precision value.
    nr_progress(static_cast<float>(fraction));
}

void begin_integration(const std::string& routine, double step_size, double tolerance,
                       const std::string& tolerance_name)
{
    nr_error_message.clear();
    ode_last_y.clear();
    // Written so that an undefined value is refused as well.
    if (!(step_size > 0.0))
        nrerror(routine + ": The initial step size must be greater than 0.");
    if (!(tolerance > 0.0))
        nrerror(routine + ": The " + tolerance_name + " must be greater than 0.");
    ode_kount = 0;
    ode_derivs_count = 0;
    resolve_slots();
}

void store_point(double x, const Vec& y)
{
    ++ode_kount;
    ode_xp(ode_kount) = x;
    for (int i = 1; i <= deq_count; ++i)
        ode_yp(i, ode_kount) = y(i);
    // By slot while the slots are those of the table, as they are all through an integration.
    const bool by_slot = slots_current();
    for (int j = 1; j <= deq_explicit_count; ++j) {
        bool found = false;
        ode_explicit_p(j, ode_kount) = by_slot ? ode_parser.slot_value(slots.explicit_slots[j])
                                               : ode_parser.get_var(deq_explicit_names[j], found);
    }
}

bool store_due(double x, double x1)
{
    if (ode_kount >= kOdeMaxPoints)
        return false;
    const double threshold = (ode_kount + 1) * ode_dxsav;
    // The spacing carries the direction of integration.
    return ode_dxsav >= 0.0 ? x - x1 > threshold : x - x1 < threshold;
}

double scaled_error_max(const Vec& err, const Vec& yscal, int n, double start)
{
    double errmax = start;
    for (int i = 1; i <= n; ++i)
        errmax = dmax(errmax, std::fabs(err(i) / yscal(i)));
    return errmax;
}

ProgressPacer::ProgressPacer(double x1, double x2)
    : x1_(x1), x2_(x2), last_report_(std::chrono::steady_clock::now()), last_read_(last_report_)
{
}

void ProgressPacer::step(double x, bool point_stored)
{
    constexpr int kLongestStride = 256;
    bool due = point_stored;
    if (!due && ++steps_since_read_ >= stride_) {
        const auto now = std::chrono::steady_clock::now();
        const auto aim = ode_progress_interval / 8;
        if (now - last_read_ < aim / 2 && stride_ < kLongestStride)
            stride_ *= 2;
        else if (now - last_read_ > aim && stride_ > 1)
            stride_ /= 2;
        last_read_ = now;
        steps_since_read_ = 0;
        due = now - last_report_ >= ode_progress_interval;
    }
    if (due) {
        update_progress(x, x1_, x2_);
        last_report_ = std::chrono::steady_clock::now();
        last_read_ = last_report_;
        steps_since_read_ = 0;
    }
    if (calc_aborted)
        nrerror("Calculations aborted.");
}

}  // namespace kes
