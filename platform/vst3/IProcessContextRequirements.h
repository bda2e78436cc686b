#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

// Which ProcessContext fields the processor needs. Asked once, between
// initialize and setActive. A class whose sdkVersion says 3.7 or later must
// answer this interface. main thread
class IProcessContextRequirements : public FUnknown
{
public:
    enum Flags : uint32
    {
        kNeedSystemTime = 0x1,
        kNeedContinousTimeSamples = 0x2,
        kNeedProjectTimeMusic = 0x4,
        kNeedBarPositionMusic = 0x8,
        kNeedCycleMusic = 0x10,
        kNeedSamplesToNextClock = 0x20,
        kNeedTempo = 0x40,
        kNeedTimeSignature = 0x80,
        kNeedChord = 0x100,
        kNeedFrameRate = 0x200,
        kNeedTransportState = 0x400,
    };

    virtual uint32 ORVO_VST_CALL getProcessContextRequirements() = 0;

    static constexpr Tuid iid = makeTuid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

} // namespace Orvo::Vst
