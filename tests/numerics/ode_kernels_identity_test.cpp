// The integrators' kernels that were rewritten for speed must give, to the bit, what the plain
// procedures they replace give.
//
// StiffLu factors and solves the stiff steps' matrices with work only where they can hold
// anything but zeros. Its solutions must equal those of the library's dense ludcmp and lubksb,
// which the stiff steps used before, on whatever matrix and right-hand side: zeros of either
// sign, ties between pivots, singular columns, rows of zeros, NaN and overflow, with the same
// errors. The other plain procedures are written out below.
//
// pzextr walks the extrapolation tableau one variable at a time, all columns in turn, where the
// plain form goes column by column over all variables.
//
// jacobn moves at once every column of a group that no right-hand side reads together; its
// Jacobian, and the evaluation failure it leaves, must be those of one evaluation per column.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "expr/RandomSequence.h"
#include "expr/RuntimeError.h"
#include "expr/basParse.h"
#include "numerics/NR_ODE.h"
#include "numerics/NR_ODE_BS.h"
#include "numerics/NR_ODE_StiffLu.h"
#include "numerics/NR_Public.h"
#include "tests/numerics/BitIdentity.h"
#include "tests/numerics/ode_test_support.h"

namespace {

using kes::IVec;
using kes::Mat;
using kes::Vec;
using kes::testing::first_bit_difference;

// ---- comparison ----

// The error a call raises: its number, and for the numerical error its message; "" when none.
std::string raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const kes::RuntimeError& e) {
        return std::to_string(e.number()) + " " + e.description();
    }
    return "";
}

struct Tally {
    int factor_errors = 0;
    int solve_errors = 0;
    int zero_elements = 0;  // solutions with an element of zero: those take the full way
    int solutions = 0;
};

// Factors scale * dfdy + diagonal I both ways and solves each right-hand side both ways.
void expect_identical(kes::StiffLu& lu, const Mat& dfdy, int n, double scale, double diagonal,
                      const std::vector<Vec>& rhs, Tally& tally)
{
    Mat a(n, n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j)
            a(i, j) = scale * dfdy(i, j);
        a(i, i) += diagonal;
    }
    IVec indx(n);
    double parity = 0.0;
    const std::string plain_error = raised([&] { kes::ludcmp(a, n, indx, parity); });
    const std::string fast_error = raised([&] { lu.factor(scale, diagonal); });
    ASSERT_EQ(fast_error, plain_error);
    if (!plain_error.empty()) {
        ++tally.factor_errors;
        return;
    }
    for (const Vec& b : rhs) {
        Vec plain = b;
        Vec fast = b;
        const std::string plain_solve_error = raised([&] { kes::lubksb(a, n, indx, plain); });
        const std::string fast_solve_error = raised([&] { lu.solve(fast); });
        ASSERT_EQ(fast_solve_error, plain_solve_error);
        if (!plain_solve_error.empty()) {
            ++tally.solve_errors;
            continue;
        }
        ++tally.solutions;
        for (int i = 1; i <= n; ++i)
            if (plain(i) == 0.0) {
                ++tally.zero_elements;
                break;
            }
        ASSERT_EQ(first_bit_difference(fast, plain), "");
    }
}

// ---- the matrices ----

enum class Shape { dense, banded, arrow, sparse, shuffled_band, decoupled };

// A Jacobian of the shape with entries drawn by value(): off the shape every entry is a zero of
// either sign, as a difference quotient of equal values can give.
Mat jacobian(std::mt19937_64& engine, int n, Shape shape, const std::function<double()>& value)
{
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> width(1, 3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int band = width(engine);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[i] = i + 1;
    if (shape == Shape::shuffled_band)
        std::shuffle(order.begin(), order.end(), engine);
    const int full_row = 1 + static_cast<int>(unit(engine) * n);
    const int full_column = 1 + static_cast<int>(unit(engine) * n);
    Mat dfdy(n, n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            const int row = order[i - 1];
            bool present = false;
            switch (shape) {
            case Shape::dense: present = true; break;
            case Shape::banded:
            case Shape::shuffled_band: present = std::abs(row - j) <= band; break;
            case Shape::arrow: present = std::abs(i - j) <= 1 || i == full_row || j == full_column; break;
            case Shape::sparse: present = unit(engine) < 0.2; break;
            case Shape::decoupled: present = std::abs(i - j) <= 1 && i % 3 != 0 && j % 3 != 0; break;
            }
            dfdy(i, j) = present ? value() : (coin(engine) ? 0.0 : -0.0);
        }
    }
    return dfdy;
}

