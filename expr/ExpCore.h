#pragma once

// The exponential the expression engine computes with: glibc's own routine without the wrapper
// that sets errno, where the build found it gives std::exp's values to the bit
// (cmake/KesExpCore.cmake), and std::exp otherwise. The engine refuses a result that is not finite
// by looking at it and never reads errno; the wrapper is about a third of each call, and a fit
// over many points spends much of its time in exp.

#include <cmath>

#if defined(KES_EXP_CORE_VERSION)
extern "C" double kes_exp_core(double) noexcept;
__asm__(".symver kes_exp_core, __exp_finite@" KES_EXP_CORE_VERSION);
#endif

namespace kes {

inline double exp_value(double x) noexcept
{
#if defined(KES_EXP_CORE_VERSION)
    return kes_exp_core(x);
#else
    return std::exp(x);
#endif
}

}  // namespace kes
