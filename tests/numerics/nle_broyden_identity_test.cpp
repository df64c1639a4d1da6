// Broyden's kernels walk rows instead of columns. reflect_columns sums its dot products along
// the rows of the matrix, side by side, and tests finiteness once per row; its results must equal,
// to the bit, those of the plain column-by-column procedure written out below: the same
// operations in the same order on every value, and the same errors. broydn's gradient leaves out
// the terms of r below its subdiagonal, which must stay exact zeros through every update.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "expr/CheckedArithmetic.h"
#include "numerics/NR_NLE.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/BitIdentity.h"
#include "tests/support/ErrorNumber.h"

namespace {

using kes::Mat;
using kes::Vec;
using kes::testing::error_number;
using kes::testing::first_bit_difference;
using kes::testing::random_mat;

// One column at a time, element by element through the checked accessors.
void plain_reflect_columns(const Mat& h, int k, int n, double c, Mat& m, int first, int last)
{
    std::vector<double> v(static_cast<std::size_t>(n - k + 1));
    for (int i = k; i <= n; ++i)
        v[i - k] = h(i, k);
    for (int j = first; j <= last; ++j) {
        double dot = 0.0;
        for (int i = k; i <= n; ++i)
            dot += v[i - k] * m(i, j);
        const double tau = dot / c;
        for (int i = k; i <= n; ++i)
            m(i, j) = kes::check_finite(m(i, j) - tau * v[i - k]);
    }
}

TEST(BroydenKernels, ReflectionsEqualTheColumnByColumnProcedure)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<double> values;  // drawn from; uniform over [-1, 1) when empty
        std::vector<double> scalars;  // c
        int errors_at_least;          // trials that must raise the overflow error
    } cases[] = {
        {"random values", {}, {2.5, -0.75}, 0},
        // Small integers give exact zeros, ties and cancellations to zero of either sign.
        {"zeros and ties", {-2, -1, -0.0, 0, 0, 1, 2}, {1, -2, 0.5}, 0},
        {"a zero scalar", {-1, 0, 1}, {0.0}, 1},
        {"non-finite entries", {-1, 0, 1, 2, 3, 4, inf, nan}, {1.5}, 10},
        {"overflow", {-1e308, -1, 0, 1, 1.5e308}, {1e-300, 1}, 10},
    };
    std::mt19937_64 engine(29);
    for (const auto& c : cases) {
        int errors = 0;
        for (int trial = 0; trial < 120; ++trial) {
            const int n = 1 + trial % 23;
            const int k = 1 + trial % n;
            // Alternately the decomposition's own columns to the right of k and every column of
            // a second matrix, as the orthogonal factor is formed.
            const bool own = trial % 2 == 0;
            const int first = own ? k + 1 : 1;
            const double scalar = c.scalars[static_cast<std::size_t>(trial) % c.scalars.size()];
            const Mat h = random_mat(engine, n, n, c.values);
            const Mat m = own ? h : random_mat(engine, n, n, c.values);
            SCOPED_TRACE(std::string(c.what) + ", trial " + std::to_string(trial));
            Mat fast = m;
            Mat plain = m;
            const int fast_error =
                error_number([&] { kes::reflect_columns(own ? fast : h, k, n, scalar, fast, first, n); });
            const int plain_error =
                error_number([&] { plain_reflect_columns(own ? plain : h, k, n, scalar, plain, first, n); });
            ASSERT_EQ(fast_error, plain_error);
            if (plain_error != 0) {
                ++errors;
                continue;  // what stands in the matrix after an error is nobody's result
            }
            EXPECT_EQ(first_bit_difference(fast, plain), "");
        }
        EXPECT_GE(errors, c.errors_at_least) << c.what;
    }
}

// broydn sums the gradient of its merit function down the columns of r only to the subdiagonal:
// below it, r must hold exact zeros however many rank-one updates follow a decomposition.
TEST(BroydenKernels, UpdatesLeaveExactZerosBelowTheSubdiagonal)
{
    std::mt19937_64 engine(3);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (const int n : {2, 3, 7, 20}) {
        Mat r(n, n);
        Mat qt(n, n);
        for (int i = 1; i <= n; ++i) {
            qt(i, i) = 1.0;
            for (int j = i; j <= n; ++j)
                r(i, j) = uniform(engine);
        }
        for (int update = 0; update < 5; ++update) {
            Vec u(n);
            Vec v(n);
            for (int i = 1; i <= n; ++i) {
                u(i) = update == 2 && i > n / 2 ? 0.0 : uniform(engine);  // trailing zeros shorten the sweep
                v(i) = uniform(engine);
            }
            kes::qrupdt(r, qt, n, u, v);
            for (int i = 3; i <= n; ++i)
                for (int j = 1; j <= i - 2; ++j)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(r(i, j)), 0u) << "n " << n << ", (" << i << ", " << j << ")";
        }
    }
}

}  // namespace
