// The order in which a host switches the buses on and chooses their layout: a bus that is on
// stays on through a change of layout, and one that is off stays off. Each module, in each
// layout it takes, renders the same samples whichever comes first, also when a host that ran
// it in another layout switches it off, changes the layout and switches it on again without
// switching the buses again; in place and out of place, at both sample sizes.

#include "FormatRenders.h"
#include "PluginFixture.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Orvo::HostTest
{
namespace
{

using Channels = std::vector<std::vector<double>>;

constexpr Vst::int32 kBlock = 512;
constexpr int kBlocks = 20;
constexpr double kPrefill = 7.0; // what the host's output buffers hold before each block

struct Layout
{
    const char* name;
    Vst::SpeakerArrangement arrangement;
    int channels;
};
const Layout kMonoLayout{"mono", 0x80000, 1};
const Layout kStereoLayout{"stereo", 0x3, 2};

struct ModuleLayouts
{
    const char* name;
    Vst3Host::Module& (*module)();
    std::vector<Layout> layouts; // every layout the module takes, the one it starts in first
};

void PrintTo(const ModuleLayouts& m, std::ostream* out)
{
    *out << m.name;
}

const ModuleLayouts kModules[] = {
    {"Mono", &sharedModule, {kMonoLayout}},
    {"Stereo", &sharedStereoModule, {kStereoLayout, kMonoLayout}},
};

enum class Step
{
    Arrange,      // setBusArrangements with the layout under test
    ArrangeOther, // the module's other layout (the same one when it takes only one)
    BusesOn,      // activateBus for the main input and output
    OutputOff,    // activateBus(false) for the output
    Activate,     // setupProcessing, setActive(true), setProcessing(true)
    Deactivate,   // setProcessing(false), setActive(false)
};

struct Order
{
    const char* name;
    std::vector<Step> steps;
    bool outputOn; // whether the plug-in writes the output bus afterwards
};

using enum Step;
const Order kOrders[] = {
    {"layout, then buses on", {Arrange, BusesOn, Activate}, true}, // the reference
    {"buses on, then layout", {BusesOn, Arrange, Activate}, true},
    {"buses on, another layout, then this one", {BusesOn, ArrangeOther, Arrange, Activate}, true},
    {"ran in another layout, off, this layout, on",
     {ArrangeOther, BusesOn, Activate, Deactivate, Arrange, Activate},
     true},
    {"ran, off, output bus off, this layout, on",
     {ArrangeOther, BusesOn, Activate, Deactivate, OutputOff, Arrange, Activate},
     false},
};

struct Render
{
    Channels output;
    std::size_t prefilled = 0; // output samples still at kPrefill
};

class BusLayoutOrderTest : public ::testing::TestWithParam<ModuleLayouts>
{
protected:
    // The input, its channels as the host sends them in the sample size.
    static Channels input(const Layout& layout, Vst::int32 sampleSize)
    {
        const std::size_t n = std::size_t(kBlock) * kBlocks;
        Channels x =
            layout.channels == 1 ? Channels{formatTestSignal(n)} : formatStereoTestSignal(n);
        if (sampleSize == Vst::kSample32)
            for (std::vector<double>& channel : x)
                for (double& v : channel)
                    v = double(float(v));
        return x;
    }

    // A fresh instance taken through the order's steps, then kBlocks blocks of the input,
    // offline (so the gain table's hand-over is the same in every render).
    static Render render(const ModuleLayouts& m, const Layout& layout, const Layout& other,
                         const Order& order, Vst::int32 sampleSize, bool inPlace)
    {
        Vst3Host::HostApplication host{"Orvo test host"};
        Vst::IPluginFactory* factory = m.module().factory();
        const std::optional<Vst::Tuid> id = Vst3Host::PluginInstance::findAudioClass(factory);
        if (!id)
        {
            ADD_FAILURE() << "no audio class";
            return {};
        }
        Vst3Host::PluginInstance plugin(factory, reinterpret_cast<const char*>(id->bytes), &host);
        Vst::IComponent* component = plugin.component();
        Vst::IAudioProcessor* processor = plugin.processor();
        Vst3Host::ProcessBuffers buffers(sampleSize, kBlock, layout.channels, layout.channels);
        buffers.setInPlace(inPlace);
        Vst::ProcessSetup setup = buffers.setup(kSampleRate, Vst::kOffline);
        for (Step step : order.steps)
        {
            switch (step)
            {
            case Arrange:
            case ArrangeOther: {
                Vst::SpeakerArrangement in = (step == Arrange ? layout : other).arrangement;
                Vst::SpeakerArrangement out = in;
                EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), Vst::kResultOk);
                break;
            }
            case BusesOn:
                for (Vst::BusDirection dir : {Vst::kInput, Vst::kOutput})
                    EXPECT_EQ(component->activateBus(Vst::kAudio, dir, 0, 1), Vst::kResultOk);
                break;
            case OutputOff:
                EXPECT_EQ(component->activateBus(Vst::kAudio, Vst::kOutput, 0, 0), Vst::kResultOk);
                break;
            case Activate:
                EXPECT_EQ(processor->setupProcessing(setup), Vst::kResultOk);
                EXPECT_EQ(component->setActive(1), Vst::kResultOk);
                processor->setProcessing(1);
                break;
            case Deactivate:
                processor->setProcessing(0);
                EXPECT_EQ(component->setActive(0), Vst::kResultOk);
                break;
            }
        }

        // The "Heavy" setting, which leaves hardly a sample as it came, as the first block's
        // changes.
        Vst3Host::ParameterChanges changes;
        for (const auto& [index, plain] : kRenderSettings[1].values)
            changes.add(Vst::ParamID(index), 0,
                        plugin.controller()->plainParamToNormalized(Vst::ParamID(index), plain));
        const Channels x = input(layout, sampleSize);
        Render r;
        r.output.resize(x.size());
        for (int b = 0; b < kBlocks; ++b)
        {
            buffers.fillOutputs(kPrefill);
            for (std::size_t c = 0; c < x.size(); ++c)
                for (int i = 0; i < kBlock; ++i)
                    buffers.setInput(int(c), i, x[c][std::size_t(b * kBlock + i)]);
            EXPECT_EQ(plugin.process(buffers.prepare(kBlock, &changes, Vst::kOffline)),
                      Vst::kResultOk);
            changes.clear();
            for (std::size_t c = 0; c < x.size(); ++c)
                for (int i = 0; i < kBlock; ++i)
                {
                    const double y = buffers.output(int(c), i);
                    r.output[c].push_back(y);
                    r.prefilled += y == kPrefill ? 1 : 0;
                }
        }
        processor->setProcessing(0);
        component->setActive(0);
        return r;
    }
};

