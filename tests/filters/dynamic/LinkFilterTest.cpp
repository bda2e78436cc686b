/*
 * Checks a filter that reduces several channels of levels to one, sample by sample, by taking the
 * largest and counting NaN as +0. Small hand-written signals fix the rule for ties, signed zeros,
 * negative levels and bad ports. A plain scalar version of the rule then serves as the reference
 * for random signals of several channel counts, cut into blocks in different ways. Results are
 * compared by their bits, since == cannot tell +0 from -0.
 */
#include "filters/dynamic/LinkFilter.h"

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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a new filter for each call, with one input port per channel, so nothing carries over from
// one block split to the next.
std::vector<double> link(const Channels& levels, const std::vector<std::int64_t>& blocks)
{
    const auto channels = static_cast<std::int32_t>(levels.size());
    LinkFilter<double> filter(channels);
    return runFilter(filter, channels, 1, levels, blocks)[0];
}

// The rule written out plainly: a NaN is +0, and a later channel replaces the level only when
// it is larger.
std::vector<double> naiveLink(const Channels& levels)
{
    // The length comes from channel 0, so there must be at least one channel and no other may be
    // shorter.
    std::vector<double> y(levels[0].size());
    for (std::size_t n = 0; n < y.size(); ++n)
    {
        // The NaN has to be replaced before the loop: v > NaN is false for every v, so a NaN kept
        // here would hide all later channels.
        double largest = std::isnan(levels[0][n]) ? 0.0 : levels[0][n];
        for (std::size_t c = 1; c < levels.size(); ++c)
        {
            const double v = std::isnan(levels[c][n]) ? 0.0 : levels[c][n];
            // The strict comparison lets the earlier channel keep a tie. With -0.0 followed by 0.0
            // the result stays -0.0, because neither is larger.
            if (v > largest)
            {
                largest = v;
            }
        }
        y[n] = largest;
    }
    return y;
}

TEST(LinkFilter, TwoChannelsGiveTheLargerLevelSampleBySample)
{
    // The last pair shows that there is no floor at zero and no absolute value: of -1.0 and -2.0
    // the result is -1.0.
    const Channels levels = {{0.5, 0.0, 3.0, 1e-300, kInf, 2.0, -1.0},
                             {0.25, 0.125, 3.0, 2e-300, 1.0, kInf, -2.0}};
    EXPECT_TRUE(sameBits(link(levels, {7}), {0.5, 0.125, 3.0, 2e-300, kInf, kInf, -1.0}));
}

TEST(LinkFilter, ANaNCountsAsSilence)
{
    // Beside a level, the level; beside a NaN or alone, +0; beside a negative value, +0 too.
    const Channels levels = {{kNaN, 0.5, kNaN, -kNaN, kNaN, -3.0},
                             {0.75, kNaN, kNaN, 0.0, -2.0, kNaN}};
    EXPECT_TRUE(sameBits(link(levels, {6}), {0.75, 0.5, 0.0, 0.0, 0.0, 0.0}));
    // One channel: its levels, each NaN replaced by +0.
    EXPECT_TRUE(sameBits(link({{kNaN, -0.0, 2.0, -kNaN}}, {4}), {0.0, -0.0, 2.0, 0.0}));
}

TEST(LinkFilter, OfEqualLevelsTheLowestChannelsBitsPass)
{
    // Both zeros are equal, so channel 0 decides the sign at each sample: +0 first, then -0. A
    // maximum that ranks +0 above -0 would fail on the second sample.
    EXPECT_TRUE(sameBits(link({{0.0, -0.0}, {-0.0, 0.0}}, {2}), {0.0, -0.0}));
    EXPECT_TRUE(sameBits(link({{-0.0}, {-0.0}, {0.0}}, {1}), {-0.0}));
}

