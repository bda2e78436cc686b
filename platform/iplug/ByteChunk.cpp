/*
 * Appends values to a byte vector and reads them back by position. The number methods convert to
 * or from a small local array and leave the copying and bounds checks to putBytes and getBytes. A
 * reader passes each returned position to the next call.
 */
#include "platform/iplug/ByteChunk.h"

#include <bit>
#include <cstring>

namespace Orvo
{

void ByteChunk::resize(int n)
{
    bytes_.resize(n > 0 ? static_cast<std::size_t>(n) : 0u);
}

void ByteChunk::reserve(int n)
{
    if (n > 0)
        bytes_.reserve(static_cast<std::size_t>(n));
}

int ByteChunk::putBytes(const void* bytes, int n)
{
    // With nothing to append the size comes back unchanged.
    if (n > 0 && bytes != nullptr)
    {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        bytes_.insert(bytes_.end(), first, first + n);
    }
    return size();
}

int ByteChunk::putDouble(double value)
{
    // Byte by byte from the integer image, so the order is little-endian on
    // every machine.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint8_t le[8];
    for (int i = 0; i < 8; ++i)
        le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return putBytes(le, 8);
}

int ByteChunk::putInt32(std::int32_t value)
{
    // Unsigned, so the shifts work on the plain bit pattern: -2 is stored as FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    std::uint8_t le[4];
    for (int i = 0; i < 4; ++i)
        le[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return putBytes(le, 4);
}

int ByteChunk::getBytes(void* out, int n, int pos) const
{
    // Subtracting avoids the overflow that pos + n could cause. With 10 bytes and pos 8, n = 4
    // exceeds the 2 left and fails.
    if (pos < 0 || n < 0 || n > size() - pos)
        return -1;
    if (n > 0)
        std::memcpy(out, bytes_.data() + pos, static_cast<std::size_t>(n));
    return pos + n;
}

int ByteChunk::getDouble(double* out, int pos) const
{
    // Read into a local first, so a failed read leaves *out alone.
    std::uint8_t le[8];
    const int next = getBytes(le, 8, pos);
    if (next < 0)
        return -1;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(le[i]) << (8 * i);
    *out = std::bit_cast<double>(bits);
    return next;
}

int ByteChunk::getInt32(std::int32_t* out, int pos) const
{
    std::uint8_t le[4];
    const int next = getBytes(le, 4, pos);
    if (next < 0)
        return -1;
    // Each byte is widened before shifting, so the top one cannot run into the sign bit of int.
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(le[i]) << (8 * i);
    *out = static_cast<std::int32_t>(bits);
    return next;
}

} // namespace Orvo
