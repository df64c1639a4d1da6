#include "expr/TermSize.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>

#include "expr/EvalOps.h"

namespace kes {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
// A change of a value in its eighth significant digit.
constexpr double kEighthDigit = 1e-8;

// A refusal during the side walk: nothing is recorded, and the value is no number, so that the
// walk ends without a size.
struct Unrecorded {
    double arithmetic(int) { return kUnknown; }
    double refused(const char*) { return kUnknown; }
    double refused_operands(const char*, const char*) { return kUnknown; }
    double raised(const RuntimeError&) { return kUnknown; }
};

double function_value(NodeCode code, double a)
{
    Unrecorded failures;
    return eval_ops::apply_function(code, a, failures);
}

double operator_value(NodeCode code, double a, double b)
{
    Unrecorded failures;
    return eval_ops::apply_operator(code, a, b, failures);
}

// How strongly g(a) depends on a, |g'(a)|; infinite where g is not differentiable with a finite
// slope (the square root at 0), NaN for the functions whose slope is taken from their values.
double function_slope(NodeCode code, double a, double value)
{
    using std::fabs;
    const double inf = std::numeric_limits<double>::infinity();
    switch (code) {
    case NodeCode::Sin: return fabs(std::cos(a));
    case NodeCode::Cos: return fabs(std::sin(a));
    case NodeCode::Tan: return 1 + value * value;
    case NodeCode::Sec: return fabs(value * std::tan(a));
    case NodeCode::Cosec: return fabs(value / std::tan(a));
    case NodeCode::Cotan: return 1 + value * value;
    case NodeCode::Arcsin:
    case NodeCode::Arccos: return fabs(a) == 1 ? inf : 1 / std::sqrt(1 - a * a);
    case NodeCode::Arctan:
    case NodeCode::Arccotan: return 1 / (1 + a * a);
    case NodeCode::Arcsec:
    case NodeCode::Arccosec: return fabs(a) == 1 ? inf : 1 / (fabs(a) * std::sqrt(a * a - 1));
    case NodeCode::Ln: return 1 / fabs(a);
    case NodeCode::Log: return 1 / (fabs(a) * std::numbers::ln10);
    case NodeCode::Exp: return fabs(value);
    case NodeCode::Abs:
    case NodeCode::Frac: return 1;
    case NodeCode::Fix:
    case NodeCode::Int:
    case NodeCode::Sign:
    case NodeCode::Round: return 0;
    case NodeCode::Sqr:
    case NodeCode::Sqrt: return a == 0 ? inf : 0.5 / value;
    case NodeCode::Cbrt: return a == 0 ? inf : 1 / (3 * value * value);
    case NodeCode::Sinh: return std::cosh(a);
    case NodeCode::Cosh: return fabs(std::sinh(a));
    case NodeCode::Tanh: return 1 - value * value;
    case NodeCode::Sech: return fabs(value * std::tanh(a));
    case NodeCode::Cosech: return fabs(value / std::tanh(a));
    case NodeCode::Coth: return fabs(1 - value * value);
    case NodeCode::Arcsinh: return 1 / std::sqrt(1 + a * a);
    case NodeCode::Arccosh: return a == 1 ? inf : 1 / std::sqrt(a * a - 1);
    case NodeCode::Arctanh:
    case NodeCode::Arccotanh: return 1 / fabs(1 - a * a);
    case NodeCode::Arcsech: return a == 1 ? inf : 1 / (a * std::sqrt(1 - a * a));
    case NodeCode::Arccosech: return 1 / (fabs(a) * std::sqrt(1 + a * a));
    case NodeCode::Exp2: return std::numbers::ln2 * fabs(value);
    case NodeCode::Exp10: return std::numbers::ln10 * fabs(value);
    case NodeCode::Erf: return 2 / std::sqrt(std::numbers::pi) * std::exp(-a * a);
    default: return kUnknown;  // fact, psi: from their values
    }
}

// How far g moves when a moves by its rounding, eps a_size, in units of eps: the larger change
// towards either side that g is defined on. It stands in for the slope's weight where the slope
// is infinite (the change then grows more slowly than the rounding: the square root of it at the
// square root's 0), and gives it for the functions without a slope of their own.
double spread_over_rounding(NodeCode code, double a, double value, double a_size)
{
    const double step = kEps * a_size;
    double largest = 0.0;
    for (const double side : {a + step, a - step}) {
        const double moved = function_value(code, side);
        if (std::isfinite(moved))
            largest = std::fmax(largest, std::fabs(moved - value));
    }
    return largest / kEps;
}

bool is_periodic(NodeCode code)
{
    switch (code) {
    case NodeCode::Sin:
    case NodeCode::Cos:
    case NodeCode::Tan:
    case NodeCode::Sec:
    case NodeCode::Cosec:
    case NodeCode::Cotan: return true;
    default: return false;
    }
}

// a^b moves by b a^(b - 1) per unit of a and by a^b ln(a) per unit of b.
double power_size(SizedValue a, SizedValue b, double value)
{
    double size = std::fabs(value);
    if (a.size > 0) {
        if (a.value != 0) {
            size += std::fabs(b.value * value / a.value) * a.size;
        } else if (b.value <= 1) {
            // At a base of 0 the change is the rounding raised to the exponent: linear for an
            // exponent of 1, more than linear below it.
            size += std::pow(kEps * a.size, b.value) / kEps;
        }
    }
    if (b.size > 0 && a.value > 0)
        size += std::fabs(value * std::log(a.value)) * b.size;
    return size;
}

class SizeWalk {
public:
    SizeWalk(ParseTree& tree, const clsParse& parser, const std::vector<double>& slot_sizes)
        : nodes_(tree.nodes.data()), parser_(parser), stamp_(parser.layout_stamp()), slot_sizes_(slot_sizes)
    {
    }

