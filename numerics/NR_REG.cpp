#include "numerics/NR_REG.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "expr/ExprProgram.h"
#include "numerics/FixedCount.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_LeastSquares.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_Public.h"
#include "numerics/RoundingScales.h"

namespace kes {

BasicVec<std::string> nlr_param_names(0, kNlrMaxNames);
int nlr_param_count = 0;
BasicVec<std::string> nlr_indep_names(0, kNlrMaxNames);
int nlr_indep_count = 0;
std::string nlr_model_text;
ParseTree nlr_model_tree;
clsParse nlr_parser;
long long nlr_model_evaluations = 0;

namespace {

// Slots of the parameter and independent-variable names in nlr_parser, valid while the table
// keeps the layout it had when they were resolved. A fit evaluates the model thousands of times
// with the same names, so only the first evaluation (or one after a layout change) goes by name,
// and the model runs as a program compiled for those slots.
struct ModelSlots {
    std::uint64_t stamp = 0;  // 0 matches no table
    bool usable = false;      // false when a name could not be found back (blanks around it)
    std::vector<int> params;
    std::vector<int> indeps;
    ExprProgram program;  // the model tree, compiled at the first evaluation by slot
};
ModelSlots model_slots;

void set_model_names(const Mat& x, int i, const Vec& a)
{
    for (int j = 1; j <= nlr_param_count; ++j)
        nlr_parser.modify_add_var_value(nlr_param_names(j), a(j));
    for (int k = 1; k <= nlr_indep_count; ++k)
        nlr_parser.modify_add_var_value(nlr_indep_names(k), x(i, k));
}

// Resolves the slots after set_model_names has created every name.
void resolve_model_slots()
{
    model_slots.usable = true;
    const auto resolve = [](const BasicVec<std::string>& names, int count, std::vector<int>& slots) {
        slots.assign(static_cast<std::size_t>(count + 1), -1);
        for (int j = 1; j <= count; ++j) {
            slots[j] = nlr_parser.find_slot(names(j));
            if (slots[j] < 0)
                model_slots.usable = false;
        }
    };
    resolve(nlr_param_names, nlr_param_count, model_slots.params);
    resolve(nlr_indep_names, nlr_indep_count, model_slots.indeps);
    model_slots.stamp = nlr_parser.layout_stamp();
}

[[gnu::always_inline]] inline bool model_slots_current()
{
    return model_slots.usable && model_slots.stamp == nlr_parser.layout_stamp() &&
           static_cast<int>(model_slots.params.size()) == nlr_param_count + 1 &&
           static_cast<int>(model_slots.indeps.size()) == nlr_indep_count + 1;
}

// Sets the parameters a, with the change made, through the slots in their order (of two
// parameters of one name the later holds).
[[gnu::always_inline]] inline void set_parameter_slots(const Vec& a, const ParameterChange& change = {})
{
    for (int j = 1; j <= nlr_param_count; ++j)
        nlr_parser.set_slot_value(model_slots.params[j], j == change.j ? change.value : a(j));
}

// Sets the parameters, then the independent variables of point i (a name that is both takes
// the point's value), through the slots.
[[gnu::always_inline]] inline void set_model_slots(const Mat& x, int i, const Vec& a,
                                                   const ParameterChange& change = {})
{
    set_parameter_slots(a, change);
    for (int k = 1; k <= nlr_indep_count; ++k)
        nlr_parser.set_slot_value(model_slots.indeps[k], x(i, k));
}

// The compiled model, when the slots are current and the tree compiles (only one built by hand
// cannot); null otherwise.
[[gnu::always_inline]] inline ExprProgram* compiled_model()
{
    if (!model_slots_current())
        return nullptr;
    ExprProgram& program = model_slots.program;
    return program.bound_to(nlr_parser) || program.compile({{&nlr_model_tree, -1}}, nlr_parser) ? &program : nullptr;
}

// The size of a difference step, in units of the change of a parameter that changes the model by
// its own size: the square root of epsilon, at which the difference keeps about eight digits.
const double kEffectDigits = std::sqrt(std::numeric_limits<double>::epsilon());

// Points evaluated together in columns: all their values are kept until they are used.
constexpr int kColumnChunk = 1024;
// Fewer points are evaluated one by one: setting up the columns would cost more than it saves.
constexpr int kFewestColumnPoints = 32;

bool by_points_only = false;

// What a model's shape was found for: bumping the generation (a new fit, a new model) finds it
// again.
std::uint64_t fit_generation = 1;

void forget_fit_state()
{
    ++fit_generation;
}

// What the model's tree tells of it, for the generation it was found in: whether it draws from
// rand (then no pass is kept: every evaluation draws anew), and in which parameters it is affine.
struct ModelShape {
    std::uint64_t generation = 0;
    bool draws = false;
    std::vector<char> linear;  // 1..nlr_param_count
    // 1..nlr_param_count: the model's derivative in the parameter where it is a constant (the
    // parameter only added, subtracted or scaled by numbers), NaN elsewhere.
    std::vector<double> constant_derivative;
    // The parameters the model is affine in all together, in their order: each parameter it is
    // affine in, unless it multiplies one taken before (as b in a*b*x, where a is taken).
    std::vector<int> jointly_affine;
};
ModelShape model_shape;

// How a subtree depends on a set of parameters together.
enum class Dependence { none, affine, other };

using NameSet = std::vector<std::string>;

Dependence dependence(const ParseTree& tree, int node, const NameSet& names, int depth = 0)
{
    if (node < 1 || node > kMaxNodes || depth > kMaxNodes)
        return Dependence::other;
    const ParseNode& n = tree.nodes[static_cast<std::size_t>(node)];
    const auto both = [&] {
        return std::max(dependence(tree, n.child1, names, depth + 1), dependence(tree, n.child2, names, depth + 1));
    };
    switch (n.arity) {
    case 0:
        return !n.is_number && std::find(names.begin(), names.end(), n.name) != names.end() ? Dependence::affine
                                                                                             : Dependence::none;
    case 1: return dependence(tree, n.child1, names, depth + 1) == Dependence::none ? Dependence::none : Dependence::other;
    case 2:
        switch (n.code) {
        case NodeCode::Add:
        case NodeCode::Subtract: return both();
        case NodeCode::Multiply: {
            // A product of two factors that each hold the set is no longer affine in it.
            const Dependence left = dependence(tree, n.child1, names, depth + 1);
            const Dependence right = dependence(tree, n.child2, names, depth + 1);
            if (left == Dependence::none)
                return right;
            return right == Dependence::none ? left : Dependence::other;
        }
        case NodeCode::Divide:
            return dependence(tree, n.child2, names, depth + 1) == Dependence::none
                       ? dependence(tree, n.child1, names, depth + 1)
                       : Dependence::other;
        default: return both() == Dependence::none ? Dependence::none : Dependence::other;
        }
    case 3:
        // Each branch affine and the choice not depending on the set: affine at every point.
        if (dependence(tree, n.child1, names, depth + 1) != Dependence::none)
            return Dependence::other;
        return std::max(dependence(tree, n.child2, names, depth + 1), dependence(tree, n.child3, names, depth + 1));
    default: return Dependence::other;
    }
}

Dependence dependence(const ParseTree& tree, int node, const std::string& name, int depth = 0)
{
    return dependence(tree, node, NameSet{name}, depth);
}

// The derivative of a subtree in one parameter where it is a constant: 0 where the subtree does
// not depend on it, the constant where it is the parameter added, subtracted or scaled by numbers,
// NaN otherwise.
double constant_derivative(const ParseTree& tree, int node, const std::string& name, int depth = 0)
{
    const double other = std::numeric_limits<double>::quiet_NaN();
    if (node < 1 || node > kMaxNodes || depth > kMaxNodes)
        return other;
    if (dependence(tree, node, name, depth) == Dependence::none)
        return 0.0;
    const ParseNode& n = tree.nodes[static_cast<std::size_t>(node)];
    if (n.arity == 0)
        return 1.0;  // the parameter itself
    if (n.arity != 2)
        return other;
    const ParseNode& left = tree.nodes[static_cast<std::size_t>(n.child1)];
    const ParseNode& right = tree.nodes[static_cast<std::size_t>(n.child2)];
    switch (n.code) {
    case NodeCode::Add:
        return constant_derivative(tree, n.child1, name, depth + 1) + constant_derivative(tree, n.child2, name, depth + 1);
    case NodeCode::Subtract:
        return constant_derivative(tree, n.child1, name, depth + 1) - constant_derivative(tree, n.child2, name, depth + 1);
    case NodeCode::Multiply:
        if (left.arity == 0 && left.is_number)
            return left.value * constant_derivative(tree, n.child2, name, depth + 1);
        if (right.arity == 0 && right.is_number)
            return right.value * constant_derivative(tree, n.child1, name, depth + 1);
        return other;
    default: return other;
    }
}

const ModelShape& shape_of_model()
{
    if (model_shape.generation == fit_generation &&
        model_shape.linear.size() == static_cast<std::size_t>(nlr_param_count + 1))
        return model_shape;
    model_shape.generation = fit_generation;
    model_shape.draws = false;
    for (const ParseNode& node : nlr_model_tree.nodes)
        if (node.arity == 1 && node.code == NodeCode::Rand)
            model_shape.draws = true;
    model_shape.linear.assign(static_cast<std::size_t>(nlr_param_count + 1), 0);
    model_shape.constant_derivative.assign(static_cast<std::size_t>(nlr_param_count + 1),
                                           std::numeric_limits<double>::quiet_NaN());
    for (int j = 1; j <= nlr_param_count; ++j) {
        // A name that is also an independent variable takes the point's value, whatever the
        // parameter: it is differenced as any other.
        bool independent_too = false;
        for (int k = 1; k <= nlr_indep_count; ++k)
            independent_too = independent_too || nlr_indep_names(k) == nlr_param_names(j);
        model_shape.linear[static_cast<std::size_t>(j)] =
            !independent_too && dependence(nlr_model_tree, 1, nlr_param_names(j)) != Dependence::other;
        // A name given twice takes the later parameter's value: only the last of them counts.
        bool later_too = false;
        for (int k = j + 1; k <= nlr_param_count; ++k)
            later_too = later_too || nlr_param_names(k) == nlr_param_names(j);
        if (!independent_too && !later_too)
            model_shape.constant_derivative[static_cast<std::size_t>(j)] =
                constant_derivative(nlr_model_tree, 1, nlr_param_names(j));
    }
    model_shape.jointly_affine.clear();
    NameSet together;
    for (int j = 1; j <= nlr_param_count; ++j) {
        // A name given twice takes the later parameter's value: only the last of them counts.
        bool later_too = false;
        for (int k = j + 1; k <= nlr_param_count; ++k)
            later_too = later_too || nlr_param_names(k) == nlr_param_names(j);
        if (!model_shape.linear[static_cast<std::size_t>(j)] || later_too)
            continue;
        together.push_back(nlr_param_names(j));
        if (dependence(nlr_model_tree, 1, together) == Dependence::other) {
            together.pop_back();
            continue;
        }
        model_shape.jointly_affine.push_back(j);
    }
    return model_shape;
}

// The storage of the passes in columns, kept from pass to pass.
struct ColumnStore {
    std::vector<double> by_change;
    std::vector<double> by_side;
    std::vector<double> values;
    std::vector<double> indeps;
};
ColumnStore column_store;

double* storage(std::vector<double>& v, std::size_t size)
{
    if (v.size() < size)
        v.resize(size);
    return v.data();
}

// mrqcof's derivatives: false for forward differences, true for central ones.
bool mrq_accurate = false;

// Whether the fitters take refused trials again with the affine parameters projected.
bool projection_on = true;

// Working storage of one mrqmin fit, from its start call to its final call.
struct MrqState {
    Vec atry;
    Vec beta;
    Vec da;
    Mat oneda;
    int mfit = 0;
    double ochisq = 0.0;
    NlrWorkspace own;              // the passes of a fit whose caller gave no workspace
    NlrWorkspace* work = nullptr;  // the workspace of the fit in progress
    std::vector<int> shift;        // the units of alpha and beta (see mrqcof)
    std::vector<int> trial_shift;  // those of a trial's
};
MrqState mrq;

int count_fitted(const IVec& ia, int ma)
{
    int mfit = 0;
    for (int j = 1; j <= ma; ++j)
        if (ia(j) != 0)
            ++mfit;
    return mfit;
}

}  // namespace

bool set_nlr_tables(const std::string& model, const std::vector<std::string>& params,
                    const std::vector<std::string>& indeps, std::string& message)
{
    nlr_param_count = static_cast<int>(params.size());
    for (int j = 1; j <= nlr_param_count; ++j)
        nlr_param_names(j) = params[static_cast<std::size_t>(j - 1)];
    nlr_indep_count = static_cast<int>(indeps.size());
    for (int k = 1; k <= nlr_indep_count; ++k)
        nlr_indep_names(k) = indeps[static_cast<std::size_t>(k - 1)];
    nlr_model_text = model;
    nlr_model_tree = ParseTree();
    nlr_parser.clear_memory();
    model_slots = ModelSlots();  // the compiled program belongs to the tree being replaced
    forget_fit_state();
    TokenList tokens;
    tokenize(model, tokens);
    message.clear();
    parse_tokens(1, nlr_model_tree, tokens, message);
    return message.empty();
}

void nlr_begin_fit()
{
    nlr_parser.remove_all_vars();
    model_slots = ModelSlots();
    forget_fit_state();
}

double nlr_derivative_step(double aj)
{
    // The cube root of epsilon (see the header): rounding::kBalancedCentralStep.
    const double root = rounding::kBalancedCentralStep;
    const double size = std::fabs(aj);
    return size > 0.0 && std::isfinite(size) ? root * size : root;
}

double nlr_affine_step(double aj)
{
    const double size = std::fabs(aj);
    return size > 0.0 && std::isfinite(size) ? size : nlr_derivative_step(aj);
}

double nlr_forward_step(double aj)
{
    static const double root = std::sqrt(std::numeric_limits<double>::epsilon());
    const double size = std::fabs(aj);
    return size > 0.0 && std::isfinite(size) ? root * size : root;
}

double nlr_data_scale(const Vec& y, int n)
{
    const double* const values = n > 0 ? y.elements(n) : nullptr;
    // The largest finite size, by eight running maxima held in locals (an array of them would go
    // through memory from group to group); a NaN or an infinity fails the first comparison and is
    // passed over.
    double m0 = 0.0, m1 = 0.0, m2 = 0.0, m3 = 0.0, m4 = 0.0, m5 = 0.0, m6 = 0.0, m7 = 0.0;
    int i = 0;
    const auto take = [](double& lane, double v) {
        const double size = std::fabs(v);
        lane = size <= std::numeric_limits<double>::max() && size > lane ? size : lane;
    };
    for (; i + 8 <= n; i += 8) {
        take(m0, values[i]);
        take(m1, values[i + 1]);
        take(m2, values[i + 2]);
        take(m3, values[i + 3]);
        take(m4, values[i + 4]);
        take(m5, values[i + 5]);
        take(m6, values[i + 6]);
        take(m7, values[i + 7]);
    }
    for (; i < n; ++i)
        take(m0, values[i]);
    const double largest = std::max({m0, m1, m2, m3, m4, m5, m6, m7});
    return largest > 0.0 ? std::ldexp(1.0, std::ilogb(largest)) : 1.0;
}

bool NlrWorkspace::Kept::holds(const Vec& a) const
{
    if (eval_error_reported || at.size() != static_cast<std::size_t>(nlr_param_count + 1))
        return false;
    for (int j = 1; j <= nlr_param_count; ++j)
        if (std::bit_cast<std::uint64_t>(a(j)) != std::bit_cast<std::uint64_t>(at[static_cast<std::size_t>(j)]))
            return false;
    return true;
}

void NlrWorkspace::Kept::set(const Vec& a)
{
    at.assign(static_cast<std::size_t>(nlr_param_count + 1), 0.0);
    for (int j = 1; j <= nlr_param_count; ++j)
        at[static_cast<std::size_t>(j)] = a(j);
}

double nlr_model_value(const Mat& x, int i, const Vec& a)
{
    if (model_slots_current()) {
        set_model_slots(x, i, a);
    } else {
        set_model_names(x, i, a);
        resolve_model_slots();
    }
    ++nlr_model_evaluations;
    std::string message;
    // The program gives the tree walk's values and failures to the bit; a tree it refuses is
    // walked.
    if (ExprProgram* program = compiled_model()) {
        program->run(message);
        return program->value(0);
    }
    return evaluate_tree(nlr_model_tree, 1, nlr_parser, message);
}

void nlr_evaluate_by_points(bool on)
{
    by_points_only = on;
}

ModelColumns::ModelColumns(const Mat& x, int first, int last, const Vec& a, const std::vector<ParameterChange>& changes,
                           const std::vector<ParameterChange>& side)
    : x_(x), last_(last), a_(a), changes_(changes), side_(side),
      by_points_(last - first + 1 < kFewestColumnPoints || by_points_only || changes.empty())
{
    if (by_points_)
        return;
    chunk_ = static_cast<std::size_t>(std::min(last - first + 1, kColumnChunk));
    by_change_ = storage(column_store.by_change, chunk_ * changes.size());
    by_side_ = storage(column_store.by_side, chunk_ * side.size());
    values_ = storage(column_store.values, chunk_ * changes.size());
    indeps_ = storage(column_store.indeps, chunk_ * static_cast<std::size_t>(std::max(nlr_indep_count, 1)));
}

int ModelColumns::compute_from(int i, bool by_point)
{
    // While a failure is recorded every value is 0: the points go on one by one.
    ExprProgram* program = by_points_ || eval_error_reported || i == stopped_at_ ? nullptr : compiled_model();
    if (!program || !program->has_column_form())
        return 0;
    const int n = std::min(kColumnChunk, last_ - i + 1);
    if (nlr_indep_count > 0)
        (void)x_(i + n - 1, nlr_indep_count);  // the rows are read whole below
    std::vector<ColumnInput> inputs;
    const auto width = static_cast<std::size_t>(x_.cols());
    for (int k = 1; k <= nlr_indep_count; ++k) {
        const double* const from = x_.row_begin(i) + (k - x_.col_lo());
        if (width == 1) {
            // A single column is read where it stands.
            inputs.push_back({model_slots.indeps[k], from});
            continue;
        }
        double* column = indeps_ + static_cast<std::size_t>(k - 1) * chunk_;
        for (std::size_t p = 0; p < static_cast<std::size_t>(n); ++p)
            column[p] = from[p * width];
        inputs.push_back({model_slots.indeps[k], column});
    }
    // The points before the first where some value fails. Each block of the column form is taken
    // with every parameter vector in turn, so that each computes anew only what its changed
    // parameters reach (the exponential of a term the step of a factor leaves alone is kept).
    const std::size_t sets = changes_.size();
    std::size_t ready = static_cast<std::size_t>(n);
    for (std::size_t start = 0; start < ready; start += ExprProgram::kColumnBlock) {
        const std::size_t block_end = std::min(start + ExprProgram::kColumnBlock, ready);
        std::size_t end = block_end;
        // Whether the column form's last call was over this block (and may keep work from it).
        bool again = false;
        for (std::size_t c = 0; c < sets; ++c) {
            if (changes_[c].known)
                continue;
            set_parameter_slots(a_, changes_[c]);
            end = program->evaluate_columns(inputs, start, end, by_change_ + c * chunk_, again);
            again = true;
        }
        for (std::size_t s = 0; s < side_.size() && side_complete_; ++s) {
            set_parameter_slots(a_, side_[s]);
            side_complete_ = program->evaluate_columns(inputs, start, end, by_side_ + s * chunk_, again) == end;
            again = true;
        }
        // A vector that failed within the block ends the run of points computed here.
        if (end < block_end)
            ready = end;
    }
    run_ = i;
    if (by_point)
        for (std::size_t c = 0; c < sets; ++c) {
            const double* const from = column(static_cast<int>(c));
            for (std::size_t p = 0; p < ready; ++p)
                values_[p * sets + c] = from[p];
        }
    nlr_model_evaluations += static_cast<long long>(sets * ready);
    stopped_at_ = ready < static_cast<std::size_t>(n) ? i + static_cast<int>(ready) : 0;
    return static_cast<int>(ready);
}

void ModelColumns::finish(bool last_in_columns) const
{
    if (last_in_columns)
        set_model_slots(x_, last_, a_, changes_.back());
}

void nlr_model_derivs(const Mat& x, int i, const Vec& a, double& ymod, Vec& dyda, int /*ma*/)
{
    ymod = nlr_model_value(x, i, a);
    Vec raised = a;
    for (int j = 1; j <= nlr_param_count; ++j) {
        raised(j) = a(j) + nlr_forward_step(a(j));
        const double span = raised(j) - a(j);
        const double f = nlr_model_value(x, i, raised);
        raised(j) = a(j);
        dyda(j) = check_finite((f - ymod) / span);
    }
}

const Vec& nlr_model_values(NlrWorkspace& work, const Mat& x, int ndata, const Vec& a)
{
    if (work.values_at.holds(a))
        return work.values;
    work.values_at.forget();
    work.side_at.forget();
    const ModelShape& shape = shape_of_model();
    std::vector<ParameterChange>& side = work.side;
    side.clear();
    for (int j = 1; j <= nlr_param_count && !shape.draws; ++j)
        if (std::isnan(shape.constant_derivative[static_cast<std::size_t>(j)]) && nlr_model_linear_in(j))
            side.push_back({j, a(j) + nlr_affine_step(a(j))});
    const auto n = static_cast<std::size_t>(std::max(ndata, 0));
    if (work.side_values.size() < side.size() * n)
        work.side_values.resize(side.size() * n);
    bool side_kept = !side.empty();
    Vec& f = work.values;
    fit_work(f, ndata);
    detail::nlr_model_pass(
        x, 1, ndata, a, {{}}, false,
        [&](int i, int count, const ModelColumns& columns) {
            const double* values = columns.column(0);
            double* out = f.elements(i + count - 1) + (i - 1);
            std::copy_n(values, count, out);
            side_kept = side_kept && columns.side_complete();
            for (std::size_t s = 0; s < side.size() && side_kept; ++s)
                std::copy_n(columns.side_column(static_cast<int>(s)), count,
                            work.side_values.data() + s * n + static_cast<std::size_t>(i - 1));
        },
        [&](int i) {
            side_kept = false;
            f(i) = nlr_model_value(x, i, a);
        },
        side);
    // Values that an evaluation failure turned into zeros are not kept, nor draws from rand.
    if (!eval_error_reported && !shape.draws) {
        work.values_at.set(a);
        if (side_kept)
            work.side_at.set(a);
    }
    return f;
}

bool nlr_model_linear_in(int j)
{
    const ModelShape& shape = shape_of_model();
    return j >= 1 && static_cast<std::size_t>(j) < shape.linear.size() && shape.linear[static_cast<std::size_t>(j)];
}

namespace {

// How the Jacobian takes a parameter's column.
enum class Column {
    constant,  // the model's derivative is a constant: no evaluation
    affine,    // forward difference of the central step, in both kinds
    forward,   // forward difference of the forward step
    central,   // central difference
};

struct Difference {
    Column kind = Column::central;
    int upper = -1;  // the columns of the pass (-1 for none; below: the values at a)
    int lower = -1;
    double span = 0.0;
    // Of a central difference, over the readings: the largest |above - below|, the largest second
    // difference |above - 2 f + below| and the largest |f|, from which its truncation is judged.
    double largest_first = 0.0;
    double largest_second = 0.0;
    double largest_value = 0.0;
};

// Adds readings to a central difference's largest first and second differences and values, four
// at a time side by side (where the largest go in vector instructions).
void add_curvature(const double* above, const double* below, const double* base, int count, Difference& d)
{
    constexpr int kGroup = 4;
    double first[kGroup] = {d.largest_first, 0.0, 0.0, 0.0};
    double second[kGroup] = {d.largest_second, 0.0, 0.0, 0.0};
    double value[kGroup] = {d.largest_value, 0.0, 0.0, 0.0};
    int k = 0;
    for (; k + kGroup <= count; k += kGroup)
        for (int l = 0; l < kGroup; ++l) {
            const double up = above[k + l] - base[k + l];
            const double down = below[k + l] - base[k + l];
            const double f1 = std::fabs(up - down);
            const double f2 = std::fabs(up + down);
            const double f0 = std::fabs(base[k + l]);
            first[l] = f1 > first[l] ? f1 : first[l];
            second[l] = f2 > second[l] ? f2 : second[l];
            value[l] = f0 > value[l] ? f0 : value[l];
        }
    for (; k < count; ++k) {
        const double up = above[k] - base[k];
        const double down = below[k] - base[k];
        first[0] = std::max(first[0], std::fabs(up - down));
        second[0] = std::max(second[0], std::fabs(up + down));
        value[0] = std::max(value[0], std::fabs(base[k]));
    }
    for (int l = 1; l < kGroup; ++l) {
        first[0] = std::max(first[0], first[l]);
        second[0] = std::max(second[0], second[l]);
        value[0] = std::max(value[0], value[l]);
    }
    d.largest_first = first[0];
    d.largest_second = second[0];
    d.largest_value = value[0];
}

// The differences of a pass at a with the steps given, appended to changes.
Difference plan_difference(int j, const Vec& a, Column kind, double step, std::vector<ParameterChange>& changes)
{
    Difference d;
    d.kind = kind;
    if (kind == Column::constant)
        return d;
    const double upper = a(j) + step;
    d.upper = static_cast<int>(changes.size());
    changes.push_back({j, upper});
    if (kind == Column::central) {
        const double lower = a(j) - step;
        d.lower = static_cast<int>(changes.size());
        changes.push_back({j, lower});
        d.span = upper - lower;
    } else {
        d.span = upper - a(j);
    }
    return d;
}

// out[k * stride] = (above[k] - below[k]) / span for k = 0..count-1: a column of the row-wise
// Jacobian. Eight quotients side by side at a time, where the divisions go in vector instructions,
// then into their rows; one test at the end for a quotient that is not finite.
void write_differences(const double* above, const double* below, int count, double span, double* out,
                       std::size_t stride)
{
    constexpr int kGroup = 8;
    std::uint64_t marks = 0;
    int k = 0;
    for (; k + kGroup <= count; k += kGroup) {
        double q[kGroup];
        for (int l = 0; l < kGroup; ++l)
            q[l] = (above[k + l] - below[k + l]) / span;
        for (int l = 0; l < kGroup; ++l) {
            marks |= non_finite_mark(q[l]);
            out[static_cast<std::size_t>(k + l) * stride] = q[l];
        }
    }
    for (; k < count; ++k) {
        const double q = (above[k] - below[k]) / span;
        marks |= non_finite_mark(q);
        out[static_cast<std::size_t>(k) * stride] = q;
    }
    check_finite_marks(marks);
}

// Computes the columns of the differences planned, in one pass over the data, and the largest
// first and second differences of the central ones.
void difference_pass(const Mat& x, int ndata, const Vec& a, const Vec& f, const std::vector<ParameterChange>& changes,
                     std::vector<std::pair<int, Difference>>& planned, Mat& jacobian)
{
    if (changes.empty() || ndata == 0)
        return;
    const int p = jacobian.cols();
    const double* base = f.elements(ndata);
    (void)jacobian(ndata, p);
    double* rows = &jacobian(1, 1);
    Vec shifted = a;
    nlr_model_blocks(
        x, 1, ndata, a, changes,
        [&](int i, int count, const ModelColumns& columns) {
            for (auto& [j, d] : planned) {
                const double* above = columns.column(d.upper);
                const double* below = d.lower < 0 ? base + (i - 1) : columns.column(d.lower);
                write_differences(above, below, count, d.span,
                                  rows + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(p) + (j - 1),
                                  static_cast<std::size_t>(p));
                if (d.kind == Column::central)
                    add_curvature(above, below, base + (i - 1), count, d);
            }
        },
        [&](int i) {
            for (auto& [j, d] : planned) {
                shifted(j) = changes[static_cast<std::size_t>(d.upper)].value;
                const double above = nlr_model_value(x, i, shifted);
                double below = f(i);
                if (d.lower >= 0) {
                    shifted(j) = changes[static_cast<std::size_t>(d.lower)].value;
                    below = nlr_model_value(x, i, shifted);
                }
                shifted(j) = a(j);
                jacobian(i, j) = check_finite((above - below) / d.span);
                if (d.kind == Column::central)
                    add_curvature(&above, &below, &f(i), 1, d);
            }
        });
}

// Whether a column's difference step registered, and what step to take the column again with,
// are the two rules below (step_registered, retake_step); the Jacobian applies them to every
// column it differenced.

// At a reading where a step changed the model by more than a million units of its rounding, the
// difference holds six digits or more: the step registered there (rounding::kRegisteredSixDigits).

// Readings looked at first: up to this many spread evenly over the data stand for the many, at a
// cost that does not grow with them.
constexpr int kSampledReadings = 65;

// A reading where the step did not register is one the parameter moves when its rounding could
// hide a change of this share of the largest change the step registered. Where even that would
// have shown, the parameter moves the reading by less, and the reading says nothing of the step.
constexpr double kMovedShare = 1.0 / 64;

// What a column's differences did at readings looked at: the change of the model the step made
// at each (|derivative| times the span) and the model's value there.
struct Change {
    double change = 0.0;
    double value = 0.0;
};

// Whether the step registered at most of the readings looked at (changes(k), k = 0..count-1) that
// the parameter moves: every reading where it registered, and every other whose rounding could
// hide a change of kMovedShare of the largest it registered. So a narrow peak's centre, which
// moves only the readings under the peak, is judged there and not on the flanks where the peak
// has died out beside the baseline; while an intercept or a phase near 0, whose tiny step
// registers only where the model passes through 0, is judged on all the readings whose rounding
// hid it.
template <typename Changes>
bool registered_at_most(int count, const Changes& changes)
{
    int registered = 0;
    double largest = 0.0;
    for (int k = 0; k < count; ++k) {
        const Change c = changes(k);
        if (c.change > rounding::kRegisteredSixDigits * c.value) {
            ++registered;
            largest = std::max(largest, c.change);
        }
    }
    if (registered == 0)
        return false;
    int hidden = 0;
    for (int k = 0; k < count; ++k) {
        const Change c = changes(k);
        const double unregistered = rounding::kRegisteredSixDigits * c.value;
        if (c.change <= unregistered && unregistered >= kMovedShare * largest)
            ++hidden;
    }
    return registered > hidden;
}

// A column's changes at up to kSampledReadings readings spread evenly over the data.
struct SampledChanges {
    int count = 0;
    std::array<Change, kSampledReadings> at;
};

SampledChanges sampled_changes(const Mat& jacobian, const Vec& f, int ndata, int j, double span)
{
    SampledChanges sampled;
    sampled.count = std::min(ndata, kSampledReadings);
    if (sampled.count < 1)
        return sampled;
    const std::size_t p = static_cast<std::size_t>(jacobian.cols());
    (void)jacobian(ndata, j);
    const double* const column = jacobian.row_begin(1) + (j - 1);
    const double* const values = f.elements(ndata);
    for (int k = 0; k < sampled.count; ++k) {
        const long long spread = static_cast<long long>(k) * (ndata - 1);
        const int i = sampled.count == 1 ? 0 : static_cast<int>(spread / (sampled.count - 1));
        sampled.at[static_cast<std::size_t>(k)] = {std::fabs(column[static_cast<std::size_t>(i) * p] * span),
                                                   std::fabs(values[i])};
    }
    return sampled;
}

// Did the column's difference step (over span) register? Judged on the readings the parameter
// moves (registered_at_most), first among the sampled readings; where those say no, on every
// reading (a peak narrower than the samples' spacing may fall between them), which costs far less
// than the pass that would take the column again.
bool step_registered(const SampledChanges& sampled, const Mat& jacobian, const Vec& f, int ndata, int j, double span)
{
    if (registered_at_most(sampled.count, [&](int k) { return sampled.at[static_cast<std::size_t>(k)]; }))
        return true;
    if (sampled.count >= ndata)
        return false;
    const std::size_t p = static_cast<std::size_t>(jacobian.cols());
    (void)jacobian(ndata, j);
    const double* const column = jacobian.row_begin(1) + (j - 1);
    const double* const values = f.elements(ndata);
    return registered_at_most(ndata, [&](int i) {
        return Change{std::fabs(column[static_cast<std::size_t>(i) * p] * span), std::fabs(values[i])};
    });
}

// The change of the parameter that would change the model by its own size: the median of
// |f| / |derivative| over the sampled readings where the step (over span) registered; 0 where it
// registered at none of them.
double effect_scale(const SampledChanges& sampled, double span)
{
    std::array<double, kSampledReadings> scales;
    std::size_t count = 0;
    for (int k = 0; k < sampled.count; ++k) {
        const Change& c = sampled.at[static_cast<std::size_t>(k)];
        if (c.change > rounding::kRegisteredSixDigits * c.value)
            scales[count++] = c.value / c.change * std::fabs(span);
    }
    if (count == 0)
        return 0.0;
    const auto middle = scales.begin() + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(scales.begin(), middle, scales.begin() + static_cast<std::ptrdiff_t>(count));
    return *middle;
}

// The truncation a central difference may keep: eight digits of the derivative, as the steps that
// follow the parameter's effect aim for.
constexpr double kMaterialTruncation = 1e-8;

// Second differences tell something of a step above their own rounding (rounding::).
using rounding::kSecondDifferenceNoise;

// What the second differences of a central difference tell of its step (from Difference's largest
// first and second differences and values).
// r, the largest second difference over the largest first one, is about the step over the length
// on which the derivative changes: truncation leaves the derivative an error of about 2 r^2 / 3
// (material above kMaterialTruncation) and rounding one of about 32 epsilon of the largest value
// over the largest first difference; the step that balances the two is the step taken times the
// cube root of rounding / (2 truncation). Where the second differences reach the first, the step
// reaches past the curvature (a narrow peak's centre shifted off the readings either way leaves
// first differences of 0): a step 64 times shorter, to be balanced from there, and material.
// balanced is 0 where they tell nothing: no central difference, or second differences within
// their own rounding.
struct Curvature {
    double balanced = 0.0;
    bool material = false;
};

Curvature curvature_of(const Difference& d, double step_taken)
{
    Curvature c;
    if (d.kind != Column::central || !std::isfinite(d.largest_second) ||
        !(d.largest_second > kSecondDifferenceNoise * d.largest_value))
        return c;
    if (!(d.largest_first > d.largest_second)) {
        c.balanced = step_taken / 64;
        c.material = true;
        return c;
    }
    const double r = d.largest_second / d.largest_first;
    const double truncation = 2.0 / 3.0 * r * r;
    const double roundoff = rounding::kCentralDifferenceUlps * rounding::kEps * d.largest_value / d.largest_first;
    c.balanced = step_taken * std::cbrt(roundoff / (2 * truncation));
    c.material = truncation > kMaterialTruncation;
    return c;
}

// A column of a parameter the model is affine in is its difference at any step, to rounding: where
// a longer step still did not register (a coefficient of x^3 for x near 2e-6, beside values near 5,
// changes the model by 1e-22 of them), it is taken again with a step this many times longer, look
// after look (kMostShorterSteps), until it registers.
constexpr double kAffineGrowth = 0x1p26;

// How a column is taken again.
struct Retake {
    double step = 0.0;  // 0: the column stands
    bool shorter = false;  // the step is shorter than the one taken
};

// The step to take parameter j's column again with, the column d having been differenced at its
// value aj; after the first look (first_look false) only a shorter step is taken, or a longer one
// for an affine column that still did not register (kAffineGrowth). A central
// difference whose second differences tell its truncation (curvature_of), where that is material
// or the step did not register, takes the step that balances truncation against rounding, where
// that is a sixteenth of the step taken or less, or sixteen times it or more (within, the column
// stands: a step near the balance loses no more than a digit); a longer step that registers barely
// is no gain where it reaches across the model's curvature (a peak on a baseline a million times
// its height). Any other column, at the first look: where the step registered (step_registered),
// the step that changes the model at the median reading by a square root of epsilon of its value,
// so that the difference keeps about eight digits whatever the parameter's value, taken only where
// it is sixteen times the step taken or more; where it did not register, a step 64 times as large
// (what registering needs at least), or the step the parameter would take at 1 for one below 1.
Retake retake_step(const Mat& jacobian, const Vec& f, int ndata, int j, double aj, const Difference& d,
                   bool first_look)
{
    const double step_taken = std::fabs(d.kind == Column::central ? d.span / 2 : d.span);
    if (d.kind == Column::affine && !first_look) {
        const SampledChanges sampled = sampled_changes(jacobian, f, ndata, j, d.span);
        return step_registered(sampled, jacobian, f, ndata, j, d.span) ? Retake{}
                                                                       : Retake{kAffineGrowth * step_taken, false};
    }
    const Curvature curvature = curvature_of(d, step_taken);
    if (!(curvature.balanced > 0.0) && !first_look)
        return {};
    const SampledChanges sampled = sampled_changes(jacobian, f, ndata, j, d.span);
    // Whether the step registered may look at every reading: it is asked only where it decides.
    if (curvature.balanced > 0.0 &&
        (curvature.material || !step_registered(sampled, jacobian, f, ndata, j, d.span))) {
        if (16 * curvature.balanced <= step_taken)
            return {curvature.balanced, true};
        if (first_look && curvature.balanced >= 16 * step_taken)
            return {curvature.balanced, false};
        return {};
    }
    if (!first_look)
        return {};
    // Here a balanced step means one that registered (and whose truncation is not material).
    if (curvature.balanced > 0.0 || step_registered(sampled, jacobian, f, ndata, j, d.span)) {
        const double floor = kEffectDigits * effect_scale(sampled, d.span);
        return {floor > 16 * step_taken ? floor : 0.0, false};
    }
    double step = 64 * step_taken;
    if (std::fabs(aj) < 1.0)
        step = std::max(step, d.kind == Column::forward ? nlr_forward_step(0.0) : nlr_derivative_step(0.0));
    return {step, false};
}

// Looks after the first, at most, at columns taken again with shorter steps: a step that reached
// past the curvature shortens 64 times a look until it is balanced, which these allow for a step
// 64^3 times too long.
constexpr int kMostShorterSteps = 4;

// The values of the side column of the values pass kept at a for the change, null where there
// is none.
const double* side_values_at(const NlrWorkspace& work, const Vec& a, const ParameterChange& change, int ndata)
{
    if (!work.side_at.holds(a))
        return nullptr;
    for (std::size_t s = 0; s < work.side.size(); ++s)
        if (work.side[s].j == change.j && work.side[s].value == change.value)
            return work.side_values.data() + s * static_cast<std::size_t>(ndata);
    return nullptr;
}

}  // namespace

const NlrJacobian& nlr_jacobian(NlrWorkspace& work, const Mat& x, int ndata, const Vec& a, bool central)
{
    if (work.model_at.holds(a) && (work.model_central || !central))
        return work.model;
    // Columns that are the same in both kinds are taken from a forward Jacobian kept at a.
    const bool reuse = central && work.model_at.holds(a);
    work.model_at.forget();
    const int p = nlr_param_count;
    Vec& f = work.model.f;
    Mat& jacobian = work.model.jacobian;
    if (!reuse) {
        fit_work(jacobian, ndata, p);
        fit_work(f, ndata);
        const Vec& at_a = nlr_model_values(work, x, ndata, a);
        if (ndata > 0)
            std::copy(at_a.elements(ndata), at_a.elements(ndata) + ndata, f.elements(ndata));
    }
    const ModelShape& shape = shape_of_model();
    std::vector<ParameterChange> changes;
    std::vector<std::pair<int, Difference>> planned;
    for (int j = 1; j <= p; ++j) {
        const double constant = shape.constant_derivative[static_cast<std::size_t>(j)];
        Column kind = !std::isnan(constant) ? Column::constant
                      : nlr_model_linear_in(j) ? Column::affine
                      : central               ? Column::central
                                              : Column::forward;
        if (kind == Column::constant) {
            if (ndata > 0) {
                (void)jacobian(ndata, j);  // the column is written whole below
                double* const column = &jacobian(1, j);
                for (std::size_t i = 0; i < static_cast<std::size_t>(ndata); ++i)
                    column[i * static_cast<std::size_t>(p)] = constant;
            }
            continue;
        }
        if (reuse && kind == Column::affine)
            continue;
        const double step = kind == Column::forward  ? nlr_forward_step(a(j))
                           : kind == Column::affine ? nlr_affine_step(a(j))
                                                    : nlr_derivative_step(a(j));
        planned.emplace_back(j, plan_difference(j, a, kind, step, changes));
        if (kind == Column::affine)
            changes.back().known = side_values_at(work, a, changes.back(), ndata);
    }
    difference_pass(x, ndata, a, f, changes, planned, jacobian);
    // A step follows the parameter's size, but a parameter near 0 (a phase, a centre, an intercept)
    // may move the model far more than its size says: such a step changes the model by little
    // more than its rounding, and the difference keeps few of its digits, or none; and a centre far
    // from 0 may move it over a length far shorter than its size, across which a difference is no
    // derivative. Such a column is taken again with the step retake_step gives, and one taken with
    // a shorter step is looked at again, for the step that balances it, until it stands. The steps
    // come from the point alone: the same point gets the same derivatives from any start.
    for (int look = 0; look <= kMostShorterSteps && !planned.empty() && !eval_error_reported; ++look) {
        changes.clear();
        std::vector<std::pair<int, Difference>> again;
        std::vector<bool> shorter;
        for (const auto& [j, d] : planned) {
            const Retake retake = retake_step(jacobian, f, ndata, j, a(j), d, look == 0);
            // A step within the parameter's rounding would leave no difference to divide.
            if (retake.step > 0.0 && std::isfinite(a(j) + retake.step) && std::isfinite(a(j) - retake.step) &&
                a(j) + retake.step != a(j) && a(j) - retake.step != a(j)) {
                again.emplace_back(j, plan_difference(j, a, d.kind, retake.step, changes));
                shorter.push_back(retake.shorter);
            }
        }
        difference_pass(x, ndata, a, f, changes, again, jacobian);
        planned.clear();
        for (std::size_t c = 0; c < again.size(); ++c)
            if (shorter[c] || again[c].second.kind == Column::affine)
                planned.push_back(again[c]);
    }
    if (!eval_error_reported && !shape.draws) {
        work.model_at.set(a);
        work.model_central = central;
    }
    return work.model;
}

namespace {

// The normal equations of a small linear least-squares problem, summed row by row: G = C'C,
// b = C'r and r'r for rows (c_1..c_m, r). Its columns are few (the parameters a model is affine
// in) and its rows are the readings, up to 10^5 or more: sums over the rows keep no copy of them.
struct SmallNormalEquations {
    explicit SmallNormalEquations(int columns)
        : m(static_cast<std::size_t>(columns)), g(m * m, 0.0), b(m, 0.0)
    {
    }
    void add(const double* c, double r)
    {
        for (std::size_t j = 0; j < m; ++j) {
            for (std::size_t k = j; k < m; ++k)
                g[j * m + k] += c[j] * c[k];
            b[j] += c[j] * r;
        }
        rr += r * r;
    }
    // The solution, by a Cholesky factorisation of G scaled to a unit diagonal, and the sum of
    // squares it leaves, rr - b'd. False where a sum is no number or G is singular to within 1e-10
    // of its diagonal (columns that nearly repeat one another determine the solution no better).
    // These are normal equations, and square the condition of the columns: the solution only
    // proposes a trial point, whose sum of squares is then evaluated in full.
    bool solve(std::vector<double>& d, double& left) const
    {
        constexpr double kSingular = 1e-10;
        std::vector<double> scale(m);
        for (std::size_t j = 0; j < m; ++j) {
            if (!(g[j * m + j] > 0.0) || !std::isfinite(g[j * m + j]) || !std::isfinite(b[j]))
                return false;
            scale[j] = 1.0 / std::sqrt(g[j * m + j]);
        }
        std::vector<double> l(m * m, 0.0);
        for (std::size_t j = 0; j < m; ++j)
            for (std::size_t k = 0; k <= j; ++k) {
                double sum = g[k * m + j] * scale[j] * scale[k];
                for (std::size_t q = 0; q < k; ++q)
                    sum -= l[j * m + q] * l[k * m + q];
                if (k == j) {
                    if (!(sum > kSingular))
                        return false;
                    l[j * m + j] = std::sqrt(sum);
                } else {
                    l[j * m + k] = sum / l[k * m + k];
                }
            }
        d.assign(m, 0.0);
        for (std::size_t j = 0; j < m; ++j) {
            double sum = b[j] * scale[j];
            for (std::size_t q = 0; q < j; ++q)
                sum -= l[j * m + q] * d[q];
            d[j] = sum / l[j * m + j];
        }
        for (std::size_t j = m; j-- > 0;) {
            double sum = d[j];
            for (std::size_t q = j + 1; q < m; ++q)
                sum -= l[q * m + j] * d[q];
            d[j] = sum / l[j * m + j];
        }
        double explained = 0.0;
        for (std::size_t j = 0; j < m; ++j) {
            d[j] *= scale[j];
            explained += d[j] * b[j];
        }
        left = std::max(rr - explained, 0.0);
        return std::isfinite(left) && std::isfinite(rr);
    }

