#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "expr/ColumnForm.h"
#include "expr/ExprProgram.h"
#include "expr/RandomSequence.h"
#include "expr/TermSize.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "tests/expr/ExprTestSupport.h"

namespace {

using kes::clsParse;
using kes::ExprProgram;
using kes::ParseTree;
using kes::ProgramStep;
using kes::test::parse_text;

// Every function of the language, "srq" (listed but unknown) included.
const std::vector<std::string> kFunctions = {
    "sqr", "sqrt", "sin", "cos", "tan", "sec", "cosec", "cotan", "arcsin", "arccos", "arctan",
    "arcsec", "arccosec", "arccotan", "ln", "exp", "log", "abs", "fix", "int", "rand", "sign",
    "srq", "sinh", "cosh", "tanh", "sech", "cosech", "coth", "arcsinh", "arccosh", "arctanh",
    "arcsech", "arccosech", "arccotanh", "exp2", "exp10", "frac", "fact", "cbrt", "round", "erf",
    "psi"};
const std::vector<std::string> kOperators = {"+", "-", "*", "/", "^", ">", "<", ">=", "=>", "<=",
                                             "=<", "==", "<>", "><", "and", "or"};
// Numbers that reach the domain limits, overflow and division by zero; 2 makes squares.
const std::vector<std::string> kNumbers = {"0", "1", "2", "3", "0.5", "1.5", "10", "171", "710",
                                           "1e300", "1e-300", "0.25", "7"};
// w is not in the table: reading it fails.
const std::vector<std::string> kVariables = {"x", "y", "z", "x", "y", "z", "w"};
const std::vector<std::string> kMildNumbers = {"1", "2", "3", "0.5", "1.5", "0.25", "7"};
const std::vector<std::string> kMildVariables = {"x", "y", "z"};
// Values the variables take, besides uniform ones.
const std::vector<double> kPoints = {0.0, 1.0, -1.0, 2.0, 0.5, -0.5, 1e308, -1e308, 1e-308,
                                     3.7, -2.2, 1e10, 710.0, 171.0, -3.0};

// Random expression texts over the whole language.
class ExpressionMaker {
public:
    explicit ExpressionMaker(std::uint32_t seed) : random_(seed) {}

    // An expression of the given depth; without variables, one of constant value.
    std::string make(int depth, bool variables = true)
    {
        const int kind = depth <= 0 ? 0 : pick(10);
        const auto sub = [&] { return make(depth - 1, variables); };
        switch (kind) {
        case 0:
        case 1:
            return leaf(variables);
        case 2:
        case 3:
            return one_of(kFunctions) + "(" + sub() + ")";
        case 4:
            return "(-" + sub() + ")";
        case 5:
            return "(if (" + sub() + ") then (" + sub() + ") else (" + sub() + "))";
        case 6:  // without parentheses, so that the parser's priorities decide
            return sub() + " " + one_of(kOperators) + " " + leaf(variables);
        default:
            return "(" + sub() + " " + one_of(kOperators) + " " + sub() + ")";
        }
    }

    double point()
    {
        return pick(3) == 0 ? std::uniform_real_distribution<double>(-5, 5)(random_) : kPoints[pick(kPoints.size())];
    }

    int pick(std::size_t n) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_)); }
    std::mt19937& random() { return random_; }
    // Mild expressions have no leaf that fails wherever it is reached: no number at a domain
    // limit and no variable missing from the table. Their failures come from the points.
    void set_mild(bool mild) { mild_ = mild; }

private:
    std::string leaf(bool variables)
    {
        if (pick(2) == 0 || !variables)
            return one_of(mild_ ? kMildNumbers : kNumbers);
        return one_of(mild_ ? kMildVariables : kVariables);
    }
    const std::string& one_of(const std::vector<std::string>& words) { return words[pick(words.size())]; }

    std::mt19937 random_;
    bool mild_ = false;
};

// Everything an evaluation leaves that anyone can see.
struct Outcome {
    std::vector<std::uint64_t> values;  // the bits of each step's value
    std::vector<std::uint64_t> table;   // the bits of every table value afterwards
    std::string message;
    bool reported;
    std::string shared_message;
    std::uint64_t next_rand;  // the draw after the evaluation: both drew as often

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    out << "values";
    for (const std::uint64_t bits : outcome.values)
        out << " " << std::bit_cast<double>(bits);
    return out << "; message \"" << outcome.message << "\"; reported " << outcome.reported << " \""
               << outcome.shared_message << "\"";
}

