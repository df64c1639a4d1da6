// The evaluator: the inner loop of every solver. It walks a parsed tree, switching on the codes
// resolved at parse time and reading variables by their cached slot. Failures are detected by
// explicit checks (C++ arithmetic gives inf/NaN silently) and recorded without throwing.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/SpecialFunctions.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"

namespace kes {

bool eval_error_reported = false;
std::string eval_error_message;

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

    double function(const ParseNode& node, int index, double x);
    double binary(const ParseNode& node, double a, double b);

    // Any inf or NaN left by a computation from finite operands is an overflow or an invalid
    // argument.
    double checked(double result)
    {
        if (std::isfinite(result)) {
            return result;
        }
        return arithmetic_failure(std::isnan(result) ? RuntimeError::kInvalidArgument
                                                     : RuntimeError::kOverflow);
    }

    [[gnu::cold, gnu::noinline]] double arithmetic_failure(int number)
    {
        return fail(number, RuntimeError::arithmetic_description(number));
    }

    // A refused argument: the message, a carriage return and the failing function's text.
    [[gnu::cold, gnu::noinline]] double domain_failure(const char* message, int index)
    {
        return fail(RuntimeError::kUserError, std::string(message) + "\r" + tree_to_string(tree_, index));
    }

    // A refused operation: the message, a carriage return and both operands' texts.
    [[gnu::cold, gnu::noinline]] double operator_failure(const char* message, const ParseNode& node, const char* op)
    {
        return fail(RuntimeError::kUserError, std::string(message) + "\r" + tree_to_string(tree_, node.child1) +
                                                  op + tree_to_string(tree_, node.child2));
    }

    [[gnu::noinline]] double special_function(NodeCode code, double x)
    {
        try {
            switch (code) {
            case NodeCode::Fact:
                return fact(x);
            case NodeCode::Erf:
                return erf(x);
            default:
                return psi(x);
            }
        } catch (const RuntimeError& error) {
            return fail(error.number(), error.description());
        }
    }

    // Records the first failure of a run; the failing node yields 0.
    [[gnu::cold, gnu::noinline]] double fail(int number, const std::string& description)
    {
        if (eval_error_reported) {
            return 0.0;
        }
        std::string message = number == RuntimeError::kUserError
                                  ? "Error: " + description
                                  : "Error " + std::to_string(number) + ": " + description;
        error_message_ = message;
        eval_error_message = std::move(message);
        eval_error_reported = true;
        return 0.0;
    }

    ParseTree& tree_;
    ParseNode* nodes_;
    clsParse& parser_;
    const std::uint64_t stamp_;
    std::string& error_message_;
};

