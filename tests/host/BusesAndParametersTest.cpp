// What a host reads before processing: buses and their arrangements, sample
// sizes, latency, and the table of twelve parameters.

#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Orvo::HostTest
{
namespace
{

// Adds nothing to the fixture; the name only groups the bus tests.
class BusesTest : public PluginFixture
{
};

TEST_F(BusesTest, OneMonoMainBusEachWayAndNoEventBuses)
{
    // Event buses are counted in both directions too, so a plug-in that suddenly took notes would
    // fail here.
    EXPECT_EQ(component()->getBusCount(Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ(component()->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(component()->getBusCount(Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ(component()->getBusCount(Vst::kEvent, Vst::kOutput), 0);

    const struct
    {
        Vst::BusDirection dir;
        const char* name;
    } buses[] = {{Vst::kInput, "Main Input"}, {Vst::kOutput, "Output"}};
    for (const auto& bus : buses)
    {
        Vst::BusInfo info;
        // Filled with a non-zero pattern so that a field the plug-in forgets to write shows up as
        // garbage instead of passing as a plausible zero.
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(component()->getBusInfo(Vst::kAudio, bus.dir, 0, info), Vst::kResultOk);
        EXPECT_EQ(info.mediaType, Vst::kAudio);
        EXPECT_EQ(info.direction, bus.dir);
        EXPECT_EQ(info.channelCount, 1);
        EXPECT_EQ(toUtf8(info.name), bus.name);
        EXPECT_EQ(info.busType, Vst::kMain);
        EXPECT_EQ(info.flags, 1u); // default active

        // Starts at 0, which differs from the expected mono value, so the check passes only if the
        // call wrote it.
        Vst::SpeakerArrangement arr = 0;
        EXPECT_EQ(processor()->getBusArrangement(bus.dir, 0, arr), Vst::kResultOk);
        EXPECT_EQ(arr, 0x80000u);
    }

    // One wrong argument at a time: an index past the end, a negative index, a media type without
    // buses and an unknown direction. Any code but kResultOk will do.
    Vst::BusInfo info{};
    EXPECT_NE(component()->getBusInfo(Vst::kAudio, Vst::kInput, 1, info), Vst::kResultOk);
    EXPECT_NE(component()->getBusInfo(Vst::kAudio, Vst::kOutput, -1, info), Vst::kResultOk);
    EXPECT_NE(component()->getBusInfo(Vst::kEvent, Vst::kInput, 0, info), Vst::kResultOk);
    EXPECT_NE(component()->getBusInfo(Vst::kAudio, 7, 0, info), Vst::kResultOk);
    Vst::SpeakerArrangement arr = 0;
    EXPECT_NE(processor()->getBusArrangement(Vst::kInput, 1, arr), Vst::kResultOk);
}

TEST_F(BusesTest, OnlyMonoInAndMonoOutIsAccepted)
{
    using Arr = Vst::SpeakerArrangement;
    const Arr mono = 0x80000;
    const Arr stereo = 0x3;
    const Arr centre = 0x4; // one channel too, but the wrong speaker for "mono"
    const struct
    {
        Arr in;
        Arr out;
        Vst::int32 numIns;
        Vst::tresult expected;
    } table[] = {
        {mono, mono, 1, Vst::kResultOk},      {stereo, stereo, 1, Vst::kResultFalse},
        {mono, stereo, 1, Vst::kResultFalse}, {stereo, mono, 1, Vst::kResultFalse},
        {0, 0, 1, Vst::kResultFalse},         {mono, mono, 0, Vst::kResultFalse},
        {mono, mono, 2, Vst::kResultFalse},
    };
    for (const auto& row : table)
    {
        // Two entries, so that the row announcing two input buses points at real memory. Both hold
        // the same arrangement, which leaves the bus count as that row's only mistake.
        Arr ins[2] = {row.in, row.in};
        Arr outs[1] = {row.out};
        // The rows run in turn on one instance, so each refusal is also tried after an accepted
        // call. The message prints the arrangements in hexadecimal to identify a failing row.
        EXPECT_EQ(processor()->setBusArrangements(ins, row.numIns, outs, 1), row.expected)
            << std::hex << row.in << " -> " << row.out << " x" << row.numIns;
        // Whatever was refused, the buses stay mono.
        Arr arr = 0;
        processor()->getBusArrangement(Vst::kInput, 0, arr);
        EXPECT_EQ(arr, mono);
        processor()->getBusArrangement(Vst::kOutput, 0, arr);
        EXPECT_EQ(arr, mono);
    }
    // A one-channel layout of another speaker counts as one channel.
    Arr in = centre;
    Arr out = centre;
    // The answer is not asserted; what counts is that the bus still reports one channel
    // afterwards.
    processor()->setBusArrangements(&in, 1, &out, 1);
    Vst::BusInfo info{};
    component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, info);
    EXPECT_EQ(info.channelCount, 1);
    // Null arrays are refused, not followed.
    EXPECT_NE(processor()->setBusArrangements(nullptr, 1, nullptr, 1), Vst::kResultOk);
}

TEST_F(BusesTest, SampleSizesLatencyTailAndOptionalCalls)
{
    EXPECT_EQ(processor()->canProcessSampleSize(Vst::kSample32), Vst::kResultTrue);
    EXPECT_EQ(processor()->canProcessSampleSize(Vst::kSample64), Vst::kResultTrue);
    // 2 and -1 are the nearest values outside the two defined sizes, 0 and 1.
    EXPECT_EQ(processor()->canProcessSampleSize(2), Vst::kResultFalse);
    EXPECT_EQ(processor()->canProcessSampleSize(-1), Vst::kResultFalse);
    EXPECT_EQ(processor()->getLatencySamples(), 0u);
    EXPECT_EQ(processor()->getTailSamples(), 0u);

    char cid[16];
    EXPECT_EQ(component()->getControllerClassId(cid), Vst::kNotImplemented);
    EXPECT_EQ(component()->setIoMode(Vst::kAdvanced), Vst::kNotImplemented);
    Vst::RoutingInfo in{}, out{};
    EXPECT_EQ(component()->getRoutingInfo(in, out), Vst::kNotImplemented);

    // A set-up with an unknown sample size is refused.
    Vst::ProcessSetup setup{Vst::kRealtime, 2, 512, kSampleRate};
    // Only the sample size is out of range here; mode, block length and rate are ordinary, so the
    // refusal can come from nothing else.
    EXPECT_EQ(processor()->setupProcessing(setup), Vst::kResultFalse);
}

class ParameterTableTest : public PluginFixture
{
};

TEST_F(ParameterTableTest, TwelveEntriesInOrderWithEveryField)
{
    // The row number is the index the host asks with, not the ID: Preset and Bypass come first, so
    // ID 0 sits at index 2 and ID 9 at index 11. Defaults are normalised: Attack's 0.3015 squared
    // is 1/11, and 1 + 99/11 gives 10 ms.
    const struct
    {
        Vst::ParamID id;
        const char* title;
        const char* units;
        Vst::int32 stepCount;
        double defaultNormalized;
        Vst::int32 flags;
    } table[] = {
        {kPresetId, "Preset", "", 2, 0.0, 0x8000},
        {kBypassId, "Bypass", "", 1, 0.0, 0x10009},
        {0, "Power", "ms", 0, 0.31622776601683794, 1},
        {1, "Attack", "ms", 0, 0.30151134457776363, 1},
        {2, "Release", "ms", 0, 0.30151134457776363, 1},
        {3, "Threshold", "dB", 0, 1.0, 1},
        {4, "Slope", "-", 0, 0.07124704998790964, 1},
        {5, "Softness", "-", 0, 0.7071067811865476, 1},
        {6, "Color", "-", 0, 0.5, 1},
        {7, "Quality", "-", 0, 0.4736842105263158, 1},
        {8, "Makeup Gain", "dB", 0, 0.0, 1},
        {9, "Dry/Wet", "-", 0, 1.0, 1},
    };
    // Stops the test if the count differs, as the loop below relies on twelve entries.
    ASSERT_EQ(controller()->getParameterCount(), 12);
    for (Vst::int32 i = 0; i < 12; ++i)
    {
        const auto& row = table[i];
        Vst::ParameterInfo info;
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(controller()->getParameterInfo(i, info), Vst::kResultOk) << i;
        EXPECT_EQ(info.id, row.id) << i;
        EXPECT_EQ(toUtf8(info.title), row.title) << i;
        EXPECT_EQ(toUtf8(info.shortTitle), "") << i;
        EXPECT_EQ(toUtf8(info.units), row.units) << i;
        EXPECT_EQ(info.stepCount, row.stepCount) << i;
        // The tolerance leaves room for a last-digit rounding difference in the square roots,
        // nothing more.
        EXPECT_NEAR(info.defaultNormalizedValue, row.defaultNormalized, 1e-15) << i;
        EXPECT_EQ(info.unitId, 0) << i;
        EXPECT_EQ(info.flags, row.flags) << i;
    }
    Vst::ParameterInfo info{};
    // 12 is the first index past the end. Both bad indices must answer kResultFalse exactly, not
    // just some error.
    EXPECT_EQ(controller()->getParameterInfo(12, info), Vst::kResultFalse);
    EXPECT_EQ(controller()->getParameterInfo(-1, info), Vst::kResultFalse);
}

TEST_F(ParameterTableTest, ExactlyOneBypassAndOneProgramChangeParameter)
{
    int bypass = 0;
    int programChange = 0;
    for (const auto& info : plugin->parameters())
    {
        // Each comparison adds 0 or 1, so the sums count the parameters carrying the flag.
        // Bypass's 0x10009 contains 0x10000 and so counts once; Preset's 0x8000 counts only in the
        // second sum.
        bypass += (info.flags & 0x10000) != 0;
        programChange += (info.flags & 0x8000) != 0;
        EXPECT_LE(info.id, 0x7FFFFFFFu); // the upper half is the host's
    }
    EXPECT_EQ(bypass, 1);
    EXPECT_EQ(programChange, 1);
}

} // namespace
} // namespace Orvo::HostTest
