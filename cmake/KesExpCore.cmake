# The exponential of the expression engine without the C library's errno wrapper.
#
# glibc's exp is a wrapper that sets errno on overflow and underflow around the core routine, and
# the wrapper costs about a third of each call. The engine never reads errno (it refuses a result
# that is not finite by looking at it), so it may call the core under the name glibc still
# exports for it. The core is the function the wrapper calls, so every value is the same to the
# bit; the check below confirms that on this machine and leaves std::exp in place otherwise (another
# C library, another architecture, a linker that cannot bind the name).
include(CheckCXXSourceRuns)

set(kes_exp_core_source [=[
#include <cmath>
#include <cstdint>
#include <cstring>
extern "C" double kes_exp_core_probe(double) noexcept;
__asm__(".symver kes_exp_core_probe, __exp_finite@@VERSION@");
static std::uint64_t bits(double v) { std::uint64_t b; std::memcpy(&b, &v, sizeof b); return b; }
int main()
{
    const double edges[] = {0.0, -0.0, 1.0, -1.0, 709.78, 709.79, -745.1, -745.2, 1e-300, -1e-300,
                            1e308, -1e308, HUGE_VAL, -HUGE_VAL};
    for (double x : edges)
        if (bits(kes_exp_core_probe(x)) != bits(std::exp(x)))
            return 1;
    if (kes_exp_core_probe(NAN) == kes_exp_core_probe(NAN))
        return 1;
    for (double x = -750.0; x < 750.0; x += 0.0137)
        if (bits(kes_exp_core_probe(x)) != bits(std::exp(x)))
            return 1;
    return 0;
}
]=])

if(NOT DEFINED KES_EXP_CORE_VERSION)
  set(found "")
  # The name's version is the glibc release that first had it on the architecture.
  foreach(version GLIBC_2.15 GLIBC_2.17 GLIBC_2.18 GLIBC_2.27)
    string(REPLACE "@VERSION@" "${version}" probe "${kes_exp_core_source}")
    string(REPLACE "." "_" key "${version}")
    check_cxx_source_runs("${probe}" KES_EXP_CORE_${key})
    if(KES_EXP_CORE_${key})
      set(found ${version})
      break()
    endif()
  endforeach()
  set(KES_EXP_CORE_VERSION "${found}" CACHE INTERNAL "glibc version of the exp core's name, empty for none")
endif()

if(KES_EXP_CORE_VERSION)
  message(STATUS "exp: glibc's core without the errno wrapper (${KES_EXP_CORE_VERSION})")
  add_compile_definitions(KES_EXP_CORE_VERSION="${KES_EXP_CORE_VERSION}")
else()
  message(STATUS "exp: std::exp")
endif()
