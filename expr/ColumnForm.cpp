#include "expr/ColumnForm.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "expr/EvalOps.h"
#include "expr/ExpCore.h"

namespace kes {

using namespace program_code;

namespace {

// Tells GCC that a loop's iterations are independent, so that it makes vector instructions of
// the loop without testing first whether its arrays overlap.
#if defined(__GNUC__) && !defined(__clang__)
#define KES_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#else
#define KES_INDEPENDENT_ITERATIONS
#endif

// The roles three of the program's operations take in the column form.
constexpr Op kSplit = op_JumpIfZero;
constexpr Op kElse = op_Jump;
constexpr Op kJoin = op_End;

}  // namespace

std::unique_ptr<ColumnForm> ColumnForm::build(const std::vector<Line>& lines, const std::vector<double>& constants,
                                              int temps, Ref value)
{
    for (const Line& line : lines) {
        if (line.op == op_Rand) {
            return nullptr;
        }
    }
    std::unique_ptr<ColumnForm> form(new ColumnForm());
    const int temps_at = static_cast<int>(constants.size());
    const int value_at = temps_at + temps;
    form->first_slot_ = value_at + 1;
    std::unordered_map<int, int> slot_registers;
    const auto reg = [&](const Ref& ref) {
        switch (ref.kind) {
        case Kind::Constant:
            return ref.index;
        case Kind::Temp:
            return temps_at + ref.index;
        case Kind::Output:
            return value_at;
        case Kind::Slot: {
            const auto [it, added] = slot_registers.emplace(ref.index, form->first_slot_ + static_cast<int>(slot_registers.size()));
            if (added) {
                form->slots_.push_back(ref.index);
            }
            return it->second;
        }
        default:
            return -1;
        }
    };

    // Conditionals open at the line being read, innermost last, with the line each one ends at
    // (-1 until its jump to the end is read).
    struct Open {
        int conditional;
        std::size_t split;
        std::size_t otherwise = 0;
        int end = -1;
    };
    std::vector<Open> open;
    int conditionals = 0;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        while (!open.empty() && open.back().end == static_cast<int>(at)) {
            form->code_[open.back().otherwise].skip = form->code_.size();
            form->code_.push_back({kJoin, -1, -1, -1, open.back().conditional, 0});
            open.pop_back();
        }
        const Line& line = lines[at];
        switch (line.op) {
        case op_JumpIfZero:
            open.push_back({conditionals, form->code_.size()});
            form->code_.push_back({kSplit, reg(line.a), -1, -1, conditionals++, 0});
            break;
        case op_Jump:
            form->code_[open.back().split].skip = form->code_.size();
            open.back().otherwise = form->code_.size();
            open.back().end = line.target;
            form->code_.push_back({kElse, -1, -1, -1, open.back().conditional, 0});
            break;
        case op_End:
            break;
        default:
            form->code_.push_back({line.op, reg(line.a), reg(line.b), reg(line.result), -1, 0});
            break;
        }
    }
    form->value_ = reg(value);

    form->registers_.resize(static_cast<std::size_t>(form->first_slot_) + form->slots_.size());
    form->constants_ = constants.size();
    for (std::size_t k = 0; k < constants.size(); ++k) {
        form->registers_[k].value = constants[k];
    }
    form->conditionals_.resize(static_cast<std::size_t>(conditionals));
    form->rename_registers();
    form->find_dependencies();
    return form;
}

// The program reuses its temporaries; outside conditionals each write here gets a register of its
// own, so that a value kept from the evaluation before is not overwritten by a later one.
void ColumnForm::rename_registers()
{
    std::vector<int> current(registers_.size());
    for (std::size_t r = 0; r < current.size(); ++r) {
        current[r] = static_cast<int>(r);
    }
    const auto now = [&](int reg) { return reg >= 0 ? current[static_cast<std::size_t>(reg)] : reg; };
    int depth = 0;
    for (Instruction& in : code_) {
        in.a = now(in.a);
        if (in.op == kSplit) {
            ++depth;
            continue;
        }
        if (in.op == kJoin) {
            --depth;
            continue;
        }
        if (in.op == kElse) {
            continue;
        }
        in.b = now(in.b);
        const bool written = in.result >= static_cast<int>(constants_) && in.result < first_slot_;
        if (depth == 0 && written) {
            current[static_cast<std::size_t>(in.result)] = static_cast<int>(registers_.size());
            registers_.emplace_back();
        }
        in.result = now(in.result);
    }
    value_ = now(value_);
}

