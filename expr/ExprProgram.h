#pragma once

// Parsed equations compiled into one flat program, for the solvers that evaluate the same
// equations at thousands of points. The trees stay what they are (messages quote them, and the
// tree walk remains the reference); the program is a cache beside them that yields the same
// values bit for bit, the same failures with the same messages, and the same first-failure
// behaviour as walking each tree with evaluate_tree in turn.
//
// Each instruction computes one function or operator node into a register, reading its operands
// in place: variables straight from the table's value array, constants and intermediate results
// from the program's own registers. Leaves cost nothing, constant sub-expressions are computed
// once when compiling (only when that succeeds: one that fails keeps failing at every run), and
// an instruction dispatches directly to the next one's code.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expr/TermSize.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"

namespace kes {

class ColumnForm;

// A variable that takes a value of its own at each point where a program is evaluated over many
// points: at point i its slot holds values[i].
struct ColumnInput {
    int slot;
    const double* values;
};

// One equation of a program: its tree (root at node 1) and where its value goes.
struct ProgramStep {
    const ParseTree* tree = nullptr;
    int slot = -1;  // the table slot that receives the value, as set_slot_value would; -1 none
};

class ExprProgram {
public:
    ExprProgram();
    ~ExprProgram();
    // Instructions point into the program's own registers: a copy would point into the original.
    // A move takes the registers along and leaves no program behind.
    ExprProgram(const ExprProgram&) = delete;
    ExprProgram& operator=(const ExprProgram&) = delete;
    ExprProgram(ExprProgram&& other) noexcept;
    ExprProgram& operator=(ExprProgram&& other) noexcept;

    // Compiles the steps, in order, against the variable layout parser has now; the trees must
    // stay in place and unchanged while the program is used. False, leaving no program, for a
    // tree that is not a proper tree (a node reached twice, a child index out of range): only
    // a tree built by hand can be one, and the walk evaluates it as it is.
    bool compile(const std::vector<ProgramStep>& steps, clsParse& parser);

    // True when compiled for parser as its layout is now; any add or remove of a variable (a
    // new layout stamp) or another table calls for compiling again.
    bool bound_to(clsParse& parser) const
    {
        return parser_ == &parser && stamp_ == parser.layout_stamp() && table_ == parser.slot_values();
    }

    void clear();

    // Evaluates every step in order (nothing without a program), each step's value going to its slot (when it has one) before
    // the next step starts, exactly as evaluate_tree on each tree followed by set_slot_value.
    // Failures are recorded as evaluate_tree records them (error_message and the shared state);
    // while a failure is recorded every later step yields 0.
    void run(std::string& error_message);

    // The value step k (0-based) got in the last run.
    double value(int k) const
    {
        const std::size_t step = static_cast<std::size_t>(k);
        return diverted_ ? *outputs_[step] : *reads_[step];
    }

    int instruction_count() const { return static_cast<int>(code_.size()) - 1; }

    // ---- term sizes ----
    //
    // Steps first..last - 1 (0-based) computed from the table as it is now (the program bound to
    // its table as for run()), each value beside the size of its terms as evaluate_with_term_size
    // (expr/TermSize.h) gives them for the step's tree with slot_sizes: the same values and sizes to
    // the bit, at a fraction of the walk's cost. sized[k - reported] receives step k's, for k from
    // reported (at least first) to last - 1. slot_sizes holds by slot the sizes of the variables
    // that have one (NaN elsewhere, where a variable carries its magnitude); it is grown to the
    // table's size, and a step that stores into a slot leaves its value there and its size in
    // slot_sizes (NaN where it cannot be known), as a caller of the walk keeps them for the steps
    // after it: the steps before first must have left there the sizes of the variables they store.
    // Nothing is recorded, no random number is drawn, and what run() left (value()) stays. The
    // first call lays out the code it runs. False, computing nothing, for a program that reads a
    // name the table does not hold, or that is no longer bound to its table: its trees are walked
    // instead.
    bool run_with_term_sizes(int first, int last, int reported, std::vector<double>& slot_sizes, SizedValue* sized);

