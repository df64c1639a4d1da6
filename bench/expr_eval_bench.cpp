// Time per evaluation of parsed equations, the inner loop of every solver, against muparser on
// the same equations: through the compiled program the solvers use, and through the tree walk;
// and the program's column mode, one equation over 10^4 points at a time (x from 0.5 to 1.5, so
// a conditional takes both branches), against the same points run one by one. Prints a summary
// table with the program's ratio to muparser after the benchmark output, and the column mode's
// time per point beside it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "expr/ExprProgram.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"

#ifdef KES_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

struct Equation {
    std::string label;
    std::string ours;
    std::string muparser;  // the same equation in muparser's syntax
};

// A long residual of about 150 nodes: six terms mixing products, quotients and functions.
std::string long_equation()
{
    std::string text = "c*x*y";
    for (int i = 1; i <= 6; ++i) {
        const std::string k = std::to_string(i);
        text += " + (a*x + " + k + ")*sin(y/" + k + ".5) - exp(-x*b)/(" + k + " + y*y)";
    }
    return text;
}

std::vector<Equation> equations()
{
    const std::string big = long_equation();
    return {
        {"polynomial", "a*x^3 + b*x^2 + c*x + d", "a*x^3 + b*x^2 + c*x + d"},
        {"exp_ln_trig", "exp(-x/b)*sin(c*x) + ln(1 + x^2)", "exp(-x/b)*sin(c*x) + ln(1 + x^2)"},
        {"sqrt_tanh", "sqrt(x^2 + y^2) - cos(y)*tanh(x)", "sqrt(x^2 + y^2) - cos(y)*tanh(x)"},
        {"power_residual", "y - x^0.8 + a*2 - 12", "y - x^0.8 + a*2 - 12"},
        {"conditional", "if (x > 1) then (x*x - 1) else (1 - x)", "x > 1 ? x*x - 1 : 1 - x"},
        {"long_150_nodes", big, big},
    };
}

constexpr double kA = 1.3, kB = 0.7, kC = 2.1, kD = -0.4, kY = 0.9;

enum class Evaluation { program, walk };

// The equations' variables with their values in table, and text parsed into tree; false, with the
// benchmark skipped, when it does not parse.
bool prepare(benchmark::State& state, const std::string& text, kes::clsParse& table, kes::ParseTree& tree)
{
    for (const auto& [name, value] : {std::pair{"x", 1.1}, {"y", kY}, {"a", kA}, {"b", kB}, {"c", kC}, {"d", kD}}) {
        table.Add_new_var(name, value);
    }
    kes::TokenList tokens;
    kes::tokenize(text, tokens);
    std::string message;
    kes::parse_tokens(1, tree, tokens, message);
    if (!message.empty()) {
        state.SkipWithError(message.c_str());
    }
    return message.empty();
}

void bench_ours(benchmark::State& state, const std::string& text, Evaluation evaluation)
{
    kes::clsParse table;
    kes::ParseTree tree;
    if (!prepare(state, text, table, tree)) {
        return;
    }
    std::string message;
    const int first_free = kes::alloc_node(tree);
    state.counters["nodes"] = first_free == 0 ? kes::kMaxNodes : first_free - 1;
    const int x_slot = table.find_slot("x");
    kes::eval_error_reported = false;
    double x = 1.1;
    if (evaluation == Evaluation::walk) {
        for (auto _ : state) {
            table.set_slot_value(x_slot, x);
            benchmark::DoNotOptimize(kes::evaluate_tree(tree, 1, table, message));
            x += 1e-9;
        }
    } else {
        kes::ExprProgram program;
        program.compile({{&tree, -1}}, table);
        state.counters["instructions"] = program.instruction_count();
        for (auto _ : state) {
            table.set_slot_value(x_slot, x);
            program.run(message);
            benchmark::DoNotOptimize(program.value(0));
            x += 1e-9;
        }
    }
    if (kes::eval_error_reported) {
        state.SkipWithError(kes::eval_error_message.c_str());
    }
}

constexpr std::size_t kColumnPoints = 10000;

