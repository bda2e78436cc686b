#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

using AttrID = const char*;

// Named values of a message. Implemented by the host. main thread
class IAttributeList : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL setInt(AttrID id, int64 value) = 0;
    virtual tresult ORVO_VST_CALL getInt(AttrID id, int64& value) = 0;
    virtual tresult ORVO_VST_CALL setFloat(AttrID id, double value) = 0;
    virtual tresult ORVO_VST_CALL getFloat(AttrID id, double& value) = 0;
    // NUL-terminated UTF-16.
    virtual tresult ORVO_VST_CALL setString(AttrID id, const TChar* string) = 0;
    // sizeInBytes counts bytes, not characters.
    virtual tresult ORVO_VST_CALL getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult ORVO_VST_CALL setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    virtual tresult ORVO_VST_CALL getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

    static constexpr Tuid iid = makeTuid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

} // namespace Orvo::Vst
