#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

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
    // audio thread: the same for an array of floats in the same layout; each sample is rounded
    // to a float as a cast rounds it.
    void attachFloatBuffer(float* buffer, std::int64_t length);
    // audio thread: writes channel c into channels[c][0 .. length), an array of its own per
    // channel as a host hands its channels over, whatever the layout given at construction; a
    // null channel is not written. `channels` holds one pointer per channel; it and the arrays
    // must stay valid until the last pass that writes them.
    void attachChannels(SampleType* const* channels, std::int64_t length);
    // audio thread: the same for float arrays; each sample is rounded as a cast rounds it.
    void attachFloatChannels(float* const* channels, std::int64_t length);

protected:
    void computeBlock(std::int64_t size) override;

    std::int64_t position = 0;
    SampleType* buffer;
    float* floatBuffer = nullptr; // written instead of buffer when set
    // Written instead of either array when set.
    SampleType* const* channelArrays = nullptr;
    float* const* floatChannelArrays = nullptr;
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
    floatBuffer = nullptr;
    channelArrays = nullptr;
    floatChannelArrays = nullptr;
    this->length = length;
    position = 0;
}

template <typename SampleType>
void OutPointerFilter<SampleType>::attachFloatBuffer(float* buffer, std::int64_t length)
{
    attachBuffer(nullptr, length);
    floatBuffer = buffer;
}

template <typename SampleType>
void OutPointerFilter<SampleType>::attachChannels(SampleType* const* channels,
                                                  std::int64_t length)
{
    attachBuffer(nullptr, length);
    channelArrays = channels;
}

template <typename SampleType>
void OutPointerFilter<SampleType>::attachFloatChannels(float* const* channels,
                                                       std::int64_t length)
{
    attachBuffer(nullptr, length);
    floatChannelArrays = channels;
}

template <typename SampleType>
void OutPointerFilter<SampleType>::computeBlock(std::int64_t size)
{
    const std::int64_t n =
        std::clamp(length - position, std::int64_t{0}, this->readableInputSize(size));
    if (!interleaved || channelArrays != nullptr || floatChannelArrays != nullptr)
    {
        if (n > 0)
        {
            for (std::int32_t c = 0; c < channelCount; ++c)
            {
                const auto channel = static_cast<std::size_t>(c);
                const SampleType* from = this->inputs[channel];
                // Where channel c starts in what is attached; null: nowhere to write.
                float* floats = floatChannelArrays != nullptr ? floatChannelArrays[channel]
                                : floatBuffer != nullptr      ? floatBuffer + c * length
                                                              : nullptr;
                SampleType* samples = channelArrays != nullptr ? channelArrays[channel]
                                      : buffer != nullptr      ? buffer + c * length
                                                               : nullptr;
                if (floats != nullptr)
                {
                    if constexpr (std::is_same_v<SampleType, double>)
                    {
                        BlockMath::narrow(from, floats + position, n);
                    }
                    else
                    {
                        std::transform(from, from + n, floats + position,
                                       [](SampleType v) { return static_cast<float>(v); });
                    }
                }
                else if (samples != nullptr)
                {
                    std::memcpy(samples + position, from,
                                static_cast<std::size_t>(n) * sizeof(SampleType));
                }
            }
        }
    }
    else
    {
        for (std::int64_t i = 0; i < n; ++i)
        {
            const std::int64_t at = (position + i) * channelCount;
            for (std::int32_t c = 0; c < channelCount; ++c)
            {
                const SampleType v = this->inputs[static_cast<std::size_t>(c)][i];
                if (floatBuffer != nullptr)
                {
                    floatBuffer[at + c] = static_cast<float>(v);
                }
                else
                {
                    buffer[at + c] = v;
                }
            }
        }
    }
    position += size;
}

extern template class OutPointerFilter<double>;

} // namespace Orvo