class ProgramTest : public kes::test::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        for (const char* name : {"x", "y", "z", "e1", "e2"})
            table.Add_new_var(name, 0.0);
    }

    void set_point(ExpressionMaker& maker)
    {
        for (const char* name : {"x", "y", "z"})
            table.modify_add_var_value(name, maker.point());
    }

    // The steps walked one by one, each value stored in its slot, as the solvers did.
    Outcome walk(std::vector<ParseTree>& trees, const std::vector<ProgramStep>& steps, bool reported_before)
    {
        start(reported_before);
        Outcome outcome;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const double value = kes::evaluate_tree(trees[k], 1, table, outcome.message);
            if (steps[k].slot >= 0)
                table.set_slot_value(steps[k].slot, value);
            outcome.values.push_back(std::bit_cast<std::uint64_t>(value));
        }
        return finish(outcome);
    }

    Outcome run(ExprProgram& program, std::size_t steps, bool reported_before)
    {
        start(reported_before);
        Outcome outcome;
        program.run(outcome.message);
        for (std::size_t k = 0; k < steps; ++k)
            outcome.values.push_back(std::bit_cast<std::uint64_t>(program.value(static_cast<int>(k))));
        return finish(outcome);
    }

    void start(bool reported_before)
    {
        kes::eval_error_reported = reported_before;
        kes::eval_error_message = reported_before ? "Error: an earlier failure" : "";
        kes::reseed_rand(12345);
    }

    Outcome finish(Outcome& outcome)
    {
        outcome.reported = kes::eval_error_reported;
        outcome.shared_message = kes::eval_error_message;
        outcome.next_rand = std::bit_cast<std::uint64_t>(kes::rand_value(1));
        for (int slot = 0; slot < table.count_variables(); ++slot)
            outcome.table.push_back(std::bit_cast<std::uint64_t>(table.slot_value(slot)));
        return outcome;
    }

    // Parses texts; false when one does not parse (too many nodes for a tree).
    static bool parse_all(const std::vector<std::string>& texts, std::vector<ParseTree>& trees)
    {
        trees.assign(texts.size(), ParseTree());
        for (std::size_t k = 0; k < texts.size(); ++k)
            if (!parse_text(texts[k], trees[k]).empty())
                return false;
        return true;
    }

    // Compiles the steps and requires the program to give what the walk gives at several points,
    // with and without a failure recorded beforehand. Returns how many points failed.
    int expect_same(const std::vector<std::string>& texts, const std::vector<int>& slots, ExpressionMaker& maker)
    {
        std::vector<ParseTree> trees;
        if (!parse_all(texts, trees))
            return 0;
        std::vector<ProgramStep> steps;
        for (std::size_t k = 0; k < texts.size(); ++k)
            steps.push_back({&trees[k], slots[k]});
        ExprProgram program;
        EXPECT_TRUE(program.compile(steps, table)) << texts[0];
        int failures = 0;
        for (int point = 0; point < 4; ++point) {
            set_point(maker);
            const bool reported_before = point == 3;
            const std::vector<double> start_values = values();
            const Outcome walked = walk(trees, steps, reported_before);
            restore(start_values);
            const Outcome ran = run(program, steps.size(), reported_before);
            EXPECT_EQ(ran, walked) << texts[0] << (texts.size() > 1 ? " ; " + texts[1] : "");
            failures += walked.reported && !reported_before;
        }
        return failures;
    }

    std::vector<double> values() const
    {
        std::vector<double> all;
        for (int slot = 0; slot < table.count_variables(); ++slot)
            all.push_back(table.slot_value(slot));
        return all;
    }

    void restore(const std::vector<double>& all)
    {
        for (std::size_t slot = 0; slot < all.size(); ++slot)
            table.set_slot_value(static_cast<int>(slot), all[slot]);
    }

    clsParse table;
};

TEST_F(ProgramTest, GivesTheWalksValuesAndFailuresOnGeneratedExpressions)
{
    ExpressionMaker maker(20240611);
    int failing = 0;
    for (int i = 0; i < 3000; ++i)
        failing += expect_same({maker.make(1 + i % 5)}, {-1}, maker);
    // The points must reach failures often, or the comparison of failures would prove little.
    EXPECT_GT(failing, 1500);
}

