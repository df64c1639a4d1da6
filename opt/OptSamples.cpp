/*
 * Keeps the three built-in sample problems in a function-local static array, built once on the
 * first call, and returns a reference to the one asked for by its one-based number.
 */
#include "opt/OptSamples.h"

#include <array>
#include <stdexcept>

namespace kes {

const OptSample& opt_sample(int number)
{
    // Texts keep their stray blanks, such as the leading blank of sample 2's target, exactly as
    // the window shows them.
    static const std::array<OptSample, 3> samples{{
        {QStringLiteral("Sample problem 1"),
         QStringLiteral("(x-1.124)^2 + (y-2.033)^2 + (z+3.40192)^2 - h"),
         {QStringLiteral("h = 3012.5"), QStringLiteral("x(0) = 2"), QStringLiteral("y(0) = 32"),
          QStringLiteral("z(0) = -12")}},
        {QStringLiteral("Sample problem 2"),
         QStringLiteral(" 2*x + y - z"),
         {QStringLiteral("x = t^2 - 14*t + 12"), QStringLiteral("y = t + 1"), QStringLiteral("z = 12 + t^3 + 13.4*t "),
          QStringLiteral("t(0) = 3")}},
        {QStringLiteral("Sample problem 3"),
         QStringLiteral("(x-1)^2 - (y-2)^2 + (z+3.4)^2 - h"),
         {QStringLiteral("h = 3"), QStringLiteral("x = 2 + t/(t+1)"), QStringLiteral("y = t*(t^1.2 -23)"),
          QStringLiteral("z = (t+t^2)/3"), QStringLiteral("t(0) = 12")}},
    }};
    // Numbers outside 1 to 3 throw std::out_of_range instead of indexing past the array; number 2
    // maps to samples[1].
    if (number < 1 || number > static_cast<int>(samples.size())) throw std::out_of_range("no such sample problem");
    return samples[static_cast<std::size_t>(number - 1)];
}

}  // namespace kes
