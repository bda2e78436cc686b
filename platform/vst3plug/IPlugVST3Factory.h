#pragma once

#include <atomic>

#include "platform/iplug/IPlugConfig.h"
#include "platform/vst3/IPluginFactory3.h"

namespace Orvo
{

class IPlugVST3;

// What the module tells its factory about the one class it makes.
struct IPlugVST3ClassDescription
{
    const IPlugConfig* config = nullptr; // names, vendor, version, class ID codes
    const char* subCategories = "Fx";    // joined with '|', e.g. "Fx|Dynamics"
    Vst::uint32 classFlags = Vst::PClassInfo2::kSimpleModeSupported;
    // Builds one instance holding one reference; null or a throw when it cannot.
    IPlugVST3* (*create)() = nullptr;
    // A class ID of its own, fixed by the module; null: the one the configuration's codes
    // give (IPlugVST3::classIdFor).
    const Vst::Tuid* classId = nullptr;
};

// The module's class factory, one per module: every record is derived from
// the class description. main thread
class IPlugVST3Factory : public Vst::IPluginFactory3
{
public:
    // The first call makes the factory (one reference); later calls add a
    // reference to the same one. After its last release the next call makes a
    // new one. The host calls it from one thread: no lock is taken.
    static Vst::IPluginFactory* obtain(const IPlugVST3ClassDescription& description);

    IPlugVST3Factory(const IPlugVST3Factory&) = delete;
    IPlugVST3Factory& operator=(const IPlugVST3Factory&) = delete;

    // "Major.Minor.Sub" of a version packed as 0xMMMMmmss.
    static void formatVersion(Vst::int32 packed, char* out, int outSize);

    // FUnknown
    Vst::tresult ORVO_VST_CALL queryInterface(const char* iid, void** obj) override;
    Vst::uint32 ORVO_VST_CALL addRef() override;
    Vst::uint32 ORVO_VST_CALL release() override;

    // IPluginFactory, IPluginFactory2, IPluginFactory3
    Vst::tresult ORVO_VST_CALL getFactoryInfo(Vst::PFactoryInfo* info) override;
    Vst::int32 ORVO_VST_CALL countClasses() override;
    Vst::tresult ORVO_VST_CALL getClassInfo(Vst::int32 index, Vst::PClassInfo* info) override;
    Vst::tresult ORVO_VST_CALL createInstance(Vst::FIDString cid, Vst::FIDString iid,
                                              void** obj) override;
    Vst::tresult ORVO_VST_CALL getClassInfo2(Vst::int32 index, Vst::PClassInfo2* info) override;
    Vst::tresult ORVO_VST_CALL getClassInfoUnicode(Vst::int32 index,
                                                   Vst::PClassInfoW* info) override;
    Vst::tresult ORVO_VST_CALL setHostContext(Vst::FUnknown* context) override;

private:
    explicit IPlugVST3Factory(const IPlugVST3ClassDescription& description);
    virtual ~IPlugVST3Factory();

    static IPlugVST3Factory* instance_;

    std::atomic<Vst::uint32> refCount_{1};
    IPlugVST3ClassDescription description_;
    Vst::Tuid classId_;
    char version_[Vst::PClassInfo2::kVersionSize];
    Vst::FUnknown* hostContext_ = nullptr;
};

} // namespace Orvo
