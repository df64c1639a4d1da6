// Textbook minimisation problems at everyday magnitudes, with minima computed independently: every
// method of the optimization window must show each one's minimum as the solution. The one
// exception is the open box by Dfpmin, whose first steps carry it past the cubic's local maximum,
// where the target truly has no minimum: it may say so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "tests/numerics/OptTestSupport.h"
#include "tests/numerics/OptVerdicts.h"

namespace kes {
namespace {

using testing::number_text;

struct OrdinaryProblem {
    std::string name;
    std::vector<double> minima;  // F at its local minima
    double ftol = 1e-8;          // relative to max(1, |minimum|)
    double fabs_tolerance = 0;   // absolute, where a minimum is 0
    testing::OptVariables variables;
    std::vector<std::string> explicit_rows;
    std::string target;
};

// Reads the problems of the file: "problem NAME", "fstar F1 [F2 ...]", "ftol T", "fabs T", "var NAME START",
// "expl NAME = EXPR", "target EXPR" and "end"; "#" lines are comments.
std::vector<OrdinaryProblem> read_ordinary_problems(const std::string& path)
{
    std::vector<OrdinaryProblem> problems;
    std::ifstream in(path);
    std::string line;
    OrdinaryProblem problem;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string word;
        fields >> word;
        const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : std::string();
        if (word == "problem") {
            problem = OrdinaryProblem();
            problem.name = rest;
        } else if (word == "fstar") {
            for (double value = 0; fields >> value;)
                problem.minima.push_back(value);
        } else if (word == "ftol") {
            fields >> problem.ftol;
        } else if (word == "fabs") {
            fields >> problem.fabs_tolerance;
        } else if (word == "var") {
            std::string name;
            double start = 0;
            fields >> name >> start;
            problem.variables.push_back({name, start});
        } else if (word == "expl") {
            problem.explicit_rows.push_back(rest);
        } else if (word == "target") {
            problem.target = rest;
        } else if (word == "end") {
            problems.push_back(problem);
        }
    }
    return problems;
}

TEST(OptOrdinaryTest, EveryMethodShowsEveryMinimum)
{
    const std::vector<OrdinaryProblem> problems =
        read_ordinary_problems(std::string(KES_FIXTURES_DIR) + "/ordinary/optimization.txt");
    ASSERT_EQ(problems.size(), 50u);
    int right[3] = {};
    int told[3] = {};
    int wrong[3] = {};
    for (const OrdinaryProblem& p : problems) {
        ASSERT_FALSE(p.minima.empty()) << p.name;
        for (int method = 0; method < 3; ++method) {
            SCOPED_TRACE(p.name + " by " + testing::kOptMethodNames[method]);
            ASSERT_TRUE(testing::prepare_opt_problem(p.target, p.variables, p.explicit_rows));
            const testing::OptRun run = testing::run_opt_method(method);
            const bool at_a_minimum = std::any_of(p.minima.begin(), p.minima.end(), [&](double minimum) {
                const double error = std::fabs(run.f - minimum);
                return error <= p.ftol * std::max(1.0, std::fabs(minimum)) || error <= p.fabs_tolerance;
            });
            const bool may_tell = p.name == "OpenBox_volume" && method == 2;
            if (!run.converged) {
                ++told[method];
                std::cout << "  told  " << p.name << " by " << testing::kOptMethodNames[method] << ": " << run.how
                          << ", F = " << run.f << "\n";
                EXPECT_TRUE(may_tell) << "told: " << run.how << ", F = " << run.f;
            } else if (at_a_minimum) {
                ++right[method];
            } else {
                ++wrong[method];
                ADD_FAILURE() << "shown as the solution at F = " << run.f;
            }
        }
    }
    for (int method = 0; method < 3; ++method)
        std::cout << "ordinary problems by " << testing::kOptMethodNames[method] << ": " << right[method]
                  << " right, " << told[method] << " told, " << wrong[method] << " false\n";
}

// The same problems rewritten in other units: every decision variable v becomes Sv = sx v (its
// start sx times the start), v itself an explicit row v = Sv / sx, and the target sf times its own.
// A method measures each variable and the target against their own sizes, so every problem is
// answered as in units of 1. From a guess of 0 a variable has no size to go by, and is measured as
// one of size 1: such a problem may be told in other units, never answered wrong.
TEST(OptOrdinaryTest, InOtherUnitsEveryMinimumIsShownAsInUnitsOfOne)
{
    const std::vector<OrdinaryProblem> problems =
        read_ordinary_problems(std::string(KES_FIXTURES_DIR) + "/ordinary/optimization.txt");
    ASSERT_EQ(problems.size(), 50u);
    const std::pair<double, double> units[] = {{1e-6, 1.0}, {1e6, 1.0},   {1.0, 1e-9},
                                               {1.0, 1e9},  {1e-9, 1e12}, {1e12, 1e-9}};
    for (const auto& unit : units) {
        // Plain names rather than a structured binding: the lambdas below capture them, which clang
        // accepts of a binding only from version 16 on.
        const double sx = unit.first;
        const double sf = unit.second;
        int right[3] = {};
        int told[3] = {};
        for (const OrdinaryProblem& p : problems) {
            testing::OptVariables variables;
            std::vector<std::string> rows;
            bool started_at_zero = false;
            for (const auto& [name, start] : p.variables) {
                variables.push_back({"S" + name, sx * start});
                rows.push_back(name + " = S" + name + "/" + number_text(sx));
                started_at_zero = started_at_zero || start == 0.0;
            }
            rows.insert(rows.end(), p.explicit_rows.begin(), p.explicit_rows.end());
            const std::string target = number_text(sf) + "*(" + p.target + ")";
            for (int method = 0; method < 3; ++method) {
                SCOPED_TRACE(p.name + " in units " + number_text(sx) + ", " + number_text(sf) + " by " +
                             testing::kOptMethodNames[method]);
                ASSERT_TRUE(testing::prepare_opt_problem(target, variables, rows));
                const testing::OptRun run = testing::run_opt_method(method);
                const bool at_a_minimum = std::any_of(p.minima.begin(), p.minima.end(), [&](double minimum) {
                    const double error = std::fabs(run.f - sf * minimum);
                    return error <= p.ftol * sf * std::max(1.0, std::fabs(minimum)) ||
                           error <= sf * p.fabs_tolerance;
                });
                const bool may_tell = started_at_zero || (p.name == "OpenBox_volume" && method == 2);
                if (run.converged) {
                    EXPECT_TRUE(at_a_minimum) << "shown as the solution at F = " << run.f / sf;
                    right[method] += at_a_minimum ? 1 : 0;
                } else {
                    ++told[method];
                    std::cout << "TOLD " << p.name << " " << sx << " " << sf << " " << method << " " << run.how << " F=" << run.f / sf << "\n";
                    EXPECT_TRUE(may_tell) << "told: " << run.how << ", F = " << run.f / sf;
                }
            }
        }
        std::cout << "ordinary problems with x in units " << sx << " and F in units " << sf << ":";
        for (int method = 0; method < 3; ++method)
            std::cout << " " << testing::kOptMethodNames[method] << " " << right[method] << " right, " << told[method]
                      << " told;";
        std::cout << "\n";
    }
}

}  // namespace
}  // namespace kes
