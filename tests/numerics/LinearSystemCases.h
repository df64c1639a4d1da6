#pragma once

// Linear systems with known answers, as a user types them into the linear equations window or
// the data table: coefficient and constant texts row by row. Used by the numerical, linear
// window and data table tests, so that the system's solution and the matrix inverse are judged
// on the same matrices.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kes::testing {

struct LinearSystemCase {
    const char* what;
    std::vector<std::vector<std::string>> rows;  // n coefficients, then the constant
    bool singular;
    std::vector<double> solution;  // x(1..n) when regular
    // Significant digits the solution must have: all a double can carry of a well-conditioned
    // system, fewer where the conditioning takes them.
    int digits = 12;
};

// C(n, k) for the small orders used here, exactly.
inline double binomial(int n, int k)
{
    double c = 1;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

// The Hilbert matrix of order n, 1 / (i + j - 1), with 17 significant digits, and the constant
// of equation 1 set to 1, the others to 0: the solution is the first column of its inverse,
// known in closed form, (-1)^(i+1) i C(n+i-1, n-1) C(n, i).
inline LinearSystemCase hilbert_case(int n)
{
    // About 6 of its 16 digits survive the conditioning of order 8.
    LinearSystemCase c{"Hilbert matrix", {}, false, {}, 5};
    for (int i = 1; i <= n; ++i) {
        std::vector<std::string> row;
        for (int j = 1; j <= n; ++j) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", 1.0 / (i + j - 1));
            row.emplace_back(text);
        }
        row.emplace_back(i == 1 ? "1" : "0");
        c.rows.push_back(row);
        c.solution.push_back((i % 2 == 1 ? 1 : -1) * i * binomial(n + i - 1, n - 1) * binomial(n, i));
    }
    return c;
}

// The Hilbert matrix of order 12 is regular, but its condition number, about 1.6e16, is beyond
// the reciprocal of the double's precision: to working precision it is singular, and so are
// its systems.
inline LinearSystemCase hilbert_singular_to_working_precision()
{
    LinearSystemCase c = hilbert_case(12);
    c.what = "Hilbert matrix of order 12";
    c.singular = true;
    c.solution.clear();
    return c;
}

// Rows 1 to 3 share each case; the fourth makes it regular, dependent (row 1 + row 2) with a
// constant that fits, or dependent with one that contradicts. The regular solution is
// (1, -2, 3, 0.5), worked out by hand for each constant.
inline std::vector<LinearSystemCase> linear_system_cases()
{
    const std::vector<std::string> r1{"2", "-1", "3", "0.5", "13.25"};
    const std::vector<std::string> r2{"1.3", "4", "-2.2", "1", "-12.8"};
    const std::vector<std::string> r3{"0.7", "2", "5", "-3", "10.2"};
    return {
        {"regular", {r1, r2, r3, {"3.3", "3", "0.8", "2.5", "0.95"}}, false, {1, -2, 3, 0.5}},
        {"dependent, consistent", {r1, r2, r3, {"3.3", "3", "0.8", "1.5", "0.45"}}, true, {}},
        {"dependent, inconsistent", {r1, r2, r3, {"3.3", "3", "0.8", "1.5", "1"}}, true, {}},
        {"regular with tiny coefficients",
         {{"1e-13", "0", "0", "1"}, {"0", "2e-13", "0", "1"}, {"0", "0", "4e-13", "1"}},
         false,
         {1e13, 5e12, 2.5e12}},
        hilbert_case(8),
        hilbert_singular_to_working_precision(),
        // Regular systems whose coefficients span 15 to 40 decades: a pivot is small only against
        // the row (and the unknown's column) it stands in. Their solutions, to the double
        // coefficients, differ from the ones given by far less than 1e-12.
        {"1e-20*x1 = 1e-20, x2 = 1", {{"1e-20", "0", "1e-20"}, {"0", "1", "1"}}, false, {1, 1}},
        {"1e20 above a unit", {{"1e20", "1", "3e20"}, {"0", "1", "2"}}, false, {3, 2}},  // x1 = 3 - 2e-20
        {"Avogadro's number", {{"6.022e23", "1", "6.022e23"}, {"1", "-1", "0"}}, false, {1, 1}},
        {"a row of 1e20", {{"1e20", "1e20", "3e20"}, {"1", "2", "5"}}, false, {1, 2}},
        {"an unknown in units of 1e20", {{"1", "1e-20", "2"}, {"1", "2e-20", "3"}}, false, {1, 1e20}},
        {"40 decades",
         {{"1e20", "2e20", "0", "3e20"}, {"1e-20", "0", "3e-20", "4e-20"}, {"0", "1", "1", "2"}},
         false,
         {1, 1, 1}},
        // Dependent whatever the size of their coefficients.
        {"dependent rows 40 decades apart", {{"1e20", "2e20", "3e20"}, {"1e-20", "2e-20", "3e-20"}}, true, {}},
        {"second row twice the first", {{"1", "2", "3"}, {"2", "4", "6"}}, true, {}},
        {"3 x 3 of rank 2", {{"1", "2", "3", "6"}, {"4", "5", "6", "15"}, {"7", "8", "9", "24"}}, true, {}},
    };
}

}  // namespace kes::testing
