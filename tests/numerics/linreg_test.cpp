#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "numerics/NR_LeastSquares.h"
#include "numerics/NR_LinReg.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/NumericsTestSupport.h"
#include "tests/numerics/RecordingHooks.h"

using kes::Mat;
using kes::Vec;
using kes::testing::CertifiedData;
using kes::testing::error_number;
using kes::testing::expect_mat_near;
using kes::testing::expect_vec_near;

TEST(GaussjSolve, SpecimenSystems)
{
    struct Case {
        const char* what;
        Mat a;
        Vec b;
        int singular;
        Mat inverse;   // checked when regular
        Vec solution;  // checked when regular
    };
    const Case cases[] = {
        {"1 x 1", {{2}}, {4}, 0, {{0.5}}, {2}},
        {"1 x 1 zero", {{0}}, {1}, 1, {}, {}},
        {"dependent rows: second pivot exactly zero", {{1, 2}, {2, 4}}, {1, 2}, 1, {}, {}},
        {"exchange undone by unscrambling", {{0, 1}, {1, 0}}, {3, 5}, 0, {{0, 1}, {1, 0}}, {5, 3}},
        {"2 x 2", {{1, 2}, {3, 4}}, {5, 6}, 0, {{-2, 1}, {1.5, -0.5}}, {-4, 4.5}},
        {"all zeros", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 1, 1}, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = c.b.size();
        Mat a = c.a;
        Vec b = c.b;
        int singular = -1;
        kes::gaussj_solve(n, a, b, singular);
        EXPECT_EQ(singular, c.singular);
        if (c.singular == 0) {
            expect_mat_near(a, c.inverse, 1e-15);
            expect_vec_near(b, c.solution, 1e-15);
        }
    }
}

TEST(GaussjSolve, LargerSystemAgainstAKnownSolution)
{
    const Mat original{{3, -1, 2, 0}, {1, 4, -1, 2}, {-2, 1, 5, 1}, {0, 2, 1, 6}};
    const Vec x{1, -1, 2, 0.5};
    const int n = 4;
    Vec b(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            b(i) += original(i, j) * x(j);

    Mat a = original;
    int singular = -1;
    kes::gaussj_solve(n, a, b, singular);
    ASSERT_EQ(singular, 0);
    expect_vec_near(b, x, 1e-13);
    Mat product(n, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            for (int k = 1; k <= n; ++k)
                product(i, j) += original(i, k) * a(k, j);
    expect_mat_near(product, Mat{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 1e-14);
}

TEST(GaussJordan, SeveralRightHandSidesAndTheKindOfSingularity)
{
    Mat a{{1, 2}, {3, 4}};
    Mat b{{5, 1}, {6, 0}};
    EXPECT_EQ(kes::gauss_jordan(2, a, b, 2), kes::GaussJordanOutcome::solved);
    // Columns of b solve for (5, 6) and for (1, 0): the latter is the first column of the inverse.
    expect_mat_near(b, Mat{{-4, -2}, {4.5, 1.5}}, 1e-15);

    Mat singular{{1, 2}, {2, 4}};
    Mat rhs(2, 1);
    EXPECT_EQ(kes::gauss_jordan(2, singular, rhs, 1), kes::GaussJordanOutcome::zero_pivot);
}

TEST(MatCopy, CopiesTheSourceRangeOnly)
{
    const Mat source{{1, 2}, {3, 4}, {5, 6}};
    Mat target(5, 5);
    target.fill(-1);
    kes::mat_copy(source, target);
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j)
            EXPECT_EQ(target(i, j), i <= 3 && j <= 2 ? source(i, j) : -1.0) << i << ", " << j;

    Mat too_small(2, 2);
    EXPECT_EQ(error_number([&] { kes::mat_copy(source, too_small); }), 9);
}

TEST(MatInverse, RegularInvertsAndSingularRaises)
{
    const Mat a{{4, 7}, {2, 6}};
    Mat ainv(2, 2);
    kes::mat_inverse(a, ainv, 2);
    expect_mat_near(ainv, Mat{{0.6, -0.7}, {-0.2, 0.4}}, 1e-15);

    kes::nr_error_message.clear();
    EXPECT_EQ(error_number([&] { kes::mat_inverse(Mat{{1, 2}, {2, 4}}, ainv, 2); }), 8888);
    EXPECT_EQ(kes::nr_error_message, "Singular matrix when evaluating inverse matrix");
}

TEST(MatMult, AddsTheProductIntoC)
{
    const Mat a{{1, 2, 3}, {4, 5, 6}};
    const Mat b{{7, 8}, {9, 10}, {11, 12}};
    Mat c{{1, 1}, {1, 1}};
    kes::mat_mult(a, b, c, 2, 3, 3, 2);
    EXPECT_EQ(c, (Mat{{59, 65}, {140, 155}}));
}

TEST(MatMult, InconsistentDimensionsShowTheMessageAndLeaveC)
{
    kes::testing::RecordingHooks hooks;
    const Mat a{{1, 2}, {3, 4}};
    const Mat b{{1}, {2}, {3}};
    Mat c{{9}, {9}};
    kes::mat_mult(a, b, c, 2, 2, 3, 1);
    EXPECT_EQ(c, (Mat{{9}, {9}}));
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].text, "impossible to multiply arrays - inconsistent dimensions !");
    EXPECT_EQ(hooks.messages[0].title, "");  // the program's own title
    EXPECT_EQ(hooks.messages[0].icon, kes::MessageIcon::critical);
}

