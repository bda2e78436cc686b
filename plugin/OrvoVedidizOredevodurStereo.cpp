#include "plugin/OrvoVedidizOredevodurStereo.h"

#include "plugin/PluginConfig.h"

namespace Orvo
{

static_assert(OrvoVedidizOredevodurStereo::kNumParams == kStereoPluginConfig.numParams);

OrvoVedidizOredevodurStereo::OrvoVedidizOredevodurStereo(const IPlugInstanceInfo& info)
    : CompressorPlugin(info, kStereoPluginConfig, kChannels, EditorTitle::Stereo),
      linkFilter(kChannels),
      sharedGainFilter(kChannels),
      graph_{&inputEndpoint, &powerFilter,      &linkFilter,   &attackReleaseFilter,
             &gainComputer,  &sharedGainFilter, &volumeFilter, &dryWetFilter,
             &outputEndpoint}
{
    connectGraph();
    // As the mono plugin: every filter at 44100 Hz, the time constants from the defaults.
    reset();
}

OrvoVedidizOredevodurStereo::~OrvoVedidizOredevodurStereo() = default;

void OrvoVedidizOredevodurStereo::connectGraph()
{
    // Each channel's input feeds its follower, its share of the gain and its dry path; the
    // side chain between the link and the gain runs once.
    for (std::int32_t c = 0; c < kChannels; ++c)
    {
        powerFilter.connectInput(c, &inputEndpoint, c);
        linkFilter.connectInput(c, &powerFilter, c);
    }
    attackReleaseFilter.connectInput(0, &linkFilter, 0);
    gainComputer.connectInput(0, &attackReleaseFilter, 0);
    sharedGainFilter.connectInput(0, &gainComputer, 0);
    for (std::int32_t c = 0; c < kChannels; ++c)
    {
        sharedGainFilter.connectInput(c + 1, &inputEndpoint, c);
        volumeFilter.connectInput(c, &sharedGainFilter, c);
        dryWetFilter.connectInput(2 * c, &volumeFilter, c);
        dryWetFilter.connectInput(2 * c + 1, &inputEndpoint, c);
        outputEndpoint.connectInput(c, &dryWetFilter, c);
    }
}

void OrvoVedidizOredevodurStereo::processBlock(double** inputs, double** outputs, int frameCount)
{
    if (frameCount <= 0)
        return;
    // One array per channel, as the host hands them over; a null one reads as silence or is
    // not written, and the graph still advances by the block.
    if (inputs != nullptr)
        inputEndpoint.attachChannels(inputs, frameCount);
    else
        inputEndpoint.attachBuffer(nullptr, 0);
    if (outputs != nullptr)
        outputEndpoint.attachChannels(outputs, frameCount);
    else
        outputEndpoint.attachBuffer(nullptr, 0);
    // The sink writes only after every filter has read the input: in place is fine.
    outputEndpoint.process(frameCount);
    publishGainReduction(frameCount);
}

bool OrvoVedidizOredevodurStereo::processFloatBlock(const float* const* inputs,
                                                    float* const* outputs, int frameCount)
{
    // The endpoints widen and round the host's floats themselves, channel by channel.
    if (frameCount <= 0)
        return true;
    inputEndpoint.attachFloatChannels(inputs, frameCount);
    outputEndpoint.attachFloatChannels(outputs, frameCount);
    outputEndpoint.process(frameCount);
    publishGainReduction(frameCount);
    return true;
}

} // namespace Orvo
