/*
 * Walks the chunk headers of a WAV or AIFF file to find the frame count it promises when its sound
 * data runs past the end of the file. announcedBeyondEnd reads the first 12 bytes, sets the byte
 * order and hands one ChunkReader to wavBeyondEnd or aiffBeyondEnd, which step from chunk to
 * chunk. Each walk gathers format facts on its way and decides at the first data or SSND chunk, so
 * later chunks have no say. An empty result means either that the data is all there or that no
 * length could be told.
 */
#include "HeaderLength.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Orvo::Render
{

namespace
{

// Chunks are read through this: values in the file's byte order, nothing past its end.
class ChunkReader
{
public:
    ChunkReader(const std::string& path, std::uint64_t size)
        : in_(path, std::ios::binary), size_(size)
    {
    }

    bool read(std::uint64_t at, void* bytes, std::size_t count)
    {
        // The subtraction runs only once at <= size_ is known, so it cannot wrap, as at + count
        // could. With size_ 100, at 96 and count 8, 8 > 4 refuses the read.
        if (at > size_ || count > size_ - at)
            return false;
        // A read that failed earlier leaves the stream's fail bit set, and seekg would then not
        // move.
        in_.clear();
        in_.seekg(std::streamoff(at));
        in_.read(static_cast<char*>(bytes), std::streamsize(count));
        return bool(in_);
    }

    std::uint64_t size() const { return size_; }
    bool bigEndian = false;

    // Puts the least significant byte lowest, whichever end of the field it comes from: 00 00 01
    // 00 is 65536 in little-endian order and 256 in big-endian. count may be 8 at most.
    std::uint64_t number(const std::uint8_t* bytes, int count) const
    {
        std::uint64_t value = 0;
        for (int k = 0; k < count; ++k)
            value |= std::uint64_t(bytes[bigEndian ? count - 1 - k : k]) << (8 * k);
        return value;
    }

private:
    std::ifstream in_;
    std::uint64_t size_;
};

bool is(const std::uint8_t* bytes, const char* id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

// Format tags whose frames all take the block size: PCM, IEEE float, A-law, u-law.
bool fixedFrameSize(std::uint64_t tag)
{
    return tag == 1 || tag == 3 || tag == 6 || tag == 7;
}

std::optional<long long> wavBeyondEnd(ChunkReader& file, bool rf64)
{
    // Optionals keep a chunk that was not met apart from one that holds zero.
    std::optional<std::uint64_t> ds64Data, ds64Frames, fact;
    std::uint64_t tag = 0, blockAlign = 0;
    std::uint64_t at = 12;
    std::array<std::uint8_t, 8> header{};
    while (file.read(at, header.data(), 8))
    {
        const std::uint64_t size = file.number(header.data() + 4, 4);
        const std::uint64_t start = at + 8;
        std::array<std::uint8_t, 24> body{};
        if (is(header.data(), "ds64") && file.read(start, body.data(), 24))
        {
            ds64Data = file.number(body.data() + 8, 8);
            ds64Frames = file.number(body.data() + 16, 8);
        }
        else if (is(header.data(), "fmt ") && size >= 16 && file.read(start, body.data(), 16))
        {
            tag = file.number(body.data(), 2);
            blockAlign = file.number(body.data() + 12, 2);
            // WAVE_FORMAT_EXTENSIBLE: the tag is the first two bytes of the subformat's GUID.
            if (tag == 0xFFFE && size >= 26 && file.read(start + 24, body.data(), 2))
                tag = file.number(body.data(), 2);
        }
        else if (is(header.data(), "fact") && size >= 4 && file.read(start, body.data(), 4))
        {
            fact = file.number(body.data(), 4);
        }
        else if (is(header.data(), "data"))
        {
            std::uint64_t bytes = size;
            if (rf64 && size == 0xFFFFFFFF)
            {
                // The 32-bit size is only a marker here; the real one must have come in a ds64
                // chunk before the data.
                if (!ds64Data)
                    return std::nullopt;
                bytes = *ds64Data;
            }
            else if (size == 0 || size == 0xFFFFFFFF || size == 0x7FFFF000)
                return std::nullopt;
            // start cannot exceed the file's size, because the 8 header bytes before it were just
            // read.
            if (bytes <= file.size() - start)
                return std::nullopt;
            // 400000 announced bytes in blocks of 4 give 100000 frames; a partial last block is
            // dropped.
            if (fixedFrameSize(tag) && blockAlign > 0)
                return (long long)(bytes / blockAlign);
            // An empty fact compares unequal, so the ds64 count replaces only a fact chunk that
            // was present and held the marker.
            if (rf64 && fact == 0xFFFFFFFF)
                fact = ds64Frames;
            if (fact)
                return (long long)*fact;
            return std::nullopt;
        }
        // Chunks start on even offsets: one of size 5 whose header is at 12 has its body at 20 and
        // its successor at 26. The sum is 64-bit, so a 32-bit size cannot wrap it and the walk
        // moves forward each time.
        at = start + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<long long> aiffBeyondEnd(ChunkReader& file)
{
    // Must be set before the first chunk size is decoded.
    file.bigEndian = true;
    std::optional<std::uint64_t> frames;
    std::uint64_t at = 12;
    std::array<std::uint8_t, 8> header{};
    while (file.read(at, header.data(), 8))
    {
        const std::uint64_t size = file.number(header.data() + 4, 4);
        const std::uint64_t start = at + 8;
        std::array<std::uint8_t, 6> body{};
        if (is(header.data(), "COMM") && size >= 6 && file.read(start, body.data(), 6))
            frames = file.number(body.data() + 2, 4);
        else if (is(header.data(), "SSND"))
        {
            if (size == 0 || size >= 0x7F000000 || size <= file.size() - start || !frames)
                return std::nullopt;
            return (long long)*frames;
        }
        at = start + size + (size & 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<long long> HeaderLength::announcedBeyondEnd(const std::string& path)
{
    std::error_code ec;
    // Tested before the reader opens the path, since opening a pipe could block or consume its
    // data.
    if (!std::filesystem::is_regular_file(path, ec))
        return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    ChunkReader file(path, size);
    std::array<std::uint8_t, 12> top{};
    if (!file.read(0, top.data(), top.size()))
        return std::nullopt;
    const bool riff = is(top.data(), "RIFF") || is(top.data(), "RIFX");
    const bool rf64 = is(top.data(), "RF64") || is(top.data(), "BW64");
    if ((riff || rf64) && is(top.data() + 8, "WAVE"))
    {
        file.bigEndian = is(top.data(), "RIFX");
        return wavBeyondEnd(file, rf64);
    }
    if (is(top.data(), "FORM") && (is(top.data() + 8, "AIFF") || is(top.data() + 8, "AIFC")))
        return aiffBeyondEnd(file);
    return std::nullopt;
}

} // namespace Orvo::Render
