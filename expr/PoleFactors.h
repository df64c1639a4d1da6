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
    enum class Form : std::uint8_t {
        value,      // its own value: a divisor, a logarithm's or root's argument, a negative power's base
        cosine,     // the cosine of its value: the argument of tan or sec
        sine,       // the sine of its value: the argument of cotan or cosec
        unit_edge,  // 1 - value^2: the argument of arctanh, arccotanh and the inverse sines and cosines
        above_one,  // value - 1: the argument of arccosh
        whole_non_positive,  // its value reaching 0, -1, -2, ...: the argument of psi
    };
    ParseTree* tree = nullptr;
    int node = 0;
    Form form = Form::value;
};

// Appends the pole factors of tree (root at node 1) that factors does not hold yet: the divisor of
// every division; the base of every power whose exponent is not a positive whole number; the
// argument of every logarithm, root, cotan, cosec, coth, cosech, arcsech and arccosech; the cosine
// of the argument of tan and sec; the edges of the inverse trigonometric and hyperbolic functions;
// the argument of psi, whose poles are the whole numbers up to 0.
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
