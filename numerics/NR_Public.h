#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expr/ExprProgram.h"
#include "expr/basParse.h"
#include "expr/clsParse.h"
#include "numerics/NR_Types.h"

namespace kes {

// The message of the most recent numerical failure, written by nrerror. A differential-equation
// solve clears it when it starts, so an old failure is never reported as a new one.
extern std::string nr_error_message;

// Stores message in nr_error_message and raises the numerical error (RuntimeError number 8888,
// with the message as its description). The calling window's handler shows the stored text.
[[noreturn]] void nrerror(const std::string& message);

// |a| when b >= 0 (zero included), -|a| otherwise.
double fsign(double a, double b);
// a when a > b, otherwise b (so equal arguments give b).
double dmax(double a, double b);
// b when a >= b, otherwise a (so equal arguments give b).
double dmin(double a, double b);
// The largest whole number not greater than x + 0.99999999: a ceiling that treats a value less
// than 1e-8 above a whole number as that whole number.
double ceiling(double x);
// The largest whole number not greater than x. Inside namespace kes an unqualified floor(x) means
// this one; it agrees with std::floor.
double floor(double x);

// Sum, mean, sample variance (divisor n - 1) and standard deviation of x(1..n); n >= 2.
void col_stats(int n, const Vec& x, double& mean, double& std_dev, double& variance, double& sum);

// LU decomposition (Crout, partial pivoting with implicit row scaling) of a(1..n, 1..n) in place:
// the unit lower triangle's multipliers below the diagonal, the upper triangle on and above it.
// indx(j) is the row exchanged with row j at step j; d is +1 or -1 by the parity of the
// exchanges. A row of zeros raises the numerical error "LUDCMP: Singular matrix in routine
// ludcmp" before a is changed; an exactly zero pivot is replaced by 1e-30 and never stops it.
void ludcmp(Mat& a, int n, IVec& indx, double& d);

// Solves A x = b with the factors and permutation from ludcmp; b(1..n) is replaced by x.
void lubksb(const Mat& a, int n, const IVec& indx, Vec& b);

// Replaces r and qt (r upper triangular, qt the transposed orthogonal factor) by the QR factors
// of qt' (r + u v'). u is overwritten; v is not changed.
void qrupdt(Mat& r, Mat& qt, int n, Vec& u, const Vec& v);

// Applies the plane rotation defined by (a, b) to rows i and i+1 of r (columns i..n) and of qt
// (columns 1..n).
void rotate(Mat& r, Mat& qt, int n, int i, double a, double b);

// Compiles one equation of a problem against the problem's variable table (every name must be
// defined there). On a failure shows label, a carriage return and the message in a critical box
// titled "Kestrane Guide" and returns false.
bool compile_or_show(const std::string& text, ParseTree& tree, const clsParse& parser, const std::string& label);

// Compiles a problem's system into program, unless it is compiled for parser's layout already:
// explicit equation j = 1..m storing its value into explicit_slots[j], then equations 1..n
// without a slot (the program's steps m to m + n - 1). refused remembers trees the program does
// not take (only trees built by hand can be), so that they are not tried again until they are
// prepared again; false for them.
bool compile_system(ExprProgram& program, bool& refused, const std::vector<ParseTree>& explicit_trees,
                    const std::vector<int>& explicit_slots, int m, const std::vector<ParseTree>& trees, int n,
                    clsParse& parser);

// What stands in for an exactly zero pivot in ludcmp, and in the stiff steps' factorisation
// (NR_ODE_StiffLu.h), which must give ludcmp's factors.
inline constexpr double kTinyPivot = 1e-30;

// The Crout decomposition behind ludcmp, the matrix inverse and determinant and the constrained
// solver's linear solve.
enum class CroutOutcome { factored, zero_row, small_pivot };
// How the subdiagonal of a column is scaled by its pivot: by the pivot's reciprocal (ludcmp, the
// matrix operations) or by dividing by the pivot (the constrained solver). The two differ in the
// last digits, so each caller keeps its own.
enum class PivotScaling { reciprocal, division };
// Without a tolerance an exactly zero pivot is replaced by 1e-30 (ludcmp); with one, a pivot of
// at most that magnitude stops the decomposition with small_pivot. A zero row is found before a
// is changed. d starts at 1 and changes sign with every row exchange.
CroutOutcome crout_decompose(Mat& a, int n, IVec& indx, double& d, std::optional<double> pivot_tolerance,
                             PivotScaling scaling = PivotScaling::reciprocal);

}  // namespace kes
