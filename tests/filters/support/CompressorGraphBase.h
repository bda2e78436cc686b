#pragma once

#include "filters/core/BaseFilter.h"
#include "tests/filters/support/CompressorSettings.h"

#include <cstdint>

namespace Orvo::FilterTest {

// What the compressor's graphs share beyond their wiring, which each graph does in its own
// constructor. `Graph` derives from CompressorGraphBase<Graph> and has the filters
// inputEndpoint, powerFilter, attackReleaseFilter, gainComputer, volumeFilter, dryWetFilter and
// outputEndpoint, and all() listing every filter it has.
template <class Graph>
struct CompressorGraphBase
{
    static constexpr std::uint64_t kTableSize = 262144;
    static constexpr std::uint64_t kTableResolution = 64;

    void setRate(std::int32_t rate)
    {
        for (BaseFilter* filter : graph().all())
        {
            filter->setInputSamplingRate(rate);
            filter->setOutputSamplingRate(rate);
        }
    }

    // Leaves the gain table complete for the new curve.
    void apply(const CompressorSettings& s)
    {
        Graph& g = graph();
        g.powerFilter.setMemory(s.memory);
        g.attackReleaseFilter.setAttack(s.attack);
        g.attackReleaseFilter.setRelease(s.release);
        g.gainComputer.setThreshold(s.threshold);
        g.gainComputer.setRatio(s.ratio);
        g.gainComputer.setSoftness(s.softness);
        g.gainComputer.setColor(s.color);
        g.gainComputer.setQuality(s.quality);
        g.volumeFilter.setVolumeDb(s.volumeDb);
        g.dryWetFilter.setDryWet(s.dryWet);
        g.gainComputer.waitForTable();
    }

    // One block, the way the plugin runs it: both endpoints attached afresh. The channels of a
    // block of n frames lie one after another (channel c at c * n).
    void processBlock(const double* input, double* output, std::int64_t frameCount)
    {
        Graph& g = graph();
        g.inputEndpoint.attachBuffer(input, frameCount);
        g.outputEndpoint.attachBuffer(output, frameCount);
        g.outputEndpoint.process(frameCount);
    }

    // The same for a 32-bit block: the endpoints widen and round the host's floats.
    void processFloatBlock(const float* input, float* output, std::int64_t frameCount)
    {
        Graph& g = graph();
        g.inputEndpoint.attachFloatBuffer(input, frameCount);
        g.outputEndpoint.attachFloatBuffer(output, frameCount);
        g.outputEndpoint.process(frameCount);
    }

    // The same with one array per channel, as a host hands its channels over.
    void processChannels(const double* const* input, double* const* output,
                         std::int64_t frameCount)
    {
        Graph& g = graph();
        g.inputEndpoint.attachChannels(input, frameCount);
        g.outputEndpoint.attachChannels(output, frameCount);
        g.outputEndpoint.process(frameCount);
    }

    void processFloatChannels(const float* const* input, float* const* output,
                              std::int64_t frameCount)
    {
        Graph& g = graph();
        g.inputEndpoint.attachFloatChannels(input, frameCount);
        g.outputEndpoint.attachFloatChannels(output, frameCount);
        g.outputEndpoint.process(frameCount);
    }

private:
    Graph& graph() { return static_cast<Graph&>(*this); }
};

} // namespace Orvo::FilterTest