// ---- column mode ----

// Points for a column evaluation: ordinary ones, in (0.2, 0.9) where nearly every function is
// defined or in (-4, 4), and at a few places anywhere among them the values that fail.
std::vector<double> column_of_points(ExpressionMaker& maker, std::size_t count, bool narrow)
{
    std::uniform_real_distribution<double> ordinary = narrow ? std::uniform_real_distribution<double>(0.2, 0.9)
                                                             : std::uniform_real_distribution<double>(-4, 4);
    std::vector<double> values(count);
    for (double& value : values)
        value = ordinary(maker.random());
    for (int hazards = maker.pick(5); hazards > 0; --hazards)
        values[static_cast<std::size_t>(maker.pick(count))] = maker.point();
    return values;
}

class ColumnModeTest : public ProgramTest {
protected:
    // The inputs of one evaluation: some of x, y and z vary from point to point, the others keep
    // their table value; now and then a slot is given twice, the later input winning.
    void make_inputs(ExpressionMaker& maker, std::size_t count)
    {
        columns.clear();
        inputs.clear();
        const bool narrow = maker.pick(3) != 0;
        for (const char* name : {"x", "y", "z"}) {
            table.modify_add_var_value(name, column_of_points(maker, 1, true)[0]);
            const int repeats = maker.pick(4) == 0 ? 0 : maker.pick(8) == 0 ? 2 : 1;
            for (int k = 0; k < repeats; ++k)
                columns.push_back({table.find_slot(name), column_of_points(maker, count, narrow)});
        }
        for (const auto& [slot, values] : columns)
            inputs.push_back({slot, values.data()});
    }

    void set_point(std::size_t i)
    {
        for (const kes::ColumnInput& input : inputs)
            table.set_slot_value(input.slot, input.values[i]);
    }

    // The point-by-point loop the column mode stands for: a failure, once recorded, gives 0
    // at every later point.
    Outcome walk_points(ParseTree& tree, std::size_t count, bool reported_before)
    {
        start(reported_before);
        Outcome outcome;
        for (std::size_t i = 0; i < count; ++i) {
            set_point(i);
            outcome.values.push_back(std::bit_cast<std::uint64_t>(kes::evaluate_tree(tree, 1, table, outcome.message)));
        }
        return finish(outcome);
    }

    // The same loop with the points in columns: the first point the columns stop at is run (it
    // fails there, and every later point gives 0), as a fitter's pass goes on one by one.
    Outcome run_points(ExprProgram& program, std::size_t count, bool reported_before)
    {
        start(reported_before);
        Outcome outcome;
        std::vector<double> out(count, 0.0);
        if (!kes::eval_error_reported) {
            program.evaluate_points(inputs, count, out.data(), [&](std::size_t i) {
                set_point(i);
                program.run(outcome.message);
                out[i] = program.value(0);
                return !kes::eval_error_reported;
            });
        }
        if (count > 0)
            set_point(count - 1);
        for (const double value : out)
            outcome.values.push_back(std::bit_cast<std::uint64_t>(value));
        return finish(outcome);
    }

    // Every point evaluated alone, as a table's formula cells are: by the walk, and by the
    // column form with the walk taking each point the column form stops at.
    std::vector<std::string> walk_each(ParseTree& tree, std::size_t count)
    {
        kes::reseed_rand(12345);
        std::vector<std::string> results;
        for (std::size_t i = 0; i < count; ++i) {
            kes::eval_error_reported = false;
            set_point(i);
            std::string message;
            const double value = kes::evaluate_tree(tree, 1, table, message);
            results.push_back(message.empty() ? std::to_string(std::bit_cast<std::uint64_t>(value)) : message);
        }
        return results;
    }