std::vector<Vec> right_hand_sides(std::mt19937_64& engine, int n, const std::function<double()>& value)
{
    std::uniform_int_distribution<int> coin(0, 1);
    std::vector<Vec> rhs;
    Vec dense(n);
    Vec leading_zeros(n);
    Vec signed_zeros(n);
    for (int i = 1; i <= n; ++i) {
        dense(i) = value();
        leading_zeros(i) = i > n / 2 ? value() : 0.0;
        signed_zeros(i) = coin(engine) ? value() : (coin(engine) ? 0.0 : -0.0);
    }
    rhs.push_back(dense);
    rhs.push_back(leading_zeros);
    rhs.push_back(signed_zeros);
    rhs.push_back(Vec(n));  // all zeros
    return rhs;
}

TEST(StiffLuIdentity, SolutionsEqualThePlainDecompositionAndSubstitution)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937_64 engine(31);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const auto pick = [&](std::vector<double> values) {
        return [&engine, values] {
            return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(engine)];
        };
    };
    const struct {
        const char* what;
        std::function<double()> value;
        std::vector<std::pair<double, double>> matrices;  // (scale, diagonal) factored per Jacobian
        int factor_errors_at_least;
        int zero_elements_at_least;
    } cases[] = {
        // The Rosenbrock step's I / (GAM h) - J and the midpoint rule's I - h J.
        {"random values", [&] { return uniform(engine); }, {{-1.0, 20.0}, {-1.0, 2.0}, {-0.05, 1.0}, {0.05, 1.0}}, 0,
         1},
        // Small integers: ties between pivots, exact cancellations to zero, singular columns and
        // rows of zeros.
        {"small integers", pick({-2, -1, 0, 1, 1, 2}), {{-1.0, 0.0}, {-1.0, 1.0}, {1.0, 2.0}}, 5, 10},
        {"non-finite entries", pick({-1, 0.5, 1, 2, 3, inf, -inf, nan}), {{-1.0, 4.0}, {-0.5, 1.0}}, 20, 0},
        {"overflow", pick({-1e308, -1, 1, 1.7e308, 1e-310}), {{-1.0, 1.0}, {-1e10, 1.0}, {-1.0, 1e-300}}, 20, 0},
    };
    const Shape shapes[] = {Shape::dense,  Shape::banded,        Shape::arrow,
                            Shape::sparse, Shape::shuffled_band, Shape::decoupled};
    // One object for everything, as the integrators keep theirs: what one factorisation leaves
    // must not leak into the next, whatever its size and shape.
    kes::StiffLu lu;
    for (const auto& c : cases) {
        Tally tally;
        for (int trial = 0; trial < 90; ++trial) {
            // Runs of three sizes alike, so that one factorisation follows another of the same
            // size and a different shape.
            const int n = 1 + (trial / 3) % 29;
            const Shape shape = shapes[trial % std::size(shapes)];
            SCOPED_TRACE(std::string(c.what) + ", trial " + std::to_string(trial) + ", n " + std::to_string(n));
            const Mat dfdy = jacobian(engine, n, shape, c.value);
            const std::vector<Vec> rhs = right_hand_sides(engine, n, c.value);
            lu.set_jacobian(dfdy, n);
            for (const auto& [scale, diagonal] : c.matrices)
                expect_identical(lu, dfdy, n, scale, diagonal, rhs, tally);
            if (HasFatalFailure())
                return;
        }
        EXPECT_GE(tally.factor_errors, c.factor_errors_at_least) << c.what;
        EXPECT_GE(tally.zero_elements, c.zero_elements_at_least) << c.what;
        EXPECT_GT(tally.solutions, 0) << c.what;
    }
}

// ---- polynomial extrapolation ----

