#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <cstdint>
#include <type_traits>

namespace Orvo {

// One gain for several channels: input port 0 carries the gain, input port c + 1 the signal of
// channel c, and output port c their product, gain[n] * signal_c[n]. Each channel's output is
// bit for bit what ApplyGainFilter gives for that gain and that channel's signal (the same
// product, formed by the same loop), so a linked compressor applies its one gain exactly as the
// mono one applies its own.
template <typename SampleType>
class ApplySharedGainFilter : public TypedBaseFilter<SampleType>
{
public:
    explicit ApplySharedGainFilter(std::int32_t channelCount);
    ~ApplySharedGainFilter() override = default;

protected:
    void computeBlock(std::int64_t size) override;
};

template <typename SampleType>
ApplySharedGainFilter<SampleType>::ApplySharedGainFilter(std::int32_t channelCount)
    : TypedBaseFilter<SampleType>(channelCount + 1, channelCount)
{
    // As ApplyGainFilter, whose outputs the same consumers read.
    this->outputHistoryLength = 1;
}

template <typename SampleType>
void ApplySharedGainFilter<SampleType>::computeBlock(std::int64_t size)
{
    const std::int64_t readable = this->readableInputSize(size);
    const SampleType* __restrict gain = this->inputs[0];
    for (std::int32_t c = 0; c < this->outputPortCount; ++c)
    {
        const SampleType* __restrict signal = this->inputs[static_cast<std::size_t>(c + 1)];
        SampleType* __restrict y = this->outputs[static_cast<std::size_t>(c)];
        if constexpr (std::is_same_v<SampleType, double>)
        {
            BlockMath::multiply(gain, signal, y, readable);
        }
        else
        {
            for (std::int64_t n = 0; n < readable; ++n)
            {
                y[n] = gain[n] * signal[n];
            }
        }
    }
    this->clearOutputs(readable, size);
}

extern template class ApplySharedGainFilter<double>;

} // namespace Orvo
