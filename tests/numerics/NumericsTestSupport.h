#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_Types.h"
#include "tests/numerics/CertifiedData.h"
#include "tests/support/ErrorNumber.h"

// Readable failure messages for the bounded arrays.
namespace kes {

template <typename T>
void PrintTo(const BasicVec<T>& v, std::ostream* os)
{
    *os << "(" << v.lo() << ".." << v.hi() << ":";
    for (int i = v.lo(); i <= v.hi(); ++i)
        *os << " " << v(i);
    *os << ")";
}

inline void PrintTo(const Mat& m, std::ostream* os)
{
    *os << "(" << m.row_lo() << ".." << m.row_hi() << " x " << m.col_lo() << ".." << m.col_hi()
        << ":";
    for (int i = m.row_lo(); i <= m.row_hi(); ++i) {
        *os << (i == m.row_lo() ? " (" : ", (");
        for (int j = m.col_lo(); j <= m.col_hi(); ++j)
            *os << (j == m.col_lo() ? "" : ", ") << m(i, j);
        *os << ")";
    }
    *os << ")";
}

}  // namespace kes

namespace kes::testing {

// The names of parser's variable table, in table order.
inline std::vector<std::string> variable_names(const clsParse& parser)
{
    std::vector<std::string> names;
    parser.get_all_vars(names);
    return {names.begin() + 1, names.begin() + 1 + parser.count_variables()};
}

// What an evaluation of a problem leaves for anyone to see: the values it gave, the variable
// table, and the evaluation error state (which it clears first).
struct EvaluationOutcome {
    Vec values;
    std::vector<double> table;
    bool reported = false;
    std::string message;
    bool operator==(const EvaluationOutcome&) const = default;
};

inline void PrintTo(const EvaluationOutcome& outcome, std::ostream* os)
{
    PrintTo(outcome.values, os);
    *os << " table";
    for (const double value : outcome.table)
        *os << " " << value;
    *os << (outcome.reported ? " reported \"" : " \"") << outcome.message << "\"";
}

template <typename Evaluate>
EvaluationOutcome evaluation_outcome(const clsParse& parser, int count, const Evaluate& evaluate)
{
    eval_error_reported = false;
    eval_error_message.clear();
    EvaluationOutcome outcome;
    outcome.values = Vec(count);
    evaluate(outcome.values);
    for (const std::string& name : variable_names(parser)) {
        bool found = false;
        outcome.table.push_back(parser.get_var(name, found));
    }
    outcome.reported = eval_error_reported;
    outcome.message = eval_error_message;
    return outcome;
}

inline void expect_mat_near(const Mat& actual, const Mat& expected, double tolerance)
{
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.cols(), expected.cols());
    for (int i = expected.row_lo(); i <= expected.row_hi(); ++i)
        for (int j = expected.col_lo(); j <= expected.col_hi(); ++j)
            EXPECT_NEAR(actual(i, j), expected(i, j), tolerance) << "at (" << i << ", " << j << ")";
}

inline void expect_vec_near(const Vec& actual, const Vec& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = expected.lo(); i <= expected.hi(); ++i)
        EXPECT_NEAR(actual(i), expected(i), tolerance) << "at " << i;
}

// A data set of tests/fixtures by its file name; the file must hold observations.
inline CertifiedData load_certified_data(const std::string& file_name)
{
    CertifiedData data = read_certified_data(std::string(KES_FIXTURES_DIR) + "/" + file_name);
    EXPECT_FALSE(data.y.empty()) << file_name;
    return data;
}

}  // namespace kes::testing
