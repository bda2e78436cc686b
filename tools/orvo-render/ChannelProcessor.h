#pragma once

#include "PluginHost.h"
#include "PluginSettings.h"
#include "tools/vst3host/ParameterChanges.h"
#include "tools/vst3host/ProcessBuffers.h"

#include <memory>
#include <vector>

namespace Orvo::Render
{

// One instance of the plug-in processing one channel (or the two channels of
// a stereo bus), set up as an offline host does: the bus layout for that many
// channels when the plug-in's own differs, the settings applied (state, then
// the parameter changes in a flush block) before the first sample, and every
// block processed through the VST3 interface in 32-bit or 64-bit samples.
class ChannelProcessor
{
public:
    ChannelProcessor(PluginHost& host, const PluginSettings& settings, double sampleRate,
                     int blockSize, int precision,
                     const std::vector<PluginSettings::Change>& extraChanges = {},
                     int channels = 1);
    ~ChannelProcessor();
    ChannelProcessor(const ChannelProcessor&) = delete;
    ChannelProcessor& operator=(const ChannelProcessor&) = delete;

    // Processes n samples (at most the block size) of the first channel; in and out may be
    // the same.
    void process(const double* in, double* out, int n);
    // The same for every channel: in[c] to out[c].
    void processChannels(const double* const* in, double* const* out, int n);
    int channels() const { return channels_; }

    // Processes a whole channel in blocks of the block size.
    std::vector<double> processAll(const std::vector<double>& in);

    Vst3Host::PluginInstance& instance() { return *instance_; }
    int blockSize() const { return blockSize_; }
    // The plain value the plug-in holds for a parameter.
    double plainValue(Vst::ParamID id) const;

private:
    std::unique_ptr<Vst3Host::PluginInstance> instance_;
    int blockSize_;
    int channels_;
    Vst3Host::ProcessBuffers buffers_;
    Vst3Host::ParameterChanges changes_;
};

} // namespace Orvo::Render
