// The stereo plugin against the mono plugin, both as the framework drives them (the plugin
// lock around a block, parameter changes through the parameter list): with the same signal in
// both channels each channel is the mono plugin's output, a silent or missing channel leaves
// the other channel as the mono plugin makes it, and at full wet both channels get one gain;
// at both sample sizes and any block split. Beside it: the same identity, records, presets and
// state chunk.

#include "ChainModel.h"
#include "platform/iplug/StateChunk.h"
#include "plugin/OrvoVedidizOredevodur.h"
#include "plugin/OrvoVedidizOredevodurStereo.h"
#include "plugin/PluginConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace Orvo
{
namespace
{

using P = CompressorPlugin;
using Signal = std::vector<double>;

enum class SampleSize
{
    Double,
    Float,
};

struct SettingsCase
{
    const char* name;
    std::vector<double> values; // the ten plain values
    double sampleRate;
};

// Parallel with make-up, color and a soft knee; fully wet at a low threshold with a hard
// knee and a dip; the second factory preset at another rate.
const SettingsCase kSettingsCases[] = {
    {"ParallelColored", {2.0, 1.0, 30.0, -30.0, 6.0, -0.5, -0.3, 0.1, 8.0, 0.8}, 44100.0},
    {"FullWetHardKnee", {0.0, 1.0, 80.0, -40.0, 20.0, -4.0, 0.2, 0.05, 12.0, 1.0}, 44100.0},
    {"ParallelPresetAt96k", {10.0, 10.0, 10.0, 0.0, 2.0, 0.0, 0.0, 0.01, 0.0, 0.5}, 96000.0},
};

void configure(CompressorPlugin& plug, const SettingsCase& settings)
{
    plug.setSampleRate(settings.sampleRate);
    plug.reset();
    for (int i = 0; i < P::kNumParams; ++i)
    {
        plug.getParam(i)->setClamped(settings.values[static_cast<std::size_t>(i)]);
        plug.parameterChanged(i);
    }
    plug.waitForSettledState();
}

// What a 32-bit host gives: each sample rounded to a float.
Signal asHostSamples(Signal x, SampleSize size)
{
    if (size == SampleSize::Float)
        for (double& v : x)
            v = static_cast<float>(v);
    return x;
}

// Loud and soft passages of odd lengths with a stretch of silence, crossing the knee both ways.
Signal testSignal(unsigned randomState, SampleSize size)
{
    Signal x = PluginTest::burstyNoise(5003, randomState);
    std::fill(x.begin() + 2100, x.begin() + 2400, 0.0);
    for (std::size_t n = 3000; n < 3600; ++n)
        x[n] *= 40.0; // far above the top of the gain table
    return asHostSamples(std::move(x), size);
}

// The block sizes a run takes: one block, sample by sample, random blocks up to 600 and up to 7.
std::vector<std::vector<int>> splits(std::size_t length)
{
    std::mt19937 random(77);
    auto randomBlocks = [&](int largest) {
        std::vector<int> blocks;
        std::uniform_int_distribution<int> size(1, largest);
        for (std::size_t done = 0; done < length;)
        {
            blocks.push_back(size(random));
            done += static_cast<std::size_t>(blocks.back());
        }
        return blocks;
    };
    return {{static_cast<int>(length)}, {1}, randomBlocks(600), randomBlocks(7)};
}

// Runs channels through the plugin's block in blocks of the given sizes (cycled), as the
// framework calls it: processBlock on doubles or processFloatBlock on floats. A null input
// channel is a missing one (read as silence); with writeOutput false for a channel its output
// is missing too and comes back empty.
std::vector<Signal> run(CompressorPlugin& plug, const std::vector<const Signal*>& inputs,
                        const std::vector<int>& blockSizes, SampleSize size,
                        const std::vector<bool>& writeOutput)
{
    const std::size_t channels = inputs.size();
    std::size_t length = 0;
    for (const Signal* x : inputs)
        if (x != nullptr)
            length = x->size();
    std::vector<Signal> out(channels, Signal(length, -7.0));
    std::vector<std::vector<float>> inFloat(channels);
    std::vector<std::vector<float>> outFloat(channels, std::vector<float>(length, -7.0f));
    for (std::size_t c = 0; c < channels; ++c)
        if (inputs[c] != nullptr)
            inFloat[c].assign(inputs[c]->begin(), inputs[c]->end());

    std::size_t pos = 0;
    for (std::size_t k = 0; pos < length; ++k)
    {
        const int n = static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(blockSizes[k % blockSizes.size()]), length - pos));
        std::vector<double*> in(channels, nullptr);
        std::vector<double*> outPointers(channels, nullptr);
        std::vector<const float*> inF(channels, nullptr);
        std::vector<float*> outF(channels, nullptr);
        for (std::size_t c = 0; c < channels; ++c)
        {
            if (inputs[c] != nullptr)
            {
                in[c] = const_cast<double*>(inputs[c]->data()) + pos;
                inF[c] = inFloat[c].data() + pos;
            }
            if (writeOutput[c])
            {
                outPointers[c] = out[c].data() + pos;
                outF[c] = outFloat[c].data() + pos;
            }
        }
        std::lock_guard<std::recursive_mutex> lock(plug.mutex());
        if (size == SampleSize::Double)
            plug.processBlock(in.data(), outPointers.data(), n);
        else
            EXPECT_TRUE(plug.processFloatBlock(inF.data(), outF.data(), n));
        pos += static_cast<std::size_t>(n);
    }
    for (std::size_t c = 0; c < channels; ++c)
    {
        if (!writeOutput[c])
            out[c].clear();
        else if (size == SampleSize::Float)
            out[c].assign(outFloat[c].begin(), outFloat[c].end());
    }
    return out;
}

