#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
    EXPECT_EQ(hooks.messages[0].text, "impossible to multiple arrays - inconsistent dimentions !");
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
        Vec coef(c.coef.size());
        if (c.origin)
            kes::polyreg_origin(c.xy, c.xy.rows(), c.degree, coef);
        else
            kes::polyreg(c.xy, c.xy.rows(), c.degree, coef);
        expect_vec_near(coef, c.coef, 1e-12);
    }
}

TEST(Polyreg, RepeatedXIsSingularAndLeavesTheCoefficients)
{
    Vec coef{7, 7};
    kes::nr_error_message.clear();
    EXPECT_EQ(error_number([&] { kes::polyreg(xy_of({{2, 1}, {2, 3}}), 2, 1, coef); }), 8888);
    EXPECT_EQ(kes::nr_error_message, "Singular matrix when evaluating inverse matrix");
    EXPECT_EQ(coef, (Vec{7, 7}));
}

TEST(Polyreg, OverflowingPowerRaisesOverflow)
{
    Vec coef(4);
    EXPECT_EQ(error_number([&] { kes::polyreg(xy_of({{1e120, 1}, {1, 2}, {2, 3}, {3, 4}}), 4, 3, coef); }),
              6);
}

TEST(Mlinreg, ExactFits)
{
    Mat x{{1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}};
    Vec b(3);
    kes::mlinreg(x, Vec{3, 4, 6, 8}, 4, 2, b);
    expect_vec_near(b, Vec{1, 2, 3}, 1e-12);

    Mat x_origin{{1}, {2}};
    Vec b_origin(1);
    kes::mlinreg_origin(x_origin, Vec{2, 4}, 2, 1, b_origin);
    expect_vec_near(b_origin, Vec{2}, 1e-12);
}

TEST(Mlinreg, DesignMatrixGetsExactlyTheUsedColumns)
{
    // The caller's matrix keeps its rows and values and ends with m + 1 (or m) columns.
    Mat x{{1, 1, 0, 99}, {1, 0, 1, 99}, {1, 1, 1, 99}, {1, 2, 1, 99}};
    Vec b(3);
    kes::mlinreg(x, Vec{3, 4, 6, 8}, 4, 2, b);
    EXPECT_EQ(x, (Mat{{1, 1, 0}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}}));

    Mat x_origin{{1, 5}, {2, 5}};
    Vec b_origin(1);
    kes::mlinreg_origin(x_origin, Vec{2, 4}, 2, 1, b_origin);
    EXPECT_EQ(x_origin, (Mat{{1}, {2}}));
}

// Certified values of the NIST Statistical Reference Datasets (see the fixture files). The
// normal equations with an explicit inverse lose digits to the condition of X'X; the relative
// tolerances leave about a hundredfold margin over what this method reaches in double precision.
class NistRegression : public ::testing::Test {
protected:
    static Mat xy_from(const CertifiedData& data)
    {
        Mat xy(static_cast<int>(data.x.size()), 2);
        for (int i = 1; i <= xy.rows(); ++i) {
            xy(i, 1) = data.x[i - 1];
            xy(i, 2) = data.y[i - 1];
        }
        return xy;
    }
    static void expect_relative(double actual, double certified, double tolerance)
    {
        EXPECT_NEAR(actual, certified, std::fabs(certified) * tolerance);
    }
};

TEST_F(NistRegression, NorrisStraightLine)
{
    const CertifiedData data = kes::testing::load_certified_data("nist_norris.txt");
    ASSERT_EQ(data.x.size(), 36u);
    const Mat xy = xy_from(data);
    const int n = xy.rows();

    Vec coef(2);
    kes::polyreg(xy, n, 1, coef);
    expect_relative(coef(1), data.certified.at("B0"), 1e-11);
    expect_relative(coef(2), data.certified.at("B1"), 1e-13);

    // The same fit as a multiple regression with a column of ones.
    Mat x(n, 2);
    Vec y(n);
    for (int i = 1; i <= n; ++i) {
        x(i, 1) = 1;
        x(i, 2) = xy(i, 1);
        y(i) = xy(i, 2);
    }
    Vec b(2);
    kes::mlinreg(x, y, n, 1, b);
    expect_relative(b(1), data.certified.at("B0"), 1e-11);
    expect_relative(b(2), data.certified.at("B1"), 1e-13);
}

TEST_F(NistRegression, PontiusQuadratic)
{
    const CertifiedData data = kes::testing::load_certified_data("nist_pontius.txt");
    ASSERT_EQ(data.x.size(), 40u);
    const Mat xy = xy_from(data);
    Vec coef(3);
    kes::polyreg(xy, xy.rows(), 2, coef);
    expect_relative(coef(1), data.certified.at("B0"), 1e-9);
    expect_relative(coef(2), data.certified.at("B1"), 1e-12);
    expect_relative(coef(3), data.certified.at("B2"), 1e-10);
}

TEST_F(NistRegression, NoInt1ThroughTheOrigin)
{
    const CertifiedData data = kes::testing::load_certified_data("nist_noint1.txt");
    ASSERT_EQ(data.x.size(), 11u);
    const Mat xy = xy_from(data);
    const int n = xy.rows();

    Vec coef(1);
    kes::polyreg_origin(xy, n, 1, coef);
    expect_relative(coef(1), data.certified.at("B1"), 1e-13);

    Mat x(n, 1);
    Vec y(n);
    for (int i = 1; i <= n; ++i) {
        x(i, 1) = xy(i, 1);
        y(i) = xy(i, 2);
    }
    Vec b(1);
    kes::mlinreg_origin(x, y, n, 1, b);
    expect_relative(b(1), data.certified.at("B1"), 1e-13);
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

}  // namespace

// The fits keep every sum of the textbook formation and its order, so their coefficients agree
// with it to the last bit, for every kind of fit and for scattered data of mixed signs.
TEST(LeastSquaresFits, CoefficientsAreThoseOfTheTextbookFormationToTheBit)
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

    for (const int degree : {1, 3, 5}) {
        for (const bool origin : {false, true}) {
            SCOPED_TRACE(testing::Message() << "degree " << degree << (origin ? " through the origin" : ""));
            const int first_power = origin ? 1 : 0;
            const int p = origin ? degree : degree + 1;
            Mat design(n, p);
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= p; ++j)
                    design(i, j) = std::pow(xy(i, 1), first_power + j - 1);
            Vec coef(p);
            if (origin)
                kes::polyreg_origin(xy, n, degree, coef);
            else
                kes::polyreg(xy, n, degree, coef);
            EXPECT_EQ(coef, textbook_least_squares(design, y, n, p));
        }
    }

    const int m = 4;
    Mat x(n, m + 1);
    for (int i = 1; i <= n; ++i) {
        x(i, 1) = 1.0;
        for (int j = 1; j <= m; ++j)
            x(i, j + 1) = std::sin(0.37 * i * j) * (j % 2 == 0 ? 120.0 : -0.8);
    }
    Vec b(m + 1);
    Mat x_fit = x;
    kes::mlinreg(x_fit, y, n, m, b);
    EXPECT_EQ(b, textbook_least_squares(x, y, n, m + 1));

    Mat x_origin(n, m);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
            x_origin(i, j) = x(i, j + 1);
    Vec b_origin(m);
    Mat x_origin_fit = x_origin;
    kes::mlinreg_origin(x_origin_fit, y, n, m, b_origin);
    EXPECT_EQ(b_origin, textbook_least_squares(x_origin, y, n, m));
}
