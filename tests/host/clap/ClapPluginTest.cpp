// The CLAP module through clap_entry alone: descriptor and factory, the
// parameters in plain values, events, state, real-time safety, and renders
// that equal the VST3 module's bit for bit.
#include "ClapTestHost.h"

#include "platform/clap/Latency.h"
#include "tools/vst3host/MemoryStream.h"

#include "../AllocationCounter.h"
#include "../BlockRunner.h"
#include "../FormatRenders.h"
#include "../PluginFixture.h"
#include "../RawIds.h"
#include "../StateChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace Orvo::ClapTest
{
namespace
{

using HostTest::AllocationCounter;

// The id of the plugin the factory lists at index 0. Every instance these tests build uses it.
constexpr const char* kPluginId = "example.orvo-audio.OrvoVedidizOredevodur";
// Bypass has an id far from the 0 to 9 of the other parameters, so its id and its list index (10)
// differ. Tests must address it by this id.
constexpr clap_id kBypass = 0x62706173;
// Counts the parameters with ids 0 to 9. Bypass comes on top, so the plugin reports 11.
constexpr int kNumParams = 10;

// The build's file, or an installed one (ORVO_TEST_CLAP: the package tests run this program
// on the file a package installed).
ClapModule& sharedModule()
{
    // A variable that is set but empty counts as unset, and the build's own file is loaded.
    const char* installed = std::getenv("ORVO_TEST_CLAP");
    // The static is initialised on the first call and shared by every test in this program, so the
    // variable picks the file once. Changing it later has no effect.
    static ClapModule module(installed != nullptr && *installed != '\0' ? installed
                                                                        : ORVO_CLAP_PATH);
    return module;
}

// Preset 0 ("Serial Compression"): what every instance starts with.
constexpr const std::array<double, 10>& kPreset0 = HostTest::kSerialCompression;

using HostTest::formatTestSignal;

// Gives each test a fresh instance on its own host, created but not activated. Tests that process
// audio must call activate themselves, which lets others check what works on an inactive plugin.
class ClapFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plug = std::make_unique<ClapInstance>(sharedModule(), host, kPluginId);
    }
    // Destroys the instance while the host is still alive, before the fixture's members go.
    void TearDown() override { plug.reset(); }

    // Declared before the instance that is built on it. Members are destroyed in reverse order, so
    // the host outlives the instance even if TearDown did not run.
    TestHost host;
    std::unique_ptr<ClapInstance> plug;
};

// ---- descriptor and factory ----------------------------------------------------

// The mono plugin first, the stereo one second (tests/host/clap/ClapStereoTest.cpp).
TEST(ClapEntryTest, TheFactoryDescribesTheTwoPluginsAndCreatesOnlyThem)
{
    const ClapModule& module = sharedModule();
    EXPECT_EQ(module.entry().clap_version.major, 1u);
    // An id the module has no factory for must give null, not the plugin factory.
    EXPECT_EQ(module.entry().get_factory("clap.preset-discovery-factory/2"), nullptr);
    // init and deinit pair up however often they come.
    EXPECT_TRUE(module.entry().init("again"));
    // Balances only the extra init above. The factory is used right after this, so the inner pair
    // must not shut down the module that all tests share.
    module.entry().deinit();

    const clap_plugin_factory_t& f = module.factory();
    // With two plugins the valid indices are 0 and 1, so index 2 below is the first one out of
    // range and must give null.
    ASSERT_EQ(f.get_plugin_count(&f), 2u);
    EXPECT_EQ(f.get_plugin_descriptor(&f, 2), nullptr);
    const clap_plugin_descriptor_t* d = f.get_plugin_descriptor(&f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, kPluginId);
    EXPECT_STREQ(d->name, "OrvoVedidizOredevodur");
    EXPECT_STREQ(d->vendor, "Orvo Audio");
    EXPECT_STREQ(d->version, "1.0.1");
    std::vector<std::string> features;
    // The feature list has no count. It ends at a null pointer, which the loop relies on.
    for (const char* const* p = d->features; *p != nullptr; ++p)
        features.emplace_back(*p);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "compressor", "mono"}));

    TestHost host;
    // Three refusals, each with one thing wrong: an unknown id, no host, and below a host whose
    // version is too old.
    EXPECT_EQ(f.create_plugin(&f, host.host(), "example.other"), nullptr);
    EXPECT_EQ(f.create_plugin(&f, nullptr, kPluginId), nullptr);
    // A copy of a working host with only the version changed, so the version alone can be the
    // reason for the refusal.
    clap_host_t old = *host.host();
    old.clap_version = {0, 9, 0};
    EXPECT_EQ(f.create_plugin(&f, &old, kPluginId), nullptr);
}

