#include "filters/core/BlockMath.h"

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVO_BLOCK_MATH_SSE2 1
#else
#define ORVO_BLOCK_MATH_SSE2 0
#endif

// aarch64 always has Advanced SIMD (NEON): the loops written with SSE2 come in a NEON version
// with the same operations in the same order, so both processors give the same bits.
#if defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#define ORVO_BLOCK_MATH_NEON 1
#else
#define ORVO_BLOCK_MATH_NEON 0
#endif

// ifunc-based clones exist only on ELF; MinGW (PE) and other targets get the plain loops. Under
// ThreadSanitizer the resolvers would run, instrumented, while the dynamic loader relocates the
// program, before the sanitizer's runtime is set up, and crash it: that build takes the plain
// loops too.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && \
    !defined(__SANITIZE_THREAD__)
#define ORVO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define ORVO_VECTOR_VERSIONS 1
#else
#define ORVO_VECTOR_CLONES
#define ORVO_VECTOR_VERSIONS 0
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

namespace {

// A NaN as +0.0, every other value as it is: the bits masked by the comparison, which the
// vectorizer turns into one compare and one and per vector.
[[gnu::always_inline]] inline double levelOf(double x)
{
    const std::uint64_t keep = x == x ? ~std::uint64_t{0} : std::uint64_t{0};
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & keep);
}

// One element of larger(): comparisons, masks and selects only, so any vector width gives
// these bits.
[[gnu::always_inline]] inline double largerOne(double a, double b)
{
    const double u = levelOf(a);
    const double v = levelOf(b);
    return v > u ? v : u;
}

} // namespace

ORVO_VECTOR_CLONES
void larger(const double* __restrict a, const double* __restrict b, double* __restrict y,
            std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = largerOne(a[n], b[n]);
    }
}

ORVO_VECTOR_CLONES
void raise(double* __restrict y, const double* __restrict x, std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = largerOne(y[n], x[n]);
    }
}

ORVO_VECTOR_CLONES
void widen(const float* __restrict x, double* __restrict y, std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = static_cast<double>(x[n]);
    }
}

ORVO_VECTOR_CLONES
void narrow(const double* __restrict x, float* __restrict y, std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = static_cast<float>(x[n]);
    }
}

