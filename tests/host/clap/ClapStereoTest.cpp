// The stereo plugin of the CLAP file, through clap_entry alone: its descriptor, one stereo
// port each way, the mono plugin's parameters and state, renders equal to the stereo VST3
// module's bit for bit, and blocks that allocate nothing.
#include "ClapTestHost.h"

#include "../AllocationCounter.h"
#include "../FormatRenders.h"
#include "../PluginFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Orvo::ClapTest
{
namespace
{

using HostTest::AllocationCounter;

constexpr const char* kMonoId = "example.orvo-audio.OrvoVedidizOredevodur";
constexpr const char* kStereoId = "example.orvo-audio.OrvoVedidizOredevodurStereo";
// This value is an id for events and value(), like the small ids 3 and 4 below. Indices are a
// separate thing and go only to get_info.
constexpr clap_id kBypass = 0x62706173;

// The build's file, or an installed one (ORVO_TEST_CLAP), as in ClapPluginTest.cpp: the package
// tests run the stereo plugin of the file a package installed too.
ClapModule& clapModule()
{
    // An empty variable counts as unset, so the built file is used then too.
    const char* installed = std::getenv("ORVO_TEST_CLAP");
    // The file is opened on the first call and shared by the later ones, until the statics are
    // destroyed at exit.
    static ClapModule module(installed != nullptr && *installed != '\0' ? installed
                                                                        : ORVO_CLAP_PATH);
    return module;
}

TEST(ClapStereoEntryTest, TheSecondDescriptorIsTheStereoPlugin)
{
    const clap_plugin_factory_t& f = clapModule().factory();
    // The index 1 used below is only valid with two plugins, so a wrong count ends the test here.
    ASSERT_EQ(f.get_plugin_count(&f), 2u);
    const clap_plugin_descriptor_t* mono = f.get_plugin_descriptor(&f, 0);
    const clap_plugin_descriptor_t* d = f.get_plugin_descriptor(&f, 1);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, kStereoId);
    EXPECT_STREQ(d->name, "OrvoVedidizOredevodur Stereo");
    EXPECT_STREQ(d->vendor, mono->vendor);
    EXPECT_STREQ(d->url, mono->url);
    EXPECT_STREQ(d->version, "1.0.1");
    EXPECT_EQ(d->clap_version.major, 1u);
    std::vector<std::string> features;
    // The feature list ends with a null pointer. Copying it into strings makes the comparison one
    // of text and order, not of addresses.
    for (const char* const* p = d->features; *p != nullptr; ++p)
        features.emplace_back(*p);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "compressor", "stereo"}));

    // Each id makes its own plugin, and the instance answers its own descriptor.
    TestHost host;
    for (const char* id : {kMonoId, kStereoId})
    {
        // init is never called on these instances, since only desc and destroy are needed here.
        const clap_plugin_t* plugin = f.create_plugin(&f, host.host(), id);
        ASSERT_NE(plugin, nullptr) << id;
        EXPECT_STREQ(plugin->desc->id, id);
        plugin->destroy(plugin);
    }
    // This is the stereo id without its last letter, and it begins with the whole mono id. A
    // factory that compared only the length of either string would wrongly accept it.
    EXPECT_EQ(f.create_plugin(&f, host.host(), "example.orvo-audio.OrvoVedidizOredevodurStere"),
              nullptr);
}

// Each test gets its own host and a fresh stereo instance, while the opened module is shared
// between them.
class ClapStereoFixture : public ::testing::Test
{
protected:
    void SetUp() override { plug = std::make_unique<ClapInstance>(clapModule(), host, kStereoId); }
    void TearDown() override { plug.reset(); }

    // Declared before plug and so destroyed after it, because the plugin is given this host's
    // address when it is created.
    TestHost host;
    std::unique_ptr<ClapInstance> plug;
};

