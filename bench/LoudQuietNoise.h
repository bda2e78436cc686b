#pragma once

// The signal the chain and module benchmarks run: noise in loud and quiet stretches, so that the
// level moves across the knee.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace Orvo::Bench
{

// The generator state every loud and quiet signal starts from, so that the benchmarks run the
// same samples.
constexpr std::uint64_t kRandomState = 0x2545f4914f6cdd1dULL;

// `length` samples of uniform noise drawn from `random`, in stretches of 4096 samples at ±1.5
// and at ±0.2 in turn; `offset` moves where the stretches begin (at 0 the first is loud).
inline std::vector<double> loudQuietNoise(std::mt19937_64& random, std::size_t length,
                                          std::size_t offset = 0)
{
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    std::vector<double> s(length);
    for (std::size_t n = 0; n < s.size(); ++n)
    {
        s[n] = sample(random) * (((n + offset) / 4096) % 2 == 0 ? 1.5 : 0.2);
    }
    return s;
}

} // namespace Orvo::Bench
