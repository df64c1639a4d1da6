// The rounding scales are constants of the compilation: the written-out ones must be what they
// stand for.

#include <gtest/gtest.h>

#include <cmath>

#include "numerics/RoundingScales.h"

namespace kes {
namespace {

// Read by other files' constants (the optimizer's probe step, the Newton check's first step)
// before any code runs: a constant of the compilation, and the cube root of epsilon to the bit.
constexpr double kReadBeforeStartUp = rounding::kBalancedCentralStep;

TEST(RoundingScalesTest, TheBalancedCentralStepIsTheCubeRootOfEpsilon)
{
    EXPECT_EQ(kReadBeforeStartUp, std::cbrt(rounding::kEps));
}

}  // namespace
}  // namespace kes
