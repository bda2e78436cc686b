#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst::Linux
{

using TimerInterval = uint64; // milliseconds

// Implemented by the plug-in, registered with the host's run loop. main thread
class ITimerHandler : public FUnknown
{
public:
    virtual void ORVO_VST_CALL onTimer() = 0;

    static constexpr Tuid iid = makeTuid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

} // namespace Orvo::Vst::Linux