TEST_F(ClapFixture, OneMonoPortEachWayWithDoublesAndNoLatency)
{
    const auto* ports = plug->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    for (bool input : {true, false})
    {
        ASSERT_EQ(ports->count(plug->plugin(), input), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(ports->get(plug->plugin(), 0, input, &info));
        EXPECT_EQ(info.channel_count, 1u);
        EXPECT_STREQ(info.port_type, "mono");
        // Compared as a whole, not bit by bit: an extra flag fails the test just as a missing one
        // does. The last flag obliges the host to use one sample size for all such ports, so the
        // plugin need not handle float input with double output.
        EXPECT_EQ(info.flags, unsigned(CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                                       CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE));
        // Index 1 is one past the single port and must be refused in both directions.
        EXPECT_FALSE(ports->get(plug->plugin(), 1, input, &info));
    }
    ASSERT_TRUE(plug->activate(48000.0, 256, false));
    const auto* latency = plug->extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    ASSERT_NE(latency, nullptr);
    // Read while the plugin is active, since CLAP lets a host ask for latency only from activation
    // on.
    EXPECT_EQ(latency->get(plug->plugin()), 0u);
    EXPECT_EQ(plug->extension<void>("clap.note-ports"), nullptr);
}

TEST_F(ClapFixture, ActivationRefusesWhatCannotRun)
{
    const clap_plugin_t* p = plug->plugin();
    // The arguments are sample rate, smallest block and largest block. Each refused call must also
    // leave the plugin inactive, or the valid call further down would fail as a second activation.
    EXPECT_FALSE(p->activate(p, 0.0, 1, 512));
    EXPECT_FALSE(p->activate(p, std::numeric_limits<double>::quiet_NaN(), 1, 512));
    EXPECT_FALSE(p->activate(p, 44100.0, 1, 0));
    // Both sizes are valid alone, but the smallest block (64) is larger than the largest (32).
    EXPECT_FALSE(p->activate(p, 44100.0, 64, 32));
    EXPECT_TRUE(p->activate(p, 44100.0, 1, 512));
    EXPECT_FALSE(p->activate(p, 44100.0, 1, 512)) << "already active";
    p->deactivate(p);
}

// ---- parameters ------------------------------------------------------------------

struct ParamRow
{
    const char* name;
    double min;
    double max;
};

// The row's position is the parameter's id and its list index, so the order here is part of what
// is tested. Id 3, used throughout this file, is Threshold.
constexpr ParamRow kParamRows[kNumParams] = {
    {"Power", 0.0, 100.0},     {"Attack", 1.0, 100.0}, {"Release", 1.0, 100.0},
    {"Threshold", -40.0, 0.0}, {"Slope", 1.5, 100.0},  {"Softness", -4.0, 0.0},
    {"Color", -0.5, 0.5},      {"Quality", 0.01, 0.2}, {"Makeup Gain", 0.0, 40.0},
    {"Dry/Wet", 0.0, 1.0},
};

TEST_F(ClapFixture, TenParametersAndBypassInPlainValuesStartingOnPresetZero)
{
    const clap_plugin_params_t& params = plug->params();
    ASSERT_EQ(params.count(plug->plugin()), 11u);
    for (std::uint32_t i = 0; i < 11; ++i)
    {
        clap_param_info_t info{};
        ASSERT_TRUE(params.get_info(plug->plugin(), i, &info));
        // The last list entry is Bypass. It is checked apart because its id is not its index and
        // it is a stepped switch.
        if (i == 10)
        {
            EXPECT_EQ(info.id, kBypass);
            EXPECT_STREQ(info.name, "Bypass");
            // Tests single bits, so Bypass may carry further flags. The other parameters are held
            // to exactly one flag below.
            EXPECT_TRUE(info.flags & CLAP_PARAM_IS_BYPASS);
            EXPECT_TRUE(info.flags & CLAP_PARAM_IS_STEPPED);
            EXPECT_EQ(plug->value(kBypass), 0.0);
            continue;
        }
        SCOPED_TRACE(kParamRows[i].name);
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, kParamRows[i].name);
        EXPECT_EQ(info.min_value, kParamRows[i].min);
        EXPECT_EQ(info.max_value, kParamRows[i].max);
        EXPECT_EQ(info.default_value, kPreset0[i]) << "hosts show what a new instance runs";
        EXPECT_EQ(info.flags, unsigned(CLAP_PARAM_IS_AUTOMATABLE));
        EXPECT_EQ(plug->value(i), kPreset0[i]);
    }
    clap_param_info_t info{};
    EXPECT_FALSE(params.get_info(plug->plugin(), 11, &info));
    double v = 0;
    // Index 10 exists but id 10 does not: values are looked up by id, and a lookup by index would
    // wrongly find Bypass here.
    EXPECT_FALSE(params.get_value(plug->plugin(), 10, &v));
}

struct TextRow
{
    clap_id id;
    double value;
    const char* text; // nullptr: refused
};

