// A system whose equations are dependent to working precision has no unique solution, whatever
// rounding leaves in its last pivot, and one that is regular is solved to the digits its
// conditioning leaves, however far apart its coefficients lie; the matrix menu's rank, inverse
// and determinant call the same matrices singular.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numerics/NR_Matrix.h"
#include "tests/numerics/LinearSystemCases.h"
#include "tests/numerics/NumericsTestSupport.h"

using kes::Mat;
using kes::Vec;

TEST(LinearSingularity, OneRuleForTheSystemTheRankTheInverseAndTheDeterminant)
{
    for (const kes::testing::LinearSystemCase& c : kes::testing::linear_system_cases()) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.rows.size());
        const double tolerance = std::pow(10.0, -c.digits);
        Mat a(n, n);
        Vec b(n);
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) a(i, j) = std::stod(c.rows[i - 1][j - 1]);
            b(i) = std::stod(c.rows[i - 1][n]);
        }

        const kes::ScaledLU f = kes::scaled_lu(a, n, n);
        EXPECT_EQ(f.regular(), !c.singular);
        int rank = -1;
        kes::matrix_rank(a, n, n, rank);
        EXPECT_EQ(rank == n, !c.singular);
        if (!c.singular) {
            Vec x = b;
            kes::scaled_lu_solve(f, x);
            for (int i = 1; i <= n; ++i) EXPECT_NEAR(x(i), c.solution[i - 1], tolerance * std::fabs(c.solution[i - 1])) << i;
        }

        Mat inverse(n, n);
        int inverse_singular = 0;
        kes::matrix_inverse(n, a, inverse, inverse_singular);
        EXPECT_EQ(inverse_singular, c.singular ? 1 : 0);
        if (!c.singular) {
            // The inverse times b solves the system too.
            for (int i = 1; i <= n; ++i) {
                double xi = 0;
                for (int j = 1; j <= n; ++j) xi += inverse(i, j) * b(j);
                EXPECT_NEAR(xi, c.solution[i - 1], tolerance * std::fabs(c.solution[i - 1])) << i;
            }
        }
        double det = 0;
        int det_singular = -1;
        kes::matrix_determinant(n, a, det, det_singular);
        EXPECT_EQ(det_singular, c.singular ? 1 : 0);
        EXPECT_EQ(det == 0, c.singular);
    }
}
