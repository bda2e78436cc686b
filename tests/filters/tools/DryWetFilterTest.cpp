/*
 * Checks the dry/wet mixer's arithmetic to the last bit, its port layout and its refusal of bad
 * proportions. Each case builds its filters anew, mostly through one helper that sets a proportion
 * and runs planar signals in blocks of chosen sizes. The expected values repeat the filter's own
 * formula, so even a change in rounding makes a test fail.
 */
#include "filters/tools/DryWetFilter.h"

#include "tests/filters/support/ErrorMatchers.h"
#include "tests/filters/support/FilterRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace Orvo::FilterTest {
namespace {

// Ports come in pairs, wet then dry, so four input signals make a two-channel filter with two
// outputs.
Channels mix(double dryWet, const Channels& wetAndDry, const std::vector<std::int64_t>& blocks)
{
    const auto ports = static_cast<std::int32_t>(wetAndDry.size());
    DryWetFilter<double> filter(ports / 2);
    filter.setDryWet(dryWet);
    return runFilter(filter, ports, ports / 2, wetAndDry, blocks);
}

TEST(DryWetFilter, ProportionWeighsWetAgainstDry)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> wet = randomSignal(64, random);
    const std::vector<double> dry = randomSignal(64, random);

    DryWetFilter<double> fresh(1); // proportion 1: the wet input only
    EXPECT_TRUE(sameBits(runFilter(fresh, 2, 1, {wet, dry}, {64})[0], wet));
    EXPECT_TRUE(sameBits(mix(0.0, {wet, dry}, {64})[0], dry));

    const std::vector<double> half = mix(0.5, {wet, dry}, {64})[0];
    const std::vector<double> mostlyWet = mix(0.8, {wet, dry}, {64})[0];
    // Computed rather than written as 0.2: in doubles 1.0 - 0.8 is slightly less than 0.2, and the
    // comparison below is exact.
    const double d = 1.0 - 0.8;
    for (std::size_t n = 0; n < wet.size(); ++n)
    {
        EXPECT_EQ(half[n], 0.5 * wet[n] + 0.5 * dry[n]) << n;
        EXPECT_EQ(mostlyWet[n], 0.8 * wet[n] + d * dry[n]) << n;
    }
}

TEST(DryWetFilter, MixIsTwoProductsAndASumNotAnInterpolation)
{
    // For these inputs dry + w * (wet - dry) rounds differently from w * wet + (1 - w) * dry.
    const double w = 0.9;
    const double wet = -0.05;
    const double dry = 0.16;
    ASSERT_NE(w * wet + (1.0 - w) * dry, dry + w * (wet - dry));
    EXPECT_EQ(mix(w, {{wet}, {dry}}, {1})[0][0], w * wet + (1.0 - w) * dry);
}

TEST(DryWetFilter, EachChannelReadsItsOwnAdjacentPorts)
{
    // Output 0 is 0.25 * 4 + 0.75 * 8 = 7 and output 1 is 70. With both wet ports placed first,
    // output 0 would mix 4 with 40 and give 31.
    const Channels out = mix(0.25, {{4.0}, {8.0}, {40.0}, {80.0}}, {1});
    EXPECT_EQ(out[0], std::vector<double>{0.25 * 4.0 + 0.75 * 8.0});
    EXPECT_EQ(out[1], std::vector<double>{0.25 * 40.0 + 0.75 * 80.0});
}

TEST(DryWetFilter, BlockSplitsChangeNothing)
{
    std::mt19937_64 random(kRandomState);
    const Channels in = {randomSignal(15, random), randomSignal(15, random)};
    EXPECT_TRUE(sameBits(mix(0.3, in, {1, 2, 3, 4, 5})[0], mix(0.3, in, {15})[0]));
}

TEST(DryWetFilter, ProportionOutsideZeroToOneIsRefusedAndTheOldOneStays)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double accepted : {0.0, 1.0, 0.5})
    {
        DryWetFilter<double> filter(1);
        EXPECT_NO_THROW(filter.setDryWet(accepted));
    }
    // NaN compares false with both bounds, so it needs its own case.
    for (const double refused : {-0.01, 1.01, nan, -std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(refused);
        DryWetFilter<double> filter(1);
        filter.setDryWet(0.25);
        EXPECT_TRUE(throwsWith<std::out_of_range>([&] { filter.setDryWet(refused); },
                                                  "Dry/wet must be a value between 0 and 1"));
        // 7 is the mix at 0.25; clamping to 0 or 1 would give 8 or 4.
        EXPECT_EQ(runFilter(filter, 2, 1, {{4.0}, {8.0}}, {1})[0][0], 7.0);
    }
}

} // namespace
} // namespace Orvo::FilterTest
