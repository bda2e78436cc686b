#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Orvo {

// Index of a sample type as sampleTypeIndex() reports it; -1 for a type that is never
// converted.
template <typename SampleType>
constexpr std::int32_t sampleTypeIndexOf()
{
    if constexpr (std::is_same_v<SampleType, std::int16_t>)
        return 0;
    else if constexpr (std::is_same_v<SampleType, std::int32_t>)
        return 1;
    else if constexpr (std::is_same_v<SampleType, std::int64_t>)
        return 2;
    else if constexpr (std::is_same_v<SampleType, float>)
        return 3;
    else if constexpr (std::is_same_v<SampleType, double>)
        return 4;
    else
        return -1;
}

// One sample of a known source type as a double. The integer types map their full range onto
// [-1, 1) by exact power-of-two scalings.
template <typename From>
constexpr double sampleToDouble(From value)
{
    if constexpr (std::is_same_v<From, std::int16_t>)
        return static_cast<double>(value) * 0.000030517578125; // 2^-15
    else if constexpr (std::is_same_v<From, std::int32_t>)
        return static_cast<double>(value) * 4.656612873077392578125e-10; // 2^-31
    else if constexpr (std::is_same_v<From, std::int64_t>)
        // 2^63 itself is not an int64, but -2^63 is a double; dividing by it and negating is
        // as exact as a multiplication by 2^-63.
        return -(static_cast<double>(value) / -9223372036854775808.0);
    else
        return static_cast<double>(value);
}

// destination[i] = source[first + i * stride] for i in [0, count), converted to To. A type
// converts to itself unchanged; other pairs go through the double of sampleToDouble.
template <typename From, typename To>
void convertSamples(const From* source, To* destination, std::int64_t count, std::int64_t first,
                    std::int64_t stride)
{
    if constexpr (std::is_same_v<From, To>)
    {
        if (stride == 1)
        {
            if (count > 0)
            {
                std::memcpy(destination, source + first, static_cast<std::size_t>(count) *
                                                             sizeof(To));
            }
            return;
        }
        for (std::int64_t i = 0; i < count; ++i)
        {
            destination[i] = source[first + i * stride];
        }
    }
    else
    {
        for (std::int64_t i = 0; i < count; ++i)
        {
            destination[i] = static_cast<To>(sampleToDouble(source[first + i * stride]));
        }
    }
}

} // namespace Orvo