void ColumnForm::find_dependencies()
{
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    std::vector<std::uint64_t> by_register(registers_.size(), 0);
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        by_register[static_cast<std::size_t>(first_slot_) + k] = k < 64 ? std::uint64_t{1} << k : kAll;
    }
    const auto of = [&](int reg) { return reg >= 0 ? by_register[static_cast<std::size_t>(reg)] : 0; };
    // A register written by more than one instruction holds at the end of a run the last value
    // only, not what was read of it between the writes: its writers always run.
    std::vector<int> writers(registers_.size(), 0);
    for (const Instruction& in : code_) {
        if (in.op != kSplit && in.op != kElse && in.op != kJoin && in.result >= 0) {
            ++writers[static_cast<std::size_t>(in.result)];
        }
    }
    depends_.assign(code_.size(), 0);
    // A register written in several places depends on all of them; rounds until nothing grows.
    for (bool grew = true; grew;) {
        grew = false;
        std::vector<std::uint64_t> conditions{0};
        for (std::size_t at = 0; at < code_.size(); ++at) {
            const Instruction& in = code_[at];
            if (in.op == kSplit) {
                conditions.push_back(conditions.back() | of(in.a));
                continue;
            }
            if (in.op == kJoin) {
                if (conditions.size() > 1) {
                    conditions.pop_back();
                }
                continue;
            }
            if (in.op == kElse) {
                continue;
            }
            const bool shared = in.result >= 0 && writers[static_cast<std::size_t>(in.result)] > 1;
            const std::uint64_t mask = shared ? kAll : of(in.a) | of(in.b) | conditions.back();
            depends_[at] = mask;
            if (in.result >= 0) {
                std::uint64_t& result = by_register[static_cast<std::size_t>(in.result)];
                if ((result | mask) != result) {
                    result |= mask;
                    grew = true;
                }
            }
        }
    }
}

// The columns of the registers and the conditionals' point lists, made at the first evaluation:
// most programs are never evaluated in columns.
void ColumnForm::make_storage()
{
    columns_.resize((registers_.size() - constants_) * kBlock);
    for (std::size_t k = constants_; k < registers_.size(); ++k) {
        registers_[k].column = columns_.data() + (k - constants_) * kBlock;
    }
    point_lists_.resize(conditionals_.size() * 2 * kBlock);
    for (std::size_t k = 0; k < conditionals_.size(); ++k) {
        conditionals_[k].then_points = point_lists_.data() + 2 * k * kBlock;
        conditionals_[k].else_points = conditionals_[k].then_points + kBlock;
    }
    storage_made_ = true;
}

