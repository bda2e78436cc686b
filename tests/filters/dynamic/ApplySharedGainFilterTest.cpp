/*
 * Checks that one gain port multiplies several signal channels, first with small hand-made inputs
 * and then against ApplyGainFilter as the reference. The parameterized test builds one random gain
 * and a set of random signals, plants special values in them and runs the shared filter over
 * several block splits. Each output channel is then compared with a separate single-channel
 * ApplyGainFilter run on the same gain and signal.
 */
#include "filters/dynamic/ApplySharedGainFilter.h"

#include "filters/dynamic/ApplyGainFilter.h"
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

// Port 0 the gain, port c + 1 the signal of channel c.
Channels applySharedGain(const Channels& gainAndSignals, const std::vector<std::int64_t>& blocks)
{
    const auto ports = static_cast<std::int32_t>(gainAndSignals.size());
    ApplySharedGainFilter<double> filter(ports - 1);
    return runFilter(filter, ports, ports - 1, gainAndSignals, blocks);
}

std::vector<double> applyGainAlone(const std::vector<double>& gain,
                                   const std::vector<double>& signal)
{
    // Always a single block, so the reference does not depend on the split under test.
    ApplyGainFilter<double> filter(1);
    return runFilter(filter, 2, 1, {gain, signal}, {static_cast<std::int64_t>(gain.size())})[0];
}

TEST(ApplySharedGainFilter, OneGainMultipliesEveryChannel)
{
    const Channels out = applySharedGain(
        {{2.0, 0.5, 0.0, -1.0}, {1.0, 2.0, -3.0, 4.0}, {0.25, -8.0, 5.0, 0.0}}, {4});
    // Bits are compared because == treats 0.0 and -0.0 as equal. A zero product takes its sign
    // from both factors: -3 * 0 and 0 * -1 give -0.0, while 5 * 0 gives 0.0.
    EXPECT_TRUE(sameBits(out[0], {2.0, 1.0, -0.0, -4.0}));
    EXPECT_TRUE(sameBits(out[1], {0.5, -4.0, 0.0, -0.0}));
}

TEST(ApplySharedGainFilter, NoChannelNeedsOnlyTheGainAndANegativeCountIsRefused)
{
    // Zero channels is a valid count: the gain is then the only port, and there is no output.
    EXPECT_TRUE(applySharedGain({{1.0, 2.0}}, {2}).empty());
    EXPECT_TRUE(throwsWith<std::runtime_error>([] { ApplySharedGainFilter<double> bad(-1); },
                                               "Port count must not be negative"));
}

class ApplySharedGainFilterChannels : public ::testing::TestWithParam<std::int32_t>
{
};

// Whatever the gain and the signals hold (denormals, signed zeros, infinities, NaNs), each
// channel is bit for bit ApplyGainFilter's product of that gain and that channel, in one block,
// sample by sample and in random blocks of an odd-length signal.
TEST_P(ApplySharedGainFilterChannels, EachChannelIsApplyGainFilterWithTheSharedGain)
{
    const std::int32_t channels = GetParam();
    // The channel count shifts the seed, so each instance has its own data yet repeats it on every
    // run.
    std::mt19937_64 random(kRandomState + static_cast<std::uint64_t>(channels));
    constexpr std::size_t kLength = 2049;
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               1e308};
    // Only picks 0 to 5 of the 64 replace a sample, about one in eleven, so specials meet both
    // ordinary values and each other. Two 1e308 samples at the same position overflow to infinity.
    std::uniform_int_distribution<std::size_t> rare(0, 63);
    Channels in;
    // Runs to channels inclusive, because port 0 is the gain and comes before the signals.
    for (std::int32_t port = 0; port <= channels; ++port)
    {
        std::vector<double> x = randomSignal(kLength, random, port == 0 ? 1.5 : 4.0);
        for (double& v : x)
        {
            const std::size_t pick = rare(random);
            if (pick < std::size(specials))
            {
                v = specials[pick];
            }
        }
        in.push_back(x);
    }
    const auto whole = static_cast<std::int64_t>(kLength);
    for (const std::vector<std::int64_t>& blocks :
         {std::vector<std::int64_t>{whole}, std::vector<std::int64_t>(kLength, 1),
          randomBlocks(whole, random, 300), randomBlocks(whole, random, 3)})
    {
        const Channels out = applySharedGain(in, blocks);
        // Stops the test here on a wrong count, since the loop below indexes out by channel.
        ASSERT_EQ(out.size(), static_cast<std::size_t>(channels));
        for (std::int32_t c = 0; c < channels; ++c)
        {
            // NaN never equals itself, so only a comparison of bits can accept a NaN product.
            EXPECT_TRUE(sameBits(out[static_cast<std::size_t>(c)],
                                 applyGainAlone(in[0], in[static_cast<std::size_t>(c + 1)])))
                << "channel " << c << ", " << blocks.size() << " blocks";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ApplySharedGainFilterChannels, ::testing::Values(1, 2, 3, 6),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             // Test names may hold only letters, digits and underscores; the last
                             // instance ends in Channels6.
                             return "Channels" + std::to_string(info.param);
                         });

} // namespace
} // namespace Orvo::FilterTest
