#pragma once

#include "filters/core/TypedBaseFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Orvo {

// Sink endpoint: each pass writes the block arriving on its input ports into a caller-owned
// array at a running position. Samples past the end of the array are dropped; nothing outside
// the array is ever written.
template <typename SampleType>
class OutPointerFilter : public TypedBaseFilter<SampleType>
{
public:
    // Layout as for InPointerFilter: planar is one row per channel, interleaved one row per
    // frame.
    OutPointerFilter(SampleType* buffer, std::int32_t rows, std::int64_t columns,
                     bool interleaved);
    ~OutPointerFilter() override = default;

    // audio thread: points at another array of `length` samples per channel, same channel count
    // and layout, and starts writing it at sample 0.
    void attachBuffer(SampleType* buffer, std::int64_t length);

protected:
    void computeBlock(std::int64_t size) override;

    std::int64_t position = 0;
    SampleType* buffer;
    std::int64_t length;
    std::int32_t channelCount;
    bool interleaved;
};

template <typename SampleType>
OutPointerFilter<SampleType>::OutPointerFilter(SampleType* buffer, std::int32_t rows,
                                               std::int64_t columns, bool interleaved)
    : TypedBaseFilter<SampleType>(interleaved ? static_cast<std::int32_t>(columns) : rows, 0),
      buffer(buffer), length(interleaved ? rows : columns),
      channelCount(interleaved ? static_cast<std::int32_t>(columns) : rows),
      interleaved(interleaved)
{
}

template <typename SampleType>
void OutPointerFilter<SampleType>::attachBuffer(SampleType* buffer, std::int64_t length)
{
    this->buffer = buffer;
    this->length = length;
    position = 0;
}

template <typename SampleType>
void OutPointerFilter<SampleType>::computeBlock(std::int64_t size)
{
    const std::int64_t n =
        std::clamp(length - position, std::int64_t{0}, this->readableInputSize(size));
    if (!interleaved)
    {
        if (n > 0)
        {
            for (std::int32_t c = 0; c < channelCount; ++c)
            {
                std::memcpy(buffer + c * length + position,
                            this->inputs[static_cast<std::size_t>(c)],
                            static_cast<std::size_t>(n) * sizeof(SampleType));
            }
        }
    }
    else
    {
        for (std::int64_t i = 0; i < n; ++i)
        {
            SampleType* frame = buffer + (position + i) * channelCount;
            for (std::int32_t c = 0; c < channelCount; ++c)
            {
                frame[c] = this->inputs[static_cast<std::size_t>(c)][i];
            }
        }
    }
    position += size;
}

extern template class OutPointerFilter<double>;

} // namespace Orvo
