#pragma once

// The size of the terms an expression's value is made of: a running bound, carried beside each
// value of a walk of the tree, of the magnitudes the evaluation added, subtracted, multiplied and
// passed through functions. A value computed as a difference of terms of 1e22 is rounded by units
// of 1e22, however small the difference; a value whose terms are 1e-9 is rounded by units of
// 1e-9. A verdict that asks whether a value is zero (a residual of an equation) compares it with
// this size, never with an absolute number, so that an equation rewritten in other units is
// judged alike.
//
// The size bounds the first-order effect of rounding each variable's value and each operation's
// result by one unit, in units of that rounding (so that the value's rounding is about eps times
// the size): a typed number is exact, a variable carries its own magnitude (or the size given for
// it), and each operation adds the magnitude of its result and passes on its operands' sizes
// weighted by how strongly it depends on them: a + b and a - b carry S(a) + S(b), a b carries
// |a| S(b) + S(a) |b|, a function g carries |g'(a)| S(a). Where g is not differentiable at a (the
// square root at 0), the spread of g over a's rounding stands in for the derivative's weight.
// The size is never below the value's own magnitude.

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "expr/basParse.h"
#include "expr/clsParse.h"

namespace kes {

struct SizedValue {
    double value = 0.0;
    // The size of the terms, in the units of value; NaN where it cannot be known (an evaluation
    // that fails, or draws a random number, which a side evaluation must not do).
    double size = 0.0;
};

// The value of tree (root at node 1) at the values parser's table holds, with the size of its
// terms. slot_sizes, when it has an element for a variable's slot that is not NaN, gives the size
// that variable carries (an intermediate variable's own term size); otherwise a variable carries
// its magnitude. Nothing is recorded: the evaluator's failure state, the table and the random
// sequence are left as they are. A variable leaf caches its slot in the table, as the evaluator's
// walk does; nothing else of the tree changes.
SizedValue evaluate_with_term_size(ParseTree& tree, const clsParse& parser, const std::vector<double>& slot_sizes);

// The same for the sub-expression at node (what lies below it): a factor of a larger expression.
SizedValue evaluate_with_term_size(ParseTree& tree, int node, const clsParse& parser,
                                   const std::vector<double>& slot_sizes);

// ---- The walk node by node, for an evaluation that computes the same nodes in its own order (a
// compiled program, expr/ExprProgram.h): the same sizes to the bit.

// g(a) and a (operator) b with the sizes of their terms, as the walk computes them at a node. A
// value that is not finite (an evaluation that fails) gives NaN for both, and so does every node
// above it; a random number is never drawn.
SizedValue sized_function(NodeCode code, SizedValue a);
SizedValue sized_operator(NodeCode code, SizedValue a, SizedValue b);

// sized_operator for the four arithmetic operators, which make most nodes of most equations: in
// line, for an evaluation that knows the operator beforehand.
template <NodeCode code>
[[gnu::always_inline]] inline SizedValue sized_arithmetic(SizedValue a, SizedValue b)
{
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    SizedValue result;
    if constexpr (code == NodeCode::Add) {
        result.value = a.value + b.value;
        result.size = a.size + b.size + std::fabs(result.value);
    } else if constexpr (code == NodeCode::Subtract) {
        result.value = a.value - b.value;
        result.size = a.size + b.size + std::fabs(result.value);
    } else if constexpr (code == NodeCode::Multiply) {
        result.value = a.value * b.value;
        result.size = std::fabs(a.value) * b.size + a.size * std::fabs(b.value) + std::fabs(result.value);
    } else {
        static_assert(code == NodeCode::Divide);
        if (b.value == 0)
            return {unknown, unknown};
        result.value = a.value / b.value;
        result.size = (a.size + std::fabs(result.value) * b.size) / std::fabs(b.value) + std::fabs(result.value);
    }
    // A value that is not finite (a failure below) makes every value above it so too.
    if (!std::isfinite(result.value))
        return {unknown, unknown};
    return result;
}

// A variable holding value in table slot `slot`: the size slot_sizes gives it where that is not
// NaN, its magnitude otherwise.
inline SizedValue sized_variable(double value, int slot, const std::vector<double>& slot_sizes)
{
    const auto index = static_cast<std::size_t>(slot);
    if (index < slot_sizes.size() && !std::isnan(slot_sizes[index]))
        return {value, slot_sizes[index]};
    return {value, std::fabs(value)};
}

// A whole expression's value and size as the walk returns them: the size cannot be known (NaN)
// where either is not finite.
inline SizedValue sized_result(SizedValue walked)
{
    if (!std::isfinite(walked.value) || !std::isfinite(walked.size))
        return {walked.value, std::numeric_limits<double>::quiet_NaN()};
    return walked;
}

}  // namespace kes
