#pragma once

// The code of a compiled program as its compiler leaves it, before it is laid out for a run:
// what the point-by-point interpreter and the column form (expr/ExprProgram.h) are both built
// from. Internal to the expression engine.

#include "expr/EvalOps.h"

namespace kes::program_code {

// The operations of a program: one per function and operator, then the program's own. Most come
// in forms that take an operand from the register holding the previous instruction's result
// (_acc for the only operand, _acc_a and _acc_b for the first and second) instead of memory, so
// that a chain of dependent operations does not wait for each result to make the round trip
// through memory. A form's code is its plain operation's plus 1 (_acc, _acc_a) or 2 (_acc_b).
enum Op : int {
#define KES_FUNCTION_OPS(code) op_##code, op_##code##_acc,
#define KES_OPERATOR_OPS(code) op_##code, op_##code##_acc_a, op_##code##_acc_b,
    KES_FUNCTION_CODES(KES_FUNCTION_OPS) KES_OPERATOR_CODES(KES_OPERATOR_OPS)
#undef KES_FUNCTION_OPS
#undef KES_OPERATOR_OPS
    op_Square, op_Square_acc,                           // a ^ 2 with the exponent a constant 2
    op_PowerWhole, op_PowerWhole_acc,                   // a ^ b with b a constant whole number
    op_PowerFractional, op_PowerFractional_acc,         // a ^ b with b any other constant
    op_Move, op_Move_acc,                               // result = a
    op_JumpIfZero, op_JumpIfZero_acc,                   // go on at target when a is 0
    op_Jump,                                            // go on at target
    op_Missing,  // a variable the table does not hold: fails when reached
    op_End,
};

// Where a value is kept: a slot of the variable table, a constant, a temporary register, or the
// register of a step's value.
enum class Kind { None, Slot, Constant, Temp, Output };
struct Ref {
    Kind kind = Kind::None;
    int index = 0;
    bool operator==(const Ref&) const = default;
};

// One instruction in its plain form (never an _acc form).
struct Line {
    Op op;
    Ref a, b, result;
    int target;  // jumps: index of the line to go on at
};

// What a refusal does where only whether one came matters (a constant fold, a point of a
// column): it is noted and the node yields 0.
struct RefusalNote {
    bool failed = false;

    double arithmetic(int) { return refuse(); }
    double refused(const char*) { return refuse(); }
    double refused_operands(const char*, const char*) { return refuse(); }
    double raised(const RuntimeError&) { return refuse(); }
    double refuse()
    {
        failed = true;
        return 0.0;
    }
};

}  // namespace kes::program_code