std::size_t ColumnForm::evaluate(const double* table, const std::vector<ColumnInput>& inputs, std::size_t first,
                                 std::size_t count, double* out, bool again)
{
    if (!storage_made_) {
        make_storage();
    }
    // A slot without an input holds one value for every point; a later input of a slot wins.
    slot_inputs_.assign(slots_.size(), nullptr);
    for (const ColumnInput& input : inputs) {
        const auto at = std::find(slots_.begin(), slots_.end(), input.slot);
        if (at != slots_.end()) {
            slot_inputs_[static_cast<std::size_t>(at - slots_.begin())] = input.values;
        }
    }
    // Again over the points of a whole block kept from the call before: only what depends on a
    // slot whose value changed is computed anew.
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    std::uint64_t changed = kAll;
    if (again && kept_ && first == kept_first_ && count == kept_count_) {
        changed = 0;
        for (std::size_t k = 0; k < slots_.size(); ++k) {
            const Register& slot = registers_[static_cast<std::size_t>(first_slot_) + k];
            const bool varying = slot_inputs_[k] != nullptr;
            if (varying != slot.varying) {
                changed = kAll;
            } else if (!varying && std::bit_cast<std::uint64_t>(table[slots_[k]]) !=
                                       std::bit_cast<std::uint64_t>(kept_slots_[k])) {
                changed |= k < 64 ? std::uint64_t{1} << k : kAll;
            }
        }
    }
    kept_ = false;
    kept_slots_.resize(slots_.size());
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        Register& slot = registers_[static_cast<std::size_t>(first_slot_) + k];
        slot.varying = slot_inputs_[k] != nullptr;
        slot.value = table[slots_[k]];
        kept_slots_[k] = slot.value;
    }

    for (std::size_t start = first; start < count; start += kBlock) {
        const std::size_t points = std::min(kBlock, count - start);
        // Again over a kept block the inputs' columns are in place already.
        for (std::size_t k = 0; k < slots_.size() && changed == kAll; ++k) {
            if (slot_inputs_[k] != nullptr) {
                std::copy_n(slot_inputs_[k] + start, points, registers_[static_cast<std::size_t>(first_slot_) + k].column);
            }
        }
        n_ = points;
        selection_ = {};
        if (changed != 0) {
            run_block(changed);
        }
        // Only a single whole block stays in the registers for the next call.
        kept_ = start == first && points == count - first && n_ == points;
        kept_first_ = first;
        kept_count_ = count;
        const Register& value = registers_[static_cast<std::size_t>(value_)];
        if (value.varying) {
            std::copy_n(value.column, n_, out + start);
        } else {
            std::fill_n(out + start, n_, value.value);
        }
        if (n_ < points) {
            return start + n_;
        }
    }
    return std::max(first, count);
}

void ColumnForm::run_block(std::uint64_t changed)
{
    for (std::size_t at = 0; at < code_.size() && n_ > 0; ++at) {
        const Instruction& in = code_[at];
        if (changed != ~std::uint64_t{0} && (depends_[at] & changed) == 0 && in.op != kSplit && in.op != kElse &&
            in.op != kJoin) {
            continue;
        }
        switch (in.op) {
#define KES_FUNCTION_CASE(code)                                                                     \
    case op_##code:                                                                                 \
        if constexpr (NodeCode::code == NodeCode::Exp) {                                            \
            arithmetic(in, [](double x, double) { return exp_value(x); });                          \
            break;                                                                                  \
        }                                                                                           \
        compute(in, [](double x, double, RefusalNote& note) {                                       \
            return eval_ops::apply_function(NodeCode::code, x, note);                               \
        });                                                                                         \
        break;
#define KES_OPERATOR_CASE(code)                                                                     \
    case op_##code:                                                                                 \
        operation<NodeCode::code>(in);                                                              \
        break;
            KES_FUNCTION_CODES(KES_FUNCTION_CASE)
            KES_OPERATOR_CODES(KES_OPERATOR_CASE)
#undef KES_FUNCTION_CASE
#undef KES_OPERATOR_CASE
        case op_Square:
            arithmetic(in, [](double a, double) { return a * a; });
            break;
        case op_PowerWhole:
            compute(in, [](double a, double b, RefusalNote& note) { return eval_ops::power(a, b, true, note); });
            break;
        case op_PowerFractional:
            compute(in, [](double a, double b, RefusalNote& note) { return eval_ops::power(a, b, false, note); });
            break;
        case op_Move:
            compute(in, [](double a, double, RefusalNote&) { return a; });
            break;
        case op_Missing:
            fail_at_first_point();
            break;
        case kSplit:
            at = split(in, at);
            break;
        case kElse:
            at = otherwise(in, at);
            break;
        case kJoin:
            selection_ = conditionals_[static_cast<std::size_t>(in.conditional)].outer;
            break;
        default:
            break;
        }
    }
}

