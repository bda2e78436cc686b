#include "filters/dynamic/PowerFilter.h"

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

const std::string kMemoryMessage =
    "Memory factor must be a positive value less than 1 (so that it doesn't diverge)";

// The recursion written out plainly, from rest.
std::vector<double> naivePower(const std::vector<double>& x, double m)
{
    std::vector<double> y(x.size());
    double previous = 0.0;
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        y[n] = m * previous + ((1.0 - m) * x[n]) * x[n];
        previous = y[n];
    }
    return y;
}

Channels runPower(double memory, const Channels& input, const std::vector<std::int64_t>& blocks)
{
    PowerFilter<double> filter(static_cast<std::int32_t>(input.size()));
    filter.setMemory(memory);
    return runFilter(filter, static_cast<std::int32_t>(input.size()),
                     static_cast<std::int32_t>(input.size()), input, blocks);
}

TEST(PowerFilter, AnyBlockSplitMatchesOneBlockAndTheNaiveRecursionBitForBit)
{
    std::mt19937_64 random(kRandomState);
    const std::size_t length = 40000;
    for (const double memory : {0.0, 0.5, 0.9977349953069204, 0.9999999})
    {
        SCOPED_TRACE(memory);
        // A loud part, then a quiet one, so that the recursion also runs down.
        std::vector<double> x = randomSignal(length, random);
        for (std::size_t n = length / 2; n < length; ++n)
        {
            x[n] *= 1e-3;
        }
        const auto whole = static_cast<std::int64_t>(length);
        const Channels oneBlock = runPower(memory, {x}, {whole});
        EXPECT_TRUE(sameBits(oneBlock[0], naivePower(x, memory)));
        for (int split = 0; split < 3; ++split)
        {
            const Channels splitOut = runPower(memory, {x}, randomBlocks(whole, random));
            EXPECT_TRUE(sameBits(splitOut[0], oneBlock[0])) << "split " << split;
        }
        const Channels small = runPower(memory, {x}, randomBlocks(whole, random, 5));
        EXPECT_TRUE(sameBits(small[0], oneBlock[0]));
    }
}

TEST(PowerFilter, ConstantOneWithHalfMemoryApproachesOne)
{
    const std::vector<double> ones(40, 1.0);
    const Channels out = runPower(0.5, {ones}, {1, 3, 4, 5, 27});
    for (std::size_t n = 0; n < ones.size(); ++n)
    {
        EXPECT_EQ(out[0][n], 1.0 - std::ldexp(1.0, -static_cast<int>(n + 1))) << n;
    }
}

TEST(PowerFilter, ZeroMemoryIsTheInstantaneousSquare)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> x = randomSignal(1000, random, 3.0);
    const Channels out = runPower(0.0, {x}, {1000});
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        EXPECT_EQ(out[0][n], x[n] * x[n]) << n;
    }
}

TEST(PowerFilter, SilenceAfterALoudPassageDecaysByTheMemoryAndStaysPositive)
{
    std::vector<double> x(600, 0.0);
    std::fill(x.begin(), x.begin() + 100, -2.0); // negative: same power as +2
    const double m = 0.97;
    const Channels out = runPower(m, {x}, {64, 64, 64, 64, 64, 64, 64, 64, 88});
    for (std::size_t n = 100; n < x.size(); ++n)
    {
        EXPECT_EQ(out[0][n], m * out[0][n - 1]) << n;
        EXPECT_GE(out[0][n], 0.0) << n;
    }
    EXPECT_GT(out[0][599], 0.0);

    std::vector<double> positive = x;
    for (double& v : positive)
    {
        v = std::fabs(v);
    }
    EXPECT_TRUE(sameBits(runPower(m, {positive}, {600})[0], out[0]));
}

TEST(PowerFilter, ReinitializeRestartsFromSilence)
{
    PowerFilter<double> filter(1);
    filter.setMemory(0.25);
    const std::vector<double> x = {2.0, 2.0, 2.0};
    const Channels first = runFilter(filter, 1, 1, {x}, {3});
    // runFilter sets the rates again, which reinitializes: same output, starting at
    // (1 - m) * x[0]^2.
    const Channels second = runFilter(filter, 1, 1, {x}, {3});
    EXPECT_EQ(second[0][0], 0.75 * 4.0);
    EXPECT_TRUE(sameBits(second[0], first[0]));
}

TEST(PowerFilter, ChannelsAreIndependent)
{
    std::mt19937_64 random(kRandomState);
    const std::vector<double> a = randomSignal(300, random);
    const std::vector<double> b = randomSignal(300, random);
    const Channels both = runPower(0.9, {a, b}, {100, 200});
    EXPECT_TRUE(sameBits(both[0], naivePower(a, 0.9)));
    EXPECT_TRUE(sameBits(both[1], naivePower(b, 0.9)));
}

