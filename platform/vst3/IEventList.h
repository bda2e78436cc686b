#pragma once

#include <cstddef>

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

ORVO_VST_PACK_BEGIN

// A note or data event. The payload is kept opaque: this effect reads no
// events, the declaration exists for the layout of the list's methods.
struct Event
{
    enum EventTypes : uint16
    {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };

    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union
    {
        uint8 bytes[16 + sizeof(void*)];
        void* pointerAlignment; // the largest member ends with a pointer
    } payload;
};

ORVO_VST_PACK_END

#if ORVO_VST_64BIT
static_assert(sizeof(Event) == 48);
static_assert(offsetof(Event, sampleOffset) == 4);
static_assert(offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16);
static_assert(offsetof(Event, type) == 18);
static_assert(offsetof(Event, payload) == 24);
#endif

// audio thread
class IEventList : public FUnknown
{
public:
    virtual int32 ORVO_VST_CALL getEventCount() = 0;
    virtual tresult ORVO_VST_CALL getEvent(int32 index, Event& e) = 0;
    virtual tresult ORVO_VST_CALL addEvent(Event& e) = 0;

    static constexpr Tuid iid = makeTuid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

} // namespace Orvo::Vst
