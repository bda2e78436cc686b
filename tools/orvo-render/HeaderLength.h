#pragma once

#include <optional>
#include <string>

namespace Orvo::Render
{

// The length a WAV or AIFF file's header announces, for a file that ends before it: libsndfile
// then reports the whole frames the file holds, without a word, so a file cut off (an
// interrupted download or copy) would pass for a whole one. The header is read here.
class HeaderLength
{
public:
    // The frames the header announces when the sound data it announces runs past the end of
    // the file: WAV (RIFF, RIFX, RF64, BW64: the data chunk's size over the block size, or the
    // fact chunk's count for other encodings than PCM, float, A-law and u-law), AIFF and AIFF-C
    // (the COMM chunk's count). Nothing when the file holds all of it, for other formats, for
    // what is no regular file (a pipe), and for a header that gives no length: the
    // placeholders of streaming writers (0 and 0xFFFFFFFF; SoX's 0x7FFFF000 in WAV, SSND sizes
    // from 0x7F000000 in AIFF).
    static std::optional<long long> announcedBeyondEnd(const std::string& path);
};

} // namespace Orvo::Render