namespace {

// One sample of lookup, without a branch. The cast only ever sees a value inside (-1, entries).
[[gnu::always_inline]] inline double lookupOne(double x, double inverse, double resolution,
                                               double entries, std::int32_t last,
                                               const double* __restrict table)
{
    const double p = (inverse * x) * resolution;
    const bool inside = (p > -1.0) & (p < entries);
    const double safe = inside ? p : 0.0;
    const auto truncated = static_cast<std::int32_t>(safe);
    return table[inside ? truncated : last];
}

// Two samples at a time with SSE2: the same products and comparisons, the truncation of
// cvttpd2dq (toward zero, as the cast), and the last entry selected by mask wherever the
// comparisons fail. With NEON the same: fcvtzs truncates toward zero to 64 bits, which inside
// (-1, entries) is the cast's value.
[[gnu::always_inline]] inline void lookupPairs(const double* __restrict x, double inverse,
                                               double resolution, double entries, std::int32_t last,
                                               const double* __restrict table, double* __restrict y,
                                               std::int64_t count)
{
    std::int64_t n = 0;
#if ORVO_BLOCK_MATH_SSE2
    const __m128d inverse2 = _mm_set1_pd(inverse);
    const __m128d resolution2 = _mm_set1_pd(resolution);
    const __m128d minusOne = _mm_set1_pd(-1.0);
    const __m128d entries2 = _mm_set1_pd(entries);
    const __m128i last2 = _mm_set1_epi32(last);
    for (; n + 2 <= count; n += 2)
    {
        const __m128d p = _mm_mul_pd(_mm_mul_pd(inverse2, _mm_loadu_pd(x + n)), resolution2);
        const __m128d inside = _mm_and_pd(_mm_cmpgt_pd(p, minusOne), _mm_cmplt_pd(p, entries2));
        // The 64-bit lane masks as 32-bit ones in lanes 0 and 1, beside the truncations.
        const __m128i mask = _mm_shuffle_epi32(_mm_castpd_si128(inside), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i positions = _mm_or_si128(_mm_and_si128(mask, _mm_cvttpd_epi32(p)),
                                               _mm_andnot_si128(mask, last2));
        const std::int32_t first = _mm_cvtsi128_si32(positions);
        const std::int32_t second =
            _mm_cvtsi128_si32(_mm_shuffle_epi32(positions, _MM_SHUFFLE(1, 1, 1, 1)));
        y[n] = table[first];
        y[n + 1] = table[second];
    }
#elif ORVO_BLOCK_MATH_NEON
    const float64x2_t inverse2 = vdupq_n_f64(inverse);
    const float64x2_t resolution2 = vdupq_n_f64(resolution);
    const float64x2_t minusOne = vdupq_n_f64(-1.0);
    const float64x2_t entries2 = vdupq_n_f64(entries);
    const int64x2_t last2 = vdupq_n_s64(last);
    for (; n + 2 <= count; n += 2)
    {
        const float64x2_t p = vmulq_f64(vmulq_f64(inverse2, vld1q_f64(x + n)), resolution2);
        const uint64x2_t inside = vandq_u64(vcgtq_f64(p, minusOne), vcltq_f64(p, entries2));
        const int64x2_t positions = vbslq_s64(inside, vcvtq_s64_f64(p), last2);
        y[n] = table[vgetq_lane_s64(positions, 0)];
        y[n + 1] = table[vgetq_lane_s64(positions, 1)];
    }
#endif
    for (; n < count; ++n)
    {
        y[n] = lookupOne(x[n], inverse, resolution, entries, last, table);
    }
}

#if ORVO_VECTOR_VERSIONS
__attribute__((target("default")))
#endif
void lookupBlock(const double* __restrict x, double inverse, double resolution, double entries,
            std::int32_t last, const double* __restrict table, double* __restrict y,
            std::int64_t count)
{
    lookupPairs(x, inverse, resolution, entries, last, table, y, count);
}

#if ORVO_VECTOR_VERSIONS
// The vectorizer's version: eight samples per pass, with the loads of the entries one by one.
__attribute__((target("avx2")))
void lookupBlock(const double* __restrict x, double inverse, double resolution, double entries,
            std::int32_t last, const double* __restrict table, double* __restrict y,
            std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        y[n] = lookupOne(x[n], inverse, resolution, entries, last, table);
    }
}
#endif

#if ORVO_BLOCK_MATH_NEON
// a < b ? a : b in each lane, as minpd.
[[gnu::always_inline]] inline float64x2_t lesser(float64x2_t a, float64x2_t b)
{
    return vbslq_f64(vcltq_f64(a, b), a, b);
}
#endif

// The smallest of start and x[0 .. count) with SSE2, two lanes in each of four independent
// minima: the loop runs at the processor's throughput rather than the latency of one chain of
// comparisons. With NEON the same minima, each lane the comparison minpd makes (x < m ? x : m;
// NEON's fmin would return a NaN), combined in the same order.
[[gnu::always_inline]] inline double smallestQuads(const double* __restrict x, double start,
                                                   std::int64_t count)
{
    double lowest = start;
    std::int64_t n = 0;
#if ORVO_BLOCK_MATH_SSE2
    __m128d m0 = _mm_set1_pd(start);
    __m128d m1 = m0;
    __m128d m2 = m0;
    __m128d m3 = m0;
    for (; n + 8 <= count; n += 8)
    {
        m0 = _mm_min_pd(_mm_loadu_pd(x + n), m0);
        m1 = _mm_min_pd(_mm_loadu_pd(x + n + 2), m1);
        m2 = _mm_min_pd(_mm_loadu_pd(x + n + 4), m2);
        m3 = _mm_min_pd(_mm_loadu_pd(x + n + 6), m3);
    }
    const __m128d m = _mm_min_pd(_mm_min_pd(m0, m1), _mm_min_pd(m2, m3));
    lowest = _mm_cvtsd_f64(_mm_min_sd(_mm_unpackhi_pd(m, m), m));
#elif ORVO_BLOCK_MATH_NEON
    float64x2_t m0 = vdupq_n_f64(start);
    float64x2_t m1 = m0;
    float64x2_t m2 = m0;
    float64x2_t m3 = m0;
    for (; n + 8 <= count; n += 8)
    {
        m0 = lesser(vld1q_f64(x + n), m0);
        m1 = lesser(vld1q_f64(x + n + 2), m1);
        m2 = lesser(vld1q_f64(x + n + 4), m2);
        m3 = lesser(vld1q_f64(x + n + 6), m3);
    }
    const float64x2_t m = lesser(lesser(m0, m1), lesser(m2, m3));
    const double high = vgetq_lane_f64(m, 1);
    const double low = vgetq_lane_f64(m, 0);
    lowest = high < low ? high : low;
#endif
    for (; n < count; ++n)
    {
        lowest = x[n] < lowest ? x[n] : lowest;
    }
    return lowest;
}

#if ORVO_VECTOR_VERSIONS
__attribute__((target("default")))
#endif
double smallestBlock(const double* __restrict x, double start, std::int64_t count)
{
    return smallestQuads(x, start, count);
}

#if ORVO_VECTOR_VERSIONS
// Four lanes in each of four minima.
__attribute__((target("avx2")))
double smallestBlock(const double* __restrict x, double start, std::int64_t count)
{
    typedef double Quad __attribute__((vector_size(32)));
    const Quad first = {start, start, start, start};
    Quad m0 = first;
    Quad m1 = first;
    Quad m2 = first;
    Quad m3 = first;
    std::int64_t n = 0;
    for (; n + 16 <= count; n += 16)
    {
        Quad v0, v1, v2, v3;
        __builtin_memcpy(&v0, x + n, sizeof v0);
        __builtin_memcpy(&v1, x + n + 4, sizeof v1);
        __builtin_memcpy(&v2, x + n + 8, sizeof v2);
        __builtin_memcpy(&v3, x + n + 12, sizeof v3);
        m0 = v0 < m0 ? v0 : m0;
        m1 = v1 < m1 ? v1 : m1;
        m2 = v2 < m2 ? v2 : m2;
        m3 = v3 < m3 ? v3 : m3;
    }
    m0 = m1 < m0 ? m1 : m0;
    m2 = m3 < m2 ? m3 : m2;
    m0 = m2 < m0 ? m2 : m0;
    double lowest = start;
    for (int k = 0; k < 4; ++k)
    {
        lowest = m0[k] < lowest ? m0[k] : lowest;
    }
    for (; n < count; ++n)
    {
        lowest = x[n] < lowest ? x[n] : lowest;
    }
    return lowest;
}
#endif

} // namespace

// The versions above are chosen here, where the dispatcher sees them all.
double smallest(const double* x, double start, std::int64_t count)
{
    return smallestBlock(x, start, count);
}

double Detail::smallestPortable(const double* x, double start, std::int64_t count)
{
    return smallestQuads(x, start, count);
}

void lookup(const double* x, double inverse, double resolution, double entries,
            std::int32_t last, const double* table, double* y, std::int64_t count)
{
    lookupBlock(x, inverse, resolution, entries, last, table, y, count);
}

void Detail::lookupPortable(const double* x, double inverse, double resolution, double entries,
                            std::int32_t last, const double* table, double* y, std::int64_t count)
{
    lookupPairs(x, inverse, resolution, entries, last, table, y, count);
}

} // namespace Orvo::BlockMath
