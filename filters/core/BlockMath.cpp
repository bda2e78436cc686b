#include "filters/core/BlockMath.h"

// ifunc-based clones exist only on ELF; MinGW (PE) and other targets get the plain loops.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define ORVO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORVO_VECTOR_CLONES
#endif

namespace Orvo::BlockMath {

ORVO_VECTOR_CLONES
void multiply(const double* __restrict gain, const double* __restrict signal,
              double* __restrict y, std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = gain[n] * signal[n];
    }
}

ORVO_VECTOR_CLONES
void scale(const double* __restrict x, double factor, double* __restrict y, std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = x[n] * factor;
    }
}

ORVO_VECTOR_CLONES
void mix(double w, const double* __restrict wet, double d, const double* __restrict dry,
         double* __restrict y, std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = w * wet[n] + d * dry[n];
    }
}

} // namespace Orvo::BlockMath
