#pragma once

#include "filters/core/TypedBaseFilter.h"

#include <cstdint>
#include <stdexcept>

namespace Orvo {

// Level detector: per channel, the exponential moving average of the squared input,
// y[n] = m * y[n-1] + ((1 - m) * x[n]) * x[n]. The output is a power, not an amplitude.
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
    for (std::int32_t c = 0; c < this->inputPortCount; ++c)
    {
        const SampleType* x = this->inputs[static_cast<std::size_t>(c)];
        SampleType* y = this->outputs[static_cast<std::size_t>(c)];
        // The previous output stays in a register; the sum is the same in either order, the
        // products are formed exactly as written, so every block split gives the same bits.
        SampleType previous = y[-1];
        for (std::int64_t n = 0; n < readable; ++n)
        {
            previous = m * previous + (oneMinusM * x[n]) * x[n];
            y[n] = previous;
        }
    }
    this->clearOutputs(readable, size);
}

extern template class PowerFilter<double>;

} // namespace Orvo
