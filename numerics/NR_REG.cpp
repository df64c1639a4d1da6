#include "numerics/NR_REG.h"

#include <cmath>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "expr/ExprProgram.h"
#include "numerics/NR_Checked.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_Public.h"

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

// Points evaluated together in columns: all their values are kept until they are used.
constexpr int kColumnChunk = 1024;
// Fewer points are evaluated one by one: setting up the columns would cost more than it saves.
constexpr int kFewestColumnPoints = 32;

bool by_points_only = false;

// Each parameter's typical size (1..), the size of its guess as the fit began; empty when the fit
// began without guesses.
std::vector<double> typical_sizes;

// What a kept pass over the data was computed for. Bumping the generation (a new fit, a new
// model) forgets every kept pass.
std::uint64_t fit_generation = 1;

struct PassKey {
    bool valid = false;
    std::uint64_t generation = 0;
    const Mat* x = nullptr;
    const double* x_data = nullptr;  // the storage x had then: a matrix given new values has new storage
    int ndata = 0;
    std::vector<double> a;  // the parameters 1..nlr_param_count

    bool holds(const Mat& on, int n, const Vec& at) const
    {
        if (!valid || eval_error_reported || generation != fit_generation || x != &on || ndata != n ||
            x_data != (on.rows() > 0 ? on.row_begin(on.row_lo()) : nullptr) ||
            a.size() != static_cast<std::size_t>(nlr_param_count + 1))
            return false;
        for (int j = 1; j <= nlr_param_count; ++j)
            if (std::bit_cast<std::uint64_t>(at(j)) != std::bit_cast<std::uint64_t>(a[static_cast<std::size_t>(j)]))
                return false;
        return true;
    }

    void set(const Mat& on, int n, const Vec& at)
    {
        valid = true;
        generation = fit_generation;
        x = &on;
        x_data = on.rows() > 0 ? on.row_begin(on.row_lo()) : nullptr;
        ndata = n;
        a.assign(static_cast<std::size_t>(nlr_param_count + 1), 0.0);
        for (int j = 1; j <= nlr_param_count; ++j)
            a[static_cast<std::size_t>(j)] = at(j);
    }
};

struct JacobianKeep {
    NlrJacobian value;
    PassKey key;
};
JacobianKeep jacobian_keep;

struct ValuesKeep {
    Vec f;
    PassKey key;
};
ValuesKeep values_keep;

void forget_fit_state()
{
    ++fit_generation;
    jacobian_keep.key.valid = false;
    values_keep.key.valid = false;
}

// What the model's tree tells of it, for the generation it was found in: whether it draws from
// rand (then no pass is kept: every evaluation draws anew), and in which parameters it is affine.
struct ModelShape {
    std::uint64_t generation = 0;
    bool draws = false;
    std::vector<char> linear;  // 1..nlr_param_count
};
ModelShape model_shape;

// How a subtree depends on one parameter.
enum class Dependence { none, affine, other };

