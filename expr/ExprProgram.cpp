#include "expr/ExprProgram.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "expr/ColumnForm.h"
#include "expr/EvalOps.h"
#include "expr/ProgramCode.h"
#include "expr/RuntimeError.h"
#include "expr/TermSize.h"

namespace kes {

namespace {

using namespace program_code;

Op op_for(NodeCode code)
{
    switch (code) {
#define KES_OP(name)     \
    case NodeCode::name: \
        return op_##name;
        KES_FUNCTION_CODES(KES_OP) KES_OPERATOR_CODES(KES_OP)
#undef KES_OP
    default:
        return op_End;  // an unknown name: no operation
    }
}

// Thrown by a failing instruction once the failure is recorded, to leave the run at once; the
// run then completes the values the tree walk would have given.
struct Stopped {
    std::size_t at;  // index of the failing instruction
};

// What a refusal does once a failure is recorded: nothing more is recorded and the node yields 0,
// as in the tree walk.
struct SilentFailures {
    double arithmetic(int) { return 0.0; }
    double refused(const char*) { return 0.0; }
    double refused_operands(const char*, const char*) { return 0.0; }
    double raised(const RuntimeError&) { return 0.0; }
};

bool contains(const ParseTree& tree, int node, int target)
{
    if (node == target) {
        return true;
    }
    const ParseNode& at = tree.nodes[static_cast<std::size_t>(node)];
    switch (at.arity) {
    case 1:
        return contains(tree, at.child1, target);
    case 2:
        return contains(tree, at.child1, target) || contains(tree, at.child2, target);
    case 3:
        return contains(tree, at.child1, target) || contains(tree, at.child2, target) ||
               contains(tree, at.child3, target);
    default:
        return false;
    }
}

}  // namespace

// ---- compiling ----

// The compiled code, as the compiler leaves it, that run_with_term_sizes is laid out from.
struct ExprProgram::SizedSource {
    std::vector<Line> lines;
    std::vector<std::pair<std::size_t, Ref>> conditionals;  // each one's test line and result
    std::vector<double> constant_sizes;                     // by constant
    std::vector<Ref> reads;                                 // by step: where its value is
    std::vector<Ref> stores;                                // by step: the slot it stores into
    std::size_t temps_at;                                   // where the registers of each kind start
    std::size_t outputs_at;
};

class ExprProgram::Compiler {
public:
    Compiler(ExprProgram& program, clsParse& parser) : program_(program), parser_(parser) {}

    struct NotATree {};

    void compile(const std::vector<ProgramStep>& steps)
    {
        std::unordered_map<int, int> writers;  // by slot: how many steps store into it
        std::size_t last_storing = 0;          // 1 + the last step that stores into a slot
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (steps[k].slot >= 0) {
                ++writers[steps[k].slot];
                last_storing = k + 1;
            }
        }
        for (std::size_t k = 0; k < steps.size(); ++k) {
            step_ = static_cast<int>(k);
            tree_ = steps[k].tree;
            const int slot = steps[k].slot;
            const Ref output{Kind::Output, step_};
            const Ref store = slot >= 0 ? Ref{Kind::Slot, slot} : Ref{};
            // A slot only this step stores into is where its value is kept; otherwise the step's
            // own register is, and the slot gets a copy.
            const bool kept_in_slot = slot >= 0 && writers[slot] == 1;
            const Ref home = kept_in_slot ? store : output;
            visited_.assign(kMaxNodes + 1, false);
            last_node_ = 0;
            check_tree(1);
            node_refs_.assign(static_cast<std::size_t>(last_node_) + 1, Ref{});
            const Value root = node(1, &home);
            // A step without a slot whose value is a constant or a variable no later step
            // changes is read where that value is kept, at no cost.
            if (slot < 0 && k >= last_storing &&
                (root.ref.kind == Kind::Constant || root.ref.kind == Kind::Slot)) {
                reads_.push_back(root.ref);
            } else {
                place(root, home, 1);
                if (slot >= 0 && !kept_in_slot) {
                    place({home}, store, 1);
                }
                reads_.push_back(home);
            }
            stores_.push_back(store);
            // An equation of constant value stored into a slot no other step stores into is that
            // constant for every later equation of the run, which can then fold it; the variable
            // carries the size of its equation's terms, as it does where its value is read.
            if (root.constant && kept_in_slot) {
                const double size = sized_result({root.number, root.size}).size;
                known_slots_[slot] = {root.ref, true, root.number, std::isnan(size) ? std::fabs(root.number) : size};
            }
            program_.steps_.push_back({tree_, step_refs_.size()});
            step_refs_.insert(step_refs_.end(), node_refs_.begin(), node_refs_.end());
        }
        emit(op_End, {}, {}, {}, 0);
        lay_out();
        if (steps.size() == 1 && steps[0].slot < 0) {
            program_.columns_ = ColumnForm::build(lines_, constants_, temp_count_, reads_[0]);
        }
        // What a run with term sizes is laid out from, when one is first asked for.
        if (sized_form_) {
            program_.sized_source_ = std::make_unique<SizedSource>(
                SizedSource{std::move(lines_), std::move(conditionals_), std::move(constant_sizes_), std::move(reads_),
                            std::move(stores_), constants_.size(), constants_.size() + static_cast<std::size_t>(temp_count_)});
        }
    }

private:
    // A node's value: where it is kept and, for a constant, the value itself and the size of the
    // terms it was computed from (expr/TermSize.h).
    struct Value {
        Ref ref;
        bool constant = false;
        double number = 0.0;
        double size = 0.0;
    };
    // Refuses a sub-tree in which some node is reached twice or a child index is out of range,
    // branches that will never run included: the completion after a failure walks the tree.
    // Marks the nodes reached.
    void check_tree(int index)
    {
        if (index < 0 || index > kMaxNodes || visited_[static_cast<std::size_t>(index)]) {
            throw NotATree{};
        }
        visited_[static_cast<std::size_t>(index)] = true;
        last_node_ = std::max(last_node_, index);
        const ParseNode& at = tree_->nodes[static_cast<std::size_t>(index)];
        if (at.arity >= 1 && at.arity <= 3) {
            check_tree(at.child1);
        }
        if (at.arity >= 2 && at.arity <= 3) {
            check_tree(at.child2);
        }
        if (at.arity == 3) {
            check_tree(at.child3);
        }
    }

