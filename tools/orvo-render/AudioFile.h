#pragma once

#include "AudioData.h"

#include <memory>
#include <optional>
#include <string>

namespace Orvo::Render
{

// Frames of sound in order, interleaved, from a file or from memory.
class FrameSource
{
public:
    virtual ~FrameSource() = default;
    // Up to `frames` frames into `interleaved` (frames * channels values);
    // fewer only at the end, 0 once everything was read. Throws RenderError.
    virtual long long read(double* interleaved, long long frames) = 0;
    // Passes over up to `frames` frames without handing them out; how many it passed (fewer
    // only at the end). By default they are read and dropped. Throws RenderError.
    virtual long long skip(long long frames);

    std::string name; // for messages
    int sampleRate = 0;
    int channels = 0;
    long long frames = 0; // as the file reports them (a WAV or AIFF file: those it holds)
    // The frames a file's header announces, where known: more than `frames` for a WAV or AIFF
    // file that ends before the sound its header announces; for FLAC the count the stream
    // announces, which reading may fall short of. Nothing for a pipe or an unknown length.
    std::optional<long long> announcedFrames;
    AudioContainer container = AudioContainer::Wav;
    int encoding = 0;

    double durationSeconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
};

// A sound file read piece by piece through libsndfile. Throws RenderError
// naming the file when it cannot be opened or read.
class AudioReader : public FrameSource
{
public:
    explicit AudioReader(const std::string& path);
    ~AudioReader() override;
    long long read(double* interleaved, long long frames) override;
    // A seek where the file allows it.
    long long skip(long long frames) override;

private:
    struct File;
    std::unique_ptr<File> file_;
};

// Frames of an AudioData held in memory.
class MemorySource : public FrameSource
{
public:
    explicit MemorySource(const AudioData& data, std::string sourceName);
    long long read(double* interleaved, long long frames) override;
    long long skip(long long frames) override;

private:
    const AudioData& data_;
    long long position_ = 0;
};

// A sound file written piece by piece into a temporary file in the
// destination folder, renamed over `path` only by commit(). Without a commit
// (a failed write, an error elsewhere) the temporary file is removed and an
// existing file at `path` is left as it was. Every failure is a RenderError
// naming `path`.
class AudioWriter
{
public:
    AudioWriter(const std::string& path, AudioContainer container, int encoding, int sampleRate,
                int channels);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    void write(const double* interleaved, long long frames);
    void commit();

    // Throws unless the container can hold this encoding, rate and channel count.
    static void check(const std::string& path, AudioContainer container, int encoding,
                      int sampleRate, int channels);

private:
    struct File;
    std::unique_ptr<File> file_;
};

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
