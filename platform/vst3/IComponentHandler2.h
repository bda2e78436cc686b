#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

// Optional extension of the host's component handler (query it there).
// main thread
class IComponentHandler2 : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL setDirty(TBool state) = 0;
    virtual tresult ORVO_VST_CALL requestOpenEditor(FIDString name) = 0;
    virtual tresult ORVO_VST_CALL startGroupEdit() = 0;
    virtual tresult ORVO_VST_CALL finishGroupEdit() = 0;

    static constexpr Tuid iid = makeTuid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
};

} // namespace Orvo::Vst
