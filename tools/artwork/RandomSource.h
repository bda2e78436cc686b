#pragma once

#include <cstdint>

namespace Orvo
{

// A small random generator, defined bit for bit (SplitMix64), so the artwork is
// the same on every compiler and library, unlike the standard distributions.
class RandomSource
{
public:
    explicit RandomSource(uint64_t state) : state_(state) {}

    uint64_t next()
    {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), 24 bits.
    float uniform() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }

private:
    uint64_t state_;
};

} // namespace Orvo