// Splits the selection by the condition; returns the instruction before the next one to run.
std::size_t ColumnForm::split(const Instruction& in, std::size_t at)
{
    Conditional& conditional = conditionals_[static_cast<std::size_t>(in.conditional)];
    conditional.outer = selection_;
    const Register& condition = registers_[static_cast<std::size_t>(in.a)];
    std::size_t then_count = 0;
    std::size_t else_count = 0;
    const auto sort = [&](std::size_t i) {
        const double value = condition.varying ? condition.column[i] : condition.value;
        if (value != 0) {
            conditional.then_points[then_count++] = static_cast<std::uint16_t>(i);
        } else {
            conditional.else_points[else_count++] = static_cast<std::uint16_t>(i);
        }
    };
    if (selection_.points == nullptr) {
        for (std::size_t i = 0; i < n_; ++i) {
            sort(i);
        }
    } else {
        for (std::size_t k = 0; k < selection_.count && selection_.points[k] < n_; ++k) {
            sort(selection_.points[k]);
        }
    }
    conditional.then_count = then_count;
    conditional.else_count = else_count;
    selection_ = {conditional.then_points, then_count};
    return then_count == 0 ? in.skip - 1 : at;
}

std::size_t ColumnForm::otherwise(const Instruction& in, std::size_t at)
{
    const Conditional& conditional = conditionals_[static_cast<std::size_t>(in.conditional)];
    selection_ = {conditional.else_points, conditional.else_count};
    return conditional.else_count == 0 ? in.skip - 1 : at;
}

// An instruction whose operands are the same at every point fails at every point it reaches.
void ColumnForm::fail_at_first_point()
{
    if (selection_.points == nullptr) {
        n_ = 0;
    } else if (selection_.count > 0) {
        n_ = std::min<std::size_t>(n_, selection_.points[0]);
    }
}

template <NodeCode code>
void ColumnForm::operation(const Instruction& in)
{
    if constexpr (code == NodeCode::Add) {
        arithmetic(in, [](double a, double b) { return a + b; });
    } else if constexpr (code == NodeCode::Subtract) {
        arithmetic(in, [](double a, double b) { return a - b; });
    } else if constexpr (code == NodeCode::Multiply) {
        arithmetic(in, [](double a, double b) { return a * b; });
    } else if constexpr (code == NodeCode::Divide) {
        // A zero denominator gives an infinity or NaN: refused where the quotient is not finite,
        // as one that overflows (the point's own evaluation then names the zero).
        arithmetic(in, [](double a, double b) { return a / b; });
    } else {
        compute(in, [](double a, double b, RefusalNote& note) { return eval_ops::apply_operator(code, a, b, note); });
    }
}

