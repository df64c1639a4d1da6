// The textbook linear systems of tests/fixtures/ordinary/linear.txt through the factorisation the
// linear equations window solves with: every regular system to its answer, within what its
// conditioning leaves of the digits, and the one singular system refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/NR_Matrix.h"
#include "tests/numerics/CertifiedData.h"
#include "tests/numerics/NumericsTestSupport.h"

namespace {

struct OrdinaryLinearSystem {
    std::string name;
    std::vector<std::vector<double>> a;
    std::vector<double> b;
};

// "case NAME N", the N rows of the matrix, then the right-hand side on one line; "#" lines are
// comments.
std::vector<OrdinaryLinearSystem> read_linear_systems(const std::string& path)
{
    std::vector<OrdinaryLinearSystem> systems;
    int rows_left = -1;  // rows of the matrix still to come; 0: the right-hand side
    for (const std::string& line : kes::testing::data_lines(path)) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        if (line.rfind("case ", 0) == 0) {
            std::string word;
            OrdinaryLinearSystem system;
            fields >> word >> system.name >> rows_left;
            systems.push_back(system);
            continue;
        }
        std::vector<double> values;
        for (double value = 0; fields >> value;)
            values.push_back(value);
        if (rows_left > 0) {
            systems.back().a.push_back(values);
            --rows_left;
        } else if (rows_left == 0) {
            systems.back().b = values;
            rows_left = -1;
        }
    }
    return systems;
}

using kes::testing::long_double_inverse;
using Matrix = std::vector<std::vector<long double>>;

TEST(LinearOrdinary, EveryRegularSystemSolvedWithinItsConditioningAndTheSingularOneRefused)
{
    const std::vector<OrdinaryLinearSystem> systems =
        read_linear_systems(std::string(KES_FIXTURES_DIR) + "/ordinary/linear.txt");
    ASSERT_EQ(systems.size(), 17u);
    constexpr double kEps = 2.220446049250313e-16;
    int solved = 0;
    for (const OrdinaryLinearSystem& s : systems) {
        SCOPED_TRACE(s.name);
        const int n = static_cast<int>(s.a.size());
        ASSERT_EQ(s.b.size(), s.a.size());
        kes::Mat a(n, n);
        kes::Vec x(n);
        for (int i = 1; i <= n; ++i) {
            ASSERT_EQ(s.a[i - 1].size(), s.a.size());
            for (int j = 1; j <= n; ++j)
                a(i, j) = s.a[i - 1][j - 1];
            x(i) = s.b[i - 1];
        }
        const kes::ScaledLU factors = kes::scaled_lu(a, n, n);
        if (s.name == "singular3_1to9") {
            // Row 3 is twice row 2 less row 1: the window refuses it as dependent.
            EXPECT_FALSE(factors.regular());
            EXPECT_EQ(factors.rank, 2);
            continue;
        }
        ASSERT_TRUE(factors.regular());
        kes::scaled_lu_solve(factors, x);
        ++solved;

        // The reference solution and Skeel's condition number || |A^-1| |A| |x| || / ||x||, which
        // row scaling leaves alone: about the relative error the rounding of A and b may cause.
        const Matrix inverse = long_double_inverse(s.a);
        std::vector<long double> reference(static_cast<std::size_t>(n), 0.0L);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                reference[i] += inverse[i][j] * s.b[j];
        long double largest = 0.0L;
        for (const long double r : reference)
            largest = std::max(largest, std::fabs(r));
        std::vector<long double> a_x(static_cast<std::size_t>(n), 0.0L);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a_x[i] += std::fabs(s.a[i][j] * reference[j]);
        long double skeel = 0.0L;
        for (int i = 0; i < n; ++i) {
            long double row = 0.0L;
            for (int j = 0; j < n; ++j)
                row += std::fabs(inverse[i][j]) * a_x[j];
            skeel = std::max(skeel, row / largest);
        }
        const double condition = std::max(static_cast<double>(skeel), 1.0);

        double error = 0.0;
        for (int i = 1; i <= n; ++i)
            error = std::max(error, static_cast<double>(std::fabs(x(i) - reference[i - 1]) / largest));
        EXPECT_LE(error, 10.0 * n * condition * kEps) << "condition " << condition;
        // None of these loses so many digits that the window must warn of it.
        EXPECT_LT(condition, 1e9);
        const double estimate = kes::scaled_lu_condition(factors);
        EXPECT_EQ(kes::conditioning_warning(estimate), "");
        std::cout << s.name << ": condition " << condition << " (the window's estimate " << estimate << "), error "
                  << error << " relative\n";
    }
    EXPECT_EQ(solved, 16);
}

}  // namespace