double Evaluator::function(const ParseNode& node, int index, double x)
{
    constexpr double half_pi = std::numbers::pi / 2;
    switch (node.code) {
    case NodeCode::Sin:
        return std::sin(x);
    case NodeCode::Cos:
        return std::cos(x);
    case NodeCode::Tan:
        return std::tan(x);
    case NodeCode::Sec: {
        const double c = std::cos(x);
        return c == 0 ? arithmetic_failure(RuntimeError::kDivisionByZero) : checked(1 / c);
    }
    case NodeCode::Cosec: {
        const double s = std::sin(x);
        return s == 0 ? arithmetic_failure(RuntimeError::kDivisionByZero) : checked(1 / s);
    }
    case NodeCode::Cotan: {
        const double t = std::tan(x);
        return t == 0 ? arithmetic_failure(RuntimeError::kDivisionByZero) : checked(1 / t);
    }
    case NodeCode::Arcsin:
        return std::fabs(x) > 1 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::asin(x);
    case NodeCode::Arccos:
        return std::fabs(x) > 1 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::acos(x);
    case NodeCode::Arctan:
        return std::atan(x);
    case NodeCode::Arcsec:
        return std::fabs(x) < 1 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::acos(1 / x);
    case NodeCode::Arccosec:
        return std::fabs(x) < 1 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::asin(1 / x);
    case NodeCode::Arccotan:
        return half_pi - std::atan(x);
    case NodeCode::Ln:
        return x <= 0 ? domain_failure("ln() of negative number not allowed.", index) : std::log(x);
    case NodeCode::Log:
        return x <= 0 ? domain_failure("log() of negative number not allowed.", index) : std::log10(x);
    case NodeCode::Exp:
        return checked(std::exp(x));
    case NodeCode::Abs:
        return std::fabs(x);
    case NodeCode::Fix:
        return std::trunc(x);
    case NodeCode::Int:
        return std::floor(x);
    case NodeCode::Rand:
        return rand_value(x);
    case NodeCode::Sign:
        return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
    case NodeCode::Sqr:
        return x < 0 ? domain_failure("sqr() of negative number not allowed.", index) : std::sqrt(x);
    case NodeCode::Sqrt:
        return x < 0 ? domain_failure("sqrt() of negative number not allowed.", index) : std::sqrt(x);
    case NodeCode::Sinh:
        return checked(std::sinh(x));
    case NodeCode::Cosh:
        return checked(std::cosh(x));
    case NodeCode::Tanh:
        return std::tanh(x);
    case NodeCode::Sech:
        return 1 / std::cosh(x);  // cosh overflowing to inf gives the true limit 0
    case NodeCode::Cosech:
        return x == 0 ? arithmetic_failure(RuntimeError::kDivisionByZero) : checked(1 / std::sinh(x));
    case NodeCode::Coth:
        return x == 0 ? arithmetic_failure(RuntimeError::kDivisionByZero) : checked(1 / std::tanh(x));
    case NodeCode::Arcsinh:
        return std::asinh(x);
    case NodeCode::Arccosh:
        return x < 1 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::acosh(x);
    case NodeCode::Arctanh:
        if (x == 1) {
            return arithmetic_failure(RuntimeError::kDivisionByZero);
        }
        return std::fabs(x) >= 1 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::atanh(x);
    case NodeCode::Arcsech:
        if (x == 0) {
            return arithmetic_failure(RuntimeError::kDivisionByZero);
        }
        if (x < 0 || x > 1) {
            return arithmetic_failure(RuntimeError::kInvalidArgument);
        }
        return std::log1p(std::sqrt(1 - x * x)) - std::log(x);
    case NodeCode::Arccosech:
        return x == 0 ? arithmetic_failure(RuntimeError::kDivisionByZero) : checked(std::asinh(1 / x));
    case NodeCode::Arccotanh:
        if (x == 1) {
            return arithmetic_failure(RuntimeError::kDivisionByZero);
        }
        return std::fabs(x) <= 1 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::atanh(1 / x);
    case NodeCode::Exp2:
        return checked(std::exp2(x));
    case NodeCode::Exp10:
        return checked(std::pow(10.0, x));
    case NodeCode::Frac:
        return x - std::floor(x);
    case NodeCode::Cbrt:
        return x < 0 ? arithmetic_failure(RuntimeError::kInvalidArgument) : std::cbrt(x);
    case NodeCode::Round:
        return std::nearbyint(x);
    case NodeCode::Fact:
    case NodeCode::Erf:
    case NodeCode::Psi:
        return special_function(node.code, x);
    default:
        return 0.0;
    }
}

double Evaluator::binary(const ParseNode& node, double a, double b)
{
    switch (node.code) {
    case NodeCode::Add:
        return checked(a + b);
    case NodeCode::Subtract:
        return checked(a - b);
    case NodeCode::Multiply:
        return checked(a * b);
    case NodeCode::Divide:
        if (b == 0) {
            return operator_failure("Zero denominator not allowed.", node, " / ");
        }
        return checked(a / b);
    case NodeCode::Power:
        if (a < 0 && b != std::floor(b)) {
            return operator_failure("Fractional exponent with negative mantissa not allowed.", node, " ^ ");
        }
        if (a == 0 && b < 0) {
            return operator_failure("Negative exponent with zero mantissa not allowed. ", node, " ^ ");
        }
        // The square by one multiplication: much faster than pow and rounded the same.
        if (b == 2) {
            return checked(a * a);
        }
        return checked(std::pow(a, b));
    case NodeCode::Or:
        return (a != 0 || b != 0) ? 1.0 : 0.0;
    case NodeCode::And:
        return (a != 0 && b != 0) ? 1.0 : 0.0;
    case NodeCode::Greater:
        return a > b ? 1.0 : 0.0;
    case NodeCode::Less:
        return a < b ? 1.0 : 0.0;
    case NodeCode::GreaterEqual:
        return a >= b ? 1.0 : 0.0;
    case NodeCode::LessEqual:
        return a <= b ? 1.0 : 0.0;
    case NodeCode::Equal:
        return a == b ? 1.0 : 0.0;
    case NodeCode::NotEqual:
        return a != b ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

}  // namespace

double evaluate_tree(ParseTree& nodes, int node, clsParse& parser, std::string& error_message)
{
    if (eval_error_reported || node < 1 || node > kMaxNodes) {
        return 0.0;
    }
    return Evaluator(nodes, parser, error_message).eval(node);
}

}  // namespace kes
