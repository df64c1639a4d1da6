#include <gtest/gtest.h>

#include <cmath>

#include "numerics/NR_Matrix.h"
#include "tests/numerics/NumericsTestSupport.h"

using kes::Mat;
using kes::testing::error_number;
using kes::testing::expect_mat_near;

TEST(MatrixOperations, ElementwiseProductAndTranspose)
{
    const Mat a{{1, 2, 3}, {4, 5, 6}};
    const Mat b{{7, 8}, {9, 10}, {11, 12}};

    Mat product{{-1, -1}, {-1, -1}};  // overwritten, not added to
    kes::matrix_multiply(a, b, product, 2, 3, 2);
    EXPECT_EQ(product, (Mat{{58, 64}, {139, 154}}));

    Mat transposed(3, 2);
    kes::matrix_transpose(a, transposed, 2, 3);
    EXPECT_EQ(transposed, (Mat{{1, 4}, {2, 5}, {3, 6}}));

    const Mat c{{0.5, -2, 3}, {1, 1, -6}};
    Mat sum(2, 3);
    kes::matrix_add(a, c, sum, 2, 3);
    EXPECT_EQ(sum, (Mat{{1.5, 0, 6}, {5, 6, 0}}));
    Mat difference(2, 3);
    kes::matrix_subtract(a, c, difference, 2, 3);
    EXPECT_EQ(difference, (Mat{{0.5, 4, 0}, {3, 4, 12}}));

    double trace = 0;
    kes::matrix_trace(2, Mat{{1, 2}, {3, 4}}, trace);
    EXPECT_EQ(trace, 5.0);
}

TEST(MatrixOperations, ArraysTooSmallAndOverflowRaise)
{
    const Mat a{{1, 2, 3}, {4, 5, 6}};
    Mat wrong_shape(2, 3);  // a transpose needs 3 x 2
    EXPECT_EQ(error_number([&] { kes::matrix_transpose(a, wrong_shape, 2, 3); }), 9);

    const Mat huge{{1e308}};
    Mat result(1, 1);
    EXPECT_EQ(error_number([&] { kes::matrix_add(huge, huge, result, 1, 1); }), 6);
    EXPECT_EQ(error_number([&] { kes::matrix_multiply(huge, huge, result, 1, 1, 1); }), 6);
}

