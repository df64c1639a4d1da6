#pragma once

// What the benchmark programs share: a console reporter that keeps the time and counters of
// every run for the summary table each program prints afterwards, and the run itself.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kes::bench {

struct RunFigures {
    double ns = 0.0;  // real time per iteration
    std::map<std::string, double> counters;

    // The counter's value, or NaN when the run did not set it.
    double counter(const std::string& name) const
    {
        const auto it = counters.find(name);
        return it == counters.end() ? NAN : it->second;
    }
};

// Prints like the console reporter and keeps the figures of every run that completed. With
// --benchmark_repetitions it keeps each benchmark's median, which a busy machine disturbs far
// less than a single run.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // The median comes after the repetitions it sums up, and replaces them.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred)
                continue;
            RunFigures& figures = results_[run.run_name.str()];
            figures.ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            for (const auto& [name, counter] : run.counters)
                figures.counters[name] = counter.value;
        }
    }

    // The figures of the named benchmark, or nullptr when it did not run or failed.
    const RunFigures* find(const std::string& name) const
    {
        const auto it = results_.find(name);
        return it == results_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, RunFigures> results_;
};

// Reads the library's options from the command line and runs the registered benchmarks through
// reporter; false, with nothing run, when the command line holds arguments it does not know.
inline bool run_benchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// The closing table of a program that compares its benchmarks with others: each pair's times in
// milliseconds and their ratio (ours over theirs). Pairs of which either did not run are left out.
inline void print_comparisons(const RecordingReporter& reporter,
                              const std::vector<std::pair<std::string, std::string>>& comparisons)
{
    int width = 10;
    for (const auto& [ours, theirs] : comparisons)
        width = std::max({width, static_cast<int>(ours.size()), static_cast<int>(theirs.size())});
    std::printf("\n%-*s %-*s %12s %12s %9s\n", width, "ours", width, "against", "ours (ms)", "theirs (ms)", "ratio");
    for (const auto& [ours, theirs] : comparisons) {
        const RunFigures* a = reporter.find(ours);
        const RunFigures* b = reporter.find(theirs);
        if (!a || !b)
            continue;
        std::printf("%-*s %-*s %12.4f %12.4f %9.2f\n", width, ours.c_str(), width, theirs.c_str(), a->ns / 1e6,
                    b->ns / 1e6, a->ns / b->ns);
    }
}

// The closing line of an aim on the ratio of two benchmarks of the same run, ours over theirs at
// most `aim`: the ratio, the aim, and "met" or "MISSED". Nothing when either did not run.
inline void print_ratio_aim(const RecordingReporter& reporter, const char* label, const std::string& ours,
                            const std::string& theirs, const char* their_name, double aim)
{
    const RunFigures* a = reporter.find(ours);
    const RunFigures* b = reporter.find(theirs);
    if (!a || !b)
        return;
    const double ratio = a->ns / b->ns;
    std::printf("\n%s: %.2f x %s, aim %.2f  %s\n", label, ratio, their_name, aim, ratio <= aim ? "met" : "MISSED");
}

}  // namespace kes::bench
