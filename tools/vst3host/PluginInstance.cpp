/*
 * Takes a plug-in through its life cycle, with initialized_ and active_ recording how far it has
 * got, so that teardown undoes only steps that succeeded. A usual run is construction, setup(),
 * activate(), process() for each block, then deactivate() or simply destruction. Parameter lookups
 * go through the controller interface, while findAudioClass() works on the factory alone and can
 * supply the class ID before an instance exists.
 */
#include "tools/vst3host/PluginInstance.h"

#include "tools/vst3host/Utf16.h"
#include "tools/vst3host/Vst3HostError.h"

#include <cstring>

namespace Orvo::Vst3Host
{

namespace
{

// Null when the object refuses the interface. By the COM convention a successful query adds a
// reference, which releaseAll() later gives back.
template <class Interface> Interface* query(Vst::FUnknown* object)
{
    void* result = nullptr;
    if (object->queryInterface(Interface::iid, &result) != Vst::kResultOk)
        return nullptr;
    return static_cast<Interface*>(result);
}

} // namespace

PluginInstance::PluginInstance(Vst::IPluginFactory* factory, const char* classId,
                               Vst::FUnknown* hostContext)
    : hostContext_(hostContext)
{
    if (factory == nullptr || classId == nullptr)
        throw Vst3HostError("no factory or class to create an instance from");
    void* object = nullptr;
    if (factory->createInstance(classId, Vst::IComponent::iid, &object) != Vst::kResultOk ||
        object == nullptr)
        throw Vst3HostError("the factory could not create the plug-in");
    component_ = static_cast<Vst::IComponent*>(object);

    // The destructor does not run for a constructor that throws, so the catch block has to release
    // what was obtained so far.
    try
    {
        if (component_->initialize(hostContext_) != Vst::kResultOk)
            throw Vst3HostError("the plug-in refused to initialize");
        // Set before the queries below, so that a missing processor or controller still leads to
        // terminate().
        initialized_ = true;
        processor_ = query<Vst::IAudioProcessor>(component_);
        if (processor_ == nullptr)
            throw Vst3HostError("the plug-in has no audio processor");
        // A single-component effect answers its controller interface itself.
        controller_ = query<Vst::IEditController>(component_);
        if (controller_ == nullptr)
            throw Vst3HostError("the plug-in has no edit controller on its component");
        // Null is accepted here, so users of unitInfo() must check for it.
        unitInfo_ = query<Vst::IUnitInfo>(component_);
    }
    catch (...)
    {
        releaseAll();
        throw;
    }
}

PluginInstance::~PluginInstance()
{
    releaseAll();
}

void PluginInstance::releaseAll()
{
    // After a failed construction processor_ may be null, but active_ is still false then and
    // deactivate() returns before using it.
    deactivate();
    // terminate() must come while the references are still held. It is skipped when initialize()
    // was refused or terminate() has already been called.
    if (initialized_ && component_ != nullptr)
        component_->terminate();
    initialized_ = false;
    if (unitInfo_ != nullptr)
        unitInfo_->release();
    if (controller_ != nullptr)
        controller_->release();
    if (processor_ != nullptr)
        processor_->release();
    if (component_ != nullptr)
        component_->release();
    unitInfo_ = nullptr;
    controller_ = nullptr;
    processor_ = nullptr;
    component_ = nullptr;
}

Vst::tresult PluginInstance::initialize()
{
    // The constructor has already initialised once, so this belongs after a terminate(). The
    // interface pointers are kept from construction, not queried again.
    const Vst::tresult result = component_->initialize(hostContext_);
    if (result == Vst::kResultOk)
        initialized_ = true;
    return result;
}

Vst::tresult PluginInstance::terminate()
{
    deactivate();
    // Cleared whatever the plug-in answers, so the destructor does not terminate it a second time.
    initialized_ = false;
    return component_->terminate();
}

void PluginInstance::setup(const Vst::ProcessSetup& setup)
{
    // The plug-in gets a copy, so anything it writes there does not reach the caller's struct.
    Vst::ProcessSetup copy = setup;
    if (processor_->setupProcessing(copy) != Vst::kResultOk)
        throw Vst3HostError("the plug-in refused the processing set-up");
}

void PluginInstance::activate()
{
    if (active_)
        return;
    // VST3 expects buses to be switched while the component is inactive, hence before setActive().
    for (Vst::BusDirection dir : {Vst::kInput, Vst::kOutput})
        for (Vst::int32 i = 0; i < component_->getBusCount(Vst::kAudio, dir); ++i)
            component_->activateBus(Vst::kAudio, dir, i, 1);
    if (component_->setActive(1) != Vst::kResultOk)
        throw Vst3HostError("the plug-in refused to activate");
    // Set only once the plug-in has accepted; after a refusal deactivate() returns early.
    active_ = true;
    // The result does not matter: hosts ignore it, and plug-ins may answer
    // kNotImplemented.
    processor_->setProcessing(1);
}

void PluginInstance::deactivate()
{
    if (!active_)
        return;
    // The reverse of activate(): processing stops before the component goes inactive.
    processor_->setProcessing(0);
    component_->setActive(0);
    active_ = false;
}

std::vector<Vst::ParameterInfo> PluginInstance::parameters() const
{
    std::vector<Vst::ParameterInfo> list;
    const Vst::int32 count = controller_->getParameterCount();
    for (Vst::int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info{};
        // Refused records are left out, so a position in the list can differ from the controller's
        // index.
        if (controller_->getParameterInfo(i, info) == Vst::kResultOk)
            list.push_back(info);
    }
    return list;
}

std::optional<Vst::ParameterInfo> PluginInstance::findParameter(const std::string& title) const
{
    // Each call reads the whole list again, and the first match wins when titles repeat.
    for (const auto& info : parameters())
        if (Utf16::toUtf8(info.title, 128) == title)
            return info;
    return std::nullopt;
}

std::string PluginInstance::parameterText(Vst::ParamID id, Vst::ParamValue normalized) const
{
    Vst::String128 text{};
    if (controller_->getParamStringByValue(id, normalized, text) != Vst::kResultOk)
        return {};
    return Utf16::toUtf8(text, 128);
}

std::optional<Vst::Tuid> PluginInstance::findAudioClass(Vst::IPluginFactory* factory)
{
    if (factory == nullptr)
        return std::nullopt;
    const Vst::int32 count = factory->countClasses();
    for (Vst::int32 i = 0; i < count; ++i)
    {
        Vst::PClassInfo info{};
        if (factory->getClassInfo(i, &info) != Vst::kResultOk)
            continue;
        // The field size bounds the comparison, so a category without a terminating NUL is not
        // overrun.
        if (std::strncmp(info.category, Vst::kVstAudioEffectClass, sizeof info.category) == 0)
        {
            Vst::Tuid id{};
            std::memcpy(id.bytes, info.cid, 16);
            return id;
        }
    }
    return std::nullopt;
}

} // namespace Orvo::Vst3Host