TEST_F(ClapStereoFixture, OneStereoPortEachWay)
{
    const auto* ports = plug->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    for (bool input : {true, false})
    {
        ASSERT_EQ(ports->count(plug->plugin(), input), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(ports->get(plug->plugin(), 0, input, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        // The flags are compared as a whole, so an extra flag fails just as a lacking one does.
        EXPECT_EQ(info.flags, unsigned(CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS |
                                       CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE));
        // in_place_pair names a port of the other direction. As each port names its own id, input
        // and output must share that id.
        EXPECT_EQ(info.in_place_pair, info.id);
        // Index 1 is one past the only port and must be refused.
        EXPECT_FALSE(ports->get(plug->plugin(), 1, input, &info));
    }
}

TEST_F(ClapStereoFixture, HasTheMonoPluginsParametersAndState)
{
    ClapInstance mono(clapModule(), host, kMonoId);
    ASSERT_EQ(plug->params().count(plug->plugin()), mono.params().count(mono.plugin()));
    for (std::uint32_t i = 0; i < mono.params().count(mono.plugin()); ++i)
    {
        clap_param_info_t a{};
        clap_param_info_t b{};
        ASSERT_TRUE(plug->params().get_info(plug->plugin(), i, &a));
        ASSERT_TRUE(mono.params().get_info(mono.plugin(), i, &b));
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.min_value, b.min_value);
        EXPECT_EQ(a.max_value, b.max_value);
        EXPECT_EQ(a.default_value, b.default_value);
        // Neither instance has received an event yet, so these are the values after init.
        EXPECT_EQ(plug->value(a.id), mono.value(b.id));
    }
    EXPECT_EQ(plug->save(), mono.save());
    InputEvents events;
    events.add(3, -24.0);
    events.add(kBypass, 1.0);
    OutputEvents output;
    // The instance was never activated, so flush rather than process has to deliver the events.
    plug->params().flush(plug->plugin(), events.list(), output.list());
    const std::vector<std::uint8_t> saved = plug->save();
    // The state crosses from the stereo plugin to the mono one. Saving it again must give the same
    // bytes, which shows that nothing was dropped or rewritten on the way.
    ASSERT_TRUE(mono.load(saved));
    EXPECT_EQ(mono.value(3), -24.0);
    EXPECT_EQ(mono.value(kBypass), 1.0);
    EXPECT_EQ(mono.save(), saved);
}

using Setting = HostTest::RenderSetting;

class ClapStereoRenderTest : public ::testing::TestWithParam<std::tuple<Setting, bool>>
{
};

TEST_P(ClapStereoRenderTest, EqualsTheStereoVst3RenderBitForBit)
{
    const auto& [setting, doubles] = GetParam();
    const std::vector<std::vector<double>> input = HostTest::formatStereoTestSignal(20000);
    // The sizes are cycled and add up to 952, so 20000 samples take 21 full rounds (19992 samples)
    // and a last block of 8.
    const std::vector<int> blocks = {512, 100, 7, 333};
    std::vector<std::uint8_t> vstState;
    const std::vector<std::vector<double>> expected = HostTest::vst3StereoRender(
        setting, input, doubles ? Vst::kSample64 : Vst::kSample32, blocks, &vstState);

    TestHost host;
    ClapInstance clap(clapModule(), host, kStereoId);
    // 512 is the largest entry of blocks, and the instance's buffers are sized by it.
    ASSERT_TRUE(clap.activate(44100.0, 512, doubles, true, 2));
    InputEvents events;
    // The first member of each pair serves directly as the parameter id. All events have time 0
    // and go with the first block.
    for (const auto& [index, plain] : setting.values)
        events.add(clap_id(index), plain);
    if (setting.bypass)
        events.add(kBypass, 1.0);
    const std::vector<std::vector<double>> actual = clap.renderChannels(input, blocks, events);
    for (std::size_t c = 0; c < 2; ++c)
    {
        // memcmp reads this many samples from both sides, so the sizes must agree first.
        ASSERT_EQ(actual[c].size(), expected[c].size());
        // Comparing bytes is stricter than ==, as 0.0 and -0.0 differ here. Float output was
        // widened to double without loss, so the check is exact for Sample32 too.
        EXPECT_EQ(std::memcmp(actual[c].data(), expected[c].data(),
                              actual[c].size() * sizeof(double)),
                  0)
            << "channel " << c;
    }
    EXPECT_EQ(clap.save(), vstState);
}

INSTANTIATE_TEST_SUITE_P(Settings, ClapStereoRenderTest,
                         ::testing::Combine(::testing::ValuesIn(HostTest::kRenderSettings),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // Test names must be unique within the suite, and the suffix keeps
                             // the two sample sizes of one setting apart.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Sample64" : "Sample32");
                         });

TEST_F(ClapStereoFixture, ProcessAllocatesNothingAndStartsNoThread)
{
    if (!AllocationCounter::isActive())
        GTEST_SKIP() << "allocation counting is off in sanitizer and Windows builds";
    for (bool doubles : {false, true})
    {
        ASSERT_TRUE(plug->activate(48000.0, 256, doubles, false, 2));
        const std::vector<double> in(256, 0.5);
        std::vector<double> left(256), right(256);
        const double* inputs[] = {in.data(), in.data()};
        double* outputs[] = {left.data(), right.data()};
        InputEvents events;
        const InputEvents none;
        plug->processChannels(inputs, outputs, 256, none); // the first block outside the count
        AllocationCounter::Counts counts;
        // The events are added before counting starts, so that only the plugin and the block
        // copying are measured.
        events.add(3, -30.0);
        events.add(4, 6.0); // a curve setting: the table is rebuilt elsewhere
        {
            AllocationCounter::Scope scope(counts);
            // The first block carries the changes and the other 19 run on after them: 5120 samples
            // in all, about 107 ms at 48 kHz.
            for (int k = 0; k < 20; ++k)
                plug->processChannels(inputs, outputs, 256, k == 0 ? events : none);
        }
        // The inner braces have ended the Scope by now, so the checks themselves are not counted.
        EXPECT_EQ(counts.allocations, 0u);
        EXPECT_EQ(counts.threads, 0u);
        // The next round activates the same instance with the other sample size, which CLAP allows
        // only after a deactivate.
        plug->deactivate();
    }
}

} // namespace
} // namespace Orvo::ClapTest