TEST(LinkFilter, NoChannelIsSilenceAndANegativeCountIsRefused)
{
    // Without channels the helper gives back an empty signal, which says nothing about the output,
    // so the silence is checked below through a sink connected by hand.
    EXPECT_TRUE(sameBits(link({}, {3}), {}));
    LinkFilter<double> none(0);
    // The buffer starts at -7, so five zeros can only appear if the block was really written.
    std::vector<double> out(5, -7.0);
    OutPointerFilter<double> sink(out.data(), 1, 5, false);
    none.setInputSamplingRate(kRate);
    sink.setInputSamplingRate(kRate);
    sink.connectInput(0, &none, 0);
    sink.process(5);
    EXPECT_TRUE(sameBits(out, std::vector<double>(5, 0.0)));

    EXPECT_TRUE(throwsWith<std::runtime_error>([] { LinkFilter<double> bad(-1); },
                                               "Port count must not be negative"));
}

TEST(LinkFilter, PortsAreOnePerChannelInAndOneOut)
{
    LinkFilter<double> filter(3);
    InPointerFilter<double> source(nullptr, 4, 0, false);
    // Three channels have input ports 0 to 2, so 3 is the first that does not exist. Port 0 of the
    // source is a valid one, which leaves the input index as the only reason to refuse.
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { filter.connectInput(3, &source, 0); },
                                               "Input port doesn't exist for this filter"));
    LinkFilter<double> consumer(1);
    // Three inputs still give a single output, so output 1 is refused. The same two filters
    // connect through output 0 just below, which shows that the index was the cause.
    EXPECT_TRUE(throwsWith<std::runtime_error>([&] { consumer.connectInput(0, &filter, 1); },
                                               "Output port does not exist for this filter"));
    EXPECT_NO_THROW(consumer.connectInput(0, &filter, 0));
}

// The parameter is the number of channels.
class LinkFilterChannels : public ::testing::TestWithParam<std::int32_t>
{
};

// Random levels, a few of them NaN, infinite or negative, in an odd-length signal: the naive
// rule's bits in one block, sample by sample and in random blocks.
TEST_P(LinkFilterChannels, AnyBlockSplitMatchesTheNaiveRuleBitForBit)
{
    const std::int32_t channels = GetParam();
    // The seed depends on the channel count, so each count gets its own signals and a failure can
    // be repeated.
    std::mt19937_64 random(kRandomState + static_cast<std::uint64_t>(channels));
    // 4099 leaves a remainder when divided by 2, 4 or 8, so a loop that takes several samples per
    // step must also get its tail right.
    constexpr std::size_t kLength = 4099;
    Channels levels;
    std::uniform_int_distribution<int> rare(0, 63);
    for (std::int32_t c = 0; c < channels; ++c)
    {
        std::vector<double> x = randomSignal(kLength, random, 2.0);
        for (double& v : x)
        {
            // The sign is removed first, so negative levels come only from case 2. Each of the
            // four special cases has a chance of 1 in 64, about one sample in 16 together.
            v = std::abs(v);
            switch (rare(random))
            {
            case 0: v = kNaN; break;
            case 1: v = kInf; break;
            case 2: v = -v; break;
            case 3: v = 0.0; break;
            default: break;
            }
        }
        levels.push_back(x);
    }
    // The reference is computed once over the whole signal, so the result must not depend on where
    // the blocks begin and end.
    const std::vector<double> expected = naiveLink(levels);
    const auto whole = static_cast<std::int64_t>(kLength);
    EXPECT_TRUE(sameBits(link(levels, {whole}), expected));
    EXPECT_TRUE(sameBits(link(levels, std::vector<std::int64_t>(kLength, 1)), expected));
    EXPECT_TRUE(sameBits(link(levels, randomBlocks(whole, random, 700)), expected));
    EXPECT_TRUE(sameBits(link(levels, randomBlocks(whole, random, 5)), expected));
}

// One channel leaves nothing to compare and only replaces NaN, two is the smallest real maximum,
// and three and five need further channels folded into the result.
INSTANTIATE_TEST_SUITE_P(Counts, LinkFilterChannels, ::testing::Values(1, 2, 3, 5),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in this
                             // suffix, and each must be unique, as in Channels3.
                             return "Channels" + std::to_string(info.param);
                         });

} // namespace
} // namespace Orvo::FilterTest
