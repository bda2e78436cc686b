// orvo-render run as a user runs it: on generated files, compared with the
// plugin object driven directly, and on the inputs that must be refused.

#include "EditorPictures.h"
#include "RenderRun.h"
#include "ScratchFolder.h"

#include "AudioFile.h"
#include "platform/graphics/PngCodec.h"
#include "platform/iplug/DenormalGuard.h"
#include "platform/iplug/IParam.h"
#include "plugin/MakePlug.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numbers>
#include <random>

namespace Orvo::RenderTest
{
namespace
{

using Render::AudioContainer;
using Render::AudioData;
using Render::AudioFile;

// The tests that render write generated input into a scratch folder, run the program on it with
// RenderRun, and then check the exit status, both output streams and the files left behind.
// Expected samples come from renderDirectChannels, which drives the plugin object through the same
// steps as the program, in the same order. Results are compared with no tolerance, so exactness
// inputs are stored as doubles and a step missing on either side shows up as a differing sample.
// Refusal tests compare the folder's entries before and after, so a leftover file counts as a
// failure.
constexpr unsigned kRandomState = 4242u;

// Sines at changing levels, noise bursts and silence: every part of the
// compressor's curve is visited, above and below the thresholds used here.
std::vector<double> testSignal(int sampleRate, double seconds, unsigned state = kRandomState)
{
    // The generator starts from the given state on each call, so equal arguments give equal
    // samples. Different states change only the noise bursts: the sine and its level are the same
    // for all of them.
    std::mt19937 random(state);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    // The fraction of a sample is cut off, not rounded: 2.5 s at 44100 Hz gives 110250 samples.
    const int n = int(seconds * sampleRate);
    std::vector<double> x(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
    {
        const double t = double(i) / sampleRate;
        // The level swings between -45 and +3 dB 0.7 times a second. It starts at -45 + 48 * 0.5 =
        // -21 dB and first peaks after about 0.36 s. At +3 dB the amplitude is about 1.41, past
        // full scale, which a file of doubles stores unclipped.
        const double levelDb =
            -45.0 + 48.0 * (0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 0.7 * t));
        const double amplitude = std::pow(10.0, levelDb / 20.0);
        double v = amplitude * std::sin(2.0 * std::numbers::pi * 330.0 * t);
        // Noise fills the first 50 ms of every 400 ms, added at a fixed 0.8 whatever the sine's
        // level, so sudden loud onsets also fall on quiet stretches.
        if (std::fmod(t, 0.4) < 0.05)
            v += 0.8 * noise(random);
        // The last 100 ms of every 1.1 s are silent. This comes after the noise so that silence
        // wins where both apply, as from 3.2 s to 3.25 s in the longer signals.
        if (std::fmod(t, 1.1) > 1.0)
            v = 0.0;
        x[std::size_t(i)] = v;
    }
    return x;
}

// The double encoding keeps the samples bit for bit through the file, which the exact comparisons
// depend on. Callers push more channels onto the result for stereo files, or change the encoding
// when they need an integer source.
AudioData monoDouble(const std::vector<double>& x, int sampleRate)
{
    AudioData data;
    data.sampleRate = sampleRate;
    data.container = AudioContainer::Wav;
    data.encoding = SF_FORMAT_DOUBLE;
    data.channels.push_back(x);
    return data;
}

// One setting in the two forms the tests need: renderDirectChannels finds the parameter by index,
// while the command line gets name=value. Index and name must mean the same parameter, or the two
// renders are set up differently.
struct Setting
{
    int index; // plugin parameter index
    const char* name;
    // Kept as text so that the program gets the characters as written, while the direct render
    // converts the same characters with strtod.
    const char* value; // as typed on the command line, in the parameter's unit
};

// What the module does for an offline host, done on the plugin object itself:
// preset 0 at initialisation, set-up (rate, reset), the settings through the
// shaped mapping in command-line order, then each block after the gain
// table has settled. Plug is the mono or the stereo plugin, given as many
// channels as it has.
template <typename Plug>
std::vector<std::vector<double>> renderDirectChannels(const std::vector<std::vector<double>>& input,
                                                      int sampleRate, int blockSize, int precision,
                                                      int preset,
                                                      const std::vector<Setting>& settings)
{
    // A new instance for each call, so no envelope or setting of an earlier render carries over
    // into this one.
    auto plug = std::make_unique<Plug>(IPlugInstanceInfo{});
    plug->restorePreset(0);
    plug->setSampleRate(sampleRate);
    plug->setBlockSize(blockSize);
    plug->reset();
    // A negative preset means that none was asked for, and the preset 0 restored above stays in
    // force. A chosen preset goes in before the settings, so that the settings override its
    // values.
    if (preset >= 0)
        plug->restorePreset(preset);
    for (const Setting& s : settings)
    {
        // The number goes through toNormalized and setNormalized instead of straight in with
        // set(). That round trip can change the last bits of a value, and the comparison of
        // samples would show the difference.
        IParam* p = plug->getParam(s.index);
        p->setNormalized(p->toNormalized(std::strtod(s.value, nullptr)));
        // Called after each value and not once at the end, so that the plugin learns of every
        // change in the order given.
        plug->parameterChanged(s.index);
    }

    // A copy, because processBlock takes pointers to non-const samples and the caller's signal is
    // needed again for comparison. At precision 32 each sample is first rounded to the nearest
    // float, as samples handed over in 32 bits would be.
    std::vector<std::vector<double>> in(input);
    if (precision == 32)
        for (auto& channel : in)
            for (double& v : channel)
                v = static_cast<float>(v);
    // The first channel sets the length for all of them, so input must hold at least one channel
    // and the others must be at least as long.
    const std::size_t length = in[0].size();
    std::vector<std::vector<double>> out(in.size(), std::vector<double>(length));
    for (std::size_t start = 0; start < length; start += std::size_t(blockSize))
    {
        // The last block is cut to what is left. With 110250 samples and blocks of 512 there are
        // 215 full blocks, 110080 samples, and a last one of 170.
        const int n = int(std::min<std::size_t>(std::size_t(blockSize), length - start));
        // Waited for before the mutex is taken, so that this thread does not hold the lock while
        // it waits. Without the wait, the samples could depend on how far the table had got.
        plug->waitForSettledState();
        // The module's floating-point mode during process, so that tiny values come out as
        // the module's do.
        DenormalGuard mode;
        // Held until the end of this pass of the loop, which covers processBlock, and released
        // again before the next wait.
        std::lock_guard<std::recursive_mutex> lock(plug->mutex());
        // Rebuilt for each block, since every channel's pointer has to move on to start.
        std::vector<double*> inPointers, outPointers;
        for (std::size_t c = 0; c < in.size(); ++c)
        {
            inPointers.push_back(in[c].data() + start);
            outPointers.push_back(out[c].data() + start);
        }
        plug->processBlock(inPointers.data(), outPointers.data(), n);
    }
    // The results are rounded as well, because 32-bit processing hands back floats. A double that
    // kept more digits would never equal the sample in the rendered file.
    if (precision == 32)
        for (auto& channel : out)
            for (double& v : channel)
                v = static_cast<float>(v);
    return out;
}

// The mono case: the signal is wrapped as the single channel of renderDirectChannels, and that
// channel is taken out of the result again.
std::vector<double> renderDirect(const std::vector<double>& input, int sampleRate, int blockSize,
                                 int precision, int preset, const std::vector<Setting>& settings)
{
    return renderDirectChannels<OrvoVedidizOredevodur>({input}, sampleRate, blockSize, precision,
                                                       preset, settings)[0];
}

// Gives the names in one folder, without their paths and without descending into subfolders. A
// folder that cannot be opened gives an empty list instead of an exception, so the caller's
// comparison of names fails and shows it.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    // A directory is read in no particular order, so the names are sorted before tests compare
    // them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

::testing::AssertionResult sameSamples(const std::vector<double>& a, const std::vector<double>& b)
{
    // Lengths are compared first: signals of different length count as different, and the loop
    // below may then index both vectors with one counter.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " samples against " << b.size();
    // Plain != with no tolerance. A NaN differs even from itself, so a render that produces one is
    // reported, while 0.0 and -0.0 count as equal. The search stops at the first difference and
    // reports its index.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure()
                   << "sample " << i << ": " << a[i] << " against " << b[i];
    return ::testing::AssertionSuccess();
}

// One render of the exactness test. The same fields build the command line and the call to
// renderDirect, so both sides are configured from one place.
struct ExactCase
{
    const char* name;
    int precision;
    int blockSize;
    int sampleRate;
    // An index as restorePreset takes it. The test turns 1 into a --preset option by name; a case
    // with another preset needs a name added there too.
    int preset; // -1: none
    // Applied in this order on both sides, after the preset.
    std::vector<Setting> settings;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the bytes of the struct.
void PrintTo(const ExactCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty, because all a test needs comes from GetParam(); the type ties the test below to its list
// of cases.
class RenderExactnessTest : public ::testing::TestWithParam<ExactCase>
{
};

TEST_P(RenderExactnessTest, TheFileHoldsExactlyWhatThePluginObjectComputes)
{
    // The same samples x go into the file for the program and straight into renderDirect, so a
    // difference can only come from the way through the program.
    const ExactCase& c = GetParam();
    ScratchFolder folder;
    const std::vector<double> x = testSignal(c.sampleRate, 2.5);
    AudioFile::write(folder.file("in.wav"), monoDouble(x, c.sampleRate));

    std::vector<std::string> args{folder.file("in.wav"),
                                  folder.file("out.wav"),
                                  "--quiet",
                                  "--block",
                                  std::to_string(c.blockSize),
                                  "--precision",
                                  std::to_string(c.precision)};
    // Preset 1 is asked for by its name here and restored by its index in renderDirect. With -1
    // the option is left out, and both sides stay on preset 0.
    if (c.preset == 1)
        args.insert(args.end(), {"--preset", "Parallel Compression"});
    // For example "Threshold=-18". The options follow the order of the list, which is also the
    // order in which renderDirect applies them.
    for (const Setting& s : c.settings)
        args.insert(args.end(), {"--set", std::string(s.name) + "=" + s.value});
    const RenderRun run = RenderRun::run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Exit status 0 alone would let a warning pass; a clean render must write nothing at all to
    // stderr.
    EXPECT_EQ(run.err, "");

    const AudioData rendered = AudioFile::read(folder.file("out.wav"));
    ASSERT_EQ(rendered.channels.size(), 1u);
    EXPECT_EQ(rendered.sampleRate, c.sampleRate);
    // The output takes over the input's double encoding. This is a precondition for the comparison
    // below: an integer format would round the samples before they could be compared.
    EXPECT_EQ(rendered.encoding, SF_FORMAT_DOUBLE);
    const std::vector<double> direct =
        renderDirect(x, c.sampleRate, c.blockSize, c.precision, c.preset, c.settings);
    EXPECT_TRUE(sameSamples(rendered.channels[0], direct));
    // And the settings did something: the output is not the input.
    EXPECT_FALSE(sameSamples(rendered.channels[0], x));
}

// Sets each of the parameters 0 to 9 once, so that an index or name mixed up on either side
// changes the samples. The order is deliberately not that of the indices. Several tests share this
// list, and each passes it to the program and to the direct render alike.
const std::vector<Setting> kBusySettings{
    {3, "Threshold", "-18"}, {4, "Slope", "3"},       {6, "Color", "0.2"}, {7, "Quality", "0.05"},
    {1, "Attack", "5"},      {2, "Release", "40"},    {0, "Power", "3"},   {8, "Makeup Gain", "4"},
    {9, "Dry/Wet", "0.8"},   {5, "Softness", "-1.5"},
};

// The cases cover both precisions, four block sizes and three sample rates. 2.5 s at 48000 Hz
// divide evenly into 400 blocks of 300, while blocks of 512 at 44100 Hz leave a last one of 170.
// "threshold" and "makeup-gain" also check that names are accepted in lower case and with a hyphen
// for the space.
INSTANTIATE_TEST_SUITE_P(
    Settings, RenderExactnessTest,
    ::testing::Values(ExactCase{"Preset0Defaults64", 64, 512, 44100, -1, {}},
                      ExactCase{"BusySettingsOddBlocks64", 64, 300, 48000, -1, kBusySettings},
                      ExactCase{"ParallelPresetThenSettings64",
                                64,
                                1024,
                                44100,
                                1,
                                {{3, "threshold", "-24"}, {8, "makeup-gain", "6"}}},
                      ExactCase{"BusySettings32", 32, 256, 96000, -1, kBusySettings}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// --unlinked: the channels of a stereo file each through an instance of their own, as
// before the stereo plugin.
TEST(RenderChannels, EachChannelGoesThroughItsOwnInstance)
{
    ScratchFolder folder;
    // States 1 and 2 differ in their noise bursts only, which is enough for the channels to need
    // different gain.
    const std::vector<double> a = testSignal(44100, 1.5, 1);
    const std::vector<double> b = testSignal(44100, 1.5, 2);
    AudioData stereo = monoDouble(a, 44100);
    stereo.channels.push_back(b);
    AudioFile::write(folder.file("stereo.wav"), stereo);
    AudioFile::write(folder.file("a.wav"), monoDouble(a, 44100));
    AudioFile::write(folder.file("b.wav"), monoDouble(b, 44100));

    // Shared by all three runs, so that the stereo file and the two mono files differ in nothing
    // but the channels they hold.
    const std::vector<std::string> settings{"--quiet", "--unlinked", "--set", "Threshold=-20",
                                            "--set", "Release=80"};
    // The mono renders of a and b are the reference: if the channels are independent, each one
    // must match its own mono file exactly.
    for (const char* name : {"stereo", "a", "b"})
    {
        std::vector<std::string> args{folder.file(std::string(name) + ".wav"),
                                      folder.file(std::string(name) + "-out.wav")};
        args.insert(args.end(), settings.begin(), settings.end());
        const RenderRun run = RenderRun::run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const AudioData both = AudioFile::read(folder.file("stereo-out.wav"));
    ASSERT_EQ(both.channels.size(), 2u);
    // Independent instances: the right channel never hears the left one.
    EXPECT_TRUE(
        sameSamples(both.channels[0], AudioFile::read(folder.file("a-out.wav")).channels[0]));
    EXPECT_TRUE(
        sameSamples(both.channels[1], AudioFile::read(folder.file("b-out.wav")).channels[0]));
}

// By default a stereo file goes through the stereo plugin, both channels linked: the file holds
// what the stereo plugin object computes, at both precisions and on one thread or several, and
// the summary says which plugin it was.
class RenderStereoTest : public ::testing::TestWithParam<int>
{
};

TEST_P(RenderStereoTest, AStereoFileGoesThroughTheStereoPluginBothChannelsLinked)
{
    // The parameter is the precision, 32 or 64.
    const int precision = GetParam();
    constexpr int kRate = 48000;
    constexpr int kBlock = 300;
    ScratchFolder folder;
    AudioData stereo = monoDouble(testSignal(kRate, 3.1, 11), kRate);
    stereo.channels.push_back(testSignal(kRate, 3.1, 12));
    // A factor of 0.25 is about 12 dB down. With two equally loud channels, linked and separate
    // gain would be harder to tell apart.
    for (double& v : stereo.channels[1])
        v *= 0.25; // the left channel mostly sets the gain
    AudioFile::write(folder.file("in.wav"), stereo);
    const std::vector<std::vector<double>> direct =
        renderDirectChannels<OrvoVedidizOredevodurStereo>(stereo.channels, kRate, kBlock,
                                                          precision, -1, kBusySettings);
    // The right channel through a mono instance of its own, which is what an unlinked render would
    // give. It serves as the result that must not appear.
    const std::vector<double> rightAlone =
        renderDirect(stereo.channels[1], kRate, kBlock, precision, -1, kBusySettings);
    // The direct render is done once and both runs are held to it, so the number of jobs must not
    // change a single sample.
    for (const char* jobs : {"1", "3"})
    {
        // No --quiet here, because the summary on stdout is read below.
        std::vector<std::string> args{folder.file("in.wav"),
                                      folder.file(std::string(jobs) + ".wav"),
                                      "--block",
                                      std::to_string(kBlock),
                                      "--precision",
                                      std::to_string(precision),
                                      "--jobs",
                                      jobs};
        for (const Setting& s : kBusySettings)
            args.insert(args.end(), {"--set", std::string(s.name) + "=" + s.value});
        const RenderRun run = RenderRun::run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("plug-in         OrvoVedidizOredevodur Stereo, both channels linked"),
                  std::string::npos)
            << run.out;
        const AudioData rendered = AudioFile::read(folder.file(std::string(jobs) + ".wav"));
        ASSERT_EQ(rendered.channels.size(), 2u);
        EXPECT_TRUE(sameSamples(rendered.channels[0], direct[0])) << "--jobs " << jobs;
        EXPECT_TRUE(sameSamples(rendered.channels[1], direct[1])) << "--jobs " << jobs;
        // Linked: the quiet channel is not compressed as it would be alone.
        EXPECT_FALSE(sameSamples(rendered.channels[1], rightAlone));
    }
}

// Without a name function GoogleTest numbers the cases, so /0 is 32 bits and /1 is 64.
INSTANTIATE_TEST_SUITE_P(Precisions, RenderStereoTest, ::testing::Values(32, 64));

// Files of other channel counts go as before: each channel through its own mono instance.
TEST(RenderChannels, AThreeChannelFileGoesChannelByChannel)
{
    ScratchFolder folder;
    // The three channels have different noise, so channels swapped or processed together would
    // fail the comparison.
    AudioData three = monoDouble(testSignal(44100, 1.2, 21), 44100);
    three.channels.push_back(testSignal(44100, 1.2, 22));
    three.channels.push_back(testSignal(44100, 1.2, 23));
    AudioFile::write(folder.file("in.wav"), three);
    // Neither --block nor --precision is given, so the comparison below, with blocks of 512 at 64
    // bits, also pins down the program's defaults.
    const RenderRun run =
        RenderRun::run({folder.file("in.wav"), folder.file("out.wav"), "--set", "Threshold=-24"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("plug-in         OrvoVedidizOredevodur, one instance per channel"),
              std::string::npos)
        << run.out;
    const AudioData rendered = AudioFile::read(folder.file("out.wav"));
    ASSERT_EQ(rendered.channels.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_TRUE(sameSamples(rendered.channels[c],
                                renderDirect(three.channels[c], 44100, 512, 64, -1,
                                             {{3, "Threshold", "-24"}})))
            << "channel " << c;
}

// The stereo bundle is found beside the mono one, or named with --bundle; a mono file through
// the stereo bundle is the mono plugin's render. Without a stereo bundle a stereo file fails,
// naming the ways out, while mono files and --unlinked still render.
TEST(RenderChannels, TheStereoBundleIsFoundBesideTheMonoOneOrNamed)
{
    ScratchFolder folder;
    AudioData stereo = monoDouble(testSignal(44100, 1.0, 31), 44100);
    stereo.channels.push_back(testSignal(44100, 1.0, 32));
    AudioFile::write(folder.file("stereo.wav"), stereo);
    AudioFile::write(folder.file("mono.wav"), monoDouble(stereo.channels[0], 44100));
    const std::string monoBundle = ORVO_BUNDLE_PATH;
    // Cuts the five characters of ".vst3" off the end and puts "Stereo.vst3" there: "X.vst3"
    // becomes "XStereo.vst3" in the same folder.
    const std::string stereoBundle =
        monoBundle.substr(0, monoBundle.size() - std::string(".vst3").size()) + "Stereo.vst3";

    // Named: the same file as when it is found beside the mono bundle.
    ASSERT_EQ(RenderRun::run({folder.file("stereo.wav"), folder.file("beside.wav"), "--quiet"})
                  .exitCode,
              0);
    const RenderRun named = RenderRun::run(
        {folder.file("stereo.wav"), folder.file("named.wav"), "--bundle", stereoBundle});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    // readText returns the whole file, so header and samples are compared byte for byte.
    EXPECT_TRUE(readText(folder.file("named.wav")) == readText(folder.file("beside.wav")));
    ASSERT_EQ(RenderRun::run({folder.file("mono.wav"), folder.file("mono-stereo.wav"), "--quiet",
                              "--bundle", stereoBundle})
                  .exitCode,
              0);
    ASSERT_EQ(RenderRun::run({folder.file("mono.wav"), folder.file("mono-mono.wav"), "--quiet"})
                  .exitCode,
              0);
    EXPECT_TRUE(readText(folder.file("mono-stereo.wav")) == readText(folder.file("mono-mono.wav")));

    // A mono bundle alone in its folder.
    std::filesystem::create_directories(folder.file("alone/OrvoVedidizOredevodur.vst3"));
    std::filesystem::copy(monoBundle, folder.file("alone/OrvoVedidizOredevodur.vst3"),
                          std::filesystem::copy_options::recursive);
    const std::string alone = folder.file("alone/OrvoVedidizOredevodur.vst3");
    // The copied mono bundle has no stereo neighbour, so a linked stereo render has nothing to go
    // through. The program must refuse instead of quietly falling back to separate instances.
    const RenderRun refused = RenderRun::run(
        {folder.file("stereo.wav"), folder.file("refused.wav"), "--bundle", alone});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_NE(refused.err.find("OrvoVedidizOredevodurStereo.vst3"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--unlinked"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(folder.file("refused.wav")));
    // The same bundle and the same input, but --unlinked needs only the mono plugin, so the
    // missing neighbour must not matter. The mono file below must pass for the same reason.
    EXPECT_EQ(RenderRun::run({folder.file("stereo.wav"), folder.file("unlinked.wav"), "--quiet",
                              "--unlinked", "--bundle", alone})
                  .exitCode,
              0);
    EXPECT_EQ(RenderRun::run({folder.file("mono.wav"), folder.file("mono-alone.wav"), "--quiet",
                              "--bundle", alone})
                  .exitCode,
              0);
}

TEST(RenderState, SavedStateReproducesTheSettings)
{
    ScratchFolder folder;
    AudioFile::write(folder.file("in.wav"), monoDouble(testSignal(44100, 1.0), 44100));
    const RenderRun first = RenderRun::run(
        {folder.file("in.wav"), folder.file("set.wav"), "--quiet", "--set", "Threshold=-10",
         "--set", "Color=-0.3", "--save-state", folder.file("state.bin")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The state is binary. A std::string holds its zero bytes like any others, so size() is the
    // size of the file.
    const std::string state = readText(folder.file("state.bin"));
    ASSERT_EQ(state.size(), 84u);
    double threshold = 0.0;
    // Offset 24 is parameter index 3, Threshold, times 8 bytes for each double. memcpy is used
    // because the characters of a string need not be aligned for a double.
    std::memcpy(&threshold, state.data() + 24, 8); // little-endian host
    EXPECT_EQ(threshold, -10.0);

    // No --set this time: Threshold and Color can come only from the state file, so equal samples
    // show that both were saved and restored.
    const RenderRun second = RenderRun::run({folder.file("in.wav"), folder.file("restored.wav"),
                                             "--quiet", "--state", folder.file("state.bin")});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(sameSamples(AudioFile::read(folder.file("set.wav")).channels[0],
                            AudioFile::read(folder.file("restored.wav")).channels[0]));
}

// A state saved bypassed renders bypassed: orvo-render hands it over before the set-up, as
// hosts restore a project, and the set-up keeps it. The input comes out unchanged, and the
// state saved after it still says bypassed.
TEST(RenderState, ABypassedStateRendersTheInputUnchangedAndSavesBypassed)
{
    ScratchFolder folder;
    const std::vector<double> input = testSignal(44100, 1.0);
    AudioFile::write(folder.file("in.wav"), monoDouble(input, 44100));
    // No sound file is named: --save-state alone is a complete job, and the settings go straight
    // into the file.
    const RenderRun saving =
        RenderRun::run({"--quiet", "--set", "Threshold=-30", "--set", "Bypass=on", "--save-state",
                        folder.file("bypassed.state")});
    ASSERT_EQ(saving.exitCode, 0) << saving.err;
    const std::string bypassed = readText(folder.file("bypassed.state"));
    ASSERT_EQ(bypassed.size(), 84u);
    // The last four of the 84 bytes hold the bypass flag, here 1 with its low byte first. The
    // length 4 has to be given, since a string built from the literal alone would end at the first
    // zero.
    ASSERT_EQ(bypassed.substr(80), std::string("\x01\0\0\0", 4));

    // Reads the state and saves it again in one run, so one render shows both that bypass took
    // effect and that it outlived the set-up.
    const RenderRun restored =
        RenderRun::run({folder.file("in.wav"), folder.file("out.wav"), "--quiet", "--state",
                        folder.file("bypassed.state"), "--save-state", folder.file("again.state")});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    EXPECT_TRUE(sameSamples(AudioFile::read(folder.file("out.wav")).channels[0], input));
    // All 84 bytes are compared, so the Threshold of -30 must survive the bypassed render as well
    // as the flag.
    EXPECT_EQ(readText(folder.file("again.state")), bypassed);

    // The same settings not bypassed do compress it.
    std::string running = bypassed;
    // Byte 80 is the flag's low byte. Clearing it turns 1 into 0 and leaves every other setting as
    // saved, so bypass is the only difference between the two renders.
    running[80] = 0;
    writeText(folder.file("running.state"), running);
    const RenderRun compressing =
        RenderRun::run({folder.file("in.wav"), folder.file("out.wav"), "--quiet", "--state",
                        folder.file("running.state")});
    ASSERT_EQ(compressing.exitCode, 0) << compressing.err;
    EXPECT_FALSE(sameSamples(AudioFile::read(folder.file("out.wav")).channels[0], input));
}

TEST(RenderFormats, OutputFormatFollowsExtensionOrFormatOption)
{
    ScratchFolder folder;
    AudioData in = monoDouble(testSignal(44100, 0.5), 44100);
    in.encoding = SF_FORMAT_PCM_16;
    // The sine alone reaches about 1.41, past the full scale of 16-bit samples; halved, it peaks
    // at about 0.71.
    for (auto& v : in.channels[0])
        v *= 0.5;
    AudioFile::write(folder.file("in.wav"), in);
    // The first entry of args is the output's name and the rest are options. "out.AIF" checks
    // upper case and the short extension, "plain" has only --format to go by, and
    // "plain-input-format" has neither and must take the input's container.
    const struct
    {
        std::vector<std::string> args;
        AudioContainer container;
        int encoding;
    } table[] = {
        {{"out.wav"}, AudioContainer::Wav, SF_FORMAT_PCM_16},
        {{"out.flac"}, AudioContainer::Flac, SF_FORMAT_PCM_16},
        {{"out.aiff"}, AudioContainer::Aiff, SF_FORMAT_PCM_16},
        {{"out.AIF"}, AudioContainer::Aiff, SF_FORMAT_PCM_16},
        {{"plain", "--format", "flac"}, AudioContainer::Flac, SF_FORMAT_PCM_16},
        {{"plain-input-format"}, AudioContainer::Wav, SF_FORMAT_PCM_16},
    };
    for (const auto& row : table)
    {
        std::vector<std::string> args{folder.file("in.wav"), folder.file(row.args[0]), "--quiet"};
        // Starts at the second entry, because the first was already used as the output path.
        args.insert(args.end(), row.args.begin() + 1, row.args.end());
        const RenderRun run = RenderRun::run(args);
        ASSERT_EQ(run.exitCode, 0) << row.args[0] << ": " << run.err;
        const AudioData out = AudioFile::read(folder.file(row.args[0]));
        EXPECT_EQ(out.container, row.container) << row.args[0];
        EXPECT_EQ(out.encoding, row.encoding) << row.args[0];
        EXPECT_EQ(out.frameCount(), in.frameCount()) << row.args[0];
    }

    // A float source written as FLAC becomes 24-bit PCM.
    AudioFile::write(folder.file("float.wav"), monoDouble(testSignal(44100, 0.2), 44100));
    // The double-encoded input cannot keep its encoding here, since FLAC stores integers only.
    const RenderRun run =
        RenderRun::run({folder.file("float.wav"), folder.file("float.flac"), "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(AudioFile::read(folder.file("float.flac")).encoding, SF_FORMAT_PCM_24);
}

TEST(RenderErrors, EachRefusalIsOneLineAndWritesNothing)
{
    ScratchFolder folder;
    AudioFile::write(folder.file("in.wav"), monoDouble(testSignal(44100, 0.3), 44100));
    writeText(folder.file("text.wav"), "this is not a sound file\n");
    // One byte too few and one too many around the 84 bytes of a state, so a check for a minimum
    // size alone would not pass.
    writeText(folder.file("short.state"), std::string(83, '\0'));
    writeText(folder.file("long.state"), std::string(85, '\0'));
    writeText(folder.file("empty.state"), "");
    // A folder with a sound file's name: the refusal must come from what it is, not from its
    // extension. The rows use it as an input and as a state file.
    std::filesystem::create_directory(folder.file("folder.wav"));
    writeText(folder.file("fake.vst3"), "not a library");
    // Most rows name this existing file as their output. Its text must be intact after every
    // refusal, so the program may not open the output for writing before it knows that the render
    // succeeded.
    const std::string precious = "an earlier render that must survive";
    writeText(folder.file("out.wav"), precious);
    // Taken once everything is set up. Every row must leave exactly this list, which also catches
    // temporary files.
    const std::vector<std::string> before = folder.entries();

    const std::string in = folder.file("in.wav");
    const std::string out = folder.file("out.wav");
    // Each row is one command that must fail, with the part of the message that names its cause. A
    // fileSizeLimit of 0 stands for no limit. The last row sets 16 blocks of 512 bytes, 8192 in
    // all, while its output of 13230 doubles needs over 105000.
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string message;   // part of the one line on stderr
        int fileSizeLimit = 0; // ulimit -f, in 512-byte blocks
    } table[] = {
        {"missing input", {folder.file("nothere.wav"), out}, "cannot read '"},
        {"folder as input", {folder.file("folder.wav"), out}, "it is a folder"},
        {"not a sound file",
         {folder.file("text.wav"), out},
         "unsupported format (WAV, FLAC and AIFF are read)"},
        {"output in another format", {in, folder.file("out.mp3")}, "unsupported format '.mp3'"},
        {"extension against --format", {in, out, "--format", "aiff"}, "--format asks for AIFF"},
        {"no bundle there", {in, out, "--bundle", folder.file("None.vst3")}, "cannot load '"},
        {"bundle not a library", {in, out, "--bundle", folder.file("fake.vst3")}, "cannot load '"},
        {"state too short", {in, out, "--state", folder.file("short.state")}, "holds 83 bytes"},
        {"state too long", {in, out, "--state", folder.file("long.state")}, "holds 85 bytes"},
        {"state empty", {in, out, "--state", folder.file("empty.state")}, "holds 0 bytes"},
        {"state missing",
         {in, out, "--state", folder.file("none.state")},
         "cannot read state file '" + folder.file("none.state") + "': no such file"},
        {"state a folder",
         {in, out, "--state", folder.file("folder.wav")},
         "cannot read state file '" + folder.file("folder.wav") + "': it is a folder"},
        {"unknown parameter",
         {in, out, "--set", "Loudness=3"},
         "unknown parameter 'Loudness' (parameters: "},
        {"above the range",
         {in, out, "--set", "Threshold=6"},
         "Threshold must be from -40 to 0 dB, not 6"},
        {"below the range",
         {in, out, "--set", "Attack=0.5"},
         "Attack must be from 1 to 100 ms, not 0.5"},
        {"not a number",
         {in, out, "--set", "Slope=steep"},
         "Slope needs a number from 1.5 to 100, not 'steep'"},
        {"not finite", {in, out, "--set", "Color=nan"}, "Color needs a number from -0.5 to 0.5"},
        {"trailing text", {in, out, "--set", "Power=10ms"}, "Power needs a number"},
        {"unknown preset",
         {in, out, "--preset", "Loud"},
         "unknown preset \"Loud\" (presets: \"Serial Compression\""},
        {"preset through --set", {in, out, "--set", "Preset=1"}, "choose presets with --preset"},
        {"bad block size",
         {in, out, "--block", "0"},
         "--block takes a whole number from 1 to 65536"},
        {"bad precision", {in, out, "--precision", "16"}, "--precision takes 32 or 64"},
        {"unknown option", {in, out, "--loud"}, "unknown option '--loud'"},
        {"one file only", {in}, "no output file given"},
        {"input equal to output", {in, in}, "'" + in + "' would be both input and output"},
        {"output folder holding the input",
         {in, "--out-dir", folder.path()},
         "would be both input and output"},
        // The file grows past the limit while it is written (a full disk is
        // the same to the program).
        {"write failure", {in, out}, "cannot write '" + out + "': File too large", 16},
    };
    for (const auto& row : table)
    {
        // A copy, because the rows are const and the extra outputs are added to each of them.
        std::vector<std::string> args = row.args;
        // Even with every picture and the state asked for, nothing appears.
        args.insert(args.end(),
                    {"--save-state", folder.file("saved.state"), "--plot", folder.file("p.png"),
                     "--curve", folder.file("c.png"), "--editor", folder.file("e.png")});
        const RenderRun run = RenderRun::run(args, row.fileSizeLimit);
        // Any status but 0 will do, since the rows mix mistakes on the command line with failures
        // on files.
        EXPECT_NE(run.exitCode, 0) << row.name;
        EXPECT_EQ(run.out, "") << row.name;
        // rfind with position 0 can match only at the very start, so this asks whether the line
        // begins with the program's name.
        EXPECT_EQ(run.err.rfind("orvo-render: ", 0), 0u) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << row.name << ": " << run.err;
        // Exactly one newline: neither a second message nor a usage text may follow the first.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1)
            << row.name << ": " << run.err;
        EXPECT_EQ(readText(out), precious) << row.name;
        EXPECT_EQ(folder.entries(), before) << row.name;
    }

    // Nor may a picture or the state go over an input.
    const std::string input = readText(in);
    for (const char* option : {"--plot", "--curve", "--editor", "--save-state"})
    {
        // The command is valid but for the option, whose file is the input itself. It must be
        // refused before anything is rendered, so new.wav may not appear either.
        const RenderRun run = RenderRun::run({in, folder.file("new.wav"), option, in});
        EXPECT_EQ(run.exitCode, 1) << option;
        EXPECT_EQ(run.err, "orvo-render: '" + in + "' would be both input and the file of " +
                               option + "\n");
        EXPECT_TRUE(readText(in) == input) << option;
        EXPECT_EQ(folder.entries(), before) << option;
    }
}

TEST(RenderSeveral, EachInputGoesIntoTheFolderAndAFailingOneIsReportedOnItsOwnLine)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.file("sub"));
    std::filesystem::create_directory(folder.file("other"));
    AudioFile::write(folder.file("a.wav"), monoDouble(testSignal(44100, 1.0, 1), 44100));
    // Differs from a.wav in rate, channel count and encoding, so nothing remembered from one input
    // may be applied to the next.
    AudioData stereo = monoDouble(testSignal(48000, 1.2, 2), 48000);
    stereo.channels.push_back(testSignal(48000, 1.2, 3));
    stereo.encoding = SF_FORMAT_PCM_24;
    AudioFile::write(folder.file("sub/b.wav"), stereo);
    // Has the same name as the first input but lies in another folder, so both would go to
    // outs/a.wav. The first one named keeps the output and this one is reported.
    AudioFile::write(folder.file("other/a.wav"), monoDouble(testSignal(44100, 0.5, 4), 44100));
    writeText(folder.file("text.wav"), "this is not a sound file\n");
    const std::vector<std::string> settings{"--set", "Threshold=-20", "--set", "Color=0.2"};

    // Five inputs, of which three fail: one is missing, one is not a sound file and one has its
    // output taken. The failures stand between the good ones, so the program has to go on after an
    // error.
    std::vector<std::string> args{folder.file("a.wav"),       folder.file("missing.wav"),
                                  folder.file("sub/b.wav"),   folder.file("text.wav"),
                                  folder.file("other/a.wav"), "--out-dir",
                                  folder.file("outs")};
    args.insert(args.end(), settings.begin(), settings.end());
    const RenderRun run = RenderRun::run(args);
    // One failing input is enough for status 1, although two files are rendered.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // One line for each failing file, naming it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    for (const std::string& name :
         {folder.file("missing.wav"), folder.file("text.wav"), folder.file("other/a.wav")})
        EXPECT_NE(run.err.find("'" + name + "'"), std::string::npos) << name << ": " << run.err;
    EXPECT_NE(run.err.find("its output '" + folder.file("outs/a.wav") + "' is the output of '" +
                           folder.file("a.wav") + "' already"),
              std::string::npos)
        << run.err;

    // The others are rendered as each alone would be, and summed up in order.
    ScratchFolder outs;
    // Only the two good inputs have left a file, and neither a temporary nor an empty file stands
    // for the others.
    ASSERT_EQ(entriesOf(folder.file("outs")), (std::vector<std::string>{"a.wav", "b.wav"}));
    for (const auto& [input, output] :
         {std::pair<std::string, std::string>{"a.wav", "a.wav"}, {"sub/b.wav", "b.wav"}})
    {
        // Renders the same input alone with the same settings. The bytes must match, so being one
        // of several inputs may not influence the result.
        std::vector<std::string> alone{folder.file(input), outs.file(output), "--quiet"};
        alone.insert(alone.end(), settings.begin(), settings.end());
        ASSERT_EQ(RenderRun::run(alone).exitCode, 0) << input;
        EXPECT_TRUE(readText(outs.file(output)) == readText(folder.file("outs/" + output)))
            << input;
    }
    // The summary names each job as "input -> output". Comparing the positions of the two lines
    // shows that they follow the command line, whichever file was finished first.
    const auto first = run.out.find(folder.file("a.wav") + " -> ");
    const auto second = run.out.find(folder.file("sub/b.wav") + " -> ");
    EXPECT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(second, std::string::npos) << run.out;
    EXPECT_LT(first, second) << run.out;

    // --format gives the outputs its extension.
    const RenderRun flac =
        RenderRun::run({folder.file("a.wav"), folder.file("sub/b.wav"), "--out-dir",
                        folder.file("flac"), "--format", "flac", "--quiet", "--jobs", "1"});
    EXPECT_EQ(flac.exitCode, 0) << flac.err;
    EXPECT_EQ(entriesOf(folder.file("flac")), (std::vector<std::string>{"a.flac", "b.flac"}));
}

// A picture that cannot be written (here past the file-size limit) is reported by the name the
// user gave, not by the temporary file it was being written to, and leaves nothing behind.
TEST(RenderErrors, APictureThatCannotBeWrittenIsNamedAsAsked)
{
    ScratchFolder folder;
    // 0.02 s are 882 samples, 1764 bytes at 16 bits. The sound therefore stays far below the limit
    // of 16 * 512 = 8192 bytes used here, and only the picture can run into it.
    AudioData in = monoDouble(testSignal(44100, 0.02), 44100);
    in.encoding = SF_FORMAT_PCM_16;
    AudioFile::write(folder.file("in.wav"), in);
    for (const char* option : {"--editor", "--curve", "--plot"})
    {
        const std::string picture = folder.file("picture.png");
        const RenderRun run = RenderRun::run(
            {folder.file("in.wav"), folder.file("out.wav"), "--quiet", option, picture}, 16);
        EXPECT_EQ(run.exitCode, 1) << option;
        EXPECT_NE(run.err.find("cannot write '" + picture + "': "), std::string::npos)
            << option << ": " << run.err;
        // The temporary name must not show in the message, since the user never gave it.
        EXPECT_EQ(run.err.find(".partial"), std::string::npos) << option << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << option << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(picture)) << option;
        std::error_code ec;
        // The sound may or may not have been written before the picture failed. Removing it lets
        // the next line ask for just the input in either case, and the error code keeps a failed
        // removal from throwing.
        std::filesystem::remove(folder.file("out.wav"), ec);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.wav"}) << option;
    }
}

// --help and the manual name the same options: each option the manual describes is in --help,
// and each option --help lists is in the manual.
TEST(RenderHelp, NamesEveryOptionTheManualDescribes)
{
    const std::string manual = readText(std::string(ORVO_SOURCE_DIR) + "/docs/orvo-render.1");
    ASSERT_FALSE(manual.empty());
    std::vector<std::string> described;
    // In the manual's source ".TP" starts an entry, and the line after it holds the entry's name.
    // Searching on from at + 1 finds the next entry.
    for (std::size_t at = manual.find(".TP\n"); at != std::string::npos;
         at = manual.find(".TP\n", at + 1))
    {
        // ".B \-\-name", ".BI \-\-name \" ARG\"", ".BR \-\-name \" ARGS\"".
        const std::size_t line = at + 4;
        // Hyphens are written as "\-" in the manual, so a long option starts with the four
        // characters "\-\-".
        const std::size_t dashes = manual.find("\\-\\-", line);
        // If the dashes are missing or come only after the end of the line, the entry describes
        // something other than a long option and is passed over.
        if (dashes == std::string::npos || dashes > manual.find('\n', line))
            continue;
        std::string name = "--";
        // Starts behind the four characters of "\-\-" and runs to the first space or line end,
        // turning each "\-" into "-". So "\-\-out\-dir" becomes "--out-dir".
        for (std::size_t k = dashes + 4; k < manual.size() && manual[k] != ' ' && manual[k] != '\n';
             ++k)
            if (manual.compare(k, 2, "\\-") == 0)
            {
                // The extra step skips the second character of "\-", and the loop's own step then
                // moves past the first.
                name += '-';
                ++k;
            }
            else
                name += manual[k];
        described.push_back(name);
    }
    // Makes sure that the search understood the manual at all. Otherwise a change in its markup
    // would show up below only as a puzzling difference between two lists.
    ASSERT_GT(described.size(), 20u);

    const RenderRun help = RenderRun::run({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::vector<std::string> listed;
    // An option in the help starts a line after two spaces. The match begins at the newline, so
    // the name begins 3 characters on and ends before the next space or newline.
    for (std::size_t at = help.out.find("\n  --"); at != std::string::npos;
         at = help.out.find("\n  --", at + 1))
        listed.push_back(help.out.substr(at + 3, help.out.find_first_of(" \n", at + 3) - at - 3));
    // The manual and the help may order their options differently, so both lists are sorted.
    // Repeats are kept, so an option listed twice on one side only still fails.
    std::sort(described.begin(), described.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, described);
}

TEST(RenderErrors, AnExistingOutputIsReplacedWholeAndNoTemporaryFileRemains)
{
    ScratchFolder folder;
    AudioFile::write(folder.file("in.wav"), monoDouble(testSignal(44100, 0.3), 44100));
    // Three bytes that are no sound file, so a successful read below proves that the old content
    // is gone.
    writeText(folder.file("out.wav"), "old");
    const RenderRun run =
        RenderRun::run({folder.file("in.wav"), folder.file("out.wav"), "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 0.3 s at 44100 Hz are 13230 frames.
    EXPECT_EQ(AudioFile::read(folder.file("out.wav")).frameCount(), 13230);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
    EXPECT_EQ(std::filesystem::status(folder.file("out.wav")).permissions() &
                  std::filesystem::perms::owner_read,
              std::filesystem::perms::owner_read);
}

// Many files rendered side by side (--out-dir, --jobs 8) under a umask that takes the group's
// write and everything of the others: every output gets 0640, the mode any program's new file
// gets, however the file jobs interleave.
TEST(RenderSeveral, ParallelOutputsGetTheModeTheUmaskGives)
{
    constexpr int kFiles = 96;
    ScratchFolder folder;
    std::vector<std::string> args;
    for (int k = 0; k < kFiles; ++k)
    {
        const std::string name = folder.file("in" + std::to_string(k) + ".wav");
        AudioFile::write(name, monoDouble(testSignal(44100, 0.02, unsigned(k)), 44100));
        args.push_back(name);
    }
    // The two empty strings hold the places of paths that are filled in below, because the list
    // can hold only literals.
    for (const char* a : {"--out-dir", "", "--jobs", "8", "--quiet", "--save-state", ""})
        args.emplace_back(a);
    // The inputs take the indices 0 to 95 and "--out-dir" takes 96, so its empty value is at 97,
    // which is kFiles + 1. The last argument is the value of --save-state.
    args[std::size_t(kFiles) + 1] = folder.file("outs");
    args.back() = folder.file("settings.state");

    // The umask belongs to the whole test process, so it is changed for this run only. It is put
    // back before the ASSERT, which may leave the test early.
    const mode_t old = ::umask(027);
    const RenderRun run = RenderRun::run(args);
    ::umask(old);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::vector<std::string> outputs = entriesOf(folder.file("outs"));
    ASSERT_EQ(outputs.size(), std::size_t(kFiles)); // and no temporary file left behind
    int wrongModes = 0;
    for (const std::string& name : outputs)
    {
        // Masked with perms::all, the nine permission bits, since permissions() can report others
        // too. New files start from 0666, and 0666 & ~027 is 0640.
        const auto perms = std::filesystem::status(folder.file("outs/" + name)).permissions();
        wrongModes += (perms & std::filesystem::perms::all) != std::filesystem::perms(0640);
    }
    EXPECT_EQ(wrongModes, 0);
    // The state file is written by the same run and must follow the same rule as the sound files.
    EXPECT_EQ(std::filesystem::status(folder.file("settings.state")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

TEST(RenderList, ShowsEveryParameterWithItsRangeAndThePresets)
{
    const RenderRun run = RenderRun::run({"--list"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* text :
         {"Power", "Attack", "Release", "Threshold", "Slope", "Softness", "Color", "Quality",
          "Makeup Gain", "Dry/Wet", "Bypass", "Serial Compression", "Parallel Compression"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
    // Threshold's line: range and unit, and the value an instance starts with.
    const auto line =
        run.out.substr(run.out.find("Threshold"),
                       run.out.find('\n', run.out.find("Threshold")) - run.out.find("Threshold"));
    EXPECT_NE(line.find("-40"), std::string::npos) << line;
    EXPECT_NE(line.find("dB"), std::string::npos) << line;
    // --list takes no files, so an extra name counts as a wrong command line, which has the status
    // 2.
    EXPECT_EQ(RenderRun::run({"--list", "extra.wav"}).exitCode, 2);
    // Which plugin each kind of file goes through.
    const std::string plugins = run.out.substr(run.out.find("Plug-ins:"));
    // The newline belongs to the text searched for: without it, a line that went on with " Stereo"
    // would match as well.
    EXPECT_NE(plugins.find("mono files      OrvoVedidizOredevodur\n"), std::string::npos)
        << plugins;
    EXPECT_NE(plugins.find("stereo files    OrvoVedidizOredevodur Stereo, both channels linked"),
              std::string::npos)
        << plugins;
    EXPECT_NE(plugins.find("OrvoVedidizOredevodurStereo.vst3"), std::string::npos) << plugins;
    // The same listing with --unlinked: stereo files must now be shown going through the mono
    // plugin, so the list follows the other options given.
    const RenderRun unlinked = RenderRun::run({"--list", "--unlinked"});
    EXPECT_NE(unlinked.out.find("stereo files    OrvoVedidizOredevodur, one instance per channel"),
              std::string::npos)
        << unlinked.out;
}

TEST(RenderDemo, WritesTheExampleAndItsPicturesDeterministically)
{
    ScratchFolder folder;
    // No input is named, because the demo makes its own and writes it out next to the result.
    const RenderRun run = RenderRun::run({"--demo", "--out-dir", folder.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The full list of names, so a demo that left a temporary file or an extra output would fail
    // here.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"demo-curve.png", "demo-in.wav",
                                                          "demo-out.wav", "demo-plot.png"}));
    EXPECT_NE(run.out.find("gain reduction  max"), std::string::npos) << run.out;

    const AudioData in = AudioFile::read(folder.file("demo-in.wav"));
    const AudioData out = AudioFile::read(folder.file("demo-out.wav"));
    EXPECT_EQ(in.sampleRate, 44100);
    EXPECT_GE(in.durationSeconds(), 3.0);
    EXPECT_EQ(out.frameCount(), in.frameCount());
    // The demo has to show the compressor at work, so an output equal to its input would be a
    // failure.
    EXPECT_FALSE(sameSamples(in.channels[0], out.channels[0]));
    const RgbaImage plot = readPngFile(folder.file("demo-plot.png"));
    const RgbaImage curve = readPngFile(folder.file("demo-curve.png"));
    EXPECT_GT(plot.width(), 600);
    EXPECT_GT(curve.width(), 600);

    // Offline rendering does not depend on timing: a second run gives the
    // same samples, and the same bytes (no time stamps in the files).
    ScratchFolder again;
    // Writes into a second folder, so that the files of both runs are there to be compared.
    ASSERT_EQ(RenderRun::run({"--demo", "--quiet", "--out-dir", again.path()}).exitCode, 0);
    EXPECT_TRUE(
        sameSamples(AudioFile::read(again.file("demo-out.wav")).channels[0], out.channels[0]));
    EXPECT_TRUE(readText(again.file("demo-out.wav")) == readText(folder.file("demo-out.wav")));
    EXPECT_TRUE(readText(again.file("demo-plot.png")) == readText(folder.file("demo-plot.png")));
}

// A render long enough to take several pieces, with blocks that do not divide
// them evenly and a short last block, on one thread and on several; each
// channel through its own instance (--unlinked).
TEST(RenderStreaming, ALongStereoRenderEqualsThePluginDrivenDirectlyInSerialAndParallelRuns)
{
    constexpr int kRate = 44100;
    constexpr int kBlock = 300;
    ScratchFolder folder;
    // About 180810 samples make 602 full blocks of 300 and a last one of a little over 200.
    AudioData stereo = monoDouble(testSignal(kRate, 4.1, 7), kRate);
    stereo.channels.push_back(testSignal(kRate, 4.1, 8));
    AudioFile::write(folder.file("in.wav"), stereo);

    // The reference is computed once, each channel through a fresh mono instance, and every job
    // count is held to it.
    std::vector<std::vector<double>> direct;
    for (const auto& channel : stereo.channels)
        direct.push_back(renderDirect(channel, kRate, kBlock, 64, -1, kBusySettings));

    // One job, one for each channel, and more jobs than there are channels.
    for (const char* jobs : {"1", "2", "5"})
    {
        std::vector<std::string> args{folder.file("in.wav"),
                                      folder.file(std::string(jobs) + ".wav"),
                                      "--quiet",
                                      "--unlinked",
                                      "--block",
                                      std::to_string(kBlock),
                                      "--jobs",
                                      jobs};
        for (const Setting& s : kBusySettings)
            args.insert(args.end(), {"--set", std::string(s.name) + "=" + s.value});
        const RenderRun run = RenderRun::run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const AudioData rendered = AudioFile::read(folder.file(std::string(jobs) + ".wav"));
        ASSERT_EQ(rendered.channels.size(), 2u);
        EXPECT_TRUE(sameSamples(rendered.channels[0], direct[0])) << "--jobs " << jobs;
        EXPECT_TRUE(sameSamples(rendered.channels[1], direct[1])) << "--jobs " << jobs;
    }
    // Equal samples are already shown above; this adds that the header does not depend on the
    // number of jobs either.
    EXPECT_TRUE(readText(folder.file("1.wav")) == readText(folder.file("5.wav")));
}

TEST(RenderPictures, EditorCurveAndStateNeedNoAudio)
{
    ScratchFolder withAudio;
    AudioFile::write(withAudio.file("in.wav"), monoDouble(testSignal(48000, 0.3), 48000));
    const std::vector<std::string> settings{
        "--preset", "Parallel Compression", "--set", "Threshold=-30", "--set", "Color=0.4"};
    // The reference run, with audio: its editor picture and state are compared below with the ones
    // made without any.
    std::vector<std::string> args{withAudio.file("in.wav"),
                                  withAudio.file("out.wav"),
                                  "--quiet",
                                  "--editor",
                                  withAudio.file("editor.png"),
                                  "--save-state",
                                  withAudio.file("state")};
    args.insert(args.end(), settings.begin(), settings.end());
    ASSERT_EQ(RenderRun::run(args).exitCode, 0);

    // Each row is a run with nothing but this option and the shared settings, writing to a folder
    // of its own.
    const struct
    {
        const char* option;
        const char* file;
    } table[] = {{"--editor", "editor.png"}, {"--curve", "curve.png"}, {"--save-state", "state"}};
    for (const auto& row : table)
    {
        ScratchFolder alone;
        std::vector<std::string> only{row.option, alone.file(row.file)};
        only.insert(only.end(), settings.begin(), settings.end());
        const RenderRun run = RenderRun::run(only);
        ASSERT_EQ(run.exitCode, 0) << row.option << ": " << run.err;
        EXPECT_EQ(run.err, "") << row.option;
        // Just that file.
        EXPECT_EQ(alone.entries(), std::vector<std::string>{row.file}) << row.option;
        // Turned into a std::string because == on two const char* would compare addresses and not
        // the text. The curve has no counterpart in the run with audio, so only its size is
        // checked.
        if (std::string(row.file) == "curve.png")
        {
            const RgbaImage curve = readPngFile(alone.file(row.file));
            EXPECT_GT(curve.width(), 600);
            EXPECT_GT(curve.height(), 300);
        }
        else if (std::string(row.file) == "editor.png")
        {
            // The same settings as with audio: the same picture, but for the meter, which
            // shows the end of the render there (EditorMeterRenderTest).
            const IRect meter = meterRect();
            const RgbaImage alonePicture = readPngFile(alone.file(row.file));
            const RgbaImage withAudioPicture = readPngFile(withAudio.file(row.file));
            // The false selects the pixels outside the meter's rectangle. Pictures of different
            // size give -1, so they fail here too.
            EXPECT_EQ(differingPixels(alonePicture, withAudioPicture, meter, false), 0);
        }
        else
        {
            // The same settings as with audio: the same state.
            EXPECT_TRUE(readText(alone.file(row.file)) == readText(withAudio.file(row.file)))
                << row.option;
        }
    }
}

TEST(RenderPictures, PlotCurveAndEditorAreWritten)
{
    ScratchFolder folder;
    AudioFile::write(folder.file("in.wav"), monoDouble(testSignal(44100, 1.0), 44100));
    // All three pictures are asked for in the same run as the sound, so writing one may not get in
    // the way of another.
    const RenderRun run = RenderRun::run(
        {folder.file("in.wav"), folder.file("out.wav"), "--quiet", "--set", "Threshold=-30",
         "--set", "Color=0.4", "--plot", folder.file("plot.png"), "--curve",
         folder.file("curve.png"), "--editor", folder.file("editor.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const RgbaImage editor = readPngFile(folder.file("editor.png"));
    // The editor's own size at scale 1, which applies when no --scale is given.
    EXPECT_EQ(editor.width(), 1055);
    EXPECT_EQ(editor.height(), 155);
    EXPECT_GT(readPngFile(folder.file("plot.png")).height(), 300);
    EXPECT_GT(readPngFile(folder.file("curve.png")).height(), 300);
}

TEST(RenderPictures, TheEditorIsDrawnAtTheScaleAsked)
{
    ScratchFolder folder;
    const RenderRun twice = RenderRun::run(
        {"--set", "Threshold=-30", "--editor", folder.file("twice.png"), "--scale", "2"});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    const RgbaImage editor = readPngFile(folder.file("twice.png"));
    // Twice 1055 by 155 in both directions, with no rounding at this scale.
    EXPECT_EQ(editor.width(), 2110);
    EXPECT_EQ(editor.height(), 310);
    // Asking for scale 1 must give the same width as leaving the option out.
    const RenderRun once = RenderRun::run(
        {"--set", "Threshold=-30", "--editor", folder.file("once.png"), "--scale", "1"});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    EXPECT_EQ(readPngFile(folder.file("once.png")).width(), 1055);
}

} // namespace
} // namespace Orvo::RenderTest
