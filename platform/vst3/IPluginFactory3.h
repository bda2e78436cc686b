/*
 * Adds a UTF-16 variant of the class record and a way for the host to hand its context to the
 * factory. It builds on the previous factory interface, so one object can serve both the 8-bit and
 * the UTF-16 queries.
 */
#pragma once

#include "platform/vst3/IPluginFactory2.h"

namespace Orvo::Vst
{

// Like PClassInfo2, with name, vendor, version and sdkVersion in UTF-16.
struct PClassInfoW
{
    static constexpr int kCategorySize = 32;
    // The sizes count elements, not bytes: 64 char16 units fill 128 bytes, so classFlags moves
    // from offset 116 in PClassInfo2 to 52 + 128 = 180 here.
    static constexpr int kNameSize = 64;
    static constexpr int kSubCategoriesSize = 128;
    static constexpr int kVendorSize = 64;
    static constexpr int kVersionSize = 64;

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char16 name[kNameSize];
    uint32 classFlags;
    // Stays 8-bit like category, so one text conversion cannot be applied to the whole record.
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 sdkVersion[kVersionSize];
};

static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, cid) == 0);
static_assert(offsetof(PClassInfoW, cardinality) == 16);
static_assert(offsetof(PClassInfoW, category) == 20);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(offsetof(PClassInfoW, classFlags) == 180);
static_assert(offsetof(PClassInfoW, subCategories) == 184);
static_assert(offsetof(PClassInfoW, vendor) == 312);
static_assert(offsetof(PClassInfoW, version) == 440);
static_assert(offsetof(PClassInfoW, sdkVersion) == 568);

// main thread
class IPluginFactory3 : public IPluginFactory2
{
public:
    virtual tresult ORVO_VST_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    // On Linux the context may answer Linux::IRunLoop.
    virtual tresult ORVO_VST_CALL setHostContext(FUnknown* context) = 0;

    static constexpr Tuid iid = makeTuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

} // namespace Orvo::Vst
