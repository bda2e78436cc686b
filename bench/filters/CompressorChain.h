#pragma once

// The compressor chain as the plugin wires it (eight filters, nine connections, in the same
// order), with the settings of "Serial Compression", for the benchmarks to time without the
// plugin around it.

#include "filters/core/InPointerFilter.h"
#include "filters/core/OutPointerFilter.h"
#include "filters/dynamic/ApplyGainFilter.h"
#include "filters/dynamic/ApplySharedGainFilter.h"
#include "filters/dynamic/AttackReleaseFilter.h"
#include "filters/dynamic/GainVedidizOredevodurFilter.h"
#include "filters/dynamic/LinkFilter.h"
#include "filters/dynamic/PowerFilter.h"
#include "filters/tools/DryWetFilter.h"
#include "filters/tools/VolumeFilter.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace Orvo::Bench
{

constexpr std::int32_t kRate = 44100;
constexpr std::uint64_t kTableSize = 262144;
constexpr std::uint64_t kTableResolution = 64;

// Filter settings of "Serial Compression": 10 ms everywhere, 0 dB threshold, slope 2,
// softness 10^0, no color, quality 0.01, no make-up, fully wet. Read at run time by both the
// chain and the floor, so that the compiler cannot fold a factor of 1 away in one of them only.
struct Settings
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

inline const Settings& serialCompression()
{
    static const Settings settings = [] {
        const double factor = std::exp(-1000.0 / (kRate * 10.0));
        return Settings{factor, factor, factor, 1.0, 2.0, 1.0, 0.0, 0.01, 0.0, 1.0};
    }();
    return settings;
}

// What both chains do once wired, over the chain's own filters: every filter at kRate (the
// input side) and the settings of "Serial Compression", the gain table complete. `Derived`
// derives from ChainSetUp<Derived>, names its filters as both chains do and lists them all in
// all().
template <class Derived>
struct ChainSetUp
{
protected:
    void setUp()
    {
        Derived& chain = static_cast<Derived&>(*this);
        for (BaseFilter* f : chain.all())
        {
            f->setInputSamplingRate(kRate);
        }
        const Settings& s = serialCompression();
        chain.powerFilter.setMemory(s.memory);
        chain.attackReleaseFilter.setAttack(s.attack);
        chain.attackReleaseFilter.setRelease(s.release);
        chain.gainComputer.setThreshold(s.threshold);
        chain.gainComputer.setRatio(s.ratio);
        chain.gainComputer.setSoftness(s.softness);
        chain.gainComputer.setColor(s.color);
        chain.gainComputer.setQuality(s.quality);
        chain.volumeFilter.setVolumeDb(s.volumeDb);
        chain.dryWetFilter.setDryWet(s.dryWet);
        chain.gainComputer.waitForTable();
    }
};

struct Chain : ChainSetUp<Chain>
{
    Chain()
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
        setUp();
    }

    std::array<BaseFilter*, 8> all()
    {
        return {&inputEndpoint,   &powerFilter,  &attackReleaseFilter, &gainComputer,
                &applyGainFilter, &volumeFilter, &dryWetFilter,        &outputEndpoint};
    }

    void processBlock(const double* input, double* output, std::int64_t frames)
    {
        inputEndpoint.attachBuffer(input, frames);
        outputEndpoint.attachBuffer(output, frames);
        outputEndpoint.process(frames);
    }

    InPointerFilter<double> inputEndpoint{nullptr, 1, 0, false};
    PowerFilter<double> powerFilter{1};
    AttackReleaseFilter<double> attackReleaseFilter{1};
    GainVedidizOredevodurFilter<double> gainComputer{1, kTableSize, kTableResolution};
    ApplyGainFilter<double> applyGainFilter{1};
    VolumeFilter<double> volumeFilter{1};
    DryWetFilter<double> dryWetFilter{1};
    OutPointerFilter<double> outputEndpoint{nullptr, 1, 0, false};
};

// The linked stereo chain with the same settings: a power follower on both channels, the link,
// one smoother and one gain computer, the shared gain, make-up and dry/wet on both channels
// (each channel's own input as its dry signal).
struct StereoChain : ChainSetUp<StereoChain>
{
    static constexpr std::int32_t kChannels = 2;

    StereoChain()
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
        setUp();
    }

    std::array<BaseFilter*, 9> all()
    {
        return {&inputEndpoint,       &powerFilter,  &linkFilter,
                &attackReleaseFilter, &gainComputer, &sharedGainFilter,
                &volumeFilter,        &dryWetFilter, &outputEndpoint};
    }

    // One array per channel, as a host hands over a stereo bus.
    void processBlock(const double* const* input, double* const* output, std::int64_t frames)
    {
        inputEndpoint.attachChannels(input, frames);
        outputEndpoint.attachChannels(output, frames);
        outputEndpoint.process(frames);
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

} // namespace Orvo::Bench
