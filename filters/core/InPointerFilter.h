#pragma once

#include "filters/core/BlockMath.h"
#include "filters/core/TypedBaseFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Orvo {

// Source endpoint: each pass copies the next block of every channel of a caller-owned array onto
// its output ports, and zeros once the array is exhausted. Never writes to the array.
template <typename SampleType>
class InPointerFilter : public TypedBaseFilter<SampleType>
{
public:
    // The array is rows x columns elements stored row after row: planar means one row per
    // channel (channelCount = rows, length = columns), interleaved one row per frame
    // (length = rows, channelCount = columns).
    InPointerFilter(const SampleType* buffer, std::int32_t rows, std::int64_t columns,
                    bool interleaved);
    ~InPointerFilter() override = default;

    // audio thread: points at another array of `length` samples per channel, same channel count
    // and layout, and starts reading it at sample 0. The array must stay valid until the last
    // pass that reads it.
    void attachBuffer(const SampleType* buffer, std::int64_t length);
    // audio thread: the same for an array of floats in the same layout, each sample read as
    // SampleType (for doubles exactly: a host's float block needs no copy of its own).
    void attachFloatBuffer(const float* buffer, std::int64_t length);
    // audio thread: reads channel c from channels[c][0 .. length), an array of its own per
    // channel as a host hands its channels over, whatever the layout given at construction; a
    // null channel reads as silence. `channels` holds one pointer per channel; it and the arrays
    // must stay valid until the last pass that reads them.
    void attachChannels(const SampleType* const* channels, std::int64_t length);
    // audio thread: the same for float arrays, each sample read as SampleType.
    void attachFloatChannels(const float* const* channels, std::int64_t length);

protected:
    void computeBlock(std::int64_t size) override;

    std::int64_t position = 0;
    const SampleType* buffer;
    const float* floatBuffer = nullptr; // read instead of buffer when set
    // Read instead of either array when set.
    const SampleType* const* channelArrays = nullptr;
    const float* const* floatChannelArrays = nullptr;
    std::int64_t length;
    std::int32_t channelCount;
    bool interleaved;
};

template <typename SampleType>
InPointerFilter<SampleType>::InPointerFilter(const SampleType* buffer, std::int32_t rows,
                                             std::int64_t columns, bool interleaved)
    : TypedBaseFilter<SampleType>(0, interleaved ? static_cast<std::int32_t>(columns) : rows),
      buffer(buffer), length(interleaved ? rows : columns),
      channelCount(interleaved ? static_cast<std::int32_t>(columns) : rows),
      interleaved(interleaved)
{
}

template <typename SampleType>
void InPointerFilter<SampleType>::attachBuffer(const SampleType* buffer, std::int64_t length)
{
    this->buffer = buffer;
    floatBuffer = nullptr;
    channelArrays = nullptr;
    floatChannelArrays = nullptr;
    this->length = length;
    position = 0;
}

template <typename SampleType>
void InPointerFilter<SampleType>::attachFloatBuffer(const float* buffer, std::int64_t length)
{
    attachBuffer(nullptr, length);
    floatBuffer = buffer;
}

template <typename SampleType>
void InPointerFilter<SampleType>::attachChannels(const SampleType* const* channels,
                                                 std::int64_t length)
{
    attachBuffer(nullptr, length);
    channelArrays = channels;
}

template <typename SampleType>
void InPointerFilter<SampleType>::attachFloatChannels(const float* const* channels,
                                                      std::int64_t length)
{
    attachBuffer(nullptr, length);
    floatChannelArrays = channels;
}

template <typename SampleType>
void InPointerFilter<SampleType>::computeBlock(std::int64_t size)
{
    if (!interleaved || channelArrays != nullptr || floatChannelArrays != nullptr)
    {
        const std::int64_t n = std::clamp(length - position, std::int64_t{0}, size);
        for (std::int32_t c = 0; c < channelCount; ++c)
        {
            SampleType* output = this->outputs[static_cast<std::size_t>(c)];
            const auto channel = static_cast<std::size_t>(c);
            // Where channel c starts in what is attached; null: nothing to read.
            const float* floats = floatChannelArrays != nullptr ? floatChannelArrays[channel]
                                  : floatBuffer != nullptr      ? floatBuffer + c * length
                                                                : nullptr;
            const SampleType* samples = channelArrays != nullptr ? channelArrays[channel]
                                        : buffer != nullptr      ? buffer + c * length
                                                                 : nullptr;
            std::int64_t copied = 0;
            if (n > 0 && floats != nullptr)
            {
                const float* from = floats + position;
                if constexpr (std::is_same_v<SampleType, double>)
                {
                    BlockMath::widen(from, output, n);
                }
                else
                {
                    std::transform(from, from + n, output,
                                   [](float v) { return static_cast<SampleType>(v); });
                }
                copied = n;
            }
            else if (n > 0 && samples != nullptr)
            {
                std::memcpy(output, samples + position,
                            static_cast<std::size_t>(n) * sizeof(SampleType));
                copied = n;
            }
            std::fill(output + copied, output + size, SampleType{});
        }
    }
    else
    {
        for (std::int64_t i = 0; i < size; ++i)
        {
            if (position + i >= length)
            {
                this->clearOutputs(i, size);
                break;
            }
            const std::int64_t at = (position + i) * channelCount;
            for (std::int32_t c = 0; c < channelCount; ++c)
            {
                this->outputs[static_cast<std::size_t>(c)][i] =
                    floatBuffer != nullptr ? static_cast<SampleType>(floatBuffer[at + c])
                                           : buffer[at + c];
            }
        }
    }
    position += size;
}

extern template class InPointerFilter<double>;

} // namespace Orvo
