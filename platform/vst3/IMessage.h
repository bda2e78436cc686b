#pragma once

#include "platform/vst3/IAttributeList.h"

namespace Orvo::Vst
{

// A message between connection points. Created by the host (its
// IHostApplication::createInstance with this IID as class and interface).
class IMessage : public FUnknown
{
public:
    virtual FIDString ORVO_VST_CALL getMessageID() = 0;
    virtual void ORVO_VST_CALL setMessageID(FIDString id) = 0;
    // Borrowed: not addRef'ed for the caller.
    virtual IAttributeList* ORVO_VST_CALL getAttributes() = 0;

    static constexpr Tuid iid = makeTuid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

} // namespace Orvo::Vst