    std::size_t m;
    std::vector<double> g;
    std::vector<double> b;
    double rr = 0.0;
};

}  // namespace

bool nlr_project_affine(NlrWorkspace& work, const Mat& x, const Vec& y, const Vec* sig, int ndata, Vec& a,
                        const Vec& from, const IVec* ia, double* left)
{
    const ModelShape& shape = shape_of_model();
    std::vector<int> set;
    for (const int j : shape.jointly_affine)
        if (!ia || (*ia)(j) != 0)
            set.push_back(j);
    const int m = static_cast<int>(set.size());
    if (shape.draws || m == 0 || ndata < m)
        return false;
    // A parameter it does not set that crosses 0 from `from` (a rate, a slope, a width) passes
    // through a model that is flat in the affine ones, beyond which their best values describe the
    // mirror image of the curve: the same values with the parameters relabelled.
    for (int j = 1; j <= nlr_param_count; ++j)
        if (std::find(set.begin(), set.end(), j) == set.end() && from(j) != 0.0 && (a(j) > 0.0) != (from(j) > 0.0))
            return false;
    const auto weight = [&](int i) { return sig ? 1.0 / (*sig)(i) : 1.0; };
    const Vec& f = nlr_model_values(work, x, ndata, a);
    if (eval_error_reported)
        return false;
    // Each column is the model's difference over a step of the parameter's own size, exact to the
    // rounding of the terms (the model is affine in it): a constant where the tree says so, the
    // values pass's own side columns where it computed them, one pass for the others.
    std::vector<ParameterChange> changes;
    std::vector<double> constant(static_cast<std::size_t>(m), std::numeric_limits<double>::quiet_NaN());
    std::vector<int> change_of(static_cast<std::size_t>(m), -1);
    for (int c = 0; c < m; ++c) {
        const int j = set[static_cast<std::size_t>(c)];
        constant[static_cast<std::size_t>(c)] = shape.constant_derivative[static_cast<std::size_t>(j)];
        if (!std::isnan(constant[static_cast<std::size_t>(c)]))
            continue;
        change_of[static_cast<std::size_t>(c)] = static_cast<int>(changes.size());
        changes.push_back({j, a(j) + nlr_affine_step(a(j))});
        changes.back().known = side_values_at(work, a, changes.back(), ndata);
    }
    SmallNormalEquations sums(m);
    std::vector<double> row(static_cast<std::size_t>(m));
    // Point i, its model raised by change k being raised(k).
    const auto add_point = [&](int i, const auto& raised) {
        const double w = weight(i);
        for (std::size_t c = 0; c < row.size(); ++c) {
            const int k = change_of[c];
            row[c] = k < 0 ? constant[c] * w
                           : (raised(k) - f(i)) / (changes[static_cast<std::size_t>(k)].value -
                                                   a(changes[static_cast<std::size_t>(k)].j)) * w;
        }
        sums.add(row.data(), (y(i) - f(i)) * w);
    };
    if (changes.empty()) {
        for (int i = 1; i <= ndata; ++i)
            add_point(i, [](int) { return 0.0; });
    } else {
        Vec shifted = a;
        nlr_model_blocks(
            x, 1, ndata, a, changes,
            [&](int i, int count, const ModelColumns& columns) {
                for (int l = 0; l < count; ++l)
                    add_point(i + l, [&](int k) { return columns.column(k)[l]; });
            },
            [&](int i) {
                add_point(i, [&](int k) {
                    const ParameterChange& change = changes[static_cast<std::size_t>(k)];
                    shifted(change.j) = change.value;
                    const double raised = nlr_model_value(x, i, shifted);
                    shifted(change.j) = a(change.j);
                    return raised;
                });
            });
    }
    std::vector<double> step;
    double left_sum = 0.0;
    if (eval_error_reported || !sums.solve(step, left_sum))
        return false;
    Vec projected = a;
    for (int c = 0; c < m; ++c) {
        const int j = set[static_cast<std::size_t>(c)];
        projected(j) = a(j) + step[static_cast<std::size_t>(c)];
        // Best values far beyond a step's reach come from columns that nearly cancel (two rates
        // that have come together), not from the data.
        if (!(std::fabs(projected(j) - from(j)) < nlr_step_reach(from(j))))
            return false;
    }
    a = projected;
    if (left)
        *left = left_sum;
    return true;
}

long long nlr_projected_trials = 0;

void nlr_affine_projection(bool on)
{
    projection_on = on;
}

double nlr_step_reach(double from)
{
    return 1.0 + 100.0 * std::fabs(from);
}

bool nlr_projected_trial(NlrWorkspace& work, const Mat& x, const Vec& y, const Vec* sig, int ndata, Vec& trial,
                         const Vec& from, const IVec* ia, double sum_before, double predicted_decrease,
                         const std::function<bool(const Vec&, double&)>& sum_at, double& sum)
{
    // Half the decrease the step's linear model predicted: the usual mark of a step that may be
    // trusted (a projection that finds a little lower ground beside a step that failed, far short
    // of what the step aimed at, is a jump into another valley, not the step carried through).
    constexpr double kTrustedGain = 0.5;
    // And a hundredth of the sum at least: a smaller gain beside a failed step is no evidence that
    // the step was sound (a plateau where the model hardly fits the readings), and damping the
    // step does as well there.
    constexpr double kClearGain = 0.01;
    const auto gains = [&](double after) {
        return sum_before - after >= kTrustedGain * predicted_decrease && sum_before - after >= kClearGain * sum_before;
    };
    if (!projection_on || !(predicted_decrease > 0.0))
        return false;
    Vec projected = trial;
    double projected_sum = 0.0;
    bool set = false;
    // The sum the projection leaves, from its own sums, decides first whether the point is worth
    // evaluating; the point's own sum decides whether it is taken.
    if (!nlr_trial([&] {
            double left = 0.0;
            set = nlr_project_affine(work, x, y, sig, ndata, projected, from, ia, &left) && gains(left) &&
                  sum_at(projected, projected_sum);
        }) ||
        !set || !gains(projected_sum))
        return false;
    ++nlr_projected_trials;
    trial = projected;
    sum = projected_sum;
    return true;
}

void nlr_model_jacobian(const Mat& x, int ndata, const Vec& a, Vec& f, Mat& jacobian)
{
    NlrWorkspace work;
    const NlrJacobian& j = nlr_jacobian(work, x, ndata, a);
    f = j.f;
    jacobian = j.jacobian;
}

void mrqmin_accurate_derivatives(bool on)
{
    mrq_accurate = on;
}

namespace {

// mrqcof's sums over the points for M fitted parameters, held in registers: alpha's lower triangle
// and beta from each point's residual and derivatives divided by its sig.
// With unit_sigs (every sig 1, every factor 1) the divisions by sig and the products by the
// factors, which change no digit, are left out.
template <int M, bool unit_sigs>
void add_weighted_sums(int ndata, const double* f, const double* ys, const double* sigs, const double* rows,
                       std::size_t width, const int* fitted, const double* factors, double data_unit, double* sums,
                       double& chisq)
{
    double alpha[M][M] = {};
    double beta[M] = {};
    double sum = chisq;
    int column[M];
    for (int j = 0; j < M; ++j)
        column[j] = fitted[j] - 1;
    const auto residual = [&](int i) { return unit_sigs ? ys[i] - f[i] : (ys[i] - f[i]) / sigs[i]; };
    const auto weight_of = [&](int i) { return unit_sigs ? data_unit : data_unit / sigs[i]; };
    const auto add_row = [&](int i, double dy, double weight) {
        const double* const d = rows + static_cast<std::size_t>(i) * width;
        // Each derivative is read where it stands: a copy in a small array makes the compiler
        // pair them through memory, which stalls every row on the copy.
        const auto u = [&](int j) {
            return unit_sigs ? d[column[j]] * weight : d[column[j]] * factors[j] * weight;
        };
#pragma GCC unroll 8
        for (int j = 0; j < M; ++j) {
            const double uj = u(j);
#pragma GCC unroll 8
            for (int k = 0; k <= j; ++k)
                alpha[j][k] += uj * u(k);
            beta[j] += dy * uj;
        }
        sum += dy * dy;
    };
    // The divisions by sig of eight rows at a time first, where they go in vector instructions;
    // then the rows in order, as one by one.
    constexpr int kGroup = 8;
    int i = 0;
    for (; i + kGroup <= ndata; i += kGroup) {
        double dy[kGroup];
        double weight[kGroup];
        for (int l = 0; l < kGroup; ++l) {
            dy[l] = residual(i + l);
            weight[l] = weight_of(i + l);
        }
        for (int l = 0; l < kGroup; ++l)
            add_row(i + l, dy[l], weight[l]);
    }
    for (; i < ndata; ++i)
        add_row(i, residual(i), weight_of(i));
    chisq = check_finite(sum);
    for (int j = 0; j < M; ++j) {
        for (int k = 0; k <= j; ++k)
            sums[j * M + k] = alpha[j][k];
        sums[M * M + j] = beta[j];
    }
}

// True when every one of values[0..n-1] is 1.
bool all_unit(const double* values, int n)
{
    // Eight at a time, a loop of vector instructions.
    constexpr int kGroup = 8;
    int i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        bool unit = true;
        for (int l = 0; l < kGroup; ++l)
            unit &= values[i + l] == 1.0;
        if (!unit)
            return false;
    }
    for (; i < n; ++i)
        if (values[i] != 1.0)
            return false;
    return true;
}

}  // namespace

