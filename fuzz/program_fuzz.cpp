// The compiled evaluator against the tree walk. The input is a flag byte, the values of five
// variables and then equations, one a line; a line that begins "e1=" or "e2=" stores its value
// into that variable, as an explicit equation of a solver does. The equations are parsed, walked
// with evaluate_tree one after the other and run as one ExprProgram, at two points, with and
// without a failure recorded before: the values (bit for bit), the table afterwards, the message,
// the shared error state and the next draw of rand must be the same both ways. A program with a
// column form (one equation, stored nowhere, no rand) is also evaluated over hundreds of points
// at once, against the walk at each point.
#include "expr/ExprProgram.h"
#include "expr/RandomSequence.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "fuzz/FuzzSupport.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxSteps = 12;
const char* const kNames[] = {"x", "y", "z", "e1", "e2"};
constexpr std::size_t kValueBytes = std::size(kNames) * sizeof(double);

// Everything an evaluation leaves that anyone can see.
struct Outcome {
    std::vector<std::uint64_t> values;
    std::vector<std::uint64_t> table;
    std::string message;
    bool reported = false;
    std::string shared_message;
    std::uint64_t next_rand = 0;

    bool operator==(const Outcome&) const = default;
};

struct Equations {
    std::vector<std::string> texts;
    std::vector<int> stores;  // the slot each equation stores into, -1 for none
};

Equations equations_of(const std::string& text, const kes::clsParse& table)
{
    Equations equations;
    std::size_t start = 0;
    while (start <= text.size() && equations.texts.size() < kMaxSteps) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        int slot = -1;
        for (const char* stored : {"e1=", "e2="}) {
            if (line.rfind(stored, 0) == 0) {
                slot = table.find_slot(std::string(stored, 2));
                line.erase(0, 3);
            }
        }
        equations.texts.push_back(line);
        equations.stores.push_back(slot);
        start = end + 1;
    }
    return equations;
}

void start(bool reported_before, std::uint32_t seed)
{
    kes::eval_error_reported = reported_before;
    kes::eval_error_message = reported_before ? "Error: an earlier failure" : "";
    kes::reseed_rand(seed);
}

void finish(Outcome& outcome, kes::clsParse& table)
{
    outcome.reported = kes::eval_error_reported;
    outcome.shared_message = kes::eval_error_message;
    outcome.next_rand = std::bit_cast<std::uint64_t>(kes::rand_value(1));
    for (int slot = 0; slot < table.count_variables(); ++slot)
        outcome.table.push_back(std::bit_cast<std::uint64_t>(table.slot_value(slot)));
}

void set_values(kes::clsParse& table, const std::vector<double>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) table.set_slot_value(static_cast<int>(i), values[i]);
}

// ---- The column form

// More points than one block of the column form holds, so that a block boundary is crossed.
constexpr std::size_t kColumnPoints = 260;
// The columns start again after each failing point, from a whole block, and the walk writes a
// message at each: past this many failures the points are not worth their time.
constexpr int kMaxFailuresFollowed = 8;

// The equation at each point, walked alone: its value, and whether it failed.
struct PointOutcome {
    std::uint64_t value = 0;
    bool failed = false;
};