    // Compiles the sub-tree at index; into, when given, is where an instruction computing it
    // should put its value.
    Value node(int index, const Ref* into)
    {
        const Value value = compute(index, into);
        node_refs_[static_cast<std::size_t>(index)] = value.ref;
        return value;
    }

    Value compute(int index, const Ref* into)
    {
        const ParseNode& at = tree_->nodes[static_cast<std::size_t>(index)];
        switch (at.arity) {
        case 0:
            return leaf(at, index);
        case 1: {
            const Value x = node(at.child1, nullptr);
            if (x.constant && at.code != NodeCode::Rand) {  // rand draws from the sequence each time
                RefusalNote fold;
                const double folded = eval_ops::apply_function(at.code, x.number, fold);
                if (!fold.failed) {
                    return constant(folded, sized_function(at.code, {x.number, x.size}).size);
                }
            }
            if (op_for(at.code) == op_End) {
                sized_form_ = false;
                return constant(0.0);  // an unknown name computes nothing and gives 0
            }
            return instruction(op_for(at.code), x, {}, index, into);
        }
        case 2: {
            const Value a = node(at.child1, nullptr);
            const Value b = node(at.child2, nullptr);
            if (a.constant && b.constant) {
                RefusalNote fold;
                const double folded = eval_ops::apply_operator(at.code, a.number, b.number, fold);
                if (!fold.failed) {
                    return constant(folded, sized_operator(at.code, {a.number, a.size}, {b.number, b.size}).size);
                }
            }
            if (op_for(at.code) == op_End) {
                sized_form_ = false;
                return constant(0.0);
            }
            if (at.code == NodeCode::Power && b.constant) {
                const Op op = b.number == 2 ? op_Square
                              : b.number == std::floor(b.number) ? op_PowerWhole
                                                                 : op_PowerFractional;
                return instruction(op, a, b, index, into);
            }
            return instruction(op_for(at.code), a, b, index, into);
        }
        case 3:
            return conditional(at, index, into);
        default:
            return constant(0.0);
        }
    }

    Value leaf(const ParseNode& at, int index)
    {
        if (at.is_number) {
            return constant(at.value);
        }
        const int slot = parser_.find_slot(at.name);
        if (const auto known = known_slots_.find(slot); known != known_slots_.end()) {
            return constant(known->second.number, known->second.size);
        }
        if (slot >= 0) {
            return {Ref{Kind::Slot, slot}};
        }
        // Fails when reached, with the walk's message; its value is never read.
        emit(op_Missing, {}, {}, {}, index);
        sized_form_ = false;
        return {constant(0.0).ref};
    }

    // Only the chosen branch runs, so the other may hold what would fail.
    Value conditional(const ParseNode& at, int index, const Ref* into)
    {
        const Value condition = node(at.child1, nullptr);
        if (condition.constant) {
            return node(condition.number != 0 ? at.child2 : at.child3, into);
        }
        release(condition.ref);
        const Ref result = into ? *into : temporary();
        const std::size_t test = emit(op_JumpIfZero, condition.ref, {}, {}, index);
        place(node(at.child2, &result), result, index);
        const std::size_t skip = emit(op_Jump, {}, {}, {}, index);
        lines_[test].target = static_cast<int>(lines_.size());
        place(node(at.child3, &result), result, index);
        lines_[skip].target = static_cast<int>(lines_.size());
        conditionals_.push_back({test, result});
        return {result};
    }

    Value instruction(Op op, const Value& a, const Value& b, int index, const Ref* into)
    {
        release(a.ref);
        release(b.ref);
        const Ref result = into ? *into : temporary();
        emit(op, a.ref, b.ref, result, index);
        return {result};
    }

    void place(const Value& value, const Ref& result, int index)
    {
        if (!(value.ref == result)) {
            release(value.ref);
            emit(op_Move, value.ref, {}, result, index);
        }
    }

    Value constant(double number, double size = 0.0)
    {
        constants_.push_back(number);
        constant_sizes_.push_back(size);
        return {Ref{Kind::Constant, static_cast<int>(constants_.size()) - 1}, true, number, size};
    }

    Ref temporary()
    {
        if (free_temps_.empty()) {
            return {Kind::Temp, temp_count_++};
        }
        const int index = free_temps_.back();
        free_temps_.pop_back();
        return {Kind::Temp, index};
    }

    void release(const Ref& ref)
    {
        if (ref.kind == Kind::Temp) {
            free_temps_.push_back(ref.index);
        }
    }

    // Emits op, in the form that takes an operand from the previous instruction's register
    // when it can. Every instruction with a result leaves it in that register.
    std::size_t emit(Op op, Ref a, Ref b, Ref result, int index)
    {
        const bool from_previous_a = takes_from_previous(op) && previous_result_.kind != Kind::None &&
                                     a == previous_result_;
        const bool from_previous_b = !from_previous_a && takes_second_from_previous(op) &&
                                     previous_result_.kind != Kind::None && b == previous_result_;
        const int form = from_previous_a ? 1 : from_previous_b ? 2 : 0;
        lines_.push_back({op, a, b, result, 0});
        forms_.push_back(form);
        program_.sites_.push_back({step_, index});
        // Control reaches the instruction after a jump from elsewhere: only what the code after
        // a conditional reads is left in the register on every path (each branch's last
        // instruction puts the conditional's value there).
        previous_result_ = result;
        return lines_.size() - 1;
    }