double weighted_chisq(NlrWorkspace& work, const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a)
{
    const Vec& f = nlr_model_values(work, x, ndata, a);
    if (ndata == 0)
        return 0.0;
    const double* const fs = f.elements(ndata);
    const double* const ys = y.elements(ndata);
    const double* const sigs = sig.elements(ndata);
    double sum = 0.0;
    // The squares of eight points at a time first, where the divisions go in vector
    // instructions; then added in order, as one by one.
    constexpr int kGroup = 8;
    int i = 0;
    for (; i + kGroup <= ndata; i += kGroup) {
        double squares[kGroup];
        for (int l = 0; l < kGroup; ++l) {
            const double dy = (ys[i + l] - fs[i + l]) / sigs[i + l];
            squares[l] = dy * dy;
        }
        for (int l = 0; l < kGroup; ++l)
            sum += squares[l];
    }
    for (; i < ndata; ++i) {
        const double dy = (ys[i] - fs[i]) / sigs[i];
        sum += dy * dy;
    }
    return check_finite(sum);
}


void sum_within_range(std::vector<double>& sums, std::size_t m, const Mat& jacobian, int ndata,
                      const std::function<int(std::size_t)>& column, int data_exponent,
                      std::vector<int>& shift, const std::function<void(const std::vector<double>&)>& sum_up)
{
    // 2^900: the steps multiply and divide these sums by one another; beyond it (or below its
    // inverse) too little of the range is left for that before overflow or subnormal numbers.
    constexpr double kFarFromOne = 0x1p900;
    std::vector<double> factors(m, 1.0);
    shift.assign(m + 1, data_exponent);
    sum_up(factors);
    bool in_range = true;
    for (std::size_t j = 0; j < m && in_range; ++j) {
        const double diagonal = sums[j * m + j];
        in_range = std::isfinite(sums[m * m + j]) && diagonal <= kFarFromOne &&
                   (diagonal >= 1.0 / kFarFromOne || diagonal == 0.0);
        // A column of exact zeros sums to 0 either way; a sum of 0 from a column that is not is
        // squares that vanished.
        if (in_range && diagonal == 0.0)
            for (int i = 1; i <= ndata && in_range; ++i)
                in_range = jacobian(i, column(j)) == 0.0;
    }
    if (in_range) return;
    for (std::size_t j = 0; j < m; ++j) {
        double largest = 0.0;
        for (int i = 1; i <= ndata; ++i)
            largest = std::max(largest, std::fabs(jacobian(i, column(j))));
        const int exponent = largest > 0.0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
        factors[j] = std::ldexp(1.0, -exponent);
        shift[j + 1] = data_exponent - exponent;
    }
    sum_up(factors);
}