Signal runMono(const SettingsCase& settings, const Signal& x, const std::vector<int>& blocks,
               SampleSize size)
{
    OrvoVedidizOredevodur mono{IPlugInstanceInfo{}};
    configure(mono, settings);
    return run(mono, {&x}, blocks, size, {true})[0];
}

::testing::AssertionResult sameBits(const Signal& actual, const Signal& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes " << actual.size() << " and "
                                             << expected.size();
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0)
            return ::testing::AssertionFailure() << "first difference at sample " << i << ": "
                                                 << actual[i] << " vs " << expected[i];
    return ::testing::AssertionSuccess();
}

struct ExactnessCase
{
    SampleSize size;
    SettingsCase settings;
};

std::string nameOf(const ::testing::TestParamInfo<ExactnessCase>& info)
{
    return std::string(info.param.settings.name) +
           (info.param.size == SampleSize::Double ? "Double" : "Float");
}

class StereoPluginExactness : public ::testing::TestWithParam<ExactnessCase>
{
protected:
    SampleSize size() const { return GetParam().size; }
    const SettingsCase& settings() const { return GetParam().settings; }
};

TEST_P(StereoPluginExactness, TheSameSignalInBothChannelsGivesTheMonoOutputInEach)
{
    const Signal x = testSignal(5, size());
    const Signal expected = runMono(settings(), x, {512}, size());
    for (const std::vector<int>& blocks : splits(x.size()))
    {
        OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
        configure(stereo, settings());
        const std::vector<Signal> y = run(stereo, {&x, &x}, blocks, size(), {true, true});
        EXPECT_TRUE(sameBits(y[0], expected)) << blocks.size() << " blocks";
        EXPECT_TRUE(sameBits(y[1], expected)) << blocks.size() << " blocks";
    }
}

TEST_P(StereoPluginExactness, WithOneChannelSilentTheOtherIsTheMonoOutputAndTheSilentOneStaysSilent)
{
    const Signal x = testSignal(6, size());
    const Signal silence(x.size(), 0.0);
    const Signal expected = runMono(settings(), x, {512}, size());
    for (const std::vector<int>& blocks : splits(x.size()))
    {
        OrvoVedidizOredevodurStereo leftSilent{IPlugInstanceInfo{}};
        OrvoVedidizOredevodurStereo rightSilent{IPlugInstanceInfo{}};
        configure(leftSilent, settings());
        configure(rightSilent, settings());
        const std::vector<Signal> a = run(leftSilent, {&silence, &x}, blocks, size(), {true, true});
        const std::vector<Signal> b = run(rightSilent, {&x, &silence}, blocks, size(), {true, true});
        EXPECT_TRUE(sameBits(a[0], silence));
        EXPECT_TRUE(sameBits(a[1], expected));
        EXPECT_TRUE(sameBits(b[0], expected));
        EXPECT_TRUE(sameBits(b[1], silence));
    }
}

// A host's mono layout: the second channel is not there at all, neither in nor out.
TEST_P(StereoPluginExactness, WithTheSecondChannelMissingTheFirstIsTheMonoOutput)
{
    const Signal x = testSignal(7, size());
    const Signal expected = runMono(settings(), x, {512}, size());
    for (const std::vector<int>& blocks : splits(x.size()))
    {
        OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
        configure(stereo, settings());
        const std::vector<Signal> y = run(stereo, {&x, nullptr}, blocks, size(), {true, false});
        EXPECT_TRUE(sameBits(y[0], expected)) << blocks.size() << " blocks";
    }
}