    static bool takes_from_previous(Op op) { return op < op_Jump; }
    static bool takes_second_from_previous(Op op) { return op < op_Square && op >= op_Add; }

    // Registers: the constants, then the temporaries, then each step's own register; every
    // reference becomes an address.
    void lay_out()
    {
        const std::size_t temps_at = constants_.size();
        const std::size_t outputs_at = temps_at + static_cast<std::size_t>(temp_count_);
        program_.registers_ = constants_;
        program_.registers_.resize(outputs_at + stores_.size(), 0.0);
        double* const registers = program_.registers_.data();
        double* const table = parser_.slot_values();
        const auto address = [&](const Ref& ref) -> double* {
            switch (ref.kind) {
            case Kind::Slot:
                return table + ref.index;
            case Kind::Constant:
                return registers + ref.index;
            case Kind::Temp:
                return registers + temps_at + static_cast<std::size_t>(ref.index);
            case Kind::Output:
                return registers + outputs_at + static_cast<std::size_t>(ref.index);
            default:
                return nullptr;
            }
        };
        const void* const* handlers = interpret(nullptr, nullptr);
        program_.code_.resize(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line& p = lines_[i];
            Instruction& instruction = program_.code_[i];
            instruction.handler = handlers[p.op + forms_[i]];
            instruction.a = address(p.a);
            if (p.op == op_Jump || p.op == op_JumpIfZero) {
                instruction.target = &program_.code_[static_cast<std::size_t>(p.target)];
            } else {
                instruction.b = address(p.b);
            }
            instruction.result = address(p.result);
        }
        for (std::size_t k = 0; k < stores_.size(); ++k) {
            program_.stores_.push_back(address(stores_[k]));
            program_.outputs_.push_back(address(Ref{Kind::Output, static_cast<int>(k)}));
            program_.reads_.push_back(address(reads_[k]));
        }
        for (const Ref& ref : step_refs_) {
            program_.node_values_.push_back(address(ref));
        }
    }

    ExprProgram& program_;
    clsParse& parser_;
    int step_ = 0;
    const ParseTree* tree_ = nullptr;
    std::vector<bool> visited_;   // this step's nodes, by index
    int last_node_ = 0;           // the highest index among them
    std::vector<Ref> node_refs_;  // where this step's nodes keep their values
    std::vector<Ref> step_refs_;  // every step's nodes, in the order of program_.steps_
    std::vector<Ref> stores_;     // by step: the slot it stores into, or None
    std::vector<Ref> reads_;      // by step: where its value is read
    std::unordered_map<int, Value> known_slots_;  // slots holding a known constant by now
    std::vector<double> constants_;
    std::vector<double> constant_sizes_;  // by constant: the size of its terms
    // The conditionals that run: the line of each one's test and where its value goes.
    std::vector<std::pair<std::size_t, Ref>> conditionals_;
    bool sized_form_ = true;  // every name is in the table and every operation known
    std::vector<int> free_temps_;
    int temp_count_ = 0;
    std::vector<Line> lines_;  // the code in plain forms
    std::vector<int> forms_;   // by line: what its plain operation's code is raised by
    Ref previous_result_;  // where the last instruction put its result, None when it has none
};

ExprProgram::ExprProgram(ExprProgram&& other) noexcept
{
    *this = std::move(other);
}

ExprProgram& ExprProgram::operator=(ExprProgram&& other) noexcept
{
    if (this != &other) {
        code_ = std::move(other.code_);
        sites_ = std::move(other.sites_);
        steps_ = std::move(other.steps_);
        stores_ = std::move(other.stores_);
        outputs_ = std::move(other.outputs_);
        reads_ = std::move(other.reads_);
        diverted_ = other.diverted_;
        registers_ = std::move(other.registers_);
        node_values_ = std::move(other.node_values_);
        parser_ = other.parser_;
        stamp_ = other.stamp_;
        table_ = other.table_;
        columns_ = std::move(other.columns_);
        sized_code_ = std::move(other.sized_code_);
        sized_step_starts_ = std::move(other.sized_step_starts_);
        sized_reads_ = std::move(other.sized_reads_);
        sized_step_reads_ = std::move(other.sized_step_reads_);
        sized_step_read_starts_ = std::move(other.sized_step_read_starts_);
        sized_step_stores_ = std::move(other.sized_step_stores_);
        sized_first_reads_ = std::move(other.sized_first_reads_);
        sized_prologue_ = std::move(other.sized_prologue_);
        sized_prologue_reads_ = std::move(other.sized_prologue_reads_);
        sized_source_ = std::move(other.sized_source_);
        sized_values_ = std::move(other.sized_values_);
        sized_sizes_ = std::move(other.sized_sizes_);
        carried_ = std::move(other.carried_);
        other.clear();
    }
    return *this;
}

bool ExprProgram::compile(const std::vector<ProgramStep>& steps, clsParse& parser)
{
    clear();
    try {
        Compiler(*this, parser).compile(steps);
    } catch (const Compiler::NotATree&) {
        clear();
        return false;
    }
    parser_ = &parser;
    stamp_ = parser.layout_stamp();
    table_ = parser.slot_values();
    return true;
}

void ExprProgram::clear()
{
    code_.clear();
    sites_.clear();
    steps_.clear();
    stores_.clear();
    outputs_.clear();
    reads_.clear();
    diverted_ = false;
    registers_.clear();
    node_values_.clear();
    parser_ = nullptr;
    stamp_ = 0;
    table_ = nullptr;
    columns_.reset();
    sized_code_.clear();
    sized_step_starts_.clear();
    sized_reads_.clear();
    sized_step_reads_.clear();
    sized_step_read_starts_.clear();
    sized_step_stores_.clear();
    sized_first_reads_.clear();
    sized_prologue_.clear();
    sized_prologue_reads_.clear();
    sized_values_.clear();
    sized_sizes_.clear();
    carried_.clear();
    sized_source_.reset();
}