    // ---- column mode: one equation evaluated at many points ----
    //
    // A program of one step that stores into no slot and draws nothing from rand has a column
    // form as well: it runs each instruction over a block of points at a time, the values in
    // contiguous arrays, a sub-expression that is the same at every point computed once, and a
    // conditional's branches each over the points that take it.
    bool has_column_form() const { return columns_ != nullptr; }
    // The points the column form computes at a time.
    static constexpr std::size_t kColumnBlock = 256;

    // The step's value at points first..count-1 (the program bound to its table as for run()),
    // each computed as run() computes it with no failure recorded: out[i] receives the value at point i, where each input's slot holds its
    // values[i] (a later input of the same slot wins) and every other slot its value in the
    // table. Records nothing, changes no slot and draws nothing. Stops before the first point at
    // which the run would fail and returns it; count when none does. Without a column form no
    // point is computed: it returns first.
    // With again the call is over the same points with the same inputs (the same values) as the
    // one before, only the table's values may differ: where that call computed them all within one
    // block of the column form, the work that depends on no slot whose value changed is kept from
    // it (the same values to the bit).
    std::size_t evaluate_columns(const std::vector<ColumnInput>& inputs, std::size_t first, std::size_t count,
                                 double* out, bool again = false);

    // The points 0..count-1 in order: those the column form computes go to out; each other one
    // (one whose run fails, or any without a column form) is handed to at_point(i), which
    // computes it as its caller computes one point and returns false to stop there. Returns the
    // point it stopped at, count when it did not stop.
    template <typename AtPoint>
    std::size_t evaluate_points(const std::vector<ColumnInput>& inputs, std::size_t count, double* out,
                                AtPoint at_point)
    {
        std::size_t i = 0;
        while (i < count) {
            i = evaluate_columns(inputs, i, count, out);
            if (i == count || !at_point(i)) {
                break;
            }
            ++i;
        }
        return i;
    }

private:
    struct Instruction {
        const void* handler;  // the code of this instruction's operation in interpret
        const double* a;
        union {
            const double* b;
            const Instruction* target;  // jumps
        };
        double* result;
    };
    // The node an instruction computes, for messages and the completion after a failure.
    struct Site {
        int step;
        int node;
    };
    struct StepInfo {
        const ParseTree* tree;
        std::size_t first_node_value;  // this step's nodes in node_values_, from node 0
    };
    struct Stop;
    class Compiler;

    // Runs the code from pc; with pc null, gives the address of each operation's code instead.
    static const void* const* interpret(const Instruction* pc, ExprProgram* program);
    const Site& site(const Instruction* at) const;
    // Records a failure of the instruction at, then leaves the run.
    [[noreturn, gnu::cold, gnu::noinline]] void stop(const Instruction* at, int number, const std::string& description);
    [[gnu::cold, gnu::noinline]] void finish_after_failure(std::size_t failed_at);
    void give_zero_from(std::size_t first);
    double finish(const StepInfo& step, int node, int failed_node) const;
    const double* node_value(const StepInfo& step, int node) const;

    std::vector<Instruction> code_;       // ends with the instruction that stops the run
    std::vector<Site> sites_;             // by instruction: which step and node it computes
    std::vector<StepInfo> steps_;
    // By step: the table slot it stores into (null when none), its own register, and where its
    // value is read after a run that went to the end (the slot, the register, or the constant or
    // variable that is its value). After a failure, or with one recorded before, the values are
    // read from the registers.
    std::vector<double*> stores_;
    std::vector<double*> outputs_;
    std::vector<const double*> reads_;
    bool diverted_ = false;
    std::vector<double> registers_;       // constants, then intermediate results and step values
    std::vector<const double*> node_values_;  // by step and node: where the node's value is kept
    clsParse* parser_ = nullptr;
    std::uint64_t stamp_ = 0;
    const double* table_ = nullptr;
    std::string* error_message_ = nullptr;  // during a run
    std::unique_ptr<ColumnForm> columns_;   // null without a column form