    std::vector<std::string> columns_each(ExprProgram& program, ParseTree& tree, std::size_t count, int& stops,
                                          int& late_stops)
    {
        kes::reseed_rand(12345);
        std::vector<double> out(count);
        std::vector<std::string> results(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t stop = program.evaluate_columns(inputs, i, count, out.data());
            for (; i < stop; ++i)
                results[i] = std::to_string(std::bit_cast<std::uint64_t>(out[i]));
            if (i == count)
                break;
            ++stops;
            late_stops += i >= kes::ColumnForm::kBlock;
            kes::eval_error_reported = false;
            set_point(i);
            std::string message;
            const double value = kes::evaluate_tree(tree, 1, table, message);
            results[i] = message.empty() ? std::to_string(std::bit_cast<std::uint64_t>(value)) : message;
        }
        return results;
    }

    std::vector<std::pair<int, std::vector<double>>> columns;
    std::vector<kes::ColumnInput> inputs;
};

// Blocks of points that span several blocks of the column form, with failures anywhere: the
// values, the first failure and its message, the zeros after it, the slots left behind and the
// draws from rand are those of the point-by-point loop; and where every point stands alone, the
// column form computes the points the walk computes and stops exactly where the walk fails.
TEST_F(ColumnModeTest, GivesThePointByPointValuesAndFailuresOnGeneratedExpressions)
{
    ExpressionMaker maker(20240612);
    int with_column_form = 0;
    int failing = 0;
    int stops = 0;  // points the column form stopped at, each at a failure
    int late_stops = 0;  // of them, those beyond the first block
    int mid_failures = 0;  // the first failure after the first point
    for (int i = 0; i < 3000; ++i) {
        maker.set_mild(i % 2 == 1);
        const std::string text = maker.make(1 + i % 5);
        ParseTree tree;
        if (!parse_text(text, tree).empty())
            continue;
        ExprProgram program;
        ASSERT_TRUE(program.compile({{&tree, -1}}, table)) << text;
        with_column_form += program.has_column_form();
        const std::size_t count = 1 + static_cast<std::size_t>(maker.pick(700));
        make_inputs(maker, count);
        const bool reported_before = i % 10 == 0;
        const std::vector<double> start_values = values();
        const Outcome walked = walk_points(tree, count, reported_before);
        restore(start_values);
        const Outcome ran = run_points(program, count, reported_before);
        ASSERT_EQ(ran, walked) << text << " over " << count << " points";
        failing += walked.reported && !reported_before;

        restore(start_values);
        const std::vector<std::string> each = walk_each(tree, count);
        ASSERT_EQ(columns_each(program, tree, count, stops, late_stops), each) << text;
        const auto first_failure = std::find_if(each.begin(), each.end(), [](const std::string& result) {
            return result.starts_with("Error");
        });
        mid_failures += first_failure != each.begin() && first_failure != each.end();
    }
    // Most expressions run in columns, and failures come often enough, and at enough places, to
    // prove their rule.
    EXPECT_GT(with_column_form, 2700);
    EXPECT_GT(failing, 500);
    EXPECT_GT(mid_failures, 100);
    EXPECT_GT(stops, 100000);
    EXPECT_GT(late_stops, 20000) << late_stops;
}

// Evaluated again over the same block after a variable of the table changed (or none did), the
// column form keeps what depends on no changed value: the values and the point it stops at are
// those of an evaluation from scratch, conditionals and failures included.
TEST_F(ColumnModeTest, AgainOverTheSameBlockGivesTheValuesOfAnEvaluationFromScratch)
{
    ExpressionMaker maker(20261215);
    int kept = 0;      // evaluations again over a whole block computed before
    int differed = 0;  // of them, those whose values the change moved
    for (int i = 0; i < 3000; ++i) {
        maker.set_mild(i % 2 == 1);
        const std::string text = maker.make(1 + i % 5);
        ParseTree tree;
        if (!parse_text(text, tree).empty())
            continue;
        ExprProgram program;
        ASSERT_TRUE(program.compile({{&tree, -1}}, table)) << text;
        if (!program.has_column_form())
            continue;
        const std::size_t count = 1 + static_cast<std::size_t>(maker.pick(kes::ColumnForm::kBlock));
        make_inputs(maker, count);
        // y and z from the table alone, so that a change of theirs reaches the points.
        std::erase_if(inputs, [&](const kes::ColumnInput& input) { return input.slot != table.find_slot("x"); });
        std::vector<double> before(count), again(count), scratch(count);
        const std::size_t first_stop = program.evaluate_columns(inputs, 0, count, before.data());
        // One of the variables given a new value in the table, or none.
        const int changed = maker.pick(4);
        if (changed < 3)
            table.modify_add_var_value(std::string(1, "xyz"[changed]), maker.point());
        const std::size_t stop = program.evaluate_columns(inputs, 0, count, again.data(), true);
        ASSERT_EQ(program.evaluate_columns(inputs, 0, count, scratch.data()), stop) << text;
        for (std::size_t k = 0; k < stop; ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(again[k]), std::bit_cast<std::uint64_t>(scratch[k]))
                << text << " at " << k;
        if (first_stop == count) {
            ++kept;
            differed += stop != count || !std::equal(before.begin(), before.end(), again.begin(), [](double a, double b) {
                return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
            });
        }
    }
    EXPECT_GT(kept, 1000) << kept;
    EXPECT_GT(differed, 100) << differed;
}