// The column form of a one-equation program against the walk at many points: x and y take a value
// of their own at each point (given twice for x when flags say so: the later values win), the
// other variables keep the table's. The columns give the walk's value at every point up to the
// first at which the walk fails, and stop there; they record nothing, change no slot and draw
// nothing. evaluate_each_alone gives at every point what evaluate_alone gives.
void check_columns(kes::ExprProgram& program, kes::ParseTree& tree, kes::clsParse& table,
                   const std::vector<double>& point, std::uint8_t flags)
{
    std::vector<double> xs(kColumnPoints), other_xs(kColumnPoints), ys(kColumnPoints);
    for (std::size_t i = 0; i < kColumnPoints; ++i) {
        xs[i] = point[i % point.size()] + static_cast<double>(i / point.size()) * 0.25;
        other_xs[i] = point[(i + 1) % point.size()] - static_cast<double>(i) / 16;
        ys[i] = point[(i + 2) % point.size()] * (1 + static_cast<double>(i % 7) / 8);
    }
    const int x = table.find_slot("x");
    const int y = table.find_slot("y");
    std::vector<kes::ColumnInput> inputs{{x, xs.data()}, {y, ys.data()}};
    if (flags & 4U) inputs.push_back({x, other_xs.data()});
    const std::vector<double>& x_values = flags & 4U ? other_xs : xs;

    // The walk, up to the failure past those followed.
    set_values(table, point);
    std::vector<PointOutcome> walked;
    int failures = 0;
    for (std::size_t i = 0; i < kColumnPoints && failures <= kMaxFailuresFollowed; ++i) {
        table.set_slot_value(x, x_values[i]);
        table.set_slot_value(y, ys[i]);
        kes::eval_error_reported = false;
        std::string message;
        const double value = kes::evaluate_tree(tree, 1, table, message);
        walked.push_back({std::bit_cast<std::uint64_t>(value), kes::eval_error_reported});
        failures += kes::eval_error_reported;
    }

    set_values(table, point);
    kes::eval_error_reported = false;
    kes::eval_error_message.clear();
    std::vector<double> out(kColumnPoints);
    for (std::size_t first = 0; first < walked.size();) {
        const std::size_t stop = program.evaluate_columns(inputs, first, kColumnPoints, out.data());
        for (std::size_t i = first; i < std::min(stop, walked.size()); ++i)
            KES_CONTRACT(!walked[i].failed && std::bit_cast<std::uint64_t>(out[i]) == walked[i].value);
        if (stop < walked.size()) KES_CONTRACT(walked[stop].failed);
        first = stop + 1;
    }
    KES_CONTRACT(!kes::eval_error_reported && kes::eval_error_message.empty());
    for (std::size_t slot = 0; slot < point.size(); ++slot)
        KES_CONTRACT(std::bit_cast<std::uint64_t>(table.slot_value(static_cast<int>(slot))) ==
                     std::bit_cast<std::uint64_t>(point[slot]));

    if (walked.size() < kColumnPoints) return;
    std::vector<bool> ok;
    kes::evaluate_each_alone(tree, table, program, inputs, kColumnPoints, out.data(), ok);
    for (std::size_t i = 0; i < kColumnPoints; ++i)
        KES_CONTRACT(ok[i] == !walked[i].failed && std::bit_cast<std::uint64_t>(out[i]) == walked[i].value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 + kValueBytes || size > 4096) return 0;
    const std::uint8_t flags = data[0];
    std::vector<double> point(std::size(kNames));
    std::memcpy(point.data(), data + 1, kValueBytes);
    const std::string text(reinterpret_cast<const char*>(data) + 1 + kValueBytes, size - 1 - kValueBytes);

    kes::clsParse table;
    for (const char* name : kNames) table.Add_new_var(name, 0.0);
    const Equations equations = equations_of(text, table);
    std::vector<kes::ParseTree> trees(equations.texts.size());
    std::vector<kes::ProgramStep> steps;
    for (std::size_t k = 0; k < trees.size(); ++k) {
        kes::TokenList tokens;
        kes::tokenize(equations.texts[k], tokens);
        std::string parse_error;
        kes::parse_tokens(1, trees[k], tokens, parse_error);
        if (!parse_error.empty()) return 0;  // a solver never runs what does not parse
        steps.push_back({&trees[k], equations.stores[k]});
    }

    kes::ExprProgram program;
    KES_CONTRACT(program.compile(steps, table));  // a parsed tree is a proper tree
    KES_CONTRACT(program.bound_to(table));
    const std::uint32_t seed = 1 + flags / 4;
    // The second point swaps the values about, so a program that kept anything of the first
    // run (a folded slot, a register) shows it.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) std::swap(point.front(), point.back());
        const bool reported_before = (flags >> round) & 1U;

        set_values(table, point);
        start(reported_before, seed);
        Outcome walked;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const double value = kes::evaluate_tree(trees[k], 1, table, walked.message);
            if (steps[k].slot >= 0) table.set_slot_value(steps[k].slot, value);
            walked.values.push_back(std::bit_cast<std::uint64_t>(value));
        }
        finish(walked, table);

        set_values(table, point);
        start(reported_before, seed);
        Outcome ran;
        program.run(ran.message);
        for (std::size_t k = 0; k < steps.size(); ++k)
            ran.values.push_back(std::bit_cast<std::uint64_t>(program.value(static_cast<int>(k))));
        finish(ran, table);

        if (!(ran == walked)) {
            std::fprintf(stderr, "walked: \"%s\" / ran: \"%s\"\n", walked.message.c_str(), ran.message.c_str());
            for (std::size_t k = 0; k < steps.size(); ++k)
                std::fprintf(stderr, "step %zu: walked %.17g ran %.17g\n", k, std::bit_cast<double>(walked.values[k]),
                             std::bit_cast<double>(ran.values[k]));
        }
        KES_CONTRACT(ran == walked);
    }
    if (program.has_column_form()) check_columns(program, trees.front(), table, point, flags);
    kes::eval_error_reported = false;
    kes::eval_error_message.clear();
    return 0;
}
