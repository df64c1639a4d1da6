#include "expr/ExprProgram.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "expr/ColumnForm.h"
#include "expr/EvalOps.h"
#include "expr/ProgramCode.h"
#include "expr/RuntimeError.h"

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
            // constant for every later equation of the run, which can then fold it.
            if (root.constant && kept_in_slot) {
                known_slots_[slot] = root.number;
            }
            program_.steps_.push_back({tree_, step_refs_.size()});
            step_refs_.insert(step_refs_.end(), node_refs_.begin(), node_refs_.end());
        }
        emit(op_End, {}, {}, {}, 0);
        lay_out();
        if (steps.size() == 1 && steps[0].slot < 0) {
            program_.columns_ = ColumnForm::build(lines_, constants_, temp_count_, reads_[0]);
        }
    }

private:
    // A node's value: where it is kept and, for a constant, the value itself.
    struct Value {
        Ref ref;
        bool constant = false;
        double number = 0.0;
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
                    return constant(folded);
                }
            }
            if (op_for(at.code) == op_End) {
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
                    return constant(folded);
                }
            }
            if (op_for(at.code) == op_End) {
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
            return constant(known->second);
        }
        if (slot >= 0) {
            return {Ref{Kind::Slot, slot}};
        }
        // Fails when reached, with the walk's message; its value is never read.
        emit(op_Missing, {}, {}, {}, index);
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

    Value constant(double number)
    {
        constants_.push_back(number);
        return {Ref{Kind::Constant, static_cast<int>(constants_.size()) - 1}, true, number};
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
    std::unordered_map<int, double> known_slots_;  // slots holding a known constant by now
    std::vector<double> constants_;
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