TEST(MatTranspose, WritesTheTransposedShape)
{
    const Mat a{{1, 2, 3}, {4, 5, 6}};
    Mat b(3, 2);
    kes::mat_transpose(a, b, 2, 3);
    EXPECT_EQ(b, (Mat{{1, 4}, {2, 5}, {3, 6}}));
}

namespace {

Mat xy_of(std::initializer_list<std::pair<double, double>> points)
{
    Mat xy(static_cast<int>(points.size()), 2);
    int i = 1;
    for (const auto& [x, y] : points) {
        xy(i, 1) = x;
        xy(i, 2) = y;
        ++i;
    }
    return xy;
}

}  // namespace

TEST(Polyreg, ExactFits)
{
    struct Case {
        const char* what;
        bool origin;
        Mat xy;
        int degree;
        Vec coef;
    };
    const Case cases[] = {
        {"line through (0, 1)", false, xy_of({{0, 1}, {1, 3}, {2, 5}}), 1, {1, 2}},
        {"parabola", false, xy_of({{-1, 2}, {0, 1}, {1, 2}}), 2, {1, 0, 1}},
        {"cubic", false, xy_of({{-2, -9}, {-1, 0}, {0, 1}, {1, 0}, {3, 16}}), 3, {1, -1, -1, 1}},
        {"origin line", true, xy_of({{1, 2}, {2, 4}}), 1, {2}},
        {"origin parabola", true, xy_of({{1, 3}, {2, 10}}), 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec coef;
        Vec inverse_normal_root;
        const bool determined = c.origin ? kes::polyreg_origin(c.xy, c.xy.rows(), c.degree, coef, inverse_normal_root)
                                         : kes::polyreg(c.xy, c.xy.rows(), c.degree, coef, inverse_normal_root);
        ASSERT_TRUE(determined);
        expect_vec_near(coef, c.coef, 1e-12);
    }
}

TEST(Polyreg, OverflowingPowerRaisesOverflow)
{
    Vec coef;
    Vec inverse_normal_root;
    EXPECT_EQ(error_number([&] {
                  (void)kes::polyreg(xy_of({{1e120, 1}, {1, 2}, {2, 3}, {3, 4}}), 4, 3, coef, inverse_normal_root);
              }),
              6);
}

TEST(Mlinreg, ExactFitsAndTheDesignKeepsExactlyTheUsedColumns)
{
    // The caller's matrix keeps its rows and values and ends with m + 1 (or m) columns.
    Mat x{{1, 1, 0, 99}, {1, 0, 1, 99}, {1, 1, 1, 99}, {1, 2, 1, 99}};
    Vec b;
    Vec inverse_normal_root;
    ASSERT_TRUE(kes::mlinreg(x, Vec{3, 4, 6, 8}, 4, 2, b, inverse_normal_root));
    expect_vec_near(b, Vec{1, 2, 3}, 1e-12);
    EXPECT_EQ(x, (Mat{{1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}}));

    Mat x_origin{{1, 5}, {2, 5}};
    ASSERT_TRUE(kes::mlinreg_origin(x_origin, Vec{2, 4}, 2, 1, b, inverse_normal_root));
    expect_vec_near(b, Vec{2}, 1e-12);
    EXPECT_EQ(x_origin, (Mat{{1}, {2}}));
}

TEST(LeastSquares, TheRootsOfTheInverseNormalDiagonalOfASmallDesign)
{
    // x'x = [[4, 6 t], [6 t, 14 t^2]] for the rows (1, 0), (1, t), (1, 2 t), (1, 3 t): its inverse
    // is [[14 t^2, -6 t], [-6 t, 4]] / (20 t^2), whose diagonal has the roots sqrt(0.7) and
    // sqrt(0.2) / t. The data lie on y = 2 - x / t plus a residual pattern orthogonal to both
    // columns. With t near 1e200 or 1e-200 the diagonal itself lies beyond the range of numbers,
    // its roots do not.
    for (const double t : {1.0, 1e200, 1e-200}) {
        SCOPED_TRACE(t);
        const Mat x{{1, 0}, {1, t}, {1, 2 * t}, {1, 3 * t}};
        const Vec y{2 + 1, 1 - 1, 0 - 1, -1 + 1};
        Vec coef;
        Vec inverse_normal_root;
        ASSERT_TRUE(kes::least_squares(x, y, 4, 2, coef, inverse_normal_root));
        EXPECT_NEAR(coef(1), 2, 1e-14);
        EXPECT_NEAR(coef(2) * t, -1, 1e-14);
        EXPECT_NEAR(inverse_normal_root(1), std::sqrt(0.7), 1e-15);
        EXPECT_NEAR(inverse_normal_root(2) * t, std::sqrt(0.2), 1e-15);
    }
}

TEST(LeastSquares, DesignsThatDoNotDetermineTheFitAreRefusedAndWriteNothing)
{
    // A column that the others reproduce to within rounding is as dependent as an exact copy.
    Mat rounding_copy(6, 3);
    for (int i = 1; i <= 6; ++i) {
        rounding_copy(i, 1) = 0.1 * i;
        rounding_copy(i, 2) = std::sqrt(i + 0.3);
        rounding_copy(i, 3) = 0.7 * rounding_copy(i, 1) - 1.3 * rounding_copy(i, 2);
    }
    // A polynomial of degree 3 on three distinct x, each repeated: x^3 is a combination of the rest.
    Mat cubic_on_three(6, 4);
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 4; ++j)
            cubic_on_three(i, j) = std::pow(1.5 + (i % 3), j - 1);
    struct Case {
        const char* what;
        Mat x;
        int n;
        int p;
    };
    const Case cases[] = {
        {"two equal columns", {{1, 2, 2}, {1, 3, 3}, {1, 5, 5}, {1, 7, 7}}, 4, 3},
        {"a constant column beside the ones", {{1, 4}, {1, 4}, {1, 4}}, 3, 2},
        {"a column of zeros", {{1, 0}, {2, 0}, {3, 0}}, 3, 2},
        {"fewer rows than columns", {{1, 2, 3}, {4, 5, 7}}, 2, 3},
        {"a column reproduced to within rounding", rounding_copy, 6, 3},
        {"a degree too high for the distinct x", cubic_on_three, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec y(c.n);
        for (int i = 1; i <= c.n; ++i)
            y(i) = i * i - 0.5;
        Vec coef{7};
        Vec inverse_normal_root{8};
        EXPECT_FALSE(kes::least_squares(c.x, y, c.n, c.p, coef, inverse_normal_root));
        EXPECT_EQ(coef, Vec{7});
        EXPECT_EQ(inverse_normal_root, Vec{8});
    }
}

TEST(LeastSquares, DataOfAnyMagnitudeAndNonFiniteData)
{
    // Columns far from 1, where x'x would overflow or lose digits to underflow: exact powers of
    // two scale them without loss.
    for (const double magnitude : {1e-150, 1e160}) {
        SCOPED_TRACE(magnitude);
        const Mat x{{magnitude, 1}, {2 * magnitude, 1}, {3 * magnitude, 1}};
        const Vec y{1 + 3, 2 + 3, 3 + 3};
        Vec coef;
        Vec inverse_normal_root;
        ASSERT_TRUE(kes::least_squares(x, y, 3, 2, coef, inverse_normal_root));
        EXPECT_NEAR(coef(1) * magnitude, 1.0, 1e-14);
        EXPECT_NEAR(coef(2), 3.0, 1e-14);
    }
    Vec coef;
    Vec inverse_normal_root;
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(error_number([&] {
                  (void)kes::least_squares(Mat{{1, 1}, {1, infinity}, {1, 3}}, Vec{1, 2, 3}, 3, 2, coef,
                                           inverse_normal_root);
              }),
              6);
}

// NIST's NoInt1 through the origin, as a polynomial and as a multiple regression; the other
// certified sets are fitted through the regression tab's calls in the regression tests.
TEST(NistRegression, NoInt1ThroughTheOrigin)
{
    const CertifiedData data = kes::testing::load_certified_data("nist_noint1.txt");
    ASSERT_EQ(data.x.size(), 11u);
    const int n = static_cast<int>(data.x.size());
    Mat xy(n, 2);
    Mat x(n, 1);
    Vec y(n);
    for (int i = 1; i <= n; ++i) {
        xy(i, 1) = x(i, 1) = data.x[static_cast<std::size_t>(i - 1)];
        xy(i, 2) = y(i) = data.y[static_cast<std::size_t>(i - 1)];
    }
    const double certified = data.certified.at("B1");
    Vec coef;
    Vec inverse_normal_root;
    ASSERT_TRUE(kes::polyreg_origin(xy, n, 1, coef, inverse_normal_root));
    EXPECT_NEAR(coef(1), certified, std::fabs(certified) * 1e-14);
    ASSERT_TRUE(kes::mlinreg_origin(x, y, n, 1, coef, inverse_normal_root));
    EXPECT_NEAR(coef(1), certified, std::fabs(certified) * 1e-14);
}

namespace {

// The coefficients as the textbook formation gives them, with the library's own matrix routines:
// X' by transposition, X'X and (X'X)^-1 X' and finally ((X'X)^-1 X') y as matrix products.
Vec textbook_least_squares(const Mat& x, const Vec& y, int n, int p)
{
    Mat xt(p, n);
    kes::mat_transpose(x, xt, n, p);
    Mat xtx(p, p);
    kes::mat_mult(xt, x, xtx, p, n, n, p);
    Mat inverse(p, p);
    kes::mat_inverse(xtx, inverse, p);
    Mat projection(p, n);
    kes::mat_mult(inverse, xt, projection, p, p, p, n);
    Mat y_column(n, 1);
    for (int i = 1; i <= n; ++i)
        y_column(i, 1) = y(i);
    Mat b(p, 1);
    kes::mat_mult(projection, y_column, b, p, n, n, 1);
    Vec coef(p);
    for (int i = 1; i <= p; ++i)
        coef(i) = b(i, 1);
    return coef;
}

void expect_relative(const Vec& actual, const Vec& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 1; i <= expected.size(); ++i)
        EXPECT_NEAR(actual(i), expected(i), std::fabs(expected(i)) * tolerance) << "at " << i;
}

}  // namespace

