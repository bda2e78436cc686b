#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace Orvo {

// Mixer: channel c outputs w * wet + (1 - w) * dry, the wet signal on input port 2c and the dry
// one on input port 2c + 1. No ramp: a new proportion applies from the next block.
template <typename SampleType>
class DryWetFilter : public TypedBaseFilter<SampleType>
{
public:
    explicit DryWetFilter(std::int32_t channelCount);
    ~DryWetFilter() override = default;

    // Any thread, serialised with the passes by the owner (the plugin lock). Weight of the wet
    // input in [0, 1]. Throws std::out_of_range otherwise (NaN included) and
    // keeps the previous proportion.
    void setDryWet(double dryWet);

protected:
    void computeBlock(std::int64_t size) override;

    double dryWet = 1.0;
};

template <typename SampleType>
DryWetFilter<SampleType>::DryWetFilter(std::int32_t channelCount)
    : TypedBaseFilter<SampleType>(2 * channelCount, channelCount)
{
}

template <typename SampleType>
void DryWetFilter<SampleType>::setDryWet(double dryWet)
{
    if (!(dryWet >= 0.0 && dryWet <= 1.0))
    {
        throw std::out_of_range("Dry/wet must be a value between 0 and 1");
    }
    this->dryWet = dryWet;
}

template <typename SampleType>
void DryWetFilter<SampleType>::computeBlock(std::int64_t size)
{
    const SampleType w = static_cast<SampleType>(dryWet);
    const SampleType d = SampleType(1) - w;
    const std::int64_t readable = this->readableInputSize(size);
    for (std::int32_t c = 0; c < this->outputPortCount; ++c)
    {
        const SampleType* __restrict wet = this->inputs[static_cast<std::size_t>(2 * c)];
        const SampleType* __restrict dry = this->inputs[static_cast<std::size_t>(2 * c + 1)];
        SampleType* __restrict y = this->outputs[static_cast<std::size_t>(c)];
        // Two products and one sum; not dry + w * (wet - dry), which can differ in the last bit.
        if constexpr (std::is_same_v<SampleType, double>)
        {
            BlockMath::mix(w, wet, d, dry, y, readable);
        }
        else
        {
            for (std::int64_t n = 0; n < readable; ++n)
            {
                y[n] = w * wet[n] + d * dry[n];
            }
        }
    }
    this->clearOutputs(readable, size);
}

extern template class DryWetFilter<double>;

} // namespace Orvo
