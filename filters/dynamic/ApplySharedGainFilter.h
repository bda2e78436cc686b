#pragma once

#include "filters/core/TypedBaseFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"

#include <cstdint>

namespace Orvo {

// One gain for several channels: input port 0 carries the gain, input port c + 1 the signal of
// channel c, and output port c their product, gain[n] * signal_c[n]. Each channel's output is
// bit for bit what ApplyGainFilter gives for that gain and that channel's signal (both form it
// with applyGain), so a linked compressor applies its one gain exactly as the mono one applies
// its own.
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
    const SampleType* gain = this->inputs[0];
    for (std::int32_t c = 0; c < this->outputPortCount; ++c)
    {
        applyGain(gain, this->inputs[static_cast<std::size_t>(c + 1)],
                  this->outputs[static_cast<std::size_t>(c)], readable);
    }
    this->clearOutputs(readable, size);
}

extern template class ApplySharedGainFilter<double>;

} // namespace Orvo
