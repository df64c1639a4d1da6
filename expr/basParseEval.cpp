// The evaluator: the inner loop of every solver. It walks a parsed tree, switching on the codes
// resolved at parse time and reading variables by their cached slot. Failures are detected by
// explicit checks (C++ arithmetic gives inf/NaN silently) and recorded without throwing.

#include <cstdint>
#include <string>

#include "expr/EvalOps.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"

namespace kes {

bool eval_error_reported = false;
std::string eval_error_message;
std::vector<NamedValue> eval_error_values;

namespace {

class Evaluator {
public:
    Evaluator(ParseTree& tree, clsParse& parser, std::string& error_message)
        : tree_(tree), nodes_(tree.nodes.data()), parser_(parser), stamp_(parser.layout_stamp()),
          error_message_(error_message)
    {
    }

    double eval(int index)
    {
        if (eval_error_reported) {
            return 0.0;
        }
        ParseNode& node = nodes_[index];
        switch (node.arity) {
        case 0:
            return leaf(node);
        case 1:
            return function(node, index, operand(node.child1));
        case 2: {
            const double a = operand(node.child1);
            const double b = operand(node.child2);
            return binary(node, a, b);
        }
        case 3:
            // Only the chosen branch runs, so the other may hold what would fail.
            return operand(node.child1) != 0 ? operand(node.child2) : operand(node.child3);
        default:
            return 0.0;
        }
    }

private:
    // eval() with the leaves done in place: about half of all nodes are leaves.
    [[gnu::always_inline]] double operand(int index)
    {
        ParseNode& node = nodes_[index];
        if (node.arity != 0) {
            return eval(index);
        }
        return eval_error_reported ? 0.0 : leaf(node);
    }

    [[gnu::always_inline]] double leaf(ParseNode& node)
    {
        if (node.is_number) {
            return node.value;
        }
        if (node.slot_stamp != stamp_) [[unlikely]] {
            resolve(node);
        }
        if (node.slot < 0) [[unlikely]] {
            return missing_variable(node);
        }
        return parser_.slot_value(node.slot);
    }

    [[gnu::cold, gnu::noinline]] double missing_variable(const ParseNode& node)
    {
        return fail(RuntimeError::kUserError, "Variable " + node.name + " is empty");
    }

    // Looks the name up once per table layout.
    [[gnu::noinline]] void resolve(ParseNode& node)
    {
        node.slot = parser_.find_slot(node.name);
        node.slot_stamp = stamp_;
    }

    // What a refusal does during the walk: record it (first failure only) and yield 0.
    struct Failures {
        Evaluator& evaluator;
        const ParseNode& node;
        int index;

        double arithmetic(int number) { return evaluator.arithmetic_failure(number); }
        double refused(const char* message) { return evaluator.domain_failure(message, index); }
        double refused_operands(const char* message, const char* op)
        {
            return evaluator.operator_failure(message, node, op);
        }
        double raised(const RuntimeError& error) { return evaluator.fail(error.number(), error.description()); }
    };

    double function(const ParseNode& node, int index, double x)
    {
        Failures failures{*this, node, index};
        return eval_ops::apply_function(node.code, x, failures);
    }

    double binary(const ParseNode& node, double a, double b)
    {
        Failures failures{*this, node, 0};
        return eval_ops::apply_operator(node.code, a, b, failures);
    }

    [[gnu::cold, gnu::noinline]] double arithmetic_failure(int number)
    {
        return fail(number, RuntimeError::arithmetic_description(number));
    }

    [[gnu::cold, gnu::noinline]] double domain_failure(const char* message, int index)
    {
        return fail(RuntimeError::kUserError, eval_ops::refusal_text(message, tree_, index));
    }

    [[gnu::cold, gnu::noinline]] double operator_failure(const char* message, const ParseNode& node, const char* op)
    {
        return fail(RuntimeError::kUserError, eval_ops::operands_refusal_text(message, tree_, node, op));
    }

    double fail(int number, const std::string& description)
    {
        eval_ops::record_failure(number, description, error_message_, &parser_);
        return 0.0;
    }

    ParseTree& tree_;
    ParseNode* nodes_;
    clsParse& parser_;
    const std::uint64_t stamp_;
    std::string& error_message_;
};

}  // namespace

namespace eval_ops {

std::string refusal_text(const char* message, const ParseTree& tree, int node)
{
    return std::string(message) + "\r" + tree_to_string(tree, node);
}

std::string operands_refusal_text(const char* message, const ParseTree& tree, const ParseNode& node, const char* op)
{
    return std::string(message) + "\r" + tree_to_string(tree, node.child1) + op + tree_to_string(tree, node.child2);
}

void record_failure(int number, const std::string& description, std::string& error_message, const clsParse* table)
{
    if (eval_error_reported) {
        return;
    }
    eval_error_values.clear();
    if (table) {
        std::vector<std::string> names;
        table->get_all_vars(names);
        for (int i = 1; i <= table->count_variables(); ++i) {
            bool found = false;
            const double value = table->get_var(names[static_cast<std::size_t>(i)], found);
            eval_error_values.push_back({names[static_cast<std::size_t>(i)], value});
        }
    }
    std::string message = number == RuntimeError::kUserError
                              ? "Error: " + description
                              : "Error " + std::to_string(number) + ": " + description;
    error_message = message;
    eval_error_message = std::move(message);
    eval_error_reported = true;
}

}  // namespace eval_ops

double evaluate_tree(ParseTree& nodes, int node, clsParse& parser, std::string& error_message)
{
    if (eval_error_reported || node < 1 || node > kMaxNodes) {
        return 0.0;
    }
    return Evaluator(nodes, parser, error_message).eval(node);
}

bool is_overflow_message(const std::string& message)
{
    return message.rfind("Error " + std::to_string(RuntimeError::kOverflow) + ":", 0) == 0;
}

}  // namespace kes