ExprProgram::ExprProgram() = default;
ExprProgram::~ExprProgram() = default;

// ---- running ----

// What a refusal does in a run: record the failure as the walk would, then leave the run.
// The handlers are inlined into every operation and only pass their arguments on, so that no
// operation needs to keep anything in memory for a failure that almost never comes.
struct ExprProgram::Stop {
    ExprProgram* program;
    const Instruction* at;

    [[gnu::always_inline]] double arithmetic(int number) { stop_arithmetic(program, at, number); }
    [[gnu::always_inline]] double refused(const char* message) { stop_refused(program, at, message); }
    [[gnu::always_inline]] double refused_operands(const char* message, const char* op)
    {
        stop_refused_operands(program, at, message, op);
    }
    double raised(const RuntimeError& error) { program->stop(at, error.number(), error.description()); }
    [[gnu::always_inline]] void missing() { stop_missing(program, at); }

    [[noreturn, gnu::cold, gnu::noinline]] static void stop_arithmetic(ExprProgram* program, const Instruction* at,
                                                                       int number)
    {
        program->stop(at, number, RuntimeError::arithmetic_description(number));
    }

    [[noreturn, gnu::cold, gnu::noinline]] static void stop_refused(ExprProgram* program, const Instruction* at,
                                                                    const char* message)
    {
        const Site& site = program->site(at);
        program->stop(at, RuntimeError::kUserError,
                      eval_ops::refusal_text(message, *program->steps_[site.step].tree, site.node));
    }

    [[noreturn, gnu::cold, gnu::noinline]] static void stop_refused_operands(ExprProgram* program,
                                                                             const Instruction* at,
                                                                             const char* message, const char* op)
    {
        const Site& site = program->site(at);
        const ParseTree& tree = *program->steps_[site.step].tree;
        program->stop(at, RuntimeError::kUserError,
                      eval_ops::operands_refusal_text(message, tree, tree.nodes[site.node], op));
    }

    [[noreturn, gnu::cold, gnu::noinline]] static void stop_missing(ExprProgram* program, const Instruction* at)
    {
        const Site& site = program->site(at);
        program->stop(at, RuntimeError::kUserError,
                      "Variable " + program->steps_[site.step].tree->nodes[site.node].name + " is empty");
    }
};

const ExprProgram::Site& ExprProgram::site(const Instruction* at) const
{
    return sites_[static_cast<std::size_t>(at - code_.data())];
}

void ExprProgram::stop(const Instruction* at, int number, const std::string& description)
{
    eval_ops::record_failure(number, description, *error_message_, parser_);
    throw Stopped{static_cast<std::size_t>(at - code_.data())};
}

// Direct threading: each instruction holds the address of its operation's code, and each
// operation ends by jumping to the next one's, so a run costs no dispatch loop.
const void* const* ExprProgram::interpret(const Instruction* pc, ExprProgram* program)
{
    static const void* const handlers[] = {
#define KES_FUNCTION_LABELS(code) &&do_##code, &&do_##code##_acc,
#define KES_OPERATOR_LABELS(code) &&do_##code, &&do_##code##_acc_a, &&do_##code##_acc_b,
        KES_FUNCTION_CODES(KES_FUNCTION_LABELS) KES_OPERATOR_CODES(KES_OPERATOR_LABELS)
#undef KES_FUNCTION_LABELS
#undef KES_OPERATOR_LABELS
        &&do_Square, &&do_Square_acc, &&do_PowerWhole, &&do_PowerWhole_acc, &&do_PowerFractional,
        &&do_PowerFractional_acc, &&do_Move, &&do_Move_acc, &&do_JumpIfZero, &&do_JumpIfZero_acc,
        &&do_Jump, &&do_Missing, &&do_End,
    };
    if (pc == nullptr) {
        return handlers;
    }
    double acc = 0.0;  // the previous instruction's result
#define KES_NEXT()  \
    ++pc;           \
    goto* pc->handler
// Computes value as the instruction's result, with a refusal handled by stop.
#define KES_RESULT(value)              \
    {                                  \
        Stop stop{program, pc};       \
        acc = (value);                 \
        *pc->result = acc;             \
        KES_NEXT();                    \
    }
    goto* pc->handler;

#define KES_FUNCTION(code)                                                     \
    do_##code:                                                                 \
    KES_RESULT(eval_ops::apply_function(NodeCode::code, *pc->a, stop))         \
    do_##code##_acc:                                                           \
    KES_RESULT(eval_ops::apply_function(NodeCode::code, acc, stop))
    KES_FUNCTION_CODES(KES_FUNCTION)
#undef KES_FUNCTION

#define KES_OPERATOR(code)                                                     \
    do_##code:                                                                 \
    KES_RESULT(eval_ops::apply_operator(NodeCode::code, *pc->a, *pc->b, stop)) \
    do_##code##_acc_a:                                                         \
    KES_RESULT(eval_ops::apply_operator(NodeCode::code, acc, *pc->b, stop))    \
    do_##code##_acc_b:                                                         \
    KES_RESULT(eval_ops::apply_operator(NodeCode::code, *pc->a, acc, stop))
    KES_OPERATOR_CODES(KES_OPERATOR)
#undef KES_OPERATOR

do_Square:
    KES_RESULT(eval_ops::checked(*pc->a * *pc->a, stop))
do_Square_acc:
    KES_RESULT(eval_ops::checked(acc * acc, stop))
do_PowerWhole:
    KES_RESULT(eval_ops::power(*pc->a, *pc->b, true, stop))
do_PowerWhole_acc:
    KES_RESULT(eval_ops::power(acc, *pc->b, true, stop))
do_PowerFractional:
    KES_RESULT(eval_ops::power(*pc->a, *pc->b, false, stop))
do_PowerFractional_acc:
    KES_RESULT(eval_ops::power(acc, *pc->b, false, stop))
do_Move:
    acc = *pc->a;
    *pc->result = acc;
    KES_NEXT();
do_Move_acc:
    *pc->result = acc;
    KES_NEXT();
do_JumpIfZero:
    if (*pc->a == 0) {
        pc = pc->target;
        goto* pc->handler;
    }
    KES_NEXT();
do_JumpIfZero_acc:
    if (acc == 0) {
        pc = pc->target;
        goto* pc->handler;
    }
    KES_NEXT();
do_Jump:
    pc = pc->target;
    goto* pc->handler;
do_Missing:
    Stop{program, pc}.missing();
do_End:
    return nullptr;
#undef KES_RESULT
#undef KES_NEXT
}

