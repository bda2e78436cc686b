/*
 * Extends the class factory with a second, longer class record that adds flags, subcategories,
 * vendor and version texts to the basic one. The record crosses the binary boundary between module
 * and host, so its field order and sizes are fixed and checked at compile time.
 */
#pragma once

#include "platform/vst3/IPluginFactory.h"

namespace Orvo::Vst
{

struct PClassInfo2
{
    enum ComponentFlags : uint32
    {
        // Processor and controller may run on different machines: never for a
        // single-component object.
        kDistributable = 1,
        kSimpleModeSupported = 2,
    };
    static constexpr int kCategorySize = 32;
    static constexpr int kNameSize = 64;
    static constexpr int kSubCategoriesSize = 128;
    static constexpr int kVendorSize = 64;
    static constexpr int kVersionSize = 64;

    // The fields up to name sit at the same offsets as in PClassInfo, which is 116 bytes long; the
    // additions start right after them.
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize]; // joined with '|', e.g. "Fx|Dynamics"
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize]; // "VST 3.<minor>.<sub>"
};

static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, cid) == 0);
static_assert(offsetof(PClassInfo2, cardinality) == 16);
static_assert(offsetof(PClassInfo2, category) == 20);
static_assert(offsetof(PClassInfo2, name) == 52);
// name ends at 52 + 64 = 116, a multiple of 4, so classFlags follows without padding.
static_assert(offsetof(PClassInfo2, classFlags) == 116);
static_assert(offsetof(PClassInfo2, subCategories) == 120);
static_assert(offsetof(PClassInfo2, vendor) == 248);
static_assert(offsetof(PClassInfo2, version) == 312);
static_assert(offsetof(PClassInfo2, sdkVersion) == 376);

// main thread
class IPluginFactory2 : public IPluginFactory
{
public:
    // Takes the vtable slot after the inherited methods, so its position must not change.
    virtual tresult ORVO_VST_CALL getClassInfo2(int32 index, PClassInfo2* info) = 0;

    static constexpr Tuid iid = makeTuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

} // namespace Orvo::Vst
