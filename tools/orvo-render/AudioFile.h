#pragma once

#include "AudioData.h"

#include <optional>
#include <string>

namespace Orvo::Render
{

// Reading and writing sound files through libsndfile. Every failure is a
// RenderError with a one-line message naming the file.
class AudioFile
{
public:
    static AudioData read(const std::string& path);

    // Writes into a temporary file in the destination folder and renames it
    // over `path` only when everything was written, so an existing file is
    // either replaced whole or left as it was.
    static void write(const std::string& path, const AudioData& data);

    // "wav", "flac", "aiff"/"aif" (any case); nothing for anything else.
    static std::optional<AudioContainer> containerFromName(const std::string& name);
    static std::optional<AudioContainer> containerFromExtension(const std::string& path);
    static const char* containerName(AudioContainer container);

    // The encoding to use when data encoded as `encoding` is written into
    // `container`: kept when the container can hold it, else the nearest one.
    static int encodingFor(AudioContainer container, int encoding);

    // True for integer encodings, which clip samples outside -1..1.
    static bool clipsAboveFullScale(int encoding);
};

} // namespace Orvo::Render