void ExprProgram::run(std::string& error_message)
{
    if (code_.empty()) {
        return;
    }
    if (eval_error_reported) {
        // Every evaluation returns 0 at once while a failure is recorded.
        give_zero_from(0);
        diverted_ = true;
        return;
    }
    diverted_ = false;
    error_message_ = &error_message;
    try {
        interpret(code_.data(), this);
    } catch (const Stopped& stopped) {
        finish_after_failure(stopped.at);
    }
    error_message_ = nullptr;
}

// The program's lines, each computing its node's value and size as the walk of expr/TermSize.h
// does, over registers laid out as the program's and the table; a line that writes a slot stores
// a variable, which then carries its size.
void ExprProgram::lay_out_sized_form()
{
    const SizedSource& source = *sized_source_;
    // Room for a register of each line's own beside the program's (share_invariant_lines), so that
    // the registers never move once lines point into them.
    const std::size_t room = registers_.size() + source.lines.size();
    sized_values_.reserve(room);
    sized_sizes_.reserve(room);
    sized_values_.assign(registers_.begin(), registers_.end());
    sized_sizes_.assign(registers_.size(), 0.0);
    std::copy(source.constant_sizes.begin(), source.constant_sizes.end(), sized_sizes_.begin());
    const std::size_t slots = static_cast<std::size_t>(parser_->count_variables());
    carried_.assign(slots, 0.0);
    double* const table = parser_->slot_values();
    // Where a reference of each kind points, for its value and for its size.
    double* value_at[5] = {};
    double* size_at[5] = {};
    value_at[static_cast<int>(Kind::Slot)] = table;
    size_at[static_cast<int>(Kind::Slot)] = carried_.data();
    value_at[static_cast<int>(Kind::Constant)] = sized_values_.data();
    size_at[static_cast<int>(Kind::Constant)] = sized_sizes_.data();
    value_at[static_cast<int>(Kind::Temp)] = sized_values_.data() + source.temps_at;
    size_at[static_cast<int>(Kind::Temp)] = sized_sizes_.data() + source.temps_at;
    value_at[static_cast<int>(Kind::Output)] = sized_values_.data() + source.outputs_at;
    size_at[static_cast<int>(Kind::Output)] = sized_sizes_.data() + source.outputs_at;
    std::vector<std::uint32_t> listed(slots, std::numeric_limits<std::uint32_t>::max());  // for which step
    std::vector<Ref> branch_results(source.conditionals.empty() ? 0 : source.lines.size());
    for (const auto& [test, where] : source.conditionals) {
        branch_results[test] = where;
    }

    // Every line but the end, which is not run; a step's lines are contiguous.
    const std::vector<Line>& lines = source.lines;
    const std::size_t count = lines.size() - 1;
    const std::size_t steps = steps_.size();
    sized_code_.resize(count);
    sized_step_starts_.assign(steps + 1, static_cast<std::uint32_t>(count));
    sized_step_read_starts_.assign(steps + 1, 0);
    sized_reads_.assign(steps, SizedRead{});
    sized_step_stores_.assign(steps, -1);
    std::size_t i = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        const auto step_mark = static_cast<std::uint32_t>(step);
        // A slot the step reads is listed once, to take the size its variable carries first.
        const auto operand = [&](const Ref& ref, const double*& value, const double*& size) {
            const int kind = static_cast<int>(ref.kind);
            value = value_at[kind] + ref.index;
            size = size_at[kind] + ref.index;
            if (ref.kind == Kind::Slot && listed[static_cast<std::size_t>(ref.index)] != step_mark) {
                listed[static_cast<std::size_t>(ref.index)] = step_mark;
                sized_step_reads_.push_back(ref.index);
            }
        };
        const auto result = [&](const Ref& ref, SizedLine& line) {
            const int kind = static_cast<int>(ref.kind);
            line.result = value_at[kind] + ref.index;
            line.result_size = size_at[kind] + ref.index;
            line.stores = ref.kind == Kind::Slot;
            line.slot = static_cast<std::uint32_t>(ref.index);
        };
        sized_step_starts_[step] = static_cast<std::uint32_t>(i);
        sized_step_read_starts_[step] = static_cast<std::uint32_t>(sized_step_reads_.size());
        const ParseTree& tree = *steps_[step].tree;
        for (; i < count && static_cast<std::size_t>(sites_[i].step) == step; ++i) {
            const Line& line = lines[i];
            SizedLine& sized = sized_code_[i];
            switch (line.op) {
            case op_Move:
                sized.op = SizedLine::Op::move;
                operand(line.a, sized.a, sized.a_size);
                result(line.result, sized);
                break;
            case op_JumpIfZero:
                // A condition that cannot be evaluated leaves its conditional without a value,
                // and the run goes on where the conditional's code ends.
                sized.op = SizedLine::Op::branch;
                operand(line.a, sized.a, sized.a_size);
                result(branch_results[i], sized);
                sized.next = static_cast<std::uint32_t>(line.target);
                sized.join = static_cast<std::uint32_t>(lines[static_cast<std::size_t>(line.target) - 1].target);
                break;
            case op_Jump:
                sized.op = SizedLine::Op::jump;
                sized.next = static_cast<std::uint32_t>(line.target);
                break;
            default:
                // Square and the powers of a constant exponent are the walk's power.
                sized.code = tree.nodes[static_cast<std::size_t>(sites_[i].node)].code;
                sized.op = line.b.kind == Kind::None        ? SizedLine::Op::function
                           : sized.code == NodeCode::Add      ? SizedLine::Op::add
                           : sized.code == NodeCode::Subtract ? SizedLine::Op::subtract
                           : sized.code == NodeCode::Multiply ? SizedLine::Op::multiply
                           : sized.code == NodeCode::Divide   ? SizedLine::Op::divide
                                                              : SizedLine::Op::operation;
                operand(line.a, sized.a, sized.a_size);
                if (line.b.kind != Kind::None) {
                    operand(line.b, sized.b, sized.b_size);
                }
                result(line.result, sized);
                break;
            }
        }
        // A step kept in its slot gives its value there with its size as the walk gives a whole
        // expression's, which the caller's slot sizes hold; any other where it is kept.
        if (source.stores[step].kind == Kind::Slot) {
            sized_step_stores_[step] = source.stores[step].index;
        }
        const Ref& read = source.reads[step];
        SizedRead& at = sized_reads_[step];
        if (read.kind == Kind::Slot && read == source.stores[step]) {
            at.value = table + read.index;
            at.slot = read.index;
        } else {
            operand(read, at.value, at.size);
        }
    }
    sized_step_read_starts_[steps] = static_cast<std::uint32_t>(sized_step_reads_.size());
    share_invariant_lines(source.temps_at);
    sized_source_.reset();
}

