#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

// Optional extension of a host stream (query it on the IBStream).
class ISizeableStream : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL getStreamSize(int64& size) = 0;
    virtual tresult ORVO_VST_CALL setStreamSize(int64 size) = 0;

    static constexpr Tuid iid = makeTuid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
};

} // namespace Orvo::Vst
