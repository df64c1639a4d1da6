#pragma once

#include "nle/NleProblem.h"

#include <QString>

#include <vector>

namespace kes {

// The four ready-made problems of the Examples menu. Their texts go into the grid exactly as
// they stand, trailing blanks included.
struct NleExample {
    QString title;
    int grid_rows = 11;          // the grid's row count, header included
    std::vector<NleRow> rows;    // explicit rows carry "n.a." as their guess
    QString lower_text;          // the bound boxes; empty where the example sets none
    QString upper_text;
};

// Example 1 to 4: a quadratic equation (explicit equations only), the gas volume from the SRK
// equation of state (one implicit equation over a range), a pipe diameter (two implicit
// equations) and a three phase bubble point (six).
const NleExample& nle_example(int number);

}  // namespace kes