    SizedValue walk(int index)
    {
        ParseNode& node = nodes_[index];
        switch (node.arity) {
        case 0: return leaf(node);
        case 1: return sized_function(node.code, operand(node.child1));
        case 2: {
            const SizedValue a = operand(node.child1);
            return sized_operator(node.code, a, operand(node.child2));
        }
        case 3: {
            // Only the chosen branch is evaluated, so the other may hold what would fail; the
            // condition's value selects and adds nothing to the size.
            const SizedValue condition = walk(node.child1);
            if (!std::isfinite(condition.value))
                return {kUnknown, kUnknown};
            return condition.value != 0 ? walk(node.child2) : walk(node.child3);
        }
        default: return {0.0, 0.0};
        }
    }

private:
    // walk() with the leaves done in place: about half of all nodes are leaves.
    [[gnu::always_inline]] SizedValue operand(int index)
    {
        ParseNode& node = nodes_[index];
        return node.arity == 0 ? leaf(node) : walk(index);
    }

    [[gnu::always_inline]] SizedValue leaf(ParseNode& node) const
    {
        if (node.is_number)
            return {node.value, 0.0};
        // The slot is looked up once per table layout and cached in the leaf, as the evaluator does.
        if (node.slot_stamp != stamp_) {
            node.slot = parser_.find_slot(node.name);
            node.slot_stamp = stamp_;
        }
        const int slot = node.slot;
        if (slot < 0)
            return {kUnknown, kUnknown};
        return sized_variable(parser_.slot_value(slot), slot, slot_sizes_);
    }

    ParseNode* nodes_;
    const clsParse& parser_;
    const std::uint64_t stamp_;
    const std::vector<double>& slot_sizes_;
};

}  // namespace

SizedValue sized_function(NodeCode code, SizedValue a)
{
    if (code == NodeCode::Rand || !std::isfinite(a.value))
        return {kUnknown, kUnknown};
    const double value = function_value(code, a.value);
    if (!std::isfinite(value))
        return {kUnknown, kUnknown};
    // A periodic function of an argument so large that a change in its eighth digit spans a
    // radian is no measure of anything that can be solved for: no difference quotient resolves
    // it, nor any tolerance a solver sets (cos of 1e9 takes every value in [-1, 1] within a
    // millionth of its argument, and of 1e24 within its rounding).
    if (is_periodic(code) && kEighthDigit * a.size >= 1.0)
        return {value, kUnknown};
    double carried = 0.0;
    if (a.size > 0) {
        const double slope = function_slope(code, a.value, value);
        carried = std::isfinite(slope) ? slope * a.size : spread_over_rounding(code, a.value, value, a.size);
    }
    return {value, std::fabs(value) + carried};
}

SizedValue sized_operator(NodeCode code, SizedValue a, SizedValue b)
{
    switch (code) {
    case NodeCode::Add: return sized_arithmetic<NodeCode::Add>(a, b);
    case NodeCode::Subtract: return sized_arithmetic<NodeCode::Subtract>(a, b);
    case NodeCode::Multiply: return sized_arithmetic<NodeCode::Multiply>(a, b);
    case NodeCode::Divide: return sized_arithmetic<NodeCode::Divide>(a, b);
    default: break;
    }
    if (!std::isfinite(a.value) || !std::isfinite(b.value))
        return {kUnknown, kUnknown};
    const double value = operator_value(code, a.value, b.value);
    if (!std::isfinite(value))
        return {kUnknown, kUnknown};
    // Comparisons and logic give an exact 0 or 1.
    return {value, code == NodeCode::Power ? power_size(a, b, value) : std::fabs(value)};
}

SizedValue evaluate_with_term_size(ParseTree& tree, const clsParse& parser, const std::vector<double>& slot_sizes)
{
    return evaluate_with_term_size(tree, 1, parser, slot_sizes);
}

SizedValue evaluate_with_term_size(ParseTree& tree, int node, const clsParse& parser,
                                   const std::vector<double>& slot_sizes)
{
    return sized_result(SizeWalk(tree, parser, slot_sizes).walk(node));
}

}  // namespace kes
