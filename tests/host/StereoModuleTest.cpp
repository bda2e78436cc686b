// The stereo module, loaded beside the mono one and driven the same way, through its entry
// points and vtables: its factory and class record, its stereo buses and the layouts it
// accepts, the mono module's parameters, texts and state chunk, and its processing against the
// mono module's, bit for bit, at both sample sizes, with no allocation in process and with bad
// samples that do not stick.

#include "BlockRunner.h"
#include "PluginFixture.h"
#include "RawIds.h"
#include "tools/vst3host/Utf16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

using RawIds::asId;
using Channels = std::vector<std::vector<double>>;

constexpr double kRate = 48000.0;
constexpr Vst::int32 kMaxBlock = 1024;
const std::vector<int> kBlockSizes = {512, 77, 1024, 300};
const Vst::SpeakerArrangement kMono = 0x80000;
const Vst::SpeakerArrangement kStereo = 0x3;

template <std::size_t N> std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

std::string hexOf(const char* bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::unique_ptr<Vst3Host::PluginInstance> stereoInstance(Vst3Host::HostApplication& host)
{
    return std::make_unique<Vst3Host::PluginInstance>(
        sharedStereoModule().factory(), asId(RawIds::kStereoPluginClass), &host);
}

TEST(StereoFactory, HoldsOneClassWithItsOwnIdNameAndSubCategories)
{
    Vst::IPluginFactory* factory = sharedStereoModule().factory();
    ASSERT_EQ(factory->countClasses(), 1);
    Vst::PFactoryInfo factoryInfo{};
    Vst::PFactoryInfo monoFactoryInfo{};
    ASSERT_EQ(factory->getFactoryInfo(&factoryInfo), Vst::kResultOk);
    ASSERT_EQ(sharedModule().factory()->getFactoryInfo(&monoFactoryInfo), Vst::kResultOk);
    EXPECT_EQ(std::memcmp(&factoryInfo, &monoFactoryInfo, sizeof factoryInfo), 0)
        << "the same vendor, address and contact";

    Vst::PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), Vst::kResultOk);
    EXPECT_EQ(hexOf(info.cid), RawIds::kStereoPluginClassBytesText);
    EXPECT_EQ(std::memcmp(info.cid, RawIds::kStereoPluginClass.data(), 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(fieldText(info.category), "Audio Module Class");
    EXPECT_EQ(fieldText(info.name), "OrvoVedidizOredevodur Stereo");

    void* obj = nullptr;
    ASSERT_EQ(factory->queryInterface(asId(RawIds::kIPluginFactory3), &obj), Vst::kResultOk);
    auto* f3 = static_cast<Vst::IPluginFactory3*>(obj);
    Vst::PClassInfo2 info2{};
    ASSERT_EQ(f3->getClassInfo2(0, &info2), Vst::kResultOk);
    EXPECT_EQ(std::memcmp(info2.cid, RawIds::kStereoPluginClass.data(), 16), 0);
    EXPECT_EQ(fieldText(info2.name), "OrvoVedidizOredevodur Stereo");
    EXPECT_EQ(fieldText(info2.subCategories), "Fx|Dynamics|Stereo");
    EXPECT_EQ(info2.classFlags, 2u);
    EXPECT_EQ(fieldText(info2.vendor), "");
    EXPECT_EQ(fieldText(info2.version), "1.0.1");
    EXPECT_EQ(fieldText(info2.sdkVersion), "VST 3.6.0");
    Vst::PClassInfoW infoW{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &infoW), Vst::kResultOk);
    EXPECT_EQ(hexOf(infoW.cid), RawIds::kStereoPluginClassBytesText);
    EXPECT_EQ(infoW.name, std::u16string(u"OrvoVedidizOredevodur Stereo"));
    EXPECT_EQ(fieldText(infoW.subCategories), "Fx|Dynamics|Stereo");
    EXPECT_EQ(infoW.version, std::u16string(u"1.0.1"));
    EXPECT_NE(f3->getClassInfo2(1, &info2), Vst::kResultOk);
    f3->release();
}

