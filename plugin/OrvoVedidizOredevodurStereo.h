#pragma once

#include "filters/dynamic/ApplySharedGainFilter.h"
#include "filters/dynamic/LinkFilter.h"
#include "plugin/CompressorPlugin.h"

#include <array>

namespace Orvo
{

// The linked stereo compressor: a power follower on each channel, the link stage (the larger
// of the two powers), one smoother and one gain computer, that one gain applied to both
// channels, then make-up and dry/wet per channel with each channel's own input as its dry
// signal. The same parameters, presets, state and editor as the mono plugin. With the same
// signal in both channels each output channel is the mono plugin's output bit for bit; a
// silent or missing channel leaves the other exactly as the mono plugin makes it, which is how
// a host's mono layout runs.
class OrvoVedidizOredevodurStereo : public CompressorPlugin
{
public:
    static constexpr std::int32_t kChannels = 2;

    // main thread, under the module's creation lock
    explicit OrvoVedidizOredevodurStereo(const IPlugInstanceInfo& info);
    ~OrvoVedidizOredevodurStereo() override;

    // Pulls the graph for frameCount samples from inputs[0..1] into outputs[0..1] (each output
    // may be its input's array). A null channel reads as silence or is not written.
    // audio thread, plugin lock held by the caller
    void processBlock(double** inputs, double** outputs, int frameCount) override;
    bool processFloatBlock(const float* const* inputs, float* const* outputs,
                           int frameCount) override;

protected:
    std::span<BaseFilter* const> graphFilters() override { return graph_; }

private:
    void connectGraph();

    LinkFilter<double> linkFilter;
    ApplySharedGainFilter<double> sharedGainFilter;
    // In the order of the chain, for re-rating.
    std::array<BaseFilter*, 9> graph_;
};

} // namespace Orvo
