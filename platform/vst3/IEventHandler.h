#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst::Linux
{

using FileDescriptor = int;

// Implemented by the plug-in, registered with the host's run loop. The host
// may call it merely because the socket is writable: nothing to read is fine.
// main thread
class IEventHandler : public FUnknown
{
public:
    virtual void ORVO_VST_CALL onFDIsSet(FileDescriptor fd) = 0;

    static constexpr Tuid iid = makeTuid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

} // namespace Orvo::Vst::Linux
