#pragma once

#include "platform/vst3/IParamValueQueue.h"

namespace Orvo::Vst
{

inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

// All parameter queues of a block; valid only inside process. Implemented by
// the host. audio thread
class IParameterChanges : public FUnknown
{
public:
    virtual int32 ORVO_VST_CALL getParameterCount() = 0;
    virtual IParamValueQueue* ORVO_VST_CALL getParameterData(int32 index) = 0;
    // The id travels by reference, i.e. as a pointer. Output changes only.
    virtual IParamValueQueue* ORVO_VST_CALL addParameterData(const ParamID& id, int32& index) = 0;

    static constexpr Tuid iid = makeTuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

} // namespace Orvo::Vst
