#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Orvo {

// Fixed gain stage: y[n] = x[n] * volume per channel, with the factor set in decibels of
// amplitude. No ramp: a new factor applies in full from the first sample of the next block.
template <typename SampleType>
class VolumeFilter : public TypedBaseFilter<SampleType>
{
public:
    explicit VolumeFilter(std::int32_t channelCount);
    ~VolumeFilter() override = default;

    // Any thread, serialised with the passes by the owner (the plugin lock).
    // volume = 10^(volumeDb / 20); every value is accepted.
    void setVolumeDb(double volumeDb);

protected:
    void computeBlock(std::int64_t size) override;

    double volume = 1.0;
};

template <typename SampleType>
VolumeFilter<SampleType>::VolumeFilter(std::int32_t channelCount)
    : TypedBaseFilter<SampleType>(channelCount, channelCount)
{
}

template <typename SampleType>
void VolumeFilter<SampleType>::setVolumeDb(double volumeDb)
{
    // pow with base 10, not exp of a product with ln 10, which can differ in the last bit.
    const double q = volumeDb / 20.0;
    volume = std::pow(10.0, q);
}

template <typename SampleType>
void VolumeFilter<SampleType>::computeBlock(std::int64_t size)
{
    const SampleType factor = static_cast<SampleType>(volume);
    const std::int64_t readable = this->readableInputSize(size);
    for (std::int32_t c = 0; c < this->inputPortCount; ++c)
    {
        const SampleType* __restrict x = this->inputs[static_cast<std::size_t>(c)];
        SampleType* __restrict y = this->outputs[static_cast<std::size_t>(c)];
        if constexpr (std::is_same_v<SampleType, double>)
        {
            BlockMath::scale(x, factor, y, readable);
        }
        else
        {
            for (std::int64_t n = 0; n < readable; ++n)
            {
                y[n] = x[n] * factor;
            }
        }
    }
    this->clearOutputs(readable, size);
}

extern template class VolumeFilter<double>;

} // namespace Orvo