// A node computed alike in several equations from numbers and variables no equation stores (the
// unknowns) has the same value and size wherever it is computed: it is computed once at the
// start of each run, into a register of its own that the lines reading it read. A chain of
// explicit equations that each add a share of an unknown computes that share once, not once a
// link. Lines inside a conditional are left where they are.
void ExprProgram::share_invariant_lines(std::size_t temps_at)
{
    const std::size_t count = sized_code_.size();
    const std::size_t registers = sized_values_.size();
    double* const values = sized_values_.data();
    double* const sizes = sized_sizes_.data();
    const double* const table = table_;
    const std::size_t slots = carried_.size();
    std::vector<std::uint8_t> stored(slots, 0);
    std::vector<std::uint8_t> conditional(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const SizedLine& line = sized_code_[i];
        if (line.stores)
            stored[line.slot] = 1;
        if (line.op == SizedLine::Op::branch)
            std::fill(conditional.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      conditional.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(line.join, count)), 1);
    }
    // An operand a run does not change, in two words: a number's value and size, or a variable's
    // slot (the second word all ones, which no size of a number is).
    struct Operand {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        bool operator==(const Operand&) const = default;
    };
    constexpr std::uint64_t kVariable = ~std::uint64_t{0};
    const auto unchanged = [&](const double* value, Operand& operand) {
        const std::ptrdiff_t at = value - values;
        if (at >= 0 && static_cast<std::size_t>(at) < temps_at) {
            operand = {std::bit_cast<std::uint64_t>(*value), std::bit_cast<std::uint64_t>(sizes[at])};
            return true;
        }
        const std::ptrdiff_t slot = value - table;
        if (slot >= 0 && static_cast<std::size_t>(slot) < slots && !stored[static_cast<std::size_t>(slot)]) {
            operand = {static_cast<std::uint64_t>(slot), kVariable};
            return true;
        }
        return false;
    };
    struct Key {
        std::uint64_t operation;
        Operand a;
        Operand b;
        bool operator==(const Key&) const = default;
    };
    const auto mix = [](std::uint64_t h, std::uint64_t part) {
        h = (h ^ part) * 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 29);
    };
    std::size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    std::vector<int> buckets(capacity, -1);
    std::vector<Key> keys;             // by class
    std::vector<int> members;          // by class
    std::vector<std::size_t> first_line;  // by class
    std::vector<int> class_of(count, -1);
    bool twice = false;
    for (std::size_t i = 0; i < count; ++i) {
        const SizedLine& line = sized_code_[i];
        if (line.op == SizedLine::Op::move || line.op == SizedLine::Op::branch || line.op == SizedLine::Op::jump ||
            line.stores || conditional[i] || (line.op == SizedLine::Op::function && line.code == NodeCode::Rand))
            continue;
        Key key{static_cast<std::uint64_t>(line.op) << 8 | static_cast<std::uint64_t>(line.code), {}, {}};
        if (!unchanged(line.a, key.a) || (line.op != SizedLine::Op::function && !unchanged(line.b, key.b)))
            continue;
        std::size_t bucket =
            mix(mix(mix(mix(mix(0, key.operation), key.a.first), key.a.second), key.b.first), key.b.second) & (capacity - 1);
        while (buckets[bucket] >= 0 && !(keys[static_cast<std::size_t>(buckets[bucket])] == key))
            bucket = (bucket + 1) & (capacity - 1);
        if (buckets[bucket] < 0) {
            buckets[bucket] = static_cast<int>(keys.size());
            keys.push_back(key);
            members.push_back(0);
            first_line.push_back(i);
        }
        const int kind = buckets[bucket];
        twice = twice || members[static_cast<std::size_t>(kind)] > 0;
        ++members[static_cast<std::size_t>(kind)];
        class_of[i] = kind;
    }
    if (!twice)
        return;

    // The classes computed more than once get a register of their own; their lines go, and the
    // lines that read what one of them wrote read that register.
    std::vector<std::size_t> own(members.size(), 0);
    for (std::size_t kind = 0; kind < members.size(); ++kind) {
        if (members[kind] > 1) {
            own[kind] = sized_values_.size();
            sized_values_.push_back(0.0);
            sized_sizes_.push_back(0.0);
        }
    }
    std::vector<int> written_by(registers, -1);  // by register: the shared class that last wrote it
    const auto rewire = [&](const double*& value, const double*& size) {
        const std::ptrdiff_t at = value - values;
        if (at >= 0 && static_cast<std::size_t>(at) < registers && written_by[static_cast<std::size_t>(at)] >= 0) {
            const std::size_t kind = static_cast<std::size_t>(written_by[static_cast<std::size_t>(at)]);
            value = values + own[kind];
            size = sizes + own[kind];
        }
    };
    std::vector<std::uint32_t> moved(count + 1, 0);
    std::size_t kept_count = 0;
    std::size_t step = 0;
    const std::size_t boundaries = sized_step_starts_.size();
    for (std::size_t i = 0; i <= count; ++i) {
        moved[i] = static_cast<std::uint32_t>(kept_count);
        // Where a step ends its value is read, which a shared line may have written.
        for (; step < boundaries && sized_step_starts_[step] == i; ++step) {
            if (step > 0 && sized_reads_[step - 1].slot < 0)
                rewire(sized_reads_[step - 1].value, sized_reads_[step - 1].size);
            sized_step_starts_[step] = static_cast<std::uint32_t>(kept_count);
        }
        if (i == count)
            break;
        SizedLine& line = sized_code_[i];
        rewire(line.a, line.a_size);
        if (line.op != SizedLine::Op::function)
            rewire(line.b, line.b_size);
        const int kind = class_of[i];
        const bool shared = kind >= 0 && members[static_cast<std::size_t>(kind)] > 1;
        if (const std::ptrdiff_t at = line.result - values; at >= 0 && static_cast<std::size_t>(at) < registers)
            written_by[static_cast<std::size_t>(at)] = shared ? kind : -1;
        if (shared) {
            if (first_line[static_cast<std::size_t>(kind)] == i) {
                SizedLine computed = line;
                computed.result = values + own[static_cast<std::size_t>(kind)];
                computed.result_size = sizes + own[static_cast<std::size_t>(kind)];
                sized_prologue_.push_back(computed);
                for (const double* value : {line.a, line.b}) {
                    const std::ptrdiff_t slot = value - table;
                    if (value != nullptr && slot >= 0 && static_cast<std::size_t>(slot) < slots &&
                        std::find(sized_prologue_reads_.begin(), sized_prologue_reads_.end(), static_cast<int>(slot)) ==
                            sized_prologue_reads_.end())
                        sized_prologue_reads_.push_back(static_cast<int>(slot));
                }
            }
            continue;
        }
        sized_code_[kept_count++] = line;
    }
    sized_code_.resize(kept_count);
    for (SizedLine& line : sized_code_) {
        if (line.op == SizedLine::Op::branch || line.op == SizedLine::Op::jump)
            line.next = moved[line.next];
        if (line.op == SizedLine::Op::branch)
            line.join = moved[line.join];
    }
}