// The program over kColumnPoints values of x, in columns or point by point.
void bench_points(benchmark::State& state, const std::string& text, bool columns)
{
    kes::clsParse table;
    kes::ParseTree tree;
    kes::ExprProgram program;
    if (!prepare(state, text, table, tree) || !program.compile({{&tree, -1}}, table)) {
        return;
    }
    std::string message;
    std::vector<double> xs(kColumnPoints);
    for (std::size_t i = 0; i < kColumnPoints; ++i) {
        xs[i] = 0.5 + static_cast<double>(i) / kColumnPoints;
    }
    std::vector<double> out(kColumnPoints);
    const int x_slot = table.find_slot("x");
    const std::vector<kes::ColumnInput> inputs{{x_slot, xs.data()}};
    kes::eval_error_reported = false;
    for (auto _ : state) {
        if (columns) {
            if (program.evaluate_columns(inputs, 0, kColumnPoints, out.data()) != kColumnPoints) {
                state.SkipWithError("a point failed");
                return;
            }
        } else {
            for (std::size_t i = 0; i < kColumnPoints; ++i) {
                table.set_slot_value(x_slot, xs[i]);
                program.run(message);
                out[i] = program.value(0);
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (kes::eval_error_reported) {
        state.SkipWithError(kes::eval_error_message.c_str());
    }
}

#ifdef KES_HAVE_MUPARSER
void bench_muparser(benchmark::State& state, const std::string& text)
{
    double x = 1.1, y = kY, a = kA, b = kB, c = kC, d = kD;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.DefineVar("y", &y);
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &c);
    parser.DefineVar("d", &d);
    try {
        parser.SetExpr(text);
        parser.Eval();
    } catch (const mu::Parser::exception_type& e) {
        state.SkipWithError(e.GetMsg().c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Eval());
        x += 1e-9;
    }
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<Equation> cases = equations();
    for (const Equation& e : cases) {
        benchmark::RegisterBenchmark(("ours/" + e.label).c_str(), bench_ours, e.ours, Evaluation::program)
            ->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark(("walk/" + e.label).c_str(), bench_ours, e.ours, Evaluation::walk)
            ->Unit(benchmark::kNanosecond);
#ifdef KES_HAVE_MUPARSER
        benchmark::RegisterBenchmark(("muparser/" + e.label).c_str(), bench_muparser, e.muparser)
            ->Unit(benchmark::kNanosecond);
#endif
        benchmark::RegisterBenchmark(("points/" + e.label).c_str(), bench_points, e.ours, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("columns/" + e.label).c_str(), bench_points, e.ours, true)
            ->Unit(benchmark::kMicrosecond);
    }
    kes::bench::RecordingReporter reporter;
    if (!kes::bench::run_benchmarks(argc, argv, reporter)) {
        return 1;
    }

    // The walk's columns show what the program gains; they stay empty when it was not run.
    std::printf("\n%-16s %12s %12s %12s %8s %8s\n", "equation", "program ns", "walk ns", "muparser ns", "ratio",
                "walk");
    double log_ratio_sum = 0;
    double log_walk_sum = 0;
    int ratios = 0;
    int walk_ratios = 0;
    for (const Equation& e : cases) {
        const auto* ours = reporter.find("ours/" + e.label);
        const auto* walk = reporter.find("walk/" + e.label);
        const auto* theirs = reporter.find("muparser/" + e.label);
        if (!ours) {
            continue;
        }
        std::printf("%-16s %12.1f", e.label.c_str(), ours->ns);
        walk ? std::printf(" %12.1f", walk->ns) : std::printf(" %12s", "-");
        if (!theirs) {
            std::printf(" %12s %8s %8s\n", "-", "-", "-");
            continue;
        }
        const double ratio = ours->ns / theirs->ns;
        log_ratio_sum += std::log(ratio);
        ++ratios;
        std::printf(" %12.1f %8.2f", theirs->ns, ratio);
        if (walk) {
            log_walk_sum += std::log(walk->ns / theirs->ns);
            ++walk_ratios;
            std::printf(" %8.2f\n", walk->ns / theirs->ns);
        } else {
            std::printf(" %8s\n", "-");
        }
    }
    if (ratios > 0) {
        std::printf("%-16s %12s %12s %12s %8.2f", "geometric mean", "", "", "", std::exp(log_ratio_sum / ratios));
        walk_ratios == ratios ? std::printf(" %8.2f\n", std::exp(log_walk_sum / walk_ratios)) : std::printf(" %8s\n", "-");
    }

    // Per point over the 10^4 points: one by one, in columns, and muparser's time per evaluation.
    std::printf("\n%-16s %12s %12s %12s %8s %8s\n", "equation", "points ns", "columns ns", "muparser ns", "gain",
                "ratio");
    for (const Equation& e : cases) {
        const auto* points = reporter.find("points/" + e.label);
        const auto* columns = reporter.find("columns/" + e.label);
        const auto* theirs = reporter.find("muparser/" + e.label);
        if (!points || !columns) {
            continue;
        }
        const double per_point = points->ns / kColumnPoints;
        const double per_column_point = columns->ns / kColumnPoints;
        std::printf("%-16s %12.1f %12.1f", e.label.c_str(), per_point, per_column_point);
        theirs ? std::printf(" %12.1f", theirs->ns) : std::printf(" %12s", "-");
        std::printf(" %8.2f", per_point / per_column_point);
        theirs ? std::printf(" %8.2f\n", per_column_point / theirs->ns) : std::printf(" %8s\n", "-");
    }
    return 0;
}
