#include "PluginHost.h"

#include "RenderError.h"
#include "tools/vst3host/Vst3HostError.h"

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
}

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
