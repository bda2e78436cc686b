// The pieces of orvo-render that decide something on their own: the command
// line, the level figures of the summary, the choice of output encodings.

#include "AudioFile.h"
#include "RenderError.h"
#include "RenderOptions.h"
#include "SignalAnalysis.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace Orvo::RenderTest
{
namespace
{

using namespace Orvo::Render;

RenderOptions parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "orvo-render");
    return RenderOptions::parse(int(args.size()), args.data(), "/default.vst3");
}

TEST(RenderOptionsTest, ReadsEveryOptionInBothSpellings)
{
    const RenderOptions o =
        parse({"in.wav", "--block", "300", "--precision=32", "--set", "Threshold=-20",
               "--set=Slope=4", "--preset", "Parallel Compression", "out.flac", "--format", "FLAC",
               "--bundle=/b.vst3", "--quiet"});
    EXPECT_EQ(o.input, "in.wav");
    EXPECT_EQ(o.output, "out.flac");
    EXPECT_EQ(o.blockSize, 300);
    EXPECT_EQ(o.precision, 32);
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[0], (std::pair<std::string, std::string>{"Threshold", "-20"}));
    EXPECT_EQ(o.settings[1], (std::pair<std::string, std::string>{"Slope", "4"}));
    EXPECT_EQ(o.preset, "Parallel Compression");
    EXPECT_EQ(o.format, AudioContainer::Flac);
    EXPECT_EQ(o.bundle, "/b.vst3");
    EXPECT_TRUE(o.quiet);

    const RenderOptions defaults = parse({"a.wav", "b.wav"});
    EXPECT_EQ(defaults.bundle, "/default.vst3");
    EXPECT_EQ(defaults.blockSize, 512);
    EXPECT_EQ(defaults.precision, 64);
    EXPECT_FALSE(defaults.format.has_value());
    EXPECT_TRUE(parse({"--demo"}).demo);
    EXPECT_TRUE(parse({"--list"}).list);
    EXPECT_TRUE(parse({"--help", "whatever"}).help);
}

TEST(RenderOptionsTest, RefusesWhatItCannotUseWithTheReason)
{
    const struct
    {
        std::vector<const char*> args;
        const char* message;
    } table[] = {
        {{"a.wav"}, "no output file given (see --help)"},
        {{}, "no input and output files given (see --help)"},
        {{"a.wav", "b.wav", "c.wav"}, "too many file names (see --help)"},
        {{"a.wav", "b.wav", "--block"}, "--block needs a value"},
        {{"a.wav", "b.wav", "--block", "12x"},
         "--block takes a whole number from 1 to 65536, not '12x'"},
        {{"a.wav", "b.wav", "--block", "70000"},
         "--block takes a whole number from 1 to 65536, not '70000'"},
        {{"a.wav", "b.wav", "--precision", "48"}, "--precision takes 32 or 64, not '48'"},
        {{"a.wav", "b.wav", "--format", "mp3"}, "--format takes wav, flac or aiff, not 'mp3'"},
        {{"a.wav", "b.wav", "--set", "Threshold"}, "--set takes NAME=VALUE, not 'Threshold'"},
        {{"a.wav", "b.wav", "--set", "=3"}, "--set takes NAME=VALUE, not '=3'"},
        {{"a.wav", "b.wav", "--quiet=yes"}, "--quiet takes no value"},
        {{"a.wav", "b.wav", "-x"}, "unknown option '-x' (see --help)"},
        {{"--demo", "a.wav"}, "--demo takes no file names, got 'a.wav'"},
    };
    for (const auto& row : table)
    {
        try
        {
            parse(row.args);
            ADD_FAILURE() << "accepted: " << row.message;
        }
        catch (const RenderError& e)
        {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST(SignalAnalysisTest, LevelsOfKnownSignals)
{
    std::vector<double> sine(48000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / 48000.0);
    const auto levels = SignalAnalysis::levels({sine});
    EXPECT_NEAR(levels.peakDb, 20.0 * std::log10(0.5), 1e-6);
    EXPECT_NEAR(levels.rmsDb, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 1e-6);
    // The peak is over every channel.
    const auto two = SignalAnalysis::levels({sine, std::vector<double>(10, -0.9)});
    EXPECT_NEAR(two.peakDb, 20.0 * std::log10(0.9), 1e-12);
    const auto silence = SignalAnalysis::levels({std::vector<double>(100, 0.0)});
    EXPECT_EQ(silence.peakDb, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(silence.rmsDb, -std::numeric_limits<double>::infinity());
}

TEST(SignalAnalysisTest, GainReductionLeavesOutQuietWindowsAndTheMakeupGain)
{
    constexpr int kRate = 1000; // 10 samples per window
    std::vector<double> in(100), out(100);
    for (int i = 0; i < 100; ++i)
    {
        // Windows 0..4 loud, 5..9 far below the gate.
        in[std::size_t(i)] = i < 50 ? 0.5 : 1e-5;
        // 6 dB of reduction, then 12 dB of make-up on top.
        out[std::size_t(i)] = in[std::size_t(i)] * std::pow(10.0, (-6.0 + 12.0) / 20.0);
    }
    const auto gr = SignalAnalysis::gainReduction({in}, {out}, kRate, 12.0);
    ASSERT_EQ(gr.reductionDb.size(), 5u);
    EXPECT_NEAR(gr.maxDb, 6.0, 1e-9);
    EXPECT_NEAR(gr.meanDb, 6.0, 1e-9);
    EXPECT_NEAR(gr.timeSeconds[0], 0.005, 1e-12);
    // Silence out of a loud input is a reduction, not a failure.
    const auto muted =
        SignalAnalysis::gainReduction({in}, {std::vector<double>(100, 0.0)}, kRate, 0.0);
    EXPECT_GT(muted.maxDb, 100.0);
    EXPECT_TRUE(std::isfinite(muted.maxDb));
}

TEST(AudioFileTest, EncodingsFollowWhatTheContainerCanHold)
{
    const struct
    {
        AudioContainer container;
        int from;
        int expected;
    } table[] = {
        {AudioContainer::Wav, SF_FORMAT_DOUBLE, SF_FORMAT_DOUBLE},
        {AudioContainer::Wav, SF_FORMAT_PCM_16, SF_FORMAT_PCM_16},
        {AudioContainer::Aiff, SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
        {AudioContainer::Aiff, SF_FORMAT_PCM_24, SF_FORMAT_PCM_24},
        {AudioContainer::Flac, SF_FORMAT_PCM_16, SF_FORMAT_PCM_16},
        {AudioContainer::Flac, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24},
        {AudioContainer::Flac, SF_FORMAT_DOUBLE, SF_FORMAT_PCM_24},
        {AudioContainer::Flac, SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16},
        {AudioContainer::Wav, SF_FORMAT_ULAW, SF_FORMAT_ULAW},
        {AudioContainer::Flac, SF_FORMAT_ULAW, SF_FORMAT_PCM_24},
    };
    for (const auto& row : table)
        EXPECT_EQ(AudioFile::encodingFor(row.container, row.from), row.expected)
            << AudioFile::containerName(row.container) << " from " << std::hex << row.from;

    EXPECT_EQ(AudioFile::containerFromExtension("x/y.WAV"), AudioContainer::Wav);
    EXPECT_EQ(AudioFile::containerFromExtension("y.aif"), AudioContainer::Aiff);
    EXPECT_EQ(AudioFile::containerFromExtension("y.ogg"), std::nullopt);
    EXPECT_EQ(AudioFile::containerFromExtension("flac"), std::nullopt);
}

} // namespace
} // namespace Orvo::RenderTest