// A program with no column form (one that draws from rand, one of several steps, one storing
// into a slot) computes no point in columns: every point is left to the caller.
TEST_F(ColumnModeTest, LeavesProgramsWithoutAColumnFormToTheCaller)
{
    ParseTree drawing, plain;
    ASSERT_EQ(parse_text("x + rand(1)", drawing), "");
    ASSERT_EQ(parse_text("x * 2", plain), "");
    ExprProgram with_rand, two_steps, storing;
    ASSERT_TRUE(with_rand.compile({{&drawing, -1}}, table));
    ASSERT_TRUE(two_steps.compile({{&plain, -1}, {&plain, -1}}, table));
    ASSERT_TRUE(storing.compile({{&plain, table.find_slot("e1")}}, table));
    const std::vector<double> xs = {1, 2, 3};
    inputs = {{table.find_slot("x"), xs.data()}};
    std::vector<double> out(3);
    for (ExprProgram* program : {&with_rand, &two_steps, &storing}) {
        EXPECT_FALSE(program->has_column_form());
        EXPECT_EQ(program->evaluate_columns(inputs, 1, 3, out.data()), 1u);
        std::vector<std::size_t> handed;
        EXPECT_EQ(program->evaluate_points(inputs, 3, out.data(), [&](std::size_t i) {
            handed.push_back(i);
            return true;
        }), 3u);
        EXPECT_EQ(handed, (std::vector<std::size_t>{0, 1, 2}));
    }
}

TEST_F(ProgramTest, GivesTheWalksValuesOnTreesOfNearlyTwoHundredNodes)
{
    ExpressionMaker maker(77);
    int largest = 0;
    for (int i = 0; i < 60; ++i) {
        // Terms are added while the whole still fits in a tree.
        std::string text = maker.make(3);
        for (;;) {
            const std::string longer = text + " + " + maker.make(3);
            ParseTree tree;
            if (!parse_text(longer, tree).empty())
                break;
            text = longer;
        }
        ParseTree tree;
        parse_text(text, tree);
        const int free_node = kes::alloc_node(tree);
        largest = std::max(largest, free_node == 0 ? kes::kMaxNodes : free_node - 1);
        expect_same({text}, {-1}, maker);
    }
    EXPECT_EQ(largest, kes::kMaxNodes);
}

// Explicit equations store their values in slots that later equations read, and after a
// failure every later equation gives 0, as one walk after the other does. Explicit equations of
// constant value, slots stored into twice and values read straight from a variable are mixed in.
TEST_F(ProgramTest, GivesTheWalksValuesForEquationsThatFeedEachOther)
{
    ExpressionMaker maker(9);
    const int e1 = table.find_slot("e1");
    const int e2 = table.find_slot("e2");
    for (int i = 0; i < 600; ++i) {
        const bool constant = maker.pick(2) == 0;
        // e2 is read by the first equation before it is computed: last run's value.
        const std::string first = constant ? maker.make(2, false) : maker.make(2) + " + x + e2";
        const std::string second = maker.make(2, maker.pick(2) == 0) + (maker.pick(2) == 0 ? " * e1" : "");
        const std::string third = "e2 - " + maker.make(2) + " + e1";
        const int second_slot = maker.pick(4) == 0 ? e1 : e2;
        // The leading e2 is read before an equation stores into it.
        expect_same({"e2", first, second, third, maker.make(2), "e1"}, {-1, e1, second_slot, -1, -1, -1}, maker);
    }
}

