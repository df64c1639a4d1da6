// The compiled evaluator against the tree walk. The input is a flag byte, the values of five
// variables and then equations, one a line; a line that begins "e1=" or "e2=" stores its value
// into that variable, as an explicit equation of a solver does. The equations are parsed, walked
// with evaluate_tree one after the other and run as one ExprProgram, at two points, with and
// without a failure recorded before: the values (bit for bit), the table afterwards, the message,
// the shared error state and the next draw of rand must be the same both ways.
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
    kes::eval_error_reported = false;
    kes::eval_error_message.clear();
    return 0;
}
