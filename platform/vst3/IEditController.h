#pragma once

#include <cstddef>

#include "platform/vst3/IBStream.h"
#include "platform/vst3/IPluginBase.h"

namespace Orvo::Vst
{

class IComponentHandler;
class IPlugView;

ORVO_VST_PACK_BEGIN

struct ParameterInfo
{
    enum ParameterFlags : int32
    {
        kNoFlags = 0,
        kCanAutomate = 0x1,
        kIsReadOnly = 0x2,
        kIsWrapAround = 0x4,
        kIsList = 0x8,
        kIsHidden = 0x10,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000, // at most one parameter
    };

    ParamID id; // plug-ins use 0..0x7FFFFFFF
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount; // 0 continuous, 1 toggle, n: n + 1 discrete values
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

ORVO_VST_PACK_END

// The double falls on an 8-byte boundary, so there is no padding anywhere.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, id) == 0);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

// The view type name of the main editor.
inline constexpr const char* kEditorViewType = "editor";

// The controller side of a plug-in: parameters, texts, editor. main thread
class IEditController : public IPluginBase
{
public:
    // The processor's state, to mirror; must not call the component handler.
    virtual tresult ORVO_VST_CALL setComponentState(IBStream* state) = 0;
    // Controller-only state. Same names as IComponent's slots 12/13.
    virtual tresult ORVO_VST_CALL setState(IBStream* state) = 0;
    virtual tresult ORVO_VST_CALL getState(IBStream* state) = 0;
    virtual int32 ORVO_VST_CALL getParameterCount() = 0;
    virtual tresult ORVO_VST_CALL getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // string: a caller buffer of 128 UTF-16 units.
    virtual tresult ORVO_VST_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                        TChar* string) = 0;
    virtual tresult ORVO_VST_CALL getParamValueByString(ParamID id, TChar* string,
                                                        ParamValue& valueNormalized) = 0;
    virtual ParamValue ORVO_VST_CALL normalizedParamToPlain(ParamID id,
                                                            ParamValue valueNormalized) = 0;
    virtual ParamValue ORVO_VST_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue ORVO_VST_CALL getParamNormalized(ParamID id) = 0;
    // Never echoed back through the component handler.
    virtual tresult ORVO_VST_CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    // handler may be null (teardown).
    virtual tresult ORVO_VST_CALL setComponentHandler(IComponentHandler* handler) = 0;
    // A new view with one reference, or null.
    virtual IPlugView* ORVO_VST_CALL createView(FIDString name) = 0;

    static constexpr Tuid iid = makeTuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

} // namespace Orvo::Vst
