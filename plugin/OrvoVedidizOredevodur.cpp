#include "plugin/OrvoVedidizOredevodur.h"

#include "plugin/PluginConfig.h"

namespace Orvo
{

static_assert(OrvoVedidizOredevodur::kNumParams == kPluginConfig.numParams);

OrvoVedidizOredevodur::OrvoVedidizOredevodur(const IPlugInstanceInfo& info)
    : CompressorPlugin(info, kPluginConfig, 1, EditorTitle::Mono),
      applyGainFilter(1),
      graph_{&inputEndpoint, &powerFilter,  &attackReleaseFilter, &gainComputer,
             &applyGainFilter, &volumeFilter, &dryWetFilter,        &outputEndpoint}
{
    connectGraph();
    // The base's rate is still 44100 here: every filter gets it, and the three
    // time constants follow the defaults. The other settings wait for preset 0.
    reset();
}

OrvoVedidizOredevodur::~OrvoVedidizOredevodur() = default;

void OrvoVedidizOredevodur::connectGraph()
{
    // The input feeds the side chain, the gain application and the dry path.
    powerFilter.connectInput(0, &inputEndpoint, 0);
    attackReleaseFilter.connectInput(0, &powerFilter, 0);
    gainComputer.connectInput(0, &attackReleaseFilter, 0);
    applyGainFilter.connectInput(0, &gainComputer, 0);
    applyGainFilter.connectInput(1, &inputEndpoint, 0);
    volumeFilter.connectInput(0, &applyGainFilter, 0);
    dryWetFilter.connectInput(0, &volumeFilter, 0);
    dryWetFilter.connectInput(1, &inputEndpoint, 0);
    outputEndpoint.connectInput(0, &dryWetFilter, 0);
}

void OrvoVedidizOredevodur::processBlock(double** inputs, double** outputs, int frameCount)
{
    if (frameCount <= 0)
        return;
    // A missing channel reads as silence or is not written; the graph still
    // advances by the block, so its history stays that of a continuous stream.
    const double* input = inputs != nullptr ? inputs[0] : nullptr;
    double* output = outputs != nullptr ? outputs[0] : nullptr;
    inputEndpoint.attachBuffer(input, input != nullptr ? frameCount : 0);
    outputEndpoint.attachBuffer(output, output != nullptr ? frameCount : 0);
    // The sink writes its block only after every filter has read the input, so
    // input and output may be the same array.
    outputEndpoint.process(frameCount);
    publishGainReduction(frameCount);
}

bool OrvoVedidizOredevodur::processFloatBlock(const float* const* inputs, float* const* outputs,
                                              int frameCount)
{
    // The endpoints widen the input and round the output themselves: the same samples as the
    // adapter's conversions around processBlock, with no copy of the block in between.
    if (frameCount <= 0)
        return true;
    inputEndpoint.attachFloatBuffer(inputs[0], frameCount);
    outputEndpoint.attachFloatBuffer(outputs[0], frameCount);
    outputEndpoint.process(frameCount);
    publishGainReduction(frameCount);
    return true;
}

} // namespace Orvo
