#pragma once

#include "platform/vst3/Platform.h"

namespace Orvo::Vst
{

// A speaker arrangement is a bit set of speakers; its channel count is the
// number of set bits.
namespace Speakers
{
inline constexpr Speaker kSpeakerL = 1;
inline constexpr Speaker kSpeakerR = 2;
inline constexpr Speaker kSpeakerC = 4;
inline constexpr Speaker kSpeakerM = Speaker{1} << 19;
} // namespace Speakers

namespace SpeakerArr
{
inline constexpr SpeakerArrangement kEmpty = 0;
// Mono is the dedicated M speaker, not the centre speaker.
inline constexpr SpeakerArrangement kMono = Speakers::kSpeakerM;
inline constexpr SpeakerArrangement kStereo = Speakers::kSpeakerL | Speakers::kSpeakerR;

constexpr int32 getChannelCount(SpeakerArrangement arr)
{
    int32 count = 0;
    for (; arr != 0; arr &= arr - 1)
        ++count;
    return count;
}
} // namespace SpeakerArr

static_assert(SpeakerArr::kMono == 0x80000);
static_assert(SpeakerArr::kStereo == 3);

} // namespace Orvo::Vst