// Values and sizes the same to the bit; a size that cannot be known is NaN in both.
bool same_sized(const kes::SizedValue& a, const kes::SizedValue& b)
{
    const auto same = [](double p, double q) {
        return (std::isnan(p) && std::isnan(q)) || std::bit_cast<std::uint64_t>(p) == std::bit_cast<std::uint64_t>(q);
    };
    return same(a.value, b.value) && same(a.size, b.size);
}

class TermSizeTest : public ProgramTest {
protected:
    // Steps from..count - 1 at the table's point by the term-size walk (each value stored into its
    // slot and its size kept for the steps after it, as the solvers walk) and by the program's run,
    // with the slot sizes kept, which receive the walk's: the same values and sizes to the bit
    // for the steps from `reported` on, the same table and the same sizes kept. False, comparing
    // nothing, where the program has no sized run. unknown: some step's size cannot be known.
    bool expect_same_sizes(const std::vector<std::string>& texts, std::vector<ParseTree>& trees,
                           const std::vector<int>& slots, ExprProgram& program, int from, int reported,
                           std::vector<double>& kept, bool& unknown)
    {
        const int count = static_cast<int>(trees.size());
        const std::vector<double> start_values = values();
        std::vector<double> walked_slot_sizes = kept;
        std::vector<double> ran_slot_sizes = kept;
        std::vector<kes::SizedValue> walked;
        for (int k = from; k < count; ++k) {
            const auto step = static_cast<std::size_t>(k);
            walked.push_back(kes::evaluate_with_term_size(trees[step], table, walked_slot_sizes));
            if (slots[step] >= 0) {
                table.set_slot_value(slots[step], walked.back().value);
                walked_slot_sizes[static_cast<std::size_t>(slots[step])] = walked.back().size;
            }
        }
        const std::vector<double> walked_table = values();
        restore(start_values);
        std::vector<kes::SizedValue> ran(static_cast<std::size_t>(count - reported));
        if (!program.run_with_term_sizes(from, count, reported, ran_slot_sizes, ran.data()))
            return false;
        unknown = std::any_of(walked.begin(), walked.end(), [](const kes::SizedValue& v) { return std::isnan(v.size); });
        for (std::size_t k = 0; k < ran.size(); ++k) {
            const kes::SizedValue& step = walked[k + static_cast<std::size_t>(reported - from)];
            EXPECT_TRUE(same_sized(ran[k], step)) << texts[k + static_cast<std::size_t>(reported)] << ": " << ran[k].value
                                                  << " " << ran[k].size << " against " << step.value << " " << step.size;
        }
        EXPECT_EQ(ran_slot_sizes.size(), walked_slot_sizes.size());
        for (std::size_t slot = 0; slot < walked_table.size() && slot < ran_slot_sizes.size(); ++slot)
            EXPECT_TRUE(same_sized({values()[slot], ran_slot_sizes[slot]}, {walked_table[slot], walked_slot_sizes[slot]}))
                << slot;
        kept = walked_slot_sizes;
        return true;
    }

    ExprProgram compiled(const std::vector<std::string>& texts, std::vector<ParseTree>& trees, const std::vector<int>& slots)
    {
        ExprProgram program;
        std::vector<ProgramStep> steps;
        if (!parse_all(texts, trees))
            return program;
        for (std::size_t k = 0; k < texts.size(); ++k)
            steps.push_back({&trees[k], slots[k]});
        EXPECT_TRUE(program.compile(steps, table));
        return program;
    }

    const double unknown_size = std::numeric_limits<double>::quiet_NaN();
};

