/*
 * Checks that the volume filter turns decibels into one amplitude factor and multiplies each
 * sample by it, with exact comparisons throughout. The simpler cases go through the shared runner.
 * The last two wire source, filter and sink by hand, because they need a setting changed between
 * two blocks or sampling rates that differ across the filter.
 */
#include "filters/tools/VolumeFilter.h"

#include "tests/filters/support/FilterRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Orvo::FilterTest {
namespace {

// The factor a decibel value gives, observed through a unit input.
double factorFor(double volumeDb)
{
    VolumeFilter<double> filter(1);
    filter.setVolumeDb(volumeDb);
    // With a single input sample of 1.0, the output is the factor itself.
    return runFilter(filter, 1, 1, {{1.0}}, {1})[0][0];
}

TEST(VolumeFilter, FreshFilterPassesItsInputBitForBit)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> x = randomSignal(100, random, 10.0);
    VolumeFilter<double> filter(1);
    EXPECT_TRUE(sameBits(runFilter(filter, 1, 1, {x}, {100})[0], x));
}

TEST(VolumeFilter, DecibelsBecomeAmplitudeFactors)
{
    struct Case
    {
        double volumeDb;
        double factor;
    };
    // The factor is 10^(dB / 20): 20 dB gives 10, and -6 dB gives 10^-0.3, about 0.501. The 400 dB
    // case shows that large gains are not capped.
    const Case cases[] = {{0.0, 1.0},   {20.0, 10.0},   {40.0, 100.0},
                          {-20.0, 0.1}, {6.0, 1.9952623149688795}, {-6.0, std::pow(10.0, -0.3)},
                          {400.0, 1e20}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(factorFor(c.volumeDb), c.factor) << c.volumeDb;
    }
}

TEST(VolumeFilter, ChannelsAreIndependentAndSplitsChangeNothing)
{
    std::mt19937_64 random(kRandomState);
    const Channels in = {randomSignal(15, random), randomSignal(15, random)};
    // Every run gets a new filter, so the split and the whole run start from the same state and
    // differ only in their block sizes.
    const auto run = [&](const std::vector<std::int64_t>& blocks) {
        VolumeFilter<double> filter(2);
        filter.setVolumeDb(-3.0);
        return runFilter(filter, 2, 2, in, blocks);
    };
    const Channels whole = run({15});
    EXPECT_TRUE(sameBits(run({1, 2, 3, 4, 5})[0], whole[0]));
    EXPECT_TRUE(sameBits(run({1, 2, 3, 4, 5})[1], whole[1]));
    // Built with the same division as the formula, since the products below must match bit for
    // bit.
    const double factor = std::pow(10.0, -3.0 / 20.0);
    for (std::size_t n = 0; n < 15; ++n)
    {
        EXPECT_EQ(whole[0][n], in[0][n] * factor);
        EXPECT_EQ(whole[1][n], in[1][n] * factor);
    }
}

TEST(VolumeFilter, GainChangeStepsExactlyAtTheNextBlock)
{
    const std::vector<double> ones(6, 1.0);
    InPointerFilter<double> source(ones.data(), 1, 6, false);
    VolumeFilter<double> filter(1);
    std::vector<double> out(6);
    OutPointerFilter<double> sink(out.data(), 1, 6, false);
    filter.connectInput(0, &source, 0);
    sink.connectInput(0, &filter, 0);
    for (BaseFilter* f : {static_cast<BaseFilter*>(&source), static_cast<BaseFilter*>(&filter),
                          static_cast<BaseFilter*>(&sink)})
    {
        f->setInputSamplingRate(kRate);
    }
    // The sink pulls three frames through the chain. The second call carries on at the fourth
    // sample of both buffers, so the new gain shows from index 3 on: a ramp would give values
    // between 1 and 10, and a late change would leave a 1.0 there.
    sink.process(3);
    filter.setVolumeDb(20.0);
    sink.process(3);
    EXPECT_EQ(out, (std::vector<double>{1.0, 1.0, 1.0, 10.0, 10.0, 10.0}));
}

TEST(VolumeFilter, FewerInputsThanOutputsNeverReadsPastTheInputBlock)
{
    // Rates that make the stage ask for half as many inputs as it outputs: it scales what it
    // was given and outputs zeros after that, instead of reading past its input block.
    const std::vector<double> input = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    InPointerFilter<double> source(input.data(), 1, 8, false);
    VolumeFilter<double> filter(1);
    // Prefilled with -1 so that the zeros expected at the end must have been written by the run.
    std::vector<double> out(8, -1.0);
    OutPointerFilter<double> sink(out.data(), 1, 8, false);
    source.setInputSamplingRate(24000);
    filter.setInputSamplingRate(24000);
    filter.setOutputSamplingRate(48000);
    sink.setInputSamplingRate(48000);
    filter.connectInput(0, &source, 0);
    sink.connectInput(0, &filter, 0);
    filter.setVolumeDb(20.0);

    // Eight outputs at 48000 need 8 * 24000 / 48000 = 4 inputs, which become 10 to 40. The source
    // still holds 5 to 8, so a 50 in the fifth place would mean that more input was used than
    // asked for.
    sink.process(8);
    EXPECT_EQ(out, (std::vector<double>{10.0, 20.0, 30.0, 40.0, 0.0, 0.0, 0.0, 0.0}));
}

} // namespace
} // namespace Orvo::FilterTest
