#pragma once

#include "deq/DeqProblemFile.h"

#include <QString>

#include <vector>

namespace kes {

// A built-in sample problem of the Examples menu: differential equations first, then the
// explicit ones; every text exactly as the grid shows it.
struct DeqSample {
    QString title;
    QString indep_var;
    QString initial_value;
    QString final_value;
    std::vector<DeqGridRow> rows;
};

// Samples 1 to 4: heat exchange in tanks, baseball trajectory, stirred tank heater, diffusion
// and reaction in a slab.
const DeqSample& deq_sample(int number);

}  // namespace kes
