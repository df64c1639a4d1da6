#pragma once

namespace kes {

// How many solves of each problem kind this run has made; result-window captions end with the
// number ("Nonlinear Equations Solution #3"). Shared by every window of a kind, counted by its
// Solve command, never wrapping.
inline int nle_solution_count = 0;
inline int deq_solution_count = 0;
inline int leq_solution_count = 0;
inline int reg_solution_count = 0;
inline int opt_solution_count = 0;

}  // namespace kes