const std::vector<int>& ExprProgram::slots_read_first(int first)
{
    for (const auto& [from, slots] : sized_first_reads_) {
        if (from == first) {
            return slots;
        }
    }
    std::vector<std::uint8_t> known(carried_.size(), 0);  // listed, or stored by a step before
    std::vector<int> slots;
    const std::size_t steps = sized_step_stores_.size();
    for (std::size_t step = static_cast<std::size_t>(first); step < steps; ++step) {
        for (std::uint32_t read = sized_step_read_starts_[step]; read < sized_step_read_starts_[step + 1]; ++read) {
            const auto slot = static_cast<std::size_t>(sized_step_reads_[read]);
            if (!known[slot]) {
                known[slot] = 1;
                slots.push_back(sized_step_reads_[read]);
            }
        }
        if (sized_step_stores_[step] >= 0) {
            known[static_cast<std::size_t>(sized_step_stores_[step])] = 1;
        }
    }
    sized_first_reads_.push_back({first, std::move(slots)});
    return sized_first_reads_.back().second;
}

bool ExprProgram::run_with_term_sizes(int first, int last, int reported, std::vector<double>& slot_sizes,
                                      SizedValue* sized)
{
    if (sized_step_starts_.empty() && sized_source_ == nullptr) {
        return false;  // no sized form (or no program)
    }
    if (parser_->slot_values() != table_ || parser_->layout_stamp() != stamp_) {
        return false;
    }
    if (sized_source_ != nullptr) {
        lay_out_sized_form();
    }
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    double* const table = parser_->slot_values();
    double* const carried = carried_.data();
    if (slot_sizes.size() < carried_.size()) {
        slot_sizes.resize(carried_.size(), unknown);
    }
    double* const kept = slot_sizes.data();
    // The variables the run reads before storing them carry their sizes as the caller keeps
    // them; a variable a step of the run stores into carries its new size from there on.
    for (const int slot : slots_read_first(first)) {
        carried[slot] = std::isnan(kept[slot]) ? std::fabs(table[slot]) : kept[slot];
    }
    for (const int slot : sized_prologue_reads_) {
        carried[slot] = std::isnan(kept[slot]) ? std::fabs(table[slot]) : kept[slot];
    }
    if (!sized_prologue_.empty()) {
        run_sized_lines(sized_prologue_.data(), 0, static_cast<std::uint32_t>(sized_prologue_.size()), kept, carried);
    }
    run_sized_lines(sized_code_.data(), sized_step_starts_[static_cast<std::size_t>(first)],
                    sized_step_starts_[static_cast<std::size_t>(last)], kept, carried);
    for (int k = reported; k < last; ++k) {
        const SizedRead& at = sized_reads_[static_cast<std::size_t>(k)];
        sized[k - reported] = at.slot >= 0 ? SizedValue{*at.value, kept[at.slot]} : sized_result({*at.value, *at.size});
    }
    return true;
}

