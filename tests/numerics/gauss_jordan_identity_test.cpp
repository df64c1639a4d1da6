// gauss_jordan works on raw rows and finds each next pivot while eliminating; its results must
// equal, to the bit, those of the plain element-by-element procedure written out below: the same
// pivots, the same operations in the same order, the same partial state where it stops, the same
// errors. Asked for the solutions alone, it must give the same solutions and outcome.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "expr/CheckedArithmetic.h"
#include "numerics/NR_LinReg.h"
#include "tests/numerics/BitIdentity.h"
#include "tests/support/ErrorNumber.h"

namespace {

using kes::GaussJordanOutcome;
using kes::IVec;
using kes::Mat;
using kes::testing::error_number;
using kes::testing::first_bit_difference;
using kes::testing::random_mat;

// Full pivoting, element by element through the checked accessors, every result tested.
GaussJordanOutcome plain_gauss_jordan(int n, Mat& a, Mat& b, int m)
{
    IVec ipiv(n);
    IVec indxr(n);
    IVec indxc(n);
    for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= n; ++k)
            if (ipiv(k) > 1)
                return GaussJordanOutcome::pivot_column_reused;
        double big = 0.0;
        int irow = 0;
        int icol = 0;
        for (int j = 1; j <= n; ++j) {
            if (ipiv(j) == 1)
                continue;
            for (int k = 1; k <= n; ++k) {
                if (ipiv(k) == 0 && std::fabs(a(j, k)) >= big) {
                    big = std::fabs(a(j, k));
                    irow = j;
                    icol = k;
                }
            }
        }
        ++ipiv(icol);
        if (irow != icol) {
            for (int l = 1; l <= n; ++l)
                std::swap(a(irow, l), a(icol, l));
            for (int l = 1; l <= m; ++l)
                std::swap(b(irow, l), b(icol, l));
        }
        indxr(i) = irow;
        indxc(i) = icol;
        if (a(icol, icol) == 0.0)
            return GaussJordanOutcome::zero_pivot;
        const double pivinv = kes::checked_div(1.0, a(icol, icol));
        a(icol, icol) = 1.0;
        for (int l = 1; l <= n; ++l)
            a(icol, l) = kes::check_finite(a(icol, l) * pivinv);
        for (int l = 1; l <= m; ++l)
            b(icol, l) = kes::check_finite(b(icol, l) * pivinv);
        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol)
                continue;
            const double dum = a(ll, icol);
            if (dum == 0.0)
                continue;
            a(ll, icol) = 0.0;
            for (int l = 1; l <= n; ++l)
                a(ll, l) = kes::check_finite(a(ll, l) - a(icol, l) * dum);
            for (int l = 1; l <= m; ++l)
                b(ll, l) = kes::check_finite(b(ll, l) - b(icol, l) * dum);
        }
    }
    for (int l = n; l >= 1; --l)
        if (indxr(l) != indxc(l))
            for (int k = 1; k <= n; ++k)
                std::swap(a(k, indxr(l)), a(k, indxc(l)));
    return GaussJordanOutcome::solved;
}

