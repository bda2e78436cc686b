/*
 * Wires one channel through the library's filters, with the input endpoint feeding three places:
 * the power follower at the head of the gain path, the second port of applyGainFilter, and the dry
 * port of dryWetFilter. The inherited process calls attach the buffers and then run only the
 * output endpoint, so the other filters are reached through the connections made here. Settings
 * arrive through the inherited apply().
 */
#pragma once

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainVedidizOredevodurFilter.h"
#include "filters/dynamic/PowerFilter.h"
#include "filters/tools/DryWetFilter.h"
#include "filters/tools/VolumeFilter.h"
#include "tests/filters/support/CompressorGraphBase.h"

#include <array>
#include <cstdint>

namespace Orvo::FilterTest {

// The compressor's mono graph, wired with the plugin's nine connections in the plugin's order.
struct CompressorGraph : CompressorGraphBase<CompressorGraph>
{
    explicit CompressorGraph(std::int32_t rate)
    {
        powerFilter.connectInput(0, &inputEndpoint, 0);
        attackReleaseFilter.connectInput(0, &powerFilter, 0);
        gainComputer.connectInput(0, &attackReleaseFilter, 0);
        applyGainFilter.connectInput(0, &gainComputer, 0);
        applyGainFilter.connectInput(1, &inputEndpoint, 0);
        volumeFilter.connectInput(0, &applyGainFilter, 0);
        dryWetFilter.connectInput(0, &volumeFilter, 0);
        dryWetFilter.connectInput(1, &inputEndpoint, 0);
        outputEndpoint.connectInput(0, &dryWetFilter, 0);
        setRate(rate);
    }

    // The array size must match the list: a missing entry would be a null pointer, which setRate
    // calls through. A filter left out would not get its sampling rates set.
    std::array<BaseFilter*, 8> all()
    {
        return {&inputEndpoint, &powerFilter,     &attackReleaseFilter, &gainComputer,
                &applyGainFilter, &volumeFilter, &dryWetFilter,        &outputEndpoint};
    }

    // Starts with no buffer and zero frames; the process calls attach one before each block.
    InPointerFilter<double> inputEndpoint{nullptr, 1, 0, false};
    PowerFilter<double> powerFilter{1};
    AttackReleaseFilter<double> attackReleaseFilter{1};
    GainVedidizOredevodurFilter<double> gainComputer{1, kTableSize, kTableResolution};
    ApplyGainFilter<double> applyGainFilter{1};
    VolumeFilter<double> volumeFilter{1};
    DryWetFilter<double> dryWetFilter{1};
    OutPointerFilter<double> outputEndpoint{nullptr, 1, 0, false};
};

} // namespace Orvo::FilterTest
