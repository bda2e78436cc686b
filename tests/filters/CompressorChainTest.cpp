/*
 * Runs the whole mono filter chain and compares its output with a plainly written compressor, with
 * worked numbers or with the input itself. Most comparisons are bit for bit, so even a reordered
 * floating-point operation can fail them. A graph keeps its history from block to block, which is
 * why a test that runs one graph over the same signal again resets it through setRate first.
 */
#include "tests/filters/support/CompressorGraph.h"
#include "tests/filters/support/FilterRunner.h"
#include "tests/filters/support/NaiveCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Orvo::FilterTest {
namespace {

// The blocks must add up to no more than the input's length, since nothing checks the pointers.
// Output starts at -7.0, so samples that no pass wrote show up as mismatches instead of passing
// for silence.
std::vector<double> runGraph(CompressorGraph& graph, const std::vector<double>& input,
                             const std::vector<std::int64_t>& blocks)
{
    std::vector<double> output(input.size(), -7.0);
    std::int64_t at = 0;
    for (const std::int64_t block : blocks)
    {
        graph.processBlock(input.data() + at, output.data() + at, block);
        at += block;
    }
    return output;
}

TEST(CompressorChain, AnyBlockSplitMatchesOneBlockAndTheNaiveCompressorBitForBit)
{
    // The threshold is a power, so decibels are divided by 10, not 20: -20 dB gives 10^-2 = 0.01.
    const CompressorSettings settings{timeFactor(5.0, kRate), timeFactor(1.0, kRate),
                                      timeFactor(50.0, kRate), std::pow(10.0, -20.0 / 10.0),
                                      4.0, std::pow(10.0, -1.0), 0.3, 0.1, 6.0, 0.7};
    // Loud, soft, very loud and almost silent passages, so that the level crosses the knee
    // both ways and reaches the top of the table.
    std::mt19937_64 random(kRandomState);
    std::vector<double> input;
    for (const double amplitude : {1.0, 0.05, 0.3, 80.0, 0.001, 0.5})
    {
        const std::vector<double> part = randomSignal(12000, random, amplitude);
        input.insert(input.end(), part.begin(), part.end());
    }
    const auto length = static_cast<std::int64_t>(input.size());
    const std::vector<double> expected = NaiveCompressor(settings).run(input);

    CompressorGraph graph(kRate);
    graph.apply(settings);
    EXPECT_TRUE(sameBits(runGraph(graph, input, {length}), expected));
    for (int split = 0; split < 3; ++split)
    {
        graph.setRate(kRate); // a reset: the follower and smoother restart from silence
        // The generator moves on with each call, so the three rounds try different splits.
        EXPECT_TRUE(sameBits(runGraph(graph, input, randomBlocks(length, random)), expected))
            << "split " << split;
    }
    // Blocks of at most 7 samples put many block boundaries inside the attack and release.
    graph.setRate(kRate);
    EXPECT_TRUE(sameBits(runGraph(graph, input, randomBlocks(length, random, 7)), expected));
}

TEST(CompressorChain, ConstantInputSettlesAtTheTableStepOfItsPower)
{
    // Power, attack and release 10 ms, threshold 0 dB, slope 2, softness 10^0, no color,
    // quality 0.01, no make-up.
    const double factor = timeFactor(10.0, kRate);
    for (const double dryWet : {1.0, 0.5})
    {
        SCOPED_TRACE(dryWet);
        CompressorGraph graph(kRate);
        graph.apply({factor, factor, factor, 1.0, 2.0, 1.0, 0.0, 0.01, 0.0, dryWet});
        const std::vector<double> input(200000, 1.7);
        // 400 blocks of 500 samples, long enough for the 10 ms smoothing to settle fully.
        const std::vector<double> output = runGraph(graph, input, std::vector<std::int64_t>(
                                                                      200000 / 500, 500));
        // The smoothed power 2.89 sits between entries 184 and 185: entry 184 is used.
        const double settled = 1.7 * graph.gainComputer.computeGain(184.0 / 64.0);
        EXPECT_EQ(output.back(), dryWet * settled + (1.0 - dryWet) * 1.7);
        EXPECT_NEAR(output.back(), dryWet == 1.0 ? 1.3014951 : 1.5007476, 5e-8);
        // While a rebuild is in flight the exact curve would give this instead.
        EXPECT_NEAR(1.7 * graph.gainComputer.computeGain(2.89), 1.2998224, 5e-8);
    }
}

TEST(CompressorChain, DryOnlyMixReturnsTheInputWhateverTheCompression)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> input = randomSignal(5000, random, 4.0);
    CompressorGraph graph(kRate);
    // Strong compression and 40 dB of make-up would make any leak of the wet path obvious; the
    // last value, a mix of 0, must cancel it exactly.
    graph.apply({0.0, 0.5, 0.9, 1e-4, 20.0, 1.0, 2.0, 0.01, 40.0, 0.0});
    EXPECT_TRUE(sameBits(runGraph(graph, input, {1000, 4000}), input));
}

TEST(CompressorChain, InPlaceProcessingOfTheHostBuffer)
{
    std::mt19937_64 random(kRandomState);
    std::vector<double> buffer = randomSignal(3000, random);
    const CompressorSettings settings{0.9, 0.8, 0.99, 0.05, 3.0, 0.01, -0.2, 0.5, -3.0, 0.6};
    // Computed before the passes below, which overwrite the input.
    const std::vector<double> expected = NaiveCompressor(settings).run(buffer);

    CompressorGraph graph(kRate);
    graph.apply(settings);
    // With a mix of 0.6 the input is needed for both the wet and the dry path, so writing output
    // too early would spoil the result.
    graph.processBlock(buffer.data(), buffer.data(), 1000);
    graph.processBlock(buffer.data() + 1000, buffer.data() + 1000, 2000);
    EXPECT_TRUE(sameBits(buffer, expected));
}

} // namespace
} // namespace Orvo::FilterTest
