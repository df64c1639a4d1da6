#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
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

// The inverse of a square matrix by Gauss-Jordan elimination with partial pivoting in long double:
// three more decimal digits than the library's doubles, a reference independent of its solvers.
template <typename Number>
std::vector<std::vector<long double>> long_double_inverse(const std::vector<std::vector<Number>>& a)
{
    const std::size_t n = a.size();
    std::vector<std::vector<long double>> work(n, std::vector<long double>(2 * n, 0.0L));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            work[i][j] = a[i][j];
        work[i][n + i] = 1.0L;
    }
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::fabs(work[i][k]) > std::fabs(work[pivot][k]))
                pivot = i;
        std::swap(work[k], work[pivot]);
        const long double p = work[k][k];
        for (long double& x : work[k])
            x /= p;
        for (std::size_t i = 0; i < n; ++i) {
            if (i == k || work[i][k] == 0.0L)
                continue;
            const long double factor = work[i][k];
            for (std::size_t j = k; j < 2 * n; ++j)
                work[i][j] -= factor * work[k][j];
        }
    }
    std::vector<std::vector<long double>> inverse(n, std::vector<long double>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            inverse[i][j] = work[i][n + j];
    return inverse;
}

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