TEST_P(BusLayoutOrderTest, EveryOrderOfBusesAndLayoutGivesTheProcessedSignal)
{
    const ModuleLayouts& m = GetParam();
    for (const Layout& layout : m.layouts)
    {
        const Layout& other = m.layouts.size() > 1 && m.layouts[0].arrangement == layout.arrangement
                                  ? m.layouts[1]
                                  : m.layouts[0];
        for (Vst::int32 sampleSize : {Vst::kSample32, Vst::kSample64})
        {
            SCOPED_TRACE(::testing::Message()
                         << layout.name << (sampleSize == Vst::kSample64 ? ", 64" : ", 32")
                         << "-bit");
            const Channels dry = input(layout, sampleSize);
            const Render reference =
                render(m, layout, other, kOrders[0], sampleSize, /*inPlace=*/false);
            ASSERT_EQ(reference.prefilled, 0u);
            ASSERT_EQ(reference.output.size(), dry.size());
            // The processed signal is not the input, so a block left dry in place shows.
            for (std::size_t c = 0; c < dry.size(); ++c)
            {
                std::size_t same = 0;
                for (std::size_t i = 0; i < dry[c].size(); ++i)
                    same += reference.output[c][i] == dry[c][i] ? 1 : 0;
                ASSERT_LT(same, dry[c].size() / 100) << "channel " << c;
            }
            for (const Order& order : kOrders)
                for (bool inPlace : {false, true})
                {
                    SCOPED_TRACE(::testing::Message()
                                 << order.name << (inPlace ? ", in place" : ", out of place"));
                    const Render r = render(m, layout, other, order, sampleSize, inPlace);
                    const std::size_t samples = dry.size() * dry[0].size();
                    if (order.outputOn)
                    {
                        EXPECT_EQ(r.prefilled, 0u) << "of " << samples;
                        EXPECT_TRUE(r.output == reference.output)
                            << "not the reference render, bit for bit";
                    }
                    else if (inPlace)
                    {
                        EXPECT_TRUE(r.output == dry) << "the input, untouched";
                    }
                    else
                    {
                        EXPECT_EQ(r.prefilled, samples) << "an inactive output is not written";
                    }
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, BusLayoutOrderTest, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<ModuleLayouts>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace Orvo::HostTest