Dependence dependence(const ParseTree& tree, int node, const std::string& name, int depth = 0)
{
    if (node < 1 || node > kMaxNodes || depth > kMaxNodes)
        return Dependence::other;
    const ParseNode& n = tree.nodes[static_cast<std::size_t>(node)];
    const auto both = [&] {
        return std::max(dependence(tree, n.child1, name, depth + 1), dependence(tree, n.child2, name, depth + 1));
    };
    switch (n.arity) {
    case 0: return !n.is_number && n.name == name ? Dependence::affine : Dependence::none;
    case 1: return dependence(tree, n.child1, name, depth + 1) == Dependence::none ? Dependence::none : Dependence::other;
    case 2:
        switch (n.code) {
        case NodeCode::Add:
        case NodeCode::Subtract: return both();
        case NodeCode::Multiply: {
            const Dependence left = dependence(tree, n.child1, name, depth + 1);
            const Dependence right = dependence(tree, n.child2, name, depth + 1);
            if (left == Dependence::none)
                return right;
            return right == Dependence::none ? left : Dependence::other;
        }
        case NodeCode::Divide:
            return dependence(tree, n.child2, name, depth + 1) == Dependence::none
                       ? dependence(tree, n.child1, name, depth + 1)
                       : Dependence::other;
        default: return both() == Dependence::none ? Dependence::none : Dependence::other;
        }
    case 3:
        // Each branch affine and the choice not depending on the parameter: affine at every point.
        if (dependence(tree, n.child1, name, depth + 1) != Dependence::none)
            return Dependence::other;
        return std::max(dependence(tree, n.child2, name, depth + 1), dependence(tree, n.child3, name, depth + 1));
    default: return Dependence::other;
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
    for (int j = 1; j <= nlr_param_count; ++j) {
        // A name that is also an independent variable takes the point's value, whatever the
        // parameter: it is differenced as any other.
        bool independent_too = false;
        for (int k = 1; k <= nlr_indep_count; ++k)
            independent_too = independent_too || nlr_indep_names(k) == nlr_param_names(j);
        model_shape.linear[static_cast<std::size_t>(j)] =
            !independent_too && dependence(nlr_model_tree, 1, nlr_param_names(j)) != Dependence::other;
    }
    return model_shape;
}

// The storage of the passes in columns, kept from pass to pass.
struct ColumnStore {
    std::vector<double> by_change;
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

// mrqcof's derivatives: false for mrqmin's own forward differences.
bool mrq_accurate = false;

// Working storage of one mrqmin fit, from its start call to its final call.
struct MrqState {
    Vec atry;
    Vec beta;
    Vec da;
    Mat oneda;
    int mfit = 0;
    double ochisq = 0.0;
};
MrqState mrq;

// The parameters raised one at a time by nlr_model_derivs.
Vec raised;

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
    typical_sizes.clear();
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
    typical_sizes.clear();
    forget_fit_state();
}

void nlr_begin_fit(const Vec& guesses)
{
    nlr_begin_fit();
    typical_sizes.assign(static_cast<std::size_t>(guesses.hi() + 1), 0.0);
    for (int j = std::max(1, guesses.lo()); j <= guesses.hi(); ++j)
        typical_sizes[static_cast<std::size_t>(j)] = std::fabs(guesses(j));
}

double nlr_derivative_step(int j, double aj)
{
    static const double root = std::cbrt(std::numeric_limits<double>::epsilon());
    double size = std::fabs(aj);
    if (j >= 1 && static_cast<std::size_t>(j) < typical_sizes.size())
        size = std::max(size, typical_sizes[static_cast<std::size_t>(j)]);
    return size > 0.0 && std::isfinite(size) ? root * size : root;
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

ModelColumns::ModelColumns(const Mat& x, int first, int last, const Vec& a, const std::vector<ParameterChange>& changes)
    : x_(x), last_(last), a_(a), changes_(changes),
      by_points_(last - first + 1 < kFewestColumnPoints || by_points_only || changes.empty())
{
    if (by_points_)
        return;
    chunk_ = static_cast<std::size_t>(std::min(last - first + 1, kColumnChunk));
    by_change_ = storage(column_store.by_change, chunk_ * changes.size());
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
    for (int k = 1; k <= nlr_indep_count; ++k) {
        double* column = indeps_ + static_cast<std::size_t>(k - 1) * chunk_;
        for (int p = 0; p < n; ++p)
            column[p] = x_.row_begin(i + p)[k - x_.col_lo()];
        inputs.push_back({model_slots.indeps[k], column});
    }
    // The points before the first where some value fails.
    const std::size_t sets = changes_.size();
    std::size_t ready = static_cast<std::size_t>(n);
    for (std::size_t c = 0; c < sets; ++c) {
        set_parameter_slots(a_, changes_[c]);
        ready = program->evaluate_columns(inputs, 0, ready, by_change_ + c * chunk_);
    }
    if (by_point)
        for (std::size_t p = 0; p < ready; ++p)
            for (std::size_t c = 0; c < sets; ++c)
                values_[p * sets + c] = by_change_[c * chunk_ + p];
    nlr_model_evaluations += static_cast<long long>(sets * ready);
    stopped_at_ = ready < static_cast<std::size_t>(n) ? i + static_cast<int>(ready) : 0;
    return static_cast<int>(ready);
}

void ModelColumns::finish(bool last_in_columns) const
{
    if (last_in_columns)
        set_model_slots(x_, last_, a_, changes_.back());
}

namespace {

constexpr double kForwardStep = 1e-6;

double forward_difference(double raised_value, double ymod)
{
    return check_finite((raised_value - ymod) / kForwardStep);
}

// The parameter vectors of nlr_model_derivs: a, then a with each parameter in turn raised by
// the step.
std::vector<ParameterChange> raised_parameters(const Vec& a)
{
    std::vector<ParameterChange> changes(1);
    for (int j = 1; j <= nlr_param_count; ++j)
        changes.push_back({j, a(j) + kForwardStep});
    return changes;
}

// The central differences of nlr_jacobian: the two ends of the step for parameter a(j).
struct CentralStep {
    double upper;
    double lower;
};
CentralStep central_step(const Vec& a, int j)
{
    const double h = nlr_derivative_step(j, a(j));
    return {a(j) + h, a(j) - h};
}

}  // namespace

void nlr_model_derivs(const Mat& x, int i, const Vec& a, double& ymod, Vec& dyda, int /*ma*/)
{
    ymod = nlr_model_value(x, i, a);
    raised = a;
    for (int j = 1; j <= nlr_param_count; ++j) {
        raised(j) = a(j) + kForwardStep;
        const double f = nlr_model_value(x, i, raised);
        raised(j) = a(j);
        dyda(j) = forward_difference(f, ymod);
    }
}

const Vec& nlr_model_values(const Mat& x, int ndata, const Vec& a)
{
    ValuesKeep& keep = values_keep;
    if (keep.key.holds(x, ndata, a))
        return keep.f;
    keep.key.valid = false;
    Vec& f = keep.f;
    fit_work(f, ndata);
    nlr_model_blocks(
        x, 1, ndata, a, {{}},
        [&](int i, int count, const ModelColumns& columns) {
            const double* values = columns.column(0);
            double* out = f.elements(i + count - 1) + (i - 1);
            for (int k = 0; k < count; ++k)
                out[k] = values[k];
        },
        [&](int i) { f(i) = nlr_model_value(x, i, a); });
    // Values that an evaluation failure turned into zeros are not kept, nor draws from rand.
    if (!eval_error_reported && !shape_of_model().draws)
        keep.key.set(x, ndata, a);
    return f;
}

bool nlr_model_linear_in(int j)
{
    const ModelShape& shape = shape_of_model();
    return j >= 1 && static_cast<std::size_t>(j) < shape.linear.size() && shape.linear[static_cast<std::size_t>(j)];
}

const NlrJacobian& nlr_jacobian(const Mat& x, int ndata, const Vec& a)
{
    JacobianKeep& keep = jacobian_keep;
    if (keep.key.holds(x, ndata, a))
        return keep.value;
    keep.key.valid = false;
    const int p = nlr_param_count;
    Vec& f = keep.value.f;
    Mat& jacobian = keep.value.jacobian;
    fit_work(f, ndata);
    fit_work(jacobian, ndata, p);
    {
        const Vec& at_a = nlr_model_values(x, ndata, a);
        if (ndata > 0)
            std::copy(at_a.elements(ndata), at_a.elements(ndata) + ndata, f.elements(ndata));
    }
    // One pass: each parameter raised, and lowered too where the model is not affine in it.
    struct Difference {
        int upper;  // the columns of the pass, -1 for none (lower: the values at a)
        int lower;
        double span;
    };
    std::vector<Difference> differences(static_cast<std::size_t>(p + 1));
    std::vector<ParameterChange> changes;
    for (int j = 1; j <= p; ++j) {
        const CentralStep step = central_step(a, j);
        Difference& d = differences[static_cast<std::size_t>(j)];
        d.upper = static_cast<int>(changes.size());
        changes.push_back({j, step.upper});
        if (nlr_model_linear_in(j)) {
            d.lower = -1;
            d.span = step.upper - a(j);
        } else {
            d.lower = static_cast<int>(changes.size());
            changes.push_back({j, step.lower});
            d.span = step.upper - step.lower;
        }
    }
    const double* base = f.elements(ndata);
    double* rows = ndata > 0 && p > 0 ? &jacobian(1, 1) : nullptr;
    if (ndata > 0 && p > 0)
        (void)jacobian(ndata, p);
    Vec shifted = a;
    nlr_model_blocks(
        x, 1, ndata, a, changes,
        [&](int i, int count, const ModelColumns& columns) {
            for (int j = 1; j <= p; ++j) {
                const Difference& d = differences[static_cast<std::size_t>(j)];
                const double* above = columns.column(d.upper);
                const double* below = d.lower < 0 ? base + (i - 1) : columns.column(d.lower);
                double* out = rows + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(p) + (j - 1);
                for (int k = 0; k < count; ++k)
                    out[static_cast<std::size_t>(k) * static_cast<std::size_t>(p)] =
                        check_finite((above[k] - below[k]) / d.span);
            }
        },
        [&](int i) {
            for (int j = 1; j <= p; ++j) {
                const Difference& d = differences[static_cast<std::size_t>(j)];
                shifted(j) = changes[static_cast<std::size_t>(d.upper)].value;
                const double above = nlr_model_value(x, i, shifted);
                double below = f(i);
                if (d.lower >= 0) {
                    shifted(j) = changes[static_cast<std::size_t>(d.lower)].value;
                    below = nlr_model_value(x, i, shifted);
                }
                shifted(j) = a(j);
                jacobian(i, j) = check_finite((above - below) / d.span);
            }
        });
    if (!eval_error_reported && !shape_of_model().draws)
        keep.key.set(x, ndata, a);
    return keep.value;
}

void nlr_model_jacobian(const Mat& x, int ndata, const Vec& a, Vec& f, Mat& jacobian)
{
    const NlrJacobian& j = nlr_jacobian(x, ndata, a);
    f = j.f;
    jacobian = j.jacobian;
}

void mrqmin_accurate_derivatives(bool on)
{
    mrq_accurate = on;
}

namespace {

// mrqcof's sums over a run of points computed in columns, every one of its M parameters fitted:
// the sums (alpha's lower triangle by rows, then beta) held in registers over the run, the same
// products added in the same order as point by point, so the same sums to the bit; the values at
// a are kept as they go.
template <int M>
void add_forward_block(int first, int count, const ModelColumns& columns, const double* ys, const double* sigs,
                       double* kept, double* sums, double& chisq)
{
    double alpha[M][M];
    double beta[M];
    for (int j = 0; j < M; ++j) {
        for (int k = 0; k <= j; ++k)
            alpha[j][k] = sums[j * M + k];
        beta[j] = sums[M * M + j];
    }
    const double* at_a = columns.column(0);
    const double* raised[M];
    for (int j = 0; j < M; ++j)
        raised[j] = columns.column(j + 1);
    for (int p = 0; p < count; ++p) {
        const int i = first - 1 + p;
        const double ymod = at_a[p];
        kept[i] = ymod;
        double dyda[M];
        for (int j = 0; j < M; ++j)
            dyda[j] = forward_difference(raised[j][p], ymod);
        const double sig2i = checked_div(1.0, sigs[i] * sigs[i]);
        const double dy = ys[i] - ymod;
#pragma GCC unroll 8
        for (int j = 0; j < M; ++j) {
            const double wt = dyda[j] * sig2i;
#pragma GCC unroll 8
            for (int k = 0; k <= j; ++k)
                alpha[j][k] += wt * dyda[k];
            beta[j] += dy * wt;
        }
        chisq = check_finite(chisq + dy * dy * sig2i);
    }
    for (int j = 0; j < M; ++j) {
        for (int k = 0; k <= j; ++k)
            sums[j * M + k] = alpha[j][k];
        sums[M * M + j] = beta[j];
    }
}

}  // namespace

void mrqcof(const Mat& x, const Vec& y, const Vec& sig, int ndata, const Vec& a, const IVec& ia,
            int ma, Mat& alpha, Vec& beta, double& chisq)
{
    const int mfit = count_fitted(ia, ma);
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= j; ++k)
            alpha(j, k) = 0.0;
        beta(j) = 0.0;
    }
    chisq = 0.0;
    // The fitted parameters in order, and the sums kept apart from alpha and beta (alpha's lower
    // triangle by rows, then beta) until the last point: the same sums in the same order.
    const auto fitted_count = static_cast<std::size_t>(mfit);
    std::vector<int> fitted;
    for (int l = 1; l <= ma; ++l)
        if (ia(l) != 0)
            fitted.push_back(l);
    std::vector<double> sums(fitted_count * fitted_count + fitted_count, 0.0);
    double* const gradient = sums.data() + fitted_count * fitted_count;
    std::vector<double> dyda(static_cast<std::size_t>(std::max(ma, nlr_param_count) + 1), 0.0);
    Vec point_dyda(ma);
    double ymod = 0.0;
    const double* const ys = y.elements(ndata);
    const double* const sigs = sig.elements(ndata);
    const auto add_point = [&](int i) {
        const double sig2i = checked_div(1.0, sigs[i - 1] * sigs[i - 1]);
        const double dy = ys[i - 1] - ymod;
        for (std::size_t j = 0; j < fitted_count; ++j) {
            const double wt = dyda[static_cast<std::size_t>(fitted[j])] * sig2i;
            double* const row = sums.data() + j * fitted_count;
            for (std::size_t k = 0; k <= j; ++k)
                row[k] += wt * dyda[static_cast<std::size_t>(fitted[k])];
            gradient[j] += dy * wt;
        }
        chisq = check_finite(chisq + dy * dy * sig2i);
    };
    if (mrq_accurate) {
        const NlrJacobian& j = nlr_jacobian(x, ndata, a);
        for (int i = 1; i <= ndata; ++i) {
            ymod = j.f(i);
            for (int l = 1; l <= nlr_param_count; ++l)
                dyda[static_cast<std::size_t>(l)] = j.jacobian(i, l);
            add_point(i);
        }
    } else {
        // The values at a are kept as nlr_model_values keeps them: the check and the figures at
        // an accepted point need them again.
        ValuesKeep& keep = values_keep;
        keep.key.valid = false;
        fit_work(keep.f, ndata);
        double* const kept = keep.f.elements(ndata);
        const bool every_one_fitted = mfit == ma && ma == nlr_param_count;
        nlr_model_blocks(
            x, 1, ndata, a, raised_parameters(a),
            [&](int i, int count, const ModelColumns& columns) {
                if (every_one_fitted) {
                    switch (ma) {
                    case 1: return add_forward_block<1>(i, count, columns, ys, sigs, kept, sums.data(), chisq);
                    case 2: return add_forward_block<2>(i, count, columns, ys, sigs, kept, sums.data(), chisq);
                    case 3: return add_forward_block<3>(i, count, columns, ys, sigs, kept, sums.data(), chisq);
                    case 4: return add_forward_block<4>(i, count, columns, ys, sigs, kept, sums.data(), chisq);
                    case 5: return add_forward_block<5>(i, count, columns, ys, sigs, kept, sums.data(), chisq);
                    default: break;
                    }
                }
                const double* at_a = columns.column(0);
                for (int k = 0; k < count; ++k) {
                    ymod = at_a[k];
                    kept[i - 1 + k] = ymod;
                    for (int j = 1; j <= nlr_param_count; ++j)
                        dyda[static_cast<std::size_t>(j)] = forward_difference(columns.column(j)[k], ymod);
                    add_point(i + k);
                }
            },
            [&](int i) {
                nlr_model_derivs(x, i, a, ymod, point_dyda, ma);
                for (int l = 1; l <= nlr_param_count; ++l)
                    dyda[static_cast<std::size_t>(l)] = point_dyda(l);
                kept[i - 1] = ymod;
                add_point(i);
            });
        if (!eval_error_reported && !shape_of_model().draws)
            keep.key.set(x, ndata, a);
    }
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= j; ++k)
            alpha(j, k) = sums[static_cast<std::size_t>(j - 1) * fitted_count + static_cast<std::size_t>(k - 1)];
        beta(j) = gradient[j - 1];
    }
    // An overflow in a sum leaves an infinity (or NaN) behind, so one look at the end finds it.
    for (int j = 1; j <= mfit; ++j) {
        check_finite(beta(j));
        for (int k = 1; k <= j; ++k)
            alpha(k, j) = check_finite(alpha(j, k));
    }
}

