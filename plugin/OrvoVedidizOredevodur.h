#pragma once

#include "filters/dynamic/ApplyGainFilter.h"
#include "plugin/CompressorPlugin.h"

#include <array>

namespace Orvo
{

// The compressor plugin on one channel: the eight filters of the chain (the
// shared ones of CompressorPlugin and the gain application), the ten
// parameters, the editor and the two factory presets; wires the graph once and
// turns the framework's three callbacks into filter settings and passes.
class OrvoVedidizOredevodur : public CompressorPlugin
{
public:
    // main thread, under the module's creation lock
    explicit OrvoVedidizOredevodur(const IPlugInstanceInfo& info);
    ~OrvoVedidizOredevodur() override;

    // Pulls the graph for frameCount samples from inputs[0] into outputs[0]
    // (which may be the same array). audio thread, plugin lock held by the caller
    void processBlock(double** inputs, double** outputs, int frameCount) override;
    bool processFloatBlock(const float* const* inputs, float* const* outputs,
                           int frameCount) override;

protected:
    std::span<BaseFilter* const> graphFilters() override { return graph_; }

private:
    void connectGraph();

    ApplyGainFilter<double> applyGainFilter;
    // In the order of the chain, for re-rating.
    std::array<BaseFilter*, 8> graph_;
};

} // namespace Orvo