TEST_F(ClapFixture, ValueTextsAreTheFormatsOfTheOtherFormats)
{
    // The decimals depend on the parameter: 25.75 for Attack gives "25.8", while -0.25 for Color
    // keeps both places. A value outside the range is clamped before it is written, so 5.0 for
    // Threshold, whose maximum is 0, reads "0.0". An unknown id and a NaN are refused.
    const TextRow rows[] = {
        {0, 25.0, "25.0"},     {1, 25.75, "25.8"},
        {3, -20.0, "-20.0"},   {3, 5.0, "0.0"},
        {6, -0.25, "-0.25"},   {6, 0.0, "0.00"},
        {7, 0.1, "0.10"},      {5, -2.0, "-2.0"},
        {kBypass, 0.0, "off"}, {kBypass, 1.0, "on"},
        {10, 0.5, nullptr},    {0, std::numeric_limits<double>::quiet_NaN(), nullptr},
    };
    for (const TextRow& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.id) + " " + std::to_string(row.value));
        char text[64] = "untouched";
        const bool ok =
            plug->params().value_to_text(plug->plugin(), row.id, row.value, text, sizeof text);
        // A row without a text expects a refusal. The buffer's content is then left unchecked.
        EXPECT_EQ(ok, row.text != nullptr);
        if (row.text != nullptr)
        {
            EXPECT_STREQ(text, row.text);
        }
    }
    // A short buffer gets a cut text, always ended.
    char small[3] = {'x', 'x', 'x'};
    // Three bytes hold two characters and the terminator, so "-20.0" becomes "-2". A cut text
    // still counts as success.
    ASSERT_TRUE(plug->params().value_to_text(plug->plugin(), 3, -20.0, small, sizeof small));
    EXPECT_STREQ(small, "-2");
}

