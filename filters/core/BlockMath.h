#pragma once

#include <cstdint>

namespace Orvo::BlockMath {

// The element-wise block loops of the double filters, out of line so that on x86-64 ELF
// targets (Linux) the same loop also comes as an AVX2 clone chosen at load time by the CPU.
// Each output element is formed by the same operations in the same order at any vector width,
// and no multiply-add is formed (-ffp-contract=off, and the AVX2 clones do not enable FMA),
// so every width gives the same bits. The arrays must not overlap, except y with itself.
// audio thread

// y[n] = gain[n] * signal[n]
void multiply(const double* gain, const double* signal, double* y, std::int64_t count);
// y[n] = x[n] * factor
void scale(const double* x, double factor, double* y, std::int64_t count);
// y[n] = w * wet[n] + d * dry[n]
void mix(double w, const double* wet, double d, const double* dry, double* y,
         std::int64_t count);

// y[n] = the larger of a[n] and b[n], each NaN counting as +0.0 (silence, as a level); of two
// equal values a[n]'s, so -0.0 and +0.0 keep the order of the arguments. With a == b, y[n] is
// a[n] with every NaN replaced by +0.0.
void larger(const double* a, const double* b, double* y, std::int64_t count);
// y[n] = the larger of y[n] and x[n] as larger() forms it, y[n] taking the place of a[n]
void raise(double* y, const double* x, std::int64_t count);

// y[n] = x[n] as a double (exact; a denormal reads as zero where the mode says so)
void widen(const float* x, double* y, std::int64_t count);
// y[n] = x[n] rounded to a float in the current rounding mode, as a cast rounds it
void narrow(const double* x, float* y, std::int64_t count);

// Table lookup of the gain computer: with p = (inverse * x[n]) * resolution,
// y[n] = table[p truncated toward zero] for -1 < p < entries, and table[last] otherwise
// (NaN included). The table has at least entries elements, entries - 1 <= last < entries.
void lookup(const double* x, double inverse, double resolution, double entries,
            std::int32_t last, const double* table, double* y, std::int64_t count);

// The smallest of start and x[0] .. x[count - 1] (count <= 0: start). A NaN in x is passed over;
// of +0.0 and -0.0 either may be returned.
double smallest(const double* x, double start, std::int64_t count);

namespace Detail {
// The loop of lookup that every build has (two samples at a time with SSE2 on x86 and NEON on
// aarch64), whatever version lookup chooses on this CPU.
void lookupPortable(const double* x, double inverse, double resolution, double entries,
                    std::int32_t last, const double* table, double* y, std::int64_t count);
// The loop of smallest that every build has.
double smallestPortable(const double* x, double start, std::int64_t count);
} // namespace Detail

} // namespace Orvo::BlockMath
