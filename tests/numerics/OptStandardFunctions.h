#pragma once

// The standard unconstrained test functions of More, Garbow and Hillstrom, written as the
// optimization window takes them: each residual an explicit variable r1, r2, ..., the target the
// sum of their squares. Minima are the published values.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kes::testing {

struct OptStandardFunction {
    std::string name;
    std::vector<std::string> residuals;          // r_i in the variables x1..xn
    std::vector<std::string> helpers;            // further explicit rows "name = text", if any
    std::vector<double> start;                   // x1..xn
    std::vector<double> minima;                  // values of F at its minima (local ones too): published,
                                                 // or confirmed by a second method where said
};

// A number as the expression language reads it, with every digit.
inline std::string num(double v)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    std::string text = buffer;
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return v < 0 ? "(" + text + ")" : text;
}

inline std::string xv(int j)
{
    return "x" + std::to_string(j);
}

// The explicit rows and the target of a function: the squares summed in groups of 20, as an
// expression holds at most 200 terms.
constexpr std::size_t kOptSquaresPerGroup = 20;

inline std::vector<std::string> opt_standard_rows(const OptStandardFunction& f)
{
    std::vector<std::string> rows = f.helpers;
    for (std::size_t i = 0; i < f.residuals.size(); ++i)
        rows.push_back("r" + std::to_string(i + 1) + " = " + f.residuals[i]);
    for (std::size_t first = 0; first < f.residuals.size(); first += kOptSquaresPerGroup) {
        std::string group = "q" + std::to_string(first / kOptSquaresPerGroup + 1) + " = ";
        for (std::size_t i = first; i < std::min(f.residuals.size(), first + kOptSquaresPerGroup); ++i)
            group += (i > first ? " + r" : "r") + std::to_string(i + 1) + "^2";
        rows.push_back(group);
    }
    return rows;
}

inline std::string opt_standard_target(const OptStandardFunction& f)
{
    std::string target;
    for (std::size_t k = 0; k * kOptSquaresPerGroup < f.residuals.size(); ++k)
        target += (k ? " + q" : "q") + std::to_string(k + 1);
    return target;
}

