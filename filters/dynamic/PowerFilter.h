#pragma once

#include "filters/core/TypedBaseFilter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Orvo {

// Level detector: per channel, the exponential moving average of the squared input,
// y[n] = m * y[n-1] + ((1 - m) * x[n]) * x[n]. The output is a power, not an amplitude.
//
// The state stays finite whatever the input: a sample that has no finite square (NaN, an
// infinity, a magnitude of about 1.34e154 and up), or that would carry the sum beyond the
// largest double, counts as silence, y[n] = m * y[n-1] + 0. The detector then follows exactly
// the signal with that sample replaced by 0, so a glitch of the host's input costs no recovery
// time at any memory; any other input gives the recursion's own bits.
template <typename SampleType>
class PowerFilter : public TypedBaseFilter<SampleType>
{
public:
    explicit PowerFilter(std::int32_t channelCount);
    ~PowerFilter() override = default;

    // Any thread, serialised with the passes by the owner (the plugin lock). Memory factor m in
    // [0, 1); used from the next block. Throws std::out_of_range otherwise
    // (NaN included) and keeps the previous factor.
    void setMemory(double memory);

protected:
    void computeBlock(std::int64_t size) override;

    static_assert(std::numeric_limits<SampleType>::is_iec559 && sizeof(SampleType) == 8,
                  "the finiteness test reads the bits of an IEEE double");
    static constexpr std::uint64_t kInfinityBits =
        std::bit_cast<std::uint64_t>(std::numeric_limits<SampleType>::infinity());

    static constexpr SampleType kInfinity = std::numeric_limits<SampleType>::infinity();

    // One block of one channel from `previous` on, each sample that has no finite square (or
    // would carry the sum beyond the largest double) counting as silence.
    [[gnu::noinline, gnu::cold]] static void followGuarded(const SampleType* x, SampleType* y,
                                                           SampleType previous, SampleType m,
                                                           SampleType oneMinusM,
                                                           std::int64_t count);

    double memory = 0.0;
};

template <typename SampleType>
PowerFilter<SampleType>::PowerFilter(std::int32_t channelCount)
    : TypedBaseFilter<SampleType>(channelCount, channelCount)
{
    this->outputHistoryLength = 1;
}

template <typename SampleType>
void PowerFilter<SampleType>::setMemory(double memory)
{
    if (!(memory >= 0.0 && memory < 1.0))
    {
        throw std::out_of_range(
            "Memory factor must be a positive value less than 1 (so that it doesn't diverge)");
    }
    this->memory = memory;
}

template <typename SampleType>
void PowerFilter<SampleType>::computeBlock(std::int64_t size)
{
    const SampleType m = static_cast<SampleType>(memory);
    const SampleType oneMinusM = SampleType(1) - m;
    const std::int64_t readable = this->readableInputSize(size);
    // Two channels in one loop: the recursion of each is serial, the two are independent, so
    // the second runs in the first one's latency. Each channel's samples are formed exactly as
    // alone, so the pairing changes no bit.
    std::int32_t c = 0;
    for (; c + 1 < this->inputPortCount; c += 2)
    {
        const auto first = static_cast<std::size_t>(c);
        const SampleType* a = this->inputs[first];
        const SampleType* b = this->inputs[first + 1];
        SampleType* ya = this->outputs[first];
        SampleType* yb = this->outputs[first + 1];
        const SampleType startA = ya[-1];
        const SampleType startB = yb[-1];
        SampleType previousA = startA;
        SampleType previousB = startB;
        SampleType squaresA = 0;
        SampleType squaresB = 0;
        for (std::int64_t n = 0; n < readable; ++n)
        {
            const SampleType inputA = a[n];
            const SampleType inputB = b[n];
            squaresA += inputA * inputA;
            squaresB += inputB * inputB;
            previousA = m * previousA + (oneMinusM * inputA) * inputA;
            previousB = m * previousB + (oneMinusM * inputB) * inputB;
            ya[n] = previousA;
            yb[n] = previousB;
        }
        if (!(squaresA < kInfinity && previousA < kInfinity)) [[unlikely]]
        {
            followGuarded(a, ya, startA, m, oneMinusM, readable);
        }
        if (!(squaresB < kInfinity && previousB < kInfinity)) [[unlikely]]
        {
            followGuarded(b, yb, startB, m, oneMinusM, readable);
        }
    }
    for (; c < this->inputPortCount; ++c)
    {
        const SampleType* x = this->inputs[static_cast<std::size_t>(c)];
        SampleType* y = this->outputs[static_cast<std::size_t>(c)];
        // The previous output stays in a register; the sum is the same in either order, the
        // products are formed exactly as written, so every block split gives the same bits.
        SampleType previous = y[-1];
        // First without the guard of followGuarded, summing the squares beside the recursion:
        // when that sum and the last output are finite, no square and no output of the block
        // was infinite or NaN (an infinite output stays infinite while m > 0, and with m = 0 it
        // is the square), so the guard would not have fired and these are its bits. Otherwise
        // the block runs again with the guard, from the same previous output.
        const SampleType start = previous;
        SampleType squares = 0;
        for (std::int64_t n = 0; n < readable; ++n)
        {
            const SampleType input = x[n];
            squares += input * input;
            previous = m * previous + (oneMinusM * input) * input;
            y[n] = previous;
        }
        if (!(squares < kInfinity && previous < kInfinity)) [[unlikely]]
        {
            followGuarded(x, y, start, m, oneMinusM, readable);
        }
    }
    this->clearOutputs(readable, size);
}

template <typename SampleType>
void PowerFilter<SampleType>::followGuarded(const SampleType* x, SampleType* y,
                                            SampleType previous, SampleType m,
                                            SampleType oneMinusM, std::int64_t count)
{
    for (std::int64_t n = 0; n < count; ++n)
    {
        const SampleType input = x[n];
        const SampleType decayed = m * previous;
        const SampleType next = decayed + (oneMinusM * input) * input;
        // Both values are at least +0 unless NaN, so as unsigned integers they are below the
        // bits of +infinity exactly when finite (a NaN with its sign bit set is above). The
        // integer test makes the compiler branch instead of selecting: never taken on real
        // signals, the branch adds nothing to the serial chain through previous.
        const std::uint64_t worst = std::max(std::bit_cast<std::uint64_t>(input * input),
                                             std::bit_cast<std::uint64_t>(next));
        if (worst >= kInfinityBits) [[unlikely]]
        {
            previous = decayed; // the sample counts as silence: decayed + 0
        }
        else
        {
            previous = next;
        }
        y[n] = previous;
    }
}

extern template class PowerFilter<double>;

} // namespace Orvo
