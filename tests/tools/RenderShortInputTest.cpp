// orvo-render on files that end before the length their header announces (a download or copy
// cut off): refused with the frames found and announced, or rendered as far as they go with
// --allow-short; and headers of streaming writers that announce no length at all.
#include "RenderRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvo::RenderTest
{
namespace
{

constexpr int kRate = 48000;
constexpr sf_count_t kFrames = 2 * kRate;

// Two seconds of a sine in `format`, through libsndfile.
void writeTwoSeconds(const std::string& path, int format, int channels)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<double> x(std::size_t(kFrames * channels));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * std::sin(0.01 * double(i));
    ASSERT_EQ(sf_writef_double(file, x.data(), kFrames), kFrames);
    sf_close(file);
}

// The frames libsndfile reads out of the file to its end.
sf_count_t framesRead(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return -1;
    std::vector<double> scratch(std::size_t(4096 * info.channels));
    sf_count_t total = 0;
    for (sf_count_t got; (got = sf_readf_double(file, scratch.data(), 4096)) > 0;)
        total += got;
    sf_close(file);
    return total;
}

// Sets the size of the WAV file's data chunk.
void setDataSize(const std::string& path, std::uint32_t size)
{
    std::string bytes = readText(path);
    const auto at = bytes.find("data");
    ASSERT_NE(at, std::string::npos);
    for (int k = 0; k < 4; ++k)
        bytes[at + 4 + std::size_t(k)] = char((size >> (8 * k)) & 0xFF);
    writeText(path, bytes);
}

struct CutCase
{
    const char* name;
    const char* file;
    int format;
    int channels;
};

class RenderShortInputTest : public ::testing::TestWithParam<CutCase>
{
};

// Two seconds cut to half the file's bytes: the header of two seconds over about one second of
// sound, less the header's own bytes, its last frame in part.
TEST_P(RenderShortInputTest, ACutOffFileFailsNamingTheFramesFoundAndAnnouncedUnlessAllowed)
{
    const CutCase& c = GetParam();
    ScratchFolder folder;
    const std::string in = folder.file(c.file);
    writeTwoSeconds(in, c.format, c.channels);
    std::filesystem::resize_file(in, std::filesystem::file_size(in) / 2);
    const sf_count_t found = framesRead(in);
    ASSERT_GT(found, kFrames / 4);
    ASSERT_LT(found, kFrames * 3 / 5);
    char figures[128];
    std::snprintf(figures, sizeof figures,
                  "ends after %lld frames (%.2f s) of the 96000 (2.00 s) its header announces",
                  (long long)found, double(found) / kRate);

    const RenderRun refused = RenderRun::run({in, folder.file("out.wav"), "--quiet"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "orvo-render: cannot render '" + in + "': it " + figures +
                               "; cut off? (--allow-short renders the frames it holds)\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{c.file}) << "nothing written";

    const RenderRun allowed =
        RenderRun::run({in, folder.file("out.wav"), "--quiet", "--allow-short"});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
    EXPECT_EQ(allowed.err, "orvo-render: warning: '" + in + "' " + figures + "; rendered the " +
                               std::to_string(found) + " it holds\n");
    EXPECT_EQ(framesRead(folder.file("out.wav")), found);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RenderShortInputTest,
    ::testing::Values(CutCase{"Wav16Mono", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
                      CutCase{"WavFloatStereo", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
                      CutCase{"WavExtensible24", "in.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2},
                      CutCase{"Rf64", "in.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1},
                      CutCase{"Aiff16Stereo", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2},
                      CutCase{"AifcFloat", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1},
                      // FLAC announces its length in the stream, and reading falls short.
                      CutCase{"Flac16", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Whole files whose header gives no length, as streaming writers leave it (0xFFFFFFFF, and
// SoX's 0x7FFFF000, when they cannot go back to write it): every frame rendered, no warning.
TEST(RenderShortInput, AHeaderWithoutALengthIsNoCutOffFile)
{
    for (const std::uint32_t placeholder : {0xFFFFFFFFu, 0x7FFFF000u})
    {
        ScratchFolder folder;
        writeTwoSeconds(folder.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
        setDataSize(folder.file("in.wav"), placeholder);
        ASSERT_EQ(framesRead(folder.file("in.wav")), kFrames);
        const RenderRun run =
            RenderRun::run({folder.file("in.wav"), folder.file("out.wav"), "--quiet"});
        EXPECT_EQ(run.exitCode, 0) << placeholder;
        EXPECT_EQ(run.err, "") << placeholder;
        EXPECT_EQ(framesRead(folder.file("out.wav")), kFrames) << placeholder;
    }
}

} // namespace
} // namespace Orvo::RenderTest
