#include "expr/PoleFactors.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

namespace kes {

namespace {

using Form = PoleFactor::Form;

bool reads_a_variable(const ParseTree& tree, int node)
{
    return any_variable(tree, node, [](const std::string&) { return true; });
}

bool is_number_leaf(const ParseTree& tree, int node)
{
    const ParseNode& at = tree.nodes[node];
    return at.arity == 0 && at.is_number;
}

// The pole factors found so far, with the text of each for telling a repeated one.
class FactorList {
public:
    FactorList(ParseTree& tree, std::vector<PoleFactor>& factors) : tree_(tree), factors_(factors)
    {
        for (const PoleFactor& factor : factors_)
            texts_.push_back(text_of(*factor.tree, factor.node, factor.form));
    }

    // The factors of the sub-tree at node, read in form: those of its parts where its sign follows
    // from theirs.
    void add_factors(int node, Form form)
    {
        if (node < 1 || node > kMaxNodes || !reads_a_variable(tree_, node))
            return;
        const ParseNode& at = tree_.nodes[node];
        if (form == Form::value) {
            if (at.arity == 2 && (at.code == NodeCode::Multiply || at.code == NodeCode::Divide)) {
                add_factors(at.child1, form);
                add_factors(at.child2, form);
                return;
            }
            if (at.arity == 2 && at.code == NodeCode::Power && is_number_leaf(tree_, at.child2)) {
                add_factors(at.child1, form);
                return;
            }
            if (at.arity == 2 && at.code == NodeCode::Subtract && is_number_leaf(tree_, at.child1) &&
                tree_.nodes[at.child1].value == 0.0) {
                add_factors(at.child2, form);  // a negation
                return;
            }
            if (at.arity == 1 && (at.code == NodeCode::Sqrt || at.code == NodeCode::Sqr ||
                                  at.code == NodeCode::Cbrt || at.code == NodeCode::Abs)) {
                add_factors(at.child1, form);
                return;
            }
        }
        std::string text = text_of(tree_, node, form);
        for (const std::string& known : texts_)
            if (known == text)
                return;
        texts_.push_back(std::move(text));
        factors_.push_back({&tree_, node, form});
    }

    // Every pole factor of the sub-tree at node.
    void add_pole_factors(int node)
    {
        if (node < 1 || node > kMaxNodes)
            return;
        const ParseNode& at = tree_.nodes[node];
        if (at.arity == 2 && at.code == NodeCode::Divide)
            add_factors(at.child2, Form::value);
        if (at.arity == 2 && at.code == NodeCode::Power) {
            const ParseNode& exponent = tree_.nodes[at.child2];
            const bool positive_whole = exponent.arity == 0 && exponent.is_number && exponent.value > 0.0 &&
                                        exponent.value == std::floor(exponent.value);
            if (!positive_whole)
                add_factors(at.child1, Form::value);
        }
        if (at.arity == 1 && function_pole_form(at.code) != Form::none)
            add_factors(at.child1, function_pole_form(at.code));
        if (at.arity >= 1)
            add_pole_factors(at.child1);
        if (at.arity >= 2)
            add_pole_factors(at.child2);
        if (at.arity >= 3)
            add_pole_factors(at.child3);
    }

private:
    static std::string text_of(const ParseTree& tree, int node, Form form)
    {
        return std::to_string(static_cast<int>(form)) + tree_to_string(tree, node);
    }

    ParseTree& tree_;
    std::vector<PoleFactor>& factors_;
    std::vector<std::string> texts_;
};

}  // namespace

void add_pole_factors(ParseTree& tree, std::vector<PoleFactor>& factors)
{
    FactorList(tree, factors).add_pole_factors(1);
}

bool first_pole_value_between(const PoleFactor& factor, double near, double far, double& at)
{
    // Beyond near, and up to far itself.
    const auto between = [&](double value) { return (near < value && value <= far) || (far <= value && value < near); };
    const auto first_of = [&](std::initializer_list<double> values) {
        bool found = false;
        for (const double value : values) {
            if (between(value) && (!found || std::fabs(value - near) < std::fabs(at - near))) {
                at = value;
                found = true;
            }
        }
        return found;
    };
    if (!std::isfinite(near) || !std::isfinite(far))
        return false;
    switch (factor.form) {
    case Form::none: return false;
    case Form::value: return first_of({0.0});
    case Form::above_one: return first_of({1.0});
    case Form::unit_edge: return first_of({-1.0, 1.0});
    case Form::cosine:
    case Form::sine: {
        // The zeros of the cosine are the odd multiples of pi/2, those of the sine the multiples
        // of pi: the first beyond near, towards far.
        const double offset = factor.form == Form::cosine ? std::numbers::pi / 2 : 0.0;
        const double turns = (near - offset) / std::numbers::pi;
        const double k = far > near ? std::floor(turns) + 1.0 : std::ceil(turns) - 1.0;
        at = offset + k * std::numbers::pi;
        return between(at);
    }
    case Form::whole_non_positive: {
        // The first whole number beyond near, towards far; none lies above 0.
        at = std::min(far > near ? std::floor(near) + 1.0 : std::ceil(near) - 1.0, 0.0);
        return between(at);
    }
    }
    return false;
}

bool at_a_pole_value(const PoleFactor& factor, double value)
{
    switch (factor.form) {
    case Form::none: return false;
    case Form::value: return value == 0.0;
    case Form::above_one: return value == 1.0;
    case Form::unit_edge: return value == 1.0 || value == -1.0;
    case Form::sine: return value == 0.0;  // the only multiple of pi a double holds
    case Form::cosine: return false;       // no odd multiple of pi/2 is a double
    case Form::whole_non_positive: return value <= 0.0 && value == std::floor(value);
    }
    return false;
}

}  // namespace kes