TEST_F(ClapFixture, TextsReadBackIntoClampedPlainValues)
{
    struct Row
    {
        clap_id id;
        const char* text;
        bool ok;
        double value;
    };
    // Leading blanks and a trailing unit are accepted, so " 25 ms" reads as 25. Numbers out of
    // range are clamped: "0.2" for Attack gives its minimum 1, "inf" for Power gives 100, and
    // "-1e999", too large for a double, gives Threshold's minimum -40. "0x10" is refused, not read
    // as 16 or as 0.
    const Row rows[] = {
        {0, "25.0", true, 25.0},     {0, " 25 ms", true, 25.0},    {3, "-20.0", true, -20.0},
        {3, "6", true, 0.0},         {1, "0.2", true, 1.0},        {9, "0.5", true, 0.5},
        {0, "abc", false, 0},        {0, "0x10", false, 0},        {0, "inf", true, 100.0},
        {0, "", false, 0},           {kBypass, "on", true, 1.0},   {3, "-1e999", true, -40.0},
        {kBypass, "off", true, 0.0}, {kBypass, "maybe", false, 0}, {42, "1", false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        // Lies outside every parameter's range, so a call that reports success without writing a
        // value is caught.
        double v = -999.0;
        EXPECT_EQ(plug->params().text_to_value(plug->plugin(), row.id, row.text, &v), row.ok);
        if (row.ok)
        {
            EXPECT_DOUBLE_EQ(v, row.value);
        }
    }
}

TEST_F(ClapFixture, EachParameterTakesItsLastValueOfTheBlockAndStrangeEventsAreIgnored)
{
    ASSERT_TRUE(plug->activate(44100.0, 64, false));
    std::vector<double> in(64, 0.1), out(64);
    InputEvents events;
    // Two values for Threshold in one block, at samples 0 and 10. The later one, -30, must be what
    // remains.
    events.add(3, -10.0, 0);
    events.add(3, -30.0, 10);
    events.add(8, 6.0, 5);
    events.add(0, 50.0, 0, 1);                               // another event space
    events.add(1, 50.0, 0, 0, CLAP_EVENT_PARAM_MOD);         // not a value
    events.add(77, 1.0);                                     // no such parameter
    events.add(2, std::numeric_limits<double>::quiet_NaN()); // no number
    events.add(9, 7.0);                                      // above the range
    events.add(5, -std::numeric_limits<double>::infinity()); // below the range
    // The block must succeed despite the odd events: one that cannot be used is skipped, and the
    // valid ones around it still count.
    ASSERT_EQ(plug->process(in.data(), out.data(), 64, events), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(plug->value(3), -30.0);
    EXPECT_EQ(plug->value(8), 6.0);
    // Ids 0, 1 and 2 received only events to be ignored, so they still hold preset 0.
    EXPECT_EQ(plug->value(0), kPreset0[0]);
    EXPECT_EQ(plug->value(1), kPreset0[1]);
    EXPECT_EQ(plug->value(2), kPreset0[2]);
    // Values out of range are clamped, not dropped: 7 becomes Dry/Wet's maximum 1, and minus
    // infinity becomes Softness's minimum -4. Only NaN, which has no nearest bound, is ignored.
    EXPECT_EQ(plug->value(9), 1.0);
    EXPECT_EQ(plug->value(5), -4.0);
}

TEST_F(ClapFixture, FlushAppliesEventsWithoutAudio)
{
    InputEvents events;
    events.add(3, -12.5);
    events.add(kBypass, 1.0);
    // The plugin was never activated here, so flush must work on an inactive instance. The
    // temporary output list lives until the end of this statement, long enough for the call.
    plug->params().flush(plug->plugin(), events.list(), OutputEvents().list());
    EXPECT_EQ(plug->value(3), -12.5);
    EXPECT_EQ(plug->value(kBypass), 1.0);
    // Without this the second flush would send the first two events again. Bypass is on at this
    // point, so the 0 expected below shows that the 0.9 was applied and cut, not skipped.
    events.clear();
    events.add(kBypass, 0.9); // stepped: counts by its whole part
    plug->params().flush(plug->plugin(), events.list(), OutputEvents().list());
    EXPECT_EQ(plug->value(kBypass), 0.0);
}

TEST_F(ClapFixture, TextsAreTheVst3ModulesTextsForTheSameValues)
{
    // Declared before the VST3 instance that holds its address, so that it is destroyed after it.
    Vst3Host::HostApplication vstHost{"Orvo test host"};
    Vst3Host::PluginInstance vst(HostTest::sharedModule().factory(),
                                 HostTest::RawIds::asId(HostTest::RawIds::kPluginClass), &vstHost);
    for (clap_id id = 0; id < kNumParams; ++id)
        for (double n : {0.0, 0.1, 0.25, 0.5, 0.731, 1.0})
        {
            // The VST3 controller turns the normalized value into the plain one, and both modules
            // then write the text of that same value. Any difference is therefore in the
            // formatting, not in the mapping of the range.
            const double plain = vst.controller()->normalizedParamToPlain(Vst::ParamID(id), n);
            char text[64] = {};
            ASSERT_TRUE(plug->params().value_to_text(plug->plugin(), id, plain, text, sizeof text));
            EXPECT_EQ(text, vst.parameterText(Vst::ParamID(id), n))
                << "parameter " << id << " at " << n;
        }
}

// ---- state -----------------------------------------------------------------------

std::vector<std::uint8_t> chunkWith(std::array<double, 10> values, std::int32_t bypass,
                                    std::size_t size = 84)
{
    HostTest::StateChunk c;
    c.values = values;
    c.bypass = bypass;
    std::vector<std::uint8_t> bytes = c.encode();
    // The full chunk is ten doubles and a 32-bit bypass, 10 * 8 + 4 = 84 bytes. A smaller size
    // cuts it off, and a larger one fills up with 0xEE: 200 gives 116 filler bytes that a load
    // must not read.
    bytes.resize(size, 0xEE);
    return bytes;
}

TEST_F(ClapFixture, StateIsTheSameEightyFourBytes)
{
    const std::vector<std::uint8_t> bytes = plug->save();
    // Checked before the iterators below step 8 bytes from the front and 4 from the end, which a
    // shorter vector would not allow.
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0x24, 0x40}));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // Loading a state and saving it again must give back the same bytes, so a project does not
    // change by being opened and stored.
    EXPECT_TRUE(plug->load(bytes));
    EXPECT_EQ(plug->save(), bytes);
}

struct StateRow
{
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t chunk;   // bytes per read
    std::int64_t failAt; // read error from this position, or -1
    bool ok;
    double power;        // parameter 0 afterwards
    double threshold;    // parameter 3 afterwards
    double bypass;       // afterwards
    std::size_t maxRead; // the plugin reads no more than this
};

class ClapStateTest : public ClapFixture, public ::testing::WithParamInterface<StateRow>
{
};

// Power and Threshold, the two values the state tests compare, differ from preset 0 (20 and -12
// against 10 and 0), so it shows whether each one was loaded or kept.
const std::array<double, 10> kSet = {20.0, 5.0, 30.0, -12.0, 4.0, -1.0, 0.2, 0.05, 3.0, 0.7};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_P(ClapStateTest, LoadsWhatArrivesAndSaysWhetherItWasWhole)
{
    const StateRow& row = GetParam();
    std::size_t read = 0;
    // A false result does not mean nothing was applied. The checks below run for failed loads too,
    // as values that arrived whole are kept.
    EXPECT_EQ(plug->load(row.bytes, row.chunk, row.failAt, &read), row.ok);
    EXPECT_EQ(plug->value(0), row.power);
    EXPECT_EQ(plug->value(3), row.threshold);
    EXPECT_EQ(plug->value(kBypass), row.bypass);
    // Reading must stop at the end of the chunk, because a host's stream may go on with data that
    // is not the plugin's.
    EXPECT_LE(read, row.maxRead);
    // Expected after failed loads as well, since part of the values may have changed.
    EXPECT_GE(host.rescans, 1) << "the host rereads the values";
    // Whatever came in, what goes out is a whole chunk of the values that run.
    const std::vector<std::uint8_t> saved = plug->save();
    ASSERT_EQ(saved.size(), 84u);
    const HostTest::StateChunk c = HostTest::StateChunk::decode(saved);
    EXPECT_EQ(c.values[0], row.power);
    // The saved bypass is strictly 0 or 1. A chunk that came in with 2 loads as on and is written
    // back as 1.
    EXPECT_EQ(c.bypass, row.bypass == 1.0 ? 1 : 0);
}

