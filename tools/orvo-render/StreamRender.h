#pragma once

#include "AudioFile.h"
#include "PluginHost.h"
#include "PluginSettings.h"
#include "SignalAnalysis.h"
#include "WaveformPlot.h"

#include <functional>
#include <optional>
#include <string>

namespace Orvo::Render
{

// One sound rendered through the plug-in as it streams: read, processed and
// written in pieces, so that memory is bounded by the block size and the
// channel count whatever the length. Each channel goes through its own
// instance, or a stereo pair through one instance of a stereo plug-in; with
// more than one thread allowed, the instances run on threads of their own
// while this thread reads and writes. The output does not depend on the
// number of threads.
class StreamRender
{
public:
    struct Job
    {
        FrameSource* source = nullptr;
        std::string outputPath;
        AudioContainer container = AudioContainer::Wav;
        int encoding = 0; // of the output
        int blockSize = 512;
        int precision = 64;
        int threads = 1; // at most this many threads for the channels
        // Channels each instance takes: 1, or 2 for a stereo file through the stereo plug-in
        // (the channel count a multiple of it).
        int channelsPerInstance = 1;
        double makeupDb = 0.0; // taken out of the gain reduction
        bool plot = false;     // gather the envelopes of channel 1 for --plot
        // A source that ends before the frames its header announces is rendered as far as it
        // goes (Result::announcedFrames says so) instead of refused.
        bool allowShort = false;
        // Frames done so far (of every channel together), now and then.
        std::function<void(long long)> progress;
    };

    struct Result
    {
        long long frames = 0;
        SignalAnalysis::Levels input, output;
        SignalAnalysis::GainReduction reduction;
        std::optional<WaveformEnvelope> inputEnvelope, outputEnvelope; // with Job::plot
        double seconds = 0.0; // wall time of reading, processing and writing
        // With Job::allowShort, what the header announced when the source ended before it.
        std::optional<long long> announcedFrames;
    };

    // "ends after FOUND frames (S s) of the ANNOUNCED (S s) its header announces".
    static std::string shortfallText(const FrameSource& source, long long found);

    // Samples per piece, of all channels together: a piece is a whole
    // number of blocks of about this many samples over the channel count.
    static constexpr long long kPieceSamples = 131072;

    // Throws RenderError; the output file then is not touched. A source that ends before
    // what its header announces is refused unless Job::allowShort: before anything is
    // rendered when the file shows it at once (WAV, AIFF), else when its end comes (FLAC).
    static Result run(PluginHost& host, const PluginSettings& settings, const Job& job);
};

} // namespace Orvo::Render
