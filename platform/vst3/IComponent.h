#pragma once

#include <cstddef>

#include "platform/vst3/IBStream.h"
#include "platform/vst3/IPluginBase.h"

namespace Orvo::Vst
{

enum MediaTypes : int32
{
    kAudio = 0,
    kEvent = 1,
    kNumMediaTypes = 2,
};

enum BusDirections : int32
{
    kInput = 0,
    kOutput = 1,
};

// Main buses come before aux (side-chain) buses.
enum BusTypes : int32
{
    kMain = 0,
    kAux = 1,
};

enum IoModes : int32
{
    kSimple = 0,
    kAdvanced = 1,
    kOfflineProcessing = 2,
};

ORVO_VST_PACK_BEGIN

struct BusInfo
{
    enum BusFlags : uint32
    {
        kDefaultActive = 1,
        kIsControlVoltage = 2,
    };

    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo
{
    MediaType mediaType;
    int32 busIndex;
    int32 channel; // -1: all channels
};

ORVO_VST_PACK_END

static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, mediaType) == 0);
static_assert(offsetof(BusInfo, direction) == 4);
static_assert(offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(offsetof(RoutingInfo, mediaType) == 0);
static_assert(offsetof(RoutingInfo, busIndex) == 4);
static_assert(offsetof(RoutingInfo, channel) == 8);

// The processing side of a plug-in: buses, activation and processor state.
// main thread (setState/getState also on the audio thread in offline renders)
class IComponent : public IPluginBase
{
public:
    // Out: 16 bytes. Anything but kResultTrue means "no separate controller".
    // May come before initialize.
    virtual tresult ORVO_VST_CALL getControllerClassId(char* classId) = 0;
    // Before initialize.
    virtual tresult ORVO_VST_CALL setIoMode(IoMode mode) = 0;
    virtual int32 ORVO_VST_CALL getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult ORVO_VST_CALL getBusInfo(MediaType type, BusDirection dir, int32 index,
                                             BusInfo& bus) = 0;
    virtual tresult ORVO_VST_CALL getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    // All buses start inactive.
    virtual tresult ORVO_VST_CALL activateBus(MediaType type, BusDirection dir, int32 index,
                                              TBool state) = 0;
    virtual tresult ORVO_VST_CALL setActive(TBool state) = 0;
    // Same names and signatures as IEditController's slots 6/7: an implementer
    // of both must keep them apart through intermediate classes.
    virtual tresult ORVO_VST_CALL setState(IBStream* state) = 0;
    virtual tresult ORVO_VST_CALL getState(IBStream* state) = 0;

    static constexpr Tuid iid = makeTuid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

} // namespace Orvo::Vst