// Two modules, two classes: neither makes the other's.
TEST(StereoFactory, EachModuleCreatesOnlyItsOwnClass)
{
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(sharedStereoModule().factory()->createInstance(
                  asId(RawIds::kPluginClass), asId(RawIds::kIComponent), &obj),
              Vst::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(sharedModule().factory()->createInstance(asId(RawIds::kStereoPluginClass),
                                                       asId(RawIds::kIComponent), &obj),
              Vst::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(sharedStereoModule().factory()->createInstance(
                  asId(RawIds::kStereoPluginClass), asId(RawIds::kIAudioProcessor), &obj),
              Vst::kResultOk);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<Vst::FUnknown*>(obj)->release(), 0u);
}

// The fixture's instance (plugin) is the mono module's; stereo is the stereo module's.
class StereoModuleTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        stereo = stereoInstance(host);
    }
    void TearDown() override
    {
        stereo.reset();
        PluginFixture::TearDown();
    }

    void expectBus(Vst::BusDirection dir, const char* name, Vst::int32 channels,
                   Vst::SpeakerArrangement arrangement)
    {
        SCOPED_TRACE(name);
        Vst::BusInfo info{};
        ASSERT_EQ(stereo->component()->getBusInfo(Vst::kAudio, dir, 0, info), Vst::kResultOk);
        EXPECT_EQ(info.mediaType, Vst::kAudio);
        EXPECT_EQ(info.direction, dir);
        EXPECT_EQ(info.channelCount, channels);
        EXPECT_EQ(Vst3Host::Utf16::toUtf8(info.name, 128), name);
        EXPECT_EQ(info.busType, Vst::kMain);
        EXPECT_EQ(info.flags, Vst::BusInfo::kDefaultActive);
        Vst::SpeakerArrangement shown = 0;
        ASSERT_EQ(stereo->processor()->getBusArrangement(dir, 0, shown), Vst::kResultOk);
        EXPECT_EQ(shown, arrangement);
    }

    Vst::tresult arrange(Vst::SpeakerArrangement in, Vst::SpeakerArrangement out)
    {
        return stereo->processor()->setBusArrangements(&in, 1, &out, 1);
    }

    std::unique_ptr<Vst3Host::PluginInstance> stereo;
};

