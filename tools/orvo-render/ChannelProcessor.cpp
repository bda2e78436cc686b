#include "ChannelProcessor.h"

#include "RenderError.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Vst3HostError.h"

#include <algorithm>

namespace Orvo::Render
{

ChannelProcessor::ChannelProcessor(PluginHost& host, const PluginSettings& settings,
                                   double sampleRate, int blockSize, int precision,
                                   const std::vector<PluginSettings::Change>& extraChanges)
    : instance_(host.createInstance()), blockSize_(blockSize),
      buffers_(precision == 32 ? Vst::kSample32 : Vst::kSample64, blockSize)
{
    // The state before the set-up, the order in which hosts load a project: the set-up
    // keeps what it restored, the bypass state included.
    if (settings.state)
    {
        Vst3Host::MemoryStream stream(*settings.state);
        if (instance_->controller()->setState(&stream) != Vst::kResultOk)
            throw RenderError("the plug-in refused the state it was given");
    }
    Vst::int32 sampleSize = buffers_.sampleSize();
    if (instance_->processor()->canProcessSampleSize(sampleSize) != Vst::kResultTrue)
        throw RenderError("the plug-in cannot process " + std::to_string(precision) +
                          "-bit samples");
    try
    {
        // Offline: the plug-in finishes its background work after each change
        // before processing on, so the result does not depend on timing.
        instance_->setup(buffers_.setup(sampleRate, Vst::kOffline));
        instance_->activate();
    }
    catch (const Vst3Host::Vst3HostError& e)
    {
        throw RenderError(std::string(e.what()) + " at " + std::to_string(int(sampleRate)) + " Hz");
    }

    // Everything reaches the plug-in in one flush block before the audio.
    changes_.clear();
    for (const auto& list : {&settings.changes, &extraChanges})
        for (const auto& change : *list)
            if (!changes_.add(change.id, 0, change.normalized))
                throw RenderError("too many parameter settings");
    instance_->process(buffers_.prepare(0, &changes_, Vst::kOffline));
    changes_.clear();
}

ChannelProcessor::~ChannelProcessor() = default;

void ChannelProcessor::process(const double* in, double* out, int n)
{
    n = std::clamp(n, 0, blockSize_);
    if (buffers_.is64())
    {
        std::copy(in, in + n, buffers_.input64(0));
    }
    else
    {
        float* f = buffers_.input32(0);
        for (int i = 0; i < n; ++i)
            f[i] = static_cast<float>(in[i]);
    }
    instance_->process(buffers_.prepare(n, &changes_, Vst::kOffline));
    if (buffers_.is64())
    {
        const double* y = buffers_.output64(0);
        std::copy(y, y + n, out);
    }
    else
    {
        const float* y = buffers_.output32(0);
        for (int i = 0; i < n; ++i)
            out[i] = y[i];
    }
}

std::vector<double> ChannelProcessor::processAll(const std::vector<double>& in)
{
    std::vector<double> out(in.size());
    for (std::size_t start = 0; start < in.size(); start += std::size_t(blockSize_))
    {
        const int n = int(std::min<std::size_t>(std::size_t(blockSize_), in.size() - start));
        process(in.data() + start, out.data() + start, n);
    }
    return out;
}

double ChannelProcessor::plainValue(Vst::ParamID id) const
{
    Vst::IEditController* c = instance_->controller();
    return c->normalizedParamToPlain(id, c->getParamNormalized(id));
}

} // namespace Orvo::Render