// The term sizes of a program's steps are those the term-size walk of each step's tree gives, to
// the bit: the values and sizes, what the steps store into slots and the sizes kept for those
// slots, from the first step or from any later one with the sizes kept so far, over the whole
// language with equations that feed each other (folded constants, constant equations read by
// later ones, conditionals, failures anywhere). A program that reads a name the table does not
// hold has no sized run, and the walk is left to its caller.
TEST_F(TermSizeTest, AreTheWalksForEquationsThatFeedEachOther)
{
    ExpressionMaker maker(31);
    const int e1 = table.find_slot("e1");
    const int e2 = table.find_slot("e2");
    int compared = 0;
    int unknown_sizes = 0;  // runs where some step's size cannot be known (a failure)
    for (int i = 0; i < 600; ++i) {
        const bool constant = maker.pick(2) == 0;
        const std::string first = constant ? maker.make(2, false) : maker.make(2) + " + x + e2";
        const std::string second = maker.make(2, maker.pick(2) == 0) + (maker.pick(2) == 0 ? " * e1" : "");
        const std::vector<std::string> texts = {"e2", first, second, "e2 - " + maker.make(2) + " + e1", maker.make(3), "e1"};
        const std::vector<int> slots = {-1, e1, maker.pick(4) == 0 ? e1 : e2, -1, -1, -1};
        std::vector<ParseTree> trees;
        ExprProgram program = compiled(texts, trees, slots);
        if (!program.bound_to(table))
            continue;
        const int count = static_cast<int>(texts.size());
        // The whole run at one point, then the steps from a later one on at another point with
        // the sizes the whole run kept (the implicit equations at each iterate, the explicit
        // variables keeping their sizes from the guess); only the steps from `reported` on are
        // given back (the implicit equations').
        std::vector<double> kept(static_cast<std::size_t>(table.count_variables()), unknown_size);
        for (const int from : {0, 1 + maker.pick(static_cast<std::size_t>(count - 1))}) {
            set_point(maker);
            const int reported = from + maker.pick(static_cast<std::size_t>(count - from));
            bool unknown = false;
            if (!expect_same_sizes(texts, trees, slots, program, from, reported, kept, unknown)) {
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
                    return t.find('w') != std::string::npos || t.find("srq") != std::string::npos;
                })) << texts[1];
                break;
            }
            ++compared;
            unknown_sizes += unknown;
        }
    }
    // Enough runs compared, and among them enough that fail somewhere, for the comparison to
    // prove something of both.
    EXPECT_GT(compared, 500);
    EXPECT_GT(unknown_sizes, 150) << compared;
}

// A node computed alike in many equations from what a run does not change (a share of an unknown
// in every link of a chain, numbers, nodes made of such nodes) is computed once a run, and every
// equation still gets the walk's value and size: read where the node is written, inside a
// conditional, as an equation's whole value, in a run that starts after the equation that
// first computes it, and where the node fails (the square root of a negative share).
TEST_F(TermSizeTest, AreTheWalksWhereANodeIsSharedByManyEquations)
{
    for (const char* name : {"e3", "e4", "e5", "e6"})
        table.Add_new_var(name, 0.0);
    std::vector<std::string> texts = {"x/7", "e1 + x/7", "e2 + sqrt(x/7)*2", "e3 + sqrt(x/7)*2",
                                      "e4*(if (y > 0) then (x/7) else (y/3))", "y/3 + x/7 - e5"};
    std::vector<int> slots;
    for (const char* name : {"e1", "e2", "e3", "e4", "e5", "e6"})
        slots.push_back(table.find_slot(name));
    const int implicit = static_cast<int>(texts.size());
    for (const char* text : {"x/7", "e6 - sqrt(x/7)*2", "y/3 + x/7", "e2", "(x/7)*(x/7) - e6"}) {
        texts.push_back(text);
        slots.push_back(-1);
    }
    std::vector<ParseTree> trees;
    ExprProgram program = compiled(texts, trees, slots);
    ASSERT_TRUE(program.bound_to(table));
    std::vector<double> kept(static_cast<std::size_t>(table.count_variables()), unknown_size);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{3, 2}, {3.5, -1}, {0, 1}, {-2, 5}, {1e300, 1}}) {
        table.modify_add_var_value("x", x);
        table.modify_add_var_value("y", y);
        bool unknown = false;
        ASSERT_TRUE(expect_same_sizes(texts, trees, slots, program, 0, 0, kept, unknown));
        table.modify_add_var_value("x", x * 1.5);
        ASSERT_TRUE(expect_same_sizes(texts, trees, slots, program, implicit, implicit, kept, unknown));
        ASSERT_TRUE(expect_same_sizes(texts, trees, slots, program, 3, implicit, kept, unknown));
    }
}