inline std::vector<OptStandardFunction> opt_standard_functions()
{
    std::vector<OptStandardFunction> all;

    all.push_back({"Rosenbrock", {"10*(x2 - x1^2)", "1 - x1"}, {}, {-1.2, 1}, {0}});
    all.push_back({"Freudenstein-Roth",
                   {"-13 + x1 + ((5 - x2)*x2 - 2)*x2", "-29 + x1 + ((x2 + 1)*x2 - 14)*x2"},
                   {},
                   {0.5, -2},
                   {0, 48.9842536792400}});
    all.push_back({"Powell badly scaled", {"10000*x1*x2 - 1", "exp(-x1) + exp(-x2) - 1.0001"}, {}, {0, 1}, {0}});
    all.push_back({"Brown badly scaled", {"x1 - 1000000", "x2 - 2E-6", "x1*x2 - 2"}, {}, {1, 1}, {0}});
    {
        OptStandardFunction f{"Beale", {}, {}, {1, 1}, {0}};
        const double y[] = {1.5, 2.25, 2.625};
        for (int i = 1; i <= 3; ++i)
            f.residuals.push_back(num(y[i - 1]) + " - x1*(1 - x2^" + std::to_string(i) + ")");
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Jennrich-Sampson", {}, {}, {0.3, 0.4}, {124.362182355273}};
        for (int i = 1; i <= 10; ++i)
            f.residuals.push_back(std::to_string(2 + 2 * i) + " - (exp(" + std::to_string(i) + "*x1) + exp(" +
                                  std::to_string(i) + "*x2))");
        all.push_back(f);
    }
    all.push_back({"helical valley",
                   {"10*(x3 - 10*theta)", "10*(sqrt(x1^2 + x2^2) - 1)", "x3"},
                   {"theta = if (x1 > 0) then (arctan(x2 / x1) / (2*3.14159265358979)) else (arctan(x2 / x1) / "
                    "(2*3.14159265358979) + 0.5)"},
                   {-1, 0, 0},
                   {0}});
    {
        OptStandardFunction f{"Bard", {}, {}, {1, 1, 1}, {8.21487730657897e-3, 17.4286}};
        const double y[] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
        for (int i = 1; i <= 15; ++i) {
            const int u = i;
            const int v = 16 - i;
            const int w = std::min(u, v);
            f.residuals.push_back(num(y[i - 1]) + " - (x1 + " + std::to_string(u) + "/(" + std::to_string(v) +
                                  "*x2 + " + std::to_string(w) + "*x3))");
        }
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Gaussian", {}, {}, {0.4, 1, 0}, {1.12793276961912e-8}};
        const double y[] = {0.0009, 0.0044, 0.0175, 0.0540, 0.1295, 0.2420, 0.3521, 0.3989,
                            0.3521, 0.2420, 0.1295, 0.0540, 0.0175, 0.0044, 0.0009};
        for (int i = 1; i <= 15; ++i) {
            const double t = (8.0 - i) / 2.0;
            f.residuals.push_back("x1*exp(-x2*(" + num(t) + " - x3)^2/2) - " + num(y[i - 1]));
        }
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Meyer", {}, {}, {0.02, 4000, 250}, {87.9458551718140}};
        const double y[] = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                            8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};
        for (int i = 1; i <= 16; ++i)
            f.residuals.push_back("x1*exp(x2/(" + std::to_string(45 + 5 * i) + " + x3)) - " + num(y[i - 1]));
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Gulf research", {}, {}, {5, 2.5, 0.15}, {0}};
        for (int i = 1; i <= 10; ++i) {
            const double t = i / 100.0;
            const double y = 25.0 + std::pow(-50.0 * std::log(t), 2.0 / 3.0);
            f.residuals.push_back("exp(-abs(" + num(y) + " - x2)^x3/x1) - " + num(t));
        }
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Box 3-D", {}, {}, {0, 10, 20}, {0}};
        for (int i = 1; i <= 10; ++i) {
            const double t = 0.1 * i;
            f.residuals.push_back("exp(-" + num(t) + "*x1) - exp(-" + num(t) + "*x2) - x3*" +
                                  num(std::exp(-t) - std::exp(-10 * t)));
        }
        all.push_back(f);
    }
    all.push_back({"Powell singular",
                   {"x1 + 10*x2", "sqrt(5)*(x3 - x4)", "(x2 - 2*x3)^2", "sqrt(10)*(x1 - x4)^2"},
                   {},
                   {3, -1, 0, 1},
                   {0}});
    all.push_back({"Wood",
                   {"10*(x2 - x1^2)", "1 - x1", "sqrt(90)*(x4 - x3^2)", "1 - x3", "sqrt(10)*(x2 + x4 - 2)",
                    "(x2 - x4)/sqrt(10)"},
                   {},
                   {-3, -1, -3, -1},
                   {0}});
    {
        OptStandardFunction f{"Kowalik-Osborne", {}, {}, {0.25, 0.39, 0.415, 0.39}, {3.07505603849238e-4, 1.02734e-3}};
        const double y[] = {0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246};
        const double u[] = {4, 2, 1, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625};
        for (int i = 0; i < 11; ++i)
            f.residuals.push_back(num(y[i]) + " - x1*(" + num(u[i] * u[i]) + " + " + num(u[i]) + "*x2)/(" +
                                  num(u[i] * u[i]) + " + " + num(u[i]) + "*x3 + x4)");
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Brown-Dennis", {}, {}, {25, 5, -5, -1}, {85822.2016263563}};
        for (int i = 1; i <= 20; ++i) {
            const double t = i / 5.0;
            f.residuals.push_back("(x1 + " + num(t) + "*x2 - " + num(std::exp(t)) + ")^2 + (x3 + x4*" +
                                  num(std::sin(t)) + " - " + num(std::cos(t)) + ")^2");
        }
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Osborne 1", {}, {}, {0.5, 1.5, -1, 0.01, 0.02}, {5.46489469748692e-5}};
        const double y[] = {0.844, 0.908, 0.932, 0.936, 0.925, 0.908, 0.881, 0.850, 0.818, 0.784, 0.751,
                            0.718, 0.685, 0.658, 0.628, 0.603, 0.580, 0.558, 0.538, 0.522, 0.506, 0.490,
                            0.478, 0.467, 0.457, 0.448, 0.438, 0.431, 0.424, 0.420, 0.414, 0.411, 0.406};
        for (int i = 1; i <= 33; ++i) {
            const double t = 10.0 * (i - 1);
            f.residuals.push_back(num(y[i - 1]) + " - (x1 + x2*exp(-" + num(t) + "*x4) + x3*exp(-" + num(t) +
                                  "*x5))");
        }
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Biggs EXP6", {}, {}, {1, 2, 1, 1, 1, 1}, {5.65565e-3, 0, 3.06e-1}};
        for (int i = 1; i <= 13; ++i) {
            const double t = 0.1 * i;
            const double y = std::exp(-t) - 5 * std::exp(-10 * t) + 3 * std::exp(-4 * t);
            f.residuals.push_back("x3*exp(-" + num(t) + "*x1) - x4*exp(-" + num(t) + "*x2) + x6*exp(-" + num(t) +
                                  "*x5) - " + num(y));
        }
        all.push_back(f);
    }
    {
        OptStandardFunction f{"Osborne 2", {}, {}, {1.3, 0.65, 0.65, 0.7, 0.6, 3, 5, 7, 2, 4.5, 5.5},
                              {4.01377362318037e-2}};
        const double y[] = {1.366, 1.191, 1.112, 1.013, 0.991, 0.885, 0.831, 0.847, 0.786, 0.725, 0.746,
                            0.679, 0.608, 0.655, 0.616, 0.606, 0.602, 0.626, 0.651, 0.724, 0.649, 0.649,
                            0.694, 0.644, 0.624, 0.661, 0.612, 0.558, 0.533, 0.495, 0.500, 0.423, 0.395,
                            0.375, 0.372, 0.391, 0.396, 0.405, 0.428, 0.429, 0.523, 0.562, 0.607, 0.653,
                            0.672, 0.708, 0.633, 0.668, 0.645, 0.632, 0.591, 0.559, 0.597, 0.625, 0.739,
                            0.710, 0.729, 0.720, 0.636, 0.581, 0.428, 0.292, 0.162, 0.098, 0.054};
        for (int i = 1; i <= 65; ++i) {
            const std::string t = num((i - 1) / 10.0);
            f.residuals.push_back(num(y[i - 1]) + " - (x1*exp(-" + t + "*x5) + x2*exp(-(" + t +
                                  " - x9)^2*x6) + x3*exp(-(" + t + " - x10)^2*x7) + x4*exp(-(" + t +
                                  " - x11)^2*x8))");
        }
        all.push_back(f);
    }
    {
        const int n = 6;
        OptStandardFunction f{"Watson", {}, {}, std::vector<double>(n, 0.0), {2.28767005355e-3}};
        for (int i = 1; i <= 29; ++i) {
            const double t = i / 29.0;
            std::string first;
            for (int j = 2; j <= n; ++j)
                first += (j > 2 ? " + " : "") + num((j - 1) * std::pow(t, j - 2)) + "*" + xv(j);
            std::string second;
            for (int j = 1; j <= n; ++j)
                second += (j > 1 ? " + " : "") + num(std::pow(t, j - 1)) + "*" + xv(j);
            f.residuals.push_back(first + " - (" + second + ")^2 - 1");
        }
        f.residuals.push_back("x1");
        f.residuals.push_back("x2 - x1^2 - 1");
        all.push_back(f);
    }
    {
        const int n = 10;
        OptStandardFunction f{"extended Rosenbrock", {}, {}, {}, {0}};
        for (int j = 1; j <= n; j += 2) {
            f.residuals.push_back("10*(" + xv(j + 1) + " - " + xv(j) + "^2)");
            f.residuals.push_back("1 - " + xv(j));
            f.start.push_back(-1.2);
            f.start.push_back(1);
        }
        all.push_back(f);
    }
    {
        const int n = 8;
        OptStandardFunction f{"extended Powell", {}, {}, {}, {0}};
        for (int j = 1; j <= n; j += 4) {
            f.residuals.push_back(xv(j) + " + 10*" + xv(j + 1));
            f.residuals.push_back("sqrt(5)*(" + xv(j + 2) + " - " + xv(j + 3) + ")");
            f.residuals.push_back("(" + xv(j + 1) + " - 2*" + xv(j + 2) + ")^2");
            f.residuals.push_back("sqrt(10)*(" + xv(j) + " - " + xv(j + 3) + ")^2");
            for (double s : {3.0, -1.0, 0.0, 1.0})
                f.start.push_back(s);
        }
        all.push_back(f);
    }
    {
        const int n = 4;
        OptStandardFunction f{"penalty I", {}, {}, {}, {2.24997750091e-5}};
        std::string squares;
        for (int j = 1; j <= n; ++j) {
            f.residuals.push_back("sqrt(0.00001)*(" + xv(j) + " - 1)");
            squares += (j > 1 ? " + " : "") + xv(j) + "^2";
            f.start.push_back(j);
        }
        f.residuals.push_back(squares + " - 0.25");
        all.push_back(f);
    }
    {
        const int n = 4;
        OptStandardFunction f{"penalty II", {}, {}, std::vector<double>(n, 0.5), {9.37629300735e-6}};
        f.residuals.push_back("x1 - 0.2");
        for (int i = 2; i <= n; ++i)
            f.residuals.push_back("sqrt(0.00001)*(exp(" + xv(i) + "/10) + exp(" + xv(i - 1) + "/10) - " +
                                  num(std::exp(i / 10.0) + std::exp((i - 1) / 10.0)) + ")");
        for (int i = n + 1; i < 2 * n; ++i)
            f.residuals.push_back("sqrt(0.00001)*(exp(" + xv(i - n + 1) + "/10) - " + num(std::exp(-0.1)) + ")");
        std::string sum;
        for (int j = 1; j <= n; ++j)
            sum += (j > 1 ? " + " : "") + std::to_string(n - j + 1) + "*" + xv(j) + "^2";
        f.residuals.push_back(sum + " - 1");
        all.push_back(f);
    }
    {
        const int n = 10;
        OptStandardFunction f{"variably dimensioned", {}, {}, {}, {0}};
        std::string sum;
        for (int j = 1; j <= n; ++j) {
            f.residuals.push_back(xv(j) + " - 1");
            sum += (j > 1 ? " + " : "") + std::to_string(j) + "*(" + xv(j) + " - 1)";
            f.start.push_back(1.0 - double(j) / n);
        }
        f.helpers.push_back("s = " + sum);
        f.residuals.push_back("s");
        f.residuals.push_back("s^2");
        all.push_back(f);
    }
    {
        const int n = 10;
        OptStandardFunction f{"trigonometric", {}, {}, std::vector<double>(n, 1.0 / n), {0, 2.79506e-5}};
        std::string sum;
        for (int j = 1; j <= n; ++j)
            sum += (j > 1 ? " + " : "") + std::string("cos(") + xv(j) + ")";
        f.helpers.push_back("c = " + sum);
        for (int i = 1; i <= n; ++i)
            f.residuals.push_back(std::to_string(n) + " - c + " + std::to_string(i) + "*(1 - cos(" + xv(i) +
                                  ")) - sin(" + xv(i) + ")");
        all.push_back(f);
    }
    {
        const int n = 10;
        OptStandardFunction f{"Brown almost-linear", {}, {}, std::vector<double>(n, 0.5), {0, 1}};
        std::string sum;
        std::string product;
        for (int j = 1; j <= n; ++j) {
            sum += (j > 1 ? " + " : "") + xv(j);
            product += (j > 1 ? "*" : "") + xv(j);
        }
        f.helpers.push_back("s = " + sum);
        for (int i = 1; i < n; ++i)
            f.residuals.push_back(xv(i) + " + s - " + std::to_string(n + 1));
        f.residuals.push_back(product + " - 1");
        all.push_back(f);
    }
    {
        const int n = 10;
        const double h = 1.0 / (n + 1);
        OptStandardFunction f{"discrete boundary value", {}, {}, {}, {0}};
        for (int i = 1; i <= n; ++i) {
            const double t = i * h;
            std::string r = "2*" + xv(i);
            if (i > 1)
                r += " - " + xv(i - 1);
            if (i < n)
                r += " - " + xv(i + 1);
            r += " + " + num(h * h / 2) + "*(" + xv(i) + " + " + num(t + 1) + ")^3";
            f.residuals.push_back(r);
            f.start.push_back(t * (t - 1));
        }
        all.push_back(f);
    }
    {
        const int n = 10;
        const double h = 1.0 / (n + 1);
        OptStandardFunction f{"discrete integral", {}, {}, {}, {0}};
        for (int j = 1; j <= n; ++j) {
            const double t = j * h;
            f.helpers.push_back("c" + std::to_string(j) + " = (" + xv(j) + " + " + num(t + 1) + ")^3");
            f.start.push_back(t * (t - 1));
        }
        for (int i = 1; i <= n; ++i) {
            const double ti = i * h;
            std::string r = xv(i);
            for (int j = 1; j <= n; ++j) {
                const double tj = j * h;
                const double w = j <= i ? (1 - ti) * tj : ti * (1 - tj);
                r += " + " + num(h / 2 * w) + "*c" + std::to_string(j);
            }
            f.residuals.push_back(r);
        }
        all.push_back(f);
    }
    {
        const int n = 10;
        OptStandardFunction f{"Broyden tridiagonal", {}, {}, std::vector<double>(n, -1.0), {0}};
        for (int i = 1; i <= n; ++i) {
            std::string r = "(3 - 2*" + xv(i) + ")*" + xv(i) + " + 1";
            if (i > 1)
                r += " - " + xv(i - 1);
            if (i < n)
                r += " - 2*" + xv(i + 1);
            f.residuals.push_back(r);
        }
        all.push_back(f);
    }
    {
        const int n = 10;
        // The local minimum 2.680219920726 near (0.217, 0.306, ..., 0.997, 0.963): Newton's method on
        // the closed-form gradient converges to it, with a positive definite Hessian.
        // Besides the published ones, a local minimum at F = 3.05727843242582 near x = (0.211,
        // 0.261, 0.228, 0.197, 0.203, 0.222, 0.163, 0.048, -0.079, -0.153): Newton's method on the
        // closed-form gradient and Hessian of the residuals converges there, with a positive
        // definite Hessian.
        OptStandardFunction f{"Broyden banded", {}, {}, std::vector<double>(n, -1.0),
                              {0, 2.680219920726135, 3.05727843242582}};
        for (int i = 1; i <= n; ++i) {
            std::string r = xv(i) + "*(2 + 5*" + xv(i) + "^2) + 1";
            for (int j = std::max(1, i - 5); j <= std::min(n, i + 1); ++j)
                if (j != i)
                    r += " - " + xv(j) + "*(1 + " + xv(j) + ")";
            f.residuals.push_back(r);
        }
        all.push_back(f);
    }
    {
        const int n = 5;
        const int m = 10;
        OptStandardFunction f{"linear full rank", {}, {}, std::vector<double>(n, 1.0), {double(m - n)}};
        std::string sum;
        for (int j = 1; j <= n; ++j)
            sum += (j > 1 ? " + " : "") + xv(j);
        f.helpers.push_back("s = " + sum);
        for (int i = 1; i <= m; ++i)
            f.residuals.push_back((i <= n ? xv(i) + " - " : std::string("-")) + num(2.0 / m) + "*s - 1");
        all.push_back(f);
    }
    {
        const int n = 5;
        const int m = 10;
        OptStandardFunction f{"linear rank 1", {}, {}, std::vector<double>(n, 1.0),
                              {m * (m - 1) / (2.0 * (2 * m + 1))}};
        std::string sum;
        for (int j = 1; j <= n; ++j)
            sum += (j > 1 ? " + " : "") + std::to_string(j) + "*" + xv(j);
        f.helpers.push_back("s = " + sum);
        for (int i = 1; i <= m; ++i)
            f.residuals.push_back(std::to_string(i) + "*s - 1");
        all.push_back(f);
    }
    return all;
}

}  // namespace kes::testing
