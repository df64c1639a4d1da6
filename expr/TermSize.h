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

}  // namespace kes
