#pragma once

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

enum RestartFlags : int32
{
    kReloadComponent = 0x1,
    kIoChanged = 0x2,
    kParamValuesChanged = 0x4,
    kLatencyChanged = 0x8,
    kParamTitlesChanged = 0x10,
    kMidiCCAssignmentChanged = 0x20,
    kNoteExpressionChanged = 0x40,
    kIoTitlesChanged = 0x80,
    kPrefetchableSupportChanged = 0x100,
    kRoutingInfoChanged = 0x200,
    kKeyswitchChanged = 0x400,
    kParamIDMappingChanged = 0x800,
};

// The host's callback for edits made in the plug-in. Implemented by the host;
// the plug-in calls it on the main thread only.
class IComponentHandler : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL beginEdit(ParamID id) = 0;
    virtual tresult ORVO_VST_CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult ORVO_VST_CALL endEdit(ParamID id) = 0;
    virtual tresult ORVO_VST_CALL restartComponent(int32 flags) = 0;

    static constexpr Tuid iid = makeTuid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

} // namespace Orvo::Vst