void mrqcof(const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a, const IVec& ia,
            int ma, Mat& alpha, Vec& beta, double& chisq, NlrWorkspace& work, std::vector<int>& shift)
{
    const int mfit = count_fitted(ia, ma);
    std::vector<int> fitted;
    for (int l = 1; l <= ma; ++l)
        if (ia(l) != 0)
            fitted.push_back(l);
    const auto m = static_cast<std::size_t>(mfit);
    std::vector<double> sums(m * m + m, 0.0);
    chisq = 0.0;
    const NlrJacobian& model = nlr_jacobian(work, x, ndata, a, mrq_accurate);
    // Fitted parameter j of the sums is its value / 2^shift(j): first each column as it stands,
    // times the data's scale (shift the data's exponent); sums whose squares reach beyond 2^900 or
    // below 2^-900 are taken again with each column in units of its own largest value, so that
    // they stay numbers with all their digits for data and derivatives near either end of the range
    // of numbers. Powers of two change no digit of a sum that is a number either way.
    const int data_exponent = std::ilogb(nlr_data_scale(y, ndata));
    const double data_unit = std::ldexp(1.0, data_exponent);
    const bool unit_sigs = ndata == 0 || all_unit(sig.elements(ndata), ndata);
    const auto sum_up = [&](const std::vector<double>& factors) {
        std::fill(sums.begin(), sums.end(), 0.0);
        chisq = 0.0;
        if (ndata == 0)
            return;
        const double* const f = model.f.elements(ndata);
        const double* const ys = y.elements(ndata);
        const double* const sigs = sig.elements(ndata);
        const double* const rows = nlr_param_count > 0 ? model.jacobian.row_begin(1) : nullptr;
        const auto width = static_cast<std::size_t>(model.jacobian.cols());
        const bool unit = unit_sigs && std::all_of(factors.begin(), factors.end(), [](double v) { return v == 1.0; });
        const auto fixed = [&](auto count, auto unit_factors) {
            add_weighted_sums<decltype(count)::value, decltype(unit_factors)::value>(
                ndata, f, ys, sigs, rows, width, fitted.data(), factors.data(), data_unit, sums.data(), chisq);
        };
        if (!with_fixed_count<5>(mfit, unit, fixed)) {
            double* const gradient = sums.data() + m * m;
            std::vector<double> u(m);
            double sum = 0.0;
            for (int i = 0; i < ndata; ++i) {
                const double dy = (ys[i] - f[i]) / sigs[i];
                const double* const d = rows + static_cast<std::size_t>(i) * width;
                for (std::size_t j = 0; j < m; ++j)
                    u[j] = d[fitted[j] - 1] * factors[j] * (data_unit / sigs[i]);
                for (std::size_t j = 0; j < m; ++j) {
                    double* const row = sums.data() + j * m;
                    for (std::size_t k = 0; k <= j; ++k)
                        row[k] += u[j] * u[k];
                    gradient[j] += dy * u[j];
                }
                sum += dy * dy;
            }
            chisq = check_finite(sum);
        }
    };
    sum_within_range(sums, m, model.jacobian, ndata, [&fitted](std::size_t j) { return fitted[j]; }, data_exponent,
                     shift, sum_up);
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= j; ++k)
            alpha(j, k) = sums[static_cast<std::size_t>(j - 1) * m + static_cast<std::size_t>(k - 1)];
        beta(j) = sums[m * m + static_cast<std::size_t>(j - 1)];
    }
    // An overflow in a sum leaves an infinity (or NaN) behind, so one look at the end finds it.
    for (int j = 1; j <= mfit; ++j) {
        check_finite(beta(j));
        for (int k = 1; k <= j; ++k)
            alpha(k, j) = check_finite(alpha(j, k));
    }
}