// A value counts only once all its 8 bytes are there. Cut at 20 bytes, Power (bytes 0 to 7)
// arrives and Threshold (24 to 31) keeps 0. A read error at 30 falls inside Threshold, with the
// same outcome. With 80 bytes every parameter loads but Bypass stays off, and the load reports
// false. Values out of range and NaN do not make a load fail: 500 is clamped to 100, and a NaN
// leaves the old value.
INSTANTIATE_TEST_SUITE_P(
    Chunks, ClapStateTest,
    ::testing::Values(
        StateRow{"Whole", chunkWith(kSet, 0), 1 << 20, -1, true, 20.0, -12.0, 0.0, 84},
        StateRow{"ByteByByte", chunkWith(kSet, 1), 1, -1, true, 20.0, -12.0, 1.0, 84},
        StateRow{"Empty", {}, 1 << 20, -1, false, 10.0, 0.0, 0.0, 0},
        StateRow{"ParameterBlockOnly", chunkWith(kSet, 1, 80), 1 << 20, -1, false, 20.0, -12.0, 0.0,
                 80},
        StateRow{"CutInsideTheBlock", chunkWith(kSet, 1, 20), 1 << 20, -1, false, 20.0, 0.0, 0.0,
                 20},
        StateRow{"Longer", chunkWith(kSet, 1, 200), 7, -1, true, 20.0, -12.0, 1.0, 84},
        StateRow{"ReadError", chunkWith(kSet, 1), 1 << 20, 30, false, 20.0, 0.0, 0.0, 30},
        StateRow{"OutOfRange", chunkWith({500, 5, 30, 6, 4, -1, 0.2, 0.05, 3, 0.7}, 0), 1 << 20, -1,
                 true, 100.0, 0.0, 0.0, 84},
        StateRow{"NaNKeepsTheValue", chunkWith({kNaN, 5, 30, kNaN, 4, -1, 0.2, 0.05, 3, 0.7}, 0),
                 1 << 20, -1, true, 10.0, 0.0, 0.0, 84},
        StateRow{"BypassTwo", chunkWith(kSet, 2), 1 << 20, -1, true, 20.0, -12.0, 1.0, 84}),
    [](const auto& info) { return std::string(info.param.name); });

// A host loading a project: init, the saved state, then activation and processing. The
// bypass state saved comes back, through every later activation (another rate or block
// size), and the next save writes it again.
class ClapProjectLoadTest : public ClapFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ClapProjectLoadTest, TheSavedBypassStateSurvivesActivation)
{
    const bool bypassed = GetParam();
    const std::vector<std::uint8_t> project = chunkWith(kSet, bypassed ? 1 : 0);
    // Loaded once, before the first activation. The loop below never loads again, so its second
    // pass shows that the state also outlasts a deactivation.
    ASSERT_TRUE(plug->load(project));
    std::vector<double> in(256), out(256);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 6.0 * std::sin(2.0 * std::numbers::pi * 330.0 * double(i) / 48000.0);
    for (const auto& [rate, maxFrames] : {std::pair{48000.0, 256u}, std::pair{96000.0, 512u}})
    {
        SCOPED_TRACE(testing::Message() << "activated at " << rate << " Hz");
        // The last two arguments choose 32-bit samples and real-time mode.
        ASSERT_TRUE(plug->activate(rate, maxFrames, false, false));
        EXPECT_EQ(plug->value(kBypass), bypassed ? 1.0 : 0.0);
        ASSERT_EQ(plug->process(in.data(), out.data(), 256, InputEvents()), CLAP_PROCESS_CONTINUE);
        // The plugin is run on floats here, so even an untouched signal comes back rounded to
        // float. The input gets the same rounding before the comparison.
        std::vector<double> asFloats(in);
        for (double& v : asFloats)
            v = static_cast<float>(v);
        // Works both ways: bypassed, every sample must match, and not bypassed, at least one must
        // differ. The second case guards against a plugin that passes everything through.
        EXPECT_EQ(out == asFloats, bypassed) << "the input passed through unchanged";
        EXPECT_EQ(plug->save(), project);
        // Needed for the second pass, as activating an active plugin is refused.
        plug->deactivate();
    }
}

