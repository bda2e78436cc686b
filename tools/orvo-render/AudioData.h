#pragma once

#include <vector>

namespace Orvo::Render
{

// The three containers orvo-render reads and writes.
enum class AudioContainer
{
    Wav,
    Flac,
    Aiff
};

// A whole sound file in memory, one vector of doubles per channel.
struct AudioData
{
    int sampleRate = 0;
    AudioContainer container = AudioContainer::Wav;
    int encoding = 0; // libsndfile subtype (SF_FORMAT_PCM_16, SF_FORMAT_DOUBLE, ...)
    std::vector<std::vector<double>> channels;

    long long frameCount() const
    {
        return channels.empty() ? 0 : static_cast<long long>(channels[0].size());
    }
    double durationSeconds() const
    {
        return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0;
    }
};

} // namespace Orvo::Render
