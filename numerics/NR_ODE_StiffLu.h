#pragma once

// The linear systems of the stiff steps: the matrices scale * J + diagonal * I built on the
// step's Jacobian J (-J + I / (GAM h) in the Rosenbrock step, I - h J in the semi-implicit
// midpoint rule), factored and solved with the very results of ludcmp and lubksb, but with work
// only where the matrix can hold anything other than zero. The Jacobians of large problems are
// mostly zeros (a discretised diffusion is tridiagonal), so that the dense decomposition's cubic
// work shrinks to about the number of nonzero entries.

#include <vector>

#include "numerics/NR_ODE.h"
#include "numerics/NR_Types.h"

namespace kes {

class StiffLu {
public:
    // Takes the Jacobian dfdy(1..n, 1..n) of the next factorisations and finds each row's
    // envelope: its first and last column that is not zero, the diagonal always included; from
    // the envelope jacobn left, when it describes dfdy, else by reading the rows. dfdy must stay
    // as it is while factorisations of it are made and used.
    void set_jacobian(const Mat& dfdy, int n, const JacobianEnvelope* envelope = nullptr);

    // Factors a(i, j) = scale * dfdy(i, j), with diagonal added on the diagonal, as ludcmp would
    // factor a: the same pivots and the same factors, with ludcmp's failures ("LUDCMP: Singular
    // matrix in routine ludcmp" for a row of zeros, the overflow error).
    void factor(double scale, double diagonal);

    // Solves a x = b in place; b(1..n) receives what lubksb would give with ludcmp's factors of a,
    // to the bit.
    void solve(Vec& b);

private:
    // Crout's decomposition column by column, each sum taking only the terms that can differ
    // from zero: those of the row's envelope and, in column j, from the first row above the
    // diagonal whose envelope reaches j. With Full, every envelope is the whole row (a small
    // system's Jacobian mostly is) and the bookkeeping of envelopes drops out.
    template <bool Full>
    void decompose();
    // The substitutions of solve on x[0..n - 1]; true when the solution has an element of zero
    // that may differ in sign from lubksb's.
    template <bool Full>
    bool substitute(double* x);
    // A sum that leaves out terms of exact zeros ends equal to the full one, or both end in a
    // zero, possibly of the other sign. So a solution without a zero element equals lubksb's to
    // the bit; one with a zero is solved again the full way, on a full factorisation. (With
    // every row full, no term is left out and the solution stands as it is.)
    void solve_in_full(Vec& b);

    const double* jacobian_ = nullptr;  // dfdy(1, 1); rows jacobian_stride_ apart
    int jacobian_stride_ = 0;
    int n_ = 0;
    double scale_ = 0.0;
    double diagonal_ = 0.0;

    // Envelopes of the rows (columns counted from 0), and the rows grouped by their first column.
    std::vector<int> first_;
    std::vector<int> last_;
    bool full_rows_ = false;  // every envelope is the whole row
    std::vector<int> rows_by_first_;
    std::vector<int> first_starts_;  // rows_by_first_[first_starts_[c]..first_starts_[c + 1]) start at c

    // The matrix and then its factors, stored by the matrix's own rows (row r at a_[r * n_]): a
    // row exchange swaps positions, not storage. written_from_/written_to_ bound what a row holds
    // besides zeros, so that the next factorisation clears only that.
    std::vector<double> a_;
    std::vector<int> written_from_;
    std::vector<int> written_to_;
    std::vector<double> row_scale_;

    std::vector<int> row_at_;       // the matrix row at each position
    std::vector<int> position_of_;  // the position of each matrix row
    std::vector<int> indx_;         // ludcmp's permutation: the position exchanged with position j
    std::vector<int> top_of_column_;  // the first position above the diagonal whose row reaches the column
    std::vector<int> last_of_upper_;  // per position: the last column of its upper factor
    // The rows not yet pivots whose envelope has begun, in no particular order, with their pivot
    // measures in the current column; a row's slot among them, or a mark for a pivot or a row
    // not yet begun.
    std::vector<int> candidates_;
    std::vector<double> scaled_;
    std::vector<int> slot_of_;
    std::vector<double> column_;  // the upper factor of the current column, by position

    // The full way, made when a solution needs it.
    bool full_ready_ = false;
    Mat full_;
    IVec full_indx_;
    std::vector<double> rhs_;
};

}  // namespace kes
