#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Orvo::HostTest
{

// The plug-in's saved state as a test reads and writes it: ten little-endian
// doubles (plain values in parameter order) and a little-endian int32 bypass
// flag, 84 bytes. Written out here byte by byte, independently of the plug-in.
struct StateChunk
{
    static constexpr std::size_t kSize = 84;
    static constexpr std::size_t kParameterBytes = 80;

    std::array<double, 10> values{};
    std::int32_t bypass = 0;

    static StateChunk decode(const std::vector<std::uint8_t>& bytes)
    {
        StateChunk chunk;
        for (std::size_t i = 0; i < 10; ++i)
        {
            std::uint64_t bits = 0;
            for (int b = 7; b >= 0; --b)
                bits = bits << 8 | bytes.at(8 * i + std::size_t(b));
            std::memcpy(&chunk.values[i], &bits, 8);
        }
        std::uint32_t flag = 0;
        for (int b = 3; b >= 0; --b)
            flag = flag << 8 | bytes.at(80 + std::size_t(b));
        chunk.bypass = static_cast<std::int32_t>(flag);
        return chunk;
    }

    std::vector<std::uint8_t> encode() const
    {
        std::vector<std::uint8_t> bytes;
        for (double v : values)
        {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &v, 8);
            for (int b = 0; b < 8; ++b)
                bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
        }
        const auto flag = static_cast<std::uint32_t>(bypass);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(flag >> (8 * b)));
        return bytes;
    }
};

// Plain values right after initialisation: factory preset 0, "Serial Compression".
inline constexpr std::array<double, 10> kSerialCompression{10.0, 10.0, 10.0, 0.0, 2.0,
                                                           0.0,  0.0,  0.01, 0.0, 1.0};

} // namespace Orvo::HostTest
