#pragma once

// What each function and operator of the equation language computes and when it refuses,
// written once for every way an equation is evaluated (the tree walk, the compiled program and
// its constant folding), so that they agree bit for bit and fail with the same messages.
//
// A refusal is handed to a Failures object, which decides what it does: record the failure and
// go on with 0, stop the evaluation, or merely note that a fold did not succeed. It provides
//   double arithmetic(int number);                       // checked arithmetic: 5, 6 or 11
//   double refused(const char* message);                 // a function's argument is refused
//   double refused_operands(const char* message, const char* op);  // an operator's operands
//   double raised(const RuntimeError& error);            // fact, erf or psi raised an error
// each returning the value the refused node yields.

#include <cmath>
#include <numbers>
#include <string>

#include "expr/ExpCore.h"
#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/SpecialFunctions.h"
#include "expr/basParse.h"

namespace kes {
class clsParse;
}

namespace kes::eval_ops {

// Records the first failure of a run in error_message and the shared evaluation error state: a
// user error (8888) reads "Error: " and the description, any other "Error <number>: " and it.
// Does nothing while a failure is already recorded.
// The variables of table, when given, are kept with their values in eval_error_values.
void record_failure(int number, const std::string& description, std::string& error_message,
                    const clsParse* table = nullptr);

// The description of a refused function argument: the message, a carriage return and the
// failing function's text.
std::string refusal_text(const char* message, const ParseTree& tree, int node);

// The description of a refused operation: the message, a carriage return and both operands'
// texts around op.
std::string operands_refusal_text(const char* message, const ParseTree& tree, const ParseNode& node, const char* op);

// Every function and operator code, for code that handles each of them in its own case.
#define KES_FUNCTION_CODES(X)                                                                      \
    X(Sin) X(Cos) X(Tan) X(Sec) X(Cosec) X(Cotan) X(Arcsin) X(Arccos) X(Arctan) X(Arcsec)          \
    X(Arccosec) X(Arccotan) X(Ln) X(Exp) X(Log) X(Abs) X(Fix) X(Int) X(Rand) X(Sign) X(Sqr)        \
    X(Sqrt) X(Sinh) X(Cosh) X(Tanh) X(Sech) X(Cosech) X(Coth) X(Arcsinh) X(Arccosh) X(Arctanh)     \
    X(Arcsech) X(Arccosech) X(Arccotanh) X(Exp2) X(Exp10) X(Frac) X(Fact) X(Cbrt) X(Round) X(Erf)  \
    X(Psi)
#define KES_OPERATOR_CODES(X)                                                                      \
    X(Add) X(Subtract) X(Multiply) X(Divide) X(Power) X(Or) X(And) X(Greater) X(Less)              \
    X(GreaterEqual) X(LessEqual) X(Equal) X(NotEqual)

// Any inf or NaN left by a computation is an overflow or an invalid argument. x - x is 0 for
// every finite x and NaN for the others, so the test is one subtraction and one comparison with
// no constant to load: it runs after nearly every operation of every evaluation.
template <typename Failures>
[[gnu::always_inline]] inline double checked(double result, Failures& failures)
{
    const double difference = result - result;
    if (difference == difference) [[likely]] {
        return result;
    }
    return failures.arithmetic(std::isnan(result) ? RuntimeError::kInvalidArgument : RuntimeError::kOverflow);
}

// The three functions that report their failures by raising; kept out of line, as the handler
// would only weigh down the code around each call.
template <typename Failures>
[[gnu::noinline]] double special_function(NodeCode code, double x, Failures& failures)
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
        return failures.raised(error);
    }
}

