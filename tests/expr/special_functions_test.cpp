#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "expr/RuntimeError.h"
#include "expr/SpecialFunctions.h"
#include "tests/support/ErrorNumber.h"

namespace {

constexpr double gamma_e = std::numbers::egamma;
constexpr double ln2 = std::numbers::ln2;
constexpr double pi = std::numbers::pi;

void expect_overflow(double (*function)(double), double x)
{
    EXPECT_EQ(kes::testing::error_number([&] { function(x); }), kes::RuntimeError::kOverflow) << x;
}

// Fourth-order central difference of the C library's ln|gamma|: an independent digamma.
double digamma_by_difference(double x)
{
    const double h = 1e-3;
    return (std::lgamma(x - 2 * h) - 8 * std::lgamma(x - h) + 8 * std::lgamma(x + h) -
            std::lgamma(x + 2 * h)) /
           (12 * h);
}

TEST(Erf, MatchesTheLibraryErrorFunction)
{
    EXPECT_NEAR(kes::erf(1), 0.8427007929497149, 1e-11);
    // both branches, their boundary and the far tail
    for (const double x : {0.001, 0.1, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.4999, 3.5, 3.7, 4.0, 5.0, 6.0, 30.0}) {
        EXPECT_NEAR(kes::erf(x), std::erf(x), 1e-10) << x;
        EXPECT_EQ(kes::erf(-x), -kes::erf(x)) << x;
    }
    EXPECT_EQ(kes::erf(0), 0.0);
}

TEST(Erf, OverflowsWhereTheSquareOverflows)
{
    EXPECT_EQ(kes::erf(1e150), 1.0);
    expect_overflow(kes::erf, 1e155);
    expect_overflow(kes::erf, -1e155);
}

TEST(Psi, ClosedForms)
{
    struct Case {
        double x;
        double expected;
    };
    const double h9 = 1 + 1.0 / 2 + 1.0 / 3 + 1.0 / 4 + 1.0 / 5 + 1.0 / 6 + 1.0 / 7 + 1.0 / 8 + 1.0 / 9;
    const std::vector<Case> cases = {
        {1, -gamma_e},
        {2, 1 - gamma_e},
        {10, h9 - gamma_e},
        {0.5, -gamma_e - 2 * ln2},
        {1.5, 2 - gamma_e - 2 * ln2},
        {-0.5, 2 - gamma_e - 2 * ln2},   // reflection: 0.0364899739786
        {0.25, -gamma_e - pi / 2 - 3 * ln2},  // Gauss's digamma theorem
        {1.0 / 3, -gamma_e - pi / (2 * std::sqrt(3.0)) - 1.5 * std::log(3.0)},
        {0.75, -gamma_e + pi / 2 - 3 * ln2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(kes::psi(c.x), c.expected, 1e-13) << c.x;
    }
    EXPECT_NEAR(kes::psi(-0.5), 0.0364899739786, 1e-12);
}

TEST(Psi, AgainstTheDerivativeOfLnGamma)
{
    for (const double x : {12.7, 10.3, 3.3, 0.6, 57.9, -1.3, -2.6, -0.45}) {
        EXPECT_NEAR(kes::psi(x), digamma_by_difference(x), 1e-9) << x;
    }
}

TEST(Psi, PolesGiveAHugeValue)
{
    for (const double x : {0.0, -1.0, -2.0, -1e20}) {
        EXPECT_EQ(kes::psi(x), 1e+300) << x;
    }
}

// The nearest finite arguments to the pole at zero give results no double holds.
TEST(Psi, SubnormalArgumentsOverflow)
{
    for (const double x : {1e-310, -1e-310, 4.9e-324, -4.9e-324}) {
        expect_overflow(kes::psi, x);
    }
    EXPECT_NEAR(kes::psi(1e-300), -1e300, 1e286);  // -1/x - gamma, still representable
}

// Large whole and half-integer arguments have no size limit.
TEST(Psi, LargeWholeAndHalfIntegerArguments)
{
    long double harmonic = 0;
    for (int k = 1; k < 40000; ++k) {
        harmonic += 1.0L / k;
    }
    EXPECT_NEAR(kes::psi(40000), static_cast<double>(harmonic) - gamma_e, 1e-12);

    long double odd = 0;
    for (int k = 1; k <= 40000; ++k) {
        odd += 1.0L / (2 * k - 1);
    }
    EXPECT_NEAR(kes::psi(40000.5), static_cast<double>(2 * odd) - gamma_e - 2 * ln2, 1e-12);
    EXPECT_NEAR(kes::psi(1e15), std::log(1e15), 1e-12);
}

TEST(Fact, ProductsOfTheRoundedArgument)
{
    struct Case {
        double x;
        double expected;
    };
    const std::vector<Case> cases = {
        {0, 1},   {-3, 1},    {-40000, 1}, {1, 1},  {5, 120}, {0.5, 1}, {1.5, 2},
        {2.5, 2}, {3.5, 24},  {12, 479001600},      {20, 2432902008176640000.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kes::fact(c.x), c.expected) << c.x;
    }
    EXPECT_NEAR(kes::fact(170) / std::tgamma(171.0), 1.0, 1e-13);
    EXPECT_EQ(kes::fact(170.5), kes::fact(170));  // halves go to the even neighbour
}

TEST(Fact, OverflowsFrom171)
{
    expect_overflow(kes::fact, 171);
    expect_overflow(kes::fact, 171.5);
    expect_overflow(kes::fact, 1e10);
}

}  // namespace