INSTANTIATE_TEST_SUITE_P(SavedBypassed, ClapProjectLoadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bypassed" : "NotBypassed"; });

// ---- renders equal the VST3 module's ---------------------------------------------

using Setting = HostTest::RenderSetting;

// Runs every setting twice, with 32-bit and with 64-bit samples.
class ClapRenderTest : public ::testing::TestWithParam<std::tuple<Setting, bool>>
{
};

TEST_P(ClapRenderTest, EqualsTheVst3RenderBitForBit)
{
    const auto& [setting, doubles] = GetParam();
    const std::vector<double> input = formatTestSignal(20000);
    const std::vector<int> blocks = {512, 100, 7, 333};

    // VST3: the settings as the host's normalized values in the first block.
    std::vector<std::uint8_t> vstState;
    // Also fills vstState with the VST3 module's saved state, which is compared with the CLAP one
    // at the end.
    const std::vector<double> expected = HostTest::vst3Render(
        setting, input, doubles ? Vst::kSample64 : Vst::kSample32, blocks, &vstState);

    // CLAP: the same settings as plain values in the first block.
    TestHost host;
    ClapInstance clap(sharedModule(), host, kPluginId);
    ASSERT_TRUE(clap.activate(44100.0, 512, doubles));
    InputEvents events;
    for (const auto& [index, plain] : setting.values)
        events.add(clap_id(index), plain);
    if (setting.bypass)
        events.add(kBypass, 1.0);
    // Must use the same block sizes as the VST3 render, since changes take effect at block
    // boundaries.
    const std::vector<double> actual = clap.render(input, blocks, events);

    ASSERT_EQ(actual.size(), expected.size());
    // The length of the signal stands for "no difference", as no sample has that index. On a
    // failure the message then gives the position of the first mismatch, not a dump of 20000
    // samples.
    std::size_t firstDifference = actual.size();
    // Compares the bytes, not the values: 0.0 and -0.0 would be equal with ==, and two identical
    // NaNs would not.
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (std::memcmp(&actual[i], &expected[i], sizeof(double)) != 0)
        {
            firstDifference = i;
            break;
        }
    EXPECT_EQ(firstDifference, actual.size()) << "first differing sample";
    // In 32-bit bypass the expected output can be worked out from the input alone, so this also
    // catches an error that both modules share.
    if (setting.bypass && !doubles)
    {
        for (std::size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i], double(float(input[i])));
    }
    // And the state the two formats save is the same.
    ASSERT_FALSE(vstState.empty());
    EXPECT_EQ(clap.save(), vstState);
}

// Every setting in the list is combined with false and true for the sample size.
INSTANTIATE_TEST_SUITE_P(Settings, ClapRenderTest,
                         ::testing::Combine(::testing::ValuesIn(HostTest::kRenderSettings), ::testing::Bool()),
                         [](const auto& info)
                         {
                             // Appends the sample size, since each setting occurs twice and test
                             // names must be unique.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Sample64" : "Sample32");
                         });

// Offline, a curve setting changed in every block: both formats hand over from the direct
// curve to the gain table at the same samples, so the renders stay equal bit for bit.
TEST(ClapOfflineAutomation, EqualsTheVst3OfflineRenderBitForBit)
{
    constexpr int kBlock = 512;
    constexpr int kBlocks = 80;
    const std::vector<double> input = formatTestSignal(kBlock * kBlocks);
    // Slope climbs by 0.05 a block from 2.0 to 3.95 and falls back to 2.0 at block 40, so 80
    // blocks go through it twice. Consecutive blocks never share a value, and all stay within the
    // range of 1.5 to 100.
    const auto slopeAt = [](int block) { return 2.0 + 0.05 * (block % 40); };

    Vst3Host::HostApplication vstHost{"Orvo test host"};
    Vst3Host::PluginInstance vst(HostTest::sharedModule().factory(),
                                 HostTest::RawIds::asId(HostTest::RawIds::kPluginClass), &vstHost);
    HostTest::BlockRunner runner(vst, Vst::kSample64, kBlock, Vst::kOffline);
    runner.start(kBlock);
    TestHost host;
    ClapInstance clap(sharedModule(), host, kPluginId);
    ASSERT_TRUE(clap.activate(44100.0, kBlock, true));

    std::vector<double> out(kBlock);
    std::size_t firstDifference = input.size();
    // Both modules run in step, block by block, and the loop ends at the first mismatch, because
    // all later blocks would follow from it.
    for (int b = 0; b < kBlocks && firstDifference == input.size(); ++b)
    {
        const double* in = input.data() + std::size_t(b) * kBlock;
        // VST3 takes the slope as a normalized value and CLAP takes it as a plain one. The change
        // must be queued before the block runs, to apply to the same block in both.
        runner.change(4, vst.controller()->plainParamToNormalized(4, slopeAt(b)));
        for (int i = 0; i < kBlock; ++i)
            runner.buffers.setInput(0, i, in[i]);
        ASSERT_EQ(runner.run(kBlock), Vst::kResultOk);
        InputEvents events;
        events.add(4, slopeAt(b));
        ASSERT_EQ(clap.process(in, out.data(), kBlock, events), CLAP_PROCESS_CONTINUE);
        for (int i = 0; i < kBlock; ++i)
        {
            const double expected = runner.buffers.output(0, i);
            if (std::memcmp(&out[std::size_t(i)], &expected, sizeof(double)) != 0)
            {
                firstDifference = std::size_t(b) * kBlock + std::size_t(i);
                // Leaves only the inner loop. The condition of the outer loop then sees the
                // changed index and stops as well.
                break;
            }
        }
    }
    runner.stop();
    EXPECT_EQ(firstDifference, input.size()) << "first differing sample";
}

