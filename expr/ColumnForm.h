#pragma once

// The column form of a one-step program (expr/ExprProgram.h): the same code run over a block of
// points at a time. Internal to the expression engine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "expr/ExprProgram.h"
#include "expr/ProgramCode.h"

namespace kes {

class ColumnForm {
public:
    // Points per block: the registers of one block stay in the first-level cache.
    static constexpr std::size_t kBlock = ExprProgram::kColumnBlock;

    // The column form of the code of a one-step program whose value is kept at value; null for
    // code that draws from rand, whose draws must come point after point.
    static std::unique_ptr<ColumnForm> build(const std::vector<program_code::Line>& lines,
                                             const std::vector<double>& constants, int temps, program_code::Ref value);

    // ExprProgram::evaluate_columns, with table the variable table's values by slot.
    std::size_t evaluate(const double* table, const std::vector<ColumnInput>& inputs, std::size_t first,
                         std::size_t count, double* out, bool again = false);

private:
    // An instruction: a line of the code in its plain form, with registers for its references.
    // op_JumpIfZero splits the points by the condition in register a and goes on with those that
    // take the then-branch, op_Jump goes on with the others, and op_End joins them again; each
    // names its conditional, and a split or an else with no point to go on with skips to the
    // else or the join at skip.
    struct Instruction {
        program_code::Op op;
        int a = -1;
        int b = -1;
        int result = -1;
        int conditional = -1;
        std::size_t skip = 0;
    };
    // A value at every point of the block: one number when it is the same at all of them.
    struct Register {
        bool varying = false;
        double value = 0.0;
        double* column = nullptr;  // when varying, the value at each point of the block
    };
    // The points an instruction runs over: every point of the block, or those listed in order.
    struct Selection {
        const std::uint16_t* points = nullptr;  // null for every point
        std::size_t count = 0;
    };
    struct Conditional {
        Selection outer;  // the selection the split started from
        std::uint16_t* then_points = nullptr;
        std::size_t then_count = 0;
        std::uint16_t* else_points = nullptr;
        std::size_t else_count = 0;
    };

    ColumnForm() = default;
    void make_storage();

    // Runs the code over the block's points before n; leaves in n the first point that failed.
    // Only the instructions that depend on a slot in changed run (all of them with every bit set);
    // the others keep their registers from the run before.
    void run_block(std::uint64_t changed);
    void rename_registers();
    void find_dependencies();
    std::size_t split(const Instruction& in, std::size_t at);
    std::size_t otherwise(const Instruction& in, std::size_t at);
    void fail_at_first_point();

    template <NodeCode code>
    void operation(const Instruction& in);
    template <typename Arithmetic>
    void arithmetic(const Instruction& in, Arithmetic operation);
    template <typename Operation>
    void compute(const Instruction& in, Operation operation);
    template <typename Point>
    void each(double* out, Point point);

    std::vector<Instruction> code_;
    std::vector<Register> registers_;  // constants, temporaries, the value, the slots read, renamed writes
    std::size_t constants_ = 0;
    std::vector<int> slots_;           // by register from first_slot_: the table slot it reads
    int first_slot_ = 0;
    int value_ = 0;                    // the register of the step's value
    bool storage_made_ = false;
    std::vector<double> columns_;      // kBlock values for every register but the constants
    std::vector<std::uint16_t> point_lists_;  // two lists of kBlock points for every conditional
    std::vector<Conditional> conditionals_;
    std::vector<const double*> slot_inputs_;  // during an evaluation, by slot register: its input
    Selection selection_;
    std::size_t n_ = 0;  // the block's points still computed: those before the first failure
    // By instruction: the slots (bit k for slots_[k]) whose values its result depends on, through
    // its operands and the conditions it runs under; every bit for slots past the 64th.
    std::vector<std::uint64_t> depends_;
    // The last evaluation, when it computed every point of its one block: its points and the
    // values of the slots it read from the table (NaN-safe: compared bit by bit).
    bool kept_ = false;
    std::size_t kept_first_ = 0;
    std::size_t kept_count_ = 0;
    std::vector<double> kept_slots_;
};

}  // namespace kes
