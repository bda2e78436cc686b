#pragma once

#include "PluginHost.h"
#include "PluginSettings.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <memory>
#include <vector>

namespace Orvo::Render
{

// One instance of the plug-in processing one channel, set up as an offline
// host does: the settings are applied (state, then the parameter changes in a
// flush block) before the first sample, and every block is processed through
// the VST3 interface in 32-bit or 64-bit samples.
class ChannelProcessor
{
public:
    ChannelProcessor(PluginHost& host, const PluginSettings& settings, double sampleRate,
                     int blockSize, int precision,
                     const std::vector<PluginSettings::Change>& extraChanges = {});
    ~ChannelProcessor();
    ChannelProcessor(const ChannelProcessor&) = delete;
    ChannelProcessor& operator=(const ChannelProcessor&) = delete;

    // Processes n samples (at most the block size); in and out may be the same.
    void process(const double* in, double* out, int n);

    // Processes a whole channel in blocks of the block size.
    std::vector<double> processAll(const std::vector<double>& in);

    Vst3Host::PluginInstance& instance() { return *instance_; }
    int blockSize() const { return blockSize_; }
    // The plain value the plug-in holds for a parameter.
    double plainValue(Vst::ParamID id) const;

private:
    std::unique_ptr<Vst3Host::PluginInstance> instance_;
    int blockSize_;
    Vst3Host::ProcessBuffers buffers_;
    Vst3Host::ParameterChanges changes_;
};

} // namespace Orvo::Render
