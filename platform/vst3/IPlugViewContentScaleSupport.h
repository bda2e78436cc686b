#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

using ScaleFactor = float;

// Optional, on the view; may arrive before setFrame or attached. main thread
class IPlugViewContentScaleSupport : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL setContentScaleFactor(ScaleFactor factor) = 0;

    static constexpr Tuid iid = makeTuid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
};

} // namespace Orvo::Vst
