#pragma once

// Where an expression can rise without bound or leave its domain: its pole factors, the
// sub-expressions whose change of sign marks such a place. A search that steps across one may land
// on a value that no path along which the expression stays finite leads to.

#include <cstdint>
#include <vector>

#include "expr/basParse.h"

namespace kes {

// A sub-expression of a tree (the node and what lies below it) read in a form whose sign changes
// where the tree has a pole or the edge of its domain.
struct PoleFactor {
    // Never PoleForm::none. A divisor, a negative power's base and the argument of every function
    // whose entry says PoleForm::value are read as their own value.
    using Form = PoleForm;
    ParseTree* tree = nullptr;
    int node = 0;
    Form form = Form::value;
};

// Appends the pole factors of tree (root at node 1) that factors does not hold yet: the divisor of
// every division; the base of every power whose exponent is not a positive whole number; the
// argument of every function, in the form its entry in function_entries gives (expr/basParse.h).
// A factor is split where its sign follows from its parts' (a product, a quotient, a power, a
// root, abs, a negation); parts that read no variable never change sign and are left out. Both
// branches of a conditional count.
void add_pole_factors(ParseTree& tree, std::vector<PoleFactor>& factors);

// Where a factor whose sub-expression takes the value near at one end of a path and far at the
// other marks a pole or an edge on the way: the value beyond near and up to far (far itself
// included), nearest to near, at which it does (0 for a divisor, the next odd multiple of pi/2
// for tan's argument, the next multiple of pi for cotan's, 1 or -1 for the inverse sines', the
// next whole number up to 0 for psi's...);
// false where there is none.
// Along a path over which the sub-expression changes monotonically, the first pole or edge met.
bool first_pole_value_between(const PoleFactor& factor, double near, double far, double& at);

// Whether a factor whose sub-expression takes the value `value` stands exactly on a pole or an
// edge (a divisor of exactly 0, psi's argument a whole number up to 0...): there a pole and a 0/0
// with a finite limit fail to evaluate alike, so the failure tells neither.
bool at_a_pole_value(const PoleFactor& factor, double value);

}  // namespace kes
