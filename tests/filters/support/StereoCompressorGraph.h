#pragma once

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/dynamic/ApplySharedGainFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainVedidizOredevodurFilter.h"
#include "filters/dynamic/LinkFilter.h"
#include "filters/dynamic/PowerFilter.h"
#include "filters/tools/DryWetFilter.h"
#include "filters/tools/VolumeFilter.h"
#include "tests/filters/support/CompressorGraphBase.h"

#include <array>
#include <cstdint>

namespace Orvo::FilterTest {

// The linked stereo compressor from the library's filters: a power follower on each channel,
// the link (the larger power), one smoother and one gain computer, the one gain applied to both
// channels, then make-up and dry/wet per channel, each channel's own input as its dry signal.
// The endpoints carry both channels planar (channel c of a block of n frames at c * n) or in one
// array per channel.
struct StereoCompressorGraph : CompressorGraphBase<StereoCompressorGraph>
{
    static constexpr std::int32_t kChannels = 2;

    explicit StereoCompressorGraph(std::int32_t rate)
    {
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
        setRate(rate);
    }

    std::array<BaseFilter*, 9> all()
    {
        return {&inputEndpoint,    &powerFilter,  &linkFilter,   &attackReleaseFilter,
                &gainComputer,     &sharedGainFilter, &volumeFilter, &dryWetFilter,
                &outputEndpoint};
    }

    InPointerFilter<double> inputEndpoint{nullptr, kChannels, 0, false};
    PowerFilter<double> powerFilter{kChannels};
    LinkFilter<double> linkFilter{kChannels};
    AttackReleaseFilter<double> attackReleaseFilter{1};
    GainVedidizOredevodurFilter<double> gainComputer{1, kTableSize, kTableResolution};
    ApplySharedGainFilter<double> sharedGainFilter{kChannels};
    VolumeFilter<double> volumeFilter{kChannels};
    DryWetFilter<double> dryWetFilter{kChannels};
    OutPointerFilter<double> outputEndpoint{nullptr, kChannels, 0, false};
};

} // namespace Orvo::FilterTest