// A fresh instance has the rebuild of its start values (preset 0) pending: activated for real
// time, its first blocks take the table already, as an offline render's do, since the
// activation builds it.
TEST(ClapActivation, RealTimeBlocksRightAfterActivationTakeTheTableAsOfflineOnesDo)
{
    const std::vector<double> input = formatTestSignal(2048);
    std::vector<std::vector<double>> outputs;
    // Each pass builds a new instance, since only a fresh one still has the rebuild pending. The
    // offline output comes first and serves as the reference.
    for (bool offline : {true, false})
    {
        TestHost host;
        ClapInstance clap(sharedModule(), host, kPluginId);
        ASSERT_TRUE(clap.activate(44100.0, 512, true, offline));
        outputs.push_back(clap.render(input, {512}, InputEvents()));
    }
    // Exact equality over all four blocks of 512. A first block rendered without the table would
    // show up here.
    EXPECT_EQ(outputs[1], outputs[0]);
}

// ---- buffers a host may hand over ---------------------------------------------

TEST_F(ClapFixture, InPlaceBuffersRenderAsSeparateOnes)
{
    // The port is its own in-place pair: the host may give one buffer for both.
    TestHost otherHost;
    // Needs its own host and instance: the compressor carries state from sample to sample, so one
    // instance could not render the signal twice from the same start.
    ClapInstance other(sharedModule(), otherHost, kPluginId);
    ASSERT_TRUE(plug->activate(44100.0, 512, true));
    ASSERT_TRUE(other.activate(44100.0, 512, true));
    const std::vector<double> input = formatTestSignal(4096);
    InputEvents events;
    events.add(3, -30.0);
    events.add(6, 0.25);
    const std::vector<double> separate = plug->render(input, {512, 77}, events);

    std::vector<double> buffer = input;
    double* channel = buffer.data();
    clap_audio_buffer_t port{};
    port.channel_count = 1;
    clap_process_t p{};
    // In CLAP, -1 means that the host has no steady sample counter.
    p.steady_time = -1;
    // Input and output are the same port struct with the same channel pointer, so the plugin
    // overwrites the samples it reads.
    p.audio_inputs = &port;
    p.audio_outputs = &port;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    OutputEvents out;
    p.out_events = out.list();
    InputEvents none;
    for (std::size_t position = 0, k = 0; position < buffer.size(); ++k)
    {
        // Repeats the block pattern of the separate render, 512 and 77 in turn. 4096 samples take
        // six such pairs (3534), then 512, then a last block cut to the remaining 50.
        const std::uint32_t n =
            std::uint32_t(std::min<std::size_t>(k % 2 == 0 ? 512 : 77, buffer.size() - position));
        // Moves on to the next part of the buffer. The port holds the address of this pointer, not
        // a copy of it, so it must stay in scope during the call.
        channel = buffer.data() + position;
        port.data64 = &channel;
        p.frames_count = n;
        // The settings go in with the first block only, as in the separate render.
        p.in_events = k == 0 ? events.list() : none.list();
        ASSERT_EQ(other.plugin()->process(other.plugin(), &p), CLAP_PROCESS_CONTINUE);
        position += n;
    }
    EXPECT_EQ(std::memcmp(buffer.data(), separate.data(), buffer.size() * sizeof(double)), 0);
}

struct BufferCase
{
    const char* name;
    bool activate;
    std::uint32_t frames;
    bool withInput;
    bool withOutput;
    bool withEvents;
    clap_process_status status;
};

class ClapBufferTest : public ClapFixture, public ::testing::WithParamInterface<BufferCase>
{
};

