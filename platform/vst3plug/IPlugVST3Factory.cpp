/*
 * Hands the host one shared, reference-counted factory that describes a single plug-in class and
 * builds instances of it. The first call to obtain copies the class description and fixes the
 * class ID and version text; the info calls then fill the host's records from those. The host
 * passes the ID from such a record back to createInstance, which compares it with the stored one
 * before building. The factory deletes itself on its last release and clears the shared pointer,
 * so a later obtain starts afresh.
 */
#include "platform/vst3plug/IPlugVST3Factory.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/vst3plug/IPlugVST3.h"
#include "platform/vst3plug/Utf16Text.h"

namespace Orvo
{

using namespace Vst;

// Holds no reference of its own: the pointer is valid only while callers keep the count above
// zero, and the destructor resets it.
IPlugVST3Factory* IPlugVST3Factory::instance_ = nullptr;

IPluginFactory* IPlugVST3Factory::obtain(const IPlugVST3ClassDescription& description)
{
    // While a factory lives, the description passed in is ignored; the first one stays in force.
    if (instance_ != nullptr)
    {
        instance_->addRef();
        return instance_;
    }
    // Checked here because the constructor dereferences config and createInstance calls create,
    // neither testing for null again.
    if (description.config == nullptr || description.create == nullptr)
        return nullptr;
    // A failed allocation leaves instance_ null, so the caller gets null and the next call tries
    // again.
    instance_ = new (std::nothrow) IPlugVST3Factory(description);
    return instance_;
}

// The description is copied, but its config and text are still reached through pointers, so they
// must outlive the factory. The class ID is copied by value.
IPlugVST3Factory::IPlugVST3Factory(const IPlugVST3ClassDescription& description)
    : description_(description),
      classId_(description.classId != nullptr ? *description.classId
                                              : IPlugVST3::classIdFor(*description.config))
{
    formatVersion(description.config->vendorVersion, version_, sizeof version_);
}

IPlugVST3Factory::~IPlugVST3Factory()
{
    if (hostContext_ != nullptr)
        hostContext_->release();
    if (instance_ == this)
        instance_ = nullptr;
}

void IPlugVST3Factory::formatVersion(int32 packed, char* out, int outSize)
{
    // Unsigned, so a major number of 0x8000 or more shifts down without sign bits. 0x00010203
    // gives "1.2.3".
    const auto bits = static_cast<uint32_t>(packed);
    std::snprintf(out, static_cast<size_t>(outSize), "%u.%u.%u", bits >> 16, (bits >> 8) & 0xFFu,
                  bits & 0xFFu);
}

tresult IPlugVST3Factory::queryInterface(const char* iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (iid == nullptr)
        return kInvalidArgument;
    // Every generation is the same vtable, extended: one pointer answers all.
    if (!sameTuid(iid, FUnknown::iid) && !sameTuid(iid, IPluginFactory::iid) &&
        !sameTuid(iid, IPluginFactory2::iid) && !sameTuid(iid, IPluginFactory3::iid))
        return kNoInterface;
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
}

uint32 IPlugVST3Factory::addRef()
{
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 IPlugVST3Factory::release()
{
    // The release half publishes this thread's writes, and the acquire half lets the last holder
    // see everyone's before deleting. The count is kept in a local because the object may be gone
    // by the return.
    const uint32 remaining = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
        delete this;
    return remaining;
}

tresult IPlugVST3Factory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    const IPlugConfig& config = *description_.config;
    std::memset(info, 0, sizeof *info);
    copyToField(config.manufacturerName, info->vendor, PFactoryInfo::kNameSize);
    copyToField(config.vendorUrl, info->url, PFactoryInfo::kURLSize);
    copyToField(config.vendorEmail, info->email, PFactoryInfo::kEmailSize);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

namespace
{

// What the three class records share: the class ID, many instances, the audio-effect category;
// the rest zeroed.
template <typename ClassInfo>
void fillClassHead(ClassInfo& info, const Tuid& classId)
{
    // Clearing first means fields a caller doesn't fill, such as the class vendor, read as empty
    // text.
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.cid, classId.bytes, sizeof info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    copyToField(kVstAudioEffectClass, info.category, ClassInfo::kCategorySize);
}

} // namespace

int32 IPlugVST3Factory::countClasses()
{
    return 1;
}

tresult IPlugVST3Factory::getClassInfo(int32 index, PClassInfo* info)
{
    // Index 0 is the only valid one, matching the count of 1 from countClasses.
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    fillClassHead(*info, classId_);
    copyToField(description_.config->effectName, info->name, PClassInfo::kNameSize);
    return kResultOk;
}

tresult IPlugVST3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    fillClassHead(*info, classId_);
    copyToField(description_.config->effectName, info->name, PClassInfo2::kNameSize);
    info->classFlags = description_.classFlags;
    copyToField(description_.subCategories, info->subCategories, PClassInfo2::kSubCategoriesSize);
    // The class vendor stays empty: hosts show the factory's.
    copyToField(version_, info->version, PClassInfo2::kVersionSize);
    copyToField(IPlugVST3::kSdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
    return kResultOk;
}

tresult IPlugVST3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr || index != 0)
        return kInvalidArgument;
    fillClassHead(*info, classId_);
    // This record holds name and versions as UTF-16, while the subcategories stay plain char text.
    copyToUtf16(description_.config->effectName, info->name, PClassInfoW::kNameSize);
    info->classFlags = description_.classFlags;
    copyToField(description_.subCategories, info->subCategories, PClassInfoW::kSubCategoriesSize);
    copyToUtf16(version_, info->version, PClassInfoW::kVersionSize);
    copyToUtf16(IPlugVST3::kSdkVersion, info->sdkVersion, PClassInfoW::kVersionSize);
    return kResultOk;
}

tresult IPlugVST3Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    if (!sameTuid(cid, classId_.bytes))
        return kNoInterface;
    IPlugVST3* plug = nullptr;
    // Exceptions must not cross into the host, so they become result codes here.
    try
    {
        plug = description_.create();
    }
    catch (const std::bad_alloc&)
    {
        return kOutOfMemory;
    }
    catch (...)
    {
        return kInternalError;
    }
    if (plug == nullptr)
        return kOutOfMemory;
    // The new object comes as its processor; the host gets the interface it
    // asked for, and the creation reference is dropped (which destroys the
    // object again if it has no such interface).
    IAudioProcessor* processor = plug;
    // On success the count goes from 1 to 2, and the release below leaves the host's single
    // reference.
    const tresult result = processor->queryInterface(iid, obj);
    processor->release();
    return result == kResultOk ? kResultOk : kNoInterface;
}

tresult IPlugVST3Factory::setHostContext(FUnknown* context)
{
    // Taking the new reference before dropping the old keeps the object alive when the same
    // context is set twice. Null just drops the stored one.
    if (context != nullptr)
        context->addRef();
    if (hostContext_ != nullptr)
        hostContext_->release();
    hostContext_ = context;
    return kResultOk;
}

} // namespace Orvo
