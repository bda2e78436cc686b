// orvo-render --editor after a render: the gain-reduction meter as it stood at the end of the
// render, and at 0 without audio; everything else of the picture as without audio.
#include "EditorPictures.h"
#include "RenderRun.h"
#include "ScratchFolder.h"

#include "AudioFile.h"
#include "platform/graphics/EditorSnapshot.h"
#include "platform/graphics/PngCodec.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace Orvo::RenderTest
{
namespace
{

using Render::AudioData;
using Render::AudioFile;

constexpr int kRate = 44100;

// A 220 Hz sine of `loudSeconds` at -6 dBFS, then `silentSeconds` of silence.
AudioData sine(double loudSeconds, double silentSeconds = 0.0)
{
    AudioData data;
    data.sampleRate = kRate;
    data.container = Render::AudioContainer::Wav;
    data.encoding = SF_FORMAT_FLOAT;
    const int loud = int(loudSeconds * kRate);
    std::vector<double> x(std::size_t(loud + int(silentSeconds * kRate)), 0.0);
    for (int i = 0; i < loud; ++i)
        x[std::size_t(i)] = 0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * i / kRate);
    data.channels.push_back(std::move(x));
    return data;
}

// Threshold -30 dB at slope 4: the sine is held down by about 16 dB.
const std::vector<std::string> kSettings{"--set", "Threshold=-30", "--set", "Slope=4"};

// The picture the plugin object draws with these settings and nothing processed: the meter at 0.
RgbaImage restingPicture(double scale)
{
    std::unique_ptr<OrvoVedidizOredevodur> plug(makePlug(IPlugInstanceInfo{}));
    plug->restorePreset(0);
    plug->getParam(OrvoVedidizOredevodur::kThreshold)->set(-30.0);
    plug->getParam(OrvoVedidizOredevodur::kSlope)->set(4.0);
    return renderEditor(*plug, scale);
}

// The same for the stereo plugin: its editor, with its title.
RgbaImage stereoRestingPicture()
{
    std::unique_ptr<OrvoVedidizOredevodurStereo> plug(makeStereoPlug(IPlugInstanceInfo{}));
    plug->restorePreset(0);
    plug->getParam(OrvoVedidizOredevodurStereo::kThreshold)->set(-30.0);
    plug->getParam(OrvoVedidizOredevodurStereo::kSlope)->set(4.0);
    return renderEditor(*plug, 1.0);
}

RgbaImage editorAfter(const ScratchFolder& folder, const AudioData* audio,
                      std::vector<std::string> extra = {})
{
    std::vector<std::string> args;
    if (audio != nullptr)
    {
        AudioFile::write(folder.file("in.wav"), *audio);
        args = {folder.file("in.wav"), folder.file("out.wav"), "--quiet"};
    }
    args.insert(args.end(), {"--editor", folder.file("editor.png")});
    args.insert(args.end(), kSettings.begin(), kSettings.end());
    args.insert(args.end(), extra.begin(), extra.end());
    const RenderRun run = RenderRun::run(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return readPngFile(folder.file("editor.png"));
}

IRect scaledRect(const IRect& r, double scale)
{
    return {int(std::floor(r.L * scale)), int(std::floor(r.T * scale)), int(std::ceil(r.R * scale)),
            int(std::ceil(r.B * scale))};
}

struct LoudCase
{
    const char* name;
    const char* precision;
    double scale;
};

class RenderEditorMeterTest : public ::testing::TestWithParam<LoudCase>
{
};

TEST_P(RenderEditorMeterTest, AfterALoudRenderTheMeterShowsItsEndAndNothingElseDiffers)
{
    const double scale = GetParam().scale;
    const std::vector<std::string> extra{"--precision", GetParam().precision, "--scale",
                                         std::to_string(scale)};
    ScratchFolder loud, none;
    const AudioData audio = sine(3.0);
    const RgbaImage afterAudio = editorAfter(loud, &audio, extra);
    const RgbaImage withoutAudio = editorAfter(none, nullptr, extra);
    ASSERT_EQ(afterAudio.width(), int(std::lround(1055 * scale)));

    // Without audio: the resting picture, byte for byte.
    EXPECT_TRUE(withoutAudio == restingPicture(scale));
    const IRect meter = scaledRect(meterRect(), scale);
    ASSERT_FALSE(meter.empty());
    EXPECT_EQ(differingPixels(afterAudio, withoutAudio, meter, false), 0)
        << "only the meter shows the render";
    EXPECT_GT(differingPixels(afterAudio, withoutAudio, meter, true), 100);

    // The bar reaches past 12 dB and stops short of 20: the sine's reduction is about 16 dB.
    // The track runs from 0 dB at x 600 to -24 dB at x 1030; its middle row is y 11.
    const auto at = [&](double db)
    { return afterAudio.pixel(int((600 + 430 * db / 24.0 + 0.5) * scale), int(11 * scale)); };
    const auto restingAt = [&](double db)
    { return withoutAudio.pixel(int((600 + 430 * db / 24.0 + 0.5) * scale), int(11 * scale)); };
    EXPECT_GT(at(12.0).R, 200) << "the knobs' orange";
    EXPECT_LT(at(12.0).B, 80);
    EXPECT_TRUE(at(20.0) == restingAt(20.0));
}

INSTANTIATE_TEST_SUITE_P(Renders, RenderEditorMeterTest,
                         ::testing::Values(LoudCase{"Doubles", "64", 1.0},
                                           LoudCase{"FloatsAtScaleTwo", "32", 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RestingCase
{
    const char* name;
    double loudSeconds;
    double silentSeconds;
    std::vector<std::string> extra;
};

class RenderEditorRestingMeterTest : public ::testing::TestWithParam<RestingCase>
{
};

// Renders whose end leaves nothing on the meter: the same picture as without audio.
TEST_P(RenderEditorRestingMeterTest, TheMeterIsAtZeroWhenTheRenderEndsWithout)
{
    ScratchFolder folder;
    const AudioData audio = sine(GetParam().loudSeconds, GetParam().silentSeconds);
    const RgbaImage picture = editorAfter(folder, &audio, GetParam().extra);
    EXPECT_TRUE(picture == restingPicture(1.0));
}

INSTANTIATE_TEST_SUITE_P(Renders, RenderEditorRestingMeterTest,
                         ::testing::Values(
                             // The bar falls in 300 ms, the peak mark a second and 300 ms later.
                             RestingCase{"EndingInSilence", 2.0, 1.5, {}},
                             RestingCase{"Bypassed", 3.0, 0.0, {"--set", "Bypass=on"}},
                             RestingCase{"OfSilence", 0.0, 1.0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The meter of the last input when several are rendered.
TEST(RenderEditorMeter, SeveralInputsShowTheLastOne)
{
    ScratchFolder folder;
    AudioFile::write(folder.file("a.wav"), sine(2.0));
    AudioFile::write(folder.file("b.wav"), sine(0.5, 2.0));
    std::vector<std::string> args{
        folder.file("a.wav"), folder.file("b.wav"),     "--out-dir", folder.file("out"), "--quiet",
        "--editor",           folder.file("editor.png")};
    args.insert(args.end(), kSettings.begin(), kSettings.end());
    const RenderRun run = RenderRun::run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(readPngFile(folder.file("editor.png")) == restingPicture(1.0))
        << "b.wav ends in silence";
}

// A stereo file, silent on the left and loud on the right: rendered linked, the picture is the
// stereo plugin's editor, whose meter shows the one gain both channels got (set by the right);
// rendered --unlinked, the mono plugin's, whose meter follows the first channel, silent.
TEST(RenderEditorMeter, AStereoRenderShowsTheStereoEditorWithTheMeterOfTheLinkedGain)
{
    AudioData audio = sine(3.0);
    audio.channels.insert(audio.channels.begin(),
                          std::vector<double>(audio.channels[0].size(), 0.0));
    ScratchFolder linked, unlinked;
    const RgbaImage stereo = editorAfter(linked, &audio);
    const RgbaImage resting = stereoRestingPicture();
    const IRect meter = meterRect();
    EXPECT_EQ(differingPixels(stereo, resting, meter, false), 0) << "the stereo editor";
    EXPECT_GT(differingPixels(stereo, resting, meter, true), 100);
    const auto at = [&](double db) { return stereo.pixel(int(600 + 430 * db / 24.0 + 0.5), 11); };
    EXPECT_GT(at(12.0).R, 200) << "the knobs' orange";
    EXPECT_TRUE(at(20.0) == resting.pixel(int(600 + 430 * 20.0 / 24.0 + 0.5), 11));

    EXPECT_TRUE(editorAfter(unlinked, &audio, {"--unlinked"}) == restingPicture(1.0));
}

// The stereo bundle, beside the mono one of this build.
std::string stereoBundle()
{
    const std::string mono = ORVO_BUNDLE_PATH;
    return mono.substr(0, mono.size() - std::string(".vst3").size()) + "Stereo.vst3";
}

// With the stereo bundle named, the picture is its own editor: without audio the stereo
// plugin's at rest (STEREO beside the title), the same as after a stereo render that ends in
// silence, and not the mono plugin's; after a mono file through it, the stereo editor with the
// meter the mono render gives.
TEST(RenderEditorMeter, TheStereoBundleDrawsItsOwnEditor)
{
    const std::vector<std::string> throughStereo{"--bundle", stereoBundle()};
    ScratchFolder none, quietStereo, loudMono, loudMonoThroughStereo;
    const RgbaImage withoutAudio = editorAfter(none, nullptr, throughStereo);
    EXPECT_TRUE(withoutAudio == stereoRestingPicture());
    EXPECT_FALSE(withoutAudio == restingPicture(1.0));
    AudioData endingInSilence = sine(0.5, 2.0);
    endingInSilence.channels.push_back(endingInSilence.channels[0]);
    EXPECT_TRUE(editorAfter(quietStereo, &endingInSilence) == withoutAudio);

    const AudioData loud = sine(3.0);
    const RgbaImage mono = editorAfter(loudMono, &loud);
    const RgbaImage stereo = editorAfter(loudMonoThroughStereo, &loud, throughStereo);
    const IRect meter = meterRect();
    EXPECT_EQ(differingPixels(stereo, withoutAudio, meter, false), 0) << "the stereo editor";
    EXPECT_EQ(differingPixels(stereo, mono, meter, true), 0) << "the mono render's meter";
    EXPECT_GT(differingPixels(stereo, withoutAudio, meter, true), 100);
}

} // namespace
} // namespace Orvo::RenderTest
