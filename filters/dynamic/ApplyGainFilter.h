#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <cstdint>
#include <type_traits>

namespace Orvo {

// y[n] = gain[n] * signal[n] for n < count: the product every gain application forms.
template <typename SampleType>
inline void applyGain(const SampleType* __restrict gain, const SampleType* __restrict signal,
                      SampleType* __restrict y, std::int64_t count)
{
    if constexpr (std::is_same_v<SampleType, double>)
    {
        BlockMath::multiply(gain, signal, y, count);
    }
    else
    {
        for (std::int64_t n = 0; n < count; ++n)
        {
            y[n] = gain[n] * signal[n];
        }
    }
}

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
        applyGain(this->inputs[static_cast<std::size_t>(2 * c)],
                  this->inputs[static_cast<std::size_t>(2 * c + 1)],
                  this->outputs[static_cast<std::size_t>(c)], readable);
    }
    this->clearOutputs(readable, size);
}

extern template class ApplyGainFilter<double>;

} // namespace Orvo