TEST_F(StereoModuleTest, OneStereoMainBusEachWayAndNoEventBuses)
{
    EXPECT_EQ(stereo->component()->getBusCount(Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ(stereo->component()->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(stereo->component()->getBusCount(Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ(stereo->component()->getBusCount(Vst::kEvent, Vst::kOutput), 0);
    expectBus(Vst::kInput, "Main Input", 2, kStereo);
    expectBus(Vst::kOutput, "Output", 2, kStereo);
    EXPECT_EQ(stereo->processor()->getLatencySamples(), 0u);
    EXPECT_EQ(stereo->processor()->getTailSamples(), 0u);
    EXPECT_EQ(stereo->processor()->canProcessSampleSize(Vst::kSample32), Vst::kResultTrue);
    EXPECT_EQ(stereo->processor()->canProcessSampleSize(Vst::kSample64), Vst::kResultTrue);
}

// Stereo to stereo and mono to mono are taken, and the buses show what was taken under the
// names they had; every other layout is refused and leaves the buses as they were.
TEST_F(StereoModuleTest, AcceptsStereoAndMonoLayoutsAndRefusesTheOthers)
{
    const Vst::SpeakerArrangement surround = 0x3F;
    struct Refused
    {
        const char* what;
        Vst::SpeakerArrangement in;
        Vst::SpeakerArrangement out;
    };
    const Refused refused[] = {{"mono to stereo", kMono, kStereo},
                               {"stereo to mono", kStereo, kMono},
                               {"5.1 to 5.1", surround, surround},
                               {"three channels", 0x7, 0x7},
                               {"empty", 0, 0}};
    for (const Refused& r : refused)
    {
        EXPECT_EQ(arrange(r.in, r.out), Vst::kResultFalse) << r.what;
        expectBus(Vst::kInput, "Main Input", 2, kStereo);
        expectBus(Vst::kOutput, "Output", 2, kStereo);
    }
    Vst::SpeakerArrangement two[] = {kStereo, kStereo};
    Vst::SpeakerArrangement one = kStereo;
    EXPECT_EQ(stereo->processor()->setBusArrangements(two, 2, &one, 1), Vst::kResultFalse);
    EXPECT_EQ(stereo->processor()->setBusArrangements(nullptr, 0, &one, 1), Vst::kResultFalse);
    EXPECT_EQ(stereo->processor()->setBusArrangements(&one, 1, nullptr, 0), Vst::kResultFalse);

    EXPECT_EQ(arrange(kStereo, kStereo), Vst::kResultOk);
    expectBus(Vst::kInput, "Main Input", 2, kStereo);
    EXPECT_EQ(arrange(kMono, kMono), Vst::kResultOk);
    expectBus(Vst::kInput, "Main Input", 1, kMono);
    expectBus(Vst::kOutput, "Output", 1, kMono);
    EXPECT_EQ(arrange(kMono, kStereo), Vst::kResultFalse);
    expectBus(Vst::kInput, "Main Input", 1, kMono);
    EXPECT_EQ(arrange(kStereo, kStereo), Vst::kResultOk);
    expectBus(Vst::kInput, "Main Input", 2, kStereo);
    expectBus(Vst::kOutput, "Output", 2, kStereo);

    // A new initialisation starts from the stereo buses again.
    EXPECT_EQ(arrange(kMono, kMono), Vst::kResultOk);
    ASSERT_EQ(stereo->terminate(), Vst::kResultOk);
    ASSERT_EQ(stereo->initialize(), Vst::kResultOk);
    expectBus(Vst::kInput, "Main Input", 2, kStereo);
    expectBus(Vst::kOutput, "Output", 2, kStereo);
}

TEST_F(StereoModuleTest, HasTheMonoModulesParametersAndTexts)
{
    const std::vector<Vst::ParameterInfo> ours = stereo->parameters();
    const std::vector<Vst::ParameterInfo> theirs = plugin->parameters();
    ASSERT_EQ(ours.size(), theirs.size());
    ASSERT_EQ(ours.size(), 12u);
    for (std::size_t i = 0; i < ours.size(); ++i)
    {
        const Vst::ParameterInfo& a = ours[i];
        const Vst::ParameterInfo& b = theirs[i];
        SCOPED_TRACE(Vst3Host::Utf16::toUtf8(b.title, 128));
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(std::memcmp(a.title, b.title, sizeof a.title), 0);
        EXPECT_EQ(std::memcmp(a.shortTitle, b.shortTitle, sizeof a.shortTitle), 0);
        EXPECT_EQ(std::memcmp(a.units, b.units, sizeof a.units), 0);
        EXPECT_EQ(a.stepCount, b.stepCount);
        EXPECT_EQ(a.defaultNormalizedValue, b.defaultNormalizedValue);
        EXPECT_EQ(a.unitId, b.unitId);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(stereo->controller()->getParamNormalized(a.id),
                  plugin->controller()->getParamNormalized(b.id));
        for (double n : {0.0, 0.3, 0.5, 1.0})
            EXPECT_EQ(stereo->parameterText(a.id, n), plugin->parameterText(b.id, n)) << n;
    }
}

// One chunk for both modules: a state saved by one loads in the other, as a user who swaps the
// mono insert for the stereo one keeps the settings.
TEST_F(StereoModuleTest, TheSameEightyFourBytesLoadInEitherModule)
{
    EXPECT_EQ(stateBytes(*stereo), stateBytes(*plugin));
    StateChunk custom;
    custom.values = {33.0, 2.5, 70.0, -12.5, 4.0, -1.5, 0.25, 0.05, 6.0, 0.75};
    custom.bypass = 1;
    ASSERT_EQ(writeState(*plugin, custom.encode()), Vst::kResultOk);
    const std::vector<std::uint8_t> fromMono = stateBytes(*plugin);
    ASSERT_EQ(writeState(*stereo, fromMono), Vst::kResultOk);
    EXPECT_EQ(stateBytes(*stereo), fromMono);
    for (Vst::ParamID id = 0; id < Vst::ParamID(kUserParameterCount); ++id)
        EXPECT_EQ(stereo->controller()->getParamNormalized(id),
                  plugin->controller()->getParamNormalized(id))
            << id;
    EXPECT_EQ(stereo->controller()->getParamNormalized(kBypassId), 1.0);

    // And back, through the component's state calls.
    custom.values[3] = -30.0;
    custom.bypass = 0;
    Vst3Host::MemoryStream stream(custom.encode());
    ASSERT_EQ(stereo->component()->setState(&stream), Vst::kResultOk);
    Vst3Host::MemoryStream saved;
    ASSERT_EQ(stereo->component()->getState(&saved), Vst::kResultOk);
    ASSERT_EQ(writeState(*plugin, saved.bytes()), Vst::kResultOk);
    EXPECT_EQ(stateBytes(*plugin), custom.encode());
}

// A tone with noise, loud and quiet quarter seconds, so that the compressor works across its
// knee; another tone for the second channel.
std::vector<double> toneWithNoise(std::size_t length, double frequency, unsigned randomState)
{
    std::mt19937 random(randomState);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(length);
    for (std::size_t n = 0; n < length; ++n)
    {
        const double amplitude = (n / 12000) % 2 == 0 ? 0.9 : 0.05;
        x[n] = amplitude * (0.7 * std::sin(frequency * double(n)) + 0.3 * noise(random));
    }
    return x;
}

// Settings sent as the first block's changes: a low threshold, a steep slope, color, make-up
// and some dry signal.
void sendSettings(BlockRunner& runner, Vst3Host::PluginInstance& instance)
{
    const std::pair<Vst::ParamID, double> plain[] = {
        {0, 5.0}, {1, 2.0}, {2, 40.0}, {3, -26.0}, {4, 4.0}, {6, 0.3}, {8, 6.0}, {9, 0.8}};
    for (const auto& [id, value] : plain)
        runner.change(id, instance.controller()->plainParamToNormalized(id, value));
}

class StereoProcessingTest : public StereoModuleTest,
                             public ::testing::WithParamInterface<Vst::int32>
{
protected:
    Vst::int32 sampleSize() const { return GetParam(); }

    // An offline render (so the gain table is settled as the blocks go), in the block sizes of
    // kBlockSizes, of channels.size() channels through the instance's buses.
    // fullWet: Dry/Wet at 1 instead of the settings' 0.8.
    Channels render(Vst3Host::PluginInstance& instance, const Channels& input,
                    AllocationCounter::Counts* counts = nullptr, bool fullWet = false)
    {
        BlockRunner runner(instance, sampleSize(), kMaxBlock, Vst::kOffline,
                           Vst::int32(input.size()));
        runner.start(kMaxBlock, kRate);
        sendSettings(runner, instance);
        if (fullWet)
            runner.change(9, 1.0);
        EXPECT_EQ(runner.run(0), Vst::kResultOk);
        runner.counts = {};
        Channels output = runner.renderChannels(input, kBlockSizes);
        if (counts != nullptr)
            *counts = runner.counts;
        runner.stop();
        return output;
    }

    const std::vector<double> left = toneWithNoise(48000, 0.0288, 1u);
    const std::vector<double> right = toneWithNoise(48000, 0.0131, 2u);
};

TEST_P(StereoProcessingTest, TheSameSignalInBothChannelsIsTheMonoModulesOutputInEach)
{
    const Channels expected = render(*plugin, {left});
    AllocationCounter::Counts counts;
    const Channels y = render(*stereo, {left, left}, &counts);
    EXPECT_EQ(y[0], expected[0]);
    EXPECT_EQ(y[1], expected[0]);
    if (AllocationCounter::isActive())
    {
        EXPECT_EQ(counts.allocations, 0u) << "heap allocations inside process";
        EXPECT_EQ(counts.threads, 0u) << "threads created inside process";
    }
}

TEST_P(StereoProcessingTest, ASilentChannelStaysSilentAndTheOtherIsTheMonoModulesOutput)
{
    const std::vector<double> silence(left.size(), 0.0);
    const Channels expected = render(*plugin, {left});
    const Channels y = render(*stereo, {silence, left});
    EXPECT_EQ(y[0], silence);
    EXPECT_EQ(y[1], expected[0]);
}

// The host's mono layout: one channel each way through the stereo module is the mono module.
TEST_P(StereoProcessingTest, InAMonoLayoutItIsTheMonoModule)
{
    ASSERT_EQ(arrange(kMono, kMono), Vst::kResultOk);
    const Channels expected = render(*plugin, {left});
    AllocationCounter::Counts counts;
    const Channels y = render(*stereo, {left}, &counts);
    EXPECT_EQ(y[0], expected[0]);
    if (AllocationCounter::isActive())
    {
        EXPECT_EQ(counts.allocations, 0u) << "heap allocations inside process";
    }
}

// Two different signals: each channel gets the one gain (its output over its input agrees
// with the other's up to the rounding of the products and, at 32 bits, of the output), and the
// louder channel's level sets it: the quiet channel is held down more than on its own.
TEST_P(StereoProcessingTest, TwoSignalsShareOneGainSetByTheLouderChannel)
{
    std::vector<double> quiet = right;
    for (double& v : quiet)
        v *= 0.1;
    const Channels alone = render(*plugin, {quiet}, nullptr, true);
    const Channels y = render(*stereo, {left, quiet}, nullptr, true);
    const double epsilon = sampleSize() == Vst::kSample64
                               ? std::numeric_limits<double>::epsilon()
                               : double(std::numeric_limits<float>::epsilon());
    auto asSent = [&](double v) { return sampleSize() == Vst::kSample64 ? v : double(float(v)); };
    std::size_t compared = 0;
    double linkedEnergy = 0.0;
    double aloneEnergy = 0.0;
    for (std::size_t n = 0; n < left.size(); ++n)
    {
        linkedEnergy += y[1][n] * y[1][n];
        aloneEnergy += alone[0][n] * alone[0][n];
        const double l = asSent(left[n]);
        const double r = asSent(quiet[n]);
        if (l == 0.0 || r == 0.0)
            continue;
        const double gainLeft = y[0][n] / l;
        const double gainRight = y[1][n] / r;
        ASSERT_LE(std::abs(gainLeft - gainRight), 4.0 * epsilon * std::abs(gainLeft)) << n;
        ++compared;
    }
    EXPECT_GT(compared, left.size() / 2);
    EXPECT_LT(linkedEnergy, 0.5 * aloneEnergy);
}

TEST_P(StereoProcessingTest, BypassPassesBothChannelsAsTheyAre)
{
    BlockRunner runner(*stereo, sampleSize(), kMaxBlock, Vst::kRealtime, 2);
    runner.start(kMaxBlock, kRate);
    runner.change(kBypassId, 1.0);
    const Channels y = runner.renderChannels({left, right}, kBlockSizes);
    for (std::size_t n = 0; n < left.size(); ++n)
    {
        const double l = sampleSize() == Vst::kSample64 ? left[n] : double(float(left[n]));
        const double r = sampleSize() == Vst::kSample64 ? right[n] : double(float(right[n]));
        ASSERT_EQ(y[0][n], l) << n;
        ASSERT_EQ(y[1][n], r) << n;
    }
    runner.stop();
}

// A NaN, infinities and a sample whose square overflows in one channel: only that sample of
// that channel passes through as it came; a second after the last of them both channels are
// what they are with silence in its place.
TEST_P(StereoProcessingTest, BadSamplesInOneChannelDoNotStick)
{
    constexpr std::size_t kFirstBad = 3000;
    const std::vector<double> clean = toneWithNoise(60000, 0.0288, 3u);
    const std::vector<double> other = toneWithNoise(60000, 0.0131, 4u);
    std::vector<double> bad = clean;
    std::vector<double> replaced = clean;
    std::vector<bool> isBad(clean.size(), false);
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e155};
    std::size_t at = kFirstBad;
    std::size_t lastBad = at;
    for (double v : values)
    {
        if (sampleSize() == Vst::kSample32 && std::isfinite(v))
            continue; // a float cannot hold it
        for (std::size_t k = 0; k < 40; ++k, ++at)
        {
            bad[at] = v;
            replaced[at] = 0.0;
            isBad[at] = true;
            lastBad = at;
        }
        at += 500;
    }
    const std::size_t settled = lastBad + std::size_t(kRate);
    ASSERT_LT(settled, clean.size());
    const Channels withBad = render(*stereo, {bad, other});
    const Channels withSilence = render(*stereoInstance(host), {replaced, other});
    for (std::size_t n = 0; n < clean.size(); ++n)
    {
        for (std::size_t c = 0; c < 2; ++c)
        {
            if (c == 0 && isBad[n])
                continue;
            ASSERT_TRUE(std::isfinite(withBad[c][n])) << "channel " << c << " at " << n;
            if (n < kFirstBad || n >= settled)
            {
                ASSERT_NEAR(withBad[c][n], withSilence[c][n], 1e-9) << c << " at " << n;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothSampleSizes, StereoProcessingTest,
                         ::testing::Values(Vst::kSample32, Vst::kSample64),
                         [](const ::testing::TestParamInfo<Vst::int32>& info) {
                             return info.param == Vst::kSample64 ? "Sample64" : "Sample32";
                         });

} // namespace
} // namespace Orvo::HostTest
