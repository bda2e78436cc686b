#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <cstdint>
#include <type_traits>

namespace Orvo {

// The link stage of a linked compressor: one level for several channels, the larger of their
// levels sample by sample. Input port c takes the level of channel c (in the compressor, the
// power each channel's follower produces); output port 0 carries y[n] = max over c of x_c[n].
// The smoothing and the gain computer after it then run once, and one gain serves every
// channel (ApplySharedGainFilter).
//
// A level that is not a number counts as silence, +0.0, as the power follower counts a bad
// sample: a NaN in one channel leaves the other channels' level as it is, and with no channel at
// all (channelCount 0) the output is silence. The power follower itself never passes one on:
// what reaches the link from it is finite and at least +0.0. Of equal levels the lowest
// channel's is passed, so equal channels give that level's own bits. An infinity is a level
// like any other.
template <typename SampleType>
class LinkFilter : public TypedBaseFilter<SampleType>
{
public:
    explicit LinkFilter(std::int32_t channelCount);
    ~LinkFilter() override = default;

protected:
    void computeBlock(std::int64_t size) override;
};

template <typename SampleType>
LinkFilter<SampleType>::LinkFilter(std::int32_t channelCount)
    : TypedBaseFilter<SampleType>(channelCount, 1)
{
}

template <typename SampleType>
void LinkFilter<SampleType>::computeBlock(std::int64_t size)
{
    const std::int64_t readable = this->inputPortCount > 0 ? this->readableInputSize(size) : 0;
    SampleType* __restrict y = this->outputs[0];
    if (this->inputPortCount > 0)
    {
        const SampleType* x0 = this->inputs[0];
        const SampleType* x1 = this->inputs[this->inputPortCount > 1 ? 1 : 0];
        if constexpr (std::is_same_v<SampleType, double>)
        {
            BlockMath::larger(x0, x1, y, readable);
            for (std::int32_t c = 2; c < this->inputPortCount; ++c)
            {
                BlockMath::raise(y, this->inputs[static_cast<std::size_t>(c)], readable);
            }
        }
        else
        {
            const auto level = [](SampleType v) { return v == v ? v : SampleType(0); };
            for (std::int64_t n = 0; n < readable; ++n)
            {
                SampleType largest = level(x0[n]);
                for (std::int32_t c = 1; c < this->inputPortCount; ++c)
                {
                    const SampleType v = level(this->inputs[static_cast<std::size_t>(c)][n]);
                    largest = v > largest ? v : largest;
                }
                y[n] = largest;
            }
        }
    }
    this->clearOutputs(readable, size);
}

extern template class LinkFilter<double>;

} // namespace Orvo
