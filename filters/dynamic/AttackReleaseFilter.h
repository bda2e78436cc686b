#pragma once

#include "filters/core/TypedBaseFilter.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Orvo {

// One-pole smoother with two speeds: per sample, the release factor while the input is below
// the previous output, the attack factor otherwise (ties included):
// y[n] = (1 - f) * x[n] + f * y[n-1]. A factor of 0 follows the input, 1 holds the output.
//
// The state stays finite: a sample that would make it NaN or infinite (a non-finite input, or a
// sum that rounds past the largest double) counts as an input of 0, as in the power follower,
// so the smoother goes on exactly as if that sample had been silence.
template <typename SampleType>
class AttackReleaseFilter : public TypedBaseFilter<SampleType>
{
public:
    explicit AttackReleaseFilter(std::int32_t channelCount);
    ~AttackReleaseFilter() override = default;

    // Any thread, serialised with the passes by the owner (the plugin lock). Factors in [0, 1];
    // used from the next block. Throw std::out_of_range otherwise (NaN as
    // below 0) and keep the previous factor.
    void setAttack(double attack);
    void setRelease(double release);

protected:
    void computeBlock(std::int64_t size) override;

    double attack = 1.0;
    double release = 1.0;
};

template <typename SampleType>
AttackReleaseFilter<SampleType>::AttackReleaseFilter(std::int32_t channelCount)
    : TypedBaseFilter<SampleType>(channelCount, channelCount)
{
    this->outputHistoryLength = 1;
}

template <typename SampleType>
void AttackReleaseFilter<SampleType>::setAttack(double attack)
{
    if (!(attack >= 0.0))
    {
        throw std::out_of_range("Attack factor must be positive value");
    }
    if (attack > 1.0)
    {
        throw std::out_of_range("Attack factor must be less than 1");
    }
    this->attack = attack;
}

template <typename SampleType>
void AttackReleaseFilter<SampleType>::setRelease(double release)
{
    if (!(release >= 0.0))
    {
        throw std::out_of_range("Release factor must be positive value");
    }
    if (release > 1.0)
    {
        throw std::out_of_range("Release factor must be less than 1");
    }
    this->release = release;
}

template <typename SampleType>
void AttackReleaseFilter<SampleType>::computeBlock(std::int64_t size)
{
    const SampleType attackFactor = static_cast<SampleType>(attack);
    const SampleType releaseFactor = static_cast<SampleType>(release);
    // 1 - f takes one of two values; forming both once gives the same bits as per sample.
    const SampleType oneMinusAttack = SampleType(1) - attackFactor;
    const SampleType oneMinusRelease = SampleType(1) - releaseFactor;
    const std::int64_t readable = this->readableInputSize(size);
    for (std::int32_t c = 0; c < this->inputPortCount; ++c)
    {
        const SampleType* x = this->inputs[static_cast<std::size_t>(c)];
        SampleType* y = this->outputs[static_cast<std::size_t>(c)];
        SampleType previous = y[-1];
        // First without the guard below, adding up next * 0 beside the recursion: 0 for a
        // finite output, NaN from the first infinite or NaN one on. A sum of 0 means the guard
        // would not have fired and these are its bits; otherwise the block runs again with
        // the guard, from the same previous output.
        const SampleType start = previous;
        SampleType nonFinite = 0;
        for (std::int64_t n = 0; n < readable; ++n)
        {
            const SampleType input = x[n];
            const bool falling = input < previous;
            const SampleType f = falling ? releaseFactor : attackFactor;
            const SampleType oneMinusF = falling ? oneMinusRelease : oneMinusAttack;
            previous = oneMinusF * input + f * previous;
            nonFinite += previous * SampleType(0);
            y[n] = previous;
        }
        if (nonFinite == SampleType(0)) [[likely]]
        {
            continue;
        }
        previous = start;
        for (std::int64_t n = 0; n < readable; ++n)
        {
            const SampleType input = x[n];
            const bool falling = input < previous;
            const SampleType f = falling ? releaseFactor : attackFactor;
            const SampleType oneMinusF = falling ? oneMinusRelease : oneMinusAttack;
            const SampleType next = oneMinusF * input + f * previous;
            // Never taken on real signals: a predicted branch leaves the serial chain alone.
            if (!(std::fabs(next) <= std::numeric_limits<SampleType>::max())) [[unlikely]]
            {
                const bool silentFalling = SampleType(0) < previous;
                const SampleType silentF = silentFalling ? releaseFactor : attackFactor;
                const SampleType silentOneMinusF = silentFalling ? oneMinusRelease : oneMinusAttack;
                previous = silentOneMinusF * SampleType(0) + silentF * previous;
            }
            else
            {
                previous = next;
            }
            y[n] = previous;
        }
    }
    this->clearOutputs(readable, size);
}

extern template class AttackReleaseFilter<double>;

} // namespace Orvo
