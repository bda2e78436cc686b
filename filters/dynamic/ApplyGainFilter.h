#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <cstdint>
#include <type_traits>

namespace Orvo {

// Multiplies a signal by a gain signal: channel c reads the gain on input port 2c and the
// signal on input port 2c + 1 and writes their product to output port c.
template <typename SampleType>
class ApplyGainFilter : public TypedBaseFilter<SampleType>
{
public:
    explicit ApplyGainFilter(std::int32_t channelCount);
    ~ApplyGainFilter() override = default;

protected:
    void computeBlock(std::int64_t size) override;
};

template <typename SampleType>
ApplyGainFilter<SampleType>::ApplyGainFilter(std::int32_t channelCount)
    : TypedBaseFilter<SampleType>(2 * channelCount, channelCount)
{
    this->outputHistoryLength = 1;
}

template <typename SampleType>
void ApplyGainFilter<SampleType>::computeBlock(std::int64_t size)
{
    const std::int64_t readable = this->readableInputSize(size);
    for (std::int32_t c = 0; c < this->outputPortCount; ++c)
    {
        const SampleType* __restrict gain = this->inputs[static_cast<std::size_t>(2 * c)];
        const SampleType* __restrict signal = this->inputs[static_cast<std::size_t>(2 * c + 1)];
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

extern template class ApplyGainFilter<double>;

} // namespace Orvo