    // The code of run_with_term_sizes: each line computes one node's value and size as the
    // term-size walk does, from its operands where they are (the run's own registers, laid out as
    // registers_, or a table slot and the size its variable carries) into its result; one whose
    // result is a slot stores the variable.
    struct SizedLine {
        enum class Op : std::uint8_t { add, subtract, multiply, divide, function, operation, move, branch, jump };
        Op op = Op::move;
        NodeCode code = NodeCode::Add;
        bool stores = false;
        std::uint32_t slot = 0;  // the slot a line that stores writes
        std::uint32_t next = 0;  // a branch's else-branch, a jump's target
        std::uint32_t join = 0;  // a branch: where its conditional's code ends
        const double* a = nullptr;
        const double* a_size = nullptr;
        const double* b = nullptr;
        const double* b_size = nullptr;
        double* result = nullptr;
        double* result_size = nullptr;
    };
    // Where a step's value is, with its size; slot: the slot a step kept there stores into, whose
    // size is the caller's.
    struct SizedRead {
        const double* value = nullptr;
        const double* size = nullptr;
        int slot = -1;
    };
    // Lines begin..end - 1 of code, the variables' sizes in carried (by slot) and as the caller
    // keeps them in kept.
    static void run_sized_lines(const SizedLine* code, std::uint32_t begin, std::uint32_t end, double* kept,
                                double* carried);

    std::vector<SizedLine> sized_code_;
    std::vector<std::uint32_t> sized_step_starts_;  // by step: its first line; the end last
    std::vector<SizedRead> sized_reads_;           // by step
    std::vector<int> sized_step_reads_;  // the slots each step reads, step after step
    std::vector<std::uint32_t> sized_step_read_starts_;  // by step: where its slots start; the end last
    std::vector<int> sized_step_stores_;  // by step: the slot it stores into, -1 for none
    // The slots a run from a step on reads before any step of it stores into them, by that step
    // (slots_read_first).
    std::vector<std::pair<int, std::vector<int>>> sized_first_reads_;
    const std::vector<int>& slots_read_first(int first);
    // The lines every run computes first (share_invariant_lines), and the slots they read.
    std::vector<SizedLine> sized_prologue_;
    std::vector<int> sized_prologue_reads_;
    void share_invariant_lines(std::size_t temps_at);
    std::vector<double> sized_values_;   // the run's registers: the constants, then its own
    std::vector<double> sized_sizes_;    // and their sizes
    std::vector<double> carried_;        // by slot: the size its variable carries in a run
    // What the sized form is laid out from at the first run with term sizes; null once it is, or
    // for a program that has none.
    struct SizedSource;
    std::unique_ptr<SizedSource> sized_source_;
    void lay_out_sized_form();
};

// The value of tree (root at node 1) as Solve_expression gives it: evaluated alone, an earlier
// recorded failure neither stopping it nor being lost; a failure leaves its message in
// error_message. With a program compiled from tree for parser, the program runs instead (the
// same value and failure).
double evaluate_alone(ParseTree& tree, clsParse& parser, std::string& error_message, ExprProgram* program = nullptr);

// Every point 0..count-1 evaluated alone as evaluate_alone evaluates one, each input's slot
// holding values[i] at point i: in columns where program can, else point after point with the
// slots set. ok[i] tells whether point i succeeded, out[i] its value.
void evaluate_each_alone(ParseTree& tree, clsParse& parser, ExprProgram& program,
                         const std::vector<ColumnInput>& inputs, std::size_t count, double* out,
                         std::vector<bool>& ok);

}  // namespace kes
