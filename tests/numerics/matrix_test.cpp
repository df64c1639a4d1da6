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
