#pragma once

#include "platform/vst3/IMessage.h"

namespace Orvo::Vst
{

// Links a separate processor and controller (possibly through host proxies).
// main thread
class IConnectionPoint : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL connect(IConnectionPoint* other) = 0;
    virtual tresult ORVO_VST_CALL disconnect(IConnectionPoint* other) = 0;
    virtual tresult ORVO_VST_CALL notify(IMessage* message) = 0;

    static constexpr Tuid iid = makeTuid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

} // namespace Orvo::Vst