// Column by column over all variables; the tableau columns d(j, 1..iest) and c(j) are the
// caller's.
void plain_pzextr(int iest, double xest, const Vec& yest, Vec& yz, Vec& dy, int nv, Vec& x, Mat& d)
{
    Vec c(nv);
    x(iest) = xest;
    for (int j = 1; j <= nv; ++j) {
        dy(j) = yest(j);
        yz(j) = yest(j);
    }
    if (iest == 1) {
        for (int j = 1; j <= nv; ++j)
            d(j, 1) = yest(j);
        return;
    }
    for (int j = 1; j <= nv; ++j)
        c(j) = yest(j);
    for (int k1 = 1; k1 < iest; ++k1) {
        const double xk = x(iest - k1);
        const double delta = 1.0 / (xk - xest);
        const double f1 = xest * delta;
        const double f2 = xk * delta;
        for (int j = 1; j <= nv; ++j) {
            const double q = d(j, k1);
            d(j, k1) = dy(j);
            const double difference = c(j) - q;
            dy(j) = f1 * difference;
            c(j) = f2 * difference;
            yz(j) += dy(j);
        }
    }
    for (int j = 1; j <= nv; ++j)
        d(j, iest) = dy(j);
}

TEST(ExtrapolationIdentity, VariableByVariableEqualsColumnByColumn)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const struct {
        const char* what;
        std::vector<double> values;  // estimates drawn from; uniform over [-1, 1) when empty
        bool equal_abscissae;        // two estimates at one abscissa divide by zero
    } cases[] = {
        {"random estimates", {}, false},
        {"zeros and ties", {-1, -0.0, 0, 0, 1, 2}, false},
        {"non-finite estimates", {-1, 0, 1, inf, -inf, nan}, false},
        {"equal abscissae", {}, true},
    };
    for (const auto& c : cases) {
        for (int trial = 0; trial < 40; ++trial) {
            const int nv = 1 + trial % 13;
            SCOPED_TRACE(std::string(c.what) + ", trial " + std::to_string(trial));
            Vec plain_x(8);
            Mat plain_d(nv, 8);
            const int columns = 1 + trial % 8;
            for (int iest = 1; iest <= columns; ++iest) {
                const double step = 1.0 / (2 * (c.equal_abscissae && iest == 3 ? 2 : iest));
                Vec yest(nv);
                for (int j = 1; j <= nv; ++j)
                    yest(j) = c.values.empty()
                                  ? uniform(engine)
                                  : c.values[std::uniform_int_distribution<std::size_t>(0, c.values.size() - 1)(engine)];
                Vec fast_yz(nv), fast_dy(nv), plain_yz(nv), plain_dy(nv);
                kes::pzextr(iest, step * step, yest, fast_yz, fast_dy, nv);
                plain_pzextr(iest, step * step, yest, plain_yz, plain_dy, nv, plain_x, plain_d);
                ASSERT_EQ(first_bit_difference(fast_yz, plain_yz), "") << "yz, column " << iest;
                ASSERT_EQ(first_bit_difference(fast_dy, plain_dy), "") << "dy, column " << iest;
            }
        }
    }
}

// ---- the Jacobian ----

// One evaluation per column.
void plain_jacobn(double x, double h, const Vec& y, Vec& dfdx, Mat& dfdy, int n)
{
    Vec f0(n);
    Vec f1(n);
    Vec moved = y;
    kes::derivs(x, y, f0);
    const double dx = kes::jacobian_x_step(x, h);
    kes::derivs(x + dx, y, f1);
    for (int i = 1; i <= n; ++i)
        dfdx(i) = (f1(i) - f0(i)) / dx;
    for (int j = 1; j <= n; ++j) {
        const double dy = kes::jacobian_difference_step(y(j));
        moved(j) = y(j) + dy;
        kes::derivs(x, moved, f1);
        for (int i = 1; i <= n; ++i)
            dfdy(i, j) = (f1(i) - f0(i)) / dy;
        moved(j) = y(j);
    }
}

// A chain of n variables, each right-hand side reading its neighbours, with extra couplings.
kes::testing::Equations chain(int n, const std::string& extra)
{
    kes::testing::Equations equations;
    for (int i = 1; i <= n; ++i) {
        const std::string left = i > 1 ? "y" + std::to_string(i - 1) : "b";
        const std::string right = i < n ? "y" + std::to_string(i + 1) : "b";
        equations.push_back({"y" + std::to_string(i), left + " - 2*y" + std::to_string(i) + " + " + right +
                                                          " - k*y" + std::to_string(i) + "^2"});
    }
    if (!extra.empty())
        equations.back().second += " + " + extra;
    return equations;
}

