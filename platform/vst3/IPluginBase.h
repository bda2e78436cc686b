#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

// Base of the component and the controller. main thread
class IPluginBase : public FUnknown
{
public:
    // context normally answers IHostApplication. Anything but kResultOk makes
    // the host release the object without calling terminate.
    virtual tresult ORVO_VST_CALL initialize(FUnknown* context) = 0;
    virtual tresult ORVO_VST_CALL terminate() = 0;

    static constexpr Tuid iid = makeTuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

} // namespace Orvo::Vst
