#pragma once

#include "platform/vst3/IEventHandler.h"
#include "platform/vst3/ITimerHandler.h"

namespace Orvo::Vst::Linux
{

// The host's UI event loop on Linux, obtained from the IPlugFrame (or the
// factory's host context). Handlers are called on the host's main thread; the
// host holds a reference to each registered handler until it is unregistered.
class IRunLoop : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL registerEventHandler(IEventHandler* handler,
                                                       FileDescriptor fd) = 0;
    virtual tresult ORVO_VST_CALL unregisterEventHandler(IEventHandler* handler) = 0;
    // A repeating timer; 0 ms may be refused.
    virtual tresult ORVO_VST_CALL registerTimer(ITimerHandler* handler,
                                                TimerInterval milliseconds) = 0;
    virtual tresult ORVO_VST_CALL unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr Tuid iid = makeTuid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

} // namespace Orvo::Vst::Linux