// On well-conditioned designs the orthogonal factorisation and the textbook formation agree to
// the digits the normal equations keep, for every kind of fit and for scattered data of mixed
// signs.
TEST(LeastSquaresFits, AgreeWithTheTextbookFormationOnWellConditionedDesigns)
{
    const int n = 257;
    Mat xy(n, 2);
    for (int i = 1; i <= n; ++i) {
        xy(i, 1) = -3.7 + 0.0291 * i + 0.013 * std::sin(7.0 * i);
        xy(i, 2) = 2.0 - 1.3 * xy(i, 1) + 0.4 * std::pow(xy(i, 1), 3) + 0.05 * std::cos(11.0 * i);
    }
    Vec y(n);
    for (int i = 1; i <= n; ++i)
        y(i) = xy(i, 2);

    Vec coef;
    Vec inverse_normal_root;
    for (const int degree : {1, 3, 5}) {
        for (const bool origin : {false, true}) {
            SCOPED_TRACE(testing::Message() << "degree " << degree << (origin ? " through the origin" : ""));
            const int first_power = origin ? 1 : 0;
            const int p = origin ? degree : degree + 1;
            Mat design(n, p);
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= p; ++j)
                    design(i, j) = std::pow(xy(i, 1), first_power + j - 1);
            const bool determined = origin ? kes::polyreg_origin(xy, n, degree, coef, inverse_normal_root)
                                           : kes::polyreg(xy, n, degree, coef, inverse_normal_root);
            ASSERT_TRUE(determined);
            expect_relative(coef, textbook_least_squares(design, y, n, p), 1e-9);
        }
    }

    const int m = 4;
    Mat x(n, m + 1);
    for (int i = 1; i <= n; ++i) {
        x(i, 1) = 1.0;
        for (int j = 1; j <= m; ++j)
            x(i, j + 1) = std::sin(0.37 * i * j) * (j % 2 == 0 ? 120.0 : -0.8);
    }
    Mat x_fit = x;
    ASSERT_TRUE(kes::mlinreg(x_fit, y, n, m, coef, inverse_normal_root));
    expect_relative(coef, textbook_least_squares(x, y, n, m + 1), 1e-11);

    Mat x_origin(n, m);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
            x_origin(i, j) = x(i, j + 1);
    Mat x_origin_fit = x_origin;
    ASSERT_TRUE(kes::mlinreg_origin(x_origin_fit, y, n, m, coef, inverse_normal_root));
    expect_relative(coef, textbook_least_squares(x_origin, y, n, m), 1e-11);
}
