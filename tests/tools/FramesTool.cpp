// orvo-frames: the real-host checks' exact handling of sound files, where sox would not do (it
// reads float samples into integers and back, which moves some of them by a unit in the last
// place):
//   orvo-frames join OUT.wav FRAMES IN.wav...   the first channel of each IN, in order, as the
//                                                channels of OUT (32-bit float), cut or padded
//                                                with silence to FRAMES frames
//   orvo-frames same A.wav B.wav                 exit 0 when both hold the same samples, bit for
//                                                bit; prints how many frames and how many differ
// Exit status 2 for a file that cannot be read or written.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

namespace
{

struct Sound
{
    int rate = 0;
    int channels = 0;
    std::vector<float> frames; // interleaved
};

bool read(const char* path, Sound& sound)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (file == nullptr)
    {
        std::fprintf(stderr, "orvo-frames: cannot read '%s': %s\n", path, sf_strerror(nullptr));
        return false;
    }
    // Float files are read as they are stored.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.frames.assign(std::size_t(info.frames) * std::size_t(info.channels), 0.0f);
    const sf_count_t got = sf_readf_float(file, sound.frames.data(), info.frames);
    sf_close(file);
    sound.frames.resize(std::size_t(got) * std::size_t(info.channels));
    return true;
}

int join(const char* out, long frames, int count, char** inputs)
{
    std::vector<Sound> sounds(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!read(inputs[i], sounds[std::size_t(i)]))
            return 2;
    const std::size_t channels = sounds.size();
    std::vector<float> joined(std::size_t(frames) * channels, 0.0f);
    for (std::size_t c = 0; c < channels; ++c)
    {
        const Sound& s = sounds[c];
        const std::size_t available = s.frames.size() / std::size_t(s.channels);
        for (std::size_t f = 0; f < std::size_t(frames) && f < available; ++f)
            joined[f * channels + c] = s.frames[f * std::size_t(s.channels)];
    }
    SF_INFO info{};
    info.samplerate = sounds[0].rate;
    info.channels = int(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(out, SFM_WRITE, &info);
    if (file == nullptr)
    {
        std::fprintf(stderr, "orvo-frames: cannot write '%s'\n", out);
        return 2;
    }
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    const sf_count_t written = sf_writef_float(file, joined.data(), frames);
    sf_close(file);
    return written == frames ? 0 : 2;
}

int same(const char* a, const char* b)
{
    Sound x;
    Sound y;
    if (!read(a, x) || !read(b, y))
        return 2;
    if (x.channels != y.channels || x.frames.size() != y.frames.size())
    {
        std::printf("%d channel(s) of %zu frames against %d of %zu\n", x.channels,
                    x.frames.size() / std::size_t(std::max(x.channels, 1)), y.channels,
                    y.frames.size() / std::size_t(std::max(y.channels, 1)));
        return 1;
    }
    std::size_t differing = 0;
    const std::size_t channels = std::size_t(x.channels);
    for (std::size_t f = 0; f < x.frames.size() / channels; ++f)
        if (std::memcmp(&x.frames[f * channels], &y.frames[f * channels],
                        channels * sizeof(float)) != 0)
            ++differing;
    std::printf("%zu frames, %zu differ\n", x.frames.size() / channels, differing);
    return differing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "join") == 0)
    {
        char* end = nullptr;
        const long frames = std::strtol(argv[3], &end, 10);
        if (*end == '\0' && frames > 0)
            return join(argv[2], frames, argc - 4, argv + 4);
    }
    if (argc == 4 && std::strcmp(argv[1], "same") == 0)
        return same(argv[2], argv[3]);
    std::fprintf(stderr, "usage: orvo-frames join OUT.wav FRAMES IN.wav...\n"
                         "       orvo-frames same A.wav B.wav\n");
    return 2;
}
