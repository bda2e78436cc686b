#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVO_HAS_SSE2 1
#else
#define ORVO_HAS_SSE2 0
#endif

namespace Orvo
{

// Host floats to the plugin's doubles and back. Packed conversions: the scalar
// forms from memory merge into their destination register, which chains every
// sample to the one before and costs several times the packed loop.
// Float to double is exact; double to float rounds to nearest (the MXCSR
// rounding mode, as a cast does). audio thread

inline void convertToDouble(const float* in, double* out, int count)
{
    int i = 0;
#if ORVO_HAS_SSE2
    for (; i + 4 <= count; i += 4)
    {
        const __m128 four = _mm_loadu_ps(in + i);
        _mm_storeu_pd(out + i, _mm_cvtps_pd(four));
        _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(four, four)));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<double>(in[i]);
}

inline void convertToFloat(const double* in, float* out, int count)
{
    int i = 0;
#if ORVO_HAS_SSE2
    for (; i + 4 <= count; i += 4)
    {
        const __m128 low = _mm_cvtpd_ps(_mm_loadu_pd(in + i));
        const __m128 high = _mm_cvtpd_ps(_mm_loadu_pd(in + i + 2));
        _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<float>(in[i]);
}

} // namespace Orvo