void ExprProgram::run_sized_lines(const SizedLine* code, std::uint32_t begin, std::uint32_t end, double* kept,
                                  double* carried)
{
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    const SizedLine* const stop = code + end;
    for (const SizedLine* line = code + begin; line < stop;) {
        SizedValue computed;
        switch (line->op) {
        case SizedLine::Op::add:
            computed = sized_arithmetic<NodeCode::Add>({*line->a, *line->a_size}, {*line->b, *line->b_size});
            break;
        case SizedLine::Op::subtract:
            computed = sized_arithmetic<NodeCode::Subtract>({*line->a, *line->a_size}, {*line->b, *line->b_size});
            break;
        case SizedLine::Op::multiply:
            computed = sized_arithmetic<NodeCode::Multiply>({*line->a, *line->a_size}, {*line->b, *line->b_size});
            break;
        case SizedLine::Op::divide:
            computed = sized_arithmetic<NodeCode::Divide>({*line->a, *line->a_size}, {*line->b, *line->b_size});
            break;
        case SizedLine::Op::function:
            computed = sized_function(line->code, {*line->a, *line->a_size});
            break;
        case SizedLine::Op::operation:
            computed = sized_operator(line->code, {*line->a, *line->a_size}, {*line->b, *line->b_size});
            break;
        case SizedLine::Op::move:
            computed = {*line->a, *line->a_size};
            break;
        case SizedLine::Op::branch:
            if (std::isfinite(*line->a)) {
                line = *line->a != 0 ? line + 1 : code + line->next;
                continue;
            }
            computed = {unknown, unknown};
            line = code + line->join - 1;
            break;
        case SizedLine::Op::jump:
            line = code + line->next;
            continue;
        default:
            __builtin_unreachable();
        }
        *line->result = computed.value;
        if (!line->stores) [[likely]] {
            *line->result_size = computed.size;
        } else {
            // The variable's value for the steps after it, with its equation's size where that
            // can be known, its magnitude otherwise, as a variable of unknown size carries.
            const double size = sized_result(computed).size;
            kept[line->slot] = size;
            carried[line->slot] = std::isnan(size) ? std::fabs(computed.value) : size;
        }
        ++line;
    }
}

std::size_t ExprProgram::evaluate_columns(const std::vector<ColumnInput>& inputs, std::size_t first, std::size_t count,
                                          double* out, bool again)
{
    return columns_ ? columns_->evaluate(table_, inputs, first, count, out, again) : first;
}

// The walk goes on after a failure: the nodes already entered (the failing node's ancestors)
// complete with what their operands gave, every node entered afterwards gives 0, and so does
// every later equation. Their values are what the steps receive.
void ExprProgram::finish_after_failure(std::size_t failed_at)
{
    const Site& failed = sites_[failed_at];
    const std::size_t step = static_cast<std::size_t>(failed.step);
    // The values are read from the steps' own registers from now on.
    for (std::size_t earlier = 0; earlier < step; ++earlier) {
        *outputs_[earlier] = *reads_[earlier];
    }
    diverted_ = true;
    const double value = finish(steps_[step], 1, failed.node);
    *outputs_[step] = value;
    if (stores_[step] != nullptr) {
        *stores_[step] = value;
    }
    give_zero_from(step + 1);
}

// Steps first to last give 0, as every evaluation does while a failure is recorded.
void ExprProgram::give_zero_from(std::size_t first)
{
    for (std::size_t k = first; k < outputs_.size(); ++k) {
        *outputs_[k] = 0.0;
        if (stores_[k] != nullptr) {
            *stores_[k] = 0.0;
        }
    }
}

// The value the walk gives node, an ancestor of failed_node or that node itself.
double ExprProgram::finish(const StepInfo& step, int node, int failed_node) const
{
    if (node == failed_node) {
        return 0.0;
    }
    const ParseTree& tree = *step.tree;
    const ParseNode& at = tree.nodes[static_cast<std::size_t>(node)];
    SilentFailures silent;
    switch (at.arity) {
    case 1:
        return eval_ops::apply_function(at.code, finish(step, at.child1, failed_node), silent);
    case 2:
        if (contains(tree, at.child1, failed_node)) {
            return eval_ops::apply_operator(at.code, finish(step, at.child1, failed_node), 0.0, silent);
        }
        return eval_ops::apply_operator(at.code, *node_value(step, at.child1),
                                        finish(step, at.child2, failed_node), silent);
    default:  // a conditional
        if (contains(tree, at.child1, failed_node)) {
            finish(step, at.child1, failed_node);  // for what it draws from rand
            return 0.0;
        }
        return finish(step, contains(tree, at.child2, failed_node) ? at.child2 : at.child3, failed_node);
    }
}

const double* ExprProgram::node_value(const StepInfo& step, int node) const
{
    return node_values_[step.first_node_value + static_cast<std::size_t>(node)];
}

double evaluate_alone(ParseTree& tree, clsParse& parser, std::string& error_message, ExprProgram* program)
{
    // A calculation may run while a solve is in progress (between its progress updates); the
    // solve's recorded failure must survive it.
    const bool outer_reported = eval_error_reported;
    const std::string outer_message = outer_reported ? eval_error_message : std::string();
    eval_error_reported = false;
    double value = 0.0;
    if (program && program->bound_to(parser)) {
        program->run(error_message);
        value = program->value(0);
    } else {
        value = evaluate_tree(tree, 1, parser, error_message);
    }
    eval_error_reported = outer_reported;
    if (outer_reported) {
        eval_error_message = outer_message;
    }
    return value;
}

void evaluate_each_alone(ParseTree& tree, clsParse& parser, ExprProgram& program, const std::vector<ColumnInput>& inputs,
                         std::size_t count, double* out, std::vector<bool>& ok)
{
    ok.assign(count, true);
    program.evaluate_points(inputs, count, out, [&](std::size_t i) {
        for (const ColumnInput& input : inputs) {
            parser.set_slot_value(input.slot, input.values[i]);
        }
        std::string error_message;
        out[i] = evaluate_alone(tree, parser, error_message, &program);
        ok[i] = error_message.empty();
        return true;
    });
}

}  // namespace kes