namespace {

// The decrease of chi-square that the curvature alpha and the vector beta (mfit x mfit, in their
// units) predict for the step da: 2 beta'da - da'alpha da.
double predicted_decrease(const Mat& alpha, const Vec& beta, const Vec& da, int mfit)
{
    double linear = 0.0;
    double quadratic = 0.0;
    for (int j = 1; j <= mfit; ++j) {
        linear += beta(j) * da(j);
        for (int k = 1; k <= mfit; ++k)
            quadratic += da(j) * alpha(j, k) * da(k);
    }
    return 2.0 * linear - quadratic;
}

}  // namespace

void mrqmin(const Mat& x, const Vec& y, const Vec& sig, int ndata, Vec& a, const IVec& ia, int ma,
            Mat& covar, Mat& alpha, double& chisq, double& alamda, NlrWorkspace* work)
{
    if (alamda < 0.0) {
        nlr_begin_fit();
        mrq.atry.redim(ma);
        mrq.beta.redim(ma);
        mrq.da.redim(ma);
        mrq.mfit = count_fitted(ia, ma);
        mrq.oneda.redim(mrq.mfit, 1);
        mrq.work = work ? work : &mrq.own;
        mrq.work->clear();  // a kept pass belongs to the data of an earlier fit
        // A zero sig divides by zero (an overflow); the sigs stay the same for the whole fit.
        for (int i = 1; i <= ndata; ++i)
            check_finite(1.0 / sig(i));
        alamda = 0.001;
        mrqcof(x, y, sig, ndata, a, ia, ma, alpha, mrq.beta, chisq, *mrq.work, mrq.shift);
        mrq.ochisq = chisq;
        for (int j = 1; j <= ma; ++j)
            mrq.atry(j) = a(j);
    }

    const int mfit = mrq.mfit;
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= mfit; ++k)
            covar(j, k) = alpha(j, k);
        // A zero row (a parameter the model does not depend on here) and its zero gradient give that
        // parameter no step once it is damped at all; the others move, and may give it a derivative.
        covar(j, j) = alpha(j, j) == 0.0 && alamda > 0.0 ? alamda : check_finite(alpha(j, j) * (1.0 + alamda));
        mrq.oneda(j, 1) = mrq.beta(j);
    }
    gaussj(covar, mfit, mrq.oneda, 1);
    for (int j = 1; j <= mfit; ++j)
        mrq.da(j) = mrq.oneda(j, 1);

    if (alamda == 0.0) {
        // Back to the parameters' own units: covar(j, k) of the sums is 2^-(shift(j) + shift(k))
        // of theirs.
        for (int j = 1; j <= mfit; ++j)
            for (int k = 1; k <= mfit; ++k)
                covar(j, k) = std::ldexp(covar(j, k), mrq.shift[static_cast<std::size_t>(j)] +
                                                          mrq.shift[static_cast<std::size_t>(k)]);
        covsrt(covar, ma, ia, mfit);
        mrq = MrqState();
        return;
    }

    bool finite = true;
    for (int l = 1, j = 0; l <= ma; ++l)
        if (ia(l) != 0) {
            ++j;
            mrq.atry(l) = a(l) + std::ldexp(mrq.da(j), mrq.shift[static_cast<std::size_t>(j)]);
            finite = finite && std::isfinite(mrq.atry(l));
        }
    // A trial that chi-square refuses needs no derivatives: they are formed only where it falls.
    double trial_chisq = 0.0;
    const bool evaluated =
        finite && nlr_trial([&] { trial_chisq = weighted_chisq(*mrq.work, x, y, sig, ndata, mrq.atry); });
    bool lower = evaluated && trial_chisq < mrq.ochisq;
    // Refused, it may still be sound in the parameters the model is not affine in: taken again with
    // the affine ones at their best for the others, it may follow a curved valley that its straight
    // line left. (Not one the model refused.)
    lower = lower || (evaluated && nlr_projected_trial(*mrq.work, x, y, &sig, ndata, mrq.atry, a, &ia, mrq.ochisq,
                                                    predicted_decrease(alpha, mrq.beta, mrq.da, mfit),
                                                    [&](const Vec& point, double& sum) {
                                                        sum = weighted_chisq(*mrq.work, x, y, sig, ndata, point);
                                                        return true;
                                                    },
                                                    trial_chisq));
    lower = lower && nlr_trial([&] {
                mrqcof(x, y, sig, ndata, mrq.atry, ia, ma, covar, mrq.da, trial_chisq, *mrq.work, mrq.trial_shift);
            });
    if (lower) {
        chisq = trial_chisq;
        mrq.shift = mrq.trial_shift;
        alamda *= 0.1;
        mrq.ochisq = chisq;
        for (int j = 1; j <= mfit; ++j) {
            for (int k = 1; k <= mfit; ++k)
                alpha(j, k) = covar(j, k);
            mrq.beta(j) = mrq.da(j);
        }
        for (int l = 1; l <= ma; ++l)
            a(l) = mrq.atry(l);
    } else {
        alamda = check_finite(alamda * 10.0);
        chisq = mrq.ochisq;
    }
}