// Several channels, computed two at a time with an odd one left over, some with samples that
// count as silence and some without: each channel is its own recursion, bit for bit, whatever
// its neighbour holds and wherever the blocks end.
TEST(PowerFilter, ChannelsComputedTogetherKeepEachChannelsOwnBits)
{
    std::mt19937_64 random(kRandomState);
    constexpr std::size_t kLength = 2501;
    for (const std::size_t channels : {2u, 3u, 5u})
    {
        SCOPED_TRACE(channels);
        Channels x;
        Channels expected;
        for (std::size_t c = 0; c < channels; ++c)
        {
            std::vector<double> signal = randomSignal(kLength, random, 1.0 + static_cast<double>(c));
            std::vector<double> silenced = signal;
            if (c % 2 == 1 || c + 1 == channels)
            {
                for (const std::size_t at : {std::size_t(3 + c), std::size_t(1200), kLength - 1})
                {
                    signal[at] = c % 2 == 1 ? std::numeric_limits<double>::quiet_NaN() : 1e200;
                    silenced[at] = 0.0;
                }
            }
            x.push_back(signal);
            expected.push_back(naivePower(silenced, 0.99));
        }
        const auto whole = static_cast<std::int64_t>(kLength);
        for (const std::vector<std::int64_t>& blocks :
             {std::vector<std::int64_t>{whole}, randomBlocks(whole, random, 600),
              randomBlocks(whole, random, 3)})
        {
            const Channels out = runPower(0.99, x, blocks);
            for (std::size_t c = 0; c < channels; ++c)
            {
                EXPECT_TRUE(sameBits(out[c], expected[c])) << "channel " << c;
            }
        }
    }
}

TEST(PowerFilter, MemoryOutsideZeroToOneIsRefusedAndTheOldFactorStays)
{
    struct Case
    {
        double memory;
        bool accepted;
    };
    const Case cases[] = {{0.0, true},
                          {std::nextafter(1.0, 0.0), true},
                          {1.0, false},
                          {-0.1, false},
                          {-0.0, true},
                          {std::numeric_limits<double>::quiet_NaN(), false},
                          {std::numeric_limits<double>::infinity(), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.memory);
        PowerFilter<double> filter(1);
        filter.setMemory(0.5);
        if (c.accepted)
        {
            EXPECT_NO_THROW(filter.setMemory(c.memory));
            continue;
        }
        EXPECT_TRUE(throwsWith<std::out_of_range>([&] { filter.setMemory(c.memory); },
                                                  kMemoryMessage));
        const Channels out = runFilter(filter, 1, 1, {{1.0, 1.0}}, {2});
        EXPECT_EQ(out[0], (std::vector<double>{0.5, 0.75}));
    }
}

// Samples the detector cannot square into a finite power, each alone and in runs, in the middle
// of a signal: the output is the recursion on the signal with those samples replaced by 0, bit
// for bit, at every memory and block split; before them it is the plain recursion.
TEST(PowerFilter, ASampleWithoutAFiniteSquareCountsAsSilence)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          inf,
                          -inf,
                          1e155,
                          -1.5e154,
                          std::numeric_limits<double>::max()};
    std::mt19937_64 random(kRandomState);
    const std::vector<double> clean = randomSignal(3000, random, 2.0);
    for (const double memory : {0.0, 0.5, 0.9977349953069204, 0.9999999})
    {
        for (const double value : bad)
        {
            SCOPED_TRACE(::testing::Message() << "memory " << memory << ", sample " << value);
            std::vector<double> x = clean;
            std::vector<double> silenced = clean;
            for (const std::size_t at : {std::size_t(700), std::size_t(1500), std::size_t(1501),
                                         std::size_t(1502), std::size_t(2999)})
            {
                x[at] = value;
                silenced[at] = 0.0;
            }
            const Channels whole = runPower(memory, {x}, {3000});
            EXPECT_TRUE(sameBits(whole[0], naivePower(silenced, memory)));
            EXPECT_TRUE(sameBits(runPower(memory, {x}, randomBlocks(3000, random))[0], whole[0]));
            for (const double y : whole[0])
            {
                ASSERT_TRUE(std::isfinite(y));
            }
        }
    }
}

// The largest squarable magnitudes are ordinary input: they keep the recursion's bits. Only where
// the sum itself would round past the largest double does the sample count as silence, so the
// state never becomes infinite.
TEST(PowerFilter, TheLargestFinitePowersKeepTheirBitsAndNeverOverflowTheState)
{
    const double largestSquarable = std::sqrt(std::numeric_limits<double>::max());
    const std::vector<double> x(200, largestSquarable);
    for (const double memory : {0.0, 0.3, 0.5, 0.99})
    {
        SCOPED_TRACE(memory);
        const std::vector<double> naive = naivePower(x, memory);
        const Channels out = runPower(memory, {x}, {7, 193});
        for (std::size_t n = 0; n < x.size(); ++n)
        {
            ASSERT_TRUE(std::isfinite(out[0][n])) << n;
            if (std::isfinite(naive[n]))
            {
                EXPECT_EQ(out[0][n], naive[n]) << n;
            }
        }
    }
    // 1.5e154 squared overflows, but at a long memory its share (1 - m) * x * x does not: it
    // still counts as silence, so a follower at rest stays at rest.
    const Channels held = runPower(0.9999999, {{1.5e154, 1.5e154, 1.0}}, {3});
    EXPECT_EQ(held[0][0], 0.0);
    EXPECT_EQ(held[0][1], 0.0);
    EXPECT_EQ(held[0][2], (1.0 - 0.9999999) * 1.0 * 1.0);
}

} // namespace
} // namespace Orvo::FilterTest
