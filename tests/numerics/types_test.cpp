#include <gtest/gtest.h>

#include <climits>

#include "numerics/NR_Types.h"
#include "tests/numerics/NumericsTestSupport.h"

using kes::IVec;
using kes::Mat;
using kes::Vec;
using kes::testing::error_number;

TEST(Vec, SizedOneToNWithZeros)
{
    const Vec v(3);
    EXPECT_EQ(v.lo(), 1);
    EXPECT_EQ(v.hi(), 3);
    EXPECT_EQ(v.size(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(v(i), 0.0);
}

TEST(Vec, AccessOutsideTheBoundsRaisesSubscriptOutOfRange)
{
    Vec one_based(3);
    Vec zero_based(0, 3);
    const Vec empty;
    struct Case {
        const Vec* v;
        int index;
    };
    const Case cases[] = {{&one_based, 0},  {&one_based, 4},  {&one_based, -1},
                          {&one_based, INT_MIN}, {&one_based, INT_MAX},
                          {&zero_based, -1}, {&zero_based, 4}, {&empty, 1}, {&empty, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(error_number([&] { (void)(*c.v)(c.index); }), 9) << "index " << c.index;

    try {
        one_based(4) = 1.0;
        FAIL() << "no error raised";
    } catch (const kes::RuntimeError& e) {
        EXPECT_EQ(e.description(), "Subscript out of range");
    }
}

TEST(Vec, ElementsOneToNAreARunCheckedAtItsEnds)
{
    Vec v{1.0, 2.0, 3.0};
    EXPECT_EQ(v.elements(3), &v(1));
    EXPECT_EQ(v.elements(3)[2], 3.0);
    EXPECT_EQ(v.elements(0), nullptr);
    EXPECT_EQ(error_number([&] { (void)v.elements(4); }), 9);
    const Vec from_two(2, 5);
    EXPECT_EQ(error_number([&] { (void)from_two.elements(3); }), 9);
}

TEST(Vec, ElementZeroExistsWhenDeclaredFromZero)
{
    Vec v(0, 2);
    v(0) = 5.0;
    v(2) = 7.0;
    EXPECT_EQ(v.lo(), 0);
    EXPECT_EQ(v.hi(), 2);
    EXPECT_EQ(v(0), 5.0);
    EXPECT_EQ(v(2), 7.0);
}

TEST(Vec, InitializerListFillsFromOne)
{
    const Vec v{3.0, 4.0};
    EXPECT_EQ(v.lo(), 1);
    EXPECT_EQ(v.hi(), 2);
    EXPECT_EQ(v(1), 3.0);
    EXPECT_EQ(v(2), 4.0);
}

TEST(Vec, RedimResetsAndRedimPreserveKeeps)
{
    Vec v{1.0, 2.0, 3.0};
    v.redim_preserve(5);
    EXPECT_EQ(v, (Vec{1.0, 2.0, 3.0, 0.0, 0.0}));
    v.redim_preserve(2);
    EXPECT_EQ(v, (Vec{1.0, 2.0}));
    EXPECT_EQ(error_number([&] { (void)v(3); }), 9);

    v.redim(0, 4);
    EXPECT_EQ(v.lo(), 0);
    EXPECT_EQ(v.hi(), 4);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(v(i), 0.0);

    v.redim(0);  // 1..0: no elements
    EXPECT_EQ(v.size(), 0);
}

TEST(Vec, BoundsBelowEmptyAreRefused)
{
    Vec v(2);
    EXPECT_EQ(error_number([&] { v.redim(1, -1); }), 9);
    EXPECT_EQ(error_number([] { IVec bad(3, 1); }), 9);
}

TEST(IVec, HoldsIntegersWithTheSameChecks)
{
    IVec indx(2);
    indx(1) = 2;
    EXPECT_EQ(indx(1), 2);
    EXPECT_EQ(error_number([&] { (void)indx(3); }), 9);
}

TEST(Mat, SizedOneBasedAndFilledFromRows)
{
    const Mat m{{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(m.row_lo(), 1);
    EXPECT_EQ(m.row_hi(), 2);
    EXPECT_EQ(m.col_lo(), 1);
    EXPECT_EQ(m.col_hi(), 3);
    EXPECT_EQ(m(1, 3), 3.0);
    EXPECT_EQ(m(2, 1), 4.0);

    const Mat z(2, 3);
    EXPECT_EQ(z.rows(), 2);
    EXPECT_EQ(z.cols(), 3);
    EXPECT_EQ(z(2, 3), 0.0);
}

TEST(Mat, AccessOutsideEitherBoundRaisesSubscriptOutOfRange)
{
    Mat m(2, 3);
    const int cases[][2] = {{0, 1}, {3, 1}, {1, 0}, {1, 4}, {-1, -1}, {INT_MIN, 1}, {1, INT_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(error_number([&] { m(c[0], c[1]) = 1.0; }), 9) << c[0] << ", " << c[1];
    // Row 1 column 4 must not reach row 2 column 1 in the row-by-row storage.
    EXPECT_EQ(m(2, 1), 0.0);
}

TEST(Mat, ZeroBasedBounds)
{
    Mat m(0, 2, 0, 3);
    m(0, 0) = 1.0;
    m(2, 3) = 2.0;
    EXPECT_EQ(m.rows(), 3);
    EXPECT_EQ(m.cols(), 4);
    EXPECT_EQ(m(0, 0), 1.0);
    EXPECT_EQ(m(2, 3), 2.0);
    EXPECT_EQ(error_number([&] { (void)m(3, 0); }), 9);
}

TEST(Mat, RedimPreserveKeepsTheValuesThatRemain)
{
    Mat m{{1, 2}, {3, 4}};
    m.redim_preserve(3, 3);
    EXPECT_EQ(m, (Mat{{1, 2, 0}, {3, 4, 0}, {0, 0, 0}}));
    m.redim_preserve(2, 1);
    EXPECT_EQ(m, (Mat{{1}, {3}}));

    Mat zero_based(0, 1, 0, 1);
    zero_based(0, 1) = 5.0;
    zero_based.redim_preserve(1, 2);
    EXPECT_EQ(zero_based.row_lo(), 0);
    EXPECT_EQ(zero_based.col_lo(), 0);
    EXPECT_EQ(zero_based(0, 1), 5.0);
    EXPECT_EQ(zero_based(1, 2), 0.0);

    m.redim(2, 2);
    EXPECT_EQ(m, Mat(2, 2));
}

TEST(Mat, RaggedRowsAreRefused)
{
    EXPECT_EQ(error_number([] { Mat m{{1, 2}, {3}}; }), 9);
}

TEST(Fill, SetsEveryElementIncludingElementZero)
{
    Vec v(0, 2);
    v.fill(3.0);
    EXPECT_EQ(v(0), 3.0);
    EXPECT_EQ(v(2), 3.0);

    Mat m(0, 1, 1, 2);
    m.fill(-1.0);
    EXPECT_EQ(m(0, 1), -1.0);
    EXPECT_EQ(m(1, 2), -1.0);
}
