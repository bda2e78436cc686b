/*
 * Loads the bundle, picks its audio class and looks up that class's name, then hands out instances
 * of it. The constructor sets module_ and classId_ before calling createInstance itself, because
 * that call reads both. Vst3HostErrors from loading the module or making an instance come out as
 * RenderErrors.
 */
#include "PluginHost.h"

#include "RenderError.h"
#include "tools/vst3host/Vst3HostError.h"

#include <cstring>

namespace Orvo::Render
{

PluginHost::PluginHost(const std::string& bundlePath) : bundlePath_(bundlePath)
{
    try
    {
        module_ = std::make_unique<Vst3Host::Module>(bundlePath);
    }
    catch (const Vst3Host::Vst3HostError& e)
    {
        throw RenderError(std::string(e.what()));
    }
    const auto classId = Vst3Host::PluginInstance::findAudioClass(module_->factory());
    if (!classId)
        throw RenderError("cannot use '" + bundlePath + "': it holds no audio effect class");
    classId_ = *classId;
    Vst::IPluginFactory* factory = module_->factory();
    // The name is in the class info whose cid equals classId_; strnlen stops at the field's size,
    // so a name that fills it without a terminator is not overrun.
    for (Vst::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Vst::PClassInfo info{};
        if (factory->getClassInfo(i, &info) == Vst::kResultOk &&
            std::memcmp(info.cid, classId_.bytes, sizeof info.cid) == 0)
            pluginName_.assign(info.name, strnlen(info.name, sizeof info.name));
    }
    // As a host finds out: it offers the layout and hears whether it is taken.
    std::unique_ptr<Vst3Host::PluginInstance> probe = createInstance();
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement stereoOut = Vst::SpeakerArr::kStereo;
    takesStereo_ = probe->processor()->setBusArrangements(&stereo, 1, &stereoOut, 1) ==
                   Vst::kResultOk;
}

// Instances are built from this object's module and given a pointer to its hostContext_, so keep
// the PluginHost alive while they are in use.
std::unique_ptr<Vst3Host::PluginInstance> PluginHost::createInstance()
{
    try
    {
        return std::make_unique<Vst3Host::PluginInstance>(module_->factory(), classId_,
                                                          &hostContext_);
    }
    catch (const Vst3Host::Vst3HostError& e)
    {
        throw RenderError("cannot use '" + bundlePath_ + "': " + e.what());
    }
}

} // namespace Orvo::Render
