#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

// The changes of one parameter within a block: points ordered by sample
// offset, the value ramping linearly between them. Implemented by the host.
// audio thread
class IParamValueQueue : public FUnknown
{
public:
    virtual ParamID ORVO_VST_CALL getParameterId() = 0;
    virtual int32 ORVO_VST_CALL getPointCount() = 0;
    virtual tresult ORVO_VST_CALL getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult ORVO_VST_CALL addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    static constexpr Tuid iid = makeTuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

} // namespace Orvo::Vst