TEST(MatrixRank, Table)
{
    struct Case {
        const char* what;
        Mat a;
        int rank;
    };
    const Case cases[] = {
        {"dependent rows", {{1, 2}, {2, 4}}, 1},
        {"2 x 3", {{1, 2, 3}, {4, 5, 6}}, 2},
        {"3 x 2", {{1, 4}, {2, 5}, {3, 6}}, 2},
        {"3 x 3 of rank 2", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 2},
        {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3},
        {"zeros", {{0, 0}, {0, 0}}, 0},
        {"single element", {{5}}, 1},
        {"single row", {{0, 0, 3}}, 1},
        // Only dependence to working precision lowers the rank: a remainder of 1e-5, or 1e-10,
        // is a determinant of that size, shown beside the rank.
        {"remainder 1e-5 kept", {{1, 1}, {1, 1.00001}}, 2},
        {"remainder 1e-10 kept", {{1, 1}, {1, 1 + 1e-10}}, 2},
        {"remainder of rounding", {{1, 2, 3}, {4, 5, 6}, {0.1, 0.2, 0.3}}, 2},
        // Rows and columns are judged by their own size.
        {"rows 20 decades apart", {{1e20, 1e20}, {1, 2}}, 2},
        {"dependent rows 40 decades apart", {{1e20, 2e20}, {1e-20, 2e-20}}, 1},
        {"3 x 2 with a small column", {{1, 1e-30}, {2, 3e-30}, {4, 5e-30}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int rank = -1;
        kes::matrix_rank(c.a, c.a.rows(), c.a.cols(), rank);
        EXPECT_EQ(rank, c.rank);
    }
}

TEST(MatrixInverse, Table)
{
    struct Case {
        const char* what;
        Mat a;
        int singular;
        Mat inverse;
    };
    const Case cases[] = {
        {"2 x 2", {{4, 7}, {2, 6}}, 0, {{0.6, -0.7}, {-0.2, 0.4}}},
        {"permutation", {{0, 1}, {1, 0}}, 0, {{0, 1}, {1, 0}}},
        // Adjugate over the determinant 6.
        {"3 x 3",
         {{2, 0, 1}, {1, 3, 2}, {1, 1, 2}},
         0,
         {{2.0 / 3, 1.0 / 6, -0.5}, {0, 0.5, -0.5}, {-1.0 / 3, -1.0 / 3, 1}}},
        {"last pivot zero", {{1, 2}, {2, 4}}, 1, {}},
        {"zero row", {{1, 2}, {0, 0}}, 1, {}},
        // Singular is measured against the size of the entries: tiny ones are no sign of it.
        {"tiny diagonal", {{0x1p-44, 0}, {0, 0x1p-44}}, 0, {{0x1p44, 0}, {0, 0x1p44}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = c.a.rows();
        Mat inverse(n, n);
        inverse.fill(99);
        int singular = 0;
        kes::matrix_inverse(n, c.a, inverse, singular);
        EXPECT_EQ(singular, c.singular);
        if (c.singular == 0) {
            expect_mat_near(inverse, c.inverse, 1e-14);
        } else {
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    EXPECT_EQ(inverse(i, j), 99.0) << "c written at " << i << ", " << j;
        }
    }
}

TEST(MatrixInverse, LeavesASingularFlagSetByTheCaller)
{
    int singular = 1;
    Mat inverse(2, 2);
    kes::matrix_inverse(2, Mat{{4, 7}, {2, 6}}, inverse, singular);
    EXPECT_EQ(singular, 1);  // only ever set, never cleared
    expect_mat_near(inverse, Mat{{0.6, -0.7}, {-0.2, 0.4}}, 1e-15);
}

TEST(MatrixInverse, TimesTheMatrixGivesTheIdentity)
{
    const Mat a{{4, -2, 1, 3}, {3, 6, -4, 2}, {2, 1, 8, -5}, {1, 3, -2, 7}};
    const int n = 4;
    Mat inverse(n, n);
    int singular = 0;
    kes::matrix_inverse(n, a, inverse, singular);
    ASSERT_EQ(singular, 0);
    Mat product(n, n);
    kes::matrix_multiply(a, inverse, product, n, n, n);
    expect_mat_near(product, Mat{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-14);
}

TEST(MatrixDeterminant, Table)
{
    struct Case {
        const char* what;
        Mat a;
        double det;
        int singular;
    };
    // Closed forms: ad - bc, the product of a diagonal, and the cofactor expansion of the 3 x 3
    // case: 1 (50 - 48) - 2 (40 - 42) + 3 (32 - 35) = -3.
    const Case cases[] = {
        {"one exchange", {{1, 2}, {3, 4}}, -2, 0},
        {"no exchange", {{4, 7}, {2, 6}}, 10, 0},
        {"diagonal", {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, 24, 0},
        {"permutation", {{0, 1}, {1, 0}}, -1, 0},
        {"3 x 3", {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, -3, 0},
        {"dependent rows", {{1, 2}, {2, 4}}, 0, 1},
        {"zero row", {{0, 0}, {1, 2}}, 0, 1},
        {"tiny diagonal", {{0x1p-44, 0}, {0, 0x1p-44}}, 0x1p-88, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double det = 12345;
        int singular = -1;
        kes::matrix_determinant(c.a.rows(), c.a, det, singular);
        EXPECT_EQ(singular, c.singular);
        EXPECT_NEAR(det, c.det, 1e-13 * std::fabs(c.det));
    }
}

// The estimate against condition numbers known in closed form: ||B||_1 ||B^-1||_1 of the
// equilibrated matrix, with B^-1 from the closed-form inverse of the Hilbert matrix,
// (-1)^(i+j) (i+j-1) C(n+i-1, n-j) C(n+j-1, n-i) C(i+j-2, i-1)^2, and of [[1, 1], [1, 1 + d]],
// whose elements need no scaling: (2 + d)^2 / d.
TEST(MatrixCondition, EstimateMeetsTheClosedForms)
{
    const auto binomial = [](int n, int k) {
        double c = 1;
        for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
        return c;
    };
    for (int n = 2; n <= 11; ++n) {
        SCOPED_TRACE(n);
        Mat h(n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) h(i, j) = 1.0 / (i + j - 1);
        const kes::ScaledLU f = kes::scaled_lu(h, n, n);
        ASSERT_TRUE(f.regular());
        double norm = 0;
        double inverse_norm = 0;
        for (int j = 1; j <= n; ++j) {
            double column = 0;
            double inverse_column = 0;
            for (int i = 1; i <= n; ++i) {
                column += std::fabs(std::ldexp(h(i, j), -(f.row_exponent(i) + f.col_exponent(j))));
                const double inverse = (i + j - 1) * binomial(n + i - 1, n - j) * binomial(n + j - 1, n - i) *
                                       binomial(i + j - 2, i - 1) * binomial(i + j - 2, i - 1);
                inverse_column += std::ldexp(inverse, f.col_exponent(i) + f.row_exponent(j));
            }
            norm = std::max(norm, column);
            inverse_norm = std::max(inverse_norm, inverse_column);
        }
        // A lower bound, nearly always the value; the rounding of 1/(i+j-1) moves the true
        // value by up to its own size times eps.
        const double condition = kes::scaled_lu_condition(f);
        EXPECT_LE(condition, norm * inverse_norm * 1.1);
        EXPECT_GE(condition, norm * inverse_norm / 3);
    }
    for (const double d : {0.5, 1e-5, 1e-10}) {
        const Mat a{{1, 1}, {1, 1 + d}};
        const double exact_d = (1 + d) - 1;
        const double condition = kes::scaled_lu_condition(kes::scaled_lu(a, 2, 2));
        EXPECT_NEAR(condition, (2 + exact_d) * (2 + exact_d) / exact_d, 1e-6 * condition) << d;
    }
    // Scaling by powers of two leaves each diagonal element in [1, 2).
    EXPECT_LT(kes::scaled_lu_condition(kes::scaled_lu(Mat{{1e-200, 0}, {0, 1e200}}, 2, 2)), 2.0);
}

TEST(MatrixCondition, WarningSaysHowManyDigitsMayBeLost)
{
    const struct {
        double condition;
        const char* text;
    } cases[] = {
        {1e10, ""},  // 6 digits are left
        {4.0e10, "ill-conditioned matrix (condition number 4.0E+10): the results may have lost up to 11 of their 16 "
                 "significant digits."},
        {1.76e13, "ill-conditioned matrix (condition number 1.8E+13): the results may have lost up to 14 of their 16 "
                  "significant digits."},
        {3e15, "ill-conditioned matrix (condition number 3.0E+15): the results may have no correct digit."},
        {HUGE_VAL, "ill-conditioned matrix (condition number beyond 1E+308): the results may have no correct digit."},
    };
    for (const auto& c : cases) EXPECT_EQ(kes::conditioning_warning(c.condition), c.text) << c.condition;
}

// Determinants beyond the range of a double keep their mantissa and power of ten.
TEST(MatrixDeterminant, BeyondTheRangeOfADouble)
{
    const struct {
        Mat a;
        double mantissa;
        long long exponent;
    } cases[] = {
        {{{1e-200, 0}, {0, 1e-200}}, 1, -400},
        {{{0, -1e200}, {1e200, 0}}, 1, 400},
        {{{2e-300, 0, 0}, {0, -3e-300, 0}, {0, 0, 1e-300}}, -6, -900},
    };
    for (const auto& c : cases) {
        const kes::ScaledLU f = kes::scaled_lu(c.a, c.a.rows(), c.a.cols());
        EXPECT_FALSE(kes::determinant_value(f).has_value());
        const kes::DecimalPower d = kes::scaled_lu_determinant(f);
        EXPECT_NEAR(d.mantissa, c.mantissa, 1e-12);
        EXPECT_EQ(d.exponent, c.exponent);
    }
    double det = 1;
    int singular = -1;
    kes::matrix_determinant(2, Mat{{1e-200, 0}, {0, 1e-200}}, det, singular);
    EXPECT_EQ(singular, 0);
    EXPECT_EQ(error_number([&] { kes::matrix_determinant(2, Mat{{1e200, 0}, {0, 1e200}}, det, singular); }), 6);
}

namespace kes {
namespace {

// The least eigenpair of a symmetric matrix against its closed form: the tridiagonal (1, 2, 1) of
// order 3 has eigenvalues 2 - sqrt 2, 2 and 2 + sqrt 2, the least with eigenvector (1, -sqrt 2, 1)/2.
TEST(SymmetricMatrixTest, TheLeastEigenpairOfATridiagonalMatrix)
{
    Mat a(3, 3);
    for (int i = 1; i <= 3; ++i) {
        a(i, i) = 2.0;
        if (i < 3)
            a(i, i + 1) = a(i + 1, i) = 1.0;
    }
    Vec v;
    EXPECT_NEAR(symmetric_least_eigenpair(a, 3, v), 2.0 - std::sqrt(2.0), 1e-14);
    const double sign = v(1) > 0.0 ? 1.0 : -1.0;
    EXPECT_NEAR(sign * v(1), 0.5, 1e-14);
    EXPECT_NEAR(sign * v(2), -std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(sign * v(3), 0.5, 1e-14);
}

// Cholesky's solution of a positive definite system, and none for an indefinite one.
TEST(SymmetricMatrixTest, CholeskySolvesOnlyPositiveDefiniteSystems)
{
    Mat a(2, 2);
    a(1, 1) = 4.0;
    a(1, 2) = a(2, 1) = 2.0;
    a(2, 2) = 3.0;
    Vec b(2);
    b(1) = 2.0;  // the solution (0.5, 0) with (4, 2; 2, 3)
    b(2) = 1.0;
    Vec x;
    ASSERT_TRUE(cholesky_solve(a, b, 2, x));
    EXPECT_NEAR(x(1), 0.5, 1e-15);
    EXPECT_NEAR(x(2), 0.0, 1e-15);
    a(2, 2) = 1.0;  // determinant 0: no longer positive definite
    Vec untouched;
    EXPECT_FALSE(cholesky_solve(a, b, 2, untouched));
    EXPECT_EQ(untouched.size(), 0);
}

}  // namespace
}  // namespace kes
