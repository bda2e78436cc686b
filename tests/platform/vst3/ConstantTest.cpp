/*
 * Compares a selection of interface constants with literal numbers, then checks that the channel
 * count of a speaker arrangement is the number of bits set in it. Nothing is shared between the
 * two tests, and no plug-in or host object is created.
 */
#include <gtest/gtest.h>

#include "platform/vst3/Vst3.h"

namespace Orvo::Vst
{
namespace
{

// Values a host relies on bit for bit; a typo in any of them goes unnoticed by
// the compiler.
TEST(ConstantTest, ValuesMatchThePublishedOnes)
{
    struct Case
    {
        const char* name;
        // Brace initialisation refuses a negative value for an unsigned field, so kNoParamId and
        // kInfiniteTail have to be declared as unsigned 0xFFFFFFFF; a plain -1 would not compile.
        uint64_t value;
        uint64_t expected;
    };
    const Case cases[] = {
        {"kMono", SpeakerArr::kMono, 0x80000},
        {"kStereo", SpeakerArr::kStereo, 3},
        {"kCanAutomate", ParameterInfo::kCanAutomate, 1},
        {"kIsList", ParameterInfo::kIsList, 8},
        {"kIsProgramChange", ParameterInfo::kIsProgramChange, 0x8000},
        {"kIsBypass", ParameterInfo::kIsBypass, 0x10000},
        {"kDefaultActive", BusInfo::kDefaultActive, 1},
        {"kUnicode", PFactoryInfo::kUnicode, 16},
        {"kManyInstances", PClassInfo::kManyInstances, 0x7FFFFFFF},
        {"kSimpleModeSupported", PClassInfo2::kSimpleModeSupported, 2},
        {"kTempoValid", ProcessContext::kTempoValid, 0x400},
        {"kContTimeValid", ProcessContext::kContTimeValid, 0x20000},
        {"kNeedTempo", IProcessContextRequirements::kNeedTempo, 0x40},
        {"kNeedTransportState", IProcessContextRequirements::kNeedTransportState, 0x400},
        {"kLatencyChanged", kLatencyChanged, 8},
        {"kOffline", kOffline, 2},
        {"kSample64", kSample64, 1},
        {"kInfiniteTail", kInfiniteTail, 0xFFFFFFFF},
        {"kNoParamId", kNoParamId, 0xFFFFFFFF},
        {"kIBSeekEnd", kIBSeekEnd, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(ConstantTest, ChannelCountIsTheNumberOfSpeakers)
{
    EXPECT_EQ(SpeakerArr::getChannelCount(SpeakerArr::kEmpty), 0);
    // kMono is 0x80000, a single high bit, so the count follows the set bits and not the size of
    // the value.
    EXPECT_EQ(SpeakerArr::getChannelCount(SpeakerArr::kMono), 1);
    EXPECT_EQ(SpeakerArr::getChannelCount(SpeakerArr::kStereo), 2);
    EXPECT_EQ(SpeakerArr::getChannelCount(0x3F), 6);
    // All bits set is the upper limit: the count has to cover the high half of the 64-bit mask
    // too.
    EXPECT_EQ(SpeakerArr::getChannelCount(~SpeakerArrangement{0}), 64);
}

} // namespace
} // namespace Orvo::Vst
