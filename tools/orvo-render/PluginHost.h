#pragma once

#include "tools/vst3host/HostApplication.h"
#include "tools/vst3host/Module.h"
#include "tools/vst3host/PluginInstance.h"

#include <memory>
#include <string>

namespace Orvo::Render
{

// The plug-in's bundle loaded through its entry points, and instances made
// from its audio class. Failures are RenderErrors naming the bundle.
class PluginHost
{
public:
    explicit PluginHost(const std::string& bundlePath);

    // A new initialised instance (one per channel, or per stereo pair).
    std::unique_ptr<Vst3Host::PluginInstance> createInstance();

    const std::string& bundlePath() const { return bundlePath_; }
    // The name of the plug-in's class, as hosts list it.
    const std::string& pluginName() const { return pluginName_; }
    // Whether the plug-in takes one stereo bus each way (a first instance is asked when the
    // bundle is loaded).
    bool takesStereo() const { return takesStereo_; }

private:
    std::string bundlePath_;
    std::unique_ptr<Vst3Host::Module> module_;
    Vst3Host::HostApplication hostContext_{"orvo-render"};
    Vst::Tuid classId_{};
    std::string pluginName_;
    bool takesStereo_ = false;
};

} // namespace Orvo::Render
