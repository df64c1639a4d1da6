#pragma once

#include <cstdint>

namespace kes {

// The one pseudo-random sequence of the program: the expression function rand, the data
// table's random cells and the random sample problems all draw from it.

// rand(x): x < 0 restarts the sequence from a seed taken from x (the same x gives the same
// number), x = 0 repeats the last number, x > 0 gives the next one. Single precision, in [0, 1).
double rand_value(double x);

// Restarts the sequence from the seed; the next positive draw is the first of the new sequence.
void reseed_rand(std::uint32_t seed);

// Restarts the sequence from the clock, so each run of the program draws other numbers.
void randomize_rand();

}  // namespace kes
