#include "ChannelProcessor.h"

#include "RenderError.h"
#include "tools/vst3host/MemoryStream.h"
#include "tools/vst3host/Vst3HostError.h"

#include <algorithm>

namespace Orvo::Render
{

ChannelProcessor::ChannelProcessor(PluginHost& host, const PluginSettings& settings,
                                   double sampleRate, int blockSize, int precision,
                                   const std::vector<PluginSettings::Change>& extraChanges,
                                   int channels)
    : instance_(host.createInstance()), blockSize_(blockSize), channels_(channels),
      buffers_(precision == 32 ? Vst::kSample32 : Vst::kSample64, blockSize, channels, channels)
{
    // The plug-in's buses as it made them; another layout is asked for as a host asks, before
    // the set-up (a mono one of the stereo plug-in runs as the mono plug-in does).
    Vst::BusInfo bus{};
    if (instance_->component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, bus) != Vst::kResultOk ||
        bus.channelCount != channels)
    {
        const Vst::SpeakerArrangement layout =
            channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
        Vst::SpeakerArrangement in = layout;
        Vst::SpeakerArrangement out = layout;
        if (channels > 2 ||
            instance_->processor()->setBusArrangements(&in, 1, &out, 1) != Vst::kResultOk)
            throw RenderError("the plug-in in '" + host.bundlePath() + "' does not take " +
                              (channels == 1 ? std::string("a mono bus")
                                             : std::to_string(channels) + " channels"));
    }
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
    processChannels(&in, &out, n);
}

void ChannelProcessor::processChannels(const double* const* in, double* const* out, int n)
{
    n = std::clamp(n, 0, blockSize_);
    for (int c = 0; c < channels_; ++c)
    {
        if (buffers_.is64())
        {
            std::copy(in[c], in[c] + n, buffers_.input64(c));
        }
        else
        {
            float* f = buffers_.input32(c);
            for (int i = 0; i < n; ++i)
                f[i] = static_cast<float>(in[c][i]);
        }
    }
    instance_->process(buffers_.prepare(n, &changes_, Vst::kOffline));
    for (int c = 0; c < channels_; ++c)
    {
        if (buffers_.is64())
        {
            const double* y = buffers_.output64(c);
            std::copy(y, y + n, out[c]);
        }
        else
        {
            const float* y = buffers_.output32(c);
            for (int i = 0; i < n; ++i)
                out[c][i] = y[i];
        }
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
