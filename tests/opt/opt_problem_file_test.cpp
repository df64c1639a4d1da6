#include "opt/OptProblemFile.h"

#include <gtest/gtest.h>

namespace {

using kes::OptFileProblem;
using kes::OptGridRow;

TEST(OptProblemFile, LinesOfTitleTargetAndCommentedRows)
{
    const std::vector<OptGridRow> rows = {{"1", "h = 3012.5", ""}, {"2", "x(0) = 2", "start, near"}};
    EXPECT_EQ(kes::opt_problem_file_lines("Sample problem 1", "(x-1.124)^2 - h", rows),
              QStringList({"Sample problem 1", "(x-1.124)^2 - h", "h = 3012.5 #", "x(0) = 2 #start, near"}));
    EXPECT_EQ(kes::opt_problem_file_lines("", "x", {}), QStringList({"No Title ", "x"}));
    // Every item stays on its own line; a "#" is written as it is.
    EXPECT_EQ(kes::opt_problem_file_lines("two\r\nlines", "a\nb", {{"1", "y = 1\r2", "c#d\ne"}}),
              QStringList({"two  lines", "a b", "y = 1 2 #c#d e"}));
}

TEST(OptProblemFile, ReadingSplitsEachRowAtItsFirstHash)
{
    struct Case {
        const char* what;
        QStringList lines;
        std::optional<QString> title, target;
        std::vector<std::pair<QString, QString>> rows;  // text, comment
    };
    const Case cases[] = {
        {"as written", {"T", "x", "x(0) = 2 #start, near"}, "T", "x", {{"x(0) = 2", "start, near"}}},
        {"no hash", {"T", "x", "x(0) = 2"}, "T", "x", {{"x(0) = 2", ""}}},
        {"a hash in the comment", {"T", "x", "a = 1 #see #3"}, "T", "x", {{"a = 1", "see #3"}}},
        {"only one blank goes", {"T", "x", "a = 1  #"}, "T", "x", {{"a = 1 ", ""}}},
        {"no blank before the hash", {"T", "x", "a = 1#c"}, "T", "x", {{"a = 1", "c"}}},
        {"title and target only", {"T", "x"}, "T", "x", {}},
        {"title only", {"T"}, "T", std::nullopt, {}},
        {"empty file", {}, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        OptFileProblem problem;
        QString fault;
        ASSERT_TRUE(kes::read_opt_problem(c.lines, problem, fault)) << c.what;
        EXPECT_EQ(problem.title, c.title) << c.what;
        EXPECT_EQ(problem.target, c.target) << c.what;
        ASSERT_EQ(problem.rows.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(problem.rows[i].number, QString::number(i + 1)) << c.what;
            EXPECT_EQ(problem.rows[i].text, c.rows[i].first) << c.what;
            EXPECT_EQ(problem.rows[i].comment, c.rows[i].second) << c.what;
        }
    }
}

TEST(OptProblemFile, MoreRowsThanTheGridHoldsAreRefused)
{
    QStringList lines = {"T", "x"};
    for (int i = 1; i <= 199; ++i) lines << QStringLiteral("a%1 = 1 #").arg(i);
    OptFileProblem problem;
    QString fault;
    EXPECT_TRUE(kes::read_opt_problem(lines, problem, fault));
    EXPECT_EQ(problem.rows.size(), 199u);
    lines << "a200 = 1 #";
    EXPECT_FALSE(kes::read_opt_problem(lines, problem, fault));
    EXPECT_FALSE(fault.isEmpty());
}

}  // namespace
