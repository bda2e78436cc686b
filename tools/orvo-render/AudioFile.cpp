#include "AudioFile.h"

#include "AtomicFile.h"
#include "RenderError.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace Orvo::Render
{

namespace
{

struct SndfileCloser
{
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
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

AudioData AudioFile::read(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw RenderError("cannot read '" + path + "': no such file");
    if (std::filesystem::is_directory(path, ec))
        throw RenderError("cannot read '" + path + "': it is a folder");

    SF_INFO info{};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
    {
        if (sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT)
            throw RenderError("cannot read '" + path +
                              "': unsupported format (WAV, FLAC and AIFF are read)");
        throw RenderError("cannot read '" + path + "': " + sf_strerror(nullptr));
    }

    const auto container = containerFromMajor(info.format & SF_FORMAT_TYPEMASK);
    if (!container)
        throw RenderError("cannot read '" + path +
                          "': unsupported format (WAV, FLAC and AIFF are read)");
    if (info.channels < 1 || info.samplerate < 1)
        throw RenderError("cannot read '" + path + "': no audio channels");

    AudioData data;
    data.sampleRate = info.samplerate;
    data.container = *container;
    data.encoding = info.format & SF_FORMAT_SUBMASK;
    data.channels.assign(static_cast<size_t>(info.channels), {});
    for (auto& channel : data.channels)
        channel.reserve(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0)));

    constexpr sf_count_t kChunkFrames = 8192;
    std::vector<double> interleaved(static_cast<size_t>(kChunkFrames * info.channels));
    for (;;)
    {
        const sf_count_t got = sf_readf_double(file.get(), interleaved.data(), kChunkFrames);
        if (got <= 0)
            break;
        for (sf_count_t f = 0; f < got; ++f)
            for (int c = 0; c < info.channels; ++c)
                data.channels[size_t(c)].push_back(interleaved[size_t(f * info.channels + c)]);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        throw RenderError("cannot read '" + path + "': " + sf_strerror(file.get()));
    return data;
}

void AudioFile::write(const std::string& path, const AudioData& data)
{
    if (data.channels.empty())
        throw RenderError("cannot write '" + path + "': no channels to write");

    SF_INFO info{};
    info.samplerate = data.sampleRate;
    info.channels = static_cast<int>(data.channels.size());
    info.format = majorFormat(data.container) | encodingFor(data.container, data.encoding);
    if (!sf_format_check(&info))
        throw RenderError("cannot write '" + path + "': " + containerName(data.container) +
                          " cannot hold this sampling rate or channel count");

    AtomicFile temporary(path);
    {
        SndfileHandle file(sf_open_fd(temporary.releaseDescriptor(), SFM_WRITE, &info, SF_TRUE));
        if (!file)
            throw RenderError("cannot write '" + path + "': " + sf_strerror(nullptr));
        // Integer encodings: values beyond full scale saturate instead of
        // wrapping around to the opposite sign.
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        // The PEAK chunk of float files carries a time stamp; without it the
        // same render gives the same bytes.
        sf_command(file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

        const sf_count_t frames = data.frameCount();
        constexpr sf_count_t kChunkFrames = 8192;
        std::vector<double> interleaved(static_cast<size_t>(kChunkFrames * info.channels));
        for (sf_count_t start = 0; start < frames; start += kChunkFrames)
        {
            const sf_count_t n = std::min(kChunkFrames, frames - start);
            for (sf_count_t f = 0; f < n; ++f)
                for (int c = 0; c < info.channels; ++c)
                    interleaved[size_t(f * info.channels + c)] =
                        data.channels[size_t(c)][size_t(start + f)];
            if (sf_writef_double(file.get(), interleaved.data(), n) != n)
                throw RenderError("cannot write '" + path + "': " + sf_strerror(file.get()));
        }
        sf_write_sync(file.get());
        if (sf_error(file.get()) != SF_ERR_NO_ERROR)
            throw RenderError("cannot write '" + path + "': " + sf_strerror(file.get()));
    }
    temporary.commit();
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

int AudioFile::encodingFor(AudioContainer container, int encoding)
{
    SF_INFO probe{};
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

bool AudioFile::clipsAboveFullScale(int encoding)
{
    return encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE;
}

} // namespace Orvo::Render
