/*
 * Builds a one-channel compressor out of real filters, so that a test can set it up and push
 * blocks through it. Input goes to the power follower, whose result is smoothed and looked up as a
 * gain; that gain scales the raw input, which then passes through the volume and the dry/wet mix
 * to the output endpoint. The constructor wires the chain and sets the rate, apply() loads the
 * settings, and each processBlock() or processFloatBlock() call then asks the output endpoint for
 * one block.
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

#include <array>
#include <cstdint>

namespace Orvo::FilterTest {

// Filter settings of the compressor, already converted to what the setters take.
struct CompressorSettings
{
    double memory;
    double attack;
    double release;
    double threshold;
    double ratio;
    double softness;
    double color;
    double quality;
    double volumeDb;
    double dryWet;
};

// The compressor's mono graph, wired with the plugin's nine connections in the plugin's order.
struct CompressorGraph
{
    // With 64 entries per unit of input, 262144 entries reach up to 262144 / 64 = 4096.
    // NaiveCompressor writes the same two numbers as literals, so a change here has to be made
    // there too if the two are to be compared.
    static constexpr std::uint64_t kTableSize = 262144;
    static constexpr std::uint64_t kTableResolution = 64;

    explicit CompressorGraph(std::int32_t rate)
    {
        powerFilter.connectInput(0, &inputEndpoint, 0);
        attackReleaseFilter.connectInput(0, &powerFilter, 0);
        gainComputer.connectInput(0, &attackReleaseFilter, 0);
        applyGainFilter.connectInput(0, &gainComputer, 0);
        // Port 0 takes the gain and port 1 the signal it scales, so swapping the two changes their
        // roles.
        applyGainFilter.connectInput(1, &inputEndpoint, 0);
        volumeFilter.connectInput(0, &applyGainFilter, 0);
        dryWetFilter.connectInput(0, &volumeFilter, 0);
        // The mix takes the processed signal on port 0 and the untouched input, as the dry part,
        // on port 1.
        dryWetFilter.connectInput(1, &inputEndpoint, 0);
        outputEndpoint.connectInput(0, &dryWetFilter, 0);
        setRate(rate);
    }

    // Setting the rate also puts filter memory back to rest, so call this between signals and not
    // between blocks of one signal.
    void setRate(std::int32_t rate)
    {
        for (BaseFilter* filter : all())
        {
            filter->setInputSamplingRate(rate);
            filter->setOutputSamplingRate(rate);
        }
    }

    // Leaves the gain table complete for the new curve.
    void apply(const CompressorSettings& s)
    {
        powerFilter.setMemory(s.memory);
        attackReleaseFilter.setAttack(s.attack);
        attackReleaseFilter.setRelease(s.release);
        gainComputer.setThreshold(s.threshold);
        gainComputer.setRatio(s.ratio);
        gainComputer.setSoftness(s.softness);
        gainComputer.setColor(s.color);
        gainComputer.setQuality(s.quality);
        volumeFilter.setVolumeDb(s.volumeDb);
        dryWetFilter.setDryWet(s.dryWet);
        // Waiting comes last because the setters above change the curve; a wait placed before them
        // would not cover the table for the final settings.
        gainComputer.waitForTable();
    }

    // One block, the way the plugin runs it: both endpoints attached afresh.
    void processBlock(const double* input, double* output, std::int64_t frameCount)
    {
        inputEndpoint.attachBuffer(input, frameCount);
        outputEndpoint.attachBuffer(output, frameCount);
        outputEndpoint.process(frameCount);
    }

    // The same for a 32-bit block: the endpoints widen and round the host's floats.
    void processFloatBlock(const float* input, float* output, std::int64_t frameCount)
    {
        inputEndpoint.attachFloatBuffer(input, frameCount);
        outputEndpoint.attachFloatBuffer(output, frameCount);
        outputEndpoint.process(frameCount);
    }

    std::array<BaseFilter*, 8> all()
    {
        return {&inputEndpoint, &powerFilter,     &attackReleaseFilter, &gainComputer,
                &applyGainFilter, &volumeFilter, &dryWetFilter,        &outputEndpoint};
    }

    // The constructor passes the addresses of these members to one another, so a graph has to stay
    // where it was built. Both endpoints start with a null buffer of length 0 and need one
    // attached before the first pass.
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
