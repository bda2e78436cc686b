#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

// The host context handed to initialize. Implemented by the host. main thread
class IHostApplication : public FUnknown
{
public:
    // name: a caller buffer of 128 UTF-16 units.
    virtual tresult ORVO_VST_CALL getName(TChar* name) = 0;
    // cid and iid: 16 bytes each. Makes IMessage and IAttributeList objects.
    virtual tresult ORVO_VST_CALL createInstance(const char* cid, const char* iid, void** obj) = 0;

    static constexpr Tuid iid = makeTuid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

} // namespace Orvo::Vst
