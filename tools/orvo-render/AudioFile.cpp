/*
 * Reads and writes WAV, FLAC and AIFF through libsndfile, with sound passed along as interleaved
 * doubles. A source, either an open file or sound already in memory, hands out blocks of frames
 * and keeps its own position; the writer encodes such blocks into a temporary file that replaces
 * the destination at commit. The whole-file read and write are loops over these pieces in blocks
 * of 8192 frames. A writer must be committed after its last block, otherwise its output is
 * discarded. Failures detected here are thrown as RenderError with the path in the message.
 */
#include "AudioFile.h"

#include "AtomicFile.h"
#include "HeaderLength.h"
#include "RenderError.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Orvo::Render
{

namespace
{

struct SndfileCloser
{
    // The result of sf_close is dropped here, so a close whose failure matters has to be made by
    // hand, as AudioWriter::commit does.
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

int majorFormat(AudioContainer container)
{
    switch (container)
    {
    case AudioContainer::Wav:
        return SF_FORMAT_WAV;
    case AudioContainer::Flac:
        return SF_FORMAT_FLAC;
    case AudioContainer::Aiff:
        return SF_FORMAT_AIFF;
    }
    return SF_FORMAT_WAV;
}

// WAVEX and RF64 count as plain WAV, so sound read from either is written back with the ordinary
// WAV major format. Other types libsndfile can open give nullopt.
std::optional<AudioContainer> containerFromMajor(int major)
{
    switch (major)
    {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return AudioContainer::Wav;
    case SF_FORMAT_FLAC:
        return AudioContainer::Flac;
    case SF_FORMAT_AIFF:
        return AudioContainer::Aiff;
    default:
        return std::nullopt;
    }
}

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

struct AudioReader::File
{
    SndfileHandle handle;
};

AudioReader::AudioReader(const std::string& path) : file_(std::make_unique<File>())
{
    name = path;
    // With an error code the filesystem calls do not throw; a path that cannot be examined then
    // counts as not existing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw RenderError("cannot read '" + path + "': no such file");
    if (std::filesystem::is_directory(path, ec))
        throw RenderError("cannot read '" + path + "': it is a folder");

    SF_INFO info{};
    file_->handle.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!file_->handle)
    {
        // No handle exists after a failed open, so the reason is asked for with a null one.
        if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
            throw RenderError("cannot read '" + path +
                              "': unsupported format (WAV, FLAC and AIFF are read)");
        throw RenderError("cannot read '" + path + "': " + sf_strerror(nullptr));
    }

    // info.format packs the container and the sample encoding into one integer, and the two masks
    // separate them. libsndfile opens more containers than the three supported, hence this second
    // check after a successful open.
    const auto major = containerFromMajor(info.format & SF_FORMAT_TYPEMASK);
    if (!major)
        throw RenderError("cannot read '" + path +
                          "': unsupported format (WAV, FLAC and AIFF are read)");
    if (info.channels < 1 || info.samplerate < 1)
        throw RenderError("cannot read '" + path + "': no audio channels");
    sampleRate = info.samplerate;
    channels = info.channels;
    frames = std::max<sf_count_t>(info.frames, 0);
    container = *major;
    encoding = info.format & SF_FORMAT_SUBMASK;
    // A FLAC stream of unknown length reports the largest count there is.
    if (std::filesystem::is_regular_file(path, ec) && info.frames != SF_COUNT_MAX)
        announcedFrames = std::max(frames, HeaderLength::announcedBeyondEnd(path).value_or(0));
}

AudioReader::~AudioReader() = default;

// Returns frames, not samples, so the buffer must hold count * channels doubles. Fewer than count
// means the end was reached.
long long AudioReader::read(double* interleaved, long long count)
{
    long long done = 0;
    while (done < count)
    {
        const sf_count_t got =
            sf_readf_double(file_->handle.get(), interleaved + done * channels, count - done);
        if (got <= 0)
            break;
        done += got;
    }
    // Checked after the loop because a decoding error also ends it with a short count, which would
    // otherwise pass for the end of the file.
    if (sf_error(file_->handle.get()) != SF_ERR_NO_ERROR)
        throw RenderError("cannot read '" + name + "': " + sf_strerror(file_->handle.get()));
    return done;
}

// Skips by reading and discarding, for sources that cannot seek. For 10000 frames the blocks are
// 4096, 4096 and 1808; the result is smaller than count when the source ends first.
long long FrameSource::skip(long long count)
{
    std::vector<double> scratch(std::size_t(4096) * std::size_t(std::max(channels, 1)));
    long long done = 0;
    while (done < count)
    {
        const long long got = read(scratch.data(), std::min<long long>(4096, count - done));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

long long AudioReader::skip(long long count)
{
    if (count <= 0)
        return 0;
    // Seeking by 0 from the current position only asks where the reader is; a negative answer
    // means the file cannot seek.
    const sf_count_t before = sf_seek(file_->handle.get(), 0, SEEK_CUR);
    if (before >= 0)
    {
        // Stops at the end: at frame 900 of 1000, skipping 200 goes to 1000 and returns 100.
        const sf_count_t target = std::min<sf_count_t>(before + count, frames);
        if (sf_seek(file_->handle.get(), target, SEEK_SET) == target)
            return target - before;
    }
    return FrameSource::skip(count);
}

MemorySource::MemorySource(const AudioData& data, std::string sourceName) : data_(data)
{
    name = std::move(sourceName);
    sampleRate = data.sampleRate;
    channels = int(data.channels.size());
    frames = data.frameCount();
    announcedFrames = frames;
    container = data.container;
    encoding = data.encoding;
}

long long MemorySource::read(double* interleaved, long long count)
{
    // At the end n is 0, which callers take as the end of the sound. The frame count is that of
    // channel 0, so the other channels must be at least as long.
    const long long n = std::min(count, frames - position_);
    for (long long f = 0; f < n; ++f)
        for (int c = 0; c < channels; ++c)
            interleaved[f * channels + c] = data_.channels[size_t(c)][size_t(position_ + f)];
    position_ += n;
    return n;
}

long long MemorySource::skip(long long count)
{
    // The lower bound of 0 keeps a negative count from moving the position backwards.
    const long long n = std::max(0LL, std::min(count, frames - position_));
    position_ += n;
    return n;
}

namespace
{

// libsndfile's text for a failed write, without its "System error : "
// heading and closing full stop.
std::string writeError(SNDFILE* file)
{
    // "System error : No space left on device." becomes "No space left on device", which fits
    // after the path in the caller's message.
    std::string text = sf_strerror(file);
    const std::string heading = "System error : ";
    if (text.rfind(heading, 0) == 0)
        text.erase(0, heading.size());
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

// Members are destroyed in reverse order, so the handle closes before the temporary file goes. The
// temporary is optional because it is made only once the format has been accepted.
struct AudioWriter::File
{
    std::string path;
    std::optional<AtomicFile> temporary;
    SndfileHandle handle;
};

// Needs no file, so settings can be refused before anything is written. It tests the encoding that
// encodingFor settles on, not the one asked for.
void AudioWriter::check(const std::string& path, AudioContainer container, int encoding,
                        int sampleRate, int channels)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = majorFormat(container) | AudioFile::encodingFor(container, encoding);
    if (channels < 1)
        throw RenderError("cannot write '" + path + "': no channels to write");
    if (!sf_format_check(&info))
        throw RenderError("cannot write '" + path + "': " + AudioFile::containerName(container) +
                          " cannot hold this sampling rate or channel count");
}

AudioWriter::AudioWriter(const std::string& path, AudioContainer container, int encoding,
                         int sampleRate, int channels)
    : file_(std::make_unique<File>())
{
    // Must come before the temporary file is made, so that refused settings leave nothing on disk.
    check(path, container, encoding, sampleRate, channels);
    file_->path = path;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = majorFormat(container) | AudioFile::encodingFor(container, encoding);
    file_->temporary.emplace(path);
    // libsndfile gets a duplicate descriptor and, through SF_TRUE, closes it itself; the
    // AtomicFile keeps its own, which holds the lock.
    file_->handle.reset(
        sf_open_fd(file_->temporary->releaseDescriptor(), SFM_WRITE, &info, SF_TRUE));
    if (!file_->handle)
        throw RenderError("cannot write '" + path + "': " + sf_strerror(nullptr));
    // Integer encodings: values beyond full scale saturate instead of
    // wrapping around to the opposite sign.
    sf_command(file_->handle.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk of float files carries a time stamp; without it the
    // same render gives the same bytes.
    sf_command(file_->handle.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

AudioWriter::~AudioWriter()
{
    // Closed before the temporary file is removed.
    file_->handle.reset();
}

void AudioWriter::write(const double* interleaved, long long frames)
{
    if (frames <= 0)
        return;
    if (sf_writef_double(file_->handle.get(), interleaved, frames) != frames)
        throw RenderError("cannot write '" + file_->path + "': " + writeError(file_->handle.get()));
}

// The order matters: flush, check, close, then rename. A failure at an earlier step throws before
// the rename, so an existing destination stays as it was. The handle is gone afterwards, so
// nothing more can be written.
void AudioWriter::commit()
{
    sf_write_sync(file_->handle.get());
    if (sf_error(file_->handle.get()) != SF_ERR_NO_ERROR)
        throw RenderError("cannot write '" + file_->path + "': " + writeError(file_->handle.get()));
    // Closing writes the final header and may still fail.
    const int closed = sf_close(file_->handle.release());
    // The handle no longer exists, so the text comes from the returned error number.
    if (closed != 0)
        throw RenderError("cannot write '" + file_->path + "': " + sf_error_number(closed));
    file_->temporary->commit();
}

AudioData AudioFile::read(const std::string& path)
{
    AudioReader reader(path);
    AudioData data;
    data.sampleRate = reader.sampleRate;
    data.container = reader.container;
    data.encoding = reader.encoding;
    data.channels.assign(static_cast<size_t>(reader.channels), {});
    // The reader's frame count only sizes the reservation; the final length is the number of
    // frames actually decoded.
    for (auto& channel : data.channels)
        channel.reserve(static_cast<size_t>(reader.frames));

    constexpr long long kChunkFrames = 8192;
    std::vector<double> interleaved(static_cast<size_t>(kChunkFrames * reader.channels));
    for (;;)
    {
        const long long got = reader.read(interleaved.data(), kChunkFrames);
        if (got <= 0)
            break;
        // Splits the block into channels: in stereo, frame 2 of channel 1 is at index 2 * 2 + 1 =
        // 5.
        for (long long f = 0; f < got; ++f)
            for (int c = 0; c < reader.channels; ++c)
                data.channels[size_t(c)].push_back(interleaved[size_t(f * reader.channels + c)]);
    }
    return data;
}

void AudioFile::write(const std::string& path, const AudioData& data)
{
    if (data.channels.empty())
        throw RenderError("cannot write '" + path + "': no channels to write");
    AudioWriter writer(path, data.container, data.encoding, data.sampleRate,
                       int(data.channels.size()));
    MemorySource source(data, path);
    constexpr long long kChunkFrames = 8192;
    std::vector<double> interleaved(static_cast<size_t>(kChunkFrames) * data.channels.size());
    for (;;)
    {
        const long long n = source.read(interleaved.data(), kChunkFrames);
        if (n <= 0)
            break;
        writer.write(interleaved.data(), n);
    }
    // Reached only when every block was written; an exception before it leaves the destination
    // untouched.
    writer.commit();
}

std::optional<AudioContainer> AudioFile::containerFromName(const std::string& name)
{
    const std::string n = lower(name);
    if (n == "wav")
        return AudioContainer::Wav;
    if (n == "flac")
        return AudioContainer::Flac;
    if (n == "aiff" || n == "aif")
        return AudioContainer::Aiff;
    return std::nullopt;
}

std::optional<AudioContainer> AudioFile::containerFromExtension(const std::string& path)
{
    // The extension includes its dot, which substr(1) removes: "song.WAV" gives "WAV", matched
    // without regard to case. A name ending in a bare dot leaves an empty string and so nullopt.
    std::string ext = std::filesystem::path(path).extension().string();
    if (ext.empty())
        return std::nullopt;
    return containerFromName(ext.substr(1));
}

const char* AudioFile::containerName(AudioContainer container)
{
    switch (container)
    {
    case AudioContainer::Wav:
        return "WAV";
    case AudioContainer::Flac:
        return "FLAC";
    case AudioContainer::Aiff:
        return "AIFF";
    }
    return "WAV";
}

// Keeps the encoding if the container can hold it, otherwise picks a PCM one. SF_FORMAT_DOUBLE
// stays as it is in WAV but becomes 24-bit in FLAC; unsigned 8-bit becomes 16-bit in FLAC. An
// encoding of 0 means none was given and yields 24-bit.
int AudioFile::encodingFor(AudioContainer container, int encoding)
{
    SF_INFO probe{};
    // An ordinary rate and a single channel, so the probe's answer depends on container and
    // encoding alone; the real rate and channel count are tested in AudioWriter::check.
    probe.samplerate = 44100;
    probe.channels = 1;
    probe.format = majorFormat(container) | encoding;
    if (encoding != 0 && sf_format_check(&probe))
        return encoding;
    // FLAC holds integers only; 24 bits keep a float source's detail best.
    if (container == AudioContainer::Flac)
        return encoding == SF_FORMAT_PCM_S8 || encoding == SF_FORMAT_PCM_U8 ? SF_FORMAT_PCM_16
                                                                            : SF_FORMAT_PCM_24;
    // Compressed or unusual encodings (u-law, ADPCM, ...) become 24-bit PCM.
    return SF_FORMAT_PCM_24;
}

// Pass the encoding that will be written, after encodingFor: a double source bound for FLAC clips,
// though SF_FORMAT_DOUBLE itself gives false.
bool AudioFile::clipsAboveFullScale(int encoding)
{
    return encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE;
}

} // namespace Orvo::Render