// Runs both on copies of a and b and expects the same outcome (or error) and the same bits.
void expect_identical(const std::string& what, const Mat& a, const Mat& b, int m)
{
    SCOPED_TRACE(what);
    const int n = a.rows();
    Mat fast_a = a, fast_b = b, plain_a = a, plain_b = b;
    GaussJordanOutcome fast = GaussJordanOutcome::solved;
    GaussJordanOutcome plain = GaussJordanOutcome::solved;
    const int fast_error = error_number([&] { fast = kes::gauss_jordan(n, fast_a, fast_b, m); });
    const int plain_error = error_number([&] { plain = plain_gauss_jordan(n, plain_a, plain_b, m); });
    // Without the inverse: the same error, or none where only the inverse overflows.
    Mat solved_a = a, solved_b = b;
    GaussJordanOutcome solved = GaussJordanOutcome::solved;
    const int solved_error = error_number(
        [&] { solved = kes::gauss_jordan(n, solved_a, solved_b, m, kes::GaussJordanForms::solutions_only); });
    ASSERT_EQ(fast_error, plain_error);
    ASSERT_TRUE(solved_error == plain_error || (solved_error == 0 && plain_error == 6))
        << solved_error << " against " << plain_error;
    if (plain_error != 0)
        return;  // what stands in the arrays after an error is nobody's result
    EXPECT_EQ(fast, plain);
    EXPECT_EQ(first_bit_difference(fast_a, plain_a), "");
    EXPECT_EQ(first_bit_difference(fast_b, plain_b), "");
    // The same outcome, and the same solutions where it ends or stops.
    EXPECT_EQ(solved, plain);
    EXPECT_EQ(first_bit_difference(solved_b, plain_b), "");
}

TEST(GaussJordanIdentity, RandomDenseSystemsOfEverySizeUpTo40)
{
    std::mt19937_64 engine(17);
    for (int n = 1; n <= 40; ++n)
        for (const int m : {0, 1, 3})
            expect_identical("n = " + std::to_string(n) + ", m = " + std::to_string(m), random_mat(engine, n, n),
                             random_mat(engine, n, std::max(m, 1)), m);
}

TEST(GaussJordanIdentity, TiesZerosAndSingularMatrices)
{
    // Small integers make equal magnitudes (the tie rule), zero multipliers (skipped rows) and
    // dependent rows (singular stops part way) common.
    std::mt19937_64 engine(4);
    const std::vector<double> small = {-2, -1, 0, 0, 0, 1, 2};
    int singular = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 2 + trial % 9;
        const Mat a = random_mat(engine, n, n, small);
        Mat probe = a, rhs(n, 1);
        if (kes::gauss_jordan(n, probe, rhs, 1) != GaussJordanOutcome::solved)
            ++singular;
        expect_identical("trial " + std::to_string(trial), a, random_mat(engine, n, 1, small), 1);
    }
    EXPECT_GT(singular, 20);  // the singular stops were really exercised

    const Mat zeros(5, 5);
    expect_identical("all zeros", zeros, Mat(5, 1), 1);
    Mat banded(12, 12);
    for (int i = 1; i <= 12; ++i)
        for (int j = std::max(1, i - 1); j <= std::min(12, i + 1); ++j)
            banded(i, j) = i == j ? 4.0 : -1.0;
    expect_identical("tridiagonal", banded, random_mat(engine, 12, 2), 2);
    // A Newton step's Jacobian of a discretised problem: a band of random values, whose inverse
    // is dense while the solution alone needs only the band.
    const Mat dense = random_mat(engine, 80, 80);
    Mat band(80, 80);
    for (int i = 1; i <= 80; ++i)
        for (int j = std::max(1, i - 2); j <= std::min(80, i + 2); ++j)
            band(i, j) = dense(i, j);
    expect_identical("random band of five", band, random_mat(engine, 80, 1), 1);
}

TEST(GaussJordanIdentity, OverflowAndNonFiniteInputGiveTheSameErrors)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        Mat a;
        int error;
    } cases[] = {
        {"the inverse of a tiny pivot overflows", {{1e-310, 0}, {0, 1e-310}}, 6},
        {"an elimination overflows", {{1.5e308, 1.5e308}, {1.5e308, -1.5e308}}, 6},
        {"an infinite pivot gives a zero factor", {{inf, 1}, {1, 1}}, 0},
        {"no element compares", {{nan, nan}, {nan, nan}}, 9},
    };
    for (const auto& c : cases) {
        Mat a = c.a;
        Mat b(2, 1);
        EXPECT_EQ(error_number([&] { kes::gauss_jordan(2, a, b, 1); }), c.error) << c.what;
        expect_identical(c.what, c.a, Mat(2, 1), 1);
    }
}

}  // namespace