// Equations whose values the compiler folds to numbers leave the program no line to run; their
// sizes are still the walk's, at every run.
TEST_F(TermSizeTest, AreTheWalksForEquationsOfNumbersAlone)
{
    const std::vector<std::string> texts = {"2*3.5 - 1/3", "sqrt(2)*(1 + 1/3)", "exp(1)"};
    const std::vector<int> slots = {-1, -1, -1};
    std::vector<ParseTree> trees;
    ExprProgram program = compiled(texts, trees, slots);
    ASSERT_TRUE(program.bound_to(table));
    std::vector<double> kept(static_cast<std::size_t>(table.count_variables()), unknown_size);
    for (int run = 0; run < 2; ++run) {
        bool unknown = true;
        ASSERT_TRUE(expect_same_sizes(texts, trees, slots, program, 0, 0, kept, unknown));
        EXPECT_FALSE(unknown);
        ASSERT_TRUE(expect_same_sizes(texts, trees, slots, program, 1, 1, kept, unknown));
    }
}

TEST_F(ProgramTest, FoldsConstantsOnlyWhereTheFoldSucceeds)
{
    struct Case {
        std::string text;
        int instructions;
        std::string message;  // at x = 2
    };
    const std::vector<Case> cases = {
        {"2*3 + x", 1, ""},
        {"sqrt(16) * ln(exp(2)) - x", 1, ""},
        {"if (1 > 2) then (1/0) else (x*x)", 1, ""},
        {"x + 1/0", 2, "Error: Zero denominator not allowed.\r1 / 0"},
        {"x * ln(0 - 1)", 2, "Error: ln() of negative number not allowed.\rln((0 - 1))"},
        {"exp(1000) - x", 2, "Error 6: Overflow"},
        {"rand(1) + rand(1) + x", 4, ""},  // every draw stays
    };
    table.modify_add_var_value("x", 2);
    for (const Case& c : cases) {
        ParseTree tree;
        ASSERT_EQ(parse_text(c.text, tree), "") << c.text;
        ExprProgram program;
        ASSERT_TRUE(program.compile({{&tree, -1}}, table));
        EXPECT_EQ(program.instruction_count(), c.instructions) << c.text;
        // A fold that fails keeps failing at every run, not only the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            kes::eval_error_reported = false;
            std::string message;
            program.run(message);
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
}

TEST_F(ProgramTest, IsBoundToTheLayoutItWasCompiledFor)
{
    ParseTree tree;
    ASSERT_EQ(parse_text("if (x > y) then (x - y) else (y * 2)", tree), "");
    ExprProgram program;
    ASSERT_TRUE(program.compile({{&tree, -1}}, table));
    EXPECT_TRUE(program.bound_to(table));
    table.modify_add_var_value("x", 5);  // a value changes, the layout does not
    table.modify_add_var_value("y", 1);
    EXPECT_TRUE(program.bound_to(table));

    // A move takes the program along, jumps included, and leaves none behind.
    ExprProgram moved = std::move(program);
    EXPECT_FALSE(program.bound_to(table));
    ASSERT_TRUE(moved.bound_to(table));
    std::string message;
    moved.run(message);
    EXPECT_EQ(moved.value(0), 4);

    clsParse other = table;
    EXPECT_FALSE(moved.bound_to(other));
    table.Add_new_var("q", 1);
    EXPECT_FALSE(moved.bound_to(table));
    moved.clear();
    EXPECT_FALSE(moved.bound_to(table));
}

TEST_F(ProgramTest, RefusesWhatIsNotATree)
{
    ParseTree cycle;
    cycle.nodes[1].arity = 2;
    cycle.nodes[1].code = kes::NodeCode::Add;
    cycle.nodes[1].child1 = 2;
    cycle.nodes[1].child2 = 1;
    cycle.nodes[2].is_number = true;
    ParseTree shared;  // one node reached twice; also beyond a branch that never runs
    ASSERT_EQ(parse_text("if (1) then (x) else (y)", shared), "");
    shared.nodes[shared.nodes[1].child3] = shared.nodes[1];
    ParseTree out_of_range;
    out_of_range.nodes[1].arity = 1;
    out_of_range.nodes[1].child1 = kes::kMaxNodes + 1;

    for (const ParseTree* tree : {&cycle, &shared, &out_of_range}) {
        ExprProgram program;
        EXPECT_FALSE(program.compile({{tree, -1}}, table));
        EXPECT_FALSE(program.bound_to(table));
    }
}

}  // namespace