// The function named by code at x; an unknown code gives 0. Inlined, so that a caller passing
// a constant code keeps only that function's case.
template <typename Failures>
[[gnu::always_inline]] inline double apply_function(NodeCode code, double x, Failures& failures)
{
    constexpr double half_pi = std::numbers::pi / 2;
    const auto arithmetic = [&](int number) { return failures.arithmetic(number); };
    switch (code) {
    case NodeCode::Sin:
        return std::sin(x);
    case NodeCode::Cos:
        return std::cos(x);
    case NodeCode::Tan:
        return std::tan(x);
    case NodeCode::Sec: {
        const double c = std::cos(x);
        return c == 0 ? arithmetic(RuntimeError::kDivisionByZero) : checked(1 / c, failures);
    }
    case NodeCode::Cosec: {
        const double s = std::sin(x);
        return s == 0 ? arithmetic(RuntimeError::kDivisionByZero) : checked(1 / s, failures);
    }
    case NodeCode::Cotan: {
        const double t = std::tan(x);
        return t == 0 ? arithmetic(RuntimeError::kDivisionByZero) : checked(1 / t, failures);
    }
    case NodeCode::Arcsin:
        return std::fabs(x) > 1 ? arithmetic(RuntimeError::kInvalidArgument) : std::asin(x);
    case NodeCode::Arccos:
        return std::fabs(x) > 1 ? arithmetic(RuntimeError::kInvalidArgument) : std::acos(x);
    case NodeCode::Arctan:
        return std::atan(x);
    case NodeCode::Arcsec:
        return std::fabs(x) < 1 ? arithmetic(RuntimeError::kInvalidArgument) : std::acos(1 / x);
    case NodeCode::Arccosec:
        return std::fabs(x) < 1 ? arithmetic(RuntimeError::kInvalidArgument) : std::asin(1 / x);
    case NodeCode::Arccotan:
        return half_pi - std::atan(x);
    case NodeCode::Ln:
        return x <= 0 ? failures.refused("ln() of negative number not allowed.") : std::log(x);
    case NodeCode::Log:
        return x <= 0 ? failures.refused("log() of negative number not allowed.") : std::log10(x);
    case NodeCode::Exp:
        return checked(exp_value(x), failures);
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
        return x < 0 ? failures.refused("sqr() of negative number not allowed.") : std::sqrt(x);
    case NodeCode::Sqrt:
        return x < 0 ? failures.refused("sqrt() of negative number not allowed.") : std::sqrt(x);
    case NodeCode::Sinh:
        return checked(std::sinh(x), failures);
    case NodeCode::Cosh:
        return checked(std::cosh(x), failures);
    case NodeCode::Tanh:
        return std::tanh(x);
    case NodeCode::Sech:
        return 1 / std::cosh(x);  // cosh overflowing to inf gives the true limit 0
    case NodeCode::Cosech:
        return x == 0 ? arithmetic(RuntimeError::kDivisionByZero) : checked(1 / std::sinh(x), failures);
    case NodeCode::Coth:
        return x == 0 ? arithmetic(RuntimeError::kDivisionByZero) : checked(1 / std::tanh(x), failures);
    case NodeCode::Arcsinh:
        return std::asinh(x);
    case NodeCode::Arccosh:
        return x < 1 ? arithmetic(RuntimeError::kInvalidArgument) : std::acosh(x);
    case NodeCode::Arctanh:
        if (x == 1) {
            return arithmetic(RuntimeError::kDivisionByZero);
        }
        return std::fabs(x) >= 1 ? arithmetic(RuntimeError::kInvalidArgument) : std::atanh(x);
    case NodeCode::Arcsech:
        if (x == 0) {
            return arithmetic(RuntimeError::kDivisionByZero);
        }
        if (x < 0 || x > 1) {
            return arithmetic(RuntimeError::kInvalidArgument);
        }
        return std::log1p(std::sqrt(1 - x * x)) - std::log(x);
    case NodeCode::Arccosech:
        return x == 0 ? arithmetic(RuntimeError::kDivisionByZero) : checked(std::asinh(1 / x), failures);
    case NodeCode::Arccotanh:
        if (x == 1) {
            return arithmetic(RuntimeError::kDivisionByZero);
        }
        return std::fabs(x) <= 1 ? arithmetic(RuntimeError::kInvalidArgument) : std::atanh(1 / x);
    case NodeCode::Exp2:
        return checked(std::exp2(x), failures);
    case NodeCode::Exp10:
        return checked(std::pow(10.0, x), failures);
    case NodeCode::Frac:
        return x - std::floor(x);
    case NodeCode::Cbrt:
        return x < 0 ? arithmetic(RuntimeError::kInvalidArgument) : std::cbrt(x);
    case NodeCode::Round:
        return std::nearbyint(x);
    case NodeCode::Fact:
    case NodeCode::Erf:
    case NodeCode::Psi:
        return special_function(code, x, failures);
    default:
        return 0.0;
    }
}

// a ^ b as the language defines it; whole tells whether b is a whole number (a caller with a
// constant exponent knows it beforehand). The square is one multiplication: much faster than
// pow and rounded the same.
template <typename Failures>
[[gnu::always_inline]] inline double power(double a, double b, bool whole, Failures& failures)
{
    if (a < 0 && !whole) {
        return failures.refused_operands("Fractional exponent with negative mantissa not allowed.", " ^ ");
    }
    if (a == 0 && b < 0) {
        return failures.refused_operands("Negative exponent with zero mantissa not allowed. ", " ^ ");
    }
    if (b == 2) {
        return checked(a * a, failures);
    }
    return checked(std::pow(a, b), failures);
}

// The operator named by code on a and b; an unknown code gives 0. Inlined as apply_function.
template <typename Failures>
[[gnu::always_inline]] inline double apply_operator(NodeCode code, double a, double b, Failures& failures)
{
    switch (code) {
    case NodeCode::Add:
        return checked(a + b, failures);
    case NodeCode::Subtract:
        return checked(a - b, failures);
    case NodeCode::Multiply:
        return checked(a * b, failures);
    case NodeCode::Divide:
        if (b == 0) {
            return failures.refused_operands("Zero denominator not allowed.", " / ");
        }
        return checked(a / b, failures);
    case NodeCode::Power:
        return power(a, b, b == std::floor(b), failures);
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

}  // namespace kes::eval_ops
