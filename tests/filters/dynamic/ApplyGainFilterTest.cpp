/*
 * Checks ApplyGainFilter against products worked out by hand or taken straight from the inputs.
 * The tests hand gains and signals as alternating ports, with a list of block lengths, to a helper
 * that builds a fresh filter for that call and returns one output per port pair. How the samples
 * are cut into blocks must not change the result.
 */
#include "filters/dynamic/ApplyGainFilter.h"

#include "tests/filters/support/FilterRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace Orvo::FilterTest {
namespace {

Channels applyGain(const Channels& gainsAndSignals, const std::vector<std::int64_t>& blocks)
{
    const auto ports = static_cast<std::int32_t>(gainsAndSignals.size());
    ApplyGainFilter<double> filter(ports / 2);
    return runFilter(filter, ports, ports / 2, gainsAndSignals, blocks);
}

TEST(ApplyGainFilter, MultipliesGainAndSignalSampleBySample)
{
    const std::vector<double> signal = {0.5, -0.25, 3.0, -7.0};
    EXPECT_EQ(applyGain({std::vector<double>(4, 1.0), signal}, {4})[0], signal);

    const std::vector<double> silent = applyGain({std::vector<double>(4, 0.0), signal}, {4})[0];
    EXPECT_TRUE(sameBits(silent, {0.0, -0.0, 0.0, -0.0})); // the sign of the signal survives

    EXPECT_EQ(applyGain({{2.0, 0.5, -1.0, 0.1}, signal}, {4})[0],
              (std::vector<double>{1.0, -0.125, -3.0, -7.0 * 0.1}));
}

TEST(ApplyGainFilter, EachChannelUsesOnlyItsOwnPortPair)
{
    // Channel c takes its gain from port 2c and its signal from port 2c + 1: channel 1 gives 10 *
    // 0.5 = 5 and 100 * 0.25 = 25.
    const Channels out =
        applyGain({{1.0, 2.0}, {3.0, 4.0}, {10.0, 100.0}, {0.5, 0.25}}, {2});
    EXPECT_EQ(out[0], (std::vector<double>{3.0, 8.0}));
    EXPECT_EQ(out[1], (std::vector<double>{5.0, 25.0}));
}

TEST(ApplyGainFilter, BlockSplitsGiveTheSameProducts)
{
    std::mt19937_64 random(kRandomState);
    const Channels in = {randomSignal(15, random), randomSignal(15, random)};
    const std::vector<double> whole = applyGain(in, {15})[0];
    // The five lengths add up to 15, so the split run covers the same samples as the single block.
    EXPECT_TRUE(sameBits(applyGain(in, {1, 2, 3, 4, 5})[0], whole));
    for (std::size_t n = 0; n < 15; ++n)
    {
        EXPECT_EQ(whole[n], in[0][n] * in[1][n]);
    }
}

} // namespace
} // namespace Orvo::FilterTest