// Checked arithmetic, whose one refusal is a result that is not finite: over every point of a
// block at once, then the first point refused looked for only when there is one. Within a
// conditional, and for operands the same at every point, as any other operation.
template <typename Arithmetic>
void ColumnForm::arithmetic(const Instruction& in, Arithmetic operation)
{
    const Register a = registers_[static_cast<std::size_t>(in.a)];
    const Register b = in.b >= 0 ? registers_[static_cast<std::size_t>(in.b)] : Register{};
    if (selection_.points != nullptr || (!a.varying && !b.varying)) {
        compute(in, [operation](double x, double y, RefusalNote& note) { return eval_ops::checked(operation(x, y), note); });
        return;
    }
    Register& result = registers_[static_cast<std::size_t>(in.result)];
    double* const out = result.column;
    result.varying = true;
    // The points before n in whole groups of 8, each group a loop the compiler makes vector
    // instructions of (each point's result depends on that point's operands alone, also where out
    // is one of them); the few points past n are computed for nothing and may be refused for
    // nothing, which the search for the first refused point below never finds.
    constexpr std::size_t kGroup = 8;
    const std::size_t end = (n_ + kGroup - 1) / kGroup * kGroup;
    if (a.varying && b.varying) {
        const double* const x = a.column;
        const double* const y = b.column;
        for (std::size_t first = 0; first < end; first += kGroup) {
KES_INDEPENDENT_ITERATIONS
            for (std::size_t i = first; i < first + kGroup; ++i) {
                out[i] = operation(x[i], y[i]);
            }
        }
    } else if (a.varying) {
        const double* const x = a.column;
        const double bv = b.value;
        for (std::size_t first = 0; first < end; first += kGroup) {
KES_INDEPENDENT_ITERATIONS
            for (std::size_t i = first; i < first + kGroup; ++i) {
                out[i] = operation(x[i], bv);
            }
        }
    } else {
        const double av = a.value;
        const double* const y = b.column;
        for (std::size_t first = 0; first < end; first += kGroup) {
KES_INDEPENDENT_ITERATIONS
            for (std::size_t i = first; i < first + kGroup; ++i) {
                out[i] = operation(av, y[i]);
            }
        }
    }
    // x - x is 0 for every finite x and NaN otherwise, and a NaN stays in a sum: sums over the
    // block, still in the first-level cache, say whether any result was refused. Kept apart from
    // the computing loop, whose calls (exp) would otherwise save and restore the sums around each
    // call; four independent sums of pairs stay in registers.
    bool refused = false;
#if defined(__GNUC__)
    using Pair = double __attribute__((vector_size(2 * sizeof(double))));
    Pair r0 = {}, r1 = {}, r2 = {}, r3 = {};
    for (std::size_t first = 0; first < end; first += kGroup) {
        Pair p0, p1, p2, p3;
        std::memcpy(&p0, out + first, sizeof p0);
        std::memcpy(&p1, out + first + 2, sizeof p1);
        std::memcpy(&p2, out + first + 4, sizeof p2);
        std::memcpy(&p3, out + first + 6, sizeof p3);
        r0 += p0 - p0;
        r1 += p1 - p1;
        r2 += p2 - p2;
        r3 += p3 - p3;
    }
    const Pair sum = (r0 + r1) + (r2 + r3);
    refused = sum[0] != sum[0] || sum[1] != sum[1];
#else
    double sum = 0.0;
    for (std::size_t i = 0; i < end; ++i) {
        sum += out[i] - out[i];
    }
    refused = sum != sum;
#endif
    if (refused) {
        for (std::size_t i = 0; i < n_; ++i) {
            const double difference = out[i] - out[i];
            if (difference != difference) {
                n_ = i;
                break;
            }
        }
    }
}

// The instruction's operation at every point of the selection: once when its operands are the
// same at every point (and then still one number, outside any conditional), else point by point.
template <typename Operation>
void ColumnForm::compute(const Instruction& in, Operation operation)
{
    const Register a = registers_[static_cast<std::size_t>(in.a)];
    const Register b = in.b >= 0 ? registers_[static_cast<std::size_t>(in.b)] : Register{};
    Register& result = registers_[static_cast<std::size_t>(in.result)];
    if (!a.varying && !b.varying) {
        RefusalNote note;
        const double value = operation(a.value, b.value, note);
        if (note.failed) {
            fail_at_first_point();
            return;
        }
        if (selection_.points == nullptr) {
            result.varying = false;
            result.value = value;
        } else {
            for (std::size_t k = 0; k < selection_.count; ++k) {
                result.column[selection_.points[k]] = value;
            }
            result.varying = true;
        }
        return;
    }
    double* const out = result.column;
    result.varying = true;
    if (a.varying && b.varying) {
        each(out, [&](std::size_t i, RefusalNote& note) { return operation(a.column[i], b.column[i], note); });
    } else if (a.varying) {
        const double bv = b.value;
        each(out, [&](std::size_t i, RefusalNote& note) { return operation(a.column[i], bv, note); });
    } else {
        const double av = a.value;
        each(out, [&](std::size_t i, RefusalNote& note) { return operation(av, b.column[i], note); });
    }
}

// out[i] = point(i) for the selected points before n; a refusal at a point makes it the first
// that failed, and no later point is computed.
template <typename Point>
void ColumnForm::each(double* out, Point point)
{
    const auto computed = [&](std::size_t i) {
        RefusalNote note;
        const double value = point(i, note);
        if (note.failed) [[unlikely]] {
            n_ = i;
            return false;
        }
        out[i] = value;
        return true;
    };
    if (selection_.points == nullptr) {
        const std::size_t n = n_;
        for (std::size_t i = 0; i < n && computed(i); ++i) {
        }
        return;
    }
    for (std::size_t k = 0; k < selection_.count && selection_.points[k] < n_ && computed(selection_.points[k]); ++k) {
    }
}

}  // namespace kes