// Fully wet (the setting's Dry/Wet put at 1), output / input is one gain for both channels
// wherever both inputs are non-zero: equal up to the rounding of the two products with the
// make-up (and, at 32 bits, of the output).
TEST_P(StereoPluginExactness, AtFullWetOutputOverInputIsTheSameGainInBothChannels)
{
    SettingsCase fullWet = settings();
    fullWet.values[P::kDryWet] = 1.0;
    const Signal left = testSignal(8, size());
    Signal right = testSignal(9, size());
    for (std::size_t n = 0; n < right.size(); n += 1009)
        right[n] = 0.0;
    const double epsilon = size() == SampleSize::Double
                               ? std::numeric_limits<double>::epsilon()
                               : static_cast<double>(std::numeric_limits<float>::epsilon());
    for (const std::vector<int>& blocks : splits(left.size()))
    {
        OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
        configure(stereo, fullWet);
        const std::vector<Signal> y = run(stereo, {&left, &right}, blocks, size(), {true, true});
        std::size_t compared = 0;
        double worst = 0.0;
        for (std::size_t n = 0; n < left.size(); ++n)
        {
            if (left[n] == 0.0 || right[n] == 0.0)
                continue;
            const double gainLeft = y[0][n] / left[n];
            const double gainRight = y[1][n] / right[n];
            worst = std::max(worst, std::abs(gainLeft - gainRight) / std::abs(gainLeft));
            ++compared;
        }
        EXPECT_GT(compared, left.size() / 2);
        EXPECT_LE(worst, 4.0 * epsilon) << "the largest relative difference of the two gains";
    }
}

std::vector<ExactnessCase> exactnessCases()
{
    std::vector<ExactnessCase> cases;
    for (SampleSize size : {SampleSize::Double, SampleSize::Float})
        for (const SettingsCase& settings : kSettingsCases)
            cases.push_back({size, settings});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Settings, StereoPluginExactness, ::testing::ValuesIn(exactnessCases()),
                         nameOf);

// Both channels in the same arrays as the outputs: each output is written only after every
// filter has read its input.
TEST(StereoPlugin, InPlaceBlocksGiveTheSameOutput)
{
    const SettingsCase& settings = kSettingsCases[0];
    const Signal left = testSignal(10, SampleSize::Double);
    const Signal right = testSignal(11, SampleSize::Double);
    OrvoVedidizOredevodurStereo a{IPlugInstanceInfo{}};
    OrvoVedidizOredevodurStereo b{IPlugInstanceInfo{}};
    configure(a, settings);
    configure(b, settings);
    const std::vector<Signal> expected = run(a, {&left, &right}, {256}, SampleSize::Double,
                                             {true, true});
    Signal l = left;
    Signal r = right;
    for (std::size_t pos = 0; pos < l.size(); pos += 256)
    {
        const int n = static_cast<int>(std::min<std::size_t>(256, l.size() - pos));
        double* channels[] = {l.data() + pos, r.data() + pos};
        std::lock_guard<std::recursive_mutex> lock(b.mutex());
        b.processBlock(channels, channels, n);
    }
    EXPECT_TRUE(sameBits(l, expected[0]));
    EXPECT_TRUE(sameBits(r, expected[1]));
}

// The meter shows the side chain's one gain: for the same signal in both channels, what the
// mono plugin shows for it.
TEST(StereoPlugin, TheMeterReadsTheMonoPluginsReductionForTheSameSignal)
{
    const SettingsCase& settings = kSettingsCases[1];
    const Signal x = testSignal(12, SampleSize::Double);
    OrvoVedidizOredevodur mono{IPlugInstanceInfo{}};
    OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
    configure(mono, settings);
    configure(stereo, settings);
    for (std::size_t pos = 0; pos + 512 <= x.size(); pos += 512)
    {
        const Signal piece(x.begin() + static_cast<std::ptrdiff_t>(pos),
                           x.begin() + static_cast<std::ptrdiff_t>(pos) + 512);
        run(mono, {&piece}, {512}, SampleSize::Double, {true});
        run(stereo, {&piece, &piece}, {512}, SampleSize::Double, {true, true});
        EXPECT_EQ(stereo.gainReduction().take(), mono.gainReduction().take()) << pos;
    }
}