void mrqmin_refresh(const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a, const IVec& ia, int ma,
                    Mat& alpha, double& chisq)
{
    mrqcof(x, y, sig, ndata, a, ia, ma, alpha, mrq.beta, chisq, mrq.work ? *mrq.work : mrq.own, mrq.shift);
    mrq.ochisq = chisq;
}

void gaussj(Mat& a, int n, Mat& b, int m)
{
    switch (gauss_jordan(n, a, b, m)) {
    case GaussJordanOutcome::solved:
        return;
    case GaussJordanOutcome::pivot_column_reused:
        nrerror("GAUSSJ: Singular Matrix-1");
    case GaussJordanOutcome::zero_pivot:
        nrerror("GAUSSJ: Singular Matrix-2");
    }
}

void covsrt(Mat& covar, int ma, const IVec& ia, int mfit)
{
    for (int i = mfit + 1; i <= ma; ++i)
        for (int j = 1; j <= i; ++j) {
            covar(i, j) = 0.0;
            covar(j, i) = 0.0;
        }
    int k = mfit;
    for (int j = ma; j >= 1; --j) {
        if (ia(j) == 0)
            continue;
        for (int i = 1; i <= ma; ++i)
            std::swap(covar(i, k), covar(i, j));
        for (int i = 1; i <= ma; ++i)
            std::swap(covar(k, i), covar(j, i));
        --k;
    }
}

}  // namespace kes
