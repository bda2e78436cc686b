/*
 * Pins down the fixed bus layout of the plug-in: one mono audio bus in and one out. One test reads
 * the layout and probes indices outside it, the other proposes layouts as a host would and reads
 * the result back after each proposal. Both use the fixture's instance, initialised but not yet
 * active, which is the state in which a host negotiates buses.
 */
#include "tests/platform/vst3plug/AdapterFixture.h"

#include "tools/vst3host/Utf16.h"

namespace Orvo::Testing
{
namespace
{

using namespace Vst;

class BusTest : public AdapterFixture
{
};

TEST_F(BusTest, OneMonoMainBusEachWayAndNoEventBuses)
{
    EXPECT_EQ(component()->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(component()->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component()->getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(component()->getBusCount(kEvent, kOutput), 0);
    // Direction 2 is neither kInput nor kOutput, so the count has to be 0 and not that of a real
    // direction.
    EXPECT_EQ(component()->getBusCount(kAudio, 2), 0);

    struct Expected
    {
        BusDirection dir;
        const char* name;
    };
    for (const Expected& e : {Expected{kInput, "Main Input"}, Expected{kOutput, "Output"}})
    {
        SCOPED_TRACE(e.name);
        BusInfo info;
        // In VST3 kAudio, kInput and kMain are all 0, so in a zeroed record a field that
        // getBusInfo left unwritten would still compare equal. The 0xAB fill makes such a field
        // fail.
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(component()->getBusInfo(kAudio, e.dir, 0, info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, e.dir);
        EXPECT_EQ(info.channelCount, 1);
        EXPECT_EQ(Vst3Host::Utf16::toUtf8(info.name, 128), e.name);
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ(processor()->getBusArrangement(e.dir, 0, arrangement), kResultOk);
        EXPECT_EQ(arrangement, SpeakerArr::kMono);
    }
    BusInfo info{};
    // Index 1 is one past the single bus and -1 lies before it. The event type has no valid index,
    // not even 0.
    EXPECT_EQ(component()->getBusInfo(kAudio, kInput, 1, info), kInvalidArgument);
    EXPECT_EQ(component()->getBusInfo(kAudio, kOutput, -1, info), kInvalidArgument);
    EXPECT_EQ(component()->getBusInfo(kEvent, kInput, 0, info), kInvalidArgument);
    EXPECT_EQ(component()->activateBus(kAudio, kInput, 1, 1), kInvalidArgument);
    EXPECT_EQ(component()->activateBus(kEvent, kInput, 0, 1), kInvalidArgument);
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ(processor()->getBusArrangement(kOutput, 3, arrangement), kInvalidArgument);
}

TEST_F(BusTest, OnlyOneMonoInputAndOneMonoOutputAreAccepted)
{
    struct Case
    {
        const char* what;
        std::vector<SpeakerArrangement> inputs;
        std::vector<SpeakerArrangement> outputs;
        tresult expected;
    };
    const SpeakerArrangement mono = SpeakerArr::kMono, stereo = SpeakerArr::kStereo;
    // What counts is one bus each way with one channel each. The centre speaker is a different
    // speaker bit from kMono but still one channel, so it is accepted, yet the bus goes on
    // reporting kMono afterwards.
    const Case cases[] = {
        {"mono to mono", {mono}, {mono}, kResultOk},
        {"centre speaker is one channel too", {Speakers::kSpeakerC}, {mono}, kResultOk},
        {"stereo to stereo", {stereo}, {stereo}, kResultFalse},
        {"mono to stereo", {mono}, {stereo}, kResultFalse},
        {"stereo to mono", {stereo}, {mono}, kResultFalse},
        {"empty input", {SpeakerArr::kEmpty}, {mono}, kResultFalse},
        {"two input buses", {mono, mono}, {mono}, kResultFalse},
        {"no input arrangement", {}, {mono}, kResultFalse},
        {"no output arrangement", {mono}, {}, kResultFalse},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<SpeakerArrangement> in = c.inputs, out = c.outputs;
        // An empty list goes in as a null pointer with a count of 0, which must give kResultFalse
        // without the pointer being read.
        EXPECT_EQ(processor()->setBusArrangements(in.empty() ? nullptr : in.data(),
                                                  static_cast<int32>(in.size()),
                                                  out.empty() ? nullptr : out.data(),
                                                  static_cast<int32>(out.size())),
                  c.expected);
        SpeakerArrangement arrangement = 0;
        processor()->getBusArrangement(kInput, 0, arrangement);
        EXPECT_EQ(arrangement, SpeakerArr::kMono) << "the buses changed";
        processor()->getBusArrangement(kOutput, 0, arrangement);
        EXPECT_EQ(arrangement, SpeakerArr::kMono);
    }
}

} // namespace
} // namespace Orvo::Testing
