#pragma once

#include "platform/vst3/Platform.h"

namespace Orvo::Vst
{

// The root of every interface: slots 0..2 of each vtable.
// Interfaces here hold no data and have no destructor (a virtual one would add
// slots) and no overloads (MSVC would reorder them).
class FUnknown
{
public:
    // On success: addRef, store the interface pointer, kResultOk.
    // On failure: store null, kNoInterface.
    virtual tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) = 0;
    // Both answer the new reference count.
    virtual uint32 ORVO_VST_CALL addRef() = 0;
    virtual uint32 ORVO_VST_CALL release() = 0;

    // {00000000-0000-0000-C000-000000000046}: the same bytes in both layouts.
    static constexpr Tuid iid = makeTuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

} // namespace Orvo::Vst