void mrqmin(const Mat& x, const Vec& y, const Vec& sig, int ndata, Vec& a, const IVec& ia, int ma,
            Mat& covar, Mat& alpha, double& chisq, double& alamda)
{
    if (alamda < 0.0) {
        nlr_begin_fit(a);
        mrq.atry.redim(ma);
        mrq.beta.redim(ma);
        mrq.da.redim(ma);
        mrq.mfit = count_fitted(ia, ma);
        mrq.oneda.redim(mrq.mfit, 1);
        alamda = 0.001;
        mrqcof(x, y, sig, ndata, a, ia, ma, alpha, mrq.beta, chisq);
        mrq.ochisq = chisq;
        for (int j = 1; j <= ma; ++j)
            mrq.atry(j) = a(j);
    }

    const int mfit = mrq.mfit;
    for (int j = 1; j <= mfit; ++j) {
        for (int k = 1; k <= mfit; ++k)
            covar(j, k) = alpha(j, k);
        covar(j, j) = check_finite(alpha(j, j) * (1.0 + alamda));
        mrq.oneda(j, 1) = mrq.beta(j);
    }
    gaussj(covar, mfit, mrq.oneda, 1);
    for (int j = 1; j <= mfit; ++j)
        mrq.da(j) = mrq.oneda(j, 1);

    if (alamda == 0.0) {
        covsrt(covar, ma, ia, mfit);
        mrq = MrqState();
        return;
    }

    for (int l = 1, j = 0; l <= ma; ++l)
        if (ia(l) != 0)
            mrq.atry(l) = check_finite(a(l) + mrq.da(++j));
    mrqcof(x, y, sig, ndata, mrq.atry, ia, ma, covar, mrq.da, chisq);
    if (chisq < mrq.ochisq) {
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
    mrqcof(x, y, sig, ndata, a, ia, ma, alpha, mrq.beta, chisq);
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
