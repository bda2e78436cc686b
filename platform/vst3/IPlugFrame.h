#pragma once

#include "platform/vst3/IPlugView.h"

namespace Orvo::Vst
{

// The host's side of an editor view. On Linux also answers Linux::IRunLoop.
// main thread
class IPlugFrame : public FUnknown
{
public:
    // The host answers with onSize (within this call) when the size changes.
    virtual tresult ORVO_VST_CALL resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr Tuid iid = makeTuid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

} // namespace Orvo::Vst
