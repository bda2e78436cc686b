#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvo
{

// Growable byte buffer for parameter blocks and state chunks. Numbers are
// written and read little-endian whatever the machine's byte order, so a block
// saved on one platform restores on another. Writing may allocate: use it on
// the main thread, never on the audio path.
class ByteChunk
{
public:
    ByteChunk() = default;

    int size() const { return static_cast<int>(bytes_.size()); }
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    void clear() { bytes_.clear(); }
    // New bytes are zero; existing bytes are kept.
    void resize(int n);
    void reserve(int n);

    // Append; each returns the new size.
    int putBytes(const void* bytes, int n);
    int putDouble(double value); // 8 bytes, IEEE 754 binary64, little-endian
    int putInt32(std::int32_t value); // 4 bytes, little-endian

    // Read at byte position pos; return the position after the value, or -1
    // (out untouched) when fewer bytes than needed remain or pos is negative.
    int getBytes(void* out, int n, int pos) const;
    int getDouble(double* out, int pos) const;
    int getInt32(std::int32_t* out, int pos) const;

    bool operator==(const ByteChunk& other) const = default;

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace Orvo