TEST_P(ClapBufferTest, OddBlocksAreAnsweredWithoutHarm)
{
    const BufferCase& c = GetParam();
    if (c.activate)
    {
        // The largest block is 256 frames, so the 257-frame case is exactly one too long.
        ASSERT_TRUE(plug->activate(44100.0, 256, false));
    }
    // The output is filled with 7 to show which samples the plugin wrote. Both buffers are much
    // longer than any block tested, so writing past the block's end stays inside the vector and
    // can be detected.
    std::vector<float> in(1024, 0.5f), out(1024, 7.0f);
    float* inChannel = in.data();
    float* outChannel = out.data();
    clap_audio_buffer_t input{};
    input.data32 = &inChannel;
    input.channel_count = 1;
    clap_audio_buffer_t output{};
    output.data32 = &outChannel;
    output.channel_count = 1;
    // Claims that all channels are constant, as a host might leave it from an earlier use. The
    // plugin must clear it, or the host could take the whole block for its first sample.
    output.constant_mask = ~0ull;
    InputEvents events;
    events.add(8, 6.0);
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = c.frames;
    p.audio_inputs = c.withInput ? &input : nullptr;
    p.audio_inputs_count = c.withInput ? 1 : 0;
    p.audio_outputs = c.withOutput ? &output : nullptr;
    p.audio_outputs_count = c.withOutput ? 1 : 0;
    p.in_events = c.withEvents ? events.list() : nullptr;
    // A null output list in every case: the plugin must also cope with having nowhere to send
    // events.
    p.out_events = nullptr;
    EXPECT_EQ(plug->plugin()->process(plug->plugin(), &p), c.status);
    if (c.withEvents)
    {
        // Holds for the refused blocks too, so events must be applied before the checks that
        // return an error.
        EXPECT_EQ(plug->value(8), 6.0) << "events apply whatever the audio";
    }
    if (c.status == CLAP_PROCESS_CONTINUE && c.withOutput)
    {
        // Also reached by the empty block, so the mask must be cleared even when there are no
        // frames to write.
        EXPECT_EQ(output.constant_mask, 0u);
        for (std::uint32_t i = 0; i < c.frames; ++i)
            ASSERT_TRUE(std::isfinite(out[i]) && out[i] != 7.0f) << i;
        EXPECT_EQ(out[c.frames], 7.0f) << "nothing past the block is written";
    }
    plug->deactivate();
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ClapBufferTest,
    ::testing::Values(BufferCase{"Normal", true, 256, true, true, true, CLAP_PROCESS_CONTINUE},
                      BufferCase{"NoInput", true, 100, false, true, true, CLAP_PROCESS_CONTINUE},
                      BufferCase{"NoOutput", true, 100, true, false, true, CLAP_PROCESS_CONTINUE},
                      BufferCase{"NoEvents", true, 100, true, true, false, CLAP_PROCESS_CONTINUE},
                      BufferCase{"Empty", true, 0, true, true, true, CLAP_PROCESS_CONTINUE},
                      BufferCase{"LongerThanActivated", true, 257, true, true, true,
                                 CLAP_PROCESS_ERROR},
                      BufferCase{"NotActive", false, 64, true, true, true, CLAP_PROCESS_ERROR}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- real-time safety --------------------------------------------------------------

TEST_F(ClapFixture, ProcessAndFlushNeitherAllocateNorStartThreads)
{
    // Without a working counter all counts would stay 0 and the test would pass without checking
    // anything.
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer and Windows builds";
    for (bool doubles : {false, true})
    {
        SCOPED_TRACE(doubles ? "doubles" : "floats");
        ASSERT_TRUE(plug->activate(44100.0, 256, doubles, false));
        std::vector<double> in = formatTestSignal(256), out(256);
        InputEvents events;
        OutputEvents output;
        plug->process(in.data(), out.data(), 256, events, &output); // first block outside the count
        // Declared outside the loop, so it adds up the counts of all 200 blocks.
        AllocationCounter::Counts counts;
        for (int b = 0; b < 200; ++b)
        {
            // The events are built before the counting scope opens, since the list's own
            // allocations are the test's and not the plugin's.
            events.clear();
            // Threshold moves in every block, from -40 up to -0.2, so the plugin has new settings
            // to work out each time and cannot pass by standing still.
            events.add(3, -40.0 + 0.2 * b);
            events.add(0, b % 100);
            events.add(9, (b % 10) / 10.0);
            events.add(kBypass, b % 7 == 0 ? 1.0 : 0.0);
            // Gives changing block sizes from 1 to 256, never 0 and never above the activated
            // size: block 0 has 1 frame, block 1 has 38, block 7 has 1 + 259 % 256 = 4.
            const std::uint32_t n = 1 + std::uint32_t(b * 37 % 256);
            // Counts until the end of this pass of the loop, so it covers both the process and the
            // flush call.
            AllocationCounter::Scope scope(counts);
            plug->process(in.data(), out.data(), n, events, &output);
            plug->params().flush(plug->plugin(), events.list(), output.list());
        }
        EXPECT_EQ(counts.allocations, 0u);
        EXPECT_EQ(counts.frees, 0u);
        EXPECT_EQ(counts.threads, 0u);
        // The next sample size needs a new activation, which an active plugin would refuse.
        plug->deactivate();
    }
}

} // namespace
} // namespace Orvo::ClapTest
