#pragma once

#include <cstddef>

#include "platform/vst3/FUnknown.h"

namespace Orvo::Vst
{

// Factory and class records use the compiler's default layout (no pack pragma).
// Every text field is filled like strncpy: a text filling the whole field has
// no NUL, so never read past the array.

struct PFactoryInfo
{
    enum FactoryFlags : int32
    {
        kNoFlags = 0,
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 16, // the factory answers the UTF-16 class records too
    };
    static constexpr int kNameSize = 64;
    static constexpr int kURLSize = 256;
    static constexpr int kEmailSize = 128;

    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};

struct PClassInfo
{
    static constexpr int32 kManyInstances = 0x7FFFFFFF;
    static constexpr int kCategorySize = 32;
    static constexpr int kNameSize = 64;

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};

// Category of an audio processor, also of a single-component effect.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char* kVstComponentControllerClass = "Component Controller Class";

static_assert(sizeof(TUID) == 16);
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(offsetof(PFactoryInfo, vendor) == 0);
static_assert(offsetof(PFactoryInfo, url) == 64);
static_assert(offsetof(PFactoryInfo, email) == 320);
static_assert(offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116);
static_assert(offsetof(PClassInfo, cid) == 0);
static_assert(offsetof(PClassInfo, cardinality) == 16);
static_assert(offsetof(PClassInfo, category) == 20);
static_assert(offsetof(PClassInfo, name) == 52);

// The module's class factory. main thread
class IPluginFactory : public FUnknown
{
public:
    virtual tresult ORVO_VST_CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 ORVO_VST_CALL countClasses() = 0;
    virtual tresult ORVO_VST_CALL getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid point at 16 raw bytes each (not NUL-terminated). The new
    // object is handed out queried to iid, with one reference.
    virtual tresult ORVO_VST_CALL createInstance(FIDString cid, FIDString iid, void** obj) = 0;

    static constexpr Tuid iid = makeTuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

} // namespace Orvo::Vst
