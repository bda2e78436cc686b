#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

enum KnobModes : int32
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

// A separate vtable (derives from FUnknown, not from IEditController).
// Unsupported features answer kResultFalse. main thread
class IEditController2 : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL setKnobMode(KnobMode mode) = 0;
    virtual tresult ORVO_VST_CALL openHelp(TBool onlyCheck) = 0;
    virtual tresult ORVO_VST_CALL openAboutBox(TBool onlyCheck) = 0;

    static constexpr Tuid iid = makeTuid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

} // namespace Orvo::Vst
