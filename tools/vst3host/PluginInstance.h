#pragma once

#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/IPluginFactory.h"
#include "platform/vst3/IUnitInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace Orvo::Vst3Host
{

// One instance of a single-component plug-in, held the way a host holds it:
// created as IComponent, initialised with the host context, with its
// processor, controller and (optional) unit-info interfaces queried once. The
// destructor undoes whatever was done: processing off, inactive, terminated,
// every reference released. Throws Vst3HostError when the plug-in refuses a
// step a host cannot do without. main thread
class PluginInstance
{
public:
    PluginInstance(Vst::IPluginFactory* factory, const char* classId, Vst::FUnknown* hostContext);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Vst::IComponent* component() const { return component_; }
    Vst::IAudioProcessor* processor() const { return processor_; }
    Vst::IEditController* controller() const { return controller_; }
    Vst::IUnitInfo* unitInfo() const { return unitInfo_; }

    // initialize / terminate, with the wrapper keeping track (for cycles).
    Vst::tresult initialize();
    Vst::tresult terminate();

    // setupProcessing; throws unless the plug-in accepts.
    void setup(const Vst::ProcessSetup& setup);
    // Main buses on, setActive(true), setProcessing(true). Throws when
    // setActive is refused.
    void activate();
    // setProcessing(false), setActive(false); nothing when inactive.
    void deactivate();
    bool isActive() const { return active_; }

    Vst::tresult process(Vst::ProcessData& data) { return processor_->process(data); }

    // The controller's parameter records, in index order.
    std::vector<Vst::ParameterInfo> parameters() const;
    // The parameter whose title is `title` (exactly), if any.
    std::optional<Vst::ParameterInfo> findParameter(const std::string& title) const;
    std::string parameterText(Vst::ParamID id, Vst::ParamValue normalized) const;

    // The ID of the factory's first class of category "Audio Module Class".
    static std::optional<Vst::Tuid> findAudioClass(Vst::IPluginFactory* factory);

private:
    void releaseAll();

    Vst::FUnknown* hostContext_;
    Vst::IComponent* component_ = nullptr;
    Vst::IAudioProcessor* processor_ = nullptr;
    Vst::IEditController* controller_ = nullptr;
    Vst::IUnitInfo* unitInfo_ = nullptr;
    bool initialized_ = false;
    bool active_ = false;
};

} // namespace Orvo::Vst3Host