TEST(JacobianIdentity, GroupedColumnsEqualOneEvaluationPerColumn)
{
    const int n = 12;
    const struct {
        const char* what;
        kes::testing::Equations differential;
        kes::testing::Equations explicit_equations;
        double y3;  // when not 0; the others follow the call
        bool fails;
        bool grouped;
    } cases[] = {
        {"a chain", chain(n, ""), {{"b", "0.5"}, {"k", "2"}}, 0.0, false, true},
        // The last right-hand side reads the first variables, as a flux at a boundary does.
        {"a boundary row", chain(n, "3*y1 - y2"), {{"b", "0.5"}, {"k", "2"}}, 0.0, false, true},
        // Explicit variables read several dependent ones, and one another.
        {"explicit couplings", chain(n, "e2"), {{"b", "x*y4"}, {"k", "e1/4"}, {"e1", "y1*y7"}, {"e2", "e1 + y9"}},
         0.0, false, true},
        {"the independent variable", chain(n, "sin(x)*y5"), {{"b", "x^2"}, {"k", "1"}}, 0.0, false, true},
        // Random draws make every evaluation count: one per column.
        {"random numbers", chain(n, "rand(1)*y3"), {{"b", "0.5"}, {"k", "2"}}, 0.0, false, false},
        // Moving y3 (by about 1e-7) fails the square root, after the unmoved evaluations went
        // well; the failure is the one column by column gives.
        {"a failing evaluation", chain(n, "sqrt(1 - y3 - 1e-9)"), {{"b", "0.5"}, {"k", "2"}}, 1.0 - 1e-9 - 5e-8,
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kes::testing::prepare_problem(c.differential, c.explicit_equations);
        Mat kept(n, n);
        kes::JacobianEnvelope envelope;
        int failures = 0;
        int grouped = 0;  // calls that went by groups
        for (int call = 0; call < 3; ++call) {
            Vec y(n);
            for (int i = 1; i <= n; ++i)
                y(i) = i == 3 && c.y3 != 0.0 ? c.y3 : (i % 4 == 0 ? 0.0 : 0.1 * i * (call + 1));
            const double x = 0.5 * call;
            const double h = 0.01 * (call + 1);
            Vec fast_dfdx(n), plain_dfdx(n);
            Mat fast(n, n), plain(n, n);
            kes::eval_error_reported = false;
            kes::eval_error_message.clear();
            kes::reseed_rand(5);
            plain_jacobn(x, h, y, plain_dfdx, plain, n);
            const bool plain_failed = kes::eval_error_reported;
            const std::string plain_message = kes::eval_error_message;

            kes::eval_error_reported = false;
            kes::eval_error_message.clear();
            kes::reseed_rand(5);
            kes::jacobn(x, h, y, fast_dfdx, fast, n);
            EXPECT_EQ(kes::eval_error_reported, plain_failed);
            EXPECT_EQ(kes::eval_error_message, plain_message);
            EXPECT_EQ(first_bit_difference(fast_dfdx, plain_dfdx), "");
            EXPECT_EQ(first_bit_difference(fast, plain), "");

            // The same into a matrix the calls keep, with its envelope: every element outside a
            // row's envelope is +0.
            kes::eval_error_reported = false;
            kes::eval_error_message.clear();
            kes::reseed_rand(5);
            const std::int64_t before = kes::ode_derivs_count;
            kes::jacobn(x, h, y, fast_dfdx, kept, n, envelope);
            EXPECT_EQ(first_bit_difference(kept, plain), "") << "call " << call;
            // Only a call that went by groups knows where the matrix holds zeros.
            EXPECT_EQ(envelope.known, c.grouped) << "call " << call;
            if (envelope.known) {
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j)
                        if (j - 1 < envelope.first[i - 1] || j - 1 > envelope.last[i - 1]) {
                            EXPECT_EQ(std::bit_cast<std::uint64_t>(kept(i, j)), 0u) << i << ", " << j;
                        }
            }
            failures += plain_failed ? 1 : 0;
            grouped += kes::ode_derivs_count - before < n + 2 ? 1 : 0;
        }
        // What each case is there for did happen.
        EXPECT_EQ(failures > 0, c.fails);
        EXPECT_EQ(grouped == 3, c.grouped);
    }
    kes::eval_error_reported = false;
    kes::eval_error_message.clear();
}

}  // namespace