TEST(StereoPlugin, CarriesItsOwnNameBesideTheMonoPluginsIdentity)
{
    OrvoVedidizOredevodur mono{IPlugInstanceInfo{}};
    OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
    const IPlugConfig& m = mono.config();
    const IPlugConfig& s = stereo.config();
    EXPECT_STREQ(s.effectName, "OrvoVedidizOredevodur Stereo");
    EXPECT_STREQ(s.manufacturerName, m.manufacturerName);
    EXPECT_STREQ(s.vendorUrl, m.vendorUrl);
    EXPECT_STREQ(s.vendorEmail, m.vendorEmail);
    EXPECT_EQ(s.manufacturerCode, m.manufacturerCode);
    EXPECT_NE(s.pluginCode, m.pluginCode);
    EXPECT_EQ(s.vendorVersion, m.vendorVersion);
    EXPECT_STREQ(s.channelIOs, "2-2 1-1");
    EXPECT_EQ(stereo.numInputChannels(), 2);
    EXPECT_EQ(stereo.numOutputChannels(), 2);
    EXPECT_TRUE(stereo.channelIOs().isLegal(2, 2));
    EXPECT_TRUE(stereo.channelIOs().isLegal(1, 1));
    EXPECT_FALSE(stereo.channelIOs().isLegal(1, 2));
    EXPECT_FALSE(stereo.channelIOs().isLegal(2, 1));
    EXPECT_EQ(s.latency, 0);
    EXPECT_EQ(s.tail, 0);
}

TEST(StereoPlugin, HasTheMonoPluginsParametersAndPresets)
{
    OrvoVedidizOredevodur mono{IPlugInstanceInfo{}};
    OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
    ASSERT_EQ(stereo.numParams(), mono.numParams());
    for (int i = 0; i < mono.numParams(); ++i)
    {
        const IParam& a = *mono.getParam(i);
        const IParam& b = *stereo.getParam(i);
        EXPECT_STREQ(b.name(), a.name()) << i;
        EXPECT_STREQ(b.label(), a.label()) << i;
        EXPECT_EQ(b.min(), a.min()) << i;
        EXPECT_EQ(b.max(), a.max()) << i;
        EXPECT_EQ(b.defaultValue(), a.defaultValue()) << i;
        EXPECT_EQ(b.shape(), a.shape()) << i;
        for (double n : {0.0, 0.13, 0.5, 0.77, 1.0})
            EXPECT_EQ(b.fromNormalized(n), a.fromNormalized(n)) << i << " at " << n;
        EXPECT_EQ(stereo.startValue(i), mono.startValue(i)) << i;
    }
    ASSERT_EQ(stereo.numPresets(), mono.numPresets());
    for (int k = 0; k < mono.numPresets(); ++k)
    {
        EXPECT_STREQ(stereo.presetName(k), mono.presetName(k));
        for (int i = 0; i < mono.numParams(); ++i)
        {
            double a = -1.0;
            double b = -2.0;
            EXPECT_TRUE(mono.presetValue(k, i, a));
            EXPECT_TRUE(stereo.presetValue(k, i, b));
            EXPECT_EQ(b, a) << "preset " << k << ", parameter " << i;
        }
    }
}

// One chunk for both: what either saves, the other loads to the same values, bypass included.
TEST(StereoPlugin, SavesAndLoadsTheMonoPluginsStateChunk)
{
    OrvoVedidizOredevodur mono{IPlugInstanceInfo{}};
    OrvoVedidizOredevodurStereo stereo{IPlugInstanceInfo{}};
    mono.applyStartValues();
    stereo.applyStartValues();
    ByteChunk fromMono;
    ByteChunk fromStereo;
    mono.saveState(fromMono);
    stereo.saveState(fromStereo);
    ASSERT_EQ(fromMono.size(), 84);
    EXPECT_EQ(std::vector<std::uint8_t>(fromStereo.data(), fromStereo.data() + fromStereo.size()),
              std::vector<std::uint8_t>(fromMono.data(), fromMono.data() + fromMono.size()));

    for (int i = 0; i < mono.numParams(); ++i)
        mono.applyNormalized(i, 0.1 + 0.08 * i);
    mono.setBypassed(true);
    ByteChunk edited;
    mono.saveState(edited);
    ASSERT_TRUE(stereo.loadState(edited.data(), static_cast<std::size_t>(edited.size())));
    for (int i = 0; i < mono.numParams(); ++i)
        EXPECT_EQ(stereo.getParam(i)->value(), mono.getParam(i)->value()) << i;
    EXPECT_TRUE(stereo.isBypassed());

    stereo.applyNormalized(P::kThreshold, 0.25);
    stereo.setBypassed(false);
    ByteChunk back;
    stereo.saveState(back);
    ASSERT_TRUE(mono.loadState(back.data(), static_cast<std::size_t>(back.size())));
    EXPECT_EQ(mono.getParam(P::kThreshold)->value(), stereo.getParam(P::kThreshold)->value());
    EXPECT_FALSE(mono.isBypassed());
}

} // namespace
} // namespace Orvo
